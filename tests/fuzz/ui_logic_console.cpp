// Fuzz target: the test stage's console lines. Each input is split at newlines into lines; each
// line goes through the console's parser with every member's effect stubbed (window definitions
// at the ids of a small fixed set), and through the word splitter of "magic". The first byte
// picks the character set (Big5, GB, Shift-JIS, UTF-8 ...), since words are cut by whole
// characters.
// fuzz-link: client_ui_logic
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/stage/chat_input.h"
#include "client/ui_logic/test_stage/console_commands.h"
#include "engine/charset/charset.h"

namespace {

class StubTarget : public IConsoleTarget {
public:
    ChatInputState history;
    size_t bytes = 0;
    ChatInputState& History() override { return history; }
    void ResetDrawList() override {}
    void EnterMap(uint32_t) override {}
    bool HasWindowDefinition(int32_t id) override { return id % 7 == 0 && id < 20000; }
    int32_t HighestWindowDefinition() override { return 19999; }
    uint32_t CreateTestWindow(int32_t defId) override { return HasWindowDefinition(defId) ? uint32_t(defId) : 0; }
    void DestroyWindow(uint32_t) override {}
    void ClearTestBubble() override {}
    void InitIconColourTest() override {}
    void InitBubbleTest() override {}
    bool RunLua(std::string_view chunk) override { return bytes += chunk.size(), true; }
    void ToggleInfoDisplay() override {}
    void ShowObject(int32_t) override {}
    void ClearKeptMagic() override {}
    void SetDayHour(int) override {}
    void SetLight(int) override {}
    void PlayMusic(const std::string& path) override { bytes += path.size(); }
    void StopMusic() override {}
    void MessageBox(const std::string& text) override { bytes += text.size(); }
    void ExportImages() override {}
    void ExportCharacterArea() override {}
    void ExportObjects(int32_t, int32_t) override {}
    bool WriteExportFile(const char*, std::string_view data, std::string*) override { return bytes += data.size(), true; }
    std::string BuildStamp() override { return "a\nb\nc"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    CharSetSelect(data[0] % 7);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    StubTarget target;
    TestConsoleState state;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        RunConsoleCommand(state, target, line);
        for (const std::string& word : test_console::SplitWords(line)) target.bytes += word.size();
        at = end + 1;
    }
    CharSetSelect(0);
    volatile size_t sink = target.bytes + target.history.history.size();
    (void)sink;
    return 0;
}

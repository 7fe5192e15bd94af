// The test stage's one-line console (debug setting only): a typed line enters the history, its
// first word picks a row of one table and the rest of the line is the row's argument. The rows
// act on the game through IConsoleTarget, which the test stage implements and tests record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ChatInputState;

// What the console's commands change. Every member is a plain effect; the rules (which numbers
// count, what is capped, what is shown) stay in the console.
class IConsoleTarget {
public:
    virtual ~IConsoleTarget() = default;
    // The console's history (the stage proc's chat-input history, browsed by the edit's keys).
    virtual ChatInputState& History() = 0;
    virtual void ResetDrawList() = 0;
    virtual void EnterMap(uint32_t mapId) = 0;
    // Window definitions: whether one exists, and the highest id held (0 for none).
    virtual bool HasWindowDefinition(int32_t id) = 0;
    virtual int32_t HighestWindowDefinition() = 0;
    // The test window: created with the test stage's notify object (its handle, 0 on failure),
    // destroyed, and the tests that start with windows 20001 and 20100.
    virtual uint32_t CreateTestWindow(int32_t defId) = 0;
    virtual void DestroyWindow(uint32_t handle) = 0;
    virtual void ClearTestBubble() = 0;
    virtual void InitIconColourTest() = 0;
    virtual void InitBubbleTest() = 0;
    // Runs a Lua text chunk (named "CLua") in the sandboxed window state.
    virtual bool RunLua(std::string_view chunk) = 0;
    virtual void ToggleInfoDisplay() = 0;
    // The test character as object objectId (> 0), or back to its own look (0).
    virtual void ShowObject(int32_t objectId) = 0;
    // The magic id the test character keeps from its last cast becomes 0.
    virtual void ClearKeptMagic() = 0;
    virtual void SetDayHour(int hour) = 0;
    virtual void SetLight(int value) = 0;
    virtual void PlayMusic(const std::string& path) = 0;
    virtual void StopMusic() = 0;
    virtual void MessageBox(const std::string& text) = 0;
    // The picture exporters.
    virtual void ExportImages() = 0;
    virtual void ExportCharacterArea() = 0;
    virtual void ExportObjects(int32_t first, int32_t last) = 0;
    // Writes a file of the export folder whole; *shownPath gets the path the message names.
    virtual bool WriteExportFile(const char* name, std::string_view bytes, std::string* shownPath) = 0;
    // The build's code name, date and time.
    virtual std::string BuildStamp() = 0;
};

// The console's own values (the test stage keeps one).
struct TestConsoleState {
    std::string lastLine;
    int32_t shownObject = 0;
    int32_t magicA = 0, magicB = 0;
    bool magicAlternate = false;
    // The one open test window and its definition id.
    uint32_t testWnd = 0;
    int32_t testWndId = 0;
};

namespace test_console {

inline constexpr int kIconColourTestWnd = 20001;
inline constexpr int kBubbleTestWnd = 20100;
// "freewin" lists at most this many ids; the free-id search looks this far above an id.
inline constexpr int kFreeWinMaxListed = 30;
inline constexpr int kFreeIdReach = 3000;
inline constexpr int kMagicWordBytes = 32;
inline constexpr int kLastHour = 23;

// A console argument as a decimal number: blanks, a sign and digits; 0 when it is not a number;
// saturated to the 32-bit range.
int32_t ReadNumber(std::string_view text);
// Words separated by blanks and tabs, a double quote grouping up to the next one; each word kept
// to kMagicWordBytes bytes by whole characters.
std::vector<std::string> SplitWords(std::string_view text);
// The console's row names in table order.
std::vector<std::string_view> CommandNames();

}  // namespace test_console

// Runs one console line: history, last line, the row of its first word (without regard to case)
// with the rest of the line as the argument. An unknown word does nothing more.
void RunConsoleCommand(TestConsoleState& state, IConsoleTarget& target, std::string_view line);
// One console row by name (exact, lower case), for callers outside the console line; false when
// no row has that name.
bool RunConsoleMember(TestConsoleState& state, IConsoleTarget& target, std::string_view name,
                      std::string_view argument);

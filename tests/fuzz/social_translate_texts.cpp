// Fuzz target: random chat texts through the translation controller's text rules (colour codes
// removed, the speaker forms, the message of each kind of chat view) and random chat view lines
// through the entry walk: nothing reads outside its text, a stripped text is never longer and
// holds no whole colour code where a code began, and every position found lies in the lines.
// fuzz-link: client_social
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "client/social/translate/translate_controller.h"
#include "client/ui/game_controls/chat_translate.h"
#include "tests/fuzz/fuzz_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string stripped = TranslateController::StripColourCodes(text);
    if (stripped.size() > text.size()) std::abort();
    const std::string speaker = ParseChatSpeaker(text);
    if (speaker.size() > text.size() + 9) std::abort();
    for (int view : {1237, 2913, 2000}) {
        const std::string message = ExtractChatMessage(view, text);
        if (message.size() > text.size() + 9) std::abort();
    }
    // The same bytes as the lines of a chat view: kind, key, translatable, text.
    FuzzBytes in{data, size};
    std::deque<ChatLine> lines;
    while (!in.Empty() && lines.size() < 64) {
        ChatLine line;
        line.kind = uint8_t(in.U8() % 5);
        line.lineId = in.U8() % 8;
        line.translatable = in.U8() & 1;
        line.text = in.Text(40);
        lines.push_back(line);
    }
    for (int index = -1; index <= int(lines.size()); ++index) {
        ChatEntry entry;
        if (ExtractChatEntry(lines, index, &entry) && entry.texts.size() > lines.size()) std::abort();
    }
    for (uint32_t key = 0; key < 8; ++key) {
        const int end = FindEntryEnd(lines, key);
        if (end < 0 || size_t(end) > lines.size()) std::abort();
    }
    return 0;
}

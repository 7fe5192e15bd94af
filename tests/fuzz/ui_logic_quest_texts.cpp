// Fuzz target: random conversation texts and parameters through the conversation expansion and
// random titles through the quest-track cut, in the Big5 and UTF-8 modes. The input is split at
// zero bytes: the text before the first one is the text (and the title), the next nine texts the
// parameters. Neither result may split a character: each must walk whole to its end in the mode
// it was made in.
// fuzz-link: client_ui_logic
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/stage/name_template.h"
#include "client/ui_logic/quest/quest_talk.h"
#include "client/ui_logic/quest/quest_window.h"
#include "engine/charset/charset.h"

namespace {
// Every character of the text is whole in the current character set.
bool WalksWhole(const std::string& text) {
    for (const char* p = text.c_str(); *p;) {
        const int length = CharSetStepLen(p);
        if (length <= 0 || length < CharSetCharLen(p)) return false;
        p += length;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) parts.emplace_back();
        else parts.back() += char(data[i]);
    }
    for (int kind : {kCharSetBig5, kCharSetUTF8}) {
        CharSetSelect(kind);
        TalkTextTable params;
        for (size_t k = 1; k < parts.size() && k <= 9; ++k) params.Set(int(k - 1), parts[k].c_str());
        const std::string expanded = quest_talk::ExpandTalkText(parts[0].c_str(), params);
        const std::string title = quest_window::CutTrackTitle(parts[0].c_str());
        if (!WalksWhole(expanded)) std::abort();
        // A title of at most 30 bytes stays whole; a longer one is a prefix of at most 30 bytes,
        // whole when the text was.
        if (parts[0].size() <= 30 ? title != parts[0] : title.size() > 30 || parts[0].compare(0, title.size(), title) != 0)
            std::abort();
        if (WalksWhole(parts[0]) && !WalksWhole(title)) std::abort();
        // A text of whole characters without a "%" comes out as it went in.
        if (WalksWhole(parts[0]) && parts[0].find('%') == std::string::npos && expanded != parts[0]) std::abort();
    }
    CharSetSelect(kCharSetBig5);
    return 0;
}

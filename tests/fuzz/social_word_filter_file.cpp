// Fuzz target: random bytes as the word filter's files (the first byte chooses the character set
// and the reserved-only modes). The file layer is replaced by one that
// answers the input for every name, so the input is read both as a list file (whose "filter"
// elements then name the input again) and as a filter file added to the lists; the checks and
// the masking then run over texts that hold the colour tokens and the input's own start.
// fuzz-link: client_social
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/social/words/word_filter.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"
#include "tests/fuzz/input_file.h"

namespace {

void CheckMasking(const std::string& text, bool keepTokens) {
    std::string masked = text;
    FilterBannedWords(masked.data(), true, keepTokens);
    if (masked.size() != text.size()) std::abort();
    for (size_t i = 0; i < text.size(); ++i)
        if (masked[i] != text[i] && masked[i] != '?') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const uint8_t flags = size ? data[0] : 0;
    if (size) fuzz_input::InputFile().assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    else fuzz_input::InputFile().clear();
    XmlGetParser()->SetFileLoader(fuzz_input::AnswerInputFile);
    static const int kinds[4] = {kCharSetBig5, kCharSetGB2312, kCharSetSJIS, kCharSetLatin1};
    CharSetSelect(kinds[flags & 3]);
    SetTextCodePageKind(kinds[flags & 3]);
    LoadWordFilter("setting\\system.xml", flags & 4 ? 1 : 0);
    LoadWordFilterFile("words.xml", (flags & 8) != 0);
    const std::string texts[] = {
        "Hello /C#ff00ff there /c$3 gm",
        std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 1100)).c_str(),
        std::string(1030, 'a'),
    };
    for (const std::string& text : texts) {
        ContainsReservedWord(text.c_str());
        std::string copy = text;
        FilterBannedWords(copy.data(), false, false);
        if (copy != text) std::abort();
        CheckMasking(text, false);
        CheckMasking(text, true);
    }
    FreeWordFilter();
    return 0;
}

// Fuzz target: random texts through the word filter's check and masking under Big5, GBK,
// Shift-JIS and CP1252, against a fixed list. The list is read under CP1252 so that its words are
// known bytes (letters and bytes from A0 to FF), among them double-byte characters of each set,
// words made of a character's second byte and letters, and a word ending in a first byte. Every
// result must equal the word-by-word rule (tests/client/social/words/word_filter_reference.h),
// keep the text's length and differ from it only in question marks.
// fuzz-link: client_social
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/social/words/word_filter.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"
#include "tests/client/social/words/word_filter_reference.h"

namespace {

// The words as bytes; in the file each byte from A0 to FF is the character of that code point.
const std::vector<std::string> kWords = {
    "bad", "ab", "b", "zz", "\xA4\x62", "\xA4\xA4", "\xA4\xA4\xA4\xE5", "\xB0\x62" "a", "\xE0\xA2", "a\xA4", "\xB1", "\xE9t\xE9", "c#1",
};

std::string Utf8(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool FixedLoader(const char*, std::string& out) {
    out = "<root><reserved text=\"gm\"/>";
    for (const std::string& w : kWords) out += "<filter text=\"" + Utf8(w) + "\"/>";
    out += "</root>";
    return true;
}

std::vector<std::string> Load() {
    XmlGetParser()->SetFileLoader(FixedLoader);
    CharSetSelect(kCharSetLatin1);
    SetTextCodePageKind(kCharSetLatin1);
    FreeWordFilter();
    if (!LoadWordFilterFile("words.xml", false)) std::abort();
    std::vector<std::string> list = {"/c#", "/c$"};
    list.insert(list.end(), kWords.begin(), kWords.end());
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> list = Load();
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    for (int kind : {kCharSetBig5, kCharSetGB2312, kCharSetSJIS, kCharSetLatin1}) {
        CharSetSelect(kind);
        std::string copy = text;
        if (FilterBannedWords(copy.data(), false, false) != word_filter_reference::Contains(list, text.c_str())) std::abort();
        if (copy != text) std::abort();
        for (bool keep : {false, true}) {
            std::string ours = text, theirs = text;
            if (FilterBannedWords(ours.data(), true, keep) != word_filter_reference::Mask(list, theirs.data(), keep)) std::abort();
            if (ours != theirs || ours.size() != text.size()) std::abort();
            for (size_t i = 0; i < text.size(); ++i)
                if (ours[i] != text[i] && ours[i] != '?') std::abort();
        }
    }
    return 0;
}

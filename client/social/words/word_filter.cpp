// The word filter's lists, their loading through the XML reader, the reserved-name check, the
// banned-word check and masking, and the filter's entries in the shell's table.
#include "client/social/words/word_filter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/app/shell_links.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"

namespace {

constexpr const char* kColourTokens[2] = {"/c#", "/c$"};

// Words in list order, lower-cased, none empty, with an index of the words by their first two
// bytes (one-byte words by their byte). A text is searched in one pass over its positions, asking
// at each position only the words that begin with the bytes found there, instead of once over
// the whole text per word: a 1,024-byte chat line against 3,000 banned words takes tens of
// microseconds where a search per word takes over a millisecond. Every word still meets exactly the occurrences that its own search from the start
// of the text meets, in the same order.
class WordList {
public:
    void Add(const char* word) {
        words_.emplace_back(word);
        colourToken_.push_back(words_.back() == kColourTokens[0] || words_.back() == kColourTokens[1]);
    }
    size_t size() const { return words_.size(); }
    size_t length(uint32_t i) const { return words_[i].size(); }
    bool IsColourToken(uint32_t i) const { return colourToken_[i] != 0; }

    // Rebuilt after every filter file (the lists only grow while loading).
    void BuildIndex() {
        pairStart_.assign(65536 + 1, 0);
        byteStart_.fill(0);
        for (const std::string& w : words_) {
            if (w.size() == 1) ++byteStart_[Byte(w, 0) + 1];
            else ++pairStart_[Pair(w.data()) + 1];
        }
        pairUsed_.fill(0);
        for (uint32_t pair = 0; pair < 65536; ++pair)
            if (pairStart_[pair + 1] != 0) pairUsed_[pair >> 6] |= uint64_t{1} << (pair & 63);
        for (size_t i = 1; i < pairStart_.size(); ++i) pairStart_[i] += pairStart_[i - 1];
        for (size_t i = 1; i < byteStart_.size(); ++i) byteStart_[i] += byteStart_[i - 1];
        pairWords_.assign(pairStart_.back(), 0);
        byteWords_.assign(byteStart_.back(), 0);
        std::vector<uint32_t> pairFill(pairStart_.begin(), pairStart_.end() - 1);
        std::array<uint32_t, 256> byteFill;
        std::copy(byteStart_.begin(), byteStart_.end() - 1, byteFill.begin());
        // In list order within each bucket.
        for (uint32_t i = 0; i < words_.size(); ++i) {
            const std::string& w = words_[i];
            if (w.size() == 1) byteWords_[byteFill[Byte(w, 0)]++] = i;
            else pairWords_[pairFill[Pair(w.data())]++] = i;
        }
    }

    // Calls hit(word) for every word that occurs at position p of the n-byte text, that is whose
    // bytes are text[p .. p + length - 1] with p + length <= n; stops early when hit answers true.
    template <typename Hit>
    bool ForEachAt(const char* text, int n, int p, Hit&& hit) const {
        if (pairStart_.empty()) return false;
        const uint8_t first = static_cast<uint8_t>(text[p]);
        for (uint32_t k = byteStart_[first]; k < byteStart_[first + 1]; ++k)
            if (hit(byteWords_[k])) return true;
        if (p + 1 >= n) return false;
        const uint32_t pair = Pair(text + p);
        if (!(pairUsed_[pair >> 6] >> (pair & 63) & 1)) return false;
        const size_t room = static_cast<size_t>(n - p);
        for (uint32_t k = pairStart_[pair]; k < pairStart_[pair + 1]; ++k) {
            const uint32_t i = pairWords_[k];
            const std::string& w = words_[i];
            if (w.size() <= room && std::memcmp(w.data() + 2, text + p + 2, w.size() - 2) == 0 && hit(i)) return true;
        }
        return false;
    }

private:
    static uint8_t Byte(const std::string& w, size_t i) { return static_cast<uint8_t>(w[i]); }
    static uint32_t Pair(const char* p) {
        return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) << 8 | static_cast<uint8_t>(p[1]);
    }

    std::vector<std::string> words_;
    std::vector<uint8_t> colourToken_;
    std::vector<uint32_t> pairStart_;  // 65,537 bucket starts into pairWords_ (empty: never built)
    std::vector<uint32_t> pairWords_;
    // One bit a pair of first bytes that begins some word: most positions of a text stop here,
    // in 8 KB that stay in the cache, without touching the bucket starts.
    std::array<uint64_t, 65536 / 64> pairUsed_{};
    std::array<uint32_t, 257> byteStart_{};
    std::vector<uint32_t> byteWords_;
};

struct WordLists {
    WordList reserved;
    WordList banned;
};

// Present between a load and the release.
std::unique_ptr<WordLists> g_lists;

// The text's first 1024 bytes in whole characters of the current set, lower-cased: the same
// byte layout as the start of the caller's text. Answers its length.
int MakeWorkingCopy(const char* text, char (&copy)[kWordFilterTextBytes + 1]) {
    std::memset(copy, 0, sizeof copy);
    CopyCharsN(copy, text, kWordFilterTextBytes);
    StrToLowerChars(copy);
    return static_cast<int>(std::strlen(copy));
}

bool ContainsWord(const WordList& list, const char* copy, int n) {
    for (int p = 0; p < n; ++p)
        if (list.ForEachAt(copy, n, p, [](uint32_t) { return true; })) return true;
    return false;
}

// Overwrites in text every occurrence of a banned word in the working copy that starts and ends
// where characters start. Each word's occurrences are taken from the start of the text: one that
// is masked ends that word's search there, so the next occurrence of the same word is looked for
// from its end (banned "aa" in "aaa" masks "??a"); one that is not masked moves the search on by
// a byte. Different words mask independently of each other and of their order in the list.
bool MaskWords(const WordList& list, char* text, const char* copy, int n, bool keepTokens) {
    std::array<uint8_t, kWordFilterTextBytes + 1> starts{};
    int pos = 0;
    while (pos < n) {
        starts[pos] = 1;
        const int length = CharSetCharLen(copy + pos);
        pos += length < 1 ? 1 : length;
    }
    if (pos == n) starts[n] = 1;

    // Per word, where its search goes on after its last masked occurrence.
    static thread_local std::vector<uint16_t> resume;
    resume.assign(list.size(), 0);
    bool masked = false;
    for (int p = 0; p < n; ++p) {
        // An occurrence that cannot be masked changes nothing, so only character starts are asked.
        if (!starts[p]) continue;
        list.ForEachAt(copy, n, p, [&](uint32_t i) {
            const int m = static_cast<int>(list.length(i));
            if ((keepTokens && list.IsColourToken(i)) || p < resume[i] || !starts[p + m]) return false;
            std::memset(text + p, '?', static_cast<size_t>(m));
            resume[i] = static_cast<uint16_t>(p + m);
            masked = true;
            return false;
        });
    }
    return masked;
}

// Adds the "text" values of the open file's top-level elements of the name to the list.
void ReadWords(const char* element, WordList& list) {
    for (XmlNode* node = XmlFindNode(element); XmlIsNode(node); node = XmlNextNode(node)) {
        char word[kWordFilterMaxEntryBytes + 1];
        // Absent, empty and over-long values fail the sized read and are skipped.
        if (XmlGetAttrStringN(node, "text", 1, word, sizeof word) != 0) continue;
        StrToLowerChars(word);
        if (word[0] != '\0') list.Add(word);
    }
}

}  // namespace

bool LoadWordFilterFile(const char* path, bool reservedOnly) {
    if (!path || XmlOpen(path) != 0) return false;
    if (!g_lists) g_lists = std::make_unique<WordLists>();
    ReadWords("reserved", g_lists->reserved);
    if (!reservedOnly) {
        for (const char* token : kColourTokens) g_lists->banned.Add(token);
        ReadWords("filter", g_lists->banned);
    }
    XmlClose();
    g_lists->reserved.BuildIndex();
    g_lists->banned.BuildIndex();
    return true;
}

bool LoadWordFilter(const char* systemFile, int mode) {
    FreeWordFilter();
    g_lists = std::make_unique<WordLists>();
    if (!systemFile || XmlOpen(systemFile) != 0) return false;
    std::vector<std::string> paths;
    for (XmlNode* node = XmlFindNode("filter"); XmlIsNode(node) && paths.size() < static_cast<size_t>(kWordFilterMaxFiles);
         node = XmlNextNode(node)) {
        char path[kWordFilterMaxEntryBytes + 1];
        // Elements without "load" take no place; a path too long for its slot is skipped, not cut
        // (a cut path names another file).
        if (XmlGetAttrStringN(node, "load", 1, path, sizeof path) == 0) paths.emplace_back(path);
    }
    XmlClose();
    for (const std::string& path : paths)
        if (!LoadWordFilterFile(path.c_str(), mode != 0)) return false;
    return true;
}

void FreeWordFilter() { g_lists.reset(); }

bool IsWordFilterLoaded() { return g_lists != nullptr; }

bool ContainsReservedWord(const char* text) {
    if (!g_lists || !text || !*text) return false;
    char copy[kWordFilterTextBytes + 1];
    const int n = MakeWorkingCopy(text, copy);
    return ContainsWord(g_lists->reserved, copy, n);
}

bool FilterBannedWords(char* text, bool mask, bool keepTokens) {
    if (!g_lists || !text || !*text) return false;
    char copy[kWordFilterTextBytes + 1];
    const int n = MakeWorkingCopy(text, copy);
    if (!mask) return ContainsWord(g_lists->banned, copy, n);
    return MaskWords(g_lists->banned, text, copy, n, keepTokens);
}

void RegisterSocialLinks() {
    struct Links : ShellSocialLinks {
        bool LoadWordFilter(const char* systemFile, int mode) override { return ::LoadWordFilter(systemFile, mode); }
        void FreeWordFilter() override { ::FreeWordFilter(); }
        bool ContainsReservedWord(const char* text) override { return ::ContainsReservedWord(text); }
        bool FilterBannedWords(char* text, bool mask, bool keepTokens) override {
            return ::FilterBannedWords(text, mask, keepTokens);
        }
    };
    static Links links;
    SetShellSocialLinks(&links);
}

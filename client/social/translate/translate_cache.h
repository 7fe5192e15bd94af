// The translation cache: source texts (bytes of the client's code page, compared exactly) mapped
// to their translations in a byte trie, at most a maximum of entries (the 30 percent used longest
// ago go when a new one would pass it), kept in one JSON file per client language,
// "save\data\TranslateCache_<language index>.json". Window thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TranslateCacheManager {
public:
    // The trie's nodes. The trie is path-compressed: a node's label holds the bytes of the edge
    // that leads to it (the root's is empty), so a long key costs one node, not one per byte;
    // children are kept in the order of their labels' first bytes, one child per byte.
    struct TrieNode {
        std::string label;
        std::string translated;  // empty unless terminal
        bool terminal = false;
        uint64_t lastUse = 0;  // the monotonic clock (ns), then an order among equal times
        uint64_t useOrder = 0;
        TrieNode* parent = nullptr;
        std::vector<std::unique_ptr<TrieNode>> children;
    };

    // A language index outside 1..5 becomes 1. Reads the cache file when `load` is set.
    TranslateCacheManager(int languageIndex, int maximum, bool load = true);
    ~TranslateCacheManager();
    TranslateCacheManager(const TranslateCacheManager&) = delete;
    TranslateCacheManager& operator=(const TranslateCacheManager&) = delete;

    // The translation of the key, or "" (empty or unknown key); a hit is a use (its last use is
    // now).
    std::string Get(std::string_view key);
    // Stores or replaces an entry (and its last use is now). Empty texts store nothing. Makes
    // room first when the count has reached the maximum; a new entry rewrites the file.
    void Put(std::string_view source, std::string_view translated);
    // With the count at or above the maximum: the 30 percent of the entries used longest ago
    // (at least one) go, and the trie's nodes that lead to no entry with them. Writes nothing.
    void EvictOldest();
    // Reads the cache file (tolerantly: what comes before damage is kept). Adds to the entries
    // held; an entry held already stays. Never evicts or writes.
    void Load();
    // The entries read from the text of a cache file (Load without the file).
    void LoadText(std::string_view text);
    // Rewrites the cache file whole (atomically: the old file stays when writing fails). False
    // when the folders or the file could not be written.
    bool Save();
    // The bytes Save writes.
    std::string ComposeFile() const;
    // "save/data/TranslateCache_<index>.json" as the file layer resolves it.
    std::string GetFilePath() const;

    // "zh-CN" (index 2), "ja" (3), "en" (4), "zh-TW" (1 and 5).
    const char* languageCode() const { return languageCode_; }
    int languageIndex() const { return languageIndex_; }
    int maximum() const { return maximum_; }
    int count() const { return count_; }
    // The trie's nodes, the root included (memory checks).
    size_t nodeCount() const { return nodes_; }

    // The escaping of a text for the file: b t n f r, the quote and the backslash after a
    // backslash, "\u%04x" for the other bytes below 0x20, every other byte unchanged.
    static void AppendEscaped(std::string* out, std::string_view text);

private:
    TrieNode* Find(std::string_view key) const;
    // The node of the key, made (with the nodes before it) when missing.
    TrieNode* Insert(std::string_view key);
    // Marks the node an entry (count + 1 when it was none); true when it is a new entry.
    bool MarkEntry(TrieNode* node, std::string_view translated);
    void Touch(TrieNode* node);
    // Takes the node out of the trie when it leads to no entry, and merges a node that is no
    // entry into its only child.
    void Prune(TrieNode* node);
    void MergeWithOnlyChild(TrieNode* node);
    std::unique_ptr<TrieNode>* SlotOf(TrieNode* node);

    std::unique_ptr<TrieNode> root_;
    int languageIndex_;
    int maximum_;
    int count_ = 0;
    size_t nodes_ = 1;
    uint64_t useOrder_ = 0;
    const char* languageCode_;
    // The size of the file composed last (the next one is about as large).
    mutable size_t lastFileSize_ = 0;
};

// The unescaping of a cache file's text: a backslash before '"', '\\', b, f, n, r or t gives
// that character; before u and four hexadecimal digits of a value up to 0x7F that byte; in every
// other case the backslash stays an ordinary character.
std::string JsonUnescapeText(std::string_view text);

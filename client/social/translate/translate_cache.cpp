// The translation cache: the trie, its eviction and its file.
#include "client/social/translate/translate_cache.h"

#include <algorithm>
#include <cstdio>

#include "engine/config/profile_writer.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/core/path.h"
#include "engine/util/client_utils.h"

namespace {

// A cache file larger than this is read only this far (the scanner keeps the entries before).
constexpr uint32_t kMaxCacheFileBytes = 256u << 20;

constexpr std::string_view kFileHead = "{\r\n  \"translations\": [\r\n";
constexpr std::string_view kFileTail = "\r\n  ]\r\n}";

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The end of a quoted value whose text starts at `from`: the first '"' that no backslash escapes
// (a backslash escapes the byte after it). npos when there is none.
size_t CacheValueEnd(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i;
        }
    }
    return std::string_view::npos;
}

// Looks for the quoted key inside the entry that goes on at `from`: quoted texts are stepped over
// whole, and a '}' outside them ends the entry. The position after the key, or npos when the
// entry (or the text) ends first.
size_t FindKeyInEntry(std::string_view text, size_t from, std::string_view key) {
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '}') return std::string_view::npos;
        if (text[i] != '"') continue;
        const size_t end = CacheValueEnd(text, i + 1);
        if (end == std::string_view::npos) return std::string_view::npos;
        if (text.substr(i + 1, end - i - 1) == key) return end + 1;
        i = end;
    }
    return std::string_view::npos;
}

// The value after a key: the text between the next '"' and the first unescaped '"' after it.
// False when either quote is missing, or when the entry ends before the value starts.
bool ReadCacheValue(std::string_view text, size_t afterKey, std::string_view* raw, size_t* end) {
    size_t open = afterKey;
    while (open < text.size() && text[open] != '"') {
        if (text[open] == '}' || text[open] == '{') return false;
        ++open;
    }
    if (open >= text.size()) return false;
    const size_t close = CacheValueEnd(text, open + 1);
    if (close == std::string_view::npos) return false;
    *raw = text.substr(open + 1, close - open - 1);
    *end = close + 1;
    return true;
}

size_t CommonPrefix(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

using TrieNode = TranslateCacheManager::TrieNode;

// The child whose label starts with the byte, or the place where it would go.
std::vector<std::unique_ptr<TrieNode>>::iterator ChildSlot(TrieNode& node, unsigned char byte) {
    return std::lower_bound(node.children.begin(), node.children.end(), byte,
                            [](const std::unique_ptr<TrieNode>& child, unsigned char b) {
        return static_cast<unsigned char>(child->label[0]) < b;
    });
}

}  // namespace

std::string JsonUnescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char next = text[i + 1];
        char simple = 0;
        switch (next) {
            case '"': simple = '"'; break;
            case '\\': simple = '\\'; break;
            case 'b': simple = '\b'; break;
            case 'f': simple = '\f'; break;
            case 'n': simple = '\n'; break;
            case 'r': simple = '\r'; break;
            case 't': simple = '\t'; break;
            default: break;
        }
        if (simple) {
            out += simple;
            ++i;
            continue;
        }
        if (next == 'u' && i + 5 < text.size()) {
            int value = 0;
            bool hex = true;
            for (size_t k = i + 2; k < i + 6 && hex; ++k) {
                const int d = HexDigitValue(text[k]);
                hex = d >= 0;
                value = value * 16 + d;
            }
            if (hex && value <= 0x7F) {
                out += static_cast<char>(value);
                i += 5;
                continue;
            }
        }
        out += c;  // an ordinary backslash; scanning goes on after it
    }
    return out;
}

TranslateCacheManager::TranslateCacheManager(int languageIndex, int maximum, bool load)
    : root_(std::make_unique<TrieNode>()),
      languageIndex_(languageIndex >= 1 && languageIndex <= 5 ? languageIndex : 1),
      maximum_(maximum) {
    switch (languageIndex_) {
        case 2: languageCode_ = "zh-CN"; break;
        case 3: languageCode_ = "ja"; break;
        case 4: languageCode_ = "en"; break;
        default: languageCode_ = "zh-TW"; break;
    }
    if (load) Load();
}

// Node by node from a work list: keys of any length never recurse.
TranslateCacheManager::~TranslateCacheManager() {
    std::vector<std::unique_ptr<TrieNode>> work;
    work.push_back(std::move(root_));
    while (!work.empty()) {
        std::unique_ptr<TrieNode> node = std::move(work.back());
        work.pop_back();
        for (auto& child : node->children) work.push_back(std::move(child));
        node->children.clear();
    }
}

TranslateCacheManager::TrieNode* TranslateCacheManager::Find(std::string_view key) const {
    TrieNode* node = root_.get();
    size_t at = 0;
    while (at < key.size()) {
        auto slot = ChildSlot(*node, static_cast<unsigned char>(key[at]));
        if (slot == node->children.end() || (*slot)->label[0] != key[at]) return nullptr;
        TrieNode* child = slot->get();
        if (key.size() - at < child->label.size() || key.compare(at, child->label.size(), child->label) != 0)
            return nullptr;
        at += child->label.size();
        node = child;
    }
    return node;
}

TranslateCacheManager::TrieNode* TranslateCacheManager::Insert(std::string_view key) {
    TrieNode* node = root_.get();
    size_t at = 0;
    const uint64_t now = ClockMonotonicNs();
    while (at < key.size()) {
        auto slot = ChildSlot(*node, static_cast<unsigned char>(key[at]));
        if (slot == node->children.end() || (*slot)->label[0] != key[at]) {
            auto leaf = std::make_unique<TrieNode>();
            leaf->label.assign(key.substr(at));
            leaf->parent = node;
            leaf->lastUse = now;
            TrieNode* made = leaf.get();
            node->children.insert(slot, std::move(leaf));
            ++nodes_;
            return made;
        }
        TrieNode* child = slot->get();
        const size_t same = CommonPrefix(child->label, key.substr(at));
        if (same < child->label.size()) {
            // The edge splits: a node for the shared bytes takes the child under it.
            auto middle = std::make_unique<TrieNode>();
            middle->label = child->label.substr(0, same);
            middle->parent = node;
            middle->lastUse = now;
            child->label.erase(0, same);
            child->parent = middle.get();
            middle->children.push_back(std::move(*slot));
            *slot = std::move(middle);
            ++nodes_;
            child = slot->get();
        }
        at += same;
        node = child;
    }
    return node;
}

bool TranslateCacheManager::MarkEntry(TrieNode* node, std::string_view translated) {
    const bool added = !node->terminal;
    if (added) ++count_;
    node->terminal = true;
    node->translated.assign(translated);
    return added;
}

void TranslateCacheManager::Touch(TrieNode* node) {
    node->lastUse = ClockMonotonicNs();
    node->useOrder = ++useOrder_;
}

std::string TranslateCacheManager::Get(std::string_view key) {
    if (key.empty()) return "";
    TrieNode* node = Find(key);
    if (!node || !node->terminal) return "";
    Touch(node);
    return node->translated;
}

void TranslateCacheManager::Put(std::string_view source, std::string_view translated) {
    if (source.empty() || translated.empty()) return;
    EvictOldest();
    TrieNode* node = Insert(source);
    const bool added = MarkEntry(node, translated);
    Touch(node);
    if (added) Save();
}

std::unique_ptr<TranslateCacheManager::TrieNode>* TranslateCacheManager::SlotOf(TrieNode* node) {
    TrieNode* parent = node->parent;
    if (!parent) return nullptr;
    auto slot = ChildSlot(*parent, static_cast<unsigned char>(node->label[0]));
    return slot != parent->children.end() && slot->get() == node ? &*slot : nullptr;
}

void TranslateCacheManager::MergeWithOnlyChild(TrieNode* node) {
    if (node == root_.get() || node->terminal || node->children.size() != 1) return;
    std::unique_ptr<TrieNode>* slot = SlotOf(node);
    if (!slot) return;
    std::unique_ptr<TrieNode> child = std::move(node->children.front());
    node->children.clear();
    child->label.insert(0, node->label);
    child->parent = node->parent;
    *slot = std::move(child);  // frees the node, which has no children left
    --nodes_;
}

void TranslateCacheManager::Prune(TrieNode* node) {
    if (node == root_.get() || node->terminal) return;
    if (!node->children.empty()) {
        MergeWithOnlyChild(node);
        return;
    }
    TrieNode* parent = node->parent;
    std::unique_ptr<TrieNode>* slot = SlotOf(node);
    if (!slot) return;
    parent->children.erase(parent->children.begin() + (slot - parent->children.data()));
    --nodes_;
    // The parent, no entry itself, may now lead to one child only (or to none: a non-entry node
    // below the root always has two children or more, so it keeps one).
    MergeWithOnlyChild(parent);
}

void TranslateCacheManager::EvictOldest() {
    if (count_ < maximum_ || count_ <= 0) return;
    std::vector<TrieNode*> entries;
    std::vector<TrieNode*> work{root_.get()};
    while (!work.empty()) {
        TrieNode* node = work.back();
        work.pop_back();
        if (node->terminal && !node->translated.empty()) entries.push_back(node);
        for (auto& child : node->children) work.push_back(child.get());
    }
    std::sort(entries.begin(), entries.end(), [](const TrieNode* a, const TrieNode* b) {
        return a->lastUse != b->lastUse ? a->lastUse < b->lastUse : a->useOrder < b->useOrder;
    });
    const size_t k = std::max<size_t>(1, static_cast<size_t>(static_cast<double>(entries.size()) * 0.3));
    // Only nodes that are no entry are freed while pruning, so the entries still to go stay.
    for (size_t i = 0; i < k && i < entries.size(); ++i) {
        TrieNode* node = entries[i];
        node->terminal = false;
        node->translated.clear();
        node->translated.shrink_to_fit();
        --count_;
        Prune(node);
    }
}

std::string TranslateCacheManager::GetFilePath() const {
    char name[64];
    std::snprintf(name, sizeof name, "save\\data\\TranslateCache_%d.json", languageIndex_);
    return ResolvePath(name);
}

void TranslateCacheManager::AppendEscaped(std::string* out, std::string_view text) {
    size_t plain = 0;  // the start of the bytes copied unchanged, appended as one run
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\') continue;
        out->append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '\b': *out += "\\b"; break;
            case '\t': *out += "\\t"; break;
            case '\n': *out += "\\n"; break;
            case '\f': *out += "\\f"; break;
            case '\r': *out += "\\r"; break;
            case '"': *out += "\\\""; break;
            case '\\': *out += "\\\\"; break;
            default:
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                *out += code;
        }
    }
    out->append(text.data() + plain, text.size() - plain);
}

// Depth first, an entry before the entries below it, siblings in the order of their bytes.
std::string TranslateCacheManager::ComposeFile() const {
    std::string out;
    out.reserve(lastFileSize_ + lastFileSize_ / 8 + 256);
    out += kFileHead;
    std::string key;
    bool first = true;
    struct Step {
        const TrieNode* node;
        size_t keyLength;  // the key's length before this node's label
    };
    std::vector<Step> work{{root_.get(), 0}};
    while (!work.empty()) {
        const Step step = work.back();
        work.pop_back();
        key.resize(step.keyLength);
        key += step.node->label;
        if (step.node->terminal && !step.node->translated.empty()) {
            out += first ? "    {\r\n      \"original\": \"" : ",\r\n    {\r\n      \"original\": \"";
            AppendEscaped(&out, key);
            out += "\",\r\n      \"translated\": \"";
            AppendEscaped(&out, step.node->translated);
            out += "\"\r\n    }";
            first = false;
        }
        for (auto it = step.node->children.rbegin(); it != step.node->children.rend(); ++it)
            work.push_back({it->get(), key.size()});
    }
    out += kFileTail;
    lastFileSize_ = out.size();
    return out;
}

bool TranslateCacheManager::Save() {
    if (!MakeDirectory(ResolvePath("save").c_str()) || !MakeDirectory(ResolvePath("save\\data").c_str())) return false;
    return WriteFileAtomic(GetFilePath(), ComposeFile());
}

// Reading makes no folders: without them there is no file.
void TranslateCacheManager::Load() {
    const int handle = FileOpen(GetFilePath().c_str(), 0);
    if (handle < 0) return;
    const uint32_t size = std::min(FileGetSize(handle), kMaxCacheFileBytes);
    std::string bytes(size, '\0');
    const uint32_t got = size ? FileRead(handle, bytes.data(), size) : 0;
    FileClose(handle);
    bytes.resize(std::min(got, size));
    LoadText(bytes);
}

void TranslateCacheManager::LoadText(std::string_view text) {
    size_t at = text.find("\"translations\"");
    if (at == std::string_view::npos) return;
    at = text.find('[', at);
    if (at == std::string_view::npos) return;
    ++at;
    const uint64_t now = ClockMonotonicNs();
    for (;;) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
        if (at >= text.size() || text[at] == ']') return;
        if (text[at] != '{') {
            ++at;
            continue;
        }
        // One entry: its original, then its translation, then its end, each looked for inside it.
        std::string_view original, translated;
        size_t end = 0;
        const size_t afterOriginalKey = FindKeyInEntry(text, at + 1, "original");
        if (afterOriginalKey == std::string_view::npos || !ReadCacheValue(text, afterOriginalKey, &original, &end)) return;
        const size_t afterTranslatedKey = FindKeyInEntry(text, end, "translated");
        if (afterTranslatedKey == std::string_view::npos || !ReadCacheValue(text, afterTranslatedKey, &translated, &end))
            return;
        const size_t close = text.find('}', end);
        if (close == std::string_view::npos) return;
        at = close + 1;
        const std::string source = JsonUnescapeText(original), translation = JsonUnescapeText(translated);
        if (source.empty() || translation.empty()) continue;
        TrieNode* node = Insert(source);
        if (node->terminal) continue;  // the first entry of a key stays
        MarkEntry(node, translation);
        node->lastUse = now;
        node->useOrder = ++useOrder_;
    }
}

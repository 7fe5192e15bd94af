// The string store behind string cells: texts on the heap, addressed by 32-bit tokens.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/script/script_cell.h"

namespace {
struct StringEntry {
    char* text;  // null when the entry is free
    uint32_t length;
    uint32_t nextFree;
};

struct StringStore {
    std::vector<StringEntry> entries{StringEntry{nullptr, 0, 0}};  // token 0 is never handed out
    uint32_t freeHead = 0;
    size_t live = 0;
    ~StringStore() {
        for (auto& e : entries) std::free(e.text);
    }
};

StringStore& Store() {
    static StringStore store;
    return store;
}

char g_emptyText[1] = {0};
}  // namespace

namespace {
// A new entry with room for length bytes and the NUL; the caller writes the text.
uint32_t Allocate(size_t length, char*& text) {
    StringStore& s = Store();
    text = static_cast<char*>(std::malloc(length + 1));
    if (!text) std::abort();
    text[length] = 0;
    uint32_t token;
    if (s.freeHead) {
        token = s.freeHead;
        s.freeHead = s.entries[token].nextFree;
    } else {
        token = static_cast<uint32_t>(s.entries.size());
        s.entries.push_back({});
    }
    s.entries[token] = {text, static_cast<uint32_t>(length), 0};
    ++s.live;
    return token;
}
}  // namespace

uint32_t ScriptStringNew(const char* text, size_t length) {
    char* copy;
    uint32_t token = Allocate(length, copy);
    if (length) std::memcpy(copy, text, length);
    return token;
}

uint32_t ScriptStringJoin(const char* a, size_t la, const char* b, size_t lb) {
    char* joined;
    uint32_t token = Allocate(la + lb, joined);
    if (la) std::memcpy(joined, a, la);
    if (lb) std::memcpy(joined + la, b, lb);
    return token;
}

uint32_t ScriptStringCopy(uint32_t token) {
    StringStore& s = Store();
    if (token >= s.entries.size() || !s.entries[token].text) return ScriptStringNew("", 0);
    const uint32_t length = s.entries[token].length;
    char* copy;
    uint32_t t = Allocate(length, copy);
    // Allocate may grow the entries: read the source again.
    std::memcpy(copy, s.entries[token].text, length);
    return t;
}

uint32_t ScriptStringNew(const char* text) {
    if (!text) return ScriptStringNew("", 0);
    return ScriptStringNew(text, std::strlen(text));
}

void ScriptStringFree(uint32_t token) {
    StringStore& s = Store();
    if (token == 0 || token >= s.entries.size() || !s.entries[token].text) return;
    std::free(s.entries[token].text);
    s.entries[token] = {nullptr, 0, s.freeHead};
    s.freeHead = token;
    --s.live;
}

const char* ScriptStringText(uint32_t token) {
    StringStore& s = Store();
    if (token >= s.entries.size() || !s.entries[token].text) return g_emptyText;
    return s.entries[token].text;
}

uint32_t ScriptStringLength(uint32_t token) {
    StringStore& s = Store();
    if (token >= s.entries.size() || !s.entries[token].text) return 0;
    return s.entries[token].length;
}

size_t ScriptStringLiveCount() { return Store().live; }

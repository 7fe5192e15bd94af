// The string store behind string cells, addressed by 32-bit tokens. Entries live in blocks that
// never move, so a text's address stays valid until its token is freed; short texts are kept
// inside their entry, longer ones on the heap.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/script/script_cell.h"

namespace {
struct StringEntry {
    char* text;  // null when the entry is free; small or a heap block
    uint32_t length;
    uint32_t nextFree;
    char small[16];
};
static_assert(sizeof(StringEntry) == 32);

constexpr uint32_t kBlockShift = 10;
constexpr uint32_t kBlockSize = 1u << kBlockShift;

struct StringStore {
    std::vector<std::unique_ptr<StringEntry[]>> blocks;
    uint32_t count = 1;  // tokens handed out so far; token 0 never is
    uint32_t freeHead = 0;
    size_t live = 0;
    StringEntry& At(uint32_t token) { return blocks[token >> kBlockShift][token & (kBlockSize - 1)]; }
    // The entry of a live token, or null.
    StringEntry* Find(uint32_t token) {
        if (token == 0 || token >= count) return nullptr;
        StringEntry& e = At(token);
        return e.text ? &e : nullptr;
    }
    ~StringStore() {
        for (uint32_t t = 1; t < count; ++t) {
            StringEntry& e = At(t);
            if (e.text && e.text != e.small) std::free(e.text);
        }
    }
};

StringStore& Store() {
    static StringStore store;
    return store;
}

char g_emptyText[1] = {0};

// A new entry with room for length bytes and the NUL; the caller writes the text.
uint32_t Allocate(size_t length, char*& text) {
    StringStore& s = Store();
    uint32_t token;
    if (s.freeHead) {
        token = s.freeHead;
        s.freeHead = s.At(token).nextFree;
    } else {
        if (s.count >= s.blocks.size() * kBlockSize) s.blocks.push_back(std::make_unique<StringEntry[]>(kBlockSize));
        token = s.count++;
    }
    StringEntry& e = s.At(token);
    if (length < sizeof e.small) {
        text = e.small;
    } else {
        text = static_cast<char*>(std::malloc(length + 1));
        if (!text) std::abort();
    }
    text[length] = 0;
    e.text = text;
    e.length = static_cast<uint32_t>(length);
    e.nextFree = 0;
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
    const StringEntry* e = Store().Find(token);
    if (!e) return ScriptStringNew("", 0);
    return ScriptStringNew(e->text, e->length);
}

uint32_t ScriptStringNew(const char* text) {
    if (!text) return ScriptStringNew("", 0);
    return ScriptStringNew(text, std::strlen(text));
}

void ScriptStringFree(uint32_t token) {
    StringStore& s = Store();
    StringEntry* e = s.Find(token);
    if (!e) return;
    if (e->text != e->small) std::free(e->text);
    e->text = nullptr;
    e->length = 0;
    e->nextFree = s.freeHead;
    s.freeHead = token;
    --s.live;
}

const char* ScriptStringText(uint32_t token) {
    const StringEntry* e = Store().Find(token);
    return e ? e->text : g_emptyText;
}

uint32_t ScriptStringLength(uint32_t token) {
    const StringEntry* e = Store().Find(token);
    return e ? e->length : 0;
}

size_t ScriptStringLiveCount() { return Store().live; }

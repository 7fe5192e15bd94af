// Name templates and talk-text slots, written into fixed buffers by whole characters.
#include "client/stage/name_template.h"

#include <cstring>

#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"

namespace {

// Appends the character at p (len bytes) when it fits before the terminator; false when full.
bool Put(char* out, size_t size, size_t& at, const char* p, size_t len) {
    // The extra byte is kept for the terminator the callers write at out[at]: with size 4, a
    // two-byte character fits at 1 (1 + 2 + 1 = 4) but not at 2.
    if (at + len + 1 > size) return false;
    std::memcpy(out + at, p, len);
    at += len;
    return true;
}

// Appends a whole text, character by character; false once a character did not fit.
bool PutText(char* out, size_t size, size_t& at, const char* text) {
    for (const char* p = text ? text : ""; *p;) {
        const int len = CharSetStepLen(p);
        // A character that cannot be stepped over ends only this text; returning true lets the
        // caller go on with its template.
        if (len <= 0) return true;
        if (!Put(out, size, at, p, size_t(len))) return false;
        p += len;
    }
    return true;
}

}  // namespace

size_t ExpandNameTemplate(const char* text, const char* ownName, const char* secondName, char* out, size_t size) {
    if (!out || size == 0) return 0;
    size_t at = 0;
    out[0] = '\0';
    if (!ownName || !text) return 0;
    for (const char* p = text; *p;) {
        int len = CharSetStepLen(p);
        if (len <= 0) break;
        bool ok = true;
        // A lone "%" at the end of the template fails this test and is copied as it stands.
        if (len == 1 && *p == '%' && p[1] != '\0') {
            const int next = CharSetStepLen(p + 1);
            if (next <= 0) break;
            if (p[1] == '1') ok = PutText(out, size, at, ownName);
            else if (p[1] == '2') ok = PutText(out, size, at, secondName);
            else ok = Put(out, size, at, p + 1, size_t(next));
            // Skips the "%" and the whole character after it, so a double-byte one is never split;
            // "%%" gives a single "%".
            len = 1 + next;
        } else {
            ok = Put(out, size, at, p, size_t(len));
        }
        if (!ok) break;
        p += len;
    }
    out[at] = '\0';
    return at;
}

bool TalkTextTable::Set(int key, const char* text) {
    if (key < 0 || key >= kSlots) return false;
    auto& slot = slots_[size_t(key)];
    StrCopyN(slot.data(), text ? text : "", int(kSlotSize - 1));
    return true;
}

// Inserted slot texts are not expanded again: a "%2" inside slot 1's text comes out literally.
int TalkTextTable::Expand(const char* text, char* out, size_t size) const {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!text) return 0;
    size_t at = 0;
    int replaced = 0;
    for (const char* p = text; *p;) {
        const int len = CharSetStepLen(p);
        if (len <= 0) break;
        bool ok = true;
        if (len == 1 && *p == '%' && p[1] >= '1' && p[1] <= '9') {
            // The digit less '1' is the key, so "%9" reads key 8; an empty slot removes the mark
            // and still counts as replaced.
            ok = PutText(out, size, at, Get(p[1] - '1'));
            // A slot text cut by the buffer's end leaves its beginning in out but is not counted.
            if (ok) ++replaced;
            p += 2;
        } else {
            ok = Put(out, size, at, p, size_t(len));
            p += len;
        }
        if (!ok) break;
    }
    out[at] = '\0';
    return replaced;
}

const char* TalkTextTable::Get(int key) const { return key >= 0 && key < kSlots ? slots_[size_t(key)].data() : ""; }

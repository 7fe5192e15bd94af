// The first base of every window and every map object: a 32-bit class code and the plain kind
// test over it.
#pragma once
#include <cstdint>

using ClassCode = uint32_t;

class CBaseClass {
public:
    CBaseClass() = default;
    CBaseClass(const CBaseClass&) = delete;
    CBaseClass& operator=(const CBaseClass&) = delete;
    virtual ~CBaseClass() = default;

    // True when the low bytes match and every bit of `code` above the low byte is set in ours.
    virtual bool IsKindOf(ClassCode code) const {
        return (classCode & 0xFF) == (code & 0xFF) && (classCode & code & ~0xFFu) == (code & ~0xFFu);
    }

    ClassCode classCode = 0;
};

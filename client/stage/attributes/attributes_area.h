// The attributes area of the game world: the object attribute stream (message 19), whose
// entries each carry an attribute code and a value that the code's handler applies to the
// object (attribute_codes.def).
#pragma once
#include <cstdint>

class CSprite;
class CSpriteManager;

class AttributesArea {
public:
    // What the attributes area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        // The own character while it resolves (null: none).
        virtual CSprite* OwnCharacter() = 0;
    };

    explicit AttributesArea(Context& context) : context_(context) {}

    // The attribute codes' handlers (attribute_codes.def); a row's handler is written when its
    // built mark becomes 1.
#define ATTRIBUTE_CODE(code, handler, built) void handler(CSprite* object, uint32_t value);
#include "client/stage/net/attribute_codes.def"
#undef ATTRIBUTE_CODE

private:
    [[maybe_unused]] Context& context_;
};

// The events area of the game world: the object event stream (message 29), whose entries each
// carry an event code and two values that the code's handler applies to the object
// (event_codes.def).
#pragma once
#include <cstdint>

class CSprite;
class CSpriteManager;

class EventsArea {
public:
    // What the events area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        // The own character while it resolves (null: none).
        virtual CSprite* OwnCharacter() = 0;
    };

    explicit EventsArea(Context& context) : context_(context) {}

    // The event codes' handlers (event_codes.def); a row's handler is written when its built
    // mark becomes 1.
#define EVENT_CODE(code, handler, built) void handler(CSprite* object, uint32_t a, uint32_t b);
#include "client/stage/net/event_codes.def"
#undef EVENT_CODE

private:
    [[maybe_unused]] Context& context_;
};

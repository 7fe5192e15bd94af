// The character area of the game world: the own character as message 2 brings it (its map
// object, id, body, name, action state, second-password byte and the doll switches of the
// settings) and the own item list of message 26.
#pragma once
#include <cstdint>

#include "client/stage/net/msg_reader.h"

class CItems;
class CSprite;
class CSpriteManager;

class CharacterArea {
public:
    // What the character area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        // The own character while it resolves (null: none); the sprite manager's main player and
        // the proc's own character set to a new one.
        virtual CSprite* OwnCharacter() = 0;
        virtual void SetOwnCharacter(CSprite* own) = 0;
        virtual CSprite* GetOrCreatePlayerObject(uint32_t serverId, bool own) = 0;
        virtual void SetObjectCell(CSprite* object, int64_t x, int64_t y, bool inCells) = 0;
        // The own containers: all four emptied at their sizes, the items container.
        virtual void ResetOwnContainers() = 0;
        virtual CItems& OwnItems() = 0;
        // A character's worn look rebuilt (the objects area).
        virtual void RebuildCharLook(CSprite* character) = 0;
        virtual void OnCharacterDead(CSprite* killer) = 0;
        // A part of the world entry arrived (bit 0 the own character, bit 1 the item list).
        virtual void EntryPartArrived(uint32_t bit) = 0;
        virtual bool UpdateCamera() = 0;
        // The area music chosen again (it keeps playing when it is the same).
        virtual void PlayAreaMusic() = 0;
        // The character slot entered (0 to 2), whose name the window title shows.
        virtual int EnteredSlot() = 0;
    };

    // The own character's facts as message 2 gave them.
    struct OwnFacts {
        uint32_t id = 0;
        uint8_t body = 0;
        char name[33] = {};
        // Its action state and the side whose battle tune is the own.
        uint8_t actionState = 0;
        // Its second-password byte.
        uint8_t secondPasswordSet = 0;
    };

    explicit CharacterArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Character).
    void OnSelfAppear(StageMessage message);
    void OnItemsAdd(StageMessage message);

    const OwnFacts& Own() const { return own_; }
    OwnFacts& Own() { return own_; }
    // The doll switches (message 2 takes them from the Lua settings "DollEffect" and
    // "ShowNoHeadEQ"): 0 shows every costume, 1 hides other characters', 2 hides all; the head
    // switch off hides the head layer.
    int DollSwitch() const { return dollSwitch_; }
    bool DollHeadSwitch() const { return dollHeadSwitch_; }
    void SetDollSwitch(int value) { dollSwitch_ = value; }
    void SetDollHeadSwitch(bool on) { dollHeadSwitch_ = on; }

private:
    Context& context_;
    OwnFacts own_;
    int dollSwitch_ = 0;
    bool dollHeadSwitch_ = true;
};

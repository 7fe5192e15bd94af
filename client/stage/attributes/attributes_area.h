// The attributes area of the game world: the object attribute stream (message 19), whose
// entries each carry an attribute code and a value that the code's handler applies to the
// object (attribute_codes.def); the own character's and the summoned pet's mirrors that the
// handlers keep, the target-info and totem values and the plain values of four codes.
#pragma once
#include <cstdint>

#include "client/stage/attributes/attribute_mirrors.h"
#include "client/stage/net/attribute_messages.h"
#include "client/stage/net/msg_reader.h"

class CItem;
class CSprite;
class CSpriteManager;
class CWndManagerEx;

class AttributesArea {
public:
    // What the attributes area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        virtual CWndManagerEx* Windows() = 0;
        // The own character while it resolves (null: none).
        virtual CSprite* OwnCharacter() = 0;
        // An attribute code's handler from the proc's attribute table (nothing for a code of 82
        // or more or without a handler).
        virtual void RunAttributeCode(int code, CSprite* object, uint32_t value) = 0;
        // The summoned pet's id (0: none), mirror and item.
        virtual uint32_t SummonedPetId() = 0;
        virtual PetMirror& PetValues() = 0;
        virtual CItem* GetActivePetItem() = 0;
        virtual void RebuildCharLook(CSprite* character) = 0;
        // The area music chosen again (it keeps playing when it is the same).
        virtual void PlayAreaMusic() = 0;
        // The quest refresh: the available quests for the own level and relation, the quest
        // window, the NPC quest marks, and the object's own mark.
        virtual void RefreshQuests(CSprite* object) = 0;
    };

    // The server id and HP of the character shown in the target info window, and of the totem
    // (the totem messages set its id).
    struct TrackedHp {
        uint32_t serverId = 0;
        int32_t hp = 0;
    };

    explicit AttributesArea(Context& context) : context_(context) {}

    // The message handler (stage_messages.def, area Attributes): the object is looked up again
    // for each record, so a record that removed or replaced it affects the records after it; a
    // record for an object not in view, a code of 82 or more and a code without a handler are
    // skipped, and the other records still apply.
    void OnObjectAttributes(StageMessage message);

    // The attribute codes' handlers (attribute_codes.def).
#define ATTRIBUTE_CODE(code, handler, built) void handler(CSprite* object, uint32_t value);
#include "client/stage/net/attribute_codes.def"
#undef ATTRIBUTE_CODE

    // The own character's values (the own character's full messages rewrite them too).
    OwnMirror ownMirror;
    TrackedHp targetInfo, totem;
    // The plain values of codes 60, 61, 65 and 81.
    uint32_t value60 = 0, value61 = 0, value65 = 0, value81 = 0;
    // Whether the last shape change of a static object (code 33) left or met a definition with
    // the depth-map scenery flags.
    bool sceneryShapeChanged = false;

    // The level on the character status window: "PLV %d" past level 400 with the state bit,
    // else "LV %d" (the window logic's filling of the window writes it the same way).
    void ShowOwnLevel();

private:
    bool IsOwn(const CSprite* object) { return object && object == (walk_.active ? walk_.own : context_.OwnCharacter()); }
    bool IsOwnPet(const CSprite* object);
    Context& context_;
    // While message 19's records are applied: the own character and the summoned pet's id, asked
    // once and again only when the sprite manager's server ids change (as the object is); the
    // decoded message, kept so that its list keeps its capacity from one message to the next.
    struct RecordWalk {
        bool active = false;
        CSprite* own = nullptr;
        uint32_t petId = 0;
    } walk_;
    ObjectAttributesRecord decoded_;
};

// The game pad's target cycles: the next or previous object on screen, from left to right, of a
// kind (enemies, NPCs and objects, the party, friends) becomes the current target, each kind
// remembering where it stopped.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "client/world/links/world_links.h"
#include "client/world/objects/sprite.h"

class CSpriteManager;
class CStage;

class PadTargetCycles {
public:
    // What the cycles read and set outside themselves.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        virtual CSprite* OwnCharacter() = 0;
        virtual const CStage* CurrentStage() = 0;
        virtual ObjectHandle CurrentTarget() = 0;
        virtual void SetCurrentTarget(ObjectHandle target) = 0;
        virtual std::span<const StagePartyMember> PartyMembers() = 0;
    };
    // The cycling kinds, each with its remembered target.
    enum Kind : size_t { kEnemy, kObject, kParty, kFriend, kKinds };

    explicit PadTargetCycles(Context& context) : context_(context) {}

    // direction 1 the next, -1 the previous. Enemies: living enemies; objects: NPCs that are not
    // enemies and other objects; the party: the own character, the current target and the party
    // members in view; friends: friendly players.
    void CycleEnemy(int direction);
    void CycleObject(int direction);
    void CycleParty(int direction);
    void CycleFriend(int direction);
    ObjectHandle Remembered(Kind kind) const { return remembered_[kind]; }
    // Every kind forgets where it stopped.
    void Forget() { remembered_ = {}; }

private:
    // Makes the next (direction 1) or previous (-1) object on screen, by x position, that passes
    // the filter the current target, wrapping around, and remembers it in `remembered`; the
    // candidates are every object with a server id unless a set is given.
    void Cycle(int direction, ObjectHandle& remembered, bool (*filter)(CSprite*, CSprite*),
               std::span<const ObjectHandle> candidates = {});

    Context& context_;
    std::array<ObjectHandle, kKinds> remembered_{};
};

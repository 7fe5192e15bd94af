// Picking on the map: which object lies under the mouse and what a click there would do (the
// pick kind and the hover cursor), the filters that choose targets for the pending cursor
// actions and the target stepping, and the searches for characters near a point that area
// magic, party magic and the pet list use.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "client/world/links/world_links.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite.h"

class CCharObject;
class CSpriteManager;
class CStage;

// What a click on the picked object would do.
enum PickKind : int {
    kPickNothing = 0,
    kPickFriendly = 1,  // a friendly player or pet
    kPickUse = 2,       // an object to use or talk to
    kPickEnemy = 3,     // an enemy to attack
    kPickFlaggedNpc = 5,
};

// Hover cursors that picking chooses.
namespace hover_cursor {
constexpr int kNormal = 1;
constexpr int kBlockedCell = 11;
constexpr int kFlaggedNpc = 12;
constexpr int kStatic204 = 13;
constexpr int kAttack = 14;
constexpr int kSpecialCell = 18;
constexpr int kOwned = 20;
constexpr int kFarmPlot = 751;
}  // namespace hover_cursor

// The pick filters, each (asking object, candidate): used by the cursor actions and the target
// stepping. An enemy is a candidate the asking character counts as one (CCharObject::IsEnemyOf).
bool PickLivingEnemy(CSprite* own, CSprite* candidate);
bool PickNonEnemyNpcOrObject(CSprite* own, CSprite* candidate);
bool PickAny(CSprite* own, CSprite* candidate);
bool PickFriendlyPlayer(CSprite* own, CSprite* candidate);
bool IsFarmPlotInState1(CSprite* object);
// A static object's two values of its appear record: value A (its own hover cursor) and value B
// (what it says when talked to; 0: nothing).
int32_t StaticCursorValue(const CSprite* object);
int32_t StaticTalkValue(const CSprite* object);

class StagePicking {
public:
    // What picking reads of the stage proc and of the features that own houses, farm plots and
    // region owners; every answer but the first three is neutral until its feature exists.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        virtual CCharObject* OwnChar() = 0;
        virtual const CStage* CurrentStage() = 0;
        // The pending cursor action's mode (0: none); picking turns 33 and 34 into each other.
        virtual int CursorMode() = 0;
        virtual void SetCursorMode(int mode) = 0;
        // The current map's full id (the party members' map is compared with it).
        virtual uint32_t CurrentMapId() = 0;
        virtual std::span<const StagePartyMember> PartyMembers() { return {}; }
        // The region owner of message 305 under a key (false: none).
        virtual bool FindOwnerRecord(int key, StageOwnerRecord* out) { return (void)key, (void)out, false; }
        // The house map's state lets gathering and special cells be used.
        virtual bool HouseStateAllows() { return false; }
        virtual bool FurnitureEditorActive() { return false; }
        virtual bool IsPlacedFurniture(const CSprite* object) { return (void)object, false; }
        // The farm-plot information window at a map point, and its end.
        virtual void ShowFarmPlotInfo(CSprite* plot, int x, int y) { (void)plot, (void)x, (void)y; }
        virtual void DestroyFarmPlotInfo() {}
    };

    static constexpr int kMaxHits = 4;
    static constexpr int kHouseStageKind = 500;

    explicit StagePicking(Context& context) : context_(context) {}

    // The object under the map point (x, y) with its pick kind and hover cursor; null for none,
    // the hover cursor then chosen by the cell under the point.
    CSprite* PickAt(int* kind, int* cursor, int x, int y);
    // Takes the sprite manager's hit list at (x, y) and drops the NPCs that only their frame's
    // box hits, when two or more objects are hit and something is left.
    void FilterHitList(int x, int y);
    std::span<CSprite* const> Hits() const { return {hits_.data(), size_t(hitCount_)}; }
    bool IsCatchablePet(CSprite* target, CCharObject* own) const;
    // The handles a magic would affect around (x, y) (map pixels), at most out.size(); the count.
    int CollectMagicTargets(CSprite* caster, int magicId, int x, int y, std::span<ObjectHandle> out);
    // Friendly living characters within `range` cells of the own character, nearest first (equal
    // distances in the server-id map's order), without `excluded` and the own character.
    int CollectNearbyCharacters(int range, ObjectHandle excluded, std::span<ObjectHandle> out);
    // Every object for which predicate(centre, object) holds within `range` cells of the centre,
    // nearest first.
    int CollectNearbyObjects(CSprite* centre, bool (*predicate)(CSprite*, CSprite*), int range,
                             std::span<ObjectHandle> out);

private:
    struct Candidates;
    CSprite* PickAtInner(int* kind, int* cursor, int x, int y);
    // The hover cursor of the cell under a map point with nothing picked.
    int GroundCursor(int x, int y) const;
    template <class Predicate>
    int Collect(CSprite* centre, Predicate predicate, int range, ObjectHandle excluded, std::span<ObjectHandle> out);
    // The default rules for one hit; true when the hit is the answer at once.
    bool ApplyDefaultRules(CSprite* hit, CCharObject* own, bool canAct, Candidates& c, int* kind, int* cursor);
    bool OwnerCheckPasses(CCharObject* own, int keyWhenNone) const;
    int CellSize() const;
    bool OnHouseMap() const;
    // The farm-plot window stays while the hovered object is a plot holding something.
    void KeepFarmPlotInfo(CSprite* hovered);

    Context& context_;
    std::array<CSprite*, kMaxHits> hits_{};
    int hitCount_ = 0;
    // The map point of the pick in progress (the farm-plot window opens there).
    int hoverX_ = 0, hoverY_ = 0;
};

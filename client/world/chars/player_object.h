// The character the user plays: its player-only data, the rules by which it may cast a magic or
// use an item, a small action queue that repeats an action (attack, cast, follow, walk toward the
// mouse, work) on a tick countdown and waits while the character is stunned, and a list of
// auto-walk waypoints.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "client/world/chars/char_object.h"

// One queued action: kind, target handle (for the point actions 6 and 7 the point's x), value
// (for the point actions the point's y), countdown and second value.
struct PlayerAction {
    int32_t kind = 0;
    int32_t target = 0;
    int32_t value = 0;
    int32_t countdown = 0;
    int32_t second = 0;
};

// The magic the stage proc's magic messages refer to.
struct PendingMagic {
    int32_t kind = 0;
    ObjectHandle target = 0;
    int32_t magicId = 0;
    int32_t x = 0, y = 0;
};

// A waypoint as the walk request carries it: integer map pixels.
struct PathPoint16 {
    uint16_t x = 0, y = 0;
};

class CPlayerObject : public CCharObject, public CPlayerData {
public:
    static constexpr int kMaxPathPoints = 5;

    CPlayerObject();
    ~CPlayerObject() override;

    void Update() override;
    bool CanUseMagic(int magicId, ObjectHandle target, int skip) override;
    bool CanUseItemMagic(int itemId, ObjectHandle target) override;
    using CCharData::GetValue;
    using CCharData::SetValue;

    // The own character's player data, for the states and the objects over it.
    CPlayerData* PlayerData() override { return this; }

    // The queue hooks of the character's motions and targeting.
    void SetStunCounter(int32_t ticks) override { stunCounter = ticks; }
    void ZeroActionCountdown() override { current.countdown = 0; }
    void QueueAction(int kind, ObjectHandle target, int value) override { SetAction(kind, target, value); }
    void ClearActionQueue() override { ClearActions(); }

    using CSprite::SetAction;
    void SetAction(int kind, ObjectHandle target, int value);
    void SetActionAt(int kind, int32_t value, int32_t second, int32_t third);
    void SetNextAction(int kind, int32_t target, int32_t value, int32_t second);
    void ClearActions();
    void SetPendingMagic(int kind, ObjectHandle target, int x, int y, int magicId);
    void RunAction();
    void RunNextAction();
    bool UseMagic(int magicId, ObjectHandle target, int x, int y);

    void AddWaypoint(int32_t x, int32_t y) { waypoints.push_back({x, y}); }
    // Removes the first waypoint equal to (x, y); false when there is none.
    bool RemoveWaypoint(int32_t x, int32_t y);
    void ClearWaypoints() { waypoints.clear(); }
    // Up to five waypoints of the path to (x, y) as walk-request points; the path is cleared.
    int GetPathPoints(int x, int y, PathPoint16* out);

    // Fields after CPlayerData, in order.
    std::vector<PathPoint> waypoints;
    int32_t stunCounter = 0;
    PlayerAction current;
    PlayerAction next;
    PendingMagic pendingMagic;
    int32_t reservedValue = 0;

private:
    // The toolkit's questions (bag counts, magic and item checks, player data), answered while
    // this character exists.
    class UiAnswers;
    std::unique_ptr<UiAnswers> uiAnswers_;
    // The walk toward the mouse: the point the character walks to.
    bool MouseWalkPoint(int* x, int* y);
    bool LevelAllows(int64_t requirement, int64_t value) const;
};

// The countdown an action kind starts with when set on a target (SetAction) or at a point
// (SetActionAt); 0 for kinds set the other way or unknown.
int ActionCountdownOnTarget(int kind);
int ActionCountdownAtPoint(int kind);

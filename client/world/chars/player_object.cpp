// The own character: its action queue with the countdowns of each kind, the stun that holds the
// queue back, the magic it casts through the queue, and its magic and item rules.
#include "client/world/chars/player_object.h"

#include <algorithm>
#include <cmath>

#include "client/data/tables/item_tables.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/own_character_services.h"
#include "client/world/chars/magic_fields.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/fixed_convert.h"
#include "platform/input/dxinput.h"

namespace {

// A kind set through SetAction or SetActionAt lands in current, or in next while the character is
// stunned. RunAction performs current each time its countdown runs out, and RunNextAction takes
// over next when the stun ends. Kind 0, which has no name here, means an empty slot. The numbers
// also come in from outside through QueueAction, so they must stay as they are.
enum ActionKind : int32_t {
    kActAttack = 1,
    kActMouseWalk = 2,
    kActFollow = 3,
    kActApproach = 4,
    kActCast = 5,
    kActCastAtPoint = 6,
    kActWork = 7,
};

// Action kinds, how they are set and their repeat countdown.
struct ActionKindRow {
    int32_t kind;
    bool atPoint;  // set with SetActionAt
    int32_t countdown;
};
// The countdown is in updates: 20 means RunAction acts on the twentieth update after the action
// was set. The huge value for a cast at a point means that it practically waits until
// ZeroActionCountdown makes it due.
constexpr ActionKindRow kActionKinds[] = {
    {kActAttack, false, 20}, {kActMouseWalk, true, 30}, {kActFollow, false, 20},        {kActApproach, false, 60},
    {kActCast, false, 30},   {kActCastAtPoint, true, 99999999}, {kActWork, true, 60},
};

// The kind must match the way it was set. Countdown(kActMouseWalk, false) finds no row and gives
// 0, which makes the action due on the very next update.
int Countdown(int kind, bool atPoint) {
    for (const ActionKindRow& r : kActionKinds)
        if (r.kind == kind && r.atPoint == atPoint) return r.countdown;
    return 0;
}

constexpr uint8_t kPoseBlocked = 7;
constexpr uint32_t kStatusSkipRules = 0x80000000u;
constexpr uint32_t kState2Follow = 0x40;
constexpr int32_t kKeepCastTableId = 708;
constexpr int kTextNoFirstCost = 489, kTextNoSecondCost = 490;
constexpr int64_t kMousePushDistance = 200;
// Squared whole pixels: 80 x 80, so following starts a walk only from more than 80 pixels away.
constexpr int64_t kFollowDistanceSquared = 6400;
constexpr int kPetValueNeeded = 30;
constexpr uint32_t kCharacterFamily = 0x80000002;

// A null sprite or one that is not a character fails the cast and counts as not blocked, so
// callers test for null themselves.
bool Blocked(const CSprite* t) {
    auto* ch = dynamic_cast<const CCharObject*>(t);
    return ch && ch->specialPose == kPoseBlocked;
}

// Gives 0 for null, so UseMagic can pass the result of Resolve straight in.
int32_t TableIdOf(const CSprite* t) {
    auto* n = dynamic_cast<const CNetObject*>(t);
    return n ? n->tableId : 0;
}

// Positions are 16.16 fixed point; the shift drops the fraction. The differences are widened to 64
// bits so that squaring them cannot overflow on far-apart points.
int64_t DistanceSquared(const CSprite& a, const CSprite& b) {
    const int64_t dx = int64_t{a.x >> 16} - (b.x >> 16), dy = int64_t{a.y >> 16} - (b.y >> 16);
    return dx * dx + dy * dy;
}

}  // namespace

int ActionCountdownOnTarget(int kind) { return Countdown(kind, false); }
int ActionCountdownAtPoint(int kind) { return Countdown(kind, true); }

// The own character's answers to the toolkit's game lists and buttons: its bag counts, its magic
// and item checks (on itself) and its player data, registered for as long as it exists.
class CPlayerObject::UiAnswers : public UiBagServices, public UiOwnCharacterServices {
public:
    explicit UiAnswers(CPlayerObject* own) : own_(own), bag_(this), character_(this) {}
    int CountBagItem(int itemId) override { return own_->CountBagItem(itemId); }
    // Asks with the character itself as the target and skip 0, so the learned, skill, worn item,
    // side and level rules all apply.
    bool CanUseMagic(int magicId) override { return own_->CanUseMagic(magicId, own_->handle, 0); }
    bool CanUseItemMagic(int itemId) override { return own_->CanUseItemMagic(itemId, own_->handle); }
    bool IsMagicLearned(int magicId) override { return own_->IsMagicLearned(magicId); }
    bool AchievementFlag(int id) override { return own_->TestFlag(id); }
    int AchievementNew(int id) override { return own_->GetAchievementNewMark(id); }
    int AchievementProgress(int id) override { return own_->GetAchievementProgress(id); }
    // The carried weight (attribute 6) and its limit (attribute 7) as the server last sent them.
    bool Weights(int* maximum, int* current) override {
        if (maximum) *maximum = own_->attrCode7;
        if (current) *current = own_->attrCode6;
        return true;
    }

private:
    CPlayerObject* own_;
    UiServiceRegistration<UiBagServices> bag_;
    UiServiceRegistration<UiOwnCharacterServices> character_;
};

// uiAnswers_ is the last data member declared, so it is destroyed first, and the answers are
// unregistered while the queue, the waypoints and the base classes they read from still exist.
CPlayerObject::CPlayerObject() : uiAnswers_(std::make_unique<UiAnswers>(this)) {}

// Defined here because UiAnswers is complete only in this file, and unique_ptr needs the complete
// type to delete it.
CPlayerObject::~CPlayerObject() = default;

void CPlayerObject::Update() {
    // While stunned, RunAction is not called, so current's countdown stands still. A stun of 3 is
    // seen as 3, 2 and 1 by three updates, and the third one runs the waiting action.
    if (stunCounter <= 0) {
        RunAction();
    } else if (stunCounter-- == 1) {
        RunNextAction();
    }
    CCharObject::Update();
}

// During a stun only next is written, and a later call replaces an earlier one. The value
// parameter goes to the field second; the field value is left alone because the kinds set on a
// target do not read it.
void CPlayerObject::SetAction(int kind, ObjectHandle target, int value) {
    if (stunCounter != 0) {
        next.kind = kind;
        next.target = static_cast<int32_t>(target);
        next.second = value;
        return;
    }
    current.kind = kind;
    current.target = static_cast<int32_t>(target);
    current.second = value;
    current.countdown = ActionCountdownOnTarget(kind);
}

// The parameters shift by one against the fields: value is the point's x and goes to target,
// second is the y and goes to value, and third goes to second.
void CPlayerObject::SetActionAt(int kind, int32_t value, int32_t second, int32_t third) {
    if (stunCounter != 0) {
        SetNextAction(kind, value, second, third);
        return;
    }
    current.kind = kind;
    current.target = value;
    current.value = second;
    current.second = third;
    current.countdown = ActionCountdownAtPoint(kind);
}

void CPlayerObject::SetNextAction(int kind, int32_t target, int32_t value, int32_t second) {
    next.kind = kind;
    next.target = target;
    next.value = value;
    next.second = second;
}

// Kind 0 is what marks a slot empty, so the countdowns and values may stay stale. The stun and the
// pending magic are not touched.
void CPlayerObject::ClearActions() {
    current.kind = current.target = 0;
    next.kind = next.target = 0;
}

void CPlayerObject::SetPendingMagic(int kind, ObjectHandle target, int x, int y, int magicId) {
    pendingMagic = {kind, target, magicId, x, y};
}

bool CPlayerObject::MouseWalkPoint(int* px, int* py) {
    CStage* stage = GetCurrentStage();
    if (!stage) return false;
    int mx = 0, my = 0;
    GetMousePos(&mx, &my);
    const MapView v = stage->View();
    // The mouse's y grows downward and the map's upward, hence the flip. With a map height of
    // 1000, a view y of 300 and the mouse at 99, the point is 1000 - 300 - 99 - 1 = 600.
    int64_t tx = int64_t{mx} + v.viewX, ty = int64_t{v.mapHeight} - v.viewY - my - 1;
    const int64_t ox = x >> 16, oy = y >> 16;
    const int64_t w = stage->MapWidth(), h = stage->MapHeight();
    const int64_t halfW = stage->HalfViewWidth(), halfH = stage->HalfViewHeight();
    const int64_t dx = tx - ox, dy = ty - oy, d2 = dx * dx + dy * dy;
    // True only when the character is more than half a view away from all four map edges. Nearer
    // to an edge the mouse point is used as it is, without the push or the map limits.
    const bool inside = ox > halfW && w - ox > halfW && oy > halfH && h - oy > halfH;
    // A mouse point closer than 200 pixels is pushed out to 200 in the same direction: an offset
    // of (30, 40) has length 50 and becomes (120, 160). The test for d2 > 0 avoids dividing by
    // zero when the mouse is exactly on the character.
    if (inside && d2 < kMousePushDistance * kMousePushDistance && d2 > 0) {
        const double d = std::sqrt(static_cast<double>(d2));
        tx = ox + static_cast<int64_t>(static_cast<double>(dx) / d * kMousePushDistance);
        ty = oy + static_cast<int64_t>(static_cast<double>(dy) / d * kMousePushDistance);
        // The inner max keeps the upper bound from falling below 0 on a tiny map, since std::clamp
        // is undefined when its bounds are reversed.
        tx = std::clamp<int64_t>(tx, 0, std::max<int64_t>(w - 16, 0));
        ty = std::clamp<int64_t>(ty, 0, std::max<int64_t>(h - 16, 0));
    }
    *px = static_cast<int>(std::clamp<int64_t>(tx, INT32_MIN, INT32_MAX));
    *py = static_cast<int>(std::clamp<int64_t>(ty, INT32_MIN, INT32_MAX));
    return true;
}

void CPlayerObject::RunAction() {
    if (current.kind == 0) return;
    // Acts when the countdown was 1 or less before this decrement, so both 0 and 1 mean now. An
    // action that does not set a new countdown below is due again on the next update.
    if (current.countdown-- >= 2) return;
    const ObjectHandle target = static_cast<ObjectHandle>(current.target);
    CSprite* t = Resolve(target);
    StageLink* link = GetStageLink();
    switch (current.kind) {
    case kActAttack:
        // The attack repeats only as long as MoveToTarget reports success; a missing or blocked
        // target or a failed move empties both slots.
        if (t && !Blocked(t) && MoveToTarget(target, 3))
            current.countdown = ActionCountdownOnTarget(kActAttack);
        else
            ClearActions();
        break;
    case kActMouseWalk: {
        int tx = 0, ty = 0;
        if (link && MouseWalkPoint(&tx, &ty)) link->WalkTo(handle, x >> 16, y >> 16, tx, ty, walkFlag);
        // Set again even when no walk was sent, so the walk toward the mouse goes on until another
        // action replaces it or the queue is cleared.
        current.countdown = ActionCountdownAtPoint(kActMouseWalk);
        break;
    }
    case kActFollow: {
        auto* ch = dynamic_cast<CCharObject*>(t);
        // Ends only the current action and leaves next alone. A target that is not a character has
        // no state word to test and is followed until it no longer resolves.
        if (!t || (ch && (ch->stateWord2 & kState2Follow))) {
            current.kind = current.target = 0;
            break;
        }
        // Within 80 pixels the countdown is not renewed, so the distance is checked again every
        // update and the walk resumes as soon as the target moves off.
        if (DistanceSquared(*this, *t) > kFollowDistanceSquared) {
            if (link) link->WalkTo(handle, x >> 16, y >> 16, t->x >> 16, t->y >> 16, walkFlag);
            current.countdown = ActionCountdownOnTarget(kActFollow);
        }
        break;
    }
    case kActApproach:
        if (t) {
            MoveToTarget(target, 2);
            current.countdown = ActionCountdownOnTarget(kActApproach);
        } else {
            ClearActions();
        }
        break;
    case kActCast:
        if (!t || Blocked(t)) {
            // For this one table id the cast stays queued whatever MoveToTarget returns, and is
            // tried every 30 updates if the rules and the cost allow it. Any other target ends the
            // cast on success and retries after a failure.
            ClearActions();
        } else if (TableIdOf(t) == kKeepCastTableId) {
            const MagicDefine* m = datas::GetMagicData(pendingMagic.magicId);
            if (m && CanUseMagic(pendingMagic.magicId, target, 0) && costPool1 >= m->cost_mp) MoveToTarget(target, 4);
            current.countdown = ActionCountdownOnTarget(kActCast);
        } else if (MoveToTarget(target, 4)) {
            ClearActions();
        } else {
            current.countdown = ActionCountdownOnTarget(kActCast);
        }
        break;
    case kActCastAtPoint:
        MagicAtPoint(current.target, current.value, false);
        ClearActions();
        break;
    case kActWork:
        if (TryWorkAtCell(current.target, current.value, 0)) ClearActions();
        // After ClearActions the kind is 0, so setting the countdown then has no effect; otherwise
        // the work is tried again 60 updates later.
        current.countdown = ActionCountdownAtPoint(kActWork);
        break;
    default: break;
    }
}

void CPlayerObject::RunNextAction() {
    // A walk stored during the stun is sent once, to the point saved in next rather than to the
    // mouse, and current stays as it was.
    if (next.kind == kActMouseWalk) {
        if (StageLink* link = GetStageLink()) link->WalkTo(handle, x >> 16, y >> 16, next.target, next.value, walkFlag);
        next = {};
        return;
    }
    // With nothing waiting, the action that was current before the stun is carried on. The copied
    // action keeps current's old countdown unless a case below sets a new one.
    if (next.kind != 0) {
        current.kind = next.kind;
        current.target = next.target;
        current.value = next.value;
        next = {};
    }
    const ObjectHandle target = static_cast<ObjectHandle>(current.target);
    CSprite* t = Resolve(target);
    switch (current.kind) {
    case kActAttack:
    case kActCast:
        if (!t) {
            current.kind = current.target = 0;
        } else if (!Blocked(t)) {
            // The result is ignored: the action stays in current and RunAction decides on its next
            // run whether it goes on. A blocked target is skipped without clearing the action.
            MoveToTarget(target, current.kind == kActAttack ? 3 : 4);
            current.countdown = ActionCountdownOnTarget(current.kind);
        }
        break;
    case kActCastAtPoint:
        MagicAtPoint(current.target, current.value, false);
        current.countdown = 30;
        break;
    default: break;
    }
}

// True means the magic was accepted, which includes being only queued because of a stun or a
// failed first try. The checks come first, so a refused magic changes neither the target fields
// nor the pending magic.
bool CPlayerObject::UseMagic(int magicId, ObjectHandle target, int px, int py) {
    const MagicDefine* m = magicId > 0 ? datas::GetMagicData(magicId) : nullptr;
    if (!m) return false;
    if (!(status & kStatusSkipRules) && !HasCost(m->cost_mp, m->cost_sp)) {
        if (StageLink* link = GetStageLink()) link->ShowSystemTextById(m->cost_mp != 0 ? kTextNoFirstCost : kTextNoSecondCost);
        return false;
    }
    // Summed in 64 bits and clamped when stored, so large bonuses cannot wrap the range.
    int64_t range = int64_t{m->range} + GetRangeBonusA(m) + GetRangeBonusB(m);
    CSprite* t = Resolve(target);
    if (t && t != this && !t->IsKindOf(kCharacterFamily)) return false;
    const int32_t rule = MagicTargetRule(*m);
    ObjectHandle on = 0;
    // Rules 0 and 2 put the magic on the caster, whatever target was passed, with range 0. Rules 1
    // and 4 need an allowed target. Any other rule leaves on at 0, and the magic goes to the point
    // (px, py).
    if (rule == 0 || rule == 2) {
        on = handle;
        range = 0;
    } else if (rule == 1 || rule == 4) {
        if (!CanTarget(m->flag, dynamic_cast<CCharObject*>(t))) return false;
        on = target;
    }
    if (!CanUseMagic(magicId, on, 0)) return false;
    targetHandle = on;
    actionValue = magicId;
    actionRange = static_cast<int32_t>(std::clamp<int64_t>(range, INT32_MIN, INT32_MAX));
    if (on) {
        SetPendingMagic(4, on, 0, 0, magicId);
        const bool stunned = stunCounter > 0;
        const bool acted = !stunned && MoveToTarget(on, 4);
        // SetAction itself picks the slot: next during a stun, otherwise current. A cast that
        // succeeded at once is not queued, except on the table id that keeps its cast.
        if (stunned || !acted || TableIdOf(Resolve(on)) == kKeepCastTableId) SetAction(kActCast, on, 0);
    } else {
        SetPendingMagic(4, 0, px, py, magicId);
        if (stunCounter > 0 || !MagicAtPoint(px, py, true)) SetActionAt(kActCastAtPoint, px, py, 0);
    }
    return true;
}

// A positive requirement is a minimum and a negative one a maximum: 30 needs a value of at least
// 30, -30 one of at most 30, and 0 allows everything. The 64-bit type lets every 32-bit
// requirement be negated.
bool CPlayerObject::LevelAllows(int64_t requirement, int64_t value) const {
    if (requirement > 0) return value >= requirement;
    if (requirement < 0) return value <= -requirement;
    return true;
}

bool CPlayerObject::CanUseMagic(int magicId, ObjectHandle target, int skip) {
    // A nonzero skip or the status bit passes over the player's own rules only; the base class
    // check at the end still runs.
    if (!skip && !(status & kStatusSkipRules)) {
        const MagicDefine* m = datas::GetMagicData(magicId);
        if (!m) return false;
        if (!IsMagicLearned(magicId)) return false;
        if (!HasAnyLifeSkillLevel(m->skill, m->skill_level)) return false;
        const int32_t first = MagicItemType(*m, 0), second = MagicItemType(*m, 1);
        // One worn item of either type is enough. When the first type is 0 no item is needed and
        // the second is not looked at.
        if (first != 0) {
            bool worn = false;
            for (int slot = ItemSlot::kEquipFirst; slot <= 10 && !worn; ++slot) {
                const CItem* it = items.GetAt(slot);
                if (!it || !it->define) continue;
                const int32_t type = static_cast<int32_t>(it->define->type);
                // In the off-hand slot only an item of type 17 may satisfy the rule.
                if (slot == ItemSlot::kOffHand && type != 17) continue;
                worn = (first != 0 && type == first) || (second != 0 && type == second);
            }
            if (!worn) return false;
        }
        const int32_t sideNeeded = MagicSide(*m);
        if (sideNeeded >= 1 && sideNeeded <= 4 && static_cast<uint32_t>(sideNeeded) != (side & ~CRelation::kSideFlag)) return false;
        if (MagicSecondLevel(*m) != 0 && MagicSecondLevel(*m) > attrCode51) return false;
    }
    return CCharObject::CanUseMagic(magicId, target, skip);
}

bool CPlayerObject::CanUseItemMagic(int itemId, ObjectHandle target) {
    const ItemDefine* d = datas::GetItemData(itemId);
    if (!d) return false;
    // The item counts from 1 and the character from 0: item value 1 fits sex 0 and value 2 fits
    // sex 1. Values below 1 fit everyone.
    if (d->sex >= 1 && d->sex != sex + 1) return false;
    // For type 24 the level comes from the actual item in the target's bags, not from its
    // definition, so the target must be a character that holds one.
    if (d->type == 24) {
        auto* owner = dynamic_cast<CCharObject*>(Resolve(target));
        const CItem* it = owner ? owner->FindItemByIdInBags(itemId) : nullptr;
        if (!it || !LevelAllows(it->GetLevelRequirement(), level)) return false;
    } else if (d->type < 75 || d->type > 77) {
        if (!LevelAllows(d->level, level)) return false;
    } else {
        // Types 75 to 77 are measured against the current pet: there must be one, its value must
        // be at least 30, and the item's level rule applies to the pet's level instead of the
        // character's.
        StageLink* link = GetStageLink();
        int petValue = 0, petLevel = 0;
        if (!link || !link->CurrentPet(&petValue, &petLevel) || petValue < kPetValueNeeded) return false;
        if (!LevelAllows(d->level, petLevel)) return false;
    }
    if (!HasAnyLifeSkillLevel(d->skill, d->skill_level)) return false;
    if (d->alignment >= 1 && d->alignment <= 4 && static_cast<uint32_t>(d->alignment) != (side & ~CRelation::kSideFlag)) return false;
    if (d->rank != 0 && d->rank > attrCode51) return false;
    return CCharObject::CanUseItemMagic(itemId, target);
}

bool CPlayerObject::RemoveWaypoint(int32_t px, int32_t py) {
    const auto it = std::find_if(waypoints.begin(), waypoints.end(), [&](const PathPoint& p) { return p.x == px && p.y == py; });
    if (it == waypoints.end()) return false;
    waypoints.erase(it);
    return true;
}

int CPlayerObject::GetPathPoints(int px, int py, PathPoint16* out) {
    SetPendingCell(px, py);
    FindPathTo(px, py);
    int n = 0;
    // The limit is tested before PopNext, so no sixth point is taken. A null out gives 0 points,
    // though the path is still searched and cleared; otherwise out must have room for
    // kMaxPathPoints entries.
    for (int32_t wx = 0, wy = 0; out && n < kMaxPathPoints && PopNext(wx, wy) != 0; ++n) {
        const int32_t ix = wx >> 16, iy = wy >> 16;
        // A point outside the request's 16-bit range is not sent.
        if (ix < 0 || ix > 65535 || iy < 0 || iy > 65535) break;
        out[n] = {static_cast<uint16_t>(ix), static_cast<uint16_t>(iy)};
    }
    ClearPath();
    return n;
}

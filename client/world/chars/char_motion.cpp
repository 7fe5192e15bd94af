// Character motions: which action the body and the mount (or robot) layer play for each motion,
// the weapon's attack motion, the ride id taken from the mount item, the mount layer's own
// countdown of entries, and facing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/paper_doll.h"
#include "client/world/objects/fixed_convert.h"
#include "client/world/objects/room.h"
#include "engine/charset/charset.h"
#include "engine/script/script.h"
#include "engine/timing/engine_math.h"
#include "gfx/things/things_manager.h"

namespace {

// Motion kinds of PlayMotion: the action name (kind 9 plays the effect script's own name).
constexpr const char* kMotionNames[] = {"Att", "Att2", "Att3", "Sht", "Cast", "Hurt", "Dead", "Sit", "Work"};
constexpr int kMotionCast = 4, kMotionSit = 7, kMotionEffect = 9;
// A blocked character ignores PlayHurt and ResetToWait. The sitting value is also tested by
// DrawFigure, which then leaves out layers 6 and 7.
constexpr uint8_t kPoseBlocked = 7, kPoseSitting = 8;

// Attack kinds 1..4 of PlayAttack.
constexpr const char* kAttackNames[] = {"Att", "Att2", "Att3", "Sht"};

// Run frame delay by pixels a tick (index = speed percent * 4 / 100, clamped to 0..16).
constexpr int kRunDelays[17] = {10, 10, 9, 8, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1};

// Work kinds: the body's motion and the head object shown over the character.
struct WorkMotion {
    int kind;
    const char* motion;
    int headObject;
};
// A kind missing from this table leaves the body's action alone and shows no head object.
constexpr WorkMotion kWorkMotions[] = {{1, "Work", 687}, {2, "Work", 688}, {255, "Work", 688}, {3, "Cast", 689}, {4, "Sit", 690}};

// Action-text kinds: the OBJECT shown over the head (any other kind shows 681).
struct ActionText {
    int kind, object;
};
constexpr ActionText kActionTexts[] = {{2, 682}, {3, 683}, {5, 685}, {6, 686}};
constexpr int kActionTextDefault = 681;

// Weapon item types and the attack motion they call for.
struct WeaponMotion {
    uint32_t type;
    const char* motion;
};
constexpr WeaponMotion kWeaponMotions[] = {{9, "Att"},   {10, "Att"},  {11, "Att"},  {12, "Att"}, {63, "Att"},
                                           {13, "Att2"}, {14, "Att2"}, {15, "Sht"}, {16, "Sht"}};
constexpr uint32_t kStatusKeepRide = 1u << 27;

// Null for a type not in the table; PlayWeaponAttack then starts no new action.
const char* MotionOfType(uint32_t type) {
    for (const WeaponMotion& w : kWeaponMotions)
        if (w.type == type) return w.motion;
    return nullptr;
}

// A Doll record's attack motion: flags 4 and 8 pick by the two hand values, flag 4 alone "Att".
const char* MotionOfDoll(const DollDefine* d) {
    if (!d) return nullptr;
    // With both flags set the main hand value wins, and the off hand value counts only when the
    // main one is 0. If both are 0 there is no motion.
    if ((d->flag & DollDefine::kMainHand) && (d->flag & DollDefine::kOffHand)) {
        if (d->mainhand != 0) return "Att2";
        return d->offhand != 0 ? "Sht" : nullptr;
    }
    return (d->flag & DollDefine::kMainHand) ? "Att" : nullptr;
}

const DollDefine* DollOf(const CItem* item) {
    return item && item->define ? datas::GetDollData(static_cast<int>(item->define->outlook)) : nullptr;
}

// Adds two to the stun and saturates, so a huge value cannot wrap to a negative counter.
int32_t AddStun(int stun) { return stun > INT32_MAX - 2 ? INT32_MAX : stun + 2; }

void* OwnerValue(ObjectHandle h) { return reinterpret_cast<void*>(static_cast<uintptr_t>(h)); }

}  // namespace

bool CCharObject::IsOwnCharacter() const { return IsKindOf(0x1102); }
bool CCharObject::IsOtherPlayer() const { return IsKindOf(0x80000102); }

void CCharObject::DoCommand(int code) {
    CSprite::DoCommand(code);
    // Thing entries can carry this command, so it may arrive from inside SetMountAction; the flag
    // in ResetToWait stops that recursion.
    if (code == 1) ResetToWait();
    if (code == 4) ModifyFlags(0, kSpriteShadow);
}

// ---- motions

void CCharObject::PlayMotion(int px, int py, int kind, int delay, int number) {
    // Stopping and turning happen before the kind is checked, so an unknown kind still halts the
    // character and makes it face the point.
    StopMove(false);
    FacePoint(PixelToFixed(px), PixelToFixed(py));
    if (kind < 0 || kind > kMotionEffect) return;
    char name[32];
    if (kind == kMotionEffect) {
        std::snprintf(name, sizeof name, "effect%03d", number);
        // The handle is copied before the script runs, because afterwards it is the means of
        // finding out whether this object still exists.
        const ObjectHandle self = handle;
        ScriptStart(OwnerValue(self), name, {static_cast<int32_t>(self), 0, px, py});
        // The script may have removed or changed the object; only a live one plays on.
        if (Resolve(self) != this || !thing || !FindThingEntry(thing, name)) {
            if (specialPose == kPoseSitting) specialPose = 0;
            return;
        }
    } else {
        // A cast runs a script and also plays the "Cast" action: number 7 starts "magic007".
        if (kind == kMotionCast) {
            char script[32];
            std::snprintf(script, sizeof script, "magic%03d", number);
            const ObjectHandle self = handle;
            ScriptStart(OwnerValue(self), script, {static_cast<int32_t>(self), 0, px, py, 90});
            if (Resolve(self) != this && manager) return;
        }
        std::snprintf(name, sizeof name, "%s", kMotionNames[kind]);
    }
    // Any motion other than sitting ends the sitting pose, so layers 6 and 7 are drawn again.
    if (kind == kMotionSit)
        specialPose = kPoseSitting;
    else if (specialPose == kPoseSitting)
        specialPose = 0;
    // In the robot pose the rider only waits and the mount layer performs the motion.
    if (pose == kCharRobot) {
        SetAction("Wait", 0, 1, 0);
        // The delay is applied only if the mount really changed its action; SetMountAction returns
        // false for one already running.
        if (SetMountAction(name, false, 0) && delay != 0) SetFrameDelay(delay);
        return;
    }
    if (SetAction(name, 0, 1, 0) && delay != 0) SetFrameDelay(delay);
    // On a ride the roles are reversed: the rider acts and the mount waits.
    if (pose == kCharRide) {
        SetMountAction("Wait", false, 0);
    } else if (SetMountAction(name, false, 0) && delay != 0) {
        SetFrameDelay(delay);
    }
}

void CCharObject::PlayAttack(int kind, ObjectHandle target, int stun) {
    // The bounds keep kind - 1 inside the four attack names.
    if (kind < 1 || kind > 4) return;
    if (target) FaceObject(target);
    if (pose == kCharRobot)
        SetAction("Wait", 1, 1, 0);
    else
        SetAction(kAttackNames[kind - 1], 1, 1, attackDelay);
    if (pose == kCharRide)
        SetMountAction("Wait", false, 0);
    else
        SetMountAction("Att", true, attackDelay);
    SetStunCounter(AddStun(stun));
}

void CCharObject::PlayCast(ObjectHandle target, int px, int py, int stun, int kind) {
    // A target takes precedence, and the point is used only without one.
    if (target)
        FaceObject(target);
    else
        FacePoint(PixelToFixed(px), PixelToFixed(py));
    // Called before the pose tests, since it can put the character back on its mount and so change
    // the pose.
    StandUp();
    // A cast kind outside 1 to 3 leaves the body's action unchanged, but the mount still waits and
    // the stun still applies.
    if (pose != kCharRobot) {
        if (kind == 1)
            SetAction("Cast", 1, 1, 0);
        else if (kind == 2)
            PlayWeaponAttack(6);
        else if (kind == 3)
            SetAction("Sht", 1, 1, 6);
    }
    SetMountAction("Wait", false, 0);
    if (stun > 0) SetStunCounter(AddStun(stun));
}

void CCharObject::PlayWeaponAttack(int delay) {
    const char* motion = nullptr;
    const CItem* weapon = items.GetAt(ItemSlot::kWeapon);
    const uint32_t weaponType = weapon && weapon->define ? weapon->define->type : 0;
    // The own character keeps costumes in slots of their own beside the real items. For others a
    // costume sits in slot 2 or the weapon slot itself and is recognised by its item type.
    if (IsOwnCharacter()) {
        const DollDefine* body = DollOf(items.GetAt(ItemSlot::kCostumeBody));
        const CItem* costumeWeapon = items.GetAt(ItemSlot::kCostumeWeapon);
        // A full costume decides first, whatever weapon is held.
        if (body && (body->flag & DollDefine::kFullCostume))
            motion = "Att";
        else if (costumeWeapon && costumeWeapon->define)
            motion = MotionOfDoll(DollOf(costumeWeapon));
        else if (!weapon || !weapon->define)
            motion = "Att";
        else
            motion = MotionOfType(weaponType);
    } else {
        const CItem* slot2 = items.GetAt(2);
        const DollDefine* body =
            slot2 && slot2->define && slot2->define->type == kItemKindCostume ? DollOf(slot2) : nullptr;
        if (body && (body->flag & DollDefine::kFullCostume))
            motion = "Att";
        else if (!weapon || !weapon->define)
            motion = "Att";
        else if (weaponType == kItemKindCostume)
            motion = MotionOfDoll(DollOf(weapon));
        else
            motion = MotionOfType(weaponType);
    }
    // No motion found means the current action simply goes on.
    if (motion) SetAction(motion, 1, 1, delay);
}

void CCharObject::PlayHurt(int stun) {
    // A blocked character takes no stun here either, because the return comes before the counter
    // is set.
    if (specialPose == kPoseBlocked) return;
    StandUp();
    SetAction(pose == kCharRobot ? "Wait" : "Hurt", 1, 1, 0);
    SetMountAction(pose == kCharRide ? "Wait" : "Hurt", false, 0);
    SetStunCounter(AddStun(stun));
}

void CCharObject::PlayDead(bool animate) {
    // Players, own or other, stay in the room's list; other characters are taken off it when they
    // die.
    if (!IsOtherPlayer() && !IsOwnCharacter() && room) room->RemoveList4(this);
    StopMove(false);
    SetAction("Dead", 0, animate ? 1 : 0, 0);
    // Without animation the action is set first and then moved straight to step 6, as the jump
    // works on the current action.
    if (!animate) JumpToStep(6);
}

void CCharObject::PlayWork(int kind) {
    StandUp();
    const WorkMotion* work = nullptr;
    for (const WorkMotion& w : kWorkMotions)
        if (w.kind == kind) work = &w;
    // The robot's rider waits even for a known work kind, while the head object still appears and
    // the mount plays "Work".
    if (pose == kCharRobot)
        SetAction("Wait", 0, 1, 0);
    else if (work)
        SetAction(work->motion, 0, 1, 0);
    if (work) ShowHeadObject(work->headObject);
    SetMountAction(pose == kCharRide ? "Wait" : "Work", false, 0);
}

void CCharObject::ShowActionText(int kind) {
    StandUp();
    // Kinds without a table row keep this default, so some text always appears.
    int object = kActionTextDefault;
    for (const ActionText& t : kActionTexts)
        if (t.kind == kind) object = t.object;
    ShowHeadObject(object);
}

// Speed 100 gives index 4 and a delay of 7; 400 and above give index 16 and a delay of 1. The
// product is taken in 64 bits so a large speed cannot overflow before the clamp.
int CCharObject::RunFrameDelay() const { return kRunDelays[std::clamp<int64_t>(int64_t{walkSpeed} * 4 / 100, 0, 16)]; }

void CCharObject::PlayRun() {
    StandUp();
    const int delay = RunFrameDelay();
    if (pose == kCharRobot)
        SetAction("Wait", 0, 1, 0);
    else
        SetAction("Run", 0, 1, delay);
    SetMountAction("Run", false, delay);
}

void CCharObject::ResetToWait() {
    // The flag breaks a loop: starting "Wait" can run an entry command 1, which calls DoCommand
    // and comes back here.
    if (specialPose == kPoseBlocked || resettingToWait_) return;
    resettingToWait_ = true;
    SetAction("Wait", 1, 1, 0);
    SetMountAction("Wait", true, 0);
    resettingToWait_ = false;
}

void CCharObject::TakeRideFromMountItem() {
    const CItem* mount = items.GetAt(ItemSlot::kMount);
    // Without a usable mount item the current ride id is left as it is.
    if (!mount || !mount->define) return;
    const ItemDefine* def = mount->define;
    // A Doll record's ride values: the first, then a non-zero second replaces it.
    auto takeDoll = [this](const DollDefine* d) {
        if (!d) return;
        if (d->ride != 0) rideId = static_cast<uint16_t>(d->ride), rideValue = 0;
        // Runs after the ride test, so a record with both values ends up with the robot id.
        if (d->robot != 0) rideId = static_cast<uint16_t>(d->robot), rideValue = 0;
    };
    if (def->type == kItemKindCostume) {
        takeDoll(datas::GetDollData(static_cast<int>(def->outlook)));
    } else {
        rideId = static_cast<uint16_t>(def->outlook);
        rideValue = static_cast<uint16_t>(def->shine);
    }
    if (IsOwnCharacter()) {
        const DollDefine* costume = DollOf(items.GetAt(ItemSlot::kCostumeMount));
        // The costume mount only changes the look of a real mount it fits, so it is applied after
        // the item's own values and replaces them.
        if (costume && MountCostumeFits(*costume, def->type)) takeDoll(costume);
    }
    RebuildLook(kRebuildAll);
}

void CCharObject::ResetToIdle(bool sit) {
    // Sitting dismounts: the ride id is cleared and the look rebuilt before "Sit" starts, so the
    // action begins on the unmounted body.
    if (sit) {
        rideId = 0;
        RebuildLook(kRebuildAll);
        SetAction("Sit", 0, 1, 0);
        SetMountAction("Wait", false, 0);
        return;
    }
    // Status bit 27 makes the own character keep its present ride id instead of reading it from
    // the mount item.
    if (IsOtherPlayer() || (IsOwnCharacter() && !(status & kStatusKeepRide))) TakeRideFromMountItem();
    // Tested after the ride was refreshed, so a blocked character still gets the right mount but
    // keeps its action.
    if (specialPose == kPoseBlocked) return;
    SetAction("Wait", 0, 1, 0);
    SetMountAction("Wait", false, 0);
}

void CCharObject::StandUp() {
    // Acts only on a character that owns a mount but is not on it, as ResetToIdle(true) leaves it.
    // Being mounted already, or having no mount, makes this a no-op.
    if (rideId != 0) return;
    const CItem* mount = items.GetAt(ItemSlot::kMount);
    if (!mount || !mount->define || mount->define->outlook == 0) return;
    ResetToIdle(false);
    specialPose = 0;
}

// ---- the mount layer

bool CCharObject::SetMountAction(const char* name, bool force, int delay) {
    if (!primary_ || rideId == 0 || !name) return false;
    // Without force, a request for the running action is ignored so that its animation does not
    // restart on each call.
    if (!force && strncasecmp(mountAction, name, sizeof mountAction) == 0) return false;
    CharDollLayer& mount = primary_[kLayerMount];
    ThingFrameEntry* e = FindThingEntry(mount.thing, name);
    // An entry whose first shape is not available is refused, and the mount keeps its current
    // entry and name.
    if (!e || !GetThingFrameShape(e, 0, false)) return false;
    mountDelayOverride = delay;
    mountCountdown = delay != 0 ? delay : e->duration;
    mount.entry = e;
    // Name, entry and countdown are all stored before RunMountEntry, because its command can call
    // back into this method and the newer action must not be overwritten.
    CopyCharsN(mountAction, name, static_cast<int>(sizeof mountAction) - 1);
    RunMountEntry(e);
    return true;
}

void CCharObject::RunMountEntry(const ThingFrameEntry* e) {
    // Kept for the check before the script: the command may have removed the object, and then the
    // script must not start.
    const ObjectHandle self = handle;
    if (e->sound && *e->sound) PlaySound(e->sound, 100);
    if (e->command) DoCommand(e->command);
    if (e->script && *e->script && (!manager || Resolve(self) == this)) ScriptStart(OwnerValue(self), e->script);
}

void CCharObject::StepMountAction() {
    // Only the riding pose advances the mount here, and a paused sprite holds its entry.
    if (pose != kCharRide || rideId == 0 || !primary_ || (spriteFlags & kSpritePaused)) return;
    CharDollLayer& mount = primary_[kLayerMount];
    if (!mount.entry) return;
    // Tests the value before the decrement: a countdown of 3 waits through two calls and advances
    // on the third.
    if (mountCountdown-- > 1) return;
    ThingFrameEntry* next = mount.entry->next;
    if (!next) return;
    mount.entry = next;
    // An override given to SetMountAction applies to all later entries of that action, not just
    // the first.
    mountCountdown = mountDelayOverride != 0 ? mountDelayOverride : next->duration;
    RunMountEntry(next);
}

// ---- facing

void CCharObject::FacePoint(int32_t px, int32_t py) { SetDirection(GetDirection256(x >> 16, y >> 16, px >> 16, py >> 16)); }

void CCharObject::FaceObject(ObjectHandle target) {
    // A character has no direction toward itself, so its facing stays.
    if (target == handle) return;
    if (CSprite* o = Resolve(target)) FacePoint(o->x, o->y);
}

void CCharObject::SetHeight(int32_t height) {
    // Children move by the difference, so they keep their offset to the parent. It is computed in
    // 64 bits because two int32 heights can differ by more than an int32 holds.
    const int64_t dz = int64_t{height} - z;
    z = height;
    MoveChildren(0, 0, static_cast<int32_t>(std::clamp<int64_t>(dz, INT32_MIN, INT32_MAX)));
}

void CCharObject::ShowHeadObject(int objectId) { ShowHeadText(objectId, true, ""); }

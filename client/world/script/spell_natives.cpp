// The spell natives (homing, set-up from a caster or owner, ignore lists, pass through, hit any),
// each for magic objects only, and the missile effect of a character's attack.
#include <cstdint>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/paper_doll.h"
#include "client/world/effects/effect_object.h"
#include "client/world/script/world_natives.h"

namespace {

// A float script value scaled by 65536 into 16.16, saturated.
int32_t Scaled(float v) { return SaturatedInt32(static_cast<double>(v) * 65536.0); }

// Only the speed becomes 16.16, so 1.5 is passed as 98304; turn is converted to an integer without
// scaling.
void NativeAimAtTarget(CMagicObject* s, int32_t interval, float turn, float speed, int32_t budget) {
    s->AimAtTarget(interval, SaturatedInt32(turn), Scaled(speed), budget);
}

// Here facing is scaled to 16.16 like the speed, while turn stays unscaled and the interval,
// budget and delay pass through unchanged.
void NativeStartHoming(CMagicObject* s, int32_t interval, float turn, float speed, int32_t budget, float facing,
                       int32_t firstDelay) {
    s->StartHoming(interval, SaturatedInt32(turn), Scaled(speed), budget, Scaled(facing), firstDelay);
}

// Only characters have a target; any other caster gives a spell without one.
void NativeSetupMagicFromCaster(CMagicObject* s, int32_t value, CSprite* caster, const char* script) {
    // The adapter calls this only when both objects resolve, so the caster's handle can be read
    // without a test. If the caster is gone, nothing of the spell is set.
    const auto* c = dynamic_cast<const CCharObject*>(caster);
    s->spellValue = value;
    s->hitValue = static_cast<int32_t>(caster->handle);
    s->target = c ? c->targetHandle : 0;
    s->SetHitScript(script);
}

// The entry is a plain handle that is not resolved, so it may name an object that no longer
// exists. A result of 0 means that the spell did not resolve or has no list.
int32_t NativeSetIgnoreEntry(CMagicObject* s, uint32_t handle, int32_t countdown) {
    CIgnoreCollides* list = s->IgnoreList();
    if (!list) return 0;
    list->Add(handle, countdown);
    return 1;
}

// Any nonzero flag switches it on. The constant 1 tells the script that the spell was found, since
// the adapter leaves 0 when it was not.
int32_t NativeSetPassThrough(CMagicObject* s, int32_t flag) {
    s->passThrough = flag != 0;
    return 1;
}

// The other spell is passed on by handle, and both must resolve for the call to happen.
int32_t NativeShareIgnoreList(CMagicObject* s, CMagicObject* other) {
    s->ShareIgnoreList(other->handle);
    return 1;
}

int32_t NativeSetHitAny(CMagicObject* s, int32_t flag) {
    s->hitAny = flag != 0;
    return 1;
}

// The same set-up as from a caster, except that the target is cleared even when the owner is a
// character that has one.
int32_t NativeSetupMagic(CMagicObject* s, int32_t value, CSprite* owner, const char* script) {
    s->spellValue = value;
    s->hitValue = static_cast<int32_t>(owner->handle);
    s->target = 0;
    s->SetHitScript(script);
    return 1;
}

// ---- The missile effect of an attack ----

constexpr uint32_t kDollFlagBothHands = DollDefine::kMainHand | DollDefine::kOffHand;
constexpr uint32_t kFlagsShootA = 0x1;      // with a type-13 weapon
constexpr uint32_t kFlagsShootB = 0x40000;  // with a type-9 or type-10 weapon
constexpr int32_t kShootEffectA = 50074;
constexpr int32_t kShootEffectB = 320;
constexpr int32_t kShooterNpcId = 6270;

const ItemDefine* RecordIn(const CCharObject* c, int slot) {
    const CItem* item = c->GetItem(slot);
    return item ? item->define : nullptr;
}
// The doll is found through the outlook of the item's record. A non-null doll therefore proves
// that RecordIn gives a record for the same slot, which the callers below rely on.
const DollDefine* DollIn(const CCharObject* c, int slot) {
    const ItemDefine* d = RecordIn(c, slot);
    return d ? datas::GetDollData(static_cast<int>(d->outlook)) : nullptr;
}
// An empty slot gives -1, so it cannot be mistaken for an item of type 0.
int TypeIn(const CCharObject* c, int slot) {
    const ItemDefine* d = RecordIn(c, slot);
    return d ? static_cast<int>(d->type) : -1;
}
bool IsTwoHandedShooter(int type) {
    return type == static_cast<int>(kItemKindTwoHandA) || type == static_cast<int>(kItemKindTwoHandB);
}

// The first source that applies wins: the body costume, the two costume weapon slots, then the
// real weapon with its state flags.
int32_t OwnShootEffect(const CCharObject* c) {
    const uint32_t flags = c->stateWord2;
    // A full costume decides only with a nonzero param1; with 0 the search goes on.
    if (const DollDefine* doll = DollIn(c, ItemSlot::kCostumeBody))
        if ((doll->flag & DollDefine::kFullCostume) && RecordIn(c, ItemSlot::kCostumeBody)->param1 != 0)
            return RecordIn(c, ItemSlot::kCostumeBody)->param1;
    const ItemDefine* weapon = RecordIn(c, ItemSlot::kWeapon);
    const bool shooter = weapon && IsTwoHandedShooter(static_cast<int>(weapon->type));
    if (const DollDefine* doll = DollIn(c, ItemSlot::kCostumeWeapon)) {
        // True for a doll flagged for both hands that has no main-hand entry but does have an
        // off-hand one.
        const bool offHandOnly = (doll->flag & kDollFlagBothHands) == kDollFlagBothHands && doll->mainhand == 0 &&
                                 doll->offhand != 0;
        // Unlike the body costume, this slot ends the search even when its param1 is 0.
        if (offHandOnly || shooter) return RecordIn(c, ItemSlot::kCostumeWeapon)->param1;
    }
    // The second costume weapon slot counts only while the real weapon is a two-handed shooter.
    if (DollIn(c, ItemSlot::kCostumeWeapon + 1) && shooter) return RecordIn(c, ItemSlot::kCostumeWeapon + 1)->param1;
    if (!weapon) return 0;
    // A type-13 weapon gives 50074 only with its state bit set; without it the weapon's own param1
    // is used at the end.
    if (weapon->type == 13 && (flags & kFlagsShootA)) return kShootEffectA;
    if ((weapon->type == 9 || weapon->type == 10) && (flags & kFlagsShootB)) return kShootEffectB;
    return weapon->param1;
}

// For other players the weapon type is read from slot 13, while param1 still comes from the weapon
// slot. No costume weapon slots are consulted.
int32_t OtherPlayerShootEffect(const CCharObject* c) {
    const uint32_t flags = c->stateWord2;
    constexpr int kLookSlot = 2, kHandSlot = 13;
    if (const ItemDefine* look = RecordIn(c, kLookSlot))
        if (const DollDefine* doll = DollIn(c, kLookSlot))
            if (look->type == kItemKindCostume && (doll->flag & DollDefine::kFullCostume) && look->param1 != 0)
                return look->param1;
    const int hand = TypeIn(c, kHandSlot);
    const ItemDefine* weapon = RecordIn(c, ItemSlot::kWeapon);
    if (IsTwoHandedShooter(hand) && weapon) return weapon->param1;
    if ((hand == 9 || hand == 10) && (flags & kFlagsShootB)) return kShootEffectB;
    if (hand == 13 && (flags & kFlagsShootA)) return kShootEffectA;
    // There is no fallback to the weapon's param1 here, unlike for the own character.
    return 0;
}

int32_t NativeGetShootEffect(CCharObject* c) {
    if (c->IsOwnCharacter()) return OwnShootEffect(c);
    if (c->IsOtherPlayer()) return OtherPlayerShootEffect(c);
    if (!c->IsKindOf(0x80000002)) return 0;
    const ItemDefine* weapon = RecordIn(c, ItemSlot::kWeapon);
    // One NPC id takes the effect from its weapon, provided slot 13 holds a two-handed shooter.
    // Otherwise, and for the other server characters, the NPC record decides, with 0 when there is
    // none.
    if (c->tableId == kShooterNpcId && IsTwoHandedShooter(TypeIn(c, 13)) && weapon) return weapon->param1;
    const NpcDefine* npc = datas::GetNpcData(c->tableId);
    return npc ? npc->shoot : 0;
}

const NativeRow kSpellNatives[] = {
    WORLD_NATIVE(257, NativeAimAtTarget),
    WORLD_NATIVE(258, NativeStartHoming),
    WORLD_NATIVE(259, NativeSetupMagicFromCaster),
    WORLD_NATIVE(260, NativeSetIgnoreEntry),
    WORLD_NATIVE(261, NativeSetPassThrough),
    WORLD_NATIVE(262, NativeShareIgnoreList),
    WORLD_NATIVE(263, NativeSetHitAny),
    WORLD_NATIVE(264, NativeSetupMagic),
    WORLD_NATIVE(273, NativeGetShootEffect),
};

}  // namespace

std::span<const NativeRow> SpellNativeTable() { return kSpellNatives; }

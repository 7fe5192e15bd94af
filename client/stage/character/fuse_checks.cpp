// The fuse window's checks: the slot check and the fuse confirmation are ordered rule tables
// (the slots a rule applies to, its condition, its verdict and text), so the order in which
// refusals are found is data; the rate, the drop on a slot and the emptied window.
#include "client/stage/character/fuse_checks.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/fuse_file.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/pet_tables.h"
#include "client/stage/character/bag_rules.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/items/item.h"

// A named namespace: the stage's sources are compiled in unity batches, where other files keep
// helpers of the same short names.
namespace fuse_rules {

constexpr int kMainSlot = 0, kStoneSlot = 1, kAdditiveSlot = 2, kSecondSlot = 3;
// The slots a rule applies to, one bit a fuse slot.
constexpr uint8_t kOnMain = 1u << kMainSlot, kOnStone = 1u << kStoneSlot, kOnAdditive = 1u << kAdditiveSlot,
                  kOnSecond = 1u << kSecondSlot;
constexpr uint8_t kOnPair = kOnMain | kOnSecond, kOnAny = 0x0F;
constexpr int kFuseLockAction = 6;
constexpr int kPetType = 23, kFuseStoneType = 66;
constexpr int32_t kPetFusionStones[] = {16074, 74158};
constexpr uint32_t kStackableFlag = 0x10000000u;
// Items whose definition carries one of these flags fuse at the stone's rate.
constexpr uint32_t kStoneRateFlags = 0x81FFu;
constexpr int kFlatRate = 100;
constexpr int kResultControl = 15008;
constexpr int kRateText = 2721;
constexpr uint32_t kMaxDragSlotValue = 0xFFFF;
constexpr int kOwnItemsKind = 1;
// The levels and grades the pets need, and how far apart two equipment levels may lie.
constexpr int64_t kMainPetMinLevel = 80, kSecondPetMinLevel = 60, kPetMinGrade = 3, kMinFusionValue = 30;
constexpr int kEquipLevelGap = 10;

// What the rules look at: the slot checked (the confirmation looks from the main slot), its
// item, and the items of the four fuse slots (null: empty).
struct FuseItems {
    CStageProc& proc;
    int slot;
    const CItem* item;
    std::array<const CItem*, fuse_slots::kCount> held;
};

enum class Verdict : uint8_t {
    kAccept,
    kRefuse,
    // false without a text: a record the check needs is missing
    kQuiet,
    // the fuse result texts emptied, then the next rule
    kClearResultTexts,
};

struct FuseRule {
    uint8_t slots;
    bool (*when)(const FuseItems&);
    Verdict verdict;
    int text = 0;
    // the number the text is formatted with; -1: the text as it is
    int number = -1;
};

int TypeOf(const CItem* item) { return item ? item->ItemType() : -1; }
bool IsPet(const CItem* item) { return TypeOf(item) == kPetType; }
bool IsEquipment(const CItem* item) { return item && item->IsEquipable(); }
bool IsMaterial(const CItem* item) { return item && !IsPet(item) && !IsEquipment(item); }
bool IsFuseStone(const CItem* item) { return TypeOf(item) == kFuseStoneType; }
bool IsPetFusionStone(const CItem* item) {
    if (!item) return false;
    for (int32_t id : kPetFusionStones)
        if (item->header.itemId == id) return true;
    return false;
}
bool IsStackable(const CItem* item) { return item && item->define && (uint32_t(item->define->flag) & kStackableFlag); }
bool IsLocked(const CItem* item) {
    return item && bag_rules::IsItemLockedForAction(item->define, item->header.flags, kFuseLockAction);
}
bool Expires(const CItem* item) { return item && item->header.timeLimit != 0; }
// A fuse material has an entry of the fusion list of other types under its item id.
bool HasFuseMaterialEntry(const CItem* item) { return item && datas::GetFuseValue(false, item->header.itemId) != 0; }
// A pet's life, level, fusion value and pet record (the pet id is the first pet value).
int64_t PetLife(const CItem* item) { return item->header.count; }
int64_t PetLevel(const CItem* item) { return item->pet.level; }
const PetDefine* PetRecord(const CItem* item) { return datas::GetPetData(int(item->pet.head[0])); }
int64_t EquipLevel(const CItem* item) { return item->define ? item->define->level : 0; }
bool LevelsNear(const CItem* a, const CItem* b) {
    const int64_t gap = EquipLevel(a) - EquipLevel(b);
    return gap <= kEquipLevelGap && gap >= -kEquipLevelGap;
}
bool IsSummoned(CStageProc& proc, const CItem* item) {
    const CItem* summoned = proc.GetActivePetItem();
    return summoned && item && summoned->header.serial == item->header.serial;
}

// The other slot of the pair: 3 for 0, 0 for 3.
const CItem* Partner(const FuseItems& c) { return c.held[c.slot == kMainSlot ? kSecondSlot : kMainSlot]; }
const CItem* Main(const FuseItems& c) { return c.held[kMainSlot]; }
const CItem* Second(const FuseItems& c) { return c.held[kSecondSlot]; }

bool Always(const FuseItems&) { return true; }
bool ItemLocked(const FuseItems& c) { return IsLocked(c.item); }
bool ItemIsStone(const FuseItems& c) { return IsFuseStone(c.item); }
bool MainIsMaterial(const FuseItems& c) { return IsMaterial(Main(c)); }
bool SecondIsMaterial(const FuseItems& c) { return IsMaterial(Second(c)); }
bool ItemNotStackable(const FuseItems& c) { return !IsStackable(c.item); }
bool PetSummoned(const FuseItems& c) { return IsPet(c.item) && IsSummoned(c.proc, c.item); }
bool PetDead(const FuseItems& c) { return IsPet(c.item) && PetLife(c.item) <= 0; }
bool PetBesideOther(const FuseItems& c) { return IsPet(c.item) && Partner(c) && !IsPet(Partner(c)); }
bool PetBelowMainLevel(const FuseItems& c) { return IsPet(c.item) && PetLevel(c.item) < kMainPetMinLevel; }
bool PetBelowSecondLevel(const FuseItems& c) { return IsPet(c.item) && PetLevel(c.item) < kSecondPetMinLevel; }
bool PetWithoutRecord(const FuseItems& c) { return IsPet(c.item) && !PetRecord(c.item); }
bool PetGradeLow(const FuseItems& c) { return IsPet(c.item) && PetRecord(c.item)->rank < kPetMinGrade; }
bool ItemIsPet(const FuseItems& c) { return IsPet(c.item); }
bool MaterialWithEntry(const FuseItems& c) { return IsMaterial(c.item) && HasFuseMaterialEntry(c.item); }
bool ItemIsMaterial(const FuseItems& c) { return IsMaterial(c.item); }
bool ItemExpires(const FuseItems& c) { return Expires(c.item); }
bool PartnerEmpty(const FuseItems& c) { return !Partner(c); }
bool PartnerSameKind(const FuseItems& c) { return IsEquipment(Partner(c)) && c.item->IsSameEquipKind(*Partner(c)); }
bool PartnerSameKindNear(const FuseItems& c) { return PartnerSameKind(c) && LevelsNear(c.item, Partner(c)); }

// Which item may lie in which slot; the first rule of the slot whose condition holds decides.
constexpr FuseRule kSlotRules[] = {
    {kOnAny, ItemLocked, Verdict::kRefuse, 4310},
    {kOnStone, ItemIsStone, Verdict::kAccept},
    {kOnStone, Always, Verdict::kRefuse, 2703},
    {kOnAdditive, MainIsMaterial, Verdict::kRefuse, 2731},
    {kOnAdditive, SecondIsMaterial, Verdict::kRefuse, 2731},
    {kOnAdditive, ItemNotStackable, Verdict::kRefuse, 2781},
    {kOnAdditive, Always, Verdict::kAccept},
    {kOnPair, PetSummoned, Verdict::kRefuse, 2707},
    {kOnPair, PetDead, Verdict::kRefuse, 604},
    {kOnMain, PetBesideOther, Verdict::kRefuse, 2705},
    {kOnMain, PetBelowMainLevel, Verdict::kRefuse, 2708, int(kMainPetMinLevel)},
    {kOnMain, PetWithoutRecord, Verdict::kQuiet},
    {kOnMain, PetGradeLow, Verdict::kRefuse, 2710, int(kPetMinGrade)},
    {kOnSecond, PetBesideOther, Verdict::kRefuse, 2706},
    {kOnSecond, PetBelowSecondLevel, Verdict::kRefuse, 2709, int(kSecondPetMinLevel)},
    {kOnPair, ItemIsPet, Verdict::kAccept},
    {kOnPair, MaterialWithEntry, Verdict::kAccept},
    {kOnPair, ItemIsMaterial, Verdict::kRefuse, 2715},
    // Equipment from here on.
    {kOnPair, ItemExpires, Verdict::kRefuse, 2746},
    {kOnPair, PartnerEmpty, Verdict::kAccept},
    {kOnPair, PartnerSameKindNear, Verdict::kAccept},
    {kOnPair, PartnerSameKind, Verdict::kRefuse, 2712, kEquipLevelGap},
    {kOnMain, Always, Verdict::kRefuse, 2711},
    {kOnSecond, Always, Verdict::kRefuse, 2713},
};

bool AnyLocked(const FuseItems& c) {
    for (const CItem* item : c.held)
        if (IsLocked(item)) return true;
    return false;
}
bool NoStone(const FuseItems& c) { return !IsFuseStone(c.held[kStoneSlot]); }
bool AdditiveNotStackable(const FuseItems& c) { return c.held[kAdditiveSlot] && !IsStackable(c.held[kAdditiveSlot]); }
bool NoSecond(const FuseItems& c) { return !Second(c); }
bool NoMain(const FuseItems& c) { return !Main(c); }
bool OtherWithPetStone(const FuseItems& c) { return !IsPet(Main(c)) && IsPetFusionStone(c.held[kStoneSlot]); }
bool EquipExpires(const FuseItems& c) { return IsEquipment(Main(c)) && (Expires(Main(c)) || Expires(Second(c))); }
bool EquipOtherKind(const FuseItems& c) { return IsEquipment(Main(c)) && !Main(c)->IsSameEquipKind(*Second(c)); }
bool EquipLevelsApart(const FuseItems& c) { return IsEquipment(Main(c)) && !LevelsNear(Main(c), Second(c)); }
bool MainIsEquipment(const FuseItems& c) { return IsEquipment(Main(c)); }
bool MainMaterialWithoutEntry(const FuseItems& c) { return IsMaterial(Main(c)) && !HasFuseMaterialEntry(Main(c)); }
bool SecondMaterialWithoutEntry(const FuseItems& c) { return IsMaterial(Main(c)) && !HasFuseMaterialEntry(Second(c)); }
bool MaterialWithAdditive(const FuseItems& c) { return IsMaterial(Main(c)) && c.held[kAdditiveSlot]; }
// The main item is a pet from here on.
bool SecondNotPet(const FuseItems& c) { return !IsPet(Second(c)); }
bool EitherPetDead(const FuseItems& c) { return PetLife(Main(c)) <= 0 || PetLife(Second(c)) <= 0; }
bool PetStone(const FuseItems& c) { return IsPetFusionStone(c.held[kStoneSlot]); }
bool PetStoneLowFusionValue(const FuseItems& c) {
    return PetStone(c) && int64_t{Main(c)->pet.petValue} < kMinFusionValue;
}
bool SecondPetLow(const FuseItems& c) { return PetLevel(Second(c)) < kSecondPetMinLevel; }
bool MainPetLow(const FuseItems& c) { return PetLevel(Main(c)) < kMainPetMinLevel; }
bool MainPetWithoutRecord(const FuseItems& c) { return !PetRecord(Main(c)); }
bool MainPetGradeLow(const FuseItems& c) { return PetRecord(Main(c))->rank < kPetMinGrade; }

// The fuse confirmation, in its order (looked at from the main slot).
constexpr FuseRule kConfirmRules[] = {
    {kOnAny, AnyLocked, Verdict::kRefuse, 4310},
    {kOnAny, NoStone, Verdict::kRefuse, 2703},
    {kOnAny, AdditiveNotStackable, Verdict::kRefuse, 2781},
    {kOnAny, NoSecond, Verdict::kRefuse, 2701},
    {kOnAny, NoMain, Verdict::kRefuse, 2700},
    {kOnAny, OtherWithPetStone, Verdict::kRefuse, 2716},
    {kOnAny, EquipExpires, Verdict::kRefuse, 2746},
    {kOnAny, EquipOtherKind, Verdict::kRefuse, 2719},
    {kOnAny, EquipLevelsApart, Verdict::kRefuse, 2712, kEquipLevelGap},
    {kOnAny, MainIsEquipment, Verdict::kAccept},
    {kOnAny, MainMaterialWithoutEntry, Verdict::kRefuse, 2717},
    {kOnAny, SecondMaterialWithoutEntry, Verdict::kRefuse, 2718},
    {kOnAny, MaterialWithAdditive, Verdict::kRefuse, 2731},
    {kOnAny, ItemIsMaterial, Verdict::kAccept},
    {kOnAny, SecondNotPet, Verdict::kRefuse, 2705},
    {kOnAny, EitherPetDead, Verdict::kRefuse, 604},
    {kOnAny, PetStoneLowFusionValue, Verdict::kRefuse, 2720},
    {kOnAny, PetStone, Verdict::kClearResultTexts},
    {kOnAny, SecondPetLow, Verdict::kRefuse, 2709, int(kSecondPetMinLevel)},
    {kOnAny, MainPetLow, Verdict::kRefuse, 2708, int(kMainPetMinLevel)},
    {kOnAny, MainPetWithoutRecord, Verdict::kQuiet},
    {kOnAny, MainPetGradeLow, Verdict::kRefuse, 2710, int(kPetMinGrade)},
    {kOnAny, Always, Verdict::kAccept},
};

CWndBase* FuseWindow(CStageProc& proc) {
    return proc.wndManager_ ? proc.wndManager_->GetWnd(WndHandle(GetLua().GetGlobalNumber("WND_FUSE"))) : nullptr;
}

void ShowFuseRefusal(const FuseRule& rule) {
    if (rule.number >= 0) {
        CStageProc::AddSystemMessage(MsgStringF(rule.text, rule.number).c_str(), kSystemLineKind);
        return;
    }
    const char* text = GetMsgString(rule.text);
    CStageProc::AddSystemMessage(text ? text : "", kSystemLineKind);
}

bool RunFuseRules(std::span<const FuseRule> rules, const FuseItems& c) {
    for (const FuseRule& rule : rules) {
        if (!(rule.slots & (1u << c.slot)) || !rule.when(c)) continue;
        switch (rule.verdict) {
        case Verdict::kAccept: return true;
        case Verdict::kQuiet: return false;
        case Verdict::kRefuse: ShowFuseRefusal(rule); return false;
        case Verdict::kClearResultTexts:
            if (CWndBase* window = FuseWindow(c.proc)) c.proc.ClearFuseSlotTexts(window->handle);
            break;
        }
    }
    return false;
}

// The items of the fuse slots: a serial whose item is no longer among the carried items and the
// bag counts as an empty slot. False when a held item has no record.
bool HeldItems(CStageProc& proc, std::array<const CItem*, fuse_slots::kCount>& held) {
    for (int slot = 0; slot < fuse_slots::kCount; ++slot) {
        const uint64_t serial = CStageProc::FuseSlotSerial(slot);
        const CItem* item = serial ? proc.ownItems.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial) : nullptr;
        if (item && !item->define) return false;
        held[size_t(slot)] = item;
    }
    return true;
}

void EmptyControl(CWndBase* control) {
    if (!control) return;
    if (auto* text = dynamic_cast<CWndStatic*>(control)) text->SetText("");
    control->SetIcon(0, nullptr);
}

bool CheckSlot(CStageProc& proc, int slotControlId, const CItem* item) {
    const int slot = slotControlId - fuse_slots::kFirstControl;
    if (slot < 0 || slot >= fuse_slots::kCount || !item || !item->define || !proc.OwnCharacter()) return false;
    FuseItems c{proc, slot, item, {}};
    if (!HeldItems(proc, c.held)) return false;
    return RunFuseRules(kSlotRules, c);
}

bool Confirm(CStageProc& proc) {
    if (!proc.OwnCharacter()) return false;
    FuseItems c{proc, kMainSlot, nullptr, {}};
    if (!HeldItems(proc, c.held)) return false;
    c.item = c.held[kMainSlot];
    return RunFuseRules(kConfirmRules, c);
}

void Drop(CStageProc& proc, const DragRecord& record, WndHandle slotControl) {
    CWndBase* control = proc.wndManager_ ? proc.wndManager_->GetWnd(slotControl) : nullptr;
    if (!control || CStageProc::SlotKindOfControl(int(record.sourceDefId)) != kOwnItemsKind ||
        record.value > kMaxDragSlotValue)
        return;
    const int bagSlot = int(record.value);
    if (bagSlot < ItemSlot::kCarryFirst || bagSlot > ItemSlot::kBagLast) return;
    const CItem* item = proc.ownItems.GetAt(bagSlot);
    if (!item || !CheckSlot(proc, control->definitionId, item)) return;
    CStageProc::SetFuseSlot(control->definitionId - fuse_slots::kFirstControl, item);
    if (CWndBase* window = FuseWindow(proc)) EmptyControl(proc.wndManager_->FindChild(window->handle, kResultControl));
    CStageProc::ClearFuseResult();
    // The refresh shows the new slot's picture and count with the others.
    CStageProc::UpdateFuseSlots();
}

void ShowRate(CStageProc& proc, WndHandle window, int controlId) {
    std::array<const CItem*, fuse_slots::kCount> held{};
    if (!proc.wndManager_ || !HeldItems(proc, held)) return;
    const CItem* main = held[kMainSlot];
    const CItem* stone = held[kStoneSlot];
    if (!main || !stone) return;
    auto* text = dynamic_cast<CWndStatic*>(proc.wndManager_->FindChild(window, controlId));
    if (!text) return;
    const int stoneParameter = stone->define->param1;
    int rate = kFlatRate;
    if (IsPet(main)) rate = datas::CalcFuseRate(int(main->pet.petValue), int(main->pet.level), stoneParameter);
    else if (uint32_t(main->define->flag) & kStoneRateFlags) rate = datas::CalcFuseRateFlat(stoneParameter);
    text->SetText(MsgStringF(kRateText, rate).c_str());
}

void ClearWindow(CStageProc& proc, WndHandle window) {
    CStageProc::ClearFuseSlots();
    CStageProc::ClearFuseResult();
    if (!proc.wndManager_ || !proc.wndManager_->GetWnd(window)) return;
    for (int slot = 0; slot < fuse_slots::kCount; ++slot)
        EmptyControl(proc.wndManager_->FindChild(window, fuse_slots::kFirstControl + slot));
}

}  // namespace fuse_rules

bool CheckFuseSlotItem(CStageProc& proc, int slotControlId, const CItem* item) {
    return fuse_rules::CheckSlot(proc, slotControlId, item);
}
bool ConfirmFuse(CStageProc& proc) { return fuse_rules::Confirm(proc); }
void DropOnFuseSlot(CStageProc& proc, const DragRecord& record, WndHandle slotControl) {
    fuse_rules::Drop(proc, record, slotControl);
}
void ShowFuseRate(CStageProc& proc, WndHandle window, int controlId) { fuse_rules::ShowRate(proc, window, controlId); }
void ClearFuseWnd(CStageProc& proc, WndHandle window) { fuse_rules::ClearWindow(proc, window); }

// game.dropcharitem and game.usecharitem with the checks they share: CanUseItem, AskBindItem,
// CheckItemMovable, and the item-use windows the use opens.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/net/item_requests.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/items/char_item_rows.h"
#include "client/ui_logic/items/slot_index.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "client/world/script/autoplay_natives.h"

extern "C" {
#include <lua.h>
}

namespace {

using namespace char_item;

constexpr int kSplitCommand = 11, kBankDepositCommand = 17;
// AskBindItem hands this number on to the Lua bind window. A drop passes 664 with its target slot,
// a use passes 660 with target -1.
constexpr int kBindAskOperation = 664, kUseBindOperation = 660;
// These repeat the 452 row of kSlotRequirements. Change both together, or storing by use and
// storing by drop would accept different slots or kinds.
constexpr int kHouseStorageFirst = 452, kHouseStorageLast = 551, kHouseStorageKind = 58;
constexpr int kLastBagSlot = ItemSlot::kBagLast;
constexpr int kRentedFirst = 60, kRentedLast = 69;
// The last open slot is this base plus the bag capacity, so a capacity of 20 opens slots 70 to 89.
constexpr int kBagCapacityBase = 69;

// What a special slot range takes, and the line that refuses anything else.
struct SlotRequirement {
    int first, last;
    // Two alternatives, not a range: the pair 51, 56 takes kind 51 or kind 56 and refuses 52 to
    // 55. A rule with one kind repeats it.
    std::array<int, 2> kinds;
    int text;
};
// SlotTakes stops at the first range that holds the slot, so the ranges must not overlap. Both
// ends belong to the range.
constexpr SlotRequirement kSlotRequirements[] = {
    {692, 741, {81, 81}, 3755}, {251, 350, {46, 46}, 2020}, {351, 400, {51, 56}, 2021},
    {452, 551, {58, 58}, 2345}, {552, 561, {23, 23}, 2388}, {562, 571, {59, 59}, 2389},
};

bool InSlotRange(int v, int first, int last) { return v >= first && v <= last; }

// A slot whose items have kind rules (the doll and bubble bags, house storage, eggs, pet implants
// and pet equipment).
bool IsSpecialSlot(int slot) {
    for (const SlotRequirement& r : kSlotRequirements)
        if (InSlotRange(slot, r.first, r.last)) return true;
    // The pet slots 633 to 682 have no row in the table because their rule depends on the
    // position. CheckPetSlot holds it.
    return InSlotRange(slot, 633, 682);
}
// Equipment, costumes, the badge, the house deed and the bubble slot (the pet's worn slots are
// special slots and go their own way).
bool IsWornSlot(int slot) {
    // Slots 633 and 674 to 682 are special slots too. DropOwnItem tests for special slots first,
    // so for those this answer matters in UseCharItemRow, which sends a worn item back to the bag.
    return InSlotRange(slot, ItemSlot::kEquipFirst, ItemSlot::kEquipLast) || InSlotRange(slot, 242, 250) ||
           slot == 451 || slot == 691 || slot == 633 || InSlotRange(slot, 674, 682);
}

CCharObject* OwnCharOf(CStageProc& proc) {
    CSprite* sprite = proc.OwnCharacter();
    return sprite ? sprite->AsCharObject() : nullptr;
}
void DropLine(const std::string& text) { CStageProc::AddSystemMessage(text.c_str(), kSystemLineKind); }
void DropLineOf(int textId) {
    const char* text = GetMsgString(textId);
    DropLine(std::string(text ? text : ""));
}
const char* DropItemName(const CItem& item) {
    const char* name = GetItemDisplayName(&item);
    return name ? name : "";
}
// A positive sex requirement must be the own sex value + 1.
bool SexFits(const CItem& item, const CCharObject& own) {
    // An own sex of 0 fits requirement 1 and fails requirement 2. An item without a definition, or
    // with a requirement of 0 or less, fits everybody.
    const int sex = item.define ? item.define->sex : 0;
    return sex <= 0 || sex == int(own.sex) + 1;
}

// The kind rule of the slot on the item (the refusal's line with the item's name); true when the
// slot takes it.
bool SlotTakes(int slot, const CItem& item) {
    // A slot outside the table's ranges, pet slots included, falls through to true without a line.
    // True therefore means that no table rule objects, not that the move is allowed.
    for (const SlotRequirement& r : kSlotRequirements) {
        if (!InSlotRange(slot, r.first, r.last)) continue;
        const int kind = item.ItemType();
        if (kind == r.kinds[0] || kind == r.kinds[1]) return true;
        DropLine(MsgStringF(r.text, DropItemName(item)));
        return false;
    }
    return true;
}

// The move request: a split's count goes out as net command 11, a whole item as the slot command.
void SendMove(int from, int to, int split) {
    // The target sits in the low 16 bits and the source in the high 16. Splitting 5 from slot 20
    // to slot 30 sends 20 * 65536 + 30 = 1310750 with count 5. A split of 0 means the whole item.
    if (split)
        SendNetCommand2(kSplitCommand, uint32_t(to) | uint32_t(from) << 16, uint32_t(split));
    else
        SendItemSlotCommand(uint32_t(from), uint32_t(to));
}

// The pet's worn slots: the implants take pets, the pet equipment its kind by position.
enum class PetSlotAnswer { NotPetSlot, Refused, Asked, Passed };
// Looks at the target slot alone. Refused has already shown its line, Asked means AskBindItem has
// taken over and no move may follow, and the other two answers let the caller go on.
PetSlotAnswer CheckPetSlot(int from, int to, const CItem& item) {
    if (to == 633 || InSlotRange(to, 634, 673)) {
        if (item.ItemType() != 23) return DropLine(MsgStringF(3424, DropItemName(item))), PetSlotAnswer::Refused;
    } else if (InSlotRange(to, 674, 682)) {
        // The nine slots repeat in threes: 674, 677 and 680 take kind 75, the next of each three
        // kind 76, the last kind 77. For slot 681 the position is 7 % 3 = 1, so it needs kind 76
        // and refuses with text 3664.
        const int position = (to - 674) % 3;
        if (item.ItemType() != 75 + position)
            return DropLine(MsgStringF(3663 + position, DropItemName(item))), PetSlotAnswer::Refused;
    } else {
        return PetSlotAnswer::NotPetSlot;
    }
    return AskBindItem(kBindAskOperation, from, to) ? PetSlotAnswer::Asked : PetSlotAnswer::Passed;
}

// The drop between two own slots (kind 1): false when refused.
bool DropOwnItem(CStageProc& proc, int from, int to, int split) {
    const int last = proc.GetBagCapacity() + kBagCapacityBase;
    const bool fromBeyond = from > last && from <= kLastBagSlot;  // left behind a shrunken bag
    // An item beyond the open bag can go only to a carried or open bag slot. Other items may go to
    // any slot except the closed ones: with a capacity of 20, slots 90 to kLastBagSlot are
    // refused.
    if (fromBeyond ? !InSlotRange(to, ItemSlot::kCarryFirst, last) : !(to <= last || to > kLastBagSlot)) return false;
    if (InSlotRange(to, kRentedFirst, kRentedLast) && !proc.IsBagRented()) return false;
    CCharObject* own = OwnCharOf(proc);
    const CItem* moved = proc.ownItems.GetAt(from);
    const CItem* there = proc.ownItems.GetAt(to);

    if (!IsSpecialSlot(from) && !IsSpecialSlot(to)) {
        if (split) return SendMove(from, to, split), true;
        // The fuse window keeps its items by serial, so an item placed there must not be pushed
        // out of its slot by a drop onto it.
        if (there && GetStageWindowUi().itemFuse.ContainsSerial(there->header.serial)) return DropLineOf(2699), false;
        if (IsWornSlot(to)) {
            if (!moved || !moved->define || !own || !SexFits(*moved, *own)) return false;
            // When AskBindItem returns true, it has opened the question or said that no binds are
            // left. The move is then not sent from here, yet the drop counts as handled.
            if (!AskBindItem(kBindAskOperation, from, to)) SendMove(from, to, 0);
            return true;
        }
        if (!IsWornSlot(from) || !there) return SendMove(from, to, 0), true;
        if (own && !SexFits(*there, *own)) return false;
        return true;
    }
    if (!own || !moved) return false;
    // The rule of the target slot is checked before the bind question, so the player is not asked
    // about an item the slot would refuse anyway.
    if (!SlotTakes(to, *moved)) return false;
    switch (CheckPetSlot(from, to, *moved)) {
        case PetSlotAnswer::Refused:
            return false;
        case PetSlotAnswer::Asked:
            return true;
        default:
            break;
    }
    // A drop onto an occupied slot sends the item there back to the source, so the source's own
    // rule has to accept it as well.
    if (there && !SlotTakes(from, *there)) return false;
    SendMove(from, to, split);
    return true;
}

// ---- the item-use windows ----

constexpr int kNameItemWnd = 28146, kNameItemText = 28147, kNameItemSlot = 28148;
constexpr int kSkillListWnd = 28170, kSkillListSlot = 28178, kSkillListFirst = 28321;
constexpr int kKindWnd = 27640, kKindWndSlot = 27648;
constexpr int kNameText = 922, kValueNameText = 2942, kNoValueNameText = 2941, kValueItem = 20566;

// The slot control's user value carries the slot number, which ties the window to the item being
// used. Returns null without a stage or when the window can't be created.
CWndBase* OpenUseWnd(int defId, int slotControl, int slot, WndHandle parent) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    CWndBase* wnd = windows ? windows->CreateWnd(defId, parent, 0, GetStageUi().StageWndNotify()) : nullptr;
    if (CWndBase* c = wnd ? windows->FindChild(wnd->handle, slotControl) : nullptr) c->appdata = uint32_t(slot);
    return wnd;
}
// A null window or a control that is not a static text is skipped, so the result of OpenUseWnd can
// be passed in unchecked.
void SetUseWndText(CWndBase* wnd, int defId, const std::string& text) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    if (auto* s = wnd && windows ? dynamic_cast<CWndStatic*>(windows->FindChild(wnd->handle, defId)) : nullptr)
        s->SetText(text.c_str());
}

// The own character's active life skills, one control each (shown, its name, the skill id as its
// value), until a skill without a record.
void ListLifeSkills(CWndBase* wnd, const CStageProc& proc) {
    CWndManagerEx* windows = proc.wndManager_;
    CSprite* sprite = proc.OwnCharacter();
    CCharObject* own = sprite ? sprite->AsCharObject() : nullptr;
    const CPlayerData* data = own ? own->PlayerData() : nullptr;
    if (!wnd || !data) return;
    // The control number follows the loop index, not a count of listed skills. If entries 0 and 2
    // are active, controls 28321 and 28323 are filled and 28322 is left as it was.
    for (int n = 0; n < CPlayerData::kLifeSkillsSearched; ++n) {
        const LifeSkillEntry entry = data->GetLifeSkill(n);
        if (!entry.active) continue;
        const SkillDefine* skill = datas::GetSkillData(entry.kind);
        // A missing skill record ends the list, whereas a missing control further down skips just
        // that one skill.
        if (!skill) break;
        CWndBase* c = windows->FindChild(wnd->handle, kSkillListFirst + n);
        if (!c) continue;
        c->Show(true);
        c->appdata = entry.kind;
        if (auto* s = dynamic_cast<CWndStatic*>(c)) s->SetText(skill->name ? skill->name : "");
    }
}

// Kinds 62 and 68 to 71: their window; false for any other kind.
bool OpenItemUseWnd(CStageProc& proc, const CItem& item, int slot, WndHandle parent) {
    switch (item.ItemType()) {
        case 62:
            OpenUseWnd(kKindWnd, kKindWndSlot, slot, parent);
            return true;
        case 68:
        case 70:
            SetUseWndText(OpenUseWnd(kNameItemWnd, kNameItemSlot, slot, parent), kNameItemText,
                          MsgStringF(kNameText, DropItemName(item)));
            return true;
        case 69:
            ListLifeSkills(OpenUseWnd(kSkillListWnd, kSkillListSlot, slot, parent), proc);
            return true;
        case 71: {
            // One nonzero byte in bytes85 is enough to choose text 2942 with the name of item
            // 20566. With all bytes zero, the plain text 2941 is shown.
            const bool carries =
                std::any_of(item.bytes85.begin(), item.bytes85.end(), [](uint8_t b) { return b != 0; });
            char name[64] = "";
            if (carries) datas::FormatItemName(kValueItem, name, sizeof name, 1);
            SetUseWndText(OpenUseWnd(kNameItemWnd, kNameItemSlot, slot, parent), kNameItemText,
                          carries ? MsgStringF(kValueNameText, static_cast<const char*>(name))
                                  : std::string(GetMsgString(kNoValueNameText) ? GetMsgString(kNoValueNameText) : ""));
            return true;
        }
        default:
            return false;
    }
}

// The use confirmation of kinds 45, 55, 82 and the listed items (window 23600 with the record
// {0, slot, 0, 0}).
constexpr std::array<int, 6> kConfirmedItems = {6853, 6854, 7173, 19254, 20083, 20084};
void OpenUseConfirm(CStageProc& proc, const CItem& item, int slot, WndHandle given) {
    CWndManagerEx* windows = proc.wndManager_;
    CWndBase* givenWnd = windows ? windows->GetWnd(given) : nullptr;
    // The new window is created under the parent of the window given, beside it rather than inside
    // it. The parent is 0 when the given handle matches no window.
    CWndBase* wnd =
        windows ? windows->CreateWnd(23600, givenWnd ? givenWnd->parentHandle : 0, 0, GetStageUi().StageWndNotify())
                : nullptr;
    if (!wnd) return;
    // The record is attached to the new window's handle. UseItem2ItemConfirm needs it to answer,
    // as a window without a record does nothing there.
    GetStageUi().AttachItemUseConfirm(wnd->handle, 0, slot, 0, false);
    wnd->Resize(190, 110);
    if (CWndBase* text = windows->FindChild(wnd->handle, 23601)) {
        text->Resize(170, 70);
        if (auto* s = dynamic_cast<CWndStatic*>(text))
            s->SetText(MsgStringF(item.ItemType() == 82 ? 3800 : kNameText, DropItemName(item)).c_str());
    }
    // Button positions are the window's corner plus an offset, so they have to be set after the
    // window exists and must fit the 190 by 110 size given above.
    if (CWndBase* yes = windows->FindChild(wnd->handle, 23602)) yes->MoveTo(wnd->left + 46, wnd->top + 80);
    if (CWndBase* no = windows->FindChild(wnd->handle, 23603)) no->MoveTo(wnd->left + 115, wnd->top + 80);
}

bool DropWindowOpen(CStageProc& proc, const char* global) {
    // The Lua global is first checked to be a number, since scripts may have left it unset, and
    // only then looked up as a window.
    return proc.wndManager_ && GetLua().IsGlobalOfType(global, LUA_TNUMBER) &&
           maps::WindowOfGlobal(proc.wndManager_, global);
}

}  // namespace

// A missing item passes, as does any bank kind other than 1, so callers can use this for a target
// slot that may be empty.
bool CheckItemMovable(int bankKind, const CItem* item) {
    if (bankKind != 1 || !item || !IsLocked(*item)) return true;
    DropLineOf(4310);
    return false;
}

// False tells the caller to go ahead: the slot is empty, the item is not soul-bound, or it is
// already bound to the own character. True tells it to stop, as the answer arrives later through
// the Lua window.
bool AskBindItem(int operation, int slot, int target) {
    CStageProc* proc = CurrentStageProc;
    const CItem* item = proc ? proc->ownItems.GetAt(slot) : nullptr;
    if (!item || !IsSoulBound(*item) || BoundOwnerId(*item) == proc->Character().Own().id) return false;
    if (BindCount(*item) == 0) {
        DropLineOf(689);
        return true;
    }
    const uint32_t flags = item->define ? uint32_t(item->define->flag) : 0;
    // The mask 0x81FF tests bits 0 to 8 and bit 15 of the definition's flags. One of them set is
    // enough, and kinds 75 to 77 count as equipment without them.
    const bool equipment = (flags & 0x81FFu) != 0 || item->IsType75to77();
    GetLua().CallGlobal("CreateBindItemConfirmWnd", operation, slot, target, equipment,
                        item->ItemType() == 23 ? 970 : 913);
    return true;
}

bool CanUseItem(int slot) {
    CStageProc* proc = CurrentStageProc;
    const CItem* item = proc ? proc->ownItems.GetAt(slot) : nullptr;
    CCharObject* own = proc ? OwnCharOf(*proc) : nullptr;
    if (!item || !own) return false;
    // The sign picks the direction: 40 means at least level 40, -40 means at most level 40, and 0
    // sets no bound. Both limits are inclusive, so level 40 passes either one.
    const int bound = LevelBound(*item);
    if (item->IsType75to77()) {
        const CItem* pet = proc->GetActivePetItem();
        if (!pet) return false;
        const int petLevel = int(pet->pet.level);
        // The pet's minimum level of 30 is tested before the item's own bound, so a pet of level
        // 29 gets text 3666 even if the bound would allow it.
        if (petLevel < 30) return DropLineOf(3666), false;
        if (bound < 0 && -bound < petLevel) return DropLine(MsgStringF(3662, -bound)), false;
        if (bound > 0 && bound > petLevel) return DropLine(MsgStringF(3661, bound)), false;
    } else {
        if (bound < 0 && own->level > -bound) return DropLineOf(2246), false;
        if (bound > 0 && own->level < bound) return DropLineOf(763), false;
    }
    const ItemDefine* d = item->define;
    const CPlayerData* data = own->PlayerData();
    // A first skill of 0 means the item asks for no life skill. Otherwise one of the listed skills
    // at skill_level is enough, and a character without player data is refused.
    if (!d || d->skill[0] == 0) return true;
    if (data && data->HasAnyLifeSkillLevel(std::span<const int32_t>(d->skill), d->skill_level)) return true;
    DropLineOf(764);
    return false;
}

namespace {
// The drop's answer: true when it was handled or passed on (the row gives the top), false when
// refused (no result).
bool DropHandled(CStageProc& proc, int targetId, const DragRecord& record) {
    const int to = GetStageWindowUi().GetItemSlot(LuaInt{targetId});
    // The target control is no item slot, so there is nothing to move here. The drop is passed on
    // rather than refused.
    if (to < 0) return true;
    // The low 16 bits hold the source slot and the high 16 the split count. The value 0x00050014
    // means 5 pieces from slot 20.
    const int from = int(record.value & 0xFFFF);
    const int split = int(record.value >> 16);
    if (from == to) return false;
    // The source control decides the path: kind 2 is the bank, kind 1 the own slots. Drags from
    // other controls are passed on untouched.
    switch (GetSlotKindByCtrlId(int(record.sourceDefId))) {
        case 2: {
            if (split) return DropLineOf(549), true;
            const CItem* there = proc.ownItems.GetAt(to);
            // Taking a bank item onto an occupied slot would put the own item there into the bank,
            // so that item must pass the same lock check as a deposit.
            if (there && !CheckItemMovable(GetLua().GetGlobalInt("CUR_BANK_TYPE"), there)) return false;
            SendCommand57(uint32_t(from), uint32_t(to), 0);
            return true;
        }
        case 1:
            return DropOwnItem(proc, from, to, split);
        default:
            return true;
    }
}
}  // namespace

LuaPushed DropCharItem(lua_State* L, LuaNum, LuaNum targetId, LuaNum, CharItemDragRecord record) {
    CStageProc* proc = CurrentStageProc;
    // With no stage or no drag record, the checks are skipped and the top is still returned. An
    // empty result is kept for a refusal.
    if (proc && record && !DropHandled(*proc, int32_t(targetId.value), *record.object)) return {};
    LuaPushTop(L);
    return {1};
}

// The order of the tests decides where the item goes. An open bank takes it before house storage,
// and both come before CanUseItem, so an item the character is too low to use can still be stored.
void UseCharItemRow(LuaInt slotArg, LuaOpt<LuaNum> askBind, LuaOpt<LuaNum> window) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || proc->progression().ItemLockBusy()) return;
    const int slot = slotArg.value;
    const CItem* item = proc->ownItems.GetAt(slot);
    if (!item || !OwnCharOf(*proc)) return;
    if (proc->GetSalonWndObject() == item->header.itemId) return DropLineOf(2142);
    if (IsWornSlot(slot)) return proc->UnequipToBag(slot);
    if (GetStageWindowUi().UseItemOnFurnitureRecycle(slot)) return;
    if (DropWindowOpen(*proc, "WND_BANK")) {
        if (CheckItemMovable(GetLua().GetGlobalInt("CUR_BANK_TYPE"), item))
            SendNetCommand2(kBankDepositCommand, uint32_t(slot), 0);
        return;
    }
    if (item->ItemType() == kHouseStorageKind) {
        if (!InSlotRange(slot, ItemSlot::kCarryFirst, kLastBagSlot)) return;
        // Takes the first empty storage slot. When all 100 are filled, the use ends without a
        // request or a message.
        for (int s = kHouseStorageFirst; s <= kHouseStorageLast; ++s)
            if (!proc->ownItems.GetAt(s)) return SendItemSlotCommand(uint32_t(slot), uint32_t(s));
        return;
    }
    if (!CanUseItem(slot)) return;
    // The bind question comes after CanUseItem, so it is not asked for an item that can't be used
    // now. The target -1 stands for no slot.
    if (askBind.value.value != 0 && AskBindItem(kUseBindOperation, slot, -1)) return;
    item = proc->ownItems.GetAt(slot);
    if (!item) return proc->UseCharItem(slot);
    const int kind = item->ItemType();
    const bool confirmed =
        kind == 45 || kind == 55 || kind == 82 ||
        std::find(kConfirmedItems.begin(), kConfirmedItems.end(), item->header.itemId) != kConfirmedItems.end();
    // The confirmation is tested before the kind's own window, so a listed item id gets window
    // 23600 whatever its kind is.
    if (confirmed) return OpenUseConfirm(*proc, *item, slot, WndHandle(window.value.value));
    const WndHandle given = WndHandle(window.value.value);
    CWndBase* givenWnd = proc->wndManager_ ? proc->wndManager_->GetWnd(given) : nullptr;
    // A kind with its own window stops here and sends nothing yet. The remaining kinds go straight
    // to the stage's item use.
    if (OpenItemUseWnd(*proc, *item, slot, givenWnd ? givenWnd->parentHandle : 0)) return;
    proc->UseCharItem(slot);
}

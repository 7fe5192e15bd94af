// The equipment-pet windows: the unlock table, the feeding list and its request.
#include "client/ui_logic/pet_equip/equip_pet_windows.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/pet_inlay.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "engine/util/format_checked.h"

extern "C" {
#include <lua.h>
}

namespace {

constexpr int kEpItemList = 17262, kEpAmountEdit = 17259, kEpAmountScroll = 17260, kEpChosenSum = 17299;
constexpr int kEpConfirmControl = 17264, kEpUseWnd = 17265, kEpUseList = 17266;
// These ids are the bases of two runs of controls: step k writes to base + k, so step 2 fills
// 17353 and 17303.
constexpr int kEpRewardFirst = 17351, kEpLevelFirst = 17301;
constexpr int kEpRewardText = 3426, kEpLevelText = 3610, kEpLevelTooLowText = 4000, kEpNothingChosenText = 421;
constexpr int kEpFeedFormula = 32;
constexpr int kEpUseOutId = 349;
// An entry's three 32-bit values lie at its offsets 2, 6 and 10, the last ending at byte 14, which
// is the stride from one entry to the next.
constexpr int kEpUseEntryBytes = 14;
// The 32-bit entry count fills bytes 2 to 5, so the first entry starts at 6.
constexpr int kEpUseEntriesAt = 6;

// The sum of chosen quantities must equal this amount before the confirm control shows.
// GameGetEquipPetSlot loads it and the level from the step table, and both keep their values until
// the next set.
int epRequiredAmount = 0;
int epRequiredLevel = 0;
// -1 after a refill: the next row click only shows the row's amount.
int epAmountMarker = -1;

// A non-null result implies that CurrentStageProc is set, which is why callers that tested it use
// CurrentStageProc without a check of its own.
CWndManagerEx* EpWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// A null control, or one that is not a CWndStatic, is skipped, so lookup results can be passed in
// unchecked.
void EpSetText(CWndBase* control, const std::string& text) {
    if (auto* field = dynamic_cast<CWndStatic*>(control)) field->SetText(text.c_str());
}

CWndSaleRowList* EpItemList(CWndBase* window) {
    return dynamic_cast<CWndSaleRowList*>(maps::ChildOf(EpWindows(), window, kEpItemList));
}

}  // namespace

void SetEquipPetRequiredAmount(int amount) { epRequiredAmount = amount; }
void SetEquipPetRequiredLevel(int level) { epRequiredLevel = level; }

void RefreshEquipPetUnlockInfo() {
    CWndManagerEx* windows = EpWindows();
    CWndBase* window = maps::WindowOfGlobal(windows, "WND_EQUIP_PET_NEW");
    if (!window) return;
    const PetEquipStepTable& steps = PetEquipSteps();
    for (int k = 0; k < kPetEquipSteps; ++k) {
        EpSetText(maps::ChildOf(windows, window, kEpRewardFirst + k), MsgStringF(kEpRewardText, int(steps.reward[k])));
        EpSetText(maps::ChildOf(windows, window, kEpLevelFirst + k), MsgStringF(kEpLevelText, int(steps.level[k])));
    }
}

// A level equal to the required one passes. Only a level that is too low shows a text; a missing
// stage or character fails silently.
bool CheckEquipPetLevel() {
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter()) return false;
    if (CurrentStageProc->Attributes().ownMirror.level >= epRequiredLevel) return true;
    GetStageWindowUi().ShowSystemTextById(kEpLevelTooLowText);
    return false;
}

LuaTop GameEquipPetCheckLevel() {
    if (CheckEquipPetLevel()) GetLua().CallFunction("OpenUseEquipPetNew");
    return {};
}

LuaTop GameRefreshEquipPetUnlockInfo() {
    RefreshEquipPetUnlockInfo();
    return {};
}

LuaTop GameEquipPetItemUpdate() {
    UpdateEquipPetItemList();
    return {};
}

// Selects a row on behalf of a script. A row the list does not return, or a disabled one, leaves
// the selection as it was.
void GameSetEquipPetItemEx(LuaNum window, LuaInt row) {
    CWndManagerEx* windows = EpWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return;
    CWndSaleRowList* list = EpItemList(windows->GetWnd(window.value));
    const ListItem* item = list ? list->GetItem(row.value) : nullptr;
    if (!item || item->state == kWndStateDisable) return;
    list->SetSel(row.value, true, true);
}

// Rebuilds the rows from the items now in the bag while keeping the quantities already chosen. The
// old quantities and the selection have to be read before Clear, since they live in the list
// itself.
void UpdateEquipPetItemList() {
    CWndManagerEx* windows = EpWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return;
    CWndBase* window = maps::WindowOfGlobal(windows, "WND_EQUIP_PET_NEW_LIST");
    CWndSaleRowList* list = EpItemList(window);
    if (!list) return;
    // With the marker at -1, the first row-click pass of SetEquipItemValue after the refill shows
    // a quantity of 0 as 0 instead of filling it in; that pass then sets the marker to 0.
    epAmountMarker = -1;
    // Quantities are keyed by item serial, because a row's index or an item's slot may differ
    // after the refill.
    std::map<uint64_t, int32_t> chosen;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (const SaleRow* row = list->RowAt(i)) chosen[row->serial] = row->quantity;
    const int selected = list->GetSelIndex();
    list->Clear();
    const CItems& bag = CurrentStageProc->ownItems;
    for (int slot = ItemSlot::kCarryFirst; slot <= ItemSlot::kBagLast; ++slot) {
        const CItem* item = bag.GetAt(slot);
        const ItemDefine* record = item ? item->define : nullptr;
        // Feeding items are those with formula 32 and a param1 of 0. Empty slots and items without
        // a definition are passed over here too.
        if (!record || record->use_formula != kEpFeedFormula || record->param1 != 0) continue;
        const auto kept = chosen.find(item->header.serial);
        auto row = std::make_unique<SaleRow>(SaleRow{item->header.itemId, kept == chosen.end() ? 0 : kept->second,
                                                     item->header.count, slot, item->header.serial});
        if (!list->AppendItem(0, "", int(record->icon))) break;
        // The list takes the row over only when SetItemData succeeds; otherwise the unique_ptr
        // still owns it and frees it.
        if (list->SetItemData(list->GetItemCount() - 1, row.get())) row.release();
    }
    // Keeps the selected index within the new rows: index 4 with three rows left becomes 2, and a
    // negative index becomes 0. The count test comes first because std::clamp needs an upper bound
    // not below the lower one.
    if (list->GetItemCount() > 0) list->SetSel(std::clamp(selected, 0, list->GetItemCount() - 1), true, true);
    SetEquipItemValue(window->handle, true);
}

// Brings the amount field, the scroll bar, the sum and the confirm control in line with the
// selected row. With rowClicked the row's quantity drives the controls; without it the scroll
// position is written into the row. The quantities in the rows are the only store of the choice,
// and the later request is built from them.
void SetEquipItemValue(uint32_t windowHandle, bool rowClicked) {
    CWndManagerEx* windows = EpWindows();
    CWndBase* window = windows ? windows->GetWnd(windowHandle) : nullptr;
    CWndSaleRowList* list = EpItemList(window);
    if (!list) return;
    // Hidden up front so that the early return for an empty list or no selection also leaves it
    // hidden; the last line shows it again when the sum fits.
    if (CWndBase* confirm = maps::ChildOf(windows, window, kEpConfirmControl)) confirm->Show(false);
    CWndBase* edit = maps::ChildOf(windows, window, kEpAmountEdit);
    auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, window, kEpAmountScroll));
    const int selected = list->GetSelIndex();
    auto* row = selected >= 0 ? static_cast<SaleRow*>(list->GetItemData(selected)) : nullptr;
    if (list->GetItemCount() == 0 || !row) {
        EpSetText(edit, "0");
        if (edit) edit->Enable(false);
        if (scroll) scroll->SetPos(0, true), scroll->Enable(false);
        EpSetText(maps::ChildOf(windows, window, kEpChosenSum), "0");
        return;
    }
    // Reads the rows afresh at each call, so the second call below includes the quantity just
    // changed. The 64-bit sum keeps many large quantities from overflowing.
    auto chosenSum = [&] {
        int64_t sum = 0;
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (const SaleRow* r = list->RowAt(i); r && r->quantity >= 1) sum += r->quantity;
        return sum;
    };
    // What is still missing counts this row's own quantity as already chosen, so the limit below
    // adds it back. With 10 required, 4 in another row and 3 in this one, 3 remain; a stack of 8
    // then gets the limit min(8, 3 + 3) = 6.
    const int64_t remaining = int64_t{epRequiredAmount} - chosenSum();
    const int32_t own = std::max(row->quantity, 0);
    if (rowClicked) {
        // The limit stays -1 when more than the required amount is chosen, and the old range is
        // then left alone. When the sum fits exactly, the limit is the row's own quantity, so it
        // can be lowered but not raised.
        int64_t limit = -1;
        if (remaining >= 1) limit = std::min<int64_t>(std::max(row->count, 0), remaining + own);
        else if (remaining == 0) limit = own;
        if (limit >= 0) {
            // The field and the scroll bar get the same limit, before the scroll position is set
            // further down, so that the position is applied to the new range.
            if (auto* number = dynamic_cast<CWndEdit*>(edit)) number->maxNumber = int32_t(limit);
            if (scroll) scroll->SetRange(0, int32_t(limit));
        }
        // The pass after a refill, or one with too much chosen, only displays the quantity. Later
        // clicks fill an empty row with as much as is useful.
        if (epAmountMarker != 0 || remaining < 0) {
            epAmountMarker = 0;
        } else if (row->quantity <= 0) {
            // Takes the smaller of the stack and the missing amount: with 10 required, 4 chosen
            // elsewhere and a stack of 8, the row gets 6. When nothing is missing it stays 0, and
            // the upper bound makes the narrowing cast exact.
            row->quantity = int32_t(std::clamp<int64_t>(std::min<int64_t>(row->count, remaining), 0, INT32_MAX));
        }
        EpSetText(edit, std::to_string(row->quantity));
        if (scroll) scroll->SetPos(row->quantity, true);
    } else if (scroll) {
        // The scroll bar is the source of the new quantity here, with a negative position taken as
        // 0. Without a scroll bar the row keeps its quantity.
        row->quantity = std::max(scroll->GetPos(), 0);
        EpSetText(edit, std::to_string(row->quantity));
    }
    if (edit) edit->Enable(true);
    if (scroll) scroll->Enable(true);
    // Summed again because either branch above may have changed the row's quantity.
    const int64_t sum = chosenSum();
    EpSetText(maps::ChildOf(windows, window, kEpChosenSum), std::to_string(sum));
    if (CWndBase* confirm = maps::ChildOf(windows, window, kEpConfirmControl)) confirm->Show(sum == epRequiredAmount);
}

void GameSetEquipItemValue(LuaNum window, bool rowClicked) { SetEquipItemValue(window.value, rowClicked); }

// Opens the confirmation window with a copy of each row that has a quantity. The quantities are
// not compared with the required amount here; only an empty choice is refused, with a text.
LuaTop GameEquipPetUseOpenItemCheck(LuaNum windowHandle) {
    CWndManagerEx* windows = EpWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return {};
    CWndSaleRowList* list = EpItemList(windows->GetWnd(windowHandle.value));
    if (!list) return {};
    std::vector<const SaleRow*> chosen;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (const SaleRow* row = list->RowAt(i); row && row->quantity >= 1) chosen.push_back(row);
    if (chosen.empty()) {
        GetStageWindowUi().ShowSystemTextById(kEpNothingChosenText);
        return {};
    }
    CWndBase* parent = maps::WindowOfGlobal(windows, "WND_EQUIP_PET_NEW_LIST");
    // An already open confirmation window is left as it is, so a repeated press does not create a
    // second one.
    if (!parent || windows->FindChild(parent->handle, kEpUseWnd)) return {};
    CWndBase* use = windows->CreateWnd(kEpUseWnd, parent->handle, 0, GetStageUi().StageWndNotify());
    auto* useList = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, use, kEpUseList));
    if (!useList) return {};
    useList->Clear();
    useList->SetMustOneCheck(true);
    for (const SaleRow* row : chosen) {
        const ItemDefine* record = datas::GetItemData(row->itemId);
        // The confirmation list needs records of its own, since each list holds its rows through
        // its item data; the first list's rows stay untouched.
        auto copy = std::make_unique<SaleRow>(*row);
        if (!useList->AppendItem(0, "", record ? int(record->icon) : 0)) break;
        if (useList->SetItemData(useList->GetItemCount() - 1, copy.get())) copy.release();
        useList->SetSel(useList->GetItemCount() - 1, true, false);
    }
    return {};
}

// Builds one request of 6 + 14 * n bytes, 34 for two rows, and returns the result of SendRequest.
bool SendEquipPetUse(std::span<const SaleRow* const> rows) {
    const int64_t n = int64_t(rows.size());
    RequestWriter writer(kEpUseOutId, kEpUseEntriesAt + kEpUseEntryBytes * n);
    // A writer that could not be set up still goes to SendRequest, so the caller gets its result,
    // but no field is written first.
    if (!writer.ok()) return SendRequest(writer);
    writer.u32(2, uint32_t(n));
    size_t at = kEpUseEntriesAt;
    for (const SaleRow* row : rows) {
        // A null row or one without a quantity gets no values but is still counted in n.
        if (row && row->quantity > 0) {
            writer.u32(at + 2, uint32_t(row->price));
            writer.u32(at + 6, uint32_t(row->itemId));
            writer.u32(at + 10, uint32_t(row->quantity));
        }
        // Advances for skipped rows as well, which keeps entry i at 6 + 14 * i and in step with
        // the count.
        at += kEpUseEntryBytes;
    }
    return SendRequest(writer);
}

// Sends the rows of the confirmation list and then closes the feeding list window, under which the
// confirmation window was created.
LuaTop GameEquipPetUseOpenConfirm(LuaNum windowHandle) {
    CWndManagerEx* windows = EpWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return {};
    auto* list = dynamic_cast<CWndSaleRowList*>(maps::ChildOf(windows, windows->GetWnd(windowHandle.value), kEpUseList));
    if (!list) return {};
    std::vector<const SaleRow*> rows;
    for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->RowAt(i));
    // Must come before the window is destroyed: the collected pointers refer to records held by
    // the list's rows.
    SendEquipPetUse(rows);
    GetStageWindowUi().DestroyWndByName("WND_EQUIP_PET_NEW_LIST");
    return {};
}

void GameDropEquipPetItem(LuaNum window) {
    CWndManagerEx* windows = EpWindows();
    if (const CWndBase* target = windows ? windows->GetWnd(window.value) : nullptr) CurrentStageProc->WarnPetEquipDrop(target);
}

// ---- the inlay slots ----

namespace {

// Each base starts a run of eight controls, one for each slot row; the names are shown in two
// runs.
constexpr int kEpSlotNameFirst = 18702, kEpSlotAmountFirst = 18722, kEpSlotValueFirst = 18712, kEpSlotName2First = 18736;
constexpr int kEpSlotValueColour = 2330;
constexpr int kEpSlotRows = 8;
// Of the twelve achievement values, those at index 0 to 7 are shown as plain numbers and those at
// 8 to 11 with a percent sign.
constexpr int kEpAchieveFirst = 18751, kEpAchievePercentFrom = 8;
constexpr int kEpAchieveList = 19004;
constexpr int kEpAttribCheckText = 17280, kEpAttribCheckTextId = 3423;
constexpr int kEpValueCheckName = 17284, kEpValueCheckValue = 17285, kEpValueCheckNote = 17286, kEpCheckNoteText = 3430;
constexpr int kEpAllCheckNames = 17292, kEpAllCheckValues = 17293, kEpAllCheckNotes = 17294;
// Fixes which attributes the all-attributes window lists and in what order; the array size ties
// them to the eight slot rows.
constexpr int kInlayKinds[kEpSlotRows] = {1, 3, 8, 10, 11, 12, 13, 14};

// Looks the window up through its Lua global at each call instead of keeping a pointer, so a
// window closed and opened again is found anew.
CWndBase* EpControl(const char* windowGlobal, int id) {
    CWndManagerEx* windows = EpWindows();
    return maps::ChildOf(windows, maps::WindowOfGlobal(windows, windowGlobal), id);
}

// The attribute and value of inlay slot `slot - 1` (0 and 0 without the module or outside).
std::pair<int, int> InlaySlot(int slot) {
    UiEquipPetInlay inlay;
    // Slots count from 1 here, whereas the script getters that go through PushSlotByte count from
    // 0.
    const int index = slot - 1;
    if (!UiEquipPetInlayState(false, &inlay) || index < 0 || index >= UiEquipPetInlay::kSlots) return {0, 0};
    return {inlay.slotAttrib[size_t(index)], inlay.slotValue[size_t(index)]};
}

std::string CheckNoteText() {
    const char* note = GetMsgString(kEpCheckNoteText);
    return note ? note : "";
}

}  // namespace

// A kind without a name gives an empty string, because a std::string must not be built from a null
// pointer.
std::string InlayAttribName(int kind) {
    const char* name = datas::GetAttribNameId(kind);
    return name ? name : "";
}

// The entries may be fewer than eight, in which case the remaining name and amount controls keep
// their earlier text. The values have a fixed length of eight and are all written.
void ShowEquipPetSlots(int scale, std::span<const std::pair<int, int32_t>> entries, std::span<const int32_t, 8> values) {
    for (int n = 0; n < kEpSlotRows && n < int(entries.size()); ++n) {
        const auto [kind, amount] = entries[size_t(n)];
        const std::string name = InlayAttribName(kind);
        EpSetText(EpControl("WND_EQUIP_PET_NEW", kEpSlotNameFirst + n), name);
        EpSetText(EpControl("WND_EQUIP_PET_NEW", kEpSlotName2First + n), name);
        // Widened to 64 bits before the multiplication so that the product cannot overflow. The
        // division drops the fraction: amount 15 at scale 3 gives 45 / 40, shown as 1.
        EpSetText(EpControl("WND_EQUIP_PET_NEW", kEpSlotAmountFirst + n),
                  FormatCheckedString("%lld", static_cast<long long>(int64_t{amount} * scale / 40)));
    }
    for (int n = 0; n < kEpSlotRows; ++n) {
        CWndBase* control = EpControl("WND_EQUIP_PET_NEW", kEpSlotValueFirst + n);
        EpSetText(control, FormatCheckedString("%d", values[size_t(n)]));
        if (control) control->SetFgColor(kEpSlotValueColour);
    }
}

void ShowEquipPetAchieve(std::span<const int32_t, 12> values) {
    for (int n = 0; n < int(values.size()); ++n)
        EpSetText(EpControl("WND_EQUIP_PET_NEW", kEpAchieveFirst + n),
                  FormatCheckedString(n >= kEpAchievePercentFrom ? "%d%%" : "%d", values[size_t(n)]));
}

// Lists the effects in table order, numbered from 1, each with its unlocked state.
void UpdateEquipPetAchieveList() {
    auto* list = dynamic_cast<CWndEPNewAchieveList*>(EpControl("WND_EQUIP_PET_NEW", kEpAchieveList));
    if (!list) return;
    list->Clear();
    int number = 1;
    for (const auto& [id, effect] : PetSlotEffectTable()) {
        if (!list->AppendItem(0, "", 0)) break;
        auto row = std::make_unique<EPAchieveRow>(EPAchieveRow{number++, effect.unlocked});
        // As in the feeding list, ownership passes to the list only on success.
        if (list->SetItemData(list->GetItemCount() - 1, row.get())) row.release();
    }
}

// The Lua function runs first, since the text control is looked up afterwards through the window's
// global.
void CreateEquipPetAttribCheck() {
    GetLua().CallFunction("CreateEquipPetAttribCheck");
    const char* text = GetMsgString(kEpAttribCheckTextId);
    EpSetText(EpControl("WND_EQUIP_PET_NEW_ATTRIB_CHECK", kEpAttribCheckText), text ? text : "");
}

// An invalid slot still opens the window, with the name of kind 0 and the value 0. The /c#00FF00
// and /c* marks enclose the part of the text shown in green.
void CreateEquipPetValueCheck(int slot) {
    const auto [kind, value] = InlaySlot(slot);
    GetLua().CallFunction("CreateEquipPetValueCheck");
    EpSetText(EpControl("WND_EQUIP_PET_NEW_VALUE_CHECK", kEpValueCheckName), InlayAttribName(kind));
    EpSetText(EpControl("WND_EQUIP_PET_NEW_VALUE_CHECK", kEpValueCheckValue),
              FormatCheckedString("/c#00FF00%d%s/c*", value, "%"));
    EpSetText(EpControl("WND_EQUIP_PET_NEW_VALUE_CHECK", kEpValueCheckNote),
              FormatCheckedString("/c#00FF00%s/c*", CheckNoteText().c_str()));
}

// Builds three texts with one line for each attribute kind, so that name, value and note line up
// across three controls. The slot's own kind is green with its value; the others show 0. For kind
// 8 that is the third line.
void CreateEquipPetAllCheck(int slot) {
    const auto [slotKind, value] = InlaySlot(slot);
    GetLua().CallFunction("CreateEquipPetAllCheck");
    std::string names, values, notes;
    const std::string note = CheckNoteText();
    for (int kind : kInlayKinds) {
        // A missing name yields an empty line, not a skipped one, which keeps the three columns
        // aligned.
        const std::string name = InlayAttribName(kind);
        const bool own = kind == slotKind;
        names += (own ? FormatCheckedString("/c#00FF00%s/c*", name.c_str()) : name) + "\n";
        values += (own ? FormatCheckedString("/c#00FF00%d%s/c*", value, "%") : std::string("0")) + "\n";
        notes += (own ? FormatCheckedString("/c#00FF00%s/c*", note.c_str()) : note) + "\n";
    }
    EpSetText(EpControl("WND_EQUIP_PET_NEW_ALL_CHECK", kEpAllCheckNames), names);
    EpSetText(EpControl("WND_EQUIP_PET_NEW_ALL_CHECK", kEpAllCheckValues), values);
    EpSetText(EpControl("WND_EQUIP_PET_NEW_ALL_CHECK", kEpAllCheckNotes), notes);
}

// Returns the number of open slots to the script, or no value without the inlay state. It also
// loads the requirements that CheckEquipPetLevel and SetEquipItemValue compare with, so those work
// on the current step only after this has run.
LuaPushed GameGetEquipPetSlot(lua_State* L) {
    UiEquipPetInlay inlay;
    if (!CurrentStageProc || !UiEquipPetInlayState(true, &inlay)) return {0};
    const int step = inlay.openSlots;
    // The open slot count doubles as the index of the next step: with 3 open, entry 3 applies.
    // Once it reaches kPetEquipSteps there is no further entry, and the earlier requirements stay
    // in place.
    if (step >= 0 && step < kPetEquipSteps) {
        const PetEquipStepTable& steps = PetEquipSteps();
        SetEquipPetRequiredAmount(steps.reward[step]);
        SetEquipPetRequiredLevel(steps.level[step]);
    }
    lua_pushnumber(L, step);
    // The open slot count is also the scale of the shown amounts, so they grow in fortieths of the
    // totals.
    ShowEquipPetSlots(inlay.openSlots, inlay.totals, inlay.baseRow);
    return {1};
}

namespace {

LuaPushed PushSlotByte(lua_State* L, int slot, bool value) {
    UiEquipPetInlay inlay;
    if (!UiEquipPetInlayState(false, &inlay)) {
        LuaPushTop(L);
        return {1};
    }
    // An index outside the slots answers 0 instead of reading past the arrays.
    const bool inside = slot >= 0 && slot < UiEquipPetInlay::kSlots;
    lua_pushnumber(L, inside ? (value ? inlay.slotValue : inlay.slotAttrib)[size_t(slot)] : 0);
    return {1};
}

}  // namespace

LuaPushed GameGetEquipPetSlotAttrib(lua_State* L, LuaInt slot) { return PushSlotByte(L, slot, false); }
LuaPushed GameGetEquipPetSlotValue(lua_State* L, LuaInt slot) { return PushSlotByte(L, slot, true); }

// Refills the list and the twelve values together from one reading of the inlay state; without
// that state both stay as they were.
LuaTop GameShowAchieveEquipPetNew() {
    UiEquipPetInlay inlay;
    if (CurrentStageProc && UiEquipPetInlayState(false, &inlay)) {
        UpdateEquipPetAchieveList();
        ShowEquipPetAchieve(inlay.achieveRow);
    }
    return {};
}

LuaTop GameShowEquipPetNewPetName() {
    if (CurrentStageProc) GetStageWindowUi().UpdateEquipPetNewNames();
    return {};
}

// The vote-draw window: its list of prize rows, the ticks and the draw's two steps.
#include "client/ui_logic/exchange/vote_draw_window.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/stage/character/bag_rules.h"
#include "client/stage/net/small_window_messages.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/check_vote_lists.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/exchange/pick_lists.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "engine/core/byte_reader.h"

extern "C" {
#include <lua.h>
}

namespace {

// Shows the prize rows of a server message, lets the player tick some of them and sends the ticked
// rows after a confirmation. OpenVoteDrawWindow creates the window and publishes its handle as a
// Lua global, through which the later steps find it; FillVoteDrawList then fills the list.
// GameOnSetVtDrawValue keeps each row's tick, its tick control and the weight bar in step.
// GameOnVtDrawListItem checks weight and slots and opens the confirmation, and GameOnVtDrawConfirm
// sends. The tick is stored in the row, because the five tick controls are reused for whichever
// rows are scrolled into view.
constexpr int kVdDefaultX = 120, kVdDefaultY = 100;
constexpr int kVdConfirmWnd = 13609;
constexpr int kVdTickControls = 5;
constexpr int kVdRecordBytes = 42, kVdRecordsAt = 4;

// The row the last OnSetVtDrawValue worked on without a tick control (-1: none since the fill).
int vdVoteDrawMarker = -1;

CWndManagerEx* VdWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// A global that is missing or not a number gives the absent value, so callers choose one that
// cannot be mistaken for a real setting.
int VdGlobal(const char* name, int absent) {
    CLua& lua = GetLua();
    return lua.IsGlobalOfType(name, LUA_TNUMBER) ? lua.GetGlobalInt(name) : absent;
}

// An id of 0 counts as not defined by the layout and gives null.
CWndBase* VdGlobalChild(CWndBase* window, const char* global) {
    const int id = VdGlobal(global, 0);
    return id ? maps::ChildOf(VdWindows(), window, id) : nullptr;
}

CWndVtDrawList* VdDrawList(CWndBase* window) { return dynamic_cast<CWndVtDrawList*>(VdGlobalChild(window, "WND_VT_LIST")); }

VtDrawRow* VdRowOf(CWndVtDrawList& list, int row) { return static_cast<VtDrawRow*>(list.GetItemData(row)); }

// The test is on the row's own tick, not on the list entry's field of the same name. Rows scrolled
// out of view are included.
std::vector<const VtDrawRow*> VdTickedRows(const CWndVtDrawList& list) {
    std::vector<const VtDrawRow*> rows;
    for (const ListItem* item : list.items)
        if (const auto* row = item ? static_cast<const VtDrawRow*>(item->data) : nullptr; row && row->checked)
            rows.push_back(row);
    return rows;
}

// Both weight readers use the stage without a test, so callers must have made sure that it exists.
int32_t VdOwnWeight() { return CurrentStageProc->Attributes().ownMirror.attribute6; }
int32_t VdOwnWeightLimit() { return CurrentStageProc->Attributes().ownMirror.attribute7; }

// The tick controls show the visible rows that exist, each with its row's tick.
void VdShowTicks(CWndBase& window, CWndVtDrawList& list) {
    const int first = VdGlobal("WND_VT_CHECK_START", 0);
    if (!first) return;
    const int scroll = std::max(list.GetScrollPos(), 0);
    for (int i = 0; i < kVdTickControls; ++i) {
        CWndBase* tick = maps::ChildOf(VdWindows(), &window, first + i);
        if (!tick) continue;
        // Control i stands for row scroll + i: scrolled by 3, the third control (i = 2) shows row
        // 5. A control without a row is hidden and cleared.
        const VtDrawRow* row = i < list.rows ? VdRowOf(list, scroll + i) : nullptr;
        tick->Show(row != nullptr);
        tick->SetCheckFlag(row && row->checked);
    }
}

void VdShowWeight(CWndBase& window, const CWndVtDrawList& list) {
    auto* bar = dynamic_cast<CWndProgress*>(VdGlobalChild(&window, "WND_VT_CARRYBOUND_STATIC"));
    if (!bar) return;
    // What the character carries plus what the ticked rows would add, summed in 64 bits.
    const int64_t weight = list.CheckedWeight() + VdOwnWeight();
    const int64_t limit = VdOwnWeightLimit();
    // A weight equal to the limit still gets the fitting colour, which agrees with the refusal in
    // CheckVoteDraw.
    bar->SetFgColor(weight > limit ? CWndVtDrawList::kOverColour : CWndVtDrawList::kFitColour);
    const ItemCountBindings::WeightTokens tokens = GetStageWindowUi().itemCounts().WeightTokensOf();
    bar->BindRange(tokens.zero, tokens.maximum);
    // A negative weight would turn into a huge unsigned position, hence the floor of 0.
    bar->SetPos64(uint64_t(std::max<int64_t>(weight, 0)));
}

// Counts the empty slots in up to three ranges: the base bag, the rented part while it is rented,
// and the extra slots the character has.
int VdFreeBagSlots() {
    const CItems& bag = CurrentStageProc->ownItems;
    int free = 0;
    auto countEmpty = [&](int first, int last) {
        for (int slot = first; slot <= last; ++slot) free += bag.GetAt(slot) == nullptr;
    };
    countEmpty(ItemSlot::kCarryFirst, bag_rules::kBaseBagLast);
    if (CurrentStageProc->IsBagRented()) countEmpty(bag_rules::kRentedFirst, bag_rules::kRentedLast);
    // The capacity is held within the extra range so that the count cannot run past it. With 0
    // extra slots the last slot lies before the first and the loop does not run.
    const int extra = std::clamp<int>(CurrentStageProc->GetBagCapacity(), 0, int(bag_rules::kMaxExtraSlots));
    countEmpty(bag_rules::kExtraFirst, bag_rules::kExtraFirst + extra - 1);
    return free;
}

}  // namespace

void OpenVoteDrawWindow() {
    CWndManagerEx* windows = VdWindows();
    if (!windows) return;
    CLua& lua = GetLua();
    // An open window is left as it is, with its rows and ticks.
    if (maps::WindowOfGlobal(windows, "WND_VT_DRAW")) return;
    CWndBase* window = windows->CreateWnd(VdGlobal("WND_VT_DLG", 0), 0, 0, GetStageUi().StageWndNotify());
    if (!window) return;
    // From here on the window can be found by name, which the fill, the check and the confirmation
    // depend on.
    lua.SetGlobalInt("WND_VT_DRAW", int(window->handle));
    RegisterLayoutWindow(window->handle, "WND_VT_DRAW");
    const int x = VdGlobal("WND_VT_DRAW_X", -1), y = VdGlobal("WND_VT_DRAW_Y", -1);
    // Both coordinates must be present and not negative. With x at 50 and no y, the window goes to
    // 120, 100 rather than to a mixed place.
    const bool placed = x >= 0 && y >= 0;
    window->MoveTo(placed ? x : kVdDefaultX, placed ? y : kVdDefaultY);
    if (!CurrentStageProc->OwnCharacter()) return;
    ItemCountBindings& live = GetStageWindowUi().itemCounts();
    if (auto* money = dynamic_cast<CWndStatic*>(VdGlobalChild(window, "WND_VT_MONEY_STATIC")))
        money->BindNumber(live.MoneyToken(), kWndTextUnsigned);
    if (auto* bar = dynamic_cast<CWndProgress*>(VdGlobalChild(window, "WND_VT_CARRYBOUND_STATIC"))) {
        const ItemCountBindings::WeightTokens tokens = live.WeightTokensOf();
        bar->BindRange(tokens.zero, tokens.maximum);
        // The position is set once and not bound to the carried weight, because VdShowWeight later
        // puts the ticked rows' weight on top of it.
        bar->SetPos64(uint64_t(std::max(VdOwnWeight(), 0)));
    }
    // The tick controls start hidden, since no rows exist yet; the fill shows those that have a
    // row.
    if (const int first = VdGlobal("WND_VT_CHECK_START", 0))
        for (int i = 0; i < kVdTickControls; ++i)
            if (CWndBase* tick = maps::ChildOf(windows, window, first + i)) tick->Show(false);
}

void FillVoteDrawList(std::span<const uint8_t> message) {
    CWndBase* window = maps::WindowOfGlobal(VdWindows(), "WND_VT_DRAW");
    CWndVtDrawList* list = VdDrawList(window);
    if (!list) return;
    vdVoteDrawMarker = -1;
    list->Clear();
    ByteReader reader(message);
    const uint32_t count = reader.u16(2);
    for (uint32_t i = 0; i < count && reader.ok(); ++i) {
        // Records have a fixed size, so record 2 starts at 4 + 2 * 42 = 88.
        const size_t at = kVdRecordsAt + size_t(i) * kVdRecordBytes;
        auto row = std::make_unique<VtDrawRow>();
        for (int pair = 0; pair < 5; ++pair) {
            row->items[pair].id = int32_t(reader.u32(at + 8 * size_t(pair)));
            row->items[pair].count = int32_t(reader.u32(at + 8 * size_t(pair) + 4));
        }
        row->value = uint16_t(reader.u16(at + 40));
        // Tested after the whole record has been read, so a message that ends early keeps its
        // complete rows and drops the cut one.
        if (!reader.ok() || !list->AppendItem(0, "", 0)) break;
        if (list->SetItemData(list->GetItemCount() - 1, row.get())) row.release();
    }
    if (list->GetItemCount() > 0) list->SetSel(0, false, true);
    // Comes after the rows are in place, because a control is shown or hidden by whether its row
    // exists.
    VdShowTicks(*window, *list);
}

// Reached in two ways: from a tick control, whose id is turned into a row, or from the list, where
// the selected row is taken. Both end with the row, its visible control and the weight bar showing
// the same state.
void GameOnSetVtDrawValue(LuaNum windowHandle, bool fromCheck, LuaInt checkControl) {
    CWndManagerEx* windows = VdWindows();
    CWndBase* window = windows ? windows->GetWnd(windowHandle.value) : nullptr;
    CWndVtDrawList* list = VdDrawList(window);
    if (!list) return;
    const int first = VdGlobal("WND_VT_CHECK_START", 0);
    const int scroll = std::max(list->GetScrollPos(), 0);
    int row = -1;
    CWndBase* tick = nullptr;
    if (fromCheck) {
        // With the first control at 100 and a scroll of 3, control 102 gives visible 2 and row 5.
        // An id outside the visible controls is ignored.
        const int64_t visible = int64_t{checkControl.value} - first;
        if (visible < 0 || visible >= list->rows || visible >= kVdTickControls) return;
        row = int(visible) + scroll;
        tick = maps::ChildOf(windows, window, checkControl.value);
    } else {
        row = list->GetSelIndex();
        vdVoteDrawMarker = row;
        const int visible = row - scroll;
        // A selected row that is scrolled out of view has no control; its tick still changes in
        // the record.
        if (visible >= 0 && visible < list->rows && visible < kVdTickControls) tick = maps::ChildOf(windows, window, first + visible);
    }
    VtDrawRow* record = row >= 0 ? VdRowOf(*list, row) : nullptr;
    // A tick control below the last row shows nothing and changes nothing.
    if (!record) return;
    // A tick control has already changed its own flag, so that flag is copied; a choice in the
    // list carries no flag, so the stored tick is flipped.
    record->checked = fromCheck ? (tick && tick->GetCheckFlag()) : !record->checked;
    if (tick) tick->SetCheckFlag(record->checked != 0);
    // item->checked is the list entry's own mark, apart from the record's tick. The test keeps an
    // entry that already has the mark from being selected again.
    if (const ListItem* item = list->GetItem(row); item && !item->checked) list->SetSel(row, true, true);
    VdShowWeight(*window, *list);
}

void GameOnVtDrawListItem(LuaNum windowHandle) {
    CWndManagerEx* windows = VdWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return;
    CWndVtDrawList* list = VdDrawList(windows->GetWnd(windowHandle.value));
    if (!list || list->GetItemCount() < 1) return;
    const std::vector<const VtDrawRow*> ticked = VdTickedRows(*list);
    // The free slots and both weights are read at this moment, so the check follows changes to the
    // bag since the list was filled.
    const VoteDrawNeed need = CheckVoteDraw(ticked, VdFreeBagSlots(), VdOwnWeight(), VdOwnWeightLimit());
    if (need.refusal) {
        GetStageWindowUi().ShowSystemTextById(need.refusal);
        return;
    }
    // A confirmation that is already open is kept, so a second press does not stack another one.
    if (maps::WindowOfGlobal(windows, "WND_VT_CONFIRM")) return;
    CWndBase* parent = maps::WindowOfGlobal(windows, "WND_VT_DRAW");
    CWndBase* confirm = parent ? windows->CreateWnd(kVdConfirmWnd, parent->handle, 0, GetStageUi().StageWndNotify()) : nullptr;
    if (!confirm) return;
    GetLua().SetGlobalInt("WND_VT_CONFIRM", int(confirm->handle));
    if (auto* money = dynamic_cast<CWndStatic*>(VdGlobalChild(confirm, "WND_VT_CONFIRM_MONEY_STATIC"))) money->SetText("0");
    if (auto* weight = dynamic_cast<CWndStatic*>(VdGlobalChild(confirm, "WND_VT_CONFIRM_CARRYBOUND_STATIC")))
        weight->SetText(std::to_string(need.weight).c_str());
    auto* items = dynamic_cast<CWndList*>(VdGlobalChild(confirm, "WND_VT_CONFIRM_LIST"));
    if (!items) return;
    items->Clear();
    items->SetMustOneCheck(true);
    for (const auto& [itemId, total] : need.items) {
        const ItemDefine* record = datas::GetItemData(itemId);
        auto data = std::make_unique<VtDrawCRow>(
            VtDrawCRow{itemId, 1, int32_t(std::min<int64_t>(total, INT32_MAX))});
        if (!items->AppendItem(0, "", record ? int(record->icon) : 0)) break;
        if (items->SetItemData(items->GetItemCount() - 1, data.get())) data.release();
    }
}

// Reads the ticks from the draw window again, because the confirmation list holds sums per item
// while the request needs the rows with their values.
void GameOnVtDrawConfirm(LuaNum) {
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter()) return;
    CWndVtDrawList* list = VdDrawList(maps::WindowOfGlobal(VdWindows(), "WND_VT_DRAW"));
    if (!list) return;
    const std::vector<const VtDrawRow*> ticked = VdTickedRows(*list);
    if (!ticked.empty()) SendVoteDrawConfirm(ticked);
}

void StageWindowUi::OpenVoteDrawDlg() { OpenVoteDrawWindow(); }

void StageWindowUi::UpdateVoteDrawList(std::span<const uint8_t> message) { FillVoteDrawList(message); }

namespace {

struct VtTooltipServices : UiVoteDrawServices {
    void ShowItemTooltip(WndHandle list, int itemId, int x, int y) override { RefreshVoteDrawTip(list, itemId, x, y); }
};

// Must outlive the registration that points to it; being declared first, it is destroyed last.
VtTooltipServices vtTooltipServices;
std::unique_ptr<UiServiceRegistration<UiVoteDrawServices>> vtTooltipRegistration;

}  // namespace

void RefreshVoteDrawTip(WndHandle listHandle, int itemId, int x, int y) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    auto* list = windows ? dynamic_cast<CWndVtDrawList*>(windows->GetWnd(listHandle)) : nullptr;
    // The tip is dropped when the pointer has left the items or the list is gone by the time the
    // call arrives.
    if (!list || !list->hoveringItem || itemId <= 0) return;
    // The old text is cleared before the item's tip is built, and the placing comes last, when the
    // content is known.
    list->tooltipText = "";
    SetItemTooltipById(list, TooltipSidePanel(list), itemId, true, false, false);
    list->ArrangeTooltips(x, y);
}

void AttachVoteDrawServices() {
    vtTooltipRegistration = std::make_unique<UiServiceRegistration<UiVoteDrawServices>>(&vtTooltipServices);
}

// Destroying the registration is the whole detaching; without one this does nothing.
void DetachVoteDrawServices() { vtTooltipRegistration.reset(); }

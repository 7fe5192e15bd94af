// The item mall window and its rows.
#include "client/ui_logic/mall/mall_window.h"

#include <memory>
#include <string>
#include <utility>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/stage/mall/mall_area.h"
#include "client/stage/net/msg_reader.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/items/item_count_bindings.h"
#include "client/ui_logic/items/slot_index.h"
#include "client/ui_logic/lua/item_drag.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/maps/map_marks.h"
#include "engine/util/format_checked.h"
#include "engine/util/time_format.h"

extern "C" {
#include <lua.h>
}

namespace mall_window {
namespace {

// Slot controls are numbered in one run, so slot k is kCarriedFirstControl + k: the 25 slots end
// at 12526, right before the weight bar. The storage slots from 12542 are counted the same way.
constexpr int kCarriedFirstControl = 12502, kCarriedSlots = 25, kWeightBar = 12527;
constexpr int kPageControl = 3148, kMallPages = 2;
constexpr int kStorageFirstControl = 12542;
constexpr int kPointsControl = 12454, kPendingMark = 12458, kPendingLines = 12460;
constexpr int kGiftNameControl = 12562, kGiftConfirmWnd = 12565, kGiftConfirmText = 12566;
constexpr int kStarCardMoney = 50057;
constexpr size_t kGiftNameBytes = 32;
// Pending coins: the total, a purchase's name, amount and time, the closing line.
constexpr int kPendingTotalText = 4270, kPendingNameText = 4263, kPendingAmountText = 4264, kPendingTimeText = 4265,
              kPendingEndText = 4271;
// Pending times are shown in the server's zone, eight hours east of universal time.
constexpr int64_t kPendingZoneSeconds = 28800;
constexpr int kGiftText = 986;
constexpr int kPointsCommand = 20, kGoodsCommand = 21;
constexpr int kItemDragKind = 1;
constexpr uint32_t kAnyItem = 0x80000000u;
constexpr int kMallStorageKind = 5;

CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }
// Looked up through its Lua global on each call and never kept as a pointer, so the functions here
// test for an open window by testing the result for null.
CWndBase* MallWnd() { return maps::WindowOfGlobal(Windows(), "WND_MALL"); }
CWndBase* MallChild(int defId) {
    CWndBase* mall = MallWnd();
    return mall ? maps::ChildOf(Windows(), mall, defId) : nullptr;
}

// The mall ids of each list's rows, by list control.
std::map<int, std::vector<int>>& ListIds() {
    // One id vector per list control, parallel to the list's rows: FillMallList writes it,
    // MallIdAt reads it and ForgetLists drops it. It is needed because the row data handed to the
    // list is built without the mall id.
    static std::map<int, std::vector<int>> ids;
    return ids;
}

std::string Text(int id) {
    const char* text = GetMsgString(id);
    // A missing text becomes an empty string, since building a std::string from a null pointer is
    // undefined.
    return text ? text : "";
}

// Text, picture and user value are reset together, so a slot reused after its entry was taken
// keeps nothing of the old item. The user value passed in must be one that StorageEntryOf refuses.
void ClearSlot(CWndBase& control, uint32_t userValue) {
    if (auto* text = dynamic_cast<CWndStatic*>(&control)) text->SetText("");
    control.SetIcon(0, nullptr);
    control.appdata = userValue;
}

// Needs a live CurrentStageProc, which SetMallStorageSlot has checked before calling. The ungrey
// branch matters because the same control shows different items over time; it is also the branch
// taken when there is no own character.
void MarkUnusable(CWndBase& control, int itemId) {
    if (!control.mainIcon) return;
    auto* own = dynamic_cast<CCharObject*>(CurrentStageProc->OwnCharacter());
    if (own && !own->CanUseItemMagic(itemId, own->handle))
        GreySlotIcon(control, true);
    else
        UngreySlotIcon(control);
}

// The storage entry a slot control names (null: none, an index outside the ten entries or an
// empty entry).
const MallBagEntryRecord* StorageEntryOf(const CWndBase* control) {
    // The unsigned comparison also refuses kNoStorageEntry, which is far above the ten indexes.
    // The key is tested as well because the entry may have been emptied since the slot was drawn;
    // read as signed, a key of 0 or one with its top bit set counts as empty.
    if (!control || !CurrentStageProc || control->appdata >= uint32_t(kMallBagSize)) return nullptr;
    const MallBagEntryRecord& entry = CurrentStageProc->Mall().GetMallBagEntry(int(control->appdata));
    return int32_t(entry.key) >= 1 ? &entry : nullptr;
}

}  // namespace

// ---- live numbers ----

uint32_t MallNumbers::PointsToken() {
    // The token stands for the address of points_, which stays fixed because Numbers() returns a
    // single static object. RevokeAll must name the same address to withdraw it.
    return GetScriptRefs().Issue(&points_, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
}

void MallNumbers::RevokeAll() { GetScriptRefs().RevokeObject(&points_); }

bool MallNumbers::ReadPoints(const void*, uint32_t* out) {
    // Without a stage the read reports failure and leaves *out untouched, so a caller must not use
    // the value after false.
    if (!CurrentStageProc) return false;
    *out = uint32_t(CurrentStageProc->Mall().GetMallPointBalance());
    return true;
}

MallNumbers& Numbers() {
    static MallNumbers numbers;
    return numbers;
}

void ForgetLists() { ListIds().clear(); }

// ---- the window ----

bool MallWndExists() { return MallWnd() != nullptr; }

void OpenMallMessageWnd(int defId, int control) {
    CWndBase* parent = MallChild(control);
    CWndManagerEx* windows = Windows();
    // An existing child of the same definition ends the call, so a notice that repeats while its
    // window is open does not stack a second one.
    if (!parent || !windows || maps::ChildOf(windows, parent, defId)) return;
    windows->CreateWnd(defId, parent->handle, 0, GetStageUi().StageWndNotify());
}

void RefreshMallWindow(int textId) {
    struct Notice {
        int textId, window;
    };
    constexpr Notice kNotices[] = {{926, 12572}, {927, 12569}, {1831, 12552}};
    constexpr int kNoticeControl = 12442;
    // Each pair maps a text to its window: text 926 opens 12572 and 1831 opens 12552. A new notice
    // needs only another row in the table.
    for (const Notice& n : kNotices)
        if (n.textId == textId) OpenMallMessageWnd(n.window, kNoticeControl);
}

// Rebuilds the list and its id vector in step. Index n must mean the same row in both, because
// MallIdAt turns a row number straight into an index of the vector.
void FillMallList(int control, const std::vector<MallListRow>& rows) {
    auto* list = dynamic_cast<CWndMallList*>(MallChild(control));
    if (!list) return;
    list->Clear();
    std::vector<int>& ids = ListIds()[control];
    ids.clear();
    for (const MallListRow& r : rows) {
        const ItemDefine* item = datas::GetItemData(int(r.itemId));
        auto data = std::make_unique<MallRow>(MallRow{int32_t(r.itemId), r.flags, int32_t(r.bundleCount),
                                                      int32_t(r.price), int32_t(r.salePrice), 0, uint8_t(r.badge)});
        // An item without a definition still gets a row, with picture 0. When the list refuses a
        // row, the loop stops before the id is added, so both sides keep the same length.
        if (!list->AppendItem(kListItemText, "", item ? int(item->icon) : 0)) break;
        // Ownership passes to the list only if it accepts the data; otherwise the unique_ptr frees
        // it at the end of this pass. The row itself stays in either case, so its id is added
        // regardless.
        if (list->SetItemData(list->GetItemCount() - 1, data.get())) data.release();
        ids.push_back(r.mallId);
    }
}

int SelectedMallId(int control) {
    auto* list = dynamic_cast<CWndList*>(MallChild(control));
    return list ? MallIdAt(control, list->GetSelIndex()) : 0;
}

int MallIdAt(int control, int row) {
    const auto it = ListIds().find(control);
    // The negative test comes first because the later cast to size_t would turn -1 into a huge
    // index. A list that was never filled has no map entry and gives 0, the same answer as no
    // selection.
    if (row < 0 || it == ListIds().end() || row >= int(it->second.size())) return 0;
    return it->second[size_t(row)];
}

void UpdateMallItemUI() {
    CStageProc* proc = CurrentStageProc;
    CWndBase* mall = MallWnd();
    if (!proc || !mall) return;
    StageWindowUi& side = GetStageWindowUi();
    for (int k = 0; k < kCarriedSlots; ++k) {
        CWndBase* control = maps::ChildOf(Windows(), mall, kCarriedFirstControl + k);
        if (!control) {
            // A control missing from the window's layout is traced and skipped, and the remaining
            // slots are still filled.
            TraceRecord("UpdateMallItemUI", nullptr, kCarriedFirstControl + k);
            continue;
        }
        // The controls stay the same and only the item index moves with the page: on page 1, slot
        // 3 is control 12505 and shows index 20 + 25 + 3 = 48.
        side.SetItemSlot(control, ItemSlot::MallPageFirst(side.mallPage) + k);
    }
    if (auto* weight = dynamic_cast<CWndProgress*>(maps::ChildOf(Windows(), mall, kWeightBar))) {
        const ItemCountBindings::WeightTokens tokens = side.itemCounts().WeightTokensOf();
        weight->BindRange(tokens.zero, tokens.maximum);
        weight->BindPos(tokens.weight);
    }
}

void SetMallItemPage(LuaInt page) {
    if (page.value < 0 || page.value >= kMallPages) return;
    // Stored before the refresh because UpdateMallItemUI reads the page from there. Pages count
    // from 0 but are shown from 1, so page 1 reads "2 / 2".
    GetStageWindowUi().mallPage = page.value;
    UpdateMallItemUI();
    if (auto* text = dynamic_cast<CWndStatic*>(MallChild(kPageControl)))
        text->SetText(FormatCheckedString("%d / %d", page.value + 1, kMallPages).c_str());
}

void SetMallStorageSlot(CWndBase* control, int entry) {
    CStageProc* proc = CurrentStageProc;
    if (!control || !proc || entry < 0 || entry >= kMallBagSize) return;
    const MallBagEntryRecord& e = proc->Mall().GetMallBagEntry(entry);
    if (int32_t(e.key) < 1) return ClearSlot(*control, kNoStorageEntry);
    const ItemDefine* item = datas::GetItemData(int(e.itemId));
    if (!item) return;
    if (auto* text = dynamic_cast<CWndStatic*>(control)) text->SetNumber(uint32_t(e.count), kWndTextUnsigned);
    StageWindowUi::SetIconFromItemDef(control, item);
    // The index is what ties the control to its entry: GetMallBagItem and DragMallItem read it
    // back through StorageEntryOf. The count above is a plain copy, so a changed entry shows only
    // after this function runs again.
    control->appdata = uint32_t(entry);
    MarkUnusable(*control, int(e.itemId));
}

void UpdateMallStorage() {
    if (!MallWnd()) return;
    // k is both the control offset and the entry index, so entry 9 belongs to control 12551.
    for (int k = 0; k < kMallBagSize; ++k)
        if (CWndBase* control = MallChild(kStorageFirstControl + k)) SetMallStorageSlot(control, k);
}

void UpdateMallPointUI() {
    if (auto* points = dynamic_cast<CWndStatic*>(MallChild(kPointsControl)))
        points->BindNumber(Numbers().PointsToken(), kWndTextUnsigned);
    else if (MallWnd())
        TraceRecord("UpdateMallPointUI", nullptr, kPointsControl);
}

void UpdatePendingCoin() {
    CStageProc* proc = CurrentStageProc;
    CWndManagerEx* windows = Windows();
    if (!proc || !windows) return;
    ISocialRecords& social = proc->social();
    struct Pending {
        std::string name;
        int32_t amount = 0;
        int64_t time = 0;
    };
    std::vector<Pending> list;
    for (int i = 0, n = social.PendingCoinCount(); i < n; ++i) {
        Pending p;
        // Records that cannot be read are left out, so whether anything is pending depends on the
        // records actually collected, not on the reported count.
        if (social.GetPendingCoin(i, &p.name, &p.amount, &p.time)) list.push_back(std::move(p));
    }
    const int32_t total = social.PendingCoinTotal();
    // Either a readable record or a total of at least 1 is enough, so the window can stay open
    // with the total line alone.
    const bool pending = !list.empty() || total >= 1;
    if (CWndBase* mark = MallChild(kPendingMark)) mark->Show(pending);
    CWndBase* window = maps::WindowOfGlobal(windows, "WND_PENDING_COIN");
    if (!window) return;
    if (!pending) {
        windows->DestroyWnd(window->handle);
        // The global is reset along with the window, so that the name no longer leads to the
        // destroyed handle.
        GetLua().SetGlobalInt("WND_PENDING_COIN", 0);
        return;
    }
    auto* lines = dynamic_cast<CWndMultiStatic*>(maps::ChildOf(windows, window, kPendingLines));
    if (!lines) return;
    // AddText appends, so the old lines must go first or each refresh would repeat the whole list
    // below the previous one.
    lines->SetText("");
    const auto number = [](int32_t value) { return FormatCheckedString("%d", value); };
    lines->AddText(MsgStringF(kPendingTotalText, number(total)).c_str(), 0);
    lines->AddText(" ", 0);
    for (const Pending& p : list) {
        char when[32];
        // A time that does not convert (or would pass the largest time once moved to the zone)
        // shows an empty time.
        decltype(p.time) zoned = 0;
        // The formatter works in universal time, so the zone is added beforehand: time 0 becomes
        // 28800 and reads as 08:00 on 1 January 1970. The checked addition avoids signed overflow,
        // which is undefined in C++.
        const std::string time = __builtin_add_overflow(p.time, kPendingZoneSeconds, &zoned)
                                     ? std::string()
                                     : FormatUtcDateTime(when, sizeof when, zoned);
        lines->AddText(MsgStringF(kPendingNameText, p.name).c_str(), 0);
        lines->AddText(MsgStringF(kPendingAmountText, number(p.amount)).c_str(), 0);
        lines->AddText(MsgStringF(kPendingTimeText, FormatCheckedString("%s (utc+8)", time)).c_str(), 0);
        lines->AddText(" ", 0);
    }
    lines->AddText(Text(kPendingEndText).c_str(), 0);
    lines->SetScrollPos(0);
}

void RefreshStarCardMoney() {
    // Sent whether or not the star-card window is open; only the binding below depends on the
    // window.
    SendNetCommand(kGoodsCommand, 0);
    CWndBase* window = maps::WindowOfGlobal(Windows(), "WND_STARCARD_MAIN");
    if (auto* money = dynamic_cast<CWndStatic*>(window ? maps::ChildOf(Windows(), window, kStarCardMoney) : nullptr))
        money->BindNumber(GetStageWindowUi().itemCounts().MoneyToken(), kWndTextUnsigned);
}

void InitMallItemWnd() {
    StageWindowUi& side = GetStageWindowUi();
    // Must precede UpdateMallItemUI, which would otherwise fill the slots from the page left by
    // the previous opening.
    side.mallPage = 0;
    for (int k = 0; k < kCarriedSlots; ++k)
        if (CWndBase* control = MallChild(kCarriedFirstControl + k)) {
            // Matches the type DragMallItem writes into its drag record.
            control->dropType = kItemDragKind;
            control->dropSet = kAnyItem;
        }
    UpdateMallItemUI();
    UpdateMallStorage();
    UpdateMallPointUI();
    SendNetCommand(kPointsCommand, 0);
    SendNetCommand(kGoodsCommand, 0);
}

int GetMallTabCount() { return CurrentStageProc ? CurrentStageProc->social().MallTabCount() : 0; }

namespace {
// The tab buttons, the page buttons of the chosen tab and the control shown on tab 9 only.
constexpr int kFirstTabButton = 12411, kTabButtons = 11;
constexpr int kFirstPageButton = 12431, kPageButtons = 6;
constexpr int kTabNineControl = 12437, kTabNine = 9;

void ShowCaption(int control, bool shown, const std::string& caption) {
    CWndBase* button = MallChild(control);
    if (!button) return;
    if (shown)
        if (auto* text = dynamic_cast<CWndStatic*>(button)) text->SetText(caption.c_str());
    // A hidden button keeps its former caption, which is harmless because showing it again through
    // this function writes a new one first.
    button->Show(shown);
}
}  // namespace

void ShowMallTabs(int mainPage, bool first) {
    if (!CurrentStageProc || !MallWnd()) return;
    ISocialRecords& social = CurrentStageProc->social();
    if (first) {
        const int tabs = social.MallTabCount();
        // Titles are requested only for k below the tab count; the surplus buttons are hidden with
        // an empty string.
        for (int k = 0; k < kTabButtons; ++k)
            ShowCaption(kFirstTabButton + k, k < tabs, k < tabs ? social.MallTabTitle(k) : std::string());
    }
    const int pages = social.MallTabPageCount(mainPage);
    for (int k = 0; k < kPageButtons; ++k) {
        // A single page needs no choice, so its button is hidden too: 1 page shows none, 3 pages
        // show 12431 to 12433.
        const bool shown = pages > 1 && k < pages;
        ShowCaption(kFirstPageButton + k, shown, shown ? social.MallPageTitle(mainPage, k) : std::string());
    }
    if (CWndBase* control = MallChild(kTabNineControl)) control->Show(mainPage == kTabNine);
}

// ---- rows ----

void SetMallPageRow(LuaInt page, LuaInt subPage) {
    if (CurrentStageProc) CurrentStageProc->Mall().SetMallPage(page.value, subPage.value);
}

void InitItemMallRow() {
    if (CurrentStageProc) CurrentStageProc->Mall().InitItemMall();
}

void UpdatePendingCoinRow() {
    UpdatePendingCoin();
    SendNetCommand(kGoodsCommand, 0);
}

void MallBuyRow(LuaInt count) {
    if (CurrentStageProc) CurrentStageProc->Mall().SendMallBuy(count.value);
}

void GetMallBagItem(LuaNum control, LuaOpt<LuaNum>) {
    CWndManagerEx* windows = Windows();
    CWndBase* slot = windows ? windows->GetWnd(WndHandle(control.value)) : nullptr;
    // StorageEntryOf returns null without a stage, so CurrentStageProc needs no test of its own
    // here. DropMallItem passes a target slot as the second argument, while this call names none
    // and passes -1.
    if (StorageEntryOf(slot)) CurrentStageProc->Mall().TakeMallBagItem(int(slot->appdata), -1);
}

void DragMallItem(LuaNum source, LuaNum sourceId, LuaNum, MallDragSlot dragSlot) {
    CWndManagerEx* windows = Windows();
    if (!CurrentStageProc || !windows) return;
    // The record lives in the stage's window state rather than on the stack, because the drag
    // state keeps a pointer to it after this function returns.
    DragRecord& record = GetStageWindowUi().dragRecord;
    record.sourceHandle = source.value;
    record.type = kItemDragKind;
    record.sourceDefId = sourceId.value;
    CWndBase* control = windows->GetWnd(WndHandle(source.value));
    const MallBagEntryRecord* entry = StorageEntryOf(control);
    const ItemDefine* item = entry ? datas::GetItemData(int(entry->itemId)) : nullptr;
    // An item found here implies an entry, and an entry implies a control, so control can be used
    // without a null test from this point on.
    if (!item || GetStageWindowUi().GetItemSlot(LuaInt{control->definitionId}) < 0) return;
    record.set = uint32_t(item->flag);
    record.value = control->appdata;
    if (!dragSlot) return;
    BeginItemDrag(int(item->icon));
    dragSlot->data = &record;
}

void DropMallItem(LuaNum, LuaNum targetId, LuaNum, MallDragRecord record) {
    if (!CurrentStageProc || !record) return;
    const DragRecord& r = *record.object;
    // The record is shared by drags of several kinds, and its value is a storage index only when
    // the drag began on a mall storage slot. The source control's id decides that.
    if (GetSlotKindByCtrlId(int(r.sourceDefId)) != kMallStorageKind) return;
    const int target = GetStageWindowUi().GetItemSlot(LuaInt{int32_t(targetId.value)});
    CurrentStageProc->Mall().TakeMallBagItem(int(r.value), target);
}

bool MallGiveNameCheck() {
    CStageProc* proc = CurrentStageProc;
    if (!proc) return false;
    auto* edit = dynamic_cast<CWndStatic*>(MallChild(kGiftNameControl));
    const char* typed = edit ? edit->GetText() : nullptr;
    // One byte longer than the limit, for the terminating zero.
    char name[kGiftNameBytes + 1] = {};
    CopyMessageText(name, typed ? typed : "");
    // An empty name is stored as well, so a failed check replaces the name of an earlier gift
    // instead of leaving it in place.
    proc->Mall().SetMallGiveName(name);
    return name[0] != 0;
}

void MallGiveCheckAgainRow(LuaNum parent) {
    CStageProc* proc = CurrentStageProc;
    CWndManagerEx* windows = Windows();
    if (!proc || !windows || !MallWnd()) return;
    CWndBase* confirm = windows->CreateWnd(kGiftConfirmWnd, WndHandle(parent.value), 0, nullptr);
    ISocialRecords& social = proc->social();
    const int main = GetLua().GetGlobalInt("MallMainPage");
    const int house = social.MallLayoutMainPage(0), doll = social.MallLayoutMainPage(1);
    // The selection is read from the fitting list on these two main pages and from the ordinary
    // list elsewhere. The tests for 0 or more keep a negative layout page from matching a negative
    // MallMainPage.
    const bool fitting = (house >= 0 && main == house) || (doll >= 0 && main == doll);
    const int mallId = SelectedMallId(fitting ? kMallFittingList : kMallList);
    const MallDefine* good = mallId > 0 ? datas::GetMallData(mallId) : nullptr;
    if (!good || !datas::GetItemData(int(good->item))) return;
    // The mall is given the id before the text is built, and only once both the good and its item
    // are known to exist.
    proc->Mall().MallGiveCheckAgain(mallId);
    char itemName[128] = {};
    datas::FormatItemName(int(good->item), itemName, sizeof itemName, 1);
    auto* text = dynamic_cast<CWndStatic*>(confirm ? maps::ChildOf(windows, confirm, kGiftConfirmText) : nullptr);
    if (text) text->SetText(MsgStringF(kGiftText, std::string(itemName), std::string(proc->Mall().GetMallGiveName())).c_str());
}

void MallGiveRow() {
    // Nothing is passed along: the receiver's name and the chosen good were handed to the mall
    // earlier, by MallGiveNameCheck and MallGiveCheckAgainRow.
    if (CurrentStageProc) CurrentStageProc->Mall().SendMallGive();
}

void MallAddMyFavoritesRow() {
    if (CurrentStageProc) CurrentStageProc->Mall().MallAddMyFavorites();
}

void MallDelMyFavoritesRow() {
    if (CurrentStageProc) CurrentStageProc->Mall().MallDelMyFavorites();
}

}  // namespace mall_window

// The mall_window:: prefix is essential in these forwards: inside a member, the bare name would
// find the member itself and recurse without end.
void StageWindowUi::UpdateMallItemUI() { mall_window::UpdateMallItemUI(); }
void StageWindowUi::UpdateMallStorage() { mall_window::UpdateMallStorage(); }
bool StageWindowUi::MallWndExists() { return mall_window::MallWndExists(); }
void StageWindowUi::OpenMallMessageWnd(int defId, int control) { mall_window::OpenMallMessageWnd(defId, control); }
void StageWindowUi::RefreshMallWindow(int code) { mall_window::RefreshMallWindow(code); }
void StageWindowUi::FillMallList(int control, const std::vector<MallListRow>& rows) {
    mall_window::FillMallList(control, rows);
}
int StageWindowUi::SelectedMallId(int control) { return mall_window::SelectedMallId(control); }
void StageWindowUi::UpdateMallPointUI() { mall_window::UpdateMallPointUI(); }
void StageWindowUi::UpdatePendingCoin() { mall_window::UpdatePendingCoin(); }
void StageWindowUi::ShowMallTabs(int mainPage, bool first) { mall_window::ShowMallTabs(mainPage, first); }

// The crown page of the achievement window.
#include "client/ui_logic/achievement/crown_windows.h"

#include <algorithm>
#include <memory>

#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/util/format_checked.h"

namespace {

// These are upper limits for the id loops; both lists end earlier, at the first id without a
// record.
constexpr int kLastCrownRecordId = 1023;
constexpr int kLastPrestigeRecordId = 2000;

// The control of the achievement window whose id the Lua global holds (null without either).
CWndBase* CrownPageControl(CStageProc& proc, const char* controlGlobal) {
    // The handle is checked with the manager as well as for zero, because the Lua global may still
    // hold a handle whose window is gone.
    CWndManagerEx* windows = proc.wndManager_;
    const uint32_t window = GetLua().GetGlobalNumber("WND_ACHIMNT");
    if (!windows || !window || !windows->GetWnd(window)) return nullptr;
    const uint32_t id = GetLua().GetGlobalNumber(controlGlobal);
    return id ? windows->FindChild(window, int(id)) : nullptr;
}

template <class List>
List* CrownPageList(CStageProc& proc, const char* controlGlobal) {
    // A control of another class gives null, just like an absent one, so callers need a single
    // check.
    return dynamic_cast<List*>(CrownPageControl(proc, controlGlobal));
}

// Row data belongs to the list once it is set (the list frees it).
template <class Row>
bool AddCrownPageRow(CWndList& list, const Row& row) {
    if (!list.AppendItem(kListItemText, ListValue(), 0)) return false;
    // The row is copied to the heap, so the caller may pass a temporary. If the list refuses the
    // data, the unique_ptr frees the copy and the appended row still counts as added.
    auto data = std::make_unique<Row>(row);
    if (list.SetItemData(list.GetItemCount() - 1, data.get())) data.release();
    return true;
}

void SetCrownPageText(CStageProc& proc, const char* controlGlobal, const std::string& text) {
    if (auto* control = dynamic_cast<CWndStatic*>(CrownPageControl(proc, controlGlobal))) control->SetText(text.c_str());
}

std::string CrownPageNumber(int value) { return FormatCheckedString("%d", value); }

}  // namespace

namespace crown_windows {

// Refilling would lose the player's place, so the scroll position, the selected index and the
// selected crown's id are saved first and put back afterwards. The crown id is preferred to the
// index because rows shift when ownedOnly changes or hidden crowns are skipped.
void UpdateCrownList(CStageProc& proc, bool ownedOnly) {
    CWndCrownList* list = CrownPageList<CWndCrownList>(proc, "WND_CROWN_LIST");
    if (!list) return;
    const int scroll = list->GetScrollPos();
    const int selected = list->GetSelIndex();
    const auto* selectedRow = static_cast<const CrownRow*>(GetSelItemData(*list));
    // The id is copied out before Clear, since the row it is read from belongs to the list.
    const int selectedCrown = selectedRow ? selectedRow->id : 0;
    list->Clear();
    IProgressionRecords& records = proc.progression();
    const int equipped = records.CrownEquipped();
    int selectedCrownRow = -1;
    for (int id = 1; id <= kLastCrownRecordId; ++id) {
        const CrownDefine* crown = datas::GetCrownData(id);
        // Crown ids must run without gaps: a record after a missing id would not be listed.
        if (!crown) break;
        const bool owned = records.CrownHas(id);
        if (crown->hide || (ownedOnly && !owned)) continue;
        const CrownRow row{id, uint8_t(id == equipped), uint8_t(records.CrownIsNew(id)), uint8_t(owned)};
        if (!AddCrownPageRow(*list, row)) break;
        // The row index differs from the id once crowns are skipped: with crown 2 hidden, crown 3
        // lands on row 1.
        if (id == selectedCrown) selectedCrownRow = list->GetItemCount() - 1;
    }
    const int count = list->GetItemCount();
    if (count == 0) return;
    // A negative index means nothing was selected, so there is no position to restore.
    if (selected < 0) {
        list->SetSel(0, true, true);
        return;
    }
    list->SetScrollPos(scroll);
    // If the crown is no longer listed, the old index is used, held to the last row: index 6 in a
    // list that now has 5 rows selects row 4.
    list->SetSel(selectedCrownRow >= 0 ? selectedCrownRow : std::min(selected, count - 1), true, true);
}

void ShowEquippedCrownName(CStageProc& proc, int crownId) {
    // Id 0 is the usual way to ask for an empty name; the range check keeps it from the table
    // lookup.
    const CrownDefine* crown = crownId >= 1 && crownId <= kLastCrownRecordId ? datas::GetCrownData(crownId) : nullptr;
    SetCrownPageText(proc, "WNDID_EQUIP_CROWN", crown && crown->name ? crown->name : "");
}

void UpdateCrownPrestigePanel(CStageProc& proc) {
    IProgressionRecords& records = proc.progression();
    const int equipped = records.CrownEquipped();
    // The worn crown's name appears only if the records also say it is owned; otherwise 0 is
    // passed and the text is emptied.
    ShowEquippedCrownName(proc, records.CrownHas(equipped) ? equipped : 0);
    const std::string points = CrownPageNumber(records.PrestigePoints());
    SetCrownPageText(proc, "WNDID_PREST_VALUE1", points);
    SetCrownPageText(proc, "WNDID_PREST_VALUE2", points);
    SetCrownPageText(proc, "WNDID_OWN_CROWN_NUM", CrownPageNumber(records.CrownCountOwned()));
}

void UpdatePrestigeList(CStageProc& proc) {
    CWndPrestigeList* list = CrownPageList<CWndPrestigeList>(proc, "WND_PRESTIGE_LIST");
    if (!list) return;
    list->Clear();
    // The same level is copied into each row, so a level change shows only after the list is made
    // anew.
    const int level = proc.progression().PrestigeLevel();
    for (int id = 1; id <= kLastPrestigeRecordId; ++id) {
        const PrestigeDefine* prestige = datas::GetPrestigeData(id);
        // The record is tested first, because building the row reads it. A missing record and a
        // list that takes no more rows both end the fill.
        if (!prestige || !AddCrownPageRow(*list, PrestigeRow{prestige->prestige_value, id, level})) break;
    }
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}

// The row's data is changed in place and the list isn't refilled, so scroll and selection stay as
// they are. The records are updated too, because UpdateCrownList takes the new mark from them at
// the next refill.
void ClickCrown(CStageProc& proc, int row) {
    CWndCrownList* list = CrownPageList<CWndCrownList>(proc, "WND_CROWN_LIST");
    auto* data = list ? static_cast<CrownRow*>(list->GetItemData(row)) : nullptr;
    IProgressionRecords& records = proc.progression();
    if (!data || !records.CrownHas(data->id)) return;
    data->isNew = 0;
    data->equipped = uint8_t(records.CrownEquipped() == data->id);
    records.CrownMarkSeen(data->id);
}

}  // namespace crown_windows

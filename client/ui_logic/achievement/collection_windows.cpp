// The collection window's award page and the crown and collection requests
// (collection_windows.h).
#include "client/ui_logic/achievement/collection_windows.h"

#include <algorithm>
#include <array>
#include <memory>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/text/text_formatters.h"
#include "engine/util/format_checked.h"

namespace collection_windows {
namespace {

// The count covers types 0 to 8 for names, while scores split differently: only types below
// kTotalType have a score of their own, and type 8 reads the total.
constexpr int kCollectionTypeCount = 9;  // types 0..7 and 8, the total
constexpr int kTotalType = 8;
constexpr int kLastAwardId = 2000;
constexpr int kCrownCommand = 49, kOpenBookCommand = 50, kBuySlotCommand = 52;
// The bonus page (type 7) lists keys 1 to 5 and never marks a missing fifth slot.
constexpr int kBonusPage = 7, kPageRows = 5;
constexpr int kNoFifthSlotControl = 28275;

CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// The control of window `windowGlobal` whose id `controlGlobal` holds, offset by `step`.
CWndBase* ControlOfGlobals(const char* windowGlobal, const char* controlGlobal, int step = 0) {
    // The window handle must be nonzero and still known to the manager before a control is looked
    // up in it. A control id of 0 gives null before the step is added, so an unset base id can't
    // turn into a small wrong id; a base id of 100 with step 3 finds control 103.
    CWndManagerEx* windows = Windows();
    CLua& lua = GetLua();
    const uint32_t window = lua.GetGlobalNumber(windowGlobal);
    if (!windows || !window || !windows->GetWnd(WndHandle(window))) return nullptr;
    const uint32_t id = lua.GetGlobalNumber(controlGlobal);
    return id ? windows->FindChild(WndHandle(window), int(id) + step) : nullptr;
}

void SetText(CWndBase* control, const std::string& text) {
    // A null control or one of another class fails the cast and is passed over, so callers hand in
    // the lookup result without testing it.
    if (auto* label = dynamic_cast<CWndStatic*>(control)) label->SetText(text.c_str());
}

std::string TypeName(int type) {
    // A type outside 0..8, such as the -1 of the chooser list, takes the text for every type
    // together.
    const int textId = type >= 0 && type < kCollectionTypeCount ? CltnCategoryTextId(type) : kAllTypesText;
    const char* text = GetMsgString(textId);
    // A std::string must not be built from a null pointer, so an absent text becomes an empty one.
    return text ? text : "";
}

// The score that an award of the type is measured against.
int32_t ScoreOfType(int type) { return UiCollectionScore(type >= 0 && type < kTotalType ? type : kTotalType); }

// False means only that the list took no further row, which tells the caller's loop to stop.
bool AddAwardRow(CWndList& list, int awardId, const CollectionDefine& award) {
    if (!list.AppendItem(kListItemText, ListValue(), 0)) return false;
    auto row = std::make_unique<CltnRow>();
    // The flag is worked out while the list is filled: a score of 120 against a needed 100 gives
    // 1, and 80 gives 0. A later score change shows only after the list is filled again.
    row->done = uint8_t(ScoreOfType(award.type) >= award.cltn_value);
    row->textId = award.type >= 0 && award.type < kCollectionTypeCount ? CltnCategoryTextId(award.type) : 0;
    row->collectionId = awardId;
    // The list owns the row data once SetItemData accepts it. If it refuses, the unique_ptr still
    // holds the data and frees it, and the row stays without data.
    if (list.SetItemData(list.GetItemCount() - 1, row.get())) row.release();
    return true;
}

}  // namespace

void UpdateCollectionAwardList(int type) {
    SetText(ControlOfGlobals("WND_CLTN", "WNDID_CLTN_AWD_SHOW_TYPE"), TypeName(type));
    // The eight score controls must have consecutive ids, since type i is found at the first id
    // plus i.
    for (int i = 0; i < kTotalType; ++i)
        SetText(ControlOfGlobals("WND_CLTN", "WNDID_CLTN_TYPE_SCORE", i), FormatCheckedString("%d", UiCollectionScore(i)));
    SetText(ControlOfGlobals("WND_CLTN", "WNDID_CLTN_TOTAL_SCORE"), FormatCheckedString("%d", UiCollectionScore(kTotalType)));
    auto* list = dynamic_cast<CWndCltnList2*>(ControlOfGlobals("WND_CLTN", "WNDID_CLTN_AWDLIST"));
    if (!list) return;
    list->Clear();
    // Type 8 is not "every type" here: it has its own awards in the type index and goes through
    // the other branch. Only a type outside 0..8 walks the award ids.
    if (type < 0 || type > kTotalType) {
        for (int id = 1; id <= kLastAwardId; ++id) {
            const CollectionDefine* award = datas::GetCollectionData(id);
            if (award && award->cltn_value > 0 && !AddAwardRow(*list, id, *award)) break;
        }
    } else {
        // The type's awards by level (the index holds levels 1 to 499).
        for (int level = 1; level < kCollectionLevels; ++level) {
            // Id 0 means the type has no award at this level. Such gaps are skipped, not taken as
            // the end, so later levels are still listed.
            const int id = datas::GetCollectionByTypeLevel(type, level);
            const CollectionDefine* award = id ? datas::GetCollectionData(id) : nullptr;
            if (award && !AddAwardRow(*list, id, *award)) break;
        }
    }
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}

// Unlike the other fills, this one gets the list's handle straight from the script and not through
// a Lua global. A handle that names no list leaves nothing changed.
void FillCollectionTypeList(uint32_t listHandle) {
    CWndManagerEx* windows = GetLuaWindowManager();
    auto* list = windows ? dynamic_cast<CWndList*>(windows->GetWnd(WndHandle(listHandle))) : nullptr;
    if (!list) return;
    // The types in order, every type together last.
    for (int value : {0, 1, 2, 3, 4, 5, 6, 7, 8, -1}) {
        const std::string name = TypeName(value);
        if (!list->AppendItem(kListItemText, ListValue(name.c_str()), 0)) return;
        // The value -1 is stored as 0xFFFFFFFF and gives -1 again when read as an int, which
        // UpdateCollectionAwardList treats as every type.
        if (ListItem* row = list->GetItem(list->GetItemCount() - 1)) row->appValue = uint32_t(value);
    }
}

void UpdateCollectionWnd() {
    CLua& lua = GetLua();
    // The page is taken from the two Lua globals and not from parameters, so a script must set
    // both before it asks for the refill.
    const int mainPage = lua.GetGlobalInt("CLTN_MainPage"), subPage = lua.GetGlobalInt("CLTN_SubPage");
    auto* list = dynamic_cast<CWndCltnList1*>(ControlOfGlobals("WND_CLTN", "WNDID_CLTN_BKLIST"));
    if (!list) return;
    list->Clear();
    list->SetPage(mainPage, subPage);
    SetText(ControlOfGlobals("WND_CLTN", "WNDID_CLTN_P1_TYPE_SCORE"), FormatCheckedString("%d", UiCollectionScore(mainPage)));
    SetText(ControlOfGlobals("WND_CLTN", "WNDID_CLTN_P1_TOTAL"), FormatCheckedString("%d", UiCollectionScore(kTotalType)));
    UiCollectionBook book;
    UiCollectionBookState(&book);
    CWndManagerEx* windows = Windows();
    const uint32_t window = lua.GetGlobalNumber("WND_CLTN");
    if (CWndBase* fifthSlotMark = windows ? windows->FindChild(WndHandle(window), kNoFifthSlotControl) : nullptr) {
        // The mask keeps four bits per main page: main page 2 with sub page 3 is bit 3 + 4 * 2 =
        // 11. The pages come from Lua, so the range is checked first; shifting a 32-bit value by
        // 32 or more is undefined.
        const int bit = subPage + 4 * mainPage;
        const bool hasFifth = bit >= 0 && bit < 32 && (book.slotMask >> bit & 1u);
        fifthSlotMark->Show(mainPage != kBonusPage && !hasFifth);
    }
    const int firstKey = mainPage == kBonusPage ? 1 : 0;
    for (int key = firstKey; key < firstKey + kPageRows; ++key) {
        auto row = std::make_unique<CltnScoreRow>();
        row->bracket = key;
        row->layoutKind = uint16_t(mainPage);
        std::array<int32_t, 5> slots{};
        if (UiCollectionCell(mainPage, subPage, key, &slots)) std::copy(slots.begin(), slots.end(), row->first);
        // The pending item belongs to one cell, so type, page and key must match this row. The
        // slot check keeps the index inside the five entries of the row's arrays.
        if (book.pendingType == mainPage && book.pendingPage == subPage && book.pendingKey == key &&
            book.pendingSlot >= 0 && book.pendingSlot < 5) {
            const int32_t shown = row->first[book.pendingSlot];
            // The change is relative to what the slot holds: a pending 30 over a shown 12 gives
            // 18, while on main page 7 the row gets 30 itself. The subtraction is done in 64 bits
            // so that it can't overflow before it is narrowed.
            row->second[book.pendingSlot] =
                mainPage == kBonusPage ? book.pendingValue : int32_t(int64_t{book.pendingValue} - shown);
        }
        if (!list->AppendItem(0, ListValue(), 0)) break;
        // Ownership passes to the list as in AddAwardRow.
        if (list->SetItemData(list->GetItemCount() - 1, row.get())) row.release();
    }
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}

void OpenCollectionBookRow() {
    UiCollectionBook book;
    // The command goes out only when the book state can be read and its requested flag is set.
    if (CurrentStageProc && UiCollectionBookState(&book) && book.requested) SendNetCommand(kOpenBookCommand, 0);
}

void ChangeCollectionPageRow() {
    if (CurrentStageProc) UpdateCollectionWnd();
}

void UpdateCollectionAwardRow(LuaInt type) { UpdateCollectionAwardList(type); }

LuaTop CollectionTypePopListRow(LuaNum list) {
    FillCollectionTypeList(list);
    return {};
}

void BuyCollectionSlotRow(LuaNum a, LuaNum b) {
    if (CurrentStageProc) SendNetCommand2(kBuySlotCommand, a, b);
}

void EquipCrownRow(LuaInt on) {
    if (!CurrentStageProc) return;
    IProgressionRecords& records = CurrentStageProc->progression();
    // Every value but 1 takes the crown off, and nothing is sent when no crown is worn.
    if (on != 1) {
        if (records.CrownEquipped() != 0) SendNetCommand(kCrownCommand, 0);
        return;
    }
    auto* list = dynamic_cast<CWndCrownList*>(ControlOfGlobals("WND_ACHIMNT", "WND_CROWN_LIST"));
    const auto* row = list ? static_cast<const CrownRow*>(GetSelItemData(*list)) : nullptr;
    // The selected row may show a crown that isn't owned, so the records decide, not the row.
    // Asking again for the worn crown sends nothing.
    if (row && records.CrownHas(row->id) && records.CrownEquipped() != row->id) SendNetCommand(kCrownCommand, uint32_t(row->id));
}

}  // namespace collection_windows

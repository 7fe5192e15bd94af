// The hit-parade windows (hit_parade_windows.h) over the stage's rankings.
#include "client/ui_logic/house/hit_parade_windows.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <string>

#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/house/house_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/maps/map_marks.h"

namespace hit_parade_windows {
namespace {

// Turns ranking entries into list rows, either from the stage's stored rankings or from rows the
// caller passes in. Both house lists go through one fill routine and differ in their controls,
// ranking type and way of writing a score. The page, and for the ranking panel also the type, is
// read from Lua globals, so a script sets those before it asks for an update. A missing list
// control ends a fill before anything is changed.
constexpr int kRankingList = 12824;
// WND_HITPARADE_HOUSE: the house ranking panel, the score panel and the billboard.
constexpr int kRankingPanel = 27602, kRankingHouseList = 27615, kRankingPageControl = 27614, kRankingTitle = 27611;
constexpr int kScorePanel = 27629, kScoreList = 27638, kScorePageControl = 27637;
constexpr int kBillboardList = 27622;
constexpr int kUnnamedText = 2018;
constexpr int kScoreCellWidth = 7;
constexpr uint16_t kRankingColumns[] = {57, 93, 93};
constexpr uint16_t kBillboardColumns[] = {93, 72, 69};
struct RankingTitle {
    int type, text;
};
constexpr RankingTitle kRankingTitles[] = {{33, 2525}, {32, 2526}, {31, 2527}};

CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }
CWndBase* HouseRankingWnd() { return maps::WindowOfGlobal(Windows(), "WND_HITPARADE_HOUSE"); }
CWndBase* ChildOf(CWndBase* window, int id) { return maps::ChildOf(Windows(), window, id); }

// Widens the width table only when it holds fewer than three entries, so widths of further columns
// stay as they were. The array reference makes the compiler refuse a table of another size.
void SetColumns(CWndList* list, const uint16_t (&widths)[3]) {
    if (!list) return;
    if (list->columnWidths.size() < std::size(widths)) list->columnWidths.resize(std::size(widths));
    std::copy(std::begin(widths), std::end(widths), list->columnWidths.begin());
}

// The ranked houses of (type, page) as the list shows them; an index outside the table lists none.
const std::vector<RankingEntry>* HouseRanking(int type, int page) {
    // The index is tested before it is used, because type and page come from script globals and
    // may lie outside the table.
    if (!CurrentStageProc || HitParadeLists::Index(type, kHouseRankingRow, page) < 0) return nullptr;
    return &CurrentStageProc->HitParade().Lists().List(HitParadeLists::Index(type, kHouseRankingRow, page));
}

// A page's rows: rank "%d" (page x 20 + 1, ...), the name (text 2018 for none), then the score
// cell the caller formats; the page control shows "%d/5" and holds the page.
template <typename ScoreCell>
void FillHouseRanking(CWndBase* wnd, int listId, int pageControl, int type, int page, ScoreCell scoreCell) {
    auto* list = dynamic_cast<CWndList*>(ChildOf(wnd, listId));
    if (!list) return;
    list->Clear();
    if (CWndBase* control = ChildOf(wnd, pageControl)) {
        char text[24];
        // Pages count from 0 inside and from 1 on screen, so page 0 reads "1/5".
        std::snprintf(text, sizeof text, "%d/%d", page + 1, kHouseRankingPages);
        if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text);
        control->appdata = uint32_t(page);
    }
    const std::vector<RankingEntry>* entries = HouseRanking(type, page);
    // By now the list is cleared and the page label set, so an unknown type or page shows an empty
    // list rather than the rows of the page before.
    if (!entries) return;
    // The increment comes before the print: page 2 starts from 40 and its first row shows 41. The
    // 64-bit product keeps a large page number from overflowing.
    int64_t rank = int64_t{page} * kRanksPerPage;
    for (const RankingEntry& e : *entries) {
        char text[48];
        std::snprintf(text, sizeof text, "%" PRId64, ++rank);
        // A refused row ends the page. After a successful add the new row is the last one, which
        // is how its index is found.
        if (!list->AddItem(kListItemText, text, 0)) break;
        const int row = list->GetItemCount() - 1;
        // The rank is the item's own text, so sub-item 0 is the name and sub-item 1 the score.
        list->SetSubItem(row, 0, kListItemText, e.name[0] ? e.name : GetMsgString(kUnnamedText), 0);
        const std::string score = scoreCell(HouseScoreOf(e));
        list->SetSubItem(row, 1, kListItemText, score.c_str(), 0);
    }
}

// A panel that does not exist counts as not hidden; the fill then makes its own check for the
// list.
bool PanelHidden(CWndBase* wnd, int panelId) {
    CWndBase* panel = ChildOf(wnd, panelId);
    return panel && !panel->visible;
}

}  // namespace

// The rank stays zero-based in the record, while the list text adds 1. A name longer than the
// record's field is cut and still ends in a null.
HitParadeRow RankingRowOf(const RankedEntry& ranked, int type) {
    HitParadeRow row;
    row.rank = ranked.rank;
    row.type = uint32_t(type);
    std::snprintf(row.name, sizeof row.name, "%s", ranked.entry.name);
    row.valueA = int32_t(ranked.entry.values[0]);
    row.valueB = int32_t(ranked.entry.values[1]);
    row.mainValue = ranked.entry.value;
    row.cls = int32_t(ranked.entry.values[2]);
    return row;
}

void CreateHitParadeWin() { GetStageWindowUi().CallWithWndHandler("CreateHitParadeWin", 0); }

// The rows arrive from the caller, already ranked, and the first refused append ends the fill.
void FillHitParadeList(unsigned window, int subWindow, const std::vector<RankedEntry>& rows, int type) {
    CWndManagerEx* windows = Windows();
    CWndBase* wnd = windows ? windows->GetWnd(window) : nullptr;
    auto* list = dynamic_cast<CWndList*>(ChildOf(ChildOf(wnd, subWindow), kRankingList));
    if (!list) return;
    list->Clear();
    for (const RankedEntry& ranked : rows) {
        char rank[16];
        std::snprintf(rank, sizeof rank, "%d", ranked.rank + 1);
        if (!list->AppendItem(kListItemText, rank, 0)) break;
        // The record is allocated here and its pointer handed to the list as the row's data; this
        // function keeps no pointer to it.
        list->SetItemData(list->GetItemCount() - 1, new HitParadeRow(RankingRowOf(ranked, type)));
    }
}

void SetupHitParadeHouseLists() {
    CWndBase* wnd = HouseRankingWnd();
    SetColumns(dynamic_cast<CWndList*>(ChildOf(wnd, kRankingHouseList)), kRankingColumns);
    SetColumns(dynamic_cast<CWndList*>(ChildOf(wnd, kScoreList)), kRankingColumns);
    auto* billboard = dynamic_cast<CWndList*>(ChildOf(wnd, kBillboardList));
    SetColumns(billboard, kBillboardColumns);
    if (billboard) billboard->SetMustOneCheck(true);
}

void UpdateHitParadeHouseList() {
    CWndBase* wnd = HouseRankingWnd();
    if (!wnd || PanelHidden(wnd, kRankingPanel)) return;
    const int type = GetLua().GetGlobalInt("WND_HITPARADE_HOUSE_TYPE");
    const int page = GetLua().GetGlobalInt("WND_HITPARADE_HOUSE_PAGE");
    FillHouseRanking(wnd, kRankingHouseList, kRankingPageControl, type, page, [](uint64_t score) {
        char text[24];
        std::snprintf(text, sizeof text, "%" PRIu64, score);
        return std::string(text);
    });
    // Types 31 to 33 have a title; with another type the title control keeps its last text.
    for (const RankingTitle& t : kRankingTitles)
        if (t.type == type)
            if (auto* title = dynamic_cast<CWndStatic*>(ChildOf(wnd, kRankingTitle))) title->SetText(GetMsgString(t.text));
}

void UpdateHouseScoreList() {
    CWndBase* wnd = HouseRankingWnd();
    if (!wnd || PanelHidden(wnd, kScorePanel)) return;
    const int page = GetLua().GetGlobalInt("WND_HITPARADE_HOUSE_SCORE_PAGE");
    FillHouseRanking(wnd, kScoreList, kScorePageControl, kHouseScoreRankingType, page, [](uint64_t score) {
        char text[48];
        std::snprintf(text, sizeof text, "%d/%" PRIu64, house_windows::GradeOfScore(score), score);
        char padded[56];
        // Pads on the left to at least seven characters and never cuts: "3/1200" gains one space,
        // while "12/123456" passes unchanged.
        std::snprintf(padded, sizeof padded, "%*s", kScoreCellWidth, text);
        return std::string(padded);
    });
}

}  // namespace hit_parade_windows

// The hit-parade windows over messages the local server encodes: the house ranking of a type and
// page, the house score list with the grades, the billboard's two value cells, the ranking
// window's rows and their row records, the house lists' columns and the ranking window's maker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/house/hit_parade_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace hit_parade_windows_test {

using window_logic_test::WindowLogicHarness;

// WND_HITPARADE_HOUSE with its three panels, their lists (three columns) and page controls; the
// ranking window with sub-window 12800 holding the ranking list 12824.
const char* const kRankingWindows = R"(window 12920 size=400,400
  controls 27602-27603 class=2 at=0,0 size=40,16 step=50,0
  controls 27629 class=2 at=100,0 size=40,16
  controls 27611 class=2 at=0,20 size=100,16
  controls 27614 class=2 at=120,20 size=40,16
  controls 27637 class=2 at=200,20 size=40,16
  controls 27615 class=9 style=0x1000000 at=0,40 size=240,100 cols=3 rows=5
  controls 27638 class=9 style=0x1000000 at=0,150 size=240,100 cols=3 rows=5
  controls 27622 class=9 style=0x1000000 at=0,260 size=240,100 cols=3 rows=5
window 12790 size=420,300
window 12800 parent=12790 at=0,0 size=420,280
  controls 12824 class=0xF09 style=0x1000000 at=0,0 size=420,260 cols=6 rows=10
)";

class HitParadeWindows : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
        ASSERT_TRUE(h.GenerateWindows(kRankingWindows));
        houses = h.Open(12920, "WND_HITPARADE_HOUSE");
        ranking = h.Open(12790, "WND_HITPARADEWIN");
        ASSERT_NE(houses, nullptr);
        ASSERT_NE(ranking, nullptr);
        h.UseTexts({2018, 2525, 2526, 2527});
    }
    void Send(int id, const std::string& json) {
        const std::vector<uint8_t> bytes = stage_test::EncodeServerMessage(id, json);
        h.stage().OnReceive(1, bytes.data(), int(bytes.size()));
    }
    CWndList* List(int id) { return dynamic_cast<CWndList*>(h.Child(houses, id)); }
    std::string Text(int id) {
        auto* s = dynamic_cast<CWndStatic*>(h.Child(houses, id));
        return s ? s->ShownText() : "<none>";
    }
    // Each row as "row text|cell 0|cell 1".
    static std::vector<std::string> Rows(CWndList* list) {
        std::vector<std::string> out;
        for (int row = 0; list && row < list->GetItemCount(); ++row) {
            std::string line;
            const ListItem* cell = list->GetItem(row);
            for (int n = 0; n < 3; ++n, cell = cell ? cell->next : nullptr) {
                char text[ListItem::kTextSize] = {};
                if (cell) list->CellText(cell, text, sizeof text);
                line += (n ? "|" : "") + std::string(text);
            }
            out.push_back(line);
        }
        return out;
    }
    WindowLogicHarness h;
    CWndBase* houses = nullptr;
    CWndBase* ranking = nullptr;
};

using Lines = std::vector<std::string>;

}  // namespace hit_parade_windows_test

using namespace hit_parade_windows_test;

// A ranking page of a house type fills the house list of the type and page the window shows (ranks
// counted on from the page, text 2018 for a house without a name, the value as the score) and its
// title; the score list shows the score ranking's page with each score's grade, padded to 7.
TEST_F(HitParadeWindows, HouseRankingsAndScoresShowTheirTypeAndPage) {
    GetLua().SetGlobalInt("WND_HITPARADE_HOUSE_TYPE", 33);
    GetLua().SetGlobalInt("WND_HITPARADE_HOUSE_PAGE", 1);
    GetLua().SetGlobalInt("WND_HITPARADE_HOUSE_SCORE_PAGE", 1);
    Send(331, R"({"type": 33, "column": 1, "records": [{"key": 7, "value": 83999, "name": "Stone house", "a": 3},
                  {"key": 8, "value": 84000, "name": ""}, {"key": 9, "value": 900, "name": "Hut"},
                  {"key": 10, "value": 4294967295, "name": "Tower"}]})");
    EXPECT_EQ(Rows(List(27615)), (Lines{"21|Stone house|83999", "22|T2018|84000", "23|Hut|900", "24|Tower|4294967295"}));
    EXPECT_EQ(Text(27614), "2/5");
    EXPECT_EQ(h.Child(houses, 27614)->appdata, 1u);
    EXPECT_EQ(Text(27611), "T2525");
    EXPECT_EQ(Rows(List(27638)),
              (Lines{"21|Stone house|14/83999", "22|T2018|15/84000", "23|Hut|  3/900", "24|Tower|15/4294967295"}));
    EXPECT_EQ(Text(27637), "2/5");

    // The titles of the house types; a page of another type leaves the lists of type 33 alone, and
    // the score list keeps showing the score ranking whatever type the house list shows.
    struct Case {
        int type;
        const char* title;
    } cases[] = {{32, "T2526"}, {31, "T2527"}, {34, "T2527"}};
    for (const Case& c : cases) {
        GetLua().SetGlobalInt("WND_HITPARADE_HOUSE_TYPE", c.type);
        Send(331, R"({"type": )" + std::to_string(c.type) + R"(, "column": 1, "records": [{"key": 1, "value": 5, "name": "Den"}]})");
        EXPECT_EQ(Rows(List(27615)), Lines{"21|Den|5"}) << c.type;
        EXPECT_EQ(Text(27611), c.title) << c.type;
        EXPECT_EQ(Rows(List(27638)).size(), 4u) << c.type;
    }

    // A page outside the five empties the list; a hidden panel keeps its list as it was.
    GetLua().SetGlobalInt("WND_HITPARADE_HOUSE_PAGE", 5);
    h.side().UpdateHitParadeHouseList();
    EXPECT_TRUE(Rows(List(27615)).empty());
    EXPECT_EQ(Text(27614), "6/5");
    GetLua().SetGlobalInt("WND_HITPARADE_HOUSE_SCORE_PAGE", 0);
    h.Child(houses, 27629)->Show(false);
    h.side().UpdateHouseScoreList();
    EXPECT_EQ(Rows(List(27638)).size(), 4u);
}

// The billboard list of a house ranking: the name as the row, its two values in cells 0 and 1.
TEST_F(HitParadeWindows, BillboardRowsShowBothValues) {
    GetLua().SetGlobalInt("WND_BILLBOARD_HOUSE_TYPE", 1);
    Send(332, R"({"index": 1, "records": [{"key": 9, "name": "Stone house", "first": 12, "second": -1},
                  {"key": 10, "name": "Hut", "first": 3, "second": 4}]})");
    EXPECT_EQ(Rows(List(27622)), (Lines{"Stone house|12|-1", "Hut|3|4"}));
    EXPECT_EQ(List(27622)->GetItem(1)->appValue, 10u);
    EXPECT_EQ(List(27622)->GetSelIndex(), 0);
}

// The ranking window's rows each own a row record: the rank, the ranking type, the name, A and B,
// the value as the main value and C as the class.
TEST_F(HitParadeWindows, RankingRowsOwnTheirRecords) {
    GetLua().SetGlobalInt("HITPARADE_DATA_SELECT_MAIN_PAGE", 0);
    GetLua().SetGlobalInt("HITPARADE_DATA_SELECTPAGE1_TYPE", 12);
    GetLua().SetGlobalInt("HITPARADE_DATA_SELECTPAGE1_ALIGN", 1);
    GetLua().SetGlobalInt("HITPARADE_DATA_SELECTPAGE1_PAGE", 2);
    Send(307, R"({"type": 12, "row": 1, "column": 2, "records": [
                  {"key": 1001, "value": 4000000000, "name": "Aster", "values": [7, 4294967293, 2, 0, 0, 0]},
                  {"key": 1002, "value": 9, "name": "", "values": [1, 2, 3, 4, 5, 6]}]})");
    auto* list = dynamic_cast<CWndHitParadeList*>(h.Child(h.Child(ranking, 12800), 12824));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    const auto* first = static_cast<const HitParadeRow*>(list->GetItemData(0));
    const auto* second = static_cast<const HitParadeRow*>(list->GetItemData(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->rank, 40);
    EXPECT_EQ(second->rank, 41);
    EXPECT_EQ(first->type, 12u);
    EXPECT_STREQ(first->name, "Aster");
    EXPECT_STREQ(second->name, "");
    EXPECT_EQ(first->valueA, 7);
    EXPECT_EQ(first->valueB, -3);
    EXPECT_EQ(first->mainValue, 4000000000u);
    EXPECT_EQ(first->cls, 2);
    EXPECT_EQ(second->cls, 3);

    // A refill replaces the rows (the old records are freed by the list).
    Send(307, R"({"type": 12, "row": 1, "column": 2, "records": [{"key": 5, "value": 1, "name": "Wren"}]})");
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_STREQ(static_cast<const HitParadeRow*>(list->GetItemData(0))->name, "Wren");
}

// The house lists get their column widths, the billboard one checked row at a time; the ranking
// window's maker receives the window-event binder.
TEST_F(HitParadeWindows, HouseListColumnsAndTheRankingWindowsMaker) {
    h.side().SetupHitParadeHouseLists();
    for (int id : {27615, 27638}) {
        ASSERT_GE(List(id)->columnWidths.size(), 3u);
        EXPECT_EQ((std::vector<uint16_t>(List(id)->columnWidths.begin(), List(id)->columnWidths.begin() + 3)),
                  (std::vector<uint16_t>{57, 93, 93}))
            << id;
    }
    ASSERT_GE(List(27622)->columnWidths.size(), 3u);
    EXPECT_EQ((std::vector<uint16_t>(List(27622)->columnWidths.begin(), List(27622)->columnWidths.begin() + 3)),
              (std::vector<uint16_t>{93, 72, 69}));
    EXPECT_TRUE(List(27622)->mustOneCheck);

    ASSERT_TRUE(h.Run("made = nil function CreateHitParadeWin(binder) made = binder end"));
    h.side().CreateHitParadeWin();
    EXPECT_TRUE(h.True("made ~= nil"));
}

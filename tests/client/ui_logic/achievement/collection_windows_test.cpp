// The collection window's award page and type lists over fixture awards and scores, and the
// crown and collection requests of the "game" rows (read from the capture sink and passed to the
// local server's decoder).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "client/data/tables/achievement_tables.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/wnd/game_services.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace collection_windows_test {

using window_logic_test::WindowLogicHarness;

// WND_CLTN's award page: the type name, eight type scores, the total and the award list; a type
// list; WND_ACHIMNT's crown list.
constexpr const char* kCollectionWindows = R"(window 28200 size=400,300
  controls 28230 class=2 at=0,0 size=100,16
  controls 28231-28238 class=2 at=0,20 size=30,16 step=32,0
  controls 28240 class=2 at=0,40 size=60,16
  controls 28241 class=0xB009 style=0x4000001 at=0,60 size=380,200 cols=1 rows=5
  controls 28242 class=9 style=0x4000001 at=0,270 size=100,16 cols=1 rows=5
  controls 28250 class=0xA009 style=0x4000001 at=110,270 size=280,20 cols=1 rows=5
  controls 28251-28252 class=2 at=110,250 size=40,16 step=50,0
  controls 28275 class=2 at=220,250 size=40,16
window 30500 size=300,200 at=0,310
  controls 30501 class=0x6009 style=0x4000001 at=0,0 size=280,180 cols=1 rows=5
)";

// The collection book's scores, entries and state as the progression records answer them.
struct FakeScores : UiProgressionServices {
    std::map<int, int32_t> scores;  // index 8: the total
    std::map<std::vector<int>, std::array<int32_t, 5>> cells;  // {type, page, key}
    bool hasBook = false;
    UiCollectionBook book;
    int32_t CollectionScore(int index) override { return scores.count(index) ? scores[index] : 0; }
    bool CollectionCell(int type, int page, int key, int32_t* slots) override {
        const auto it = cells.find({type, page, key});
        if (it == cells.end()) return false;
        std::copy(it->second.begin(), it->second.end(), slots);
        return true;
    }
    bool CollectionBook(UiCollectionBook* out) override {
        if (hasBook) *out = book;
        return hasBook;
    }
};

class CollectionWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(kCollectionWindows));
        h.EnterOwnCharacter(1001, "Aster");
        for (int type = 0; type < 9; ++type) h.UseText(kTypeTexts[type]);
        h.UseText(2991);
        ASSERT_TRUE(h.Run("WNDID_CLTN_AWD_SHOW_TYPE = 28230; WNDID_CLTN_TYPE_SCORE = 28231; "
                          "WNDID_CLTN_TOTAL_SCORE = 28240; WNDID_CLTN_AWDLIST = 28241"));
        cltn = h.Open(28200, "WND_CLTN");
        ASSERT_NE(cltn, nullptr);
    }
    // The award list's rows as {reached, text, award id}.
    std::vector<std::vector<int>> AwardRows() {
        std::vector<std::vector<int>> rows;
        auto* list = dynamic_cast<CWndList*>(h.Child(cltn, 28241));
        for (int row = 0; list && row < list->GetItemCount(); ++row) {
            const auto* r = static_cast<const CltnRow*>(list->GetItemData(row));
            rows.push_back({r->done, r->textId, r->collectionId});
        }
        return rows;
    }
    CollectionDefine& Award(int id, int type, int level, int needed) {
        CollectionDefine& a = awards.Add(id);
        a.id = id, a.type = type, a.level = level, a.cltn_value = needed;
        return a;
    }

    static constexpr int kTypeTexts[9] = {2338, 853, 854, 851, 237, 548, 2985, 2986, 2997};
    WindowLogicHarness h;
    TableFixture<CollectionDefine> awards{kCollectionTable};
    FakeScores scores;
    UiServiceRegistration<UiProgressionServices> registration{&scores};
    CWndBase* cltn = nullptr;
};

// Every award (a type outside 0..8) or none of another type; reached against the award type's
// score, the total for type 8; the scores shown as numbers.
TEST_F(CollectionWindows, AwardListForEveryTypeMeasuresEachAgainstItsTypesScore) {
    Award(1, 3, 1, 10);
    Award(2, 3, 2, 30);
    Award(3, 8, 1, 50);
    Award(5, 0, 1, 0);  // no needed score: never listed among every award
    Award(7, 1, 1, 5);
    scores.scores = {{3, 25}, {1, 5}, {8, 40}, {0, -2}};
    const std::vector<std::vector<int>> every = {{1, 851, 1}, {0, 851, 2}, {0, 2997, 3}, {1, 853, 7}};
    for (int type : {-1, 9}) {
        ASSERT_TRUE(h.Run("game.updatecltnawdwnd(" + std::to_string(type) + ")"));
        EXPECT_EQ(AwardRows(), every) << type;
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(cltn, 28230)), "T2991") << type;
    }
    std::vector<std::string> shown;
    for (int id = 28231; id <= 28238; ++id) shown.push_back(WindowLogicHarness::ControlText(h.Child(cltn, id)));
    EXPECT_EQ(shown, (std::vector<std::string>{"-2", "5", "0", "25", "0", "0", "0", "0"}));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(cltn, 28240)), "40");
    EXPECT_EQ(dynamic_cast<CWndList*>(h.Child(cltn, 28241))->GetSelIndex(), 0);

    ASSERT_TRUE(h.Run("game.updatecltnawdwnd(3)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(cltn, 28230)), "T851");
}

// game.cltnpoplist: the nine type names with their types, then every type with -1; the row answers
// the top.
TEST_F(CollectionWindows, TypeListNamesEveryTypeThenAll) {
    auto* list = dynamic_cast<CWndList*>(h.Child(cltn, 28242));
    ASSERT_TRUE(h.Run("assert(game.cltnpoplist(" + std::to_string(list->handle) + ") ~= nil)"));
    std::vector<std::string> names;
    std::vector<int32_t> values;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        names.emplace_back(list->GetItemText(row));
        values.push_back(int32_t(list->GetItem(row)->appValue));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"T2338", "T853", "T854", "T851", "T237", "T548", "T2985", "T2986",
                                               "T2997", "T2991"}));
    EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, -1}));
}

// The page window (game.changecltnpage): five rows of keys 0 to 4 (1 to 5 on main page 7), each
// {key, slot values, changes, main page}; the pending item's slot shows what it would add (its
// own value on page 7); the fifth-slot mark 28275 only on a page without the fifth slot and never
// on page 7.
TEST_F(CollectionWindows, PageWindowListsFiveKeysWithThePendingItemsChange) {
    ASSERT_TRUE(h.Run("WNDID_CLTN_BKLIST = 28250; WNDID_CLTN_P1_TYPE_SCORE = 28251; WNDID_CLTN_P1_TOTAL = 28252"));
    scores.scores = {{2, 70}, {7, 9}, {8, 300}};
    scores.cells[{2, 1, 0}] = {10, 20, 0, 0, 0};
    scores.cells[{2, 1, 3}] = {5, 6, 7, 8, 0};
    scores.cells[{2, 1, 5}] = {99, 0, 0, 0, 0};  // the sixth key: not on the page
    scores.cells[{7, 1, 1}] = {4, 0, 0, 0, 0};
    scores.cells[{7, 1, 5}] = {1, 1, 0, 0, 0};
    scores.cells[{7, 1, 0}] = {50, 0, 0, 0, 0};  // key 0: not on page 7
    scores.hasBook = true;
    auto* list = dynamic_cast<CWndCltnList1*>(h.Child(cltn, 28250));
    ASSERT_NE(list, nullptr);
    auto rows = [&] {
        std::vector<std::vector<int>> out;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const auto* r = static_cast<const CltnScoreRow*>(list->GetItemData(row));
            std::vector<int> v{r->bracket};
            v.insert(v.end(), std::begin(r->first), std::end(r->first));
            v.insert(v.end(), std::begin(r->second), std::end(r->second));
            v.push_back(r->layoutKind);
            out.push_back(v);
        }
        return out;
    };
    struct Pending {
        int type, page, key, slot;
        int32_t value;
    };
    struct Case {
        int mainPage;
        uint32_t mask;
        Pending pending;
        std::vector<std::vector<int>> rows;
        bool markShown;
    };
    // pending: type, page, key, slot, value
    const std::vector<Case> cases = {
        {2, 0, {2, 1, 3, 2, 12},
         {{0, 10, 20, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
          {3, 5, 6, 7, 8, 0, 0, 0, 5, 0, 0, 2}, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
         true},
        // The page has its fifth slot (bit 1 + 4 x 2): no mark; the pending item of another page
        // changes nothing here.
        {2, 1u << 9, {2, 2, 3, 2, 12},
         {{0, 10, 20, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
          {3, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 2}, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
         false},
        // Page 7: keys 1 to 5, the change is the pending value itself, never the mark.
        {7, 0, {7, 1, 5, 1, 3},
         {{1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7},
          {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, {5, 1, 1, 0, 0, 0, 0, 3, 0, 0, 0, 7}},
         false},
    };
    for (const Case& c : cases) {
        scores.book.slotMask = c.mask;
        scores.book.pendingType = c.pending.type, scores.book.pendingPage = c.pending.page;
        scores.book.pendingKey = c.pending.key, scores.book.pendingSlot = c.pending.slot;
        scores.book.pendingValue = c.pending.value;
        ASSERT_TRUE(h.Run("CLTN_MainPage = " + std::to_string(c.mainPage) + "; CLTN_SubPage = 1; game.changecltnpage()"));
        EXPECT_EQ(rows(), c.rows) << c.mainPage;
        EXPECT_EQ(list->pageType, c.mainPage);
        EXPECT_EQ(list->subPage, 1);
        EXPECT_EQ(list->GetSelIndex(), 0);
        EXPECT_EQ(WindowLogicHarness::Shown(h.Child(cltn, 28275)), c.markShown) << c.mainPage << " mask " << c.mask;
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(cltn, 28251)), std::to_string(scores.scores[c.mainPage]));
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(cltn, 28252)), "300");
    }
}

class CrownRequests : public CollectionWindows {
protected:
    void SetUp() override {
        h.EndProc();
        h.MakeProc(true);
        CollectionWindows::SetUp();
        ASSERT_TRUE(h.Run("WND_CROWN_LIST = 30501"));
        crowns = dynamic_cast<CWndList*>(h.Child(h.Open(30500, "WND_ACHIMNT"), 30501));
        ASSERT_NE(crowns, nullptr);
        for (int id : {4, 6}) {
            ASSERT_TRUE(crowns->AppendItem(kListItemText, ListValue(), 0));
            ASSERT_TRUE(crowns->SetItemData(crowns->GetItemCount() - 1, new CrownRow{id, 0, 0, 1}));
        }
    }
    void TearDown() override { stage_test::SeamAnswers().clear(); }
    std::vector<std::string> Sent() { return window_logic_test::TakeSentHex(capture); }
    stage_test::RequestCapture capture;
    CWndList* crowns = nullptr;
};

// game.equipcrown: the selected crown is worn when owned and not worn already; another value takes
// off a worn crown; game.buycltnslot sends net command 52 with its two values.
TEST_F(CrownRequests, EquipCrownAndBuySlotSendNetCommands) {
    struct Case {
        int owned, worn, selected;
        const char* call;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {1, 0, 1, "game.equipcrown(1)", {"0700" "1600" "31" "06000000"}},
        {1, 6, 1, "game.equipcrown(1)", {}},
        {1, 4, 1, "game.equipcrown(1)", {"0700" "1600" "31" "06000000"}},
        {0, 0, 0, "game.equipcrown(1)", {}},
        {1, 0, -1, "game.equipcrown(1)", {}},
        {1, 4, 0, "game.equipcrown(0)", {"0700" "1600" "31" "00000000"}},
        {1, 0, 0, "game.equipcrown(2)", {}},
    };
    for (const Case& c : cases) {
        stage_test::SeamAnswers()["CrownHas"] = c.owned;
        stage_test::SeamAnswers()["CrownEquipped"] = c.worn;
        if (c.selected >= 0) crowns->SetSel(c.selected, true, true);
        else crowns->SetSel(crowns->GetSelIndex(), false, true);
        ASSERT_TRUE(h.Run(c.call));
        EXPECT_EQ(Sent(), c.sent) << c.call << " owned " << c.owned << " worn " << c.worn << " row " << c.selected;
    }
    ASSERT_TRUE(h.Run("game.buycltnslot(3, 70000)"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0b00" "2f00" "34" "03000000" "70110100"}));
    // game.opencollectionbook: net command 50 once the book has come.
    ASSERT_TRUE(h.Run("game.opencollectionbook()"));
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    scores.hasBook = true;
    ASSERT_TRUE(h.Run("game.opencollectionbook()"));
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    scores.book.requested = true;
    ASSERT_TRUE(h.Run("game.opencollectionbook()"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0700" "1600" "32" "00000000"}));
}

}  // namespace collection_windows_test

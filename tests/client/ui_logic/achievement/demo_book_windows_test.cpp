// The demo's collection book and achievement page with their own window files and scripts: the
// character window's buttons open them, the book asks the server for itself and turns its pages
// and award types, the achievement page lists the chosen types with the points of those done and
// a group's steps.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "client/data/tables/achievement_tables.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/player_object.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace demo_book_windows_test {

namespace ts = testing_support;
using window_logic_test::WindowLogicHarness;

// The windows of a demo window file (its <root> element's content).
std::string DemoWindows(const char* file) {
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/setting/" + file);
    // The outermost pair is wanted, so the opening tag is searched from the front and the closing
    // one from the back. The opening tag must be a bare "<root>" with no attributes.
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    EXPECT_TRUE(open != std::string::npos && close != std::string::npos);
    // The 6 is the length of "<root>". For "<root>ab</root>" open is 0 and close is 8, so the cut
    // starts at 6 and takes 8 - 0 - 6 = 2 characters, "ab".
    return xml.substr(open + 6, close - open - 6);
}
std::string DemoScript(const char* file) { return ts::ReadFile(ts::SourceDir() + "/content/demo/script/" + file); }

// The book as the progression records answer it: the demo character's entries of type 0 page 0.
struct DemoBook : UiProgressionServices {
    // The key is {type, page, key} and the value holds the five slots of that entry. Besides the
    // two entries of type 0 page 0 there is one on type 1, page index 2, which the page turning
    // below has to reach.
    std::map<std::array<int, 3>, std::array<int32_t, 5>> cells{{{0, 0, 1}, {12, 0, 0, 0, 0}}, {{0, 0, 2}, {30, 0, 0, 0, 0}},
                                                               {{1, 2, 0}, {7, 0, 0, 0, 0}}};
    // Indexes 0 and 1 agree with the cells of their types (12 + 30 = 42, and 7), and index 8 is
    // their sum, 49. Change these together with the cells, since the test compares both on the
    // same page.
    int32_t CollectionScore(int index) override { return index == 0 ? 42 : index == 1 ? 7 : index == 8 ? 49 : 0; }
    // The caller must give room for five values. An entry that is not in the map answers false and
    // leaves the slots as they were; the page is expected to show 0 for it.
    bool CollectionCell(int type, int page, int key, int32_t* slots) override {
        const auto it = cells.find({type, page, key});
        if (it == cells.end()) return false;
        std::copy(it->second.begin(), it->second.end(), slots);
        return true;
    }
    // Only the requested flag is set; the rest of the struct stays as the caller passed it. The
    // test still expects opening the window to send its request.
    bool CollectionBook(UiCollectionBook* out) override {
        out->requested = true;
        return true;
    }
};

}  // namespace demo_book_windows_test

using namespace demo_book_windows_test;

TEST(DemoCollectionBook, TheBookButtonOpensTheFirstPageTurnsItAndListsTheAwardsOfAType) {
    WindowLogicHarness h;
    ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
    ASSERT_TRUE(h.LoadWindows(DemoWindows("window_collection.xml")));
    ASSERT_TRUE(h.Run(DemoScript("collection.lua")));
    // A control that shows one of these texts reads "T" and the id, such as "T2991" below.
    for (int id : {2338, 853, 854, 851, 237, 548, 2985, 2986, 2997, 2991}) h.UseText(id);
    TableFixture<CollectionDefine> awards{kCollectionTable};
    // Two awards of type 0 and one of type 1, so the list for every type must hold three rows.
    for (auto [id, type, level, needed] : std::vector<std::array<int, 4>>{{1, 0, 1, 10}, {2, 0, 2, 50}, {3, 1, 1, 5}}) {
        CollectionDefine& a = awards.Add(id);
        a.id = id, a.type = type, a.level = level, a.cltn_value = needed;
    }
    DemoBook book;
    // The registration holds a pointer to the book, so the book is declared first and outlives it.
    UiServiceRegistration<UiProgressionServices> registration{&book};
    stage_test::RequestCapture capture;

    ASSERT_TRUE(h.Run("OnOpenCLTNWnd()"));
    CWndBase* window = h.ui().Wnd().GetWnd(WndHandle(uint32_t(h.Number("WND_CLTN"))));
    ASSERT_NE(window, nullptr);
    // The adjacent literals join into one string, so exactly one request is expected. Its byte 32
    // is hexadecimal for the 50 named in the message.
    EXPECT_EQ(window_logic_test::TakeSentHex(capture), (std::vector<std::string>{"0700" "1600" "32" "00000000"}))
        << "the book is asked for (net command 50)";
    auto* page = dynamic_cast<CWndCltnList1*>(h.Child(window, 61620));
    ASSERT_NE(page, nullptr);
    // Reads the list afresh at each call, giving each row's bracket and first slot, so the same
    // lambda serves after every page turn.
    auto firsts = [&] {
        std::vector<std::array<int, 2>> out;
        for (int row = 0; row < page->GetItemCount(); ++row) {
            const auto* r = static_cast<const CltnScoreRow*>(page->GetItemData(row));
            out.push_back({r->bracket, r->first[0]});
        }
        return out;
    };
    // Brackets 1 and 2 get their 12 and 30 from the cells {0, 0, 1} and {0, 0, 2}; 0, 3 and 4 have
    // no cell and show 0.
    EXPECT_EQ(firsts(), (std::vector<std::array<int, 2>>{{0, 0}, {1, 12}, {2, 30}, {3, 0}, {4, 0}}));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 61622)), "42");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 61624)), "49");
    EXPECT_TRUE(WindowLogicHarness::Shown(h.Child(window, 28275)));
    EXPECT_FALSE(WindowLogicHarness::Enabled(h.Child(window, 61626)));
    // Every award first, the chooser holding the nine types and every type.
    EXPECT_EQ(WindowLogicHarness::ListRows(h.Child(window, 61631)).size(), 10u);
    EXPECT_EQ(dynamic_cast<CWndList*>(h.Child(window, 61650))->GetItemCount(), 3);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 61630)), "T2991");

    // > then page 3: type 1's third page.
    ASSERT_TRUE(h.Run("CollectionTypeNext(0, 61604, 0, 0) CollectionPage(0, 61612, 0, 0)"));
    // Types and pages count from 0, so the third page is subPage 2 and its first row comes from
    // the cell {1, 2, 0}.
    EXPECT_EQ(page->pageType, 1);
    EXPECT_EQ(page->subPage, 2);
    EXPECT_EQ(firsts()[0], (std::array<int, 2>{0, 7}));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 61622)), "7");
    // < twice wraps to the bonus type (keys 1 to 5, never the mark).
    ASSERT_TRUE(h.Run("CollectionTypeBack(0, 61603, 0, 0) CollectionTypeBack(0, 61603, 0, 0)"));
    EXPECT_EQ(page->pageType, 7);
    EXPECT_EQ(firsts().front()[0], 1);
    EXPECT_FALSE(WindowLogicHarness::Shown(h.Child(window, 28275)));

    // The chooser's second row: type 1 (its awards come from the table's type index, which the
    // loader builds: none here).
    CWndBase* chooser = h.Child(window, 61631);
    ASSERT_TRUE(h.Run("CollectionAwardType(" + std::to_string(chooser->handle) + ", 61631, 1, 0)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 61630)), "T853");
    auto* awardList = dynamic_cast<CWndList*>(h.Child(window, 61650));
    EXPECT_EQ(awardList->GetItemCount(), 0);
    // The last row (-1): every type again.
    ASSERT_TRUE(h.Run("CollectionAwardType(" + std::to_string(chooser->handle) + ", 61631, 9, 0)"));
    EXPECT_EQ(awardList->GetItemCount(), 3);

    // The handle is copied while the window still exists, because the next call of the same script
    // function closes it and the pointer must not be used after that.
    const WndHandle handle = window->handle;
    ASSERT_TRUE(h.Run("OnOpenCLTNWnd()"));
    EXPECT_EQ(h.ui().Wnd().GetWnd(handle), nullptr);
    EXPECT_EQ(h.Number("WND_CLTN"), 0);
}

TEST(DemoAchievementPage, TheAchievementButtonListsTheChosenTypesWithThePointsAndAGroupsSteps) {
    WindowLogicHarness h;
    CPlayerObject* own = h.EnterOwnCharacter(1001, "Aster");
    ASSERT_NE(own, nullptr);
    TableFixture<AchievementDefine> achievements{kAchievementTable};
    // Returns the record itself so that the caller can add a description or rule parameters. All
    // records share one main type and differ in their sub type.
    auto add = [&](int id, const char* sub, const char* name, int kind, int points) -> AchievementDefine& {
        AchievementDefine& a = achievements.Add(id);
        a.id = id, a.main_type_text = "Adventure", a.sub_type_text = sub, a.name = name;
        a.rule_type = kind, a.visible = 1, a.ach_points = points;
        return a;
    };
    add(1, "First meetings", "Visiting the Elder", 1, 5).description = "Talk to the elder.";
    add(2, "Gathering", "The First Herb", 2, 5);
    AchievementDefine& group = add(3, "First meetings", "First Steps", 12, 10);
    group.description = "Both.";
    // The parameters of this group are the ids of its steps: 1 is the elder and 2 the herb, and
    // the page lists them in that order.
    group.rule_param[0] = 1, group.rule_param[1] = 2;
    // The type lists are built from the table's records, so this comes after the last record is
    // filled and before the page opens.
    BuildAchievementTypes();
    // This flag makes the elder's achievement count as done, which gives the 5 points and the met
    // first step checked below. The group stays open, so its 10 points are not added.
    own->AsCharObject()->PlayerData()->SetFlag(1, true);
    ASSERT_TRUE(h.LoadWindows(DemoWindows("window_achievement.xml")));
    ASSERT_TRUE(h.Run(DemoScript("achievement.lua")));

    ASSERT_TRUE(h.Run("OnOpenAchiWnd()"));
    CWndBase* page = h.ui().Wnd().GetWnd(WndHandle(uint32_t(h.Number("WND_ACH_PAGE"))));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(h.Number("WND_ACHIMNT"), 0) << "made over the crown page";
    EXPECT_EQ(WindowLogicHarness::ListRows(h.Child(page, 61710)), std::vector<std::string>{"Adventure"});
    // Two records share "First meetings", yet it is listed once. The first main and sub type are
    // already chosen when the page opens.
    EXPECT_EQ(WindowLogicHarness::ListRows(h.Child(page, 61711)), (std::vector<std::string>{"First meetings", "Gathering"}));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(page, 61702)), "Adventure");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(page, 61703)), "First meetings");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(page, 61705)), "5");
    auto* list = dynamic_cast<CWndList*>(h.Child(page, 61720));
    // The elder and the group belong to the chosen sub type; the herb is under "Gathering".
    ASSERT_EQ(list->GetItemCount(), 2);
    // The group's row: its text and its two steps, the elder's done.
    int groupRow = -1;
    // The row is looked up by achievement id, so the test does not depend on the list's order. If
    // the id is missing, groupRow stays -1 and the next check stops the test.
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (static_cast<const AchRow*>(list->GetItemData(row))->achievementId == 3) groupRow = row;
    ASSERT_GE(groupRow, 0);
    // The script handler is called directly, without a mouse click, so the test selects the row
    // itself first.
    list->SetSel(groupRow, true, false);
    ASSERT_TRUE(h.Run("AchievementRowClicked(" + std::to_string(list->handle) + ", 61720, " + std::to_string(groupRow) + ", 0)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(page, 61721)), "Both.");
    EXPECT_EQ(WindowLogicHarness::ListRows(h.Child(page, 61722)),
              (std::vector<std::string>{"Visiting the Elder", "The First Herb"}));
    const auto* step = static_cast<const AchCondRow*>(dynamic_cast<CWndList*>(h.Child(page, 61722))->GetItemData(0));
    EXPECT_EQ(step->met, 1);
    // The second sub type.
    CWndBase* subs = h.Child(page, 61711);
    ASSERT_TRUE(h.Run("AchievementSubType(" + std::to_string(subs->handle) + ", 61711, 1, 0)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(page, 61703)), "Gathering");
    // The same list control is refilled for the new sub type, and only the herb remains.
    EXPECT_EQ(list->GetItemCount(), 1);
    // Crowns leaves the page; the crown page stays.
    ASSERT_TRUE(h.Run("AchievementPageClose()"));
    EXPECT_EQ(h.Number("WND_ACH_PAGE"), 0);
    EXPECT_NE(h.ui().Wnd().GetWnd(WndHandle(uint32_t(h.Number("WND_ACHIMNT")))), nullptr);
    BuildAchievementTypes();
}

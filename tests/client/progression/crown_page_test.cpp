// The achievement window's crown page over the real crown records as the messages fill them
// (message 2's owned set and worn crown, event code 56 winning and losing crowns, from the local
// server's encoders): the crown list's rows with their owned, new and worn marks, hidden crowns
// and the first missing record ending the list, the selection kept over a refill, a clicked
// crown seen, the panel and the prestige list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/progression/collection/collection_records.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/progression/own_crown_messages.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace crown_page_test {

using stage_test::FeatureFixture;

constexpr auto CrownPageEvents = own_crown_messages::OwnEvents;
constexpr auto CrownPageSelf = own_crown_messages::OwnSelfAppear;

// Crown records 1 to 5 (3 hidden) and 7 after the gap at 6, named by the sheet; Prestige levels
// 1 to 3; the achievement window with the crown list, the prestige list and the panel's four
// texts, whose ids the window script's globals hold; the window script's two page refreshes,
// as the demo writes them. The own character owns crowns 1 and 2 and wears 1.
class CrownPage : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.LoadStrings({{2913, "Worn"}}));
        f.WriteFile("crown_sheet.xml",
                    "<root><sheetstring id=\"1090000001\" text1=\"Newcomer\"/>"
                    "<sheetstring id=\"1090000002\" text1=\"Slime Tamer\"/></root>\n");
        ASSERT_TRUE(LoadSheetFile((f.folder() / "crown_sheet.xml").c_str(), 2));
        ASSERT_TRUE(f.LoadTable(kCrownTable, LoadCrownTable,
                                R"(<crown id="1" prestige="10"/><crown id="2" prestige="20"/>)"
                                R"(<crown id="3" prestige="30" hide="1"/><crown id="4" prestige="5"/>)"
                                R"(<crown id="5" prestige="7"/><crown id="7" prestige="40"/>)"));
        ASSERT_TRUE(own_crown_messages::LoadPrestigeLevels(f));
        ASSERT_TRUE(f.LoadWindows(
            R"(<window id="30500" class="1" style="1" range="0,0,500,400"><child>30501</child><child>30502</child>)"
            R"(<child>30503</child><child>30504</child><child>30505</child><child>30506</child></window>)"
            R"(<window id="30501" class="0x6009" style="0x4000001" range="0,0,460,200" cols="1" rows="5"/>)"
            R"(<window id="30502" class="0x8009" style="0x4000001" range="0,200,460,100" cols="1" rows="5"/>)"
            R"(<window id="30503" class="2" style="1" range="0,300,200,16"/>)"
            R"(<window id="30504" class="2" style="1" range="0,320,100,16"/>)"
            R"(<window id="30505" class="2" style="1" range="100,320,100,16"/>)"
            R"(<window id="30506" class="2" style="1" range="0,340,100,16"/>)"));
        ASSERT_TRUE(f.Run("WND_CROWN_LIST = 30501 WND_PRESTIGE_LIST = 30502 WNDID_EQUIP_CROWN = 30503 "
                          "WNDID_PREST_VALUE1 = 30504 WNDID_PREST_VALUE2 = 30505 WNDID_OWN_CROWN_NUM = 30506 "
                          "CROWN_OWNED_ONLY = 0 "
                          "function UpdateCrownPage() game.updatecrownwnd(CROWN_OWNED_ONLY) end "
                          "function UpdatePrestigePage() game.updateprestwnd() end"));
        page = f.Open(30500, "WND_ACHIMNT");
        ASSERT_NE(page, nullptr);
        ASSERT_NO_FATAL_FAILURE(own_crown_messages::PlaceOwnCrownCharacter(f, sprites));
        f.Receive(CrownPageSelf("06", 1));  // bits 1 and 2: crowns 1 and 2
    }
    void TearDown() override {
        f.EndProc();
        sprites.DeleteAll();
        FreeAllThings();
    }
    CWndCrownList* List() { return dynamic_cast<CWndCrownList*>(f.ui().Wnd().FindChild(page->handle, 30501)); }
    // The list's rows as "id" with "w" worn, "n" new and "o" owned; the selected row in brackets.
    std::string Rows() {
        CWndCrownList* list = List();
        if (!list) return "no list";
        std::string out;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const auto* r = static_cast<const CrownRow*>(list->GetItemData(row));
            std::string cell = r ? std::to_string(r->id) + (r->equipped ? "w" : "") + (r->isNew ? "n" : "") +
                                       (r->owned ? "o" : "")
                                 : "?";
            if (row == list->GetSelIndex()) cell = "[" + cell + "]";
            out += (out.empty() ? "" : " ") + cell;
        }
        return out;
    }
    std::string Panel() {
        std::string out;
        for (int id = 30503; id <= 30506; ++id) {
            auto* text = dynamic_cast<CWndStatic*>(f.ui().Wnd().FindChild(page->handle, id));
            out += std::string(out.empty() ? "" : "|") + (text && text->text ? text->text : "?");
        }
        return out;
    }
    CCrownData& crowns() { return f.progression().crowns; }

    FeatureFixture f;
    CSpriteManager sprites;
    CWndBase* page = nullptr;
};

// Crown 4 won after entering is new, the crowns owned at login are not; the hidden crown 3 is left
// out, and crown 7 after the missing record 6 never shows.
TEST_F(CrownPage, TheListShowsTheCrownsWithTheirMarksUpToTheFirstMissingRecord) {
    f.Receive(CrownPageEvents({{56, 4, 1}}));  // the window script refreshes the page
    EXPECT_EQ(Rows(), "[1wo] 2o 4no 5");
    EXPECT_EQ(Panel(), "Newcomer|35|35|3") << "worn crown, prestige value twice, crowns owned";
    ASSERT_TRUE(f.Run("game.updatecrownwnd(1)"));
    EXPECT_EQ(Rows(), "[1wo] 2o 4no") << "owned crowns only";
    f.Receive(CrownPageEvents({{57, 2, 1}}));  // crown 2 put on: the window script refreshes the whole list
    EXPECT_EQ(Rows(), "[1o] 2wo 4no 5");
    EXPECT_EQ(Panel(), "Slime Tamer|35|35|3");
}

// A refill keeps the selected crown selected where it moved to; once it is gone, the same index
// stays selected, at most the last row.
TEST_F(CrownPage, TheSelectionFollowsItsCrownAndElseKeepsItsPlace) {
    ASSERT_TRUE(f.Run("CROWN_OWNED_ONLY = 1"));
    f.Receive(CrownPageEvents({{56, 4, 1}}));
    ASSERT_EQ(Rows(), "[1wo] 2o 4no");
    List()->SetSel(2, true, true);
    f.Receive(CrownPageEvents({{56, 1, 0}}));
    EXPECT_EQ(Rows(), "2o [4no]") << "crown 4 moved up a row";
    f.Receive(CrownPageEvents({{56, 4, 0}}));
    EXPECT_EQ(Rows(), "[2o]") << "index 1 is past the last row";
    f.Receive(CrownPageEvents({{56, 2, 0}}));
    EXPECT_EQ(Rows(), "") << "no crown owned";
}

// A click on a new crown's row takes its new mark away here and in the records (a refill keeps it
// away); a crown not owned stays as it is.
TEST_F(CrownPage, AClickedCrownIsSeen) {
    f.Receive(CrownPageEvents({{56, 4, 1}}));
    ASSERT_EQ(Rows(), "[1wo] 2o 4no 5");
    ASSERT_TRUE(f.Run("game.clickcrown(3)"));
    EXPECT_EQ(Rows(), "[1wo] 2o 4no 5");
    EXPECT_FALSE(crowns().IsSeen(5));
    ASSERT_TRUE(f.Run("game.clickcrown(2)"));
    EXPECT_EQ(Rows(), "[1wo] 2o 4o 5");
    EXPECT_FALSE(crowns().IsNew(4));
    ASSERT_TRUE(f.Run("game.updatecrownwnd(0)"));
    EXPECT_EQ(Rows(), "[1wo] 2o 4o 5");
    ASSERT_TRUE(f.Run("game.clickcrown(-1) game.clickcrown(99)"));
    EXPECT_EQ(Rows(), "[1wo] 2o 4o 5");
}

// The prestige list: one row per Prestige record with the record's value, its id and the level
// reached (30 points: level 2), row 0 selected.
TEST_F(CrownPage, ThePrestigeListHasARowPerLevelWithTheLevelReached) {
    ASSERT_TRUE(f.Run("game.updateprestwnd()"));
    auto* list = dynamic_cast<CWndPrestigeList*>(f.ui().Wnd().FindChild(page->handle, 30502));
    ASSERT_NE(list, nullptr);
    std::string rows;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const auto* r = static_cast<const PrestigeRow*>(list->GetItemData(row));
        rows += r ? std::to_string(r->unused) + "/" + std::to_string(r->id) + "/" + std::to_string(r->value) + " " : "? ";
    }
    EXPECT_EQ(rows, "10/1/2 30/2/2 60/3/2 ");
    EXPECT_EQ(list->GetSelIndex(), 0);
    EXPECT_EQ(Panel(), "Newcomer|30|30|2");
}

}  // namespace crown_page_test

// The achievement window's achievement page over fixture achievements: the page's type texts and
// list, the selected achievement's tip and new mark, a group achievement's condition rows (hidden
// ones and quests without a record left out, each row holding its own sub-achievement), and the
// type lists of the page choosers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/player_object.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace achievement_windows_test {

using window_logic_test::WindowLogicHarness;

// The lists of classes 0x7009 and 0x9009 hold the AchRow and AchCondRow rows that the tests cast
// to. Controls 30606 and 30607 are plain lists for the type choosers.
constexpr const char* kAchievementWindow = R"(window 30600 size=500,400
  controls 30601-30602 class=2 at=0,0 size=100,16 step=110,0
  controls 30603 class=0x7009 style=0x4000001 at=0,20 size=480,150 cols=1 rows=5
  controls 30604 class=2 at=0,180 size=480,16
  controls 30605 class=0x9009 style=0x4000001 at=0,200 size=480,100 cols=1 rows=5
  controls 30606-30607 class=9 style=0x4000001 at=0,310 size=100,60 step=110,0 cols=1 rows=3
  controls 30608 class=2 at=230,310 size=60,16
)";

// The types are built from the records, and built again (to nothing) once they are gone.
struct TypesBuiltFromRecords {
    ~TypesBuiltFromRecords() { BuildAchievementTypes(); }
};

class AchievementPage : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(kAchievementWindow));
        own = h.EnterOwnCharacter(1001, "Aster");
        ASSERT_NE(own, nullptr);
        Add(1, "Battle", "Hunts", "First blood", 1).description = "Defeat a slime.";
        AchievementDefine& group = Add(2, "Battle", "Hunts", "Herbalist", 12);
        group.description = "Every step of the herb trail.";
        // Parameters of the group (rule type 12) name its sub-achievements. Of 3, 4, 5, 7, 0, 6
        // only 3 and 5 become rows: 4 is not visible, 7 points to quest 701, which has no record,
        // and the 0 ends the list before 6.
        const int steps[] = {3, 4, 5, 7, 0, 6};
        for (size_t k = 0; k < std::size(steps); ++k) group.rule_param[k] = steps[k];
        Add(3, "Trail", "Steps", "Pick sage", 1);
        Add(4, "Trail", "Steps", "Pick thistle", 1).visible = 0;
        // For rule type 19 the first parameter is a quest id, and the condition row shows that
        // quest's name, "Lost lamb", rather than "Quest step".
        Add(5, "Trail", "Steps", "Quest step", 19).rule_param[0] = 700;
        Add(7, "Trail", "Steps", "Missing quest", 19).rule_param[0] = 701;
        Add(6, "Trail", "Steps", "After the end", 1);
        Add(8, "Crafts", "Cooking", "Soup", 1);
        quests.Add(700).name = "Lost lamb";
        // Must follow the last Add, since the type lists come from the records. The main types get
        // the indices Battle 0, Trail 1 and Crafts 2, which the tests select by.
        BuildAchievementTypes();
        // The page finds its controls through these script globals, so they are set before the
        // first refresh.
        ASSERT_TRUE(h.Run("ACHIEVEMENT_MAIN_RES_ID = 30601; ACHIEVEMENT_SUB_RES_ID = 30602; WND_ACH_LIST = 30603; "
                          "ACHIEVEMENT_TIP_RES_ID = 30604; ACHIEVEMENT_CONDLIST_RES_ID = 30605; ACHIEVEMENT_POINTS_RES_ID = 30608"));
        page = h.Open(30600, "WND_ACHIMNT");
        ASSERT_NE(page, nullptr);
    }
    // Fills the fields common to all the fixtures and makes the record visible. The returned
    // reference lets the caller set a description, parameters or visibility on top.
    AchievementDefine& Add(int id, const char* mainType, const char* subType, const char* name, int kind) {
        AchievementDefine& a = achievements.Add(id);
        a.id = id, a.main_type_text = mainType, a.sub_type_text = subType, a.name = name;
        a.rule_type = kind, a.visible = 1;
        return a;
    }
    CWndList* List(int id) { return dynamic_cast<CWndList*>(h.Child(page, id)); }
    std::string Text(int id) { return WindowLogicHarness::ControlText(h.Child(page, id)); }

    WindowLogicHarness h;
    CPlayerObject* own = nullptr;
    // Declared before the two tables, so its destructor runs after theirs. The rebuild then finds
    // no fixture records and leaves no types pointing at them.
    TypesBuiltFromRecords types;
    TableFixture<AchievementDefine> achievements{kAchievementTable};
    TableFixture<QuestDefine> quests{kQuestTable};
    CWndBase* page = nullptr;
};

TEST_F(AchievementPage, PageListsItsAchievementsAndTheGroupsConditions) {
    CPlayerData* data = own->AsCharObject()->PlayerData();
    ASSERT_NE(data, nullptr);
    data->SetAchievementNewMark(2, 1);
    // Marks achievement 5 as done, which counts its points and also makes the group's condition
    // for it met.
    data->SetFlag(5, true);
    // The points: those of every achievement done (5 and 8), whatever page is shown.
    for (auto [id, points] : {std::pair{5, 15}, std::pair{8, 30}, std::pair{1, 1000}})  // 1 is not done
        const_cast<AchievementDefine*>(datas::GetAchievementData(id))->ach_points = points;
    // Achievements 5 and 8 are done, so the total is 15 + 30 = 45. The 1000 points of achievement
    // 1 would show up at once if undone ones were counted.
    data->SetFlag(8, true);
    ASSERT_TRUE(h.Run("ACHIEVEMENT_SELECTED_MAIN_TYPE = 0; ACHIEVEMENT_SELECTED_SUB_TYPE = 0; game.updateachwnd()"));
    EXPECT_EQ(Text(30608), "45");
    EXPECT_EQ(Text(30601), "Battle");
    EXPECT_EQ(Text(30602), "Hunts");
    CWndList* list = List(30603);
    ASSERT_EQ(list->GetItemCount(), 2);
    // Row 1 is achievement 2, the one given the new mark above.
    EXPECT_EQ(static_cast<const AchRow*>(list->GetItemData(1))->isNew, 1);
    // After the refresh the tip belongs to the first row. That achievement is no group, so the
    // condition list stays empty.
    EXPECT_EQ(Text(30604), "Defeat a slime.");
    EXPECT_EQ(List(30605)->GetItemCount(), 0);

    list->SetSel(1, true, true);
    ASSERT_TRUE(h.Run("game.updateachtip()"));
    EXPECT_EQ(Text(30604), "Every step of the herb trail.");
    // Showing the tip clears the new mark in both places, in the list row and in the player's
    // data.
    EXPECT_EQ(static_cast<const AchRow*>(list->GetItemData(1))->isNew, 0);
    EXPECT_EQ(data->GetAchievementNewMark(2), 0);
    CWndList* conditions = List(30605);
    EXPECT_EQ(WindowLogicHarness::ListRows(conditions), (std::vector<std::string>{"Pick sage", "Lost lamb"}));
    std::vector<std::pair<int, int>> rows;
    for (int row = 0; row < conditions->GetItemCount(); ++row) {
        const auto* r = static_cast<const AchCondRow*>(conditions->GetItemData(row));
        rows.emplace_back(r->met, r->achievementId);
    }
    // Each pair is the met state and the sub-achievement id. The second row is labelled with quest
    // 700's name but still carries achievement 5, whose flag was set.
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 3}, {1, 5}}));

    // The stage's deferred refresh fills the page again from the selected types.
    ASSERT_TRUE(h.Run("ACHIEVEMENT_SELECTED_MAIN_TYPE = 2"));
    // Only the main type was changed, so sub type 0 now means Cooking under Crafts. Its one
    // achievement, Soup, has no description, which is why the tip is empty.
    CStageProc::RefreshAchievementWnd();
    EXPECT_EQ(Text(30601), "Crafts");
    EXPECT_EQ(Text(30602), "Cooking");
    EXPECT_EQ(List(30603)->GetItemCount(), 1);
    EXPECT_EQ(Text(30604), "");
}

TEST_F(AchievementPage, TypeListsNameTheTypesWithTheirIndices) {
    const uint32_t mains = List(30606)->handle, subs = List(30607)->handle;
    // The second call for the sub types passes 7, which is no main type. The list keeps the rows
    // of the call with 1, as the check below shows.
    ASSERT_TRUE(h.Run("game.updatemaintypepoplist(" + std::to_string(mains) + "); game.updatesubtypepoplist(" +
                      std::to_string(subs) + ", 1); game.updatesubtypepoplist(" + std::to_string(subs) + ", 7)"));
    EXPECT_EQ(WindowLogicHarness::ListRows(List(30606)), (std::vector<std::string>{"Battle", "Trail", "Crafts"}));
    // Five records share Trail and Steps, yet the sub type is listed once.
    EXPECT_EQ(WindowLogicHarness::ListRows(List(30607)), (std::vector<std::string>{"Steps"}));
    std::vector<uint32_t> values;
    for (int row = 0; row < List(30606)->GetItemCount(); ++row) values.push_back(List(30606)->GetItem(row)->appValue);
    // Each row's value is the index of its main type, the same number that
    // ACHIEVEMENT_SELECTED_MAIN_TYPE takes.
    EXPECT_EQ(values, (std::vector<uint32_t>{0, 1, 2}));
}

}  // namespace achievement_windows_test

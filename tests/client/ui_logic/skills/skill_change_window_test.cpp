// The skill-change window as event code 10 opens it and game.initchangeskills fills it: the active
// skills valued by kind with the selected one's details live, the page's skills filtered by the
// exclusive kind and by the special kinds 32-34, the page group, the cost item's line, and the
// window closed and forgotten with the map's windows.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/skills/skill_change_window.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace skill_change_window_test {

using window_logic_test::WindowLogicHarness;

const char* const kChangeWindow = R"(window 12180 size=500,300 at=10,10
  controls 27672-27680 class=5 at=0,0 size=20,20 step=22,0
  controls 12185 class=2 at=0,30 size=100,16
  controls 12187 class=2 at=110,30 size=40,16
  controls 12184 class=7 at=0,50 size=100,8
  controls 12194 class=5 style=0x700001 at=0,70 size=20,20
  controls 12195-12197 class=5 style=0x300001 at=22,70 size=20,20 step=22,0
  controls 12198 class=5 style=0xB00001 at=88,70 size=20,20
  controls 12203-12214 class=5 at=0,100 size=20,20 step=22,0
  controls 12200 class=2 at=0,130 size=100,16
  controls 12202 class=2 at=110,130 size=40,16
  controls 12199 class=7 at=0,150 size=100,8
  controls 36010 class=2 at=0,170 size=300,16
)";

std::string ChangeWindow() {
    std::string d;
    for (int id = 501; id <= 536; ++id) d += "icon id=" + std::to_string(id) + " dir=wnd normal=a\n";
    return d + kChangeWindow;
}

constexpr int kSkillIconBase = 500;

class SkillChangeWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(ChangeWindow()));
        h.EnterOwnCharacter(1001, "Aster");
        for (int kind = 1; kind <= 36; ++kind) {
            names.push_back("skill" + std::to_string(kind));
            h.AddSkillRecord(kind, names.back().c_str(), uint32_t(kSkillIconBase + kind));
        }
        h.UseText(715, {"%s"});
        h.UseText(716);
        h.Run("WND_SKILLS_CHANGE_X = -1; WND_SKILLS_CHANGE_Y = -1");
    }
    // The active skills (kind, level) in slots 0.., the page-1 entries from entry 6 on.
    void SetSkills(std::vector<std::pair<int, int>> active, std::vector<int> inactive) {
        auto& list = h.stage().Events().skills;
        for (size_t i = 0; i < list.size(); ++i) {
            list[i] = {};
            if (i < active.size()) list[i] = {uint8_t(active[i].first), uint16_t(active[i].second), 7, 40, true};
        }
        CPlayerData* data = h.stage().OwnCharacter()->AsCharObject()->PlayerData();
        for (size_t k = 0; k < inactive.size(); ++k) {
            LifeSkillEntry entry{uint8_t(inactive[k]), uint16_t(10 + k), {}, 0};
            entry.more[2] = uint8_t(k), entry.more[6] = 20;
            data->SetLifeSkill(6 + int(k), entry);
        }
    }
    CWndBase* Open() {
        h.stage().Events().OnEventSkillChange(nullptr, 4242, 0);
        CWndManagerEx& windows = h.ui().Wnd();
        return windows.GetWnd(h.stage().Events().skillChangeWnd);
    }
    std::vector<int> Icons(CWndBase* window, int first, int count) {
        std::vector<int> kinds;
        for (int p = 0; p < count; ++p) {
            const int icon = h.ControlIcon(h.Child(window, first + p));
            kinds.push_back(icon > kSkillIconBase ? icon - kSkillIconBase : 0);
        }
        return kinds;
    }
    std::string Shown(CWndBase* window, int id) {
        auto* text = dynamic_cast<CWndStatic*>(h.Child(window, id));
        return text ? text->ShownText() : "<none>";
    }
    std::string Fill(CWndBase* window, int active, int pagePosition, int page) {
        return "game.initchangeskills(" + std::to_string(window->handle) + ", " + std::to_string(active) + ", " +
               std::to_string(pagePosition) + ", " + std::to_string(page) + ")";
    }

    WindowLogicHarness h;
    std::list<std::string> names;
};

// Event 10 makes the window once (remembering the cost item of the first event), places it at
// the default globals when none are set, sets its globals and fills it with nothing selected;
// closing it with the map's windows forgets it and its cost item.
TEST_F(SkillChangeWindow, EventTenOpensOnceAndTheMapChangeClosesIt) {
    SetSkills({{1, 3}, {5, 4}}, {2, 3});
    CWndBase* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->definitionId, 12180);
    EXPECT_EQ(h.stage().Events().skillChangeValue, 4242u);
    EXPECT_EQ(h.Number("WND_SKILLS_CHANGE"), double(window->handle));
    EXPECT_EQ(h.Number("WND_SKILLS_CHANGE_X"), 523);
    EXPECT_EQ(h.Number("WND_SKILLS_CHANGE_Y"), 129);
    EXPECT_EQ(h.Number("WND_NEW_SKILLS_TYPE"), 1);
    EXPECT_EQ(Icons(window, 27672, 3), (std::vector<int>{1, 5, 0}));
    EXPECT_EQ(Icons(window, 12203, 3), (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 12185)), "skill1");

    h.Run("WND_SKILLS_CHANGE_X = 40; WND_SKILLS_CHANGE_Y = 50; WND_NEW_SKILLS_TYPE = 3");
    h.stage().Events().OnEventSkillChange(nullptr, 99, 0);
    EXPECT_EQ(h.ui().Wnd().GetWnd(h.stage().Events().skillChangeWnd), window);
    EXPECT_EQ(h.stage().Events().skillChangeValue, 4242u);
    EXPECT_EQ(window->left, 40);
    EXPECT_EQ(window->top, 50);
    EXPECT_EQ(h.Number("WND_NEW_SKILLS_TYPE"), 1);

    const WndHandle handle = window->handle;  // the window goes with the closing
    h.stage().CloseSkillChangeWnd();
    EXPECT_EQ(h.ui().Wnd().GetWnd(handle), nullptr);
    EXPECT_EQ(h.stage().Events().skillChangeWnd, 0u);
    EXPECT_EQ(h.stage().Events().skillChangeValue, 0u);
}

// The active buttons hold their kinds; the selected one's level follows the proc's value without
// a refill; the page group shows the page; the page's skills skip a kind whose exclusive kind is
// another active skill, and a special selection (kinds 32-34) offers special kinds only; an
// active position without a skill clears the details.
TEST_F(SkillChangeWindow, FillFiltersThePageBySelectionAndExclusiveKinds) {
    CWndBase* window = Open();
    ASSERT_NE(window, nullptr);
    SetSkills({{1, 3}, {5, 4}, {32, 2}}, {34, 19, 32, 17, 18});
    const_cast<SkillDefine*>(datas::GetSkillData(18))->exclusive1 = 5;   // 5 is active: 18 left out
    const_cast<SkillDefine*>(datas::GetSkillData(17))->exclusive1 = 1;   // 1 is the selection: kept
    ASSERT_TRUE(h.Run(Fill(window, 0, 1, 3)));
    EXPECT_EQ(Icons(window, 27672, 4), (std::vector<int>{1, 5, 32, 0}));
    EXPECT_EQ(WindowLogicHarness::UserValue(h.Child(window, 27673)), 5u);
    EXPECT_EQ(h.Child(window, 12194)->GetRadioIndex(), 2);
    EXPECT_EQ(Icons(window, 12203, 4), (std::vector<int>{19, 32, 17, 0}));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 12200)), "skill32");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 12202)), "12");
    auto* pageBar = dynamic_cast<CWndProgress*>(h.Child(window, 12199));
    EXPECT_EQ(pageBar->value, 2u);
    EXPECT_EQ(pageBar->maximum, 20u);
    EXPECT_EQ(Shown(window, 12187), "3");
    h.stage().Events().skills[0].id = 8;
    EXPECT_EQ(Shown(window, 12187), "8");

    // The special selection: page 3 offers 32 only (19 and 17 are no special kinds).
    ASSERT_TRUE(h.Run(Fill(window, 2, 0, 3)));
    EXPECT_EQ(Icons(window, 12203, 3), (std::vector<int>{32, 0, 0}));
    // Page 1 offers 34 only; nothing selected in the active row clears its details.
    ASSERT_TRUE(h.Run(Fill(window, 7, 0, 1)));
    EXPECT_EQ(Icons(window, 12203, 2), (std::vector<int>{34, 0}));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 12185)), "");
    EXPECT_EQ(Shown(window, 12187), "");
}

// The cost line: text 715 with the cost item's name, text 716 without a cost item; a handle that
// is no text control changes nothing.
TEST_F(SkillChangeWindow, CostItemLine) {
    ItemDefine& herb = h.AddItemRecord(4242, 1);
    herb.name = "Herb";
    CWndBase* window = Open();
    ASSERT_NE(window, nullptr);
    CWndBase* line = h.Child(window, 36010);
    ASSERT_TRUE(h.Run("game.setchangeskillcostitem(" + std::to_string(line->handle) + ")"));
    EXPECT_EQ(WindowLogicHarness::ControlText(line), "T715[Herb]");
    h.stage().Events().skillChangeValue = 0;
    ASSERT_TRUE(h.Run("game.setchangeskillcostitem(" + std::to_string(line->handle) + ")"));
    EXPECT_EQ(WindowLogicHarness::ControlText(line), "T716");
    ASSERT_TRUE(h.Run("game.setchangeskillcostitem(" + std::to_string(window->handle) + ")"));
    ASSERT_TRUE(h.Run("game.setchangeskillcostitem(123456)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(line), "T716");
}

}  // namespace skill_change_window_test

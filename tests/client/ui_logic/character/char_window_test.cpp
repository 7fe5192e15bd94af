// The character window: the level line past level 400, the bars and numbers following the own
// character's values without a refill (experience in 64 bits) and reading nothing once the proc
// ended, and the life-skill rows shown, hidden and marked by level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace char_window_test {

using window_logic_test::WindowLogicHarness;

const char* const kCharWindow = R"(window 9700 size=400,400
  controls 166 class=2 at=0,0 size=100,16
  controls 262 class=2 at=110,0 size=60,16
  controls 159-162 class=7 at=0,20 size=100,8 step=0,10
  controls 376-377 class=2 at=0,70 size=100,16 step=0,18
  controls 850-851 class=2 at=0,110 size=60,16 step=62,0
  controls 852 class=7 at=130,110 size=60,8
  controls 853 class=2 at=200,110 size=60,16
  controls 358-371 class=2 at=0,130 size=40,16 step=0,18
  controls 318-329 class=2 at=200,0 size=60,16 step=0,18
  controls 330-335 class=7 at=270,0 size=60,8 step=0,18
  controls 27663-27671 class=2 at=200,220 size=60,16 step=0,18
  controls 27775-27777 class=2 at=270,220 size=16,16 step=0,18
)";

class CharWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(kCharWindow));
        own = h.EnterOwnCharacter(1001, "Aster");
        ASSERT_NE(own, nullptr);
        h.AddSkillRecord(3, "Mining");
        h.AddSkillRecord(14, "Tailoring");
        wnd = h.Open(9700, "WND_CHAR_INFO");
        ASSERT_NE(wnd, nullptr);
    }
    CWndProgress* Bar(int id) { return dynamic_cast<CWndProgress*>(h.Child(wnd, id)); }
    std::string Shown(int id) {
        auto* text = dynamic_cast<CWndStatic*>(h.Child(wnd, id));
        return text ? text->ShownText() : "<none>";
    }
    OwnMirror& Mirror() { return h.stage().Attributes().ownMirror; }

    WindowLogicHarness h;
    CPlayerObject* own = nullptr;
    CWndBase* wnd = nullptr;
};

// The level line: "PLV n" counts past 400 only with the second-levels state bit.
TEST_F(CharWindow, LevelLineCountsPast400WithTheStateBit) {
    struct Case {
        int32_t level;
        bool secondLevels;
        const char* line;
    };
    const Case cases[] = {
        {401, true, "PLV 1"}, {401, false, "LV 401"}, {400, true, "LV 400"}, {1, false, "LV 1"}, {650, true, "PLV 250"},
    };
    for (const Case& c : cases) {
        own->level = c.level;
        own->stateWord1 = c.secondLevels ? 0x2000000u : 0u;
        h.side().InitCharInfoWnd();
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(wnd, 262)), c.line) << c.level << " " << c.secondLevels;
    }
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(wnd, 166)), "Aster");
}

// The bars and numbers follow the own character's values as they change, experience beyond 32
// bits and the rank bar included; after the proc ends their references name nothing.
TEST_F(CharWindow, BoundValuesFollowTheCharacterAndEndWithTheProc) {
    own->attrCode3 = 80;
    Mirror().hp = 50, Mirror().maxHp = 200, Mirror().mp = 10, Mirror().maxMp = 80;
    Mirror().experienceLow = 0x100000000ull, Mirror().experienceHigh = 0x300000000ull;
    Mirror().experience = 0x180000000ull;
    Mirror().attribute51 = 4;
    Mirror().attribute49 = 150, Mirror().attribute50 = 100, Mirror().attribute52 = 400;
    Mirror().statCurrent[3] = -7;
    h.UseText(1703);
    h.side().InitCharInfoWnd();
    for (int id : {159, 160, 161, 852}) Bar(id)->Process();
    EXPECT_EQ(Bar(852)->minimum, 100u);
    EXPECT_EQ(Bar(852)->maximum, 400u);
    EXPECT_EQ(Bar(852)->value, 150u);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(wnd, 853)), "T1703");
    EXPECT_EQ(Bar(159)->minimum, 0x100000000ull);
    EXPECT_EQ(Bar(159)->maximum, 0x300000000ull);
    EXPECT_EQ(Bar(159)->value, 0x180000000ull);
    EXPECT_EQ(Bar(160)->value, 50u);
    EXPECT_EQ(Bar(160)->maximum, 200u);
    EXPECT_EQ(Bar(161)->value, 10u);
    EXPECT_EQ(Shown(851), "4");
    EXPECT_EQ(Shown(361), "-7");

    Mirror().hp = 120, Mirror().maxHp = 300;
    Mirror().experience = 0x2FFFFFFFFull;
    Mirror().attribute51 = 5;
    Mirror().statCurrent[3] = 12;
    Mirror().attribute49 = 380, Mirror().attribute52 = 900;
    for (int id : {159, 160, 852}) Bar(id)->Process();
    EXPECT_EQ(Bar(852)->value, 380u);
    EXPECT_EQ(Bar(852)->maximum, 900u);
    EXPECT_EQ(Bar(159)->value, 0x2FFFFFFFFull);
    EXPECT_EQ(Bar(160)->value, 120u);
    EXPECT_EQ(Bar(160)->maximum, 300u);
    EXPECT_EQ(Shown(851), "5");
    EXPECT_EQ(Shown(361), "12");

    // The proc's end takes its windows; every reference they held names nothing any more.
    const std::vector<uint32_t> tokens = {Bar(159)->valueBinding, Bar(159)->maxBinding, Bar(160)->valueBinding,
                                          Bar(852)->valueBinding, Bar(852)->maxBinding,
                                          dynamic_cast<CWndStatic*>(h.Child(wnd, 851))->value};
    h.EndProc();
    for (uint32_t token : tokens) {
        EXPECT_NE(token, 0u);
        EXPECT_EQ(GetScriptRefs().ResolveAny(token, ScriptRefKind::BoundNumber), nullptr);
    }
}

// Without a second resource (its maximum 0) its bar shows 0 of 0 and follows nothing.
TEST_F(CharWindow, NoSecondResourceLeavesItsBarEmpty) {
    own->attrCode3 = 0;
    Mirror().mp = 10, Mirror().maxMp = 1;
    h.side().InitCharInfoWnd();
    Bar(161)->Process();
    EXPECT_EQ(Bar(161)->value, 0u);
    EXPECT_EQ(Bar(161)->maximum, 0u);
}

// The life-skill rows: a skill of level 1-9 shows its name, live level and bar in its display
// row; level 0 or above 9 hides the row; rows 6-8 hide their mark while the skill is above 5.
TEST_F(CharWindow, LifeSkillRowsByLevel) {
    struct Case {
        const char* what;
        int slot, kind, level;
        std::vector<int> shown, hidden;
    };
    const Case cases[] = {
        {"level 3 in row 1", 1, 3, 3, {320, 321, 331}, {}},
        {"level 0 hides row 1", 1, 3, 0, {}, {320, 321, 331}},
        {"level 10 hides row 1", 1, 3, 10, {}, {320, 321, 331}},
        {"level 6 in row 7 hides its mark", 7, 3, 6, {27666, 27667, 27668}, {27776}},
        {"level 5 in row 7 keeps its mark", 7, 3, 5, {27666, 27667, 27668, 27776}, {}},
        {"level 0 in row 7 keeps its mark", 7, 3, 0, {27776}, {27666, 27667, 27668}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& skills = h.stage().Events().skills;
        skills = {};
        skills[size_t(c.slot)] = {uint8_t(c.kind), uint16_t(c.level), 40, 90, true};
        for (int id : c.shown) h.Child(wnd, id)->Show(false);
        for (int id : c.hidden) h.Child(wnd, id)->Show(true);
        h.side().UpdateSkillWnds();
        for (int id : c.shown) EXPECT_TRUE(WindowLogicHarness::Shown(h.Child(wnd, id))) << id;
        for (int id : c.hidden) EXPECT_FALSE(WindowLogicHarness::Shown(h.Child(wnd, id))) << id;
    }
    // The row's level follows the skill.
    auto& skills = h.stage().Events().skills;
    skills = {};
    skills[1] = {3, 4, 40, 90, true};
    h.side().UpdateSkillWnds();
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(wnd, 320)), "Mining");
    EXPECT_EQ(Shown(321), "4");
    skills[1].id = 5;
    skills[1].value = 70;
    Bar(331)->Process();
    EXPECT_EQ(Shown(321), "5");
    EXPECT_EQ(Bar(331)->value, 70u);
    EXPECT_EQ(Bar(331)->maximum, 90u);
}

}  // namespace char_window_test

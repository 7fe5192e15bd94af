// The life-skill windows through their "game" rows: where each active skill's button lands (the
// kinds that push others right), the selected skill's details bound live, the magic list's pages
// ordered by magic group, casting and dragging a magic from the list onto the quick bar (the
// request passing the local server's decoder), and rows that name no magic doing nothing.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/skills/life_skill_windows.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace life_skill_windows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// WND_SKILLS with its active-skills panel 12133 (nine buttons, details, page text and list) and
// the quick bar.
// Beside them WND_SKILLS_OWN's own-skills panel 12134 with a stray button 12152 before its twelve.
const char* const kSkillWindows = R"(window 9600 size=400,400
window 12133 parent=9600 at=0,0 size=400,400
  controls 27681-27689 class=5 at=0,0 size=20,20 step=22,0
  controls 12142 class=2 at=0,30 size=100,16
  controls 12144 class=2 at=110,30 size=40,16
  controls 12141 class=7 at=0,50 size=100,8
  controls 12145-12147 class=2 at=0,60 size=40,16 step=42,0
  controls 12172 class=9 at=0,80 size=200,300
window 9620 size=400,400
window 12134 parent=9620 at=0,0 size=400,400
  controls 12152-12164 class=5 at=0,0 size=20,20 step=22,0
  controls 12166 class=2 at=0,30 size=100,16
  controls 12168 class=2 at=110,30 size=40,16
  controls 12165 class=7 at=0,50 size=100,8
  controls 12169-12171 class=2 at=0,60 size=40,16 step=42,0
  controls 12173 class=9 at=0,80 size=200,300
window 9400 size=300,30 at=0,420
  controls 211-222 class=0x205 at=0,0 size=20,20 step=22,0
)";

// Icons 501-536 (the skills), 601 (the magic) and 12133/12134 (the panel's two looks).
std::string SkillWindows() {
    std::string d;
    for (int id = 501; id <= 536; ++id) d += "icon id=" + std::to_string(id) + " dir=wnd normal=a\n";
    for (int id : {601, 12133, 12134, 12135, 12136}) d += "icon id=" + std::to_string(id) + " dir=wnd normal=a\n";
    return d + kSkillWindows;
}

constexpr int kSkillIconBase = 500;  // the icon of skill kind k is 500 + k
constexpr int kMagicIcon = 601;

class LifeSkillWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(SkillWindows()));
        h.EnterOwnCharacter(1001, "Aster");
        for (int kind = 1; kind <= 36; ++kind) h.AddSkillRecord(kind, kSkillNames[kind % 3], uint32_t(kSkillIconBase + kind));
        h.Run("WND_SKILLS_SELECT = 0; WND_SKILLS_PAGE = 1; QUICK_COMMAND_PAGE = 0");
        skills = h.Open(9600, "WND_SKILLS");
        ASSERT_NE(skills, nullptr);
        panel = h.Child(skills, 12133);
        ASSERT_NE(panel, nullptr);
        h.Open(9400, "WND_QUICK_COMMAND");
    }
    // The nine active skills: kinds with their levels (0: an empty slot).
    void SetSkills(std::vector<std::pair<int, int>> kindsAndLevels) {
        auto& list = h.stage().Events().skills;
        for (size_t i = 0; i < list.size(); ++i) {
            list[i] = {};
            if (i < kindsAndLevels.size() && kindsAndLevels[i].first != 0)
                list[i] = {uint8_t(kindsAndLevels[i].first), uint16_t(kindsAndLevels[i].second), 30, 100, true};
        }
    }
    // Magic `id` of the skill kind in a magic group, learned or not.
    void AddMagic(int id, int skill, int group, bool learned = true) {
        MagicDefine& m = h.AddMagicRecord(id, kMagicIcon);
        m.skill[2] = skill;  // any of the five skill fields names the skill
        m.group = group;
        names.push_back("magic " + std::to_string(id));
        m.name = names.back().c_str();
        h.stage().OwnCharacter()->AsCharObject()->PlayerData()->SetMagicLearned(id, learned);
    }
    // The skill kind each of the nine buttons shows (0: none).
    std::vector<int> ButtonKinds() {
        std::vector<int> kinds;
        for (int p = 0; p < 9; ++p) {
            const int icon = h.ControlIcon(h.Child(panel, 27681 + p));
            kinds.push_back(icon > kSkillIconBase ? icon - kSkillIconBase : 0);
        }
        return kinds;
    }
    CWndList* List() { return dynamic_cast<CWndList*>(h.Child(panel, 12172)); }
    std::vector<uint32_t> RowMagics() {
        std::vector<uint32_t> ids;
        for (int row = 0; row < List()->GetItemCount(); ++row) ids.push_back(List()->GetItem(row)->appValue);
        return ids;
    }
    // The window script's click: the selection's global, then the fill.
    std::string Fill(int selected) {
        return "WND_SKILLS_SELECT = " + std::to_string(selected) + "; game.initskillswnd(" + std::to_string(panel->handle) + ", " + std::to_string(selected) + ")";
    }

    static constexpr const char* kSkillNames[3] = {"Fishing", "Herbalism", "Swordplay"};
    // The magic records' names, which outlive the harness that holds the records.
    std::list<std::string> names;
    WindowLogicHarness h;
    CWndBase* skills = nullptr;
    CWndBase* panel = nullptr;
};

// Where the nine active skills land: kinds 30, 35 and 36 move the later kinds right (kind 30
// moves 12-19 and itself to the first kind above 11), a position past the ninth button shows
// nowhere, and empty slots leave their buttons empty.
TEST_F(LifeSkillWindows, ButtonPositionsFollowTheShiftingKinds) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> skills;
        std::vector<int> buttons;
    };
    const Case cases[] = {
        {"no kind 30: 12-19 in place", {{1, 3}, {12, 3}, {19, 3}}, {1, 12, 19, 0, 0, 0, 0, 0, 0}},
        {"kind 30 pushes 12-19 right", {{1, 3}, {12, 3}, {19, 3}, {30, 3}}, {1, 30, 12, 19, 0, 0, 0, 0, 0}},
        {"kind 30 of level 0 pushes nothing", {{1, 3}, {12, 3}, {19, 3}, {30, 0}}, {1, 30, 19, 0, 0, 0, 0, 0, 0}},
        {"kinds 20-29 after 30, 35 and 36",
         {{2, 1}, {13, 1}, {21, 1}, {30, 1}, {35, 1}, {36, 1}},
         {2, 30, 13, 35, 36, 21, 0, 0, 0}},
        {"kinds 31-34 after 35 and 36", {{32, 1}, {35, 1}, {36, 1}}, {35, 36, 32, 0, 0, 0, 0, 0, 0}},
        {"a push past the ninth button shows nowhere",
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {30, 1}, {12, 1}},
         {1, 2, 3, 4, 5, 6, 7, 30, 0}},
        {"empty slots", {{0, 0}, {5, 2}, {0, 0}, {8, 2}}, {0, 5, 0, 8, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSkills(c.skills);
        ASSERT_TRUE(h.Run(Fill(-1)));
        EXPECT_EQ(ButtonKinds(), c.buttons);
        for (int p = 0; p < 9; ++p) {
            CWndBase* button = h.Child(panel, 27681 + p);
            EXPECT_EQ(WindowLogicHarness::Enabled(button), c.buttons[size_t(p)] != 0) << p;
            if (c.buttons[size_t(p)] == 0) EXPECT_EQ(WindowLogicHarness::UserValue(button), 0xFFFFFFFFu) << p;
        }
    }
    // The slot's index travels with its button.
    SetSkills({{1, 3}, {12, 3}, {19, 3}, {30, 3}});
    ASSERT_TRUE(h.Run(Fill(2)));
    EXPECT_EQ(WindowLogicHarness::UserValue(h.Child(panel, 27683)), 1u);
    EXPECT_EQ(WindowLogicHarness::UserValue(h.Child(panel, 27682)), 3u);
}

// The shift of every kind in slot 4 beside kinds 30, 35 and 36 in slots 0 to 2 (each present or
// not): kinds below 12 never move, 12-19 follow 30, 20-29 follow all three, 31-34 follow 35 and
// 36, kinds above 36 never move.
TEST_F(LifeSkillWindows, ShiftOfEveryKindBesideTheShiftingKinds) {
    for (int mask = 0; mask < 8; ++mask) {
        const bool has30 = mask & 1, has35 = mask & 2, has36 = mask & 4;
        for (int kind = 1; kind <= 40; ++kind) {
            if (kind == 30 || kind == 35 || kind == 36) continue;
            SCOPED_TRACE("kind " + std::to_string(kind) + " mask " + std::to_string(mask));
            std::vector<OwnSkillEntry> list(9);
            if (has30) list[0] = {30, 1, 0, 0, true};
            if (has35) list[1] = {35, 1, 0, 0, true};
            if (has36) list[2] = {36, 1, 0, 0, true};
            list[4] = {uint8_t(kind), 1, 0, 0, true};
            int expected = 0;
            if (kind >= 12 && kind <= 19) expected = has30;
            else if (kind >= 20 && kind <= 29) expected = has30 + has35 + has36;
            else if (kind >= 31 && kind <= 34) expected = has35 + has36;
            EXPECT_EQ(life_skills::GetSkillSlotShift(list, 4), expected);
        }
    }
    // Outside the nine slots.
    std::vector<OwnSkillEntry> list(9, OwnSkillEntry{20, 1, 0, 0, true});
    EXPECT_EQ(life_skills::GetSkillSlotShift(list, -1), 0);
    EXPECT_EQ(life_skills::GetSkillSlotShift(list, 9), 0);
}

// The selected skill's name, level and bar follow the character's values without a refill; a
// selection past the last filled button clears them.
TEST_F(LifeSkillWindows, SelectedDetailsFollowTheSkillAndClearPastTheLast) {
    SetSkills({{4, 3}, {9, 7}});
    AddMagic(40, 9, 1);
    ASSERT_TRUE(h.Run(Fill(1)));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(panel, 12142)), kSkillNames[0]);  // kind 9
    auto* level = dynamic_cast<CWndStatic*>(h.Child(panel, 12144));
    auto* bar = dynamic_cast<CWndProgress*>(h.Child(panel, 12141));
    ASSERT_NE(level, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(level->ShownText(), "7");
    bar->Process();
    EXPECT_EQ(bar->value, 30u);
    EXPECT_EQ(bar->maximum, 100u);
    EXPECT_FALSE(h.ControlIcon(h.Child(panel, 27682)) < 0);
    EXPECT_EQ(h.Child(panel, 27682)->mainIcon->attrib & 0x200u, 0u);  // the selected one is not dimmed
    EXPECT_NE(h.Child(panel, 27681)->mainIcon->attrib & 0x200u, 0u);
    EXPECT_TRUE(WindowLogicHarness::Shown(List()));
    EXPECT_EQ(RowMagics(), std::vector<uint32_t>{40});

    auto& entry = h.stage().Events().skills[1];
    entry.id = 8, entry.value = 75, entry.value2 = 200;
    bar->Process();
    EXPECT_EQ(level->ShownText(), "8");
    EXPECT_EQ(bar->value, 75u);
    EXPECT_EQ(bar->maximum, 200u);

    ASSERT_TRUE(h.Run(Fill(5)));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(panel, 12142)), "");
    EXPECT_EQ(level->ShownText(), "");
    entry.value = 90;
    bar->Process();
    EXPECT_EQ(bar->value, 0u);
    EXPECT_EQ(bar->maximum, 1u);
    EXPECT_FALSE(WindowLogicHarness::Shown(List()));
}

// Twenty-five learned magics of the skill make two pages of 24; the rows run by magic group (ids
// in their order within a group); a page past the last is lowered to it; magics of another skill
// or not learned are not listed; a skill without magics or recipes lists nothing.
TEST_F(LifeSkillWindows, MagicListPagesByGroup) {
    SetSkills({{6, 5}});
    for (int k = 0; k < 25; ++k) AddMagic(100 + k, 6, 25 - k);  // group 25 down to 1
    AddMagic(200, 6, 1, false);                                  // not learned
    AddMagic(201, 7, 1);                                         // another skill
    ASSERT_TRUE(h.Run(Fill(0)));
    ASSERT_EQ(List()->GetItemCount(), 24);
    EXPECT_EQ(List()->GetItem(0)->appValue, 124u);
    EXPECT_EQ(List()->GetItem(23)->appValue, 101u);
    EXPECT_EQ(WindowLogicHarness::ListRows(List())[0], "magic 124");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(panel, 12145)), "1 / 2");

    ASSERT_TRUE(h.Run("WND_SKILLS_PAGE = 2"));
    ASSERT_TRUE(h.Run(Fill(0)));
    EXPECT_EQ(RowMagics(), std::vector<uint32_t>{100});
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(panel, 12145)), "2 / 2");

    ASSERT_TRUE(h.Run("WND_SKILLS_PAGE = 7"));
    ASSERT_TRUE(h.Run(Fill(0)));
    EXPECT_EQ(h.Number("WND_SKILLS_PAGE"), 2);
    EXPECT_EQ(RowMagics(), std::vector<uint32_t>{100});

    // Two magics of one group keep their id order.
    SetSkills({{7, 5}});
    AddMagic(202, 7, 1);
    ASSERT_TRUE(h.Run("WND_SKILLS_PAGE = 1"));
    ASSERT_TRUE(h.Run(Fill(0)));
    EXPECT_EQ(RowMagics(), (std::vector<uint32_t>{201, 202}));

    // A skill no magic or recipe names: no list shown, nothing in it.
    SetSkills({{8, 5}});
    ASSERT_TRUE(h.Run(Fill(0)));
    EXPECT_FALSE(WindowLogicHarness::Shown(List()));
    EXPECT_EQ(h.ControlIcon(panel), 12134);
}

// game.useskillsmagic casts the row's magic; rows of no magic (a missing row, data -1, a recipe
// row) cast nothing. game.dragmagic fills the drag record with kind 3 and the magic, which a drop
// on the quick bar stores as a magic entry and sends.
TEST_F(LifeSkillWindows, CastAndDragFromTheList) {
    SetSkills({{6, 5}});
    AddMagic(11, 6, 1);
    ASSERT_TRUE(h.Run(Fill(0)));
    ASSERT_EQ(List()->GetItemCount(), 1);
    const std::string list = std::to_string(List()->handle);
    struct Case {
        const char* what;
        uint32_t rowData;
        int row;
        int cast;
    };
    const Case cases[] = {
        {"the magic's row", 11, 0, 11},
        {"a missing row", 11, 3, 0},
        {"row data -1", 0xFFFFFFFFu, 0, 0},
        {"a recipe row", 0x80000005u, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List()->GetItem(0)->appValue = c.rowData;
        h.stage().pendingMagicId = 0;
        ASSERT_TRUE(h.Run("game.useskillsmagic(" + list + ", 0, " + std::to_string(c.row) + ")"));
        EXPECT_EQ(h.stage().pendingMagicId, c.cast);
        h.side().dragRecord = {};
        ASSERT_TRUE(h.Run("game.dragmagic(" + list + ", 12172, " + std::to_string(c.row) + ", " +
                          std::to_string(GetScriptRefs().Issue(&h.ui().Wnd().drag, ScriptRefKind::DragState,
                                                               ScriptRefLife::Transient)) +
                          ")"));
        EXPECT_EQ(h.side().dragRecord.value, uint32_t(c.cast));
        EXPECT_EQ(h.side().dragRecord.type, c.cast ? 3u : 0u);
    }
    EXPECT_EQ(h.Text("game.getmagicname(11)"), "magic 11");
    EXPECT_EQ(h.Text("game.getmagicname(12)"), "");

    // Drag, then drop on quick key (0, 4).
    List()->GetItem(0)->appValue = 11;
    stage_test::RequestCapture capture;
    const uint32_t dragSlot =
        GetScriptRefs().Issue(&h.ui().Wnd().drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
    ASSERT_TRUE(h.Run("game.dragmagics(" + list + ", 12172, 0, " + std::to_string(dragSlot) + ")"));
    EXPECT_EQ(h.side().dragRecord.sourceHandle, List()->handle);
    EXPECT_EQ(h.side().dragRecord.set, 0xFFFFFFFFu);
    EXPECT_EQ(h.side().dragRecord.sourceDefId, 12172u);
    EXPECT_EQ(h.ui().Wnd().drag.data, &h.side().dragRecord);
    const uint32_t record =
        GetScriptRefs().Issue(&h.side().dragRecord, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    ASSERT_TRUE(h.Run("game.dropquickkey(0, 4, " + std::to_string(record) + ")"));
    EXPECT_EQ(h.stage().Character().QuickCommands()[0][4].kind, 1);
    EXPECT_EQ(h.stage().Character().QuickCommands()[0][4].first, 11u);
    const auto frames = capture.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(DecodeWithLocalServer(frames));
    EXPECT_EQ(FrameField(frames[0], 2, 2), 68u);
    EXPECT_EQ(FrameField(frames[0], 7, 4), 11u);
}

// The own-skills panel on page 2 for a character without kinds 30, 33, 35 and 36 active: kind 35
// moves below the first button and kind 33 past the last, so both show nowhere (the stray
// control 12152 and the bar 12165 keep what they had); kinds 12-29 move right by one; a later
// skill on a taken position replaces it; entries of other pages, active ones and kinds of no
// page are left out; the selected position shows the entry's level and experience.
TEST_F(LifeSkillWindows, OwnSkillsPageTwoShowsNothingOutsideItsButtons) {
    CWndBase* own = h.Child(h.Open(9620), 12134);
    ASSERT_NE(own, nullptr);
    CPlayerData* data = h.stage().OwnCharacter()->AsCharObject()->PlayerData();
    const int kinds[] = {35, 36, 9, 10, 11, 13, 14, 15, 16, 9, 10, 33, 3, 40, 12};
    for (int k = 0; k < 15; ++k) {
        LifeSkillEntry entry{uint8_t(kinds[k]), uint16_t(20 + k), {}, 0};
        entry.more[2] = uint8_t(k), entry.more[6] = 50;  // experience k of 50
        if (kinds[k] == 12) entry.active = 1;             // an active entry is not listed here
        data->SetLifeSkill(6 + k, entry);
    }
    CWndBase* stray = h.Child(own, 12152);
    stray->appdata = 77;
    ASSERT_TRUE(h.Run("game.initownskills(" + std::to_string(own->handle) + ", 6, 2)"));
    EXPECT_EQ(WindowLogicHarness::UserValue(stray), 77u);
    EXPECT_TRUE(WindowLogicHarness::Enabled(stray));
    EXPECT_EQ(h.ControlIcon(stray), -1);
    EXPECT_EQ(h.ControlIcon(h.Child(own, 12165)), -1);
    std::vector<int> shown;
    std::vector<uint32_t> entries;
    for (int p = 0; p < 12; ++p) {
        CWndBase* button = h.Child(own, 12153 + p);
        const int icon = h.ControlIcon(button);
        shown.push_back(icon > kSkillIconBase ? icon - kSkillIconBase : 0);
        entries.push_back(WindowLogicHarness::UserValue(button));
    }
    EXPECT_EQ(shown, (std::vector<int>{36, 0, 9, 10, 11, 0, 13, 14, 15, 9, 10, 0}));
    EXPECT_EQ(entries[0], 7u);
    EXPECT_EQ(entries[9], 15u);
    EXPECT_EQ(entries[11], 0xFFFFFFFFu);
    // Position 6: kind 13 of entry 11, level 25, experience 5 of 50.
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(own, 12166)), kSkillNames[13 % 3]);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(own, 12168)), "25");
    auto* bar = dynamic_cast<CWndProgress*>(h.Child(own, 12165));
    EXPECT_EQ(bar->value, 5u);
    EXPECT_EQ(bar->maximum, 50u);

    // Page 1 holds kind 3 only; page 0 shows nothing, not even the kind of no page.
    ASSERT_TRUE(h.Run("game.initownskills(" + std::to_string(own->handle) + ", 0, 1)"));
    EXPECT_EQ(h.ControlIcon(h.Child(own, 12153)), kSkillIconBase + 3);
    EXPECT_EQ(h.ControlIcon(h.Child(own, 12154)), -1);
    ASSERT_TRUE(h.Run("game.initownskills(" + std::to_string(own->handle) + ", 0, 0)"));
    for (int p = 0; p < 12; ++p) EXPECT_EQ(h.ControlIcon(h.Child(own, 12153 + p)), -1) << p;
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(own, 12166)), "");
}

}  // namespace life_skill_windows_test

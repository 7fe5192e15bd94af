// The class skill-set window as event code 12 opens it and its buttons drive it: choosing nine
// skills into the slots (refusals for a chosen or linked skill), removing them, the class line,
// the class tabs' lists, the fifteen presets and the preset row sent as request 58 (passing the
// local server's decoder); values from the window that name no table entry doing nothing.
#include <gtest/gtest.h>

#include <array>
#include <list>
#include <string>
#include <vector>

#include "client/data/tables/world_tables.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/skills/skill_set_window.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace skill_set_window_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// Window 13300 with its nine slots (one radio group), add, remove and the class line; a class-tab
// group of six whose last tab is 548 (the fifth list is the last one); list 550; the fifteen
// preset buttons, labels, the preset's six icons and names, the marker and the class text; the
// confirmation window 13370.
const char* const kSkillSetWindows = R"(window 13300 size=700,400 at=20,20
  controls 536-537 class=5 at=0,300 size=40,20 step=42,0
  controls 538 class=2 at=100,300 size=300,16
  controls 539 class=5 style=0x700001 at=0,0 size=20,20
  controls 540-546 class=5 style=0x300001 at=22,0 size=20,20 step=22,0
  controls 547 class=5 style=0xB00001 at=198,0 size=20,20
  controls 36001 class=5 style=0x700001 at=0,30 size=20,20
  controls 36002-36005 class=5 style=0x300001 at=22,30 size=20,20 step=22,0
  controls 548 class=5 style=0xB00001 at=110,30 size=20,20
  controls 550 class=9 at=0,60 size=200,200
  controls 13302-13316 class=5 at=300,0 size=20,20 step=22,0
  controls 13329-13343 class=2 at=300,30 size=20,16 step=22,0
  controls 13323-13328 class=5 at=300,60 size=20,20 step=22,0
  controls 13359-13364 class=2 at=300,90 size=20,16 step=22,0
  controls 13349 class=2 at=0,0 size=20,20
  controls 13350 class=2 at=300,120 size=200,16
  controls 13352 class=5 at=300,150 size=40,20
window 13370 size=200,100
  controls 13372 class=5 at=0,0 size=40,20
)";

std::string SkillSetWindows() {
    std::string d;
    for (int id = 501; id <= 536; ++id) d += "icon id=" + std::to_string(id) + " dir=wnd normal=a\n";
    for (int id = 13302; id <= 13316; ++id) d += "icon id=" + std::to_string(id) + " dir=wnd normal=a\n";
    return d + kSkillSetWindows;
}

constexpr int kSkillIconBase = 500;  // the icon of skill kind k is 500 + k

// Class records 1..20 ("class N" and "second N") for the test's life.
class ClassRecords {
public:
    ClassRecords() {
        kClassTable.store->Allocate(size_t(kClassTable.max));
        for (int id = 1; id <= 20; ++id) {
            first_.push_back("class " + std::to_string(id));
            second_.push_back("second " + std::to_string(id));
            auto* record = static_cast<ClassDefine*>(kClassTable.store->NewRecord());
            record->text1 = first_.back().c_str();
            record->text2 = second_.back().c_str();
            kClassTable.store->Place(id, record);
        }
    }
    ~ClassRecords() { kClassTable.store->Release(); }
    ClassRecords(const ClassRecords&) = delete;
    ClassRecords& operator=(const ClassRecords&) = delete;

private:
    std::list<std::string> first_, second_;
};

class SkillSetWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(SkillSetWindows()));
        h.EnterOwnCharacter(1001, "Aster");
        for (int kind = 1; kind <= 36; ++kind) {
            names.push_back("skill" + std::to_string(kind));
            SkillDefine& skill = h.AddSkillRecord(kind, names.back().c_str(), uint32_t(kSkillIconBase + kind));
            skill.pt[kind % 20] = kind;  // kind k leans to class (k mod 20) + 1
        }
        h.UseText(330, {"%s"});
        h.UseText(332, {"%s", "%s"});
        h.UseText(509, {"%s", "%s"});
        h.UseText(511);
        ClearSystemMessages();
        // The stage's window-event table bound, as the proc's start binds it.
        h.side().AttachWndHandler();
        h.side().BindWindowEvents();
        h.stage().Events().OnEventWindow13300(nullptr, 0, 0);
        window = skill_set::OpenWindow(h.stage());
        ASSERT_NE(window, nullptr);
    }
    CWndBase* Control(int id) { return h.Child(window, id); }
    std::array<int32_t, 9>& Chosen() { return h.stage().Events().chosenSkills; }
    // The slots as the window shows them: the skill kind of each icon (0: none), the selected one.
    std::vector<int> SlotKinds() {
        std::vector<int> kinds;
        for (int k = 0; k < 9; ++k) {
            const int icon = h.ControlIcon(Control(539 + k));
            kinds.push_back(icon > kSkillIconBase ? icon - kSkillIconBase : 0);
        }
        return kinds;
    }
    bool Dimmed(int slot) {
        CWndBase* button = Control(539 + slot);
        return button->mainIcon && (button->mainIcon->attrib & 0x200u) != 0;
    }
    // Tab 1 (skills 9-16 and 33) into list 550, then the row of the skill added.
    void Add(int skill) {
        auto* list = dynamic_cast<CWndList*>(Control(550));
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItem(row)->appValue == uint32_t(skill)) list->SetSel(row, true, true);
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItem(row)->appValue != uint32_t(skill)) list->SetSel(row, false, true);
        ASSERT_EQ(list->GetItem(list->GetSelIndex())->appValue, uint32_t(skill));
        h.Fire(Control(536), kWndEvCommand, 0, 0);
    }
    void ShowTab(int tab) {
        Control(548)->SetRadioIndex(tab);
        h.Fire(Control(548), kWndEvCommand, 0, 0);
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const SystemMessage& m : GetSystemMessages()) lines.push_back(std::to_string(m.kind) + ": " + m.text);
        return lines;
    }

    WindowLogicHarness h;
    ClassRecords classes;
    std::list<std::string> names;
    CWndBase* window = nullptr;
};

// Event 12 opens the window once with its preset buttons valued 0..14 and iconed by their ids,
// the labels naming the presets' classes (1..13, 15, 14) and preset 0 shown.
TEST_F(SkillSetWindow, EventTwelveOpensTheWindowOnceWithPresetZeroShown) {
    const WndHandle first = h.stage().Events().classSkillsWnd;
    h.stage().Events().OnEventWindow13300(nullptr, 0, 0);
    EXPECT_EQ(h.stage().Events().classSkillsWnd, first);
    for (int n = 0; n < 15; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(h.UserValue(Control(13302 + n)), uint32_t(n));
        EXPECT_EQ(h.ControlIcon(Control(13302 + n)), 13302 + n);
        EXPECT_EQ(h.ControlText(Control(13329 + n)), "class " + std::to_string(skill_set::PresetClass(n)));
    }
    EXPECT_EQ(h.ControlText(Control(13329 + 13)), "class 15");
    EXPECT_EQ(h.ControlText(Control(13329 + 14)), "class 14");
    // Placed from the window's corner: preset 14 at the first row's end, preset 7 below preset 0.
    EXPECT_EQ(Control(13316)->left - window->left, 572);
    EXPECT_EQ(Control(13309)->top - window->top, 135);
    EXPECT_EQ(h.UserValue(Control(13349)), 0u);
    EXPECT_EQ(h.ControlText(Control(13350)), "second 1");
}

// Every preset button shows its six skills (icon, held id, name), moves the marker onto itself
// holding its index and names its class's second text.
TEST_F(SkillSetWindow, EachPresetShowsItsSkillsMarkerAndClass) {
    const std::array<std::array<int, 6>, 15> rows = {{{1, 5, 6, 7, 8, 34},
                                                      {2, 5, 6, 7, 8, 34},
                                                      {3, 5, 6, 7, 8, 34},
                                                      {4, 5, 6, 7, 8, 34},
                                                      {10, 12, 13, 14, 15, 33},
                                                      {10, 12, 13, 15, 16, 33},
                                                      {9, 12, 13, 15, 16, 33},
                                                      {11, 12, 13, 15, 16, 33},
                                                      {17, 15, 16, 18, 19, 32},
                                                      {26, 22, 23, 24, 25, 32},
                                                      {27, 20, 22, 24, 25, 32},
                                                      {28, 20, 21, 24, 25, 32},
                                                      {29, 20, 23, 24, 25, 32},
                                                      {31, 20, 21, 24, 25, 32},
                                                      {30, 13, 15, 35, 36, 32}}};
    const int classOf[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14};
    for (int n = 14; n >= 0; --n) {
        SCOPED_TRACE(n);
        CWndBase* button = Control(13302 + n);
        h.Fire(button, kWndEvCommand, 0, 0);
        for (int k = 0; k < 6; ++k) {
            const int skill = rows[size_t(n)][size_t(k)];
            EXPECT_EQ(h.ControlIcon(Control(13323 + k)), kSkillIconBase + skill);
            EXPECT_EQ(h.UserValue(Control(13323 + k)), uint32_t(skill));
            EXPECT_EQ(h.ControlText(Control(13359 + k)), "skill" + std::to_string(skill));
        }
        EXPECT_EQ(h.UserValue(Control(13349)), uint32_t(n));
        EXPECT_EQ(Control(13349)->left, button->left);
        EXPECT_EQ(Control(13349)->top, button->top);
        EXPECT_EQ(h.ControlText(Control(13350)), "second " + std::to_string(classOf[n]));
    }
}

// A preset button whose value names no preset changes nothing; confirming then still sends the
// preset the marker holds.
TEST_F(SkillSetWindow, PresetButtonsOutsideTheTableDoNothing) {
    h.Fire(Control(13305), kWndEvCommand, 0, 0);  // preset 3
    for (uint32_t value : {15u, 0xFFFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE(value);
        CWndBase* button = Control(13310);
        button->appdata = value;
        h.Fire(button, kWndEvCommand, 0, 0);
        EXPECT_EQ(h.UserValue(Control(13349)), 3u);
        EXPECT_EQ(Control(13349)->left, Control(13305)->left);
        EXPECT_EQ(h.UserValue(Control(13323)), 4u);
        EXPECT_EQ(h.ControlText(Control(13350)), "second 4");
    }
}

// Confirming sends the preset's 36-byte row as request 58 (its low bytes, the unused three as 0)
// and closes the window; a marker holding no preset sends nothing and keeps the window.
TEST_F(SkillSetWindow, ConfirmSendsThePresetRowAndCloses) {
    {
        Control(13349)->appdata = 15;
        stage_test::RequestCapture capture;
        h.Fire(Control(13352), kWndEvCommand, 0, 0);
        CWndBase* confirm = h.ui().Wnd().FindChild(window->handle, 13370);
        ASSERT_NE(confirm, nullptr);
        h.Fire(h.Child(confirm, 13372), kWndEvCommand, 0, 0);
        EXPECT_TRUE(capture.frames().empty());
        EXPECT_NE(skill_set::OpenWindow(h.stage()), nullptr);
    }
    h.Fire(Control(13316), kWndEvCommand, 0, 0);  // preset 14
    stage_test::RequestCapture capture;
    CWndBase* confirm = h.ui().Wnd().FindChild(window->handle, 13370);
    ASSERT_NE(confirm, nullptr);
    h.Fire(h.Child(confirm, 13372), kWndEvCommand, 0, 0);
    const auto frames = capture.frames();
    ASSERT_EQ(frames.size(), 1u);
    std::string decoded;
    EXPECT_TRUE(DecodeWithLocalServer(frames, &decoded));
    EXPECT_NE(decoded.find("Command58"), std::string::npos) << decoded;
    EXPECT_EQ(FrameField(frames[0], 2, 2), 58u);
    const int expected[9] = {30, 13, 15, 35, 36, 32, 0, 0, 0};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(FrameField(frames[0], 4 + size_t(k), 1), uint64_t(expected[k])) << k;
    EXPECT_EQ(skill_set::OpenWindow(h.stage()), nullptr);
    EXPECT_EQ(h.stage().Events().classSkillsWnd, 0u);
}

// The class tabs: the selected tab's skills in list 550 (row data the skill id, row 0 selected);
// a tab index past the five lists, or none selected, leaves the list as it was.
TEST_F(SkillSetWindow, ClassTabsListTheirSkills) {
    auto* list = dynamic_cast<CWndList*>(Control(550));
    auto rows = [&] {
        std::vector<uint32_t> ids;
        for (int row = 0; row < list->GetItemCount(); ++row) ids.push_back(list->GetItem(row)->appValue);
        return ids;
    };
    ShowTab(2);
    EXPECT_EQ(rows(), (std::vector<uint32_t>{17, 18, 19, 32}));
    EXPECT_EQ(list->GetSelIndex(), 0);
    EXPECT_EQ(h.ListRows(list), (std::vector<std::string>{"skill17", "skill18", "skill19", "skill32"}));
    ShowTab(4);
    EXPECT_EQ(rows(), (std::vector<uint32_t>{26, 27, 28, 29, 30, 31}));
    ShowTab(5);  // tab 548 is the sixth of its group
    EXPECT_EQ(rows(), (std::vector<uint32_t>{26, 27, 28, 29, 30, 31}));
    ShowTab(-1);
    EXPECT_EQ(rows(), (std::vector<uint32_t>{26, 27, 28, 29, 30, 31}));
}

// Adding: each skill fills the first empty slot and becomes the selected one (the others
// dimmed); a ninth fills slot 8 and a tenth changes nothing; a chosen skill shows text 330, a
// skill that a chosen one names as linked shows text 332; the class line reads 511 until all nine
// are chosen, then 509 with the chosen class's two texts.
TEST_F(SkillSetWindow, AddingFillsSlotsUntilNineWithRefusals) {
    ShowTab(1);
    const int order[9] = {9, 10, 11, 12, 13, 14, 15, 16, 33};
    for (int k = 0; k < 8; ++k) {
        Add(order[k]);
        EXPECT_EQ(h.ControlText(Control(538)), "T511");
    }
    EXPECT_EQ(Control(539)->GetRadioIndex(), 7);
    Add(33);
    EXPECT_EQ(SlotKinds(), (std::vector<int>{9, 10, 11, 12, 13, 14, 15, 16, 33}));
    EXPECT_EQ(Control(539)->GetRadioIndex(), 8);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(Dimmed(k), k != 8) << k;
    // Class sums: kind k adds k to class (k mod 20) + 1; kind 33 (class 14) outweighs the rest.
    EXPECT_EQ(h.ControlText(Control(538)), "T509[class 14|second 14]");
    EXPECT_TRUE(Lines().empty());

    // A tenth: tab 3's skill 20 finds no slot.
    ShowTab(3);
    Add(20);
    EXPECT_EQ(SlotKinds(), (std::vector<int>{9, 10, 11, 12, 13, 14, 15, 16, 33}));
    EXPECT_TRUE(Lines().empty());

    // Refusals, with room made first.
    h.Fire(Control(537), kWndEvCommand, 0, 0);  // removes slot 8 (skill 33)
    EXPECT_EQ(h.ControlText(Control(538)), "T511");
    ShowTab(1);
    Add(12);
    const_cast<SkillDefine*>(datas::GetSkillData(10))->exclusive2 = 33;
    Add(33);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"7: T330[skill12]", "7: T332[skill10|skill33]"}));
    EXPECT_EQ(Chosen()[8], 0);
}

// Removing the selected slot's skill: later skills move up; the selection moves back by one when
// the removed slot was the last one filled (or slot 8), never from slot 0; an empty slot removes
// nothing (the slots stay as a slot's click refreshed them).
TEST_F(SkillSetWindow, RemovingMovesLaterSkillsUpAndTheSelectionBack) {
    struct Case {
        const char* what;
        std::vector<int32_t> chosen;
        int selected;
        std::vector<int> after;
        int selectedAfter;
    };
    const Case cases[] = {
        {"the last filled slot", {1, 2, 3}, 2, {1, 2, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"a middle slot", {1, 2, 3}, 1, {1, 3, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"slot 0 keeps the selection", {1, 2, 3}, 0, {2, 3, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"slot 0 alone", {1}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"slot 8", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 8, {1, 2, 3, 4, 5, 6, 7, 8, 0}, 7},
        {"an empty slot", {1, 2}, 4, {1, 2, 0, 0, 0, 0, 0, 0, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chosen() = {};
        std::copy(c.chosen.begin(), c.chosen.end(), Chosen().begin());
        Control(539)->SetRadioIndex(c.selected);
        h.Fire(Control(539 + c.selected), kWndEvCommand, 0, 0);  // a slot's click refreshes the slots
        h.Fire(Control(537), kWndEvCommand, 0, 0);
        EXPECT_EQ(SlotKinds(), c.after);
        EXPECT_EQ(Control(539)->GetRadioIndex(), c.selectedAfter);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(h.Enabled(Control(539 + k)), c.after[size_t(k)] != 0) << k;
    }
}

}  // namespace skill_set_window_test

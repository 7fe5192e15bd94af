// The demo's skill-change and skill-set windows with the local game server (tools/loginserver) in
// the demo town, through the demo's window file and script: the server's "skillchange" command
// (event code 10) opens the skill-change window with the own character's active skills and the
// cost item's line (text 715 with the item's name; "skillchange free": text 716), its page tabs
// and close button work from the script; "skillset" (event code 12) opens the skill-set window
// with the presets placed and labelled by class, the first preset shown, the class lists on the
// tabs, a skill added and added again (text 330 in the chat), and the preset chosen through the
// confirmation, whose row (request 58) the server decodes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/stage/support/demo_window_world.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/support/test_support.h"

namespace skill_windows_world_test {

const char* kKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

class SkillWindowsWorld : public stage_test::DemoWindowWorldTest {
protected:
    SkillWindowsWorld() : DemoWindowWorldTest(kKinds, true) {}
    void SetUp() override {
        DemoWindowWorldTest::SetUp();
        if (IsSkipped()) return;
        RegisterUiLogicLinks();
        LoadDemoWindows("window_skillset.xml");
    }
    void TearDown() override {
        DemoWindowWorldTest::TearDown();
        RegisterStageUi(nullptr);
        SetUiWindowLogic(nullptr);
        GetStageWindowUi().wndHandler().Clear();
    }
    static std::string Text(CWndBase* control) {
        auto* text = dynamic_cast<CWndStatic*>(control);
        return text ? text->GetText() : "no text control";
    }
    // Ticks with the windows' frame work (their update events) until the condition holds.
    bool Frames(const std::function<bool()>& condition) {
        return TickUntil([&] {
            wnd.ProcessInput();
            return condition();
        });
    }
    static std::string Handle(CWndBase* w) { return std::to_string(w ? w->handle : 0); }
    static std::string SkillName(int kind) {
        const SkillDefine* skill = datas::GetSkillData(kind);
        return skill && skill->name ? skill->name : "";
    }
};

}  // namespace skill_windows_world_test

using namespace skill_windows_world_test;

TEST_F(SkillWindowsWorld, TheServersEventsOpenTheSkillChangeAndSkillSetWindows) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "600", "--rejoin-interval", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered() && proc->OwnCharacter(); }));
    ASSERT_TRUE(RunDemoScript("skillset.lua"));

    // ---- the skill-change window, at the place its definition gives it ----
    ASSERT_TRUE(Say("skillchange"));
    ASSERT_TRUE(TickUntil([&] { return Global("WND_SKILLS_CHANGE") != nullptr; })) << server.Lines("skill change");
    CWndBase* change = Global("WND_SKILLS_CHANGE");
    EXPECT_EQ(change->definitionId, 12180);
    EXPECT_EQ(change->left, 523);
    EXPECT_EQ(change->top, 129);
    // The active skill of position 0 is selected: its icon undimmed, its name below.
    const auto& skills = proc->Events().skills;
    int firstKind = 0;
    for (const auto& s : skills)
        if (s.inUse && firstKind == 0) firstKind = s.kind;
    ASSERT_NE(firstKind, 0) << "the demo character has an active skill";
    CWndBase* first = ChildOf(change, 27672);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->enabled);
    EXPECT_FALSE(Text(ChildOf(change, 12185)).empty());
    // The first frame writes the cost line: the demo's log.
    ASSERT_TRUE(Frames([&] { return !Text(ChildOf(change, 63524)).empty(); }));
    const std::string costLine = Text(ChildOf(change, 63524));
    EXPECT_NE(costLine.find("costs"), std::string::npos) << costLine;
    EXPECT_NE(costLine.find("Log"), std::string::npos) << costLine;
    // A page tab: page 2 is the game's page and the tab group's choice.
    ASSERT_TRUE(Run("SkillChangePageClicked(" + Handle(ChildOf(change, 12195)) + ", 12195, 0, 0)"));
    EXPECT_EQ(GetLua().GetGlobalInt("WND_NEW_SKILLS_TYPE"), 2);
    EXPECT_EQ(ChildOf(change, 12194)->GetRadioIndex(), 1);
    // Closed by its button, then opened again without a cost.
    ASSERT_TRUE(Run("SkillChangeCloseClicked(" + Handle(ChildOf(change, 63521)) + ", 63521, 0, 0)"));
    EXPECT_EQ(Global("WND_SKILLS_CHANGE"), nullptr);
    ASSERT_TRUE(Say("skillchange free"));
    ASSERT_TRUE(TickUntil([&] { return Global("WND_SKILLS_CHANGE") != nullptr; }));
    change = Global("WND_SKILLS_CHANGE");
    ASSERT_TRUE(Frames([&] { return !Text(ChildOf(change, 63524)).empty(); }));
    EXPECT_EQ(Text(ChildOf(change, 63524)), MsgStringF(716));

    // ---- the skill-set window ----
    ASSERT_TRUE(Say("skillset"));
    ASSERT_TRUE(TickUntil([&] { return wnd.GetWnd(proc->Events().classSkillsWnd) != nullptr; }));
    CWndBase* set = wnd.GetWnd(proc->Events().classSkillsWnd);
    ASSERT_EQ(set->definitionId, 13300);
    // Presets 0 and 7 where the event places them, labelled with the classes' names.
    CWndBase* preset0 = ChildOf(set, 13302);
    CWndBase* preset7 = ChildOf(set, 13309);
    ASSERT_NE(preset0, nullptr);
    ASSERT_NE(preset7, nullptr);
    EXPECT_EQ(preset0->left - set->left, 19);
    EXPECT_EQ(preset0->top - set->top, 52);
    EXPECT_EQ(preset7->top - set->top, 135);
    EXPECT_EQ(Text(ChildOf(set, 13329)), "Squire");
    EXPECT_EQ(Text(ChildOf(set, 13330)), "Novice");
    // Preset 0 is shown: the marker over its button, its first skill's name and its class.
    CWndBase* marker = ChildOf(set, 13349);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->left, preset0->left);
    EXPECT_EQ(marker->appdata, 0u);
    EXPECT_EQ(Text(ChildOf(set, 13359)), SkillName(1));
    EXPECT_EQ(Text(ChildOf(set, 13350)), "Swordsman");
    // A preset click moves the marker.
    preset7->FireEvent(kWndEvCommand, 0, 0);
    EXPECT_EQ(marker->left, preset7->left);
    EXPECT_EQ(marker->appdata, 7u);

    // The second class tab lists its skills; the first tab's first skill is added, then refused.
    CWndBase* tab1 = ChildOf(set, 549);
    CWndBase* tab2 = ChildOf(set, 548);
    auto* list = dynamic_cast<CWndList*>(ChildOf(set, 550));
    ASSERT_NE(list, nullptr);
    tab2->SetRadioIndex(1);
    tab2->FireEvent(kWndEvCommand, 0, 0);
    ASSERT_GT(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetItem(0)->appValue, 9u) << "the second list starts with skill 9";
    tab1->SetRadioIndex(0);
    tab1->FireEvent(kWndEvCommand, 0, 0);
    ASSERT_GT(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetItem(list->GetSelIndex())->appValue, 1u);
    ChildOf(set, 536)->FireEvent(kWndEvCommand, 0, 0);
    EXPECT_EQ(proc->Events().chosenSkills[0], 1);
    EXPECT_EQ(Text(ChildOf(set, 538)), MsgStringF(511)) << "eight slots still empty";
    ChildOf(set, 536)->FireEvent(kWndEvCommand, 0, 0);
    EXPECT_EQ(proc->Events().chosenSkills[1], 0) << "chosen once only";

    // Choose: the confirmation, then OK sends preset 7's row and closes the window.
    ChildOf(set, 13352)->FireEvent(kWndEvCommand, 0, 0);
    CWndBase* confirm = ChildOf(set, 13370);
    ASSERT_NE(confirm, nullptr);
    ChildOf(confirm, 13372)->FireEvent(kWndEvCommand, 0, 0);
    EXPECT_EQ(wnd.GetWnd(proc->Events().classSkillsWnd), nullptr);
    ASSERT_TRUE(TickUntil([&] { return server.Lines("request").find("Command58") != std::string::npos; }))
        << server.Lines("request");
    EXPECT_NE(server.Lines("request").find("[11, 12, 13, 15, 16, 33, 0, 0, 0]"), std::string::npos)
        << server.Lines("request");
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

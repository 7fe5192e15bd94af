// A making run end to end with the local game server (tools/loginserver) in the demo town, through
// the demo's making window file and script: the server's "make" command opens the smith's window
// (message 75) and hands the materials; the salves are listed, three of them are queued (one
// order row of count 3) and Start making sends the first order (out-id 54). The server makes each
// order (message 76), and each result counts the row down and sends the next order, so the
// server decodes three starts of the salve and the last result ends the run with an empty queue.
// The server's log holds no bad request and no violation.
#include <gtest/gtest.h>

#include <string>

#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/make/make_window.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/items/item.h"
#include "tests/client/stage/support/demo_window_world.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace make_world_test {

const char* kKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

// The demo's salve: make record 2 (three herbs), a product of item type 10.
constexpr int kSalveRecipe = 2, kSalveType = 10;

class MakeRunWorld : public stage_test::DemoWindowWorldTest {
protected:
    MakeRunWorld() : DemoWindowWorldTest(kKinds, true) {}
    void SetUp() override {
        DemoWindowWorldTest::SetUp();
        if (IsSkipped()) return;
        RegisterUiLogicLinks();
        LoadDemoWindows("window_make.xml");
    }
    void TearDown() override {
        DemoWindowWorldTest::TearDown();
        RegisterStageUi(nullptr);
        SetUiWindowLogic(nullptr);
        GetStageWindowUi().wndHandler().Clear();
    }
    CWndBase* Make() { return Global("WND_MAKE"); }
    // The queue's rows as "recipe x count".
    std::string Queue() {
        auto* queue = dynamic_cast<CWndList*>(ChildOf(Make(), 2831));
        std::string rows;
        for (int i = 0; queue && i < queue->GetItemCount(); ++i) {
            const uint32_t word = queue->GetItem(i)->appValue;
            rows += (rows.empty() ? "" : " ") + std::to_string(word >> 16) + "x" + std::to_string(word & 0xFFFF);
        }
        return rows;
    }
};

}  // namespace make_world_test

using namespace make_world_test;

TEST_F(MakeRunWorld, ThreeQueuedSalvesAreMadeOneOrderAfterAnother) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "600", "--rejoin-interval", "600", "--make-time-scale", "0"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered() && proc->OwnCharacter(); }));
    ASSERT_TRUE(RunDemoScript("make.lua"));

    ASSERT_TRUE(Say("make"));
    ASSERT_TRUE(TickUntil([&] { return Make() != nullptr; })) << server.Lines("make");
    // The materials come before the window: 5 + 12 herbs.
    auto herbs = [&] {
        int n = 0;
        for (int slot = 20; slot < 170; ++slot)
            if (const CItem* item = proc->ownItems.GetAt(slot); item && item->header.itemId == 3001) n += item->header.count;
        return n;
    };
    ASSERT_TRUE(TickUntil([&] { return herbs() >= 9; })) << server.Lines("make");

    make_window::UpdateMakeItemList(kSalveType);
    auto* recipes = dynamic_cast<CWndList*>(ChildOf(Make(), 2814));
    ASSERT_NE(recipes, nullptr);
    int salveRow = -1;
    for (int i = 0; i < recipes->GetItemCount(); ++i)
        if (recipes->GetItem(i)->appValue == uint32_t(kSalveRecipe)) salveRow = i;
    ASSERT_GE(salveRow, 0) << "the salve is listed among the type's recipes";
    ASSERT_TRUE(Run("MakeRecipeClicked(" + std::to_string(recipes->handle) + ", 2814, " + std::to_string(salveRow) +
                    ", 0)"));
    auto* count = dynamic_cast<CWndStatic*>(ChildOf(Make(), 2819));
    ASSERT_NE(count, nullptr);
    count->SetText("3");
    ASSERT_TRUE(Run("MakeAdd(0, 0, 0, 0)"));
    ASSERT_EQ(Queue(), "2x3");

    ASSERT_TRUE(Run("MakeStart(0, 0, 0, 0)"));
    ASSERT_TRUE(TickUntil([&] { return Queue().empty() && !proc->making; })) << Queue() << server.Lines("make");
    const std::string lines = server.Lines("make");
    size_t started = 0, made = 0;
    for (size_t at = lines.find(R"("step": "started")"); at != std::string::npos; at = lines.find(R"("step": "started")", at + 1))
        ++started;
    for (size_t at = lines.find(R"("step": "made")"); at != std::string::npos; at = lines.find(R"("step": "made")", at + 1))
        ++made;
    EXPECT_EQ(started, 3u) << lines;
    EXPECT_EQ(made, 3u) << lines;
    EXPECT_EQ(lines.find(R"("recipe": 1)"), std::string::npos) << "only the salve was made: " << lines;
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

// The stalls end to end with the local game server (tools/loginserver) in the demo town, through
// the demo's stall windows and script: the own stall opens with a sell and a buy row (out-id 34,
// which the server decodes and confirms with message 48) and the town's walker buys the sword
// and sells a herb at once (messages 51 and 74 lower the rows); the town's other player puts up his stall sign ("stall"),
// its Look asks for his stall (36), which the stall-trade window shows (message 50); one of his herbs is bought through the confirmation (37), the server puts it into
// the bag and takes the money (27), and the stall asked for again shows one herb fewer. The
// server's log holds no bad request and no violation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/stage/stage_proc.h"
#include "client/stage/stall/stall_area.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui_logic/plates/plate_rules.h"
#include "client/ui_logic/stall/stall_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/ui/wnd/game_services.h"
#include "client/stage/stage_ui.h"
#include "client/world/items/item.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/demo_window_world.h"
#include "tests/client/ui_logic/stall/stall_records.h"
#include "tests/support/test_support.h"

namespace stall_world_test {

namespace ts = testing_support;
using stall_test::StallRecords;

const char* kKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

class StallTradeWorld : public stage_test::DemoWindowWorldTest {
protected:
    StallTradeWorld() : DemoWindowWorldTest(kKinds, true) {}
    void SetUp() override {
        DemoWindowWorldTest::SetUp();
        if (IsSkipped()) return;
        StallRecords::Register();
        RegisterUiLogicLinks();
        LoadDemoWindows("window_stall.xml");
    }
    // The demo's stall script, once the world is entered.
    bool RunStallScript() { return RunDemoScript("stall.lua"); }
    void TearDown() override {
        DemoWindowWorldTest::TearDown();
        StallRecords::Unregister();
        RegisterStageUi(nullptr);
        SetUiWindowLogic(nullptr);
        GetStageWindowUi().wndHandler().Clear();
    }
    // The rows of a list of the stall-trade window: "item:count@price" each.
    std::string TradeRows(int listId) {
        auto* list = dynamic_cast<CWndSaleRowList*>(ChildOf(Global("WND_SALE_TRADE"), listId));
        if (!list) return "<none>";
        std::string out;
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (const SaleRow* r = list->RowAt(i))
                out += (out.empty() ? "" : " ") + std::to_string(r->itemId) + ":" + std::to_string(r->count) + "@" +
                       std::to_string(r->price);
        return out;
    }
    int CountOf(CStageProc* proc, int itemId) {
        int n = 0;
        for (int slot = 20; slot < 170; ++slot)
            if (const CItem* item = proc->ownItems.GetAt(slot); item && item->header.itemId == itemId)
                n += item->header.count;
        return n;
    }
    // Look on the sign above the town's other player.
    void Look(CStageProc* proc) {
        const ObjectHandle wren = sprites.FindHandleByServerId(30001);
        ASSERT_NE(wren, 0u);
        CWndBase* sign = wnd.GetWnd(proc->GetObjectAttachedWnd(plates::kTitleSlot, wren));
        ASSERT_NE(sign, nullptr);
        CWndBase* look = ChildOf(sign, 3650);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->appdata, 30001u);
        ASSERT_TRUE(Run("StallSignLook(" + std::to_string(look->handle) + ", 0, 0, 0)"));
    }
};

}  // namespace stall_world_test

using namespace stall_world_test;

TEST_F(StallTradeWorld, TheOwnStallOpensAndAHerbIsBoughtFromTheOtherPlayersStall) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "600", "--rejoin-interval", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered() && proc->OwnCharacter(); }));

    ASSERT_TRUE(RunStallScript());
    // The licence and the purse come with the other player's sign.
    ASSERT_TRUE(Say("stall"));
    ASSERT_TRUE(TickUntil([&] { return proc->ownItems.GetAt(241) && proc->ownItems.GetMoney() == 5000; }))
        << server.Lines("stall");
    EXPECT_EQ(proc->GetStallLicenceLevel(), 1);

    const int herbsAtStart = CountOf(proc, 3001);
    // The own stall: the sword for 400 and herbs wanted at 3, through the setup window's rows.
    ASSERT_TRUE(Run("OpenStallWnd()"));
    ASSERT_NE(Global("WND_SALE"), nullptr);
    ASSERT_TRUE(Run("game.salesettrade(false)"));
    stall_window::AddStallSellItem(20, 1, 400);
    stall_window::AddStallBuyItem(21, 2, 3);
    ASSERT_EQ(StallRecords::list.sell.size(), 1u);
    ASSERT_TRUE(Run("StallStart(0, 0, 0, 0)"));
    CWndBase* start = nullptr;
    for (WndHandle child : Global("WND_SALE")->children)
        if (CWndBase* w = wnd.GetWnd(child); w && w->definitionId == 13755) start = w;
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(Run("StallStartOk(" + std::to_string(ChildOf(start, 33021)->handle) + ", 0, 0, 0)"));
    ASSERT_TRUE(TickUntil([&] { return StallRecords::list.open; })) << server.Lines("stall");
    const std::string opened = server.Lines("stall");
    EXPECT_NE(opened.find(R"("buys": 1)"), std::string::npos) << opened;
    EXPECT_NE(opened.find(R"("sells": 1)"), std::string::npos) << opened;
    // The town's walker buys the sword at once and sells one of the wanted herbs: message 51 takes
    // the sword's row out of the stall list and the setup window, message 74 lowers the herbs'
    // row to one; the money grows by 400 and falls by 3, and the herb comes into the bag.
    ASSERT_TRUE(TickUntil([&] {
        return StallRecords::list.sell.empty() && StallRecords::list.buy.size() == 1 &&
               StallRecords::list.buy[0].count == 1 && proc->ownItems.GetMoney() == 5397;
    })) << server.Lines("stall");
    auto* setupSells = dynamic_cast<CWndSaleRowList*>(ChildOf(Global("WND_SALE"), 3082));
    auto* setupBuys = dynamic_cast<CWndSaleRowList*>(ChildOf(Global("WND_SALE"), 3089));
    ASSERT_NE(setupSells, nullptr);
    ASSERT_NE(setupBuys, nullptr);
    EXPECT_EQ(setupSells->GetItemCount(), 0);
    ASSERT_EQ(setupBuys->GetItemCount(), 1);
    EXPECT_EQ(setupBuys->RowAt(0)->count, 1);
    EXPECT_EQ(CountOf(proc, 3001), herbsAtStart + 1);
    ASSERT_TRUE(Run("StallClose(0, 0, 0, 0)"));
    ASSERT_TRUE(Run("game.salecloseok()"));
    ASSERT_TRUE(TickUntil([&] { return !StallRecords::list.open; })) << server.Lines("stall");

    // His stall: two herbs at 40 and a salve at 90 for sale, herbs wanted at 12.
    ASSERT_TRUE(TickUntil([&] {
        const ObjectHandle wren = sprites.FindHandleByServerId(30001);
        return wren && proc->GetObjectAttachedWnd(plates::kTitleSlot, wren) != 0;
    }));
    ASSERT_NO_FATAL_FAILURE(Look(proc));
    ASSERT_TRUE(TickUntil([&] { return Global("WND_SALE_TRADE") != nullptr && TradeRows(13561) != ""; }))
        << server.Lines("stall");
    EXPECT_EQ(TradeRows(13561), "3001:2@40 3002:1@90");
    EXPECT_EQ(TradeRows(13571), "3001:5@12");
    EXPECT_EQ(proc->Stall().viewedStallId, 30001u);

    // One herb: the row's click chooses one, Buy opens the confirmation, Confirm sends it.
    const int herbsBefore = CountOf(proc, 3001);
    const int32_t moneyBefore = proc->ownItems.GetMoney();
    auto* sells = dynamic_cast<CWndSaleRowList*>(ChildOf(Global("WND_SALE_TRADE"), 13561));
    ASSERT_NE(sells, nullptr);
    sells->SetSel(0, true, false);
    ASSERT_TRUE(Run("StallTradeRow(0, 0, 0, 0)"));
    EXPECT_EQ(sells->RowAt(0)->quantity, 1);
    ASSERT_TRUE(Run("StallTradeBuy(0, 0, 0, 0)"));
    CWndBase* confirm = ChildOf(Global("WND_SALE_TRADE"), 13591);
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(Run("StallTradeBuyConfirm(" + std::to_string(ChildOf(confirm, 60505)->handle) + ", 0, 0, 0)"));
    EXPECT_EQ(Global("WND_SALE_TRADE"), nullptr) << "the stall's window closes with the purchase";
    ASSERT_TRUE(TickUntil([&] { return CountOf(proc, 3001) == herbsBefore + 1; })) << server.Lines("stall");
    EXPECT_EQ(proc->ownItems.GetMoney(), moneyBefore - 40);

    // Asked again, his stall has one herb left.
    ASSERT_NO_FATAL_FAILURE(Look(proc));
    ASSERT_TRUE(TickUntil([&] { return Global("WND_SALE_TRADE") != nullptr && TradeRows(13561) != ""; }));
    EXPECT_EQ(TradeRows(13561), "3001:1@40 3002:1@90");

    const std::string log = server.Lines("stall");
    EXPECT_NE(log.find(R"("step": "bought")"), std::string::npos) << log;
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

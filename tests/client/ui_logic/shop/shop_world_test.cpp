// The NPC shop end to end with the local game server (tools/loginserver) in the demo town,
// through the demo's shop window file and script: the server's "shop" command opens the
// merchant's shop (message 52), the script chooses both goods (a herb and the wooden sword), Buy
// and Confirm send the purchase (out-id 39), which the server decodes and answers with the new
// items (27); the shop opened again offers them in its sell list. The server's log holds no bad
// request and no violation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/items/item.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/demo_window_world.h"
#include "tests/support/test_support.h"

namespace shop_world_test {

const char* kKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

class NpcShopWorld : public stage_test::DemoWindowWorldTest {
protected:
    NpcShopWorld() : DemoWindowWorldTest(kKinds, true) {}
    void SetUp() override {
        DemoWindowWorldTest::SetUp();
        if (IsSkipped()) return;
        RegisterUiLogicLinks();
        LoadDemoWindows("window_shop.xml");
    }
    void TearDown() override {
        DemoWindowWorldTest::TearDown();
        RegisterStageUi(nullptr);
        SetUiWindowLogic(nullptr);
        GetStageWindowUi().wndHandler().Clear();
    }
    CWndBase* Shop() { return Global("WND_NPCSALE"); }
    std::string Handle(CWndBase* w) { return std::to_string(w ? w->handle : 0); }
    int CountOf(CStageProc* proc, int itemId) {
        int n = 0;
        for (int slot = 20; slot < 170; ++slot)
            if (const CItem* item = proc->ownItems.GetAt(slot); item && item->header.itemId == itemId) ++n;
        return n;
    }
};

}  // namespace shop_world_test

using namespace shop_world_test;

TEST_F(NpcShopWorld, TwoGoodsBoughtComeIntoTheBagAndTheSellListOffersThem) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "600", "--rejoin-interval", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered() && proc->OwnCharacter(); }));
    ASSERT_TRUE(RunDemoScript("shop.lua"));
    const int herbs = CountOf(proc, 3001), swords = CountOf(proc, 2001);

    ASSERT_TRUE(Say("shop"));
    ASSERT_TRUE(TickUntil([&] { return Shop() != nullptr; })) << server.Lines("shop");
    auto* goods = dynamic_cast<CWndSaleRowList*>(ChildOf(Shop(), 13411));
    ASSERT_NE(goods, nullptr);
    ASSERT_EQ(goods->GetItemCount(), 6) << "the demo shop's six goods";
    EXPECT_EQ(goods->RowAt(0)->quantity, 1) << "the first good is chosen as the shop opens";
    goods->SetSel(1, true, false);
    ASSERT_TRUE(Run("NpcShopRowClicked(" + Handle(goods) + ", 0, 0, 0)"));
    EXPECT_EQ(goods->RowAt(1)->quantity, 1);
    ASSERT_TRUE(Run("NpcShopBuy(" + Handle(ChildOf(Shop(), 13405)) + ", 0, 0, 0)"));
    CWndBase* confirm = ChildOf(Shop(), 13451);
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(Run("NpcShopConfirm(" + Handle(ChildOf(confirm, 13456)) + ", 0, 0, 0)"));
    ASSERT_TRUE(TickUntil([&] { return CountOf(proc, 3001) == herbs + 1 && CountOf(proc, 2001) == swords + 1; }))
        << server.Lines("shop");
    EXPECT_NE(server.Lines("shop").find(R"("goods": [[3001, 1], [2001, 1]])"), std::string::npos) << server.Lines("shop");

    // The shop opened again offers the new items among the own items it buys.
    ASSERT_TRUE(TickUntil([&] { return Shop() == nullptr; }));
    ASSERT_TRUE(Say("shop"));
    ASSERT_TRUE(TickUntil([&] { return Shop() != nullptr; }));
    auto* sells = dynamic_cast<CWndSaleRowList*>(ChildOf(Shop(), 13431));
    ASSERT_NE(sells, nullptr);
    int offeredHerbs = 0, offeredSwords = 0;
    for (int i = 0; i < sells->GetItemCount(); ++i) {
        offeredHerbs += sells->RowAt(i)->itemId == 3001;
        offeredSwords += sells->RowAt(i)->itemId == 2001;
    }
    EXPECT_EQ(offeredHerbs, herbs + 1);
    EXPECT_EQ(offeredSwords, swords + 1);
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

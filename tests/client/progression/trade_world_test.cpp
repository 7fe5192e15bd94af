// Two trades with the town's other player of the local game server (tools/loginserver), through
// the stage proc and the real trade record, in the demo game folder (its items and maps): he asks, the own character accepts, both sides offer
// and lock and the trade concludes, leaving the bag as the server's item messages say; the second
// trade is cancelled and leaves the bag alone. Each ends with the trade record empty and a server
// log without a bad request or a violation.
#include <gtest/gtest.h>

#include <string>

#include "client/progression/stage/progression_records.h"
#include "client/social/stage/social_records.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_features.h"
#include "client/stage/trade/trade_area.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/items/items.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/world_entry_fixture.h"

namespace trade_world_test {

using namespace trade_ui;

// The kinds of the demo's player objects (content/demo/setting/objects.def).
const char* kKinds = "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

std::string Windows() {
    std::string xml = "<root>\n<window id=\"3061\" class=\"1\" style=\"1\" range=\"0,0,400,300\">";
    std::string children;
    for (int id : {kPartnerName, kPartnerMoney, kOwnName, kConcludeControl, kPartnerLock, kOwnLock, kFinalConfirm})
        xml += "<child>" + std::to_string(id) + "</child>", children += std::to_string(id) + " ";
    for (int k = 0; k < 8; ++k)
        for (int id : {kPartnerFirstSlot + k, kOwnFirstSlot + k})
            xml += "<child>" + std::to_string(id) + "</child>", children += std::to_string(id) + " ";
    xml += "</window>\n";
    size_t at = 0;
    while (at < children.size()) {
        const size_t end = children.find(' ', at);
        xml += "<window id=\"" + children.substr(at, end - at) +
               "\" class=\"2\" style=\"1\" range=\"0,0,40,20\" fcolor=\"1\" title=\"\"/>\n";
        at = end + 1;
    }
    xml += "<window id=\"3074\" class=\"1\" style=\"1\" range=\"0,0,160,60\"><child>3075</child><child>3076</child>"
           "</window>\n<window id=\"3075\" class=\"2\" style=\"1\" range=\"0,0,160,20\" fcolor=\"1\" title=\"\"/>\n"
           "<window id=\"3076\" class=\"2\" style=\"1\" range=\"0,30,60,20\" fcolor=\"1\" title=\"\"/>\n"
           "<color id=\"1\" normal=\"255,255,255,255\"/>\n</root>\n";
    return xml;
}

class TradeWithTheTownsPlayer : public stage_test::WorldEntryTest {
protected:
    TradeWithTheTownsPlayer() : WorldEntryTest(kKinds, true) {}
    void SetUp() override {
        WorldEntryTest::SetUp();
        if (IsSkipped()) return;
        RegisterProgressionStageRecords();
        RegisterSocialStageRecords();
        ASSERT_TRUE(InitWindowLua(&wnd));
        wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = Windows();
            return true;
        });
        ASSERT_TRUE(wnd.LoadWindowResource("setting\\trade.xml", false));
    }
    void TearDown() override {
        WorldEntryTest::TearDown();
        RegisterProgressionRecords(nullptr);
        RegisterSocialRecords(nullptr);
        DestroyWindowLua();
    }
    CTradeSlots& Record(CStageProc* proc) { return dynamic_cast<ProgressionRecords&>(proc->progression()).tradeSlots; }
    bool Say(const char* text) {
        RequestWriter chat(1, int64_t(2 + std::strlen(text) + 1));
        chat.bytes(2, text, std::strlen(text) + 1);
        return ::SendRequest(chat);
    }
    bool TradeOpen() { return GetLua().GetGlobalNumber("WND_TRADE") != 0; }
    // The bag's item in a slot: its serial and count (0, 0 when empty).
    std::pair<uint64_t, int32_t> BagAt(CStageProc* proc, int slot) {
        const CItem* item = proc->ownItems.GetAt(slot);
        return item ? std::make_pair(item->header.serial, item->header.count) : std::make_pair(uint64_t{0}, 0);
    }
    // The other player asks (the chat command "trade") and the own character accepts.
    void AcceptRequest(CStageProc* proc) {
        ASSERT_TRUE(Say("trade"));
        ASSERT_TRUE(TickUntil([&] { return proc->Trade().RequestWindow() != 0; }));
        CWndBase* data = wnd.FindChild(proc->Trade().RequestWindow(), kRequestData);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->appdata, 30001u);
        proc->Trade().SendTradeInviteOk(data->handle);
        ASSERT_TRUE(TickUntil([&] { return TradeOpen() && Record(proc).partnerItems[0].header.itemId == 3001; }));
        EXPECT_EQ(proc->GetObjectAttachedWnd(kSlotInvitation, proc->OwnCharacter()->handle), 0u);
    }
};

}  // namespace trade_world_test

using namespace trade_world_test;

TEST_F(TradeWithTheTownsPlayer, OneTradeConcludedAndOneCancelled) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "600", "--rejoin-interval", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered() && proc->OwnCharacter(); }));
    const std::pair<uint64_t, int32_t> sword = {4294967297u, 1}, herbs = {4294967298u, 5};
    ASSERT_EQ(BagAt(proc, 20), sword);
    ASSERT_EQ(BagAt(proc, 21), herbs);

    // The first trade: the own herbs (bag slot 21) into trade slot 3 against his three herbs.
    AcceptRequest(proc);
    EXPECT_EQ(Record(proc).partnerItems[0].header.count, 3);
    proc->Trade().SendTradeDrop(kOwnFirstSlot + 3, 21);
    ASSERT_TRUE(TickUntil([&] { return Record(proc).ContainsSerial(herbs.first); }));
    EXPECT_TRUE(Record(proc).HasSlot(3));
    proc->Trade().SendTradeMoney(250);
    proc->Trade().SendTradeSetOk();
    proc->Trade().SendTradeTrade();
    const std::pair<uint64_t, int32_t> got = {0x500000001u, 3};
    ASSERT_TRUE(TickUntil([&] { return !TradeOpen() && BagAt(proc, 21) == got; }));
    EXPECT_EQ(BagAt(proc, 20), sword);
    EXPECT_FALSE(Record(proc).ContainsSerial(herbs.first));
    EXPECT_FALSE(Record(proc).HasSlot(3));
    EXPECT_EQ(Record(proc).partnerItems[0].header.itemId, 0);

    // The second trade: accepted, then cancelled by the own side; the bag stays as it was.
    AcceptRequest(proc);
    proc->Trade().SendTradeDrop(kOwnFirstSlot, 20);
    ASSERT_TRUE(TickUntil([&] { return Record(proc).ContainsSerial(sword.first); }));
    proc->Trade().SendTradeClose();
    EXPECT_FALSE(Record(proc).ContainsSerial(sword.first)) << "freed at once";
    ASSERT_TRUE(TickUntil([&] { return !TradeOpen(); }));
    EXPECT_EQ(BagAt(proc, 20), sword);
    EXPECT_EQ(BagAt(proc, 21), got);
    EXPECT_EQ(Record(proc).partnerItems[0].header.itemId, 0);

    const std::string trades = server.Lines("trade");
    for (const char* step : {"\"asked\"", "\"concluded\"", "\"cancelled\""})
        EXPECT_NE(trades.find(step), std::string::npos) << step << " in\n" << trades;
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

// Another player's stall (message 50) in the stall-trade window, through the offline stage proc
// with messages made by the local server's encoder: the window is made only for a stall the
// player asked to see, its lists show the sell and buy records with the viewed stall's items in
// the container from slot 21 (copies of the records: the message stays as received), an empty
// stall closes it, and records that run past the message change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/stall/stall_area.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/items/item.h"
#include "tests/client/stage/shop/shop_world.h"

namespace sale_trade_test {

constexpr int kTradeWnd = 13550;
constexpr uint32_t kOwnerId = 30001;

const char* kTradeTexts = R"(<root>
  <string id="342" text="You look at a stall."/><string id="2599" text="%s's stall"/>
</root>)";

const char* kTradeWindows = R"(<root>
  <window id="13550" class="2" style="0x1" range="0,0,420,400">
    <child>13561</child><child>13571</child><child>13566</child><child>13568</child><child>13579</child>
    <child>13554</child><child>13555</child><child>13562</child><child>13572</child>
  </window>
  <window id="13561" class="0x109" style="0x5000001" range="8,26,404,140" cols="1" rows="3"/>
  <window id="13571" class="0x109" style="0x5000001" range="8,200,404,140" cols="1" rows="3"/>
  <window id="13566" class="2" style="0x1" range="8,4,100,16"/>
  <window id="13568" class="2" style="0x1" range="8,170,40,16"/>
  <window id="13579" class="2" style="0x1" range="8,350,40,16"/>
  <window id="13554" class="2" style="0x1" range="60,170,16,16"/>
  <window id="13555" class="2" style="0x1" range="60,350,16,16"/>
  <window id="13562" class="2" style="0x0" range="80,170,16,16"/>
  <window id="13572" class="2" style="0x0" range="80,350,16,16"/>
</root>)";

// The script makes the window the test prepared: its handle is in TRADE_HANDLE.
const char* kTradeScript =
    "CALLS = '' function CreateSaleTradeWnd() CALLS = CALLS .. 'CreateSaleTradeWnd ' "
    "WND_SALE_TRADE = TRADE_HANDLE end";

std::string SellRecord(uint64_t serial, int itemId, int count, int price, const char* tail = "") {
    return R"({"serial": )" + std::to_string(serial) + R"(, "count": )" + std::to_string(count) + R"(, "price": )" +
           std::to_string(price) + R"(, "value": 9, "item": {"serial": )" + std::to_string(serial) +
           R"(, "item_id": )" + std::to_string(itemId) + R"(, "container": 1, "slot": 70, "count": )" +
           std::to_string(count) + R"(, "extra": ")" + tail + R"("}})";
}

class SaleTrade : public testing::Test {
protected:
    SaleTrade() : w(kTradeTexts, kTradeWindows, kTradeScript) {
        w.items.AddItem(3001, 1);
        w.items.AddItem(3002, 1);
        w.items.AddItem(3003, 1);
        trade = w.h.wnd.CreateWnd(kTradeWnd, 0, 0, nullptr);
        EXPECT_NE(trade, nullptr);
        if (trade) GetLua().SetGlobalInt("TRADE_HANDLE", int(trade->handle));
        w.h.stage().moneyMirror = 1234;
    }
    StallArea& stall() { return w.h.stage().Stall(); }
    void AskToSee() {
        stall().pendingOwner = kOwnerId;
        stall().viewPending = true;
    }
    // The rows of a list: "item:count@price#serial" each.
    std::string Rows(int listId) {
        auto* list = dynamic_cast<CWndSaleRowList*>(w.Child(trade, listId));
        if (!list) return "<none>";
        std::string out;
        for (int r = 0; r < list->GetItemCount(); ++r) {
            const SaleRow* row = list->RowAt(r);
            if (!row) continue;
            out += (out.empty() ? "" : " ") + std::to_string(row->itemId) + ":" + std::to_string(row->count) + "@" +
                   std::to_string(row->price) + "#" + std::to_string(row->serial) + "q" + std::to_string(row->quantity);
        }
        return out;
    }
    // The viewed stall's container: "slot:item x count" each.
    std::string Items() {
        std::string out;
        const CItems& items = w.h.stage().stallItems;
        for (int s = 0; s < items.Size(); ++s)
            if (const CItem* i = items.GetAt(s))
                out += (out.empty() ? "" : " ") + std::to_string(s) + ":" + std::to_string(i->header.itemId) + "x" +
                       std::to_string(i->header.count);
        return out;
    }
    bool Enabled(int id) {
        CWndBase* c = w.Child(trade, id);
        return c && c->enabled;
    }
    bool Shown(int id) {
        CWndBase* c = w.Child(trade, id);
        return c && c->visible;
    }

    shop_test::ShopStageWorld w;
    CWndBase* trade = nullptr;
};

}  // namespace sale_trade_test

using namespace sale_trade_test;

TEST_F(SaleTrade, AStallAskedForFillsTheWindowAndItsItemsFromSlot21) {
    const std::string content = R"({"owner": "Wren", "sell": [)" + SellRecord(0x700000001, 3001, 3, 40) + ", " +
                              SellRecord(0x700000002, 3002, 1, 900, "0102") +
                              R"(], "buy": [{"item_id": 3003, "count": 5, "price": 12, "value": 3}]})";
    w.Send(50, content);
    EXPECT_EQ(w.Calls(), "") << "a stall nobody asked for opens no window";
    EXPECT_EQ(Rows(13561), "");

    AskToSee();
    w.Send(50, R"({"owner": "Wren"})");
    EXPECT_EQ(w.Calls(), "") << "an empty stall asked for opens no window either";
    EXPECT_FALSE(stall().viewPending);

    AskToSee();
    std::vector<uint8_t> message = stage_test::EncodeServerMessage(50, content);
    const std::vector<uint8_t> sent = message;
    stall().OnSaleTradeOpen(message);
    EXPECT_EQ(message, sent) << "the slots are written into copies of the item records";
    EXPECT_EQ(w.Calls(), "CreateSaleTradeWnd | AddSystemMessage(You look at a stall. 7 0 null)");
    EXPECT_EQ(trade->appdata, kOwnerId);
    EXPECT_STREQ(dynamic_cast<CWndStatic*>(trade)->GetText(), "Wren's stall");
    EXPECT_EQ(Rows(13561), "3001:3@40#30064771073q0 3002:1@900#30064771074q0");
    EXPECT_EQ(Rows(13571), "3003:5@12#3003q0");
    EXPECT_EQ(Items(), "21:3001x3 22:3002x1");
    EXPECT_TRUE(Enabled(13568));
    EXPECT_TRUE(Enabled(13579));
    EXPECT_FALSE(Shown(13562)) << "two rows need no scroll bar";
    EXPECT_TRUE(stall().viewingStall);

    // The open window is refreshed without a new line; five sells still need no scroll bar, six
    // sells and no buys make the sell list scroll and turn the buy button off.
    w.Clear();
    std::string five = R"({"owner": "Wren", "sell": [)";
    for (int k = 0; k < 5; ++k) five += (k ? ", " : "") + SellRecord(0x700000010 + k, 3001, 1 + k, 5);
    w.Send(50, five + "]}");
    EXPECT_EQ(w.Calls(), "");
    EXPECT_EQ(Items(), "21:3001x1 22:3001x2 23:3001x3 24:3001x4 25:3001x5");
    EXPECT_FALSE(Shown(13562)) << "five rows need no scroll bar";
    std::string six = R"({"owner": "Wren", "sell": [)";
    for (int k = 0; k < 6; ++k) six += (k ? ", " : "") + SellRecord(0x700000010 + k, 3001, 1 + k, 5);
    w.Send(50, six + "]}");
    EXPECT_EQ(w.Calls(), "");
    EXPECT_EQ(Items(), "21:3001x1 22:3001x2 23:3001x3 24:3001x4 25:3001x5 26:3001x6");
    EXPECT_EQ(Rows(13571), "");
    EXPECT_TRUE(Shown(13562));
    EXPECT_FALSE(Shown(13572));
    EXPECT_TRUE(Enabled(13568));
    EXPECT_FALSE(Enabled(13579));

    // An empty stall closes the window.
    const WndHandle handle = trade->handle;
    w.Send(50, R"({"owner": "Wren"})");
    EXPECT_EQ(w.h.wnd.GetWnd(handle), nullptr);
    EXPECT_FALSE(stall().viewingStall);
}

TEST_F(SaleTrade, RecordsPastTheMessageOrTheContainerChangeNothingOrAreLeftOut) {
    AskToSee();
    w.Send(50, R"({"owner": "Wren", "sell": [)" + SellRecord(0x700000001, 3001, 3, 40) + "]}");
    ASSERT_EQ(Items(), "21:3001x3");
    const std::string before = Rows(13561);
    const std::string broken[] = {
        R"({"owner": "Wren", "sells": 2, "sell": [)" + SellRecord(0x700000002, 3002, 1, 9) + "]}",
        R"({"owner": "Wren", "sells": 4294967295, "sell": [)" + SellRecord(0x700000002, 3002, 1, 9) + "]}",
        R"({"owner": "Wren", "buys": 2, "buy": [{"item_id": 3003, "count": 5, "price": 12}]})",
        R"({"owner": "Wren", "sell": [)" + SellRecord(0x700000002, 3002, 1, 9, "0102") + R"(], "truncate": 149})",
    };
    for (const std::string& values : broken) {
        w.Send(50, values);
        EXPECT_EQ(Items(), "21:3001x3") << values;
        EXPECT_EQ(Rows(13561), before) << values;
    }
    // 160 sell records: the container's slots 21 to 169 take the first 149, the rest are left out.
    std::string many = R"({"owner": "Wren", "sell": [)";
    for (int k = 0; k < 160; ++k) many += (k ? ", " : "") + SellRecord(0x800000000 + k, 3001, 1, 5);
    w.Send(50, many + "]}");
    auto* list = dynamic_cast<CWndSaleRowList*>(w.Child(trade, 13561));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 149);
    EXPECT_NE(w.h.stage().stallItems.GetAt(169), nullptr);
    EXPECT_EQ(w.h.stage().stallItems.GetAt(20), nullptr);
}

// The stall-trade window on the window side: the amount of the selected row after clicks, typing
// and the scroll bar, always within the row's limit (selling into a buy list: what the bag can
// sell of the item); the totals against the money with text 2344 beyond 2,000,000,000; buying
// from the stall and selling into its buy list through their confirmations, whose requests the
// local server decodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/notices/safe_verify_password.h"
#include "client/stage/stall/stall_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stall/stall_windows.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace sale_trade_window_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// The herb and the sword are dealt in single pieces. The ore is a stackable good, which changes
// its limit, its price and the amount sent, as it is dealt in whole stacks.
constexpr int kHerb = 3001, kSword = 2001, kOre = 4001;
// The owner's id is stored in the trade window's appdata and must come back as owner_id in the
// requests.
constexpr uint32_t kOwner = 30001;

const char* kTradeWindows = R"(
<color id="103" normal="200,200,200,255"/>
<color id="21001" normal="255,80,80,255"/>
<color id="21005" normal="220,220,200,255"/>
<window id="13550" class="1" style="1" range="0,0,420,400">
  <child>13554</child><child>13561</child><child>13571</child><child>13564</child><child>13565</child>
  <child>13566</child><child>13567</child><child>13569</child><child>13570</child><child>13580</child>
</window>
<window id="13554" class="2" style="1" range="0,0,40,16"/>
<window id="13561" class="0x109" style="0x5000001" range="8,26,404,100" cols="1" rows="3"/>
<window id="13571" class="0x109" style="0x5000001" range="8,26,404,100" cols="1" rows="3"/>
<window id="13564" class="3" style="1" range="0,140,100,16"/>
<window id="13565" class="6" style="1" range="0,160,100,12"/>
<window id="13566" class="2" style="1" range="0,180,100,16"/>
<window id="13567" class="7" style="1" range="0,200,400,8"/>
<window id="13569" class="2" style="1" range="0,220,100,16"/>
<window id="13570" class="2" style="1" range="0,240,100,16"/>
<window id="13580" class="2" style="1" range="0,260,100,16"/>
<window id="13591" class="1" style="1" range="0,0,300,200"><child>13592</child><child>13594</child><child>13595</child></window>
<window id="13592" class="0x109" style="0x5000001" range="8,26,280,100" cols="1" rows="3"/>
<window id="13594" class="2" style="1" range="0,140,100,16"/>
<window id="13595" class="2" style="1" range="0,160,100,16"/>
<window id="13601" class="1" style="1" range="0,0,300,200"><child>13602</child><child>13604</child><child>13605</child></window>
<window id="13602" class="0x109" style="0x5000001" range="8,26,280,100" cols="1" rows="3"/>
<window id="13604" class="2" style="1" range="0,140,100,16"/>
<window id="13605" class="2" style="1" range="0,160,100,16"/>
)";

// Each test starts with an open trade window, 5000 in money and an otherwise empty bag, then fills
// the lists itself and drives the window through the "game" library.
class SaleTradeWindow : public testing::Test {
protected:
    void SetUp() override {
        h.MakeProc();
        ASSERT_TRUE(h.LoadWindows(kTradeWindows));
        // The harness shows these texts as "T" and the number. Text 910 takes a value and shows as
        // T910[value].
        h.UseTexts({338, 343, 377, 421, 766, 2344});
        h.UseText(910, {"%d"});
        CPlayerObject* own = h.EnterOwnCharacter(1001, "Aster");
        ASSERT_NE(own, nullptr);
        own->attrCode7 = 100000;  // the weight limit
        h.AddItemRecord(kHerb, 10, 3001).weight = 2;
        h.AddItemRecord(kSword, 1, 2001).weight = 30;
        h.AddItemRecord(kOre, 27, 4001).flag = 0x10000000;  // a stackable good: stacks of 1000
        // Item 1 is the money, which SetMoney puts into the bag as an ordinary item, so its record
        // must be there first.
        h.AddItemRecord(1, 0);
        SetMoney(5000);
        trade = h.Open(13550, "WND_SALE_TRADE");
        ASSERT_NE(trade, nullptr);
        // The window keeps the stall's owner in appdata. A window opened again later needs it set
        // again.
        trade->appdata = kOwner;
    }
    void SetMoney(int32_t money) {
        // Money is the item in slot 0 with the sum as its count. The old item is removed first so
        // that the new sum replaces it.
        h.stage().ownItems.DeleteSlot(0);
        h.PutItem(h.stage().ownItems, 0, 0x100000001, 1, money);
    }
    CWndSaleRowList* List(CWndBase* window, int id) { return dynamic_cast<CWndSaleRowList*>(h.Child(window, id)); }
    // Rows of the stall as the stall-trade message fills them: chosen 0, the limit, the price.
    void Fill(int listId, const std::vector<SaleRow>& rows) {
        CWndSaleRowList* list = List(trade, listId);
        list->Clear();
        for (const SaleRow& r : rows) {
            ASSERT_TRUE(list->AppendItem(kListItemText, "", 0));
            // Each row gets its own copy on the heap, so later changes to the chosen amount do not
            // reach the table the row came from.
            list->SetItemData(list->GetItemCount() - 1, new SaleRow(r));
        }
        // The first row is selected, because the amount calls work on the selected row. For an
        // empty list this leaves nothing selected.
        list->SetSel(0, true, false);
    }
    // Buying shows the panel over the stall's sell list; selling hides it.
    void Buying(bool buying) { h.Child(trade, 13554)->Show(buying); }
    // Only sets the text. The tests run game.saletradeeditchange() themselves afterwards, in place
    // of the editor's change handler.
    void Type(const char* text) { dynamic_cast<CWndStatic*>(h.Child(trade, 13564))->SetText(text); }
    // In a row, quantity is the amount chosen and count is the limit.
    int32_t Chosen(int listId, int row) { return List(trade, listId)->RowAt(row)->quantity; }
    std::string Text(int id) { return WindowLogicHarness::ControlText(h.Child(trade, id)); }
    bool HasColour(CWndBase* control, int colour) { return control->fgColors == h.ui().Wnd().GetColorSet(colour); }
    // A confirmation opens as a child of the trade window, so it is looked for there by definition
    // id. The result is null when none is open.
    CWndBase* Confirmation(int defId) {
        for (WndHandle child : trade->children)
            if (CWndBase* w = h.ui().Wnd().GetWnd(child); w && w->definitionId == defId) return w;
        return nullptr;
    }
    // Returns the system lines joined by "|" and empties the list. A call whose result is not used
    // just clears what came before.
    static std::string Lines() {
        std::string out;
        for (const SystemMessage& m : GetSystemMessages()) out += m.text + "|";
        ClearSystemMessages();
        return out;
    }

    // Declared before the harness, so it is made first and destroyed last and can capture for as
    // long as the harness lives.
    stage_test::RequestCapture capture;
    WindowLogicHarness h{false};
    // Points to the window opened last. A confirmed deal closes that window, so a test that goes
    // on must open another and set this again.
    CWndBase* trade = nullptr;
};

// After each step the row, the editor and the scroll bar must show the same amount, whichever of
// them was used to change it.
TEST_F(SaleTradeWindow, ClicksTypingAndTheScrollBarKeepTheAmountWithinTheRowsLimit) {
    Buying(true);
    // The fields are item id, chosen amount, limit, price and serial. The ore's limit of 700 is
    // far above the one that can be chosen, to show that the item's kind counts too.
    Fill(13561, {{kHerb, 0, 5, 40, 0x700000001}, {kOre, 0, 700, 90, 0x700000002}});
    auto* edit = dynamic_cast<CWndEdit*>(h.Child(trade, 13564));
    auto* scroll = dynamic_cast<CWndScroll*>(h.Child(trade, 13565));
    // Before the row: a number typed into the editor, the scroll bar moved, another row selected.
    enum Before { kNothing, kTyped, kMoved, kSelected };
    struct Step {
        Before before;
        int value;
        const char* lua;
        int row;
        int32_t chosen;
        int32_t limit;
    };
    // The steps build on each other, so their order matters. A click turns 0 into 1 and 1 into 0
    // but leaves a larger amount alone: after 4 is typed, the click keeps 4.
    const Step steps[] = {
        {kNothing, 0, "game.setsalenum()", 0, 1, 5},
        {kNothing, 0, "game.setsalenum()", 0, 0, 5},
        {kNothing, 0, "game.setsalenum()", 0, 1, 5},
        {kTyped, 9, "game.saletradeeditchange()", 0, 5, 5},  // beyond the limit
        {kTyped, -3, "game.saletradeeditchange()", 0, 0, 5},  // below 0
        {kTyped, 4, "game.saletradeeditchange()", 0, 4, 5},
        {kNothing, 0, "game.setsalenum()", 0, 4, 5},  // a click keeps an amount above one
        {kMoved, 2, "game.saletradescroll()", 0, 2, 5},
        {kSelected, 1, "game.setsalenum()", 1, 1, 1},  // a stackable good: one at most
        {kNothing, 0, "game.setsalenum()", 1, 0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.lua) + " " + std::to_string(step.value));
        if (step.before == kTyped) Type(std::to_string(step.value).c_str());
        if (step.before == kMoved) scroll->SetPos(step.value, true);
        // Selecting a row only moves the selection. The click call that follows changes the amount
        // and brings the editor and scroll bar over to the new row.
        if (step.before == kSelected) List(trade, 13561)->SetSel(step.value, true, false);
        ASSERT_TRUE(h.Run(step.lua));
        EXPECT_EQ(Chosen(13561, step.row), step.chosen);
        EXPECT_EQ(Text(13564), std::to_string(step.chosen));
        EXPECT_EQ(scroll->GetPos(), step.chosen);
        // The editor's own maximum follows the selected row, from 5 for the herbs to 1 for the
        // ore.
        EXPECT_EQ(edit->maxNumber, step.limit);
    }
    // Two herbs at 40; the ore's row holds none now.
    EXPECT_EQ(Text(13569), "80");
    // Two herbs of weight 2 each.
    EXPECT_EQ(Text(13570), "4");
    EXPECT_EQ(Text(13580), "T910[2]");
    // An empty list: the editor shows 0 and the count line 0.
    Fill(13561, {});
    // With no row to work on, the call must still reset the editor and the count line, which
    // showed the earlier amounts.
    ASSERT_TRUE(h.Run("game.setsalenum()"));
    EXPECT_EQ(Text(13564), "0");
    EXPECT_EQ(Text(13580), "T910[0]");
}

// When selling, the limit is the smaller of what the stall still wants and what the bag can give.
// It is counted from the bag, so each case fills the bag anew.
TEST_F(SaleTradeWindow, SellingIntoABuyListCountsTheBagsSellableItemsUpToTheRowsLimit) {
    Buying(false);
    struct Held {
        int itemId;
        int32_t count;
        uint32_t flags;  // 0x1: a trade restriction, 0x4: locked
        // Goes into the item's byteValue. A restricted item with uses left may still be sold,
        // while one with 0 may not.
        uint8_t usesLeft;
    };
    struct Case {
        const char* name;
        int wanted;
        int32_t rowLimit;
        std::vector<Held> bag;
        int32_t limit;
    };
    // In the third case 3 free herbs and 2 restricted ones with 3 uses left make 5, while the 6
    // locked and the 8 without uses are left out. Ore is counted in whole stacks and pieces are
    // not pooled: 999 and 500 give 0 although together they exceed 1000, and 999 and 1000 give 1.
    const Case cases[] = {
        {"3 + 4 herbs", kHerb, 10, {{kHerb, 3, 0, 0}, {kHerb, 4, 0, 0}}, 7},
        {"capped by the row", kHerb, 5, {{kHerb, 3, 0, 0}, {kHerb, 4, 0, 0}}, 5},
        {"locked and restricted left out", kHerb, 50,
         {{kHerb, 3, 0, 0}, {kHerb, 6, ItemHeader::kFlagUserLocked, 0}, {kHerb, 8, 0x1, 0}, {kHerb, 2, 0x1, 3}}, 5},
        {"none held", kSword, 3, {{kHerb, 3, 0, 0}}, 0},
        {"a stack short of whole", kOre, 9, {{kOre, 999, 0, 0}, {kOre, 500, 0, 0}}, 0},
        {"a whole stack", kOre, 9, {{kOre, 999, 0, 0}, {kOre, 1000, 0, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the slots the case before may have used, as its items would be counted as well.
        for (int slot = 20; slot < 30; ++slot) h.stage().ownItems.DeleteSlot(slot);
        int slot = 20;
        for (const Held& held : c.bag) {
            CItem* item = h.PutItem(h.stage().ownItems, slot, 0x200000000 + uint64_t(slot), held.itemId, held.count);
            item->header.flags = held.flags;
            item->header.byteValue = held.usesLeft;
            ++slot;
        }
        Fill(13571, {{c.wanted, 0, c.rowLimit, 12, uint64_t(c.wanted)}});
        // A click chooses one when any can be sold; the editor then asks for more than the limit.
        ASSERT_TRUE(h.Run("game.setsalenum()"));
        // The row starts with 0 chosen, so the click makes it 1, unless the limit is 0 and it has
        // to stay at 0.
        EXPECT_EQ(Chosen(13571, 0), c.limit > 0 ? 1 : 0);
        // Larger than any limit in the table, so the amount left after the change is the limit
        // itself.
        Type("99999");
        ASSERT_TRUE(h.Run("game.saletradeeditchange()"));
        EXPECT_EQ(Chosen(13571, 0), c.limit);
        EXPECT_EQ(dynamic_cast<CWndEdit*>(h.Child(trade, 13564))->maxNumber, c.limit);
    }
}

// The total has to be worked out in more than 32 bits, and the two colours are decided separately:
// one by the fixed bound, the other by the money held.
TEST_F(SaleTradeWindow, TotalsBeyond2000000000ShowTheWarningAndTheMoneyColoursWhenShort) {
    Buying(true);
    struct Case {
        int32_t price;
        int32_t limit;
        int32_t chosen;
        int32_t money;
        const char* total;
        bool warning;  // the total's colour
        bool short_;   // the money's colour
    };
    // The bound itself is still allowed: 2000000000 shows as a number, one more shows text 2344.
    // In the third case each price is below the bound and only the product, 2000000002, passes it.
    // The last case costs 5050 against 5000, so the money turns to the warning colour while the
    // total keeps its normal one.
    const Case cases[] = {
        {2000000000, 1, 1, 2000000000, "2000000000", false, false},
        {2000000001, 1, 1, 2000000000, "T2344", true, true},
        {1000000001, 2, 2, 5000, "T2344", true, true},
        {65536, 65536, 65535, 5000, "T2344", true, true},  // 2^32 - 65536
        {65536, 65536, 65536, 5000, "T2344", true, true},  // 2^32: nothing wraps to 0
        {50, 100, 100, 5000, "5000", false, false},
        {50, 101, 101, 5000, "5050", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.price) + " x " + std::to_string(c.chosen));
        SetMoney(c.money);
        Fill(13561, {{kHerb, 0, c.limit, c.price, 0x700000001}});
        ASSERT_TRUE(h.Run("game.setsalenum()"));  // the click that shows the row
        // Typing sets the amount directly. It never exceeds the case's limit, so nothing is cut
        // down before the total is worked out.
        Type(std::to_string(c.chosen).c_str());
        ASSERT_TRUE(h.Run("game.saletradeeditchange()"));
        EXPECT_EQ(Chosen(13561, 0), c.chosen);
        EXPECT_EQ(Text(13569), c.total);
        EXPECT_TRUE(HasColour(h.Child(trade, 13569), c.warning ? 21001 : 103));
        EXPECT_TRUE(HasColour(h.Child(trade, 13566), c.short_ ? 21001 : 21005));
    }
    // Selling never colours the money.
    Buying(false);
    // Without herbs in the bag the limit would be 0, the click would choose none and the total
    // would never pass the bound.
    h.PutItem(h.stage().ownItems, 20, 0x200000020, kHerb, 3);
    Fill(13571, {{kHerb, 0, 3, 2000000001, kHerb}});
    ASSERT_TRUE(h.Run("game.setsalenum()"));
    EXPECT_EQ(Text(13569), "T2344");
    // The last case above left the money in the warning colour, so this also shows that selling
    // puts it back to normal.
    EXPECT_TRUE(HasColour(h.Child(trade, 13566), 21005));
}

// Covers the whole deal in both directions: the refusals, the confirmation with only the chosen
// rows, the request sent, and the closing of the window.
TEST_F(SaleTradeWindow, BuyingAndSellingGoThroughTheirConfirmationsAndTheServerDecodesThem) {
    // Buying: nothing chosen is refused; two herbs and the ore stack.
    Buying(true);
    Fill(13561, {{kHerb, 0, 5, 40, 0x700000001}, {kOre, 0, 700, 90, 0x700000002}, {kSword, 0, 1, 3000, 0x700000003}});
    // Drops older lines so that the next check sees only the answer to the purchase.
    Lines();
    ASSERT_TRUE(h.Run("game.saletradebuy()"));
    EXPECT_EQ(Lines(), "T421|");
    EXPECT_EQ(Confirmation(13591), nullptr);
    // RowAt gives a const row, so the cast lets the test write the amount directly. This skips the
    // limit check, which is how the sword below gets 2 although its limit is 1.
    const_cast<SaleRow*>(List(trade, 13561)->RowAt(0))->quantity = 2;
    const_cast<SaleRow*>(List(trade, 13561)->RowAt(1))->quantity = 1;
    const_cast<SaleRow*>(List(trade, 13561)->RowAt(2))->quantity = 2;  // 6,000: more than the money
    ASSERT_TRUE(h.Run("game.saletradebuy()"));
    // 80 for the herbs, 90 for the ore and 6000 for the swords come to 6170, more than the 5000
    // held, so text 338 refuses it.
    EXPECT_EQ(Lines(), "T338|");
    const_cast<SaleRow*>(List(trade, 13561)->RowAt(2))->quantity = 0;
    ASSERT_TRUE(h.Run("game.saletradebuy()"));
    CWndBase* confirm = Confirmation(13591);
    ASSERT_NE(confirm, nullptr);
    // Two herbs at 40 and one ore stack at 90 make 170. The weight below is 4 from the herbs
    // alone, as the ore's record was given none.
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(confirm, 13594)), "170");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(confirm, 13595)), "4");
    CWndSaleRowList* chosen = List(confirm, 13592);
    // The sword is back at 0 chosen, and rows with nothing chosen are not carried over.
    ASSERT_EQ(chosen->GetItemCount(), 2);
    EXPECT_EQ(chosen->RowAt(0)->count, 1) << "a single item's limit";
    EXPECT_EQ(chosen->RowAt(1)->count, 700) << "a stackable good keeps its limit";
    // Marks the dealing as running, so that the check after the confirmation can show it has
    // ended.
    h.stage().Stall().stallTrade = true;
    ASSERT_TRUE(h.Run("game.saletradebuyconfirm(" + std::to_string(confirm->handle) + ")"));
    std::vector<std::vector<uint8_t>> frames = capture.frames();
    ASSERT_EQ(frames.size(), 1u);
    std::string decoded;
    EXPECT_TRUE(DecodeWithLocalServer(frames, &decoded));
    // A purchase names goods by serial: 30064771073 is 0x700000001 written in decimal. The outer
    // count is the number of records, the inner one the amount chosen.
    EXPECT_NE(decoded.find(R"("fields": {"count": 2, "owner_id": 30001, "records": [{"count": 2, "serial": 30064771073}, )"
                           R"({"count": 1, "serial": 30064771074}]})"),
              std::string::npos)
        << decoded;
    // Accepts either way of closing: the Lua global reads as 0, or it still holds a handle that no
    // longer names a window.
    EXPECT_EQ(GetLua().GetGlobalInt("WND_SALE_TRADE") == 0 || !h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_SALE_TRADE"))), true)
        << "the stall-trade window closes";
    EXPECT_FALSE(h.stage().Stall().stallTrade);

    // Selling into the buy list: three herbs (one piece each) and a whole ore stack.
    capture.clear();
    // The confirmed purchase closed the first window, so the old pointer must not be used any
    // more.
    trade = h.Open(13550, "WND_SALE_TRADE");
    trade->appdata = kOwner;
    Buying(false);
    h.PutItem(h.stage().ownItems, 20, 0x200000020, kHerb, 3);
    h.PutItem(h.stage().ownItems, 21, 0x200000021, kOre, 1000);
    // The sword row keeps 0 chosen and must not appear in the confirmation.
    Fill(13571, {{kHerb, 0, 10, 12, kHerb}, {kOre, 0, 9, 700, kOre}, {kSword, 0, 1, 5, kSword}});
    const_cast<SaleRow*>(List(trade, 13571)->RowAt(0))->quantity = 3;
    const_cast<SaleRow*>(List(trade, 13571)->RowAt(1))->quantity = 1;
    ASSERT_TRUE(h.Run("game.saletradesell()"));
    confirm = Confirmation(13601);
    ASSERT_NE(confirm, nullptr);
    // Three herbs at 12 and one stack at 700 make 736. The ore's price is for the whole stack, not
    // for each piece.
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(confirm, 13604)), "736");
    chosen = List(confirm, 13602);
    ASSERT_EQ(chosen->GetItemCount(), 2);
    EXPECT_EQ(chosen->RowAt(1)->count, 1000) << "a stackable good goes as its stack";
    ASSERT_TRUE(h.Run("game.saletradesellconfirm(" + std::to_string(confirm->handle) + ")"));
    frames = capture.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(DecodeWithLocalServer(frames, &decoded));
    // A sale names goods by item id, not by serial, and gives the amount in pieces, so one ore
    // stack is sent as 1000.
    EXPECT_NE(decoded.find(R"("fields": {"count": 2, "owner_id": 30001, "records": [{"amount": 3, "item_id": 3001}, )"
                           R"({"amount": 1000, "item_id": 4001}]})"),
              std::string::npos)
        << decoded;

    // Money that the sale would lift beyond 2,000,000,000 is refused with 766 and nothing goes.
    capture.clear();
    // With 500 from the sale this comes to 1999999500, still within the bound, so the confirmation
    // opens without a system line.
    SetMoney(1999999000);
    trade = h.Open(13550, "WND_SALE_TRADE");
    trade->appdata = kOwner;
    Buying(false);
    Fill(13571, {{kHerb, 0, 10, 500, kHerb}});
    const_cast<SaleRow*>(List(trade, 13571)->RowAt(0))->quantity = 1;
    Lines();
    ASSERT_TRUE(h.Run("game.saletradesell()"));
    EXPECT_EQ(Lines(), "");
    confirm = Confirmation(13601);
    ASSERT_NE(confirm, nullptr);
    // The money grows while the confirmation is open. 1999999600 and 500 make 2000000100, so the
    // check has to be made again on confirming and not only when the window opens.
    SetMoney(1999999600);
    ASSERT_TRUE(h.Run("game.saletradesellconfirm(" + std::to_string(confirm->handle) + ")"));
    EXPECT_EQ(Lines(), "T766|");
    EXPECT_TRUE(capture.frames().empty());
}

// Buying from or selling into a stall while the second password is set but not yet given waits:
// no confirmation opens. The server's answer that accepts the password (99, result 0) goes on to
// the confirmation; a refused password opens none.
TEST_F(SaleTradeWindow, BuyingOrSellingWaitsForTheSecondPasswordAndGoesOnOnceItIsAccepted) {
    // Selling needs something in the bag to offer. The buying cases do not use it.
    h.PutItem(h.stage().ownItems, 20, 0x200000020, kHerb, 3);
    struct Case {
        bool buying;
        int result;
        bool opens;
    };
    const Case cases[] = {{true, 0, true}, {false, 0, true}, {true, 1, false}, {false, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.buying ? "buying" : "selling") + " answered " + std::to_string(c.result));
        // The state of the password check is global. It is reset before each case so that an
        // accepted password does not let the next one through, and once more at the end for the
        // tests that follow.
        GetSafeVerifyRun() = {};
        h.stage().Character().Own().secondPasswordSet = 1;
        const int listId = c.buying ? 13561 : 13571, confirmId = c.buying ? 13591 : 13601;
        Buying(c.buying);
        // As above, rows of the sell list carry a serial and rows of the buy list the item id.
        Fill(listId, {{kHerb, 0, 3, 12, c.buying ? 0x700000001 : uint64_t(kHerb)}});
        const_cast<SaleRow*>(List(trade, listId)->RowAt(0))->quantity = 1;
        ASSERT_TRUE(h.Run(c.buying ? "game.saletradebuy()" : "game.saletradesell()"));
        EXPECT_EQ(Confirmation(confirmId), nullptr) << "nothing opens before the password";
        const std::vector<uint8_t> answer =
            stage_test::EncodeServerMessage(99, R"({"result": )" + std::to_string(c.result) + R"(, "lockout": 0})");
        // The answer is handled within this call, so the confirmation is either open or not as
        // soon as it returns.
        h.stage().OnReceive(1, answer.data(), int(answer.size()));
        CWndBase* confirm = Confirmation(confirmId);
        EXPECT_EQ(confirm != nullptr, c.opens);
        // Closes the confirmation, since a later case that looks for the same id must not find
        // this one.
        if (confirm) h.ui().Wnd().DestroyWnd(confirm->handle);
    }
    GetSafeVerifyRun() = {};
}

TEST_F(SaleTradeWindow, AMapChangeClosesTheWindowAndEndsTheDealing) {
    // Starts the dealing through the script call, so that there is a state for the closing to end.
    ASSERT_TRUE(h.Run("game.salesettrade(true)"));
    // The handle is kept because the window behind the pointer is gone after the close.
    const WndHandle handle = trade->handle;
    h.side().CloseSaleTradeWnd();
    EXPECT_EQ(h.ui().Wnd().GetWnd(handle), nullptr);
    EXPECT_FALSE(h.True("game.saleistrade()"));
}

TEST_F(SaleTradeWindow, ClosingTheMapsWindowsForgetsTheStallAskedFor) {
    // These two fields together describe a question to the server that is still open. Closing the
    // map's windows must reset both, or the stage would go on waiting for a stall it has left.
    h.stage().Stall().pendingOwner = 30002;  // asked to look at that stall, no answer yet
    h.stage().Stall().viewPending = true;
    const WndHandle handle = trade->handle;
    h.stage().CloseMapWindows();
    EXPECT_FALSE(h.stage().Stall().viewPending);
    EXPECT_EQ(h.stage().Stall().pendingOwner, 0u);
    // The same call also closes the stall-trade window that is open.
    EXPECT_EQ(h.ui().Wnd().GetWnd(handle), nullptr);
}

}  // namespace sale_trade_window_test

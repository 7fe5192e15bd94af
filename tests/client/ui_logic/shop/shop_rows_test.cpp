// The NPC shop's sell list and the repair list on the window side: which own items are offered
// and at what price, how a row click sets the amount, what a refill keeps, the sale's two steps
// down to the request the local server decodes, an open sale confirmation closed when its item
// becomes locked, the goods list's rank discount and learn-scroll filter, and the repair list's
// rows, costs and buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/shop_tables.h"
#include "client/stage/shop/shop_area.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui_logic/shop/shop_rows.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/client/world/items/item_fixtures.h"

namespace shop_rows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// Item ids of the test records. In the row strings the id comes first, so "3001:5:2" is five herbs
// at 2 each.
constexpr int kHerb = 3001, kSword = 2001, kStone = 4001, kJunk = 4002, kScroll = 5001, kScroll2 = 5002;
// Serials above 32 bits, so a serial cut to its low half would no longer match in the rows or in
// the sent request.
constexpr uint64_t kHerbSerial = 0x100000020, kStoneSerial = 0x100000070, kLockedSerial = 0x100000021;

// The shop window with its two lists, amount fields and totals; the sale's confirmation; the
// repair window with its list, total and buttons.
const char* kShopWindowDefinitions = R"(
<window id="13401" class="1" style="1" range="0,0,420,400">
  <child>13411</child><child>13418</child><child>13419</child><child>13424</child><child>13425</child>
  <child>13431</child><child>13438</child><child>13439</child><child>13444</child><child>13445</child>
  <child>13421</child><child>13422</child><child>13426</child><child>13441</child><child>13442</child>
</window>
<color id="21001" normal="255,80,80,255"/>
<color id="21005" normal="220,220,200,255"/>
<window id="13421" class="2" style="1" range="0,290,100,16" title=""/>
<window id="13422" class="7" style="1" range="0,310,400,8"/>
<window id="13426" class="5" style="0x100001" range="300,6,100,16" title="Scrolls"/>
<window id="13441" class="2" style="1" range="0,330,100,16" title=""/>
<window id="13442" class="7" style="1" range="0,350,400,8"/>
<window id="13411" class="0x109" style="0x5000001" range="8,26,404,100" cols="1" rows="3"/>
<window id="13418" class="3" style="1" range="0,130,60,16"/>
<window id="13419" class="6" style="1" range="70,130,100,12"/>
<window id="13424" class="2" style="1" range="180,130,100,16" title=""/>
<window id="13425" class="2" style="1" range="290,130,100,16" title=""/>
<window id="13431" class="0x109" style="0x5000001" range="8,160,404,100" cols="1" rows="3"/>
<window id="13438" class="3" style="1" range="0,270,60,16"/>
<window id="13439" class="6" style="1" range="70,270,100,12"/>
<window id="13444" class="2" style="1" range="180,270,100,16" title=""/>
<window id="13445" class="2" style="1" range="290,270,100,16" title=""/>
<window id="13461" class="1" style="1" range="40,20,340,190">
  <child>13462</child><child>13464</child><child>13465</child>
</window>
<window id="13462" class="0x909" style="0x5000001" range="8,26,324,100" cols="1" rows="3"/>
<window id="13464" class="2" style="1" range="8,134,150,16" title=""/>
<window id="13465" class="2" style="1" range="170,134,150,16" title=""/>
<window id="2900" class="1" style="1" range="0,0,300,200">
  <child>2901</child><child>2904</child><child>2905</child><child>2906</child>
</window>
<window id="2901" class="0x609" style="0x5000001" range="0,0,280,120" cols="1" rows="3"/>
<window id="2904" class="2" style="1" range="0,130,100,16" title=""/>
<window id="2905" class="5" style="1" range="0,150,60,20" title="One"/>
<window id="2906" class="5" style="1" range="70,150,60,20" title="All"/>
)";

// Each test builds its own harness with the shop windows, an own character and four item records,
// then adds bag items and opens a window. Scripts are run as Lua text carrying window handles, and
// the results are read back from the controls, the list rows and the captured requests.
class ShopRows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kShopWindowDefinitions));
        h.UseTexts({338, 343, 421, 766});
        own = h.EnterOwnCharacter(1001, "Aster");
        ASSERT_NE(own, nullptr);
        ItemDefine& herb = h.AddItemRecord(kHerb, 10, 3001);
        herb.recycle = 2, herb.price = 5, herb.weight = 1;
        ItemDefine& sword = h.AddItemRecord(kSword, 1, 2001);
        // A sword has a durability of 1000, and a placed sword's count stands for its current
        // durability, not for a number of swords.
        sword.recycle = 20, sword.price = 100, sword.weight = 30, sword.dur = 1000;
        // A stackable good of type 27 (stack limit 1000), sold as its whole stack.
        ItemDefine& stone = h.AddItemRecord(kStone, 27, 4001);
        // The recycle value is the price of a full stack of 1000, so a stack of 500 is offered at
        // 20 x 500 / 1000 = 10. The weight stays per piece.
        stone.flag = 0x10000000, stone.recycle = 20, stone.weight = 2;
        h.AddItemRecord(kJunk, 10, 4002).weight = 1;  // sells for nothing
        // Item 1 lies in slot 0, outside the slots the sell list offers, so no expected row names
        // it.
        h.AddItemRecord(1, 0);
        h.PutItem(h.stage().ownItems, 0, 0x100000001, 1, 5000);
    }
    CItems& Bag() { return h.stage().ownItems; }
    // The shop window as the shop's opening leaves it (no goods: no shop record).
    CWndBase* OpenShop() {
        OpenNpcShopWindow(0);
        // The opening leaves the window's handle in a Lua global, and the window is looked up
        // through it. A caller asserts the result, since an opening that failed has no window to
        // find.
        return h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_NPCSALE")));
    }
    CWndSaleRowList* SellList(CWndBase* shop) { return dynamic_cast<CWndSaleRowList*>(h.Child(shop, 13431)); }
    // Returns the requests made since the last call and empties the capture, so each check sees
    // just its own step's requests. Frames that exist must also pass the local server's decoder;
    // an empty result is allowed, for the steps that must send nothing.
    std::vector<std::vector<uint8_t>> Sent() {
        std::vector<std::vector<uint8_t>> frames = capture.frames();
        capture.clear();
        if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames));
        return frames;
    }
    // Handles go into the Lua code as decimal text. A null window becomes 0, so building the text
    // never dereferences it.
    std::string Handle(CWndBase* window) { return std::to_string(window ? window->handle : 0); }

    // Declared before the harness, so it is built first and destroyed last: it outlives everything
    // the harness does on its way down.
    stage_test::RequestCapture capture;
    WindowLogicHarness h;
    CPlayerObject* own = nullptr;
};

// Each offered row as "item id:count:price:serial".
std::vector<std::string> OfferedRows(CWndSaleRowList* list) {
    std::vector<std::string> rows;
    // A null list yields no rows instead of a crash, so an empty result alone does not prove that
    // the list exists.
    for (int i = 0; list && i < list->GetItemCount(); ++i)
        if (const SaleRow* r = list->RowAt(i))
            rows.push_back(std::to_string(r->itemId) + ":" + std::to_string(r->count) + ":" + std::to_string(r->price) +
                           ":" + std::to_string(r->serial));
    return rows;
}

// Eight items are placed but three rows are expected, because each of the others breaks one rule:
// locked, worthless, worn, or outside the bag's slots.
TEST_F(ShopRows, TheSellListOffersUnlockedBagItemsThatSellAndAStackAtItsShare) {
    h.PutItem(Bag(), 20, kHerbSerial, kHerb, 5);
    h.PutItem(Bag(), 21, kLockedSerial, kHerb, 7)->header.flags |= ItemHeader::kFlagUserLocked;
    h.PutItem(Bag(), 22, 0x100000022, kJunk, 3);
    // Half of a full stack. It comes last in the list because rows follow the slots: 20, then 23,
    // then 70.
    h.PutItem(Bag(), 70, kStoneSerial, kStone, 500);
    h.PutItem(Bag(), 3, 0x100000003, kSword, 1000);  // worn, not in the bag
    h.PutItem(Bag(), 23, 0x100000023, kSword, 999);  // its count is its durability: sold as one
    h.PutItem(Bag(), 170, 0x100000170, kHerb, 1);    // past the bag
    CWndBase* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(OfferedRows(SellList(shop)),
              (std::vector<std::string>{"3001:5:2:" + std::to_string(kHerbSerial), "2001:1:20:" + std::to_string(0x100000023),
                                        "4001:500:10:" + std::to_string(kStoneSerial)}));
    // The stack is chosen whole: one click chooses it, its weight is that of the whole stack.
    ASSERT_TRUE(h.Run("game.npcsalesellex(" + Handle(shop) + ", 2)"));
    // The second argument tells a row click (true) from a move of the scroll bar (false). Both act
    // on the row chosen by the call before.
    ASSERT_TRUE(h.Run("game.setsellvalue(" + Handle(shop) + ", true)"));
    // For a good sold by the stack the amount counts stacks: 1 means all 500 pieces, and the
    // scroll bar's maximum is 1 as well.
    EXPECT_EQ(SellList(shop)->RowAt(2)->quantity, 1);
    EXPECT_EQ(h.ControlText(h.Child(shop, 13438)), "1");
    EXPECT_EQ(dynamic_cast<CWndScroll*>(h.Child(shop, 13439))->GetMax(), 1);
    // The row's price is already that of the whole stack, so the total is 1 x 10 and not 500 x 10.
    EXPECT_EQ(h.ControlText(h.Child(shop, 13444)), "10");
    // The weight does count the pieces: 500 x 2 = 1000.
    EXPECT_EQ(h.ControlText(h.Child(shop, 13445)), "1000");
}

TEST_F(ShopRows, ARowClickChoosesAllClearsAllOrKeepsAPartAndARefillKeepsTheChoice) {
    h.PutItem(Bag(), 20, kHerbSerial, kHerb, 5);
    h.PutItem(Bag(), 70, kStoneSerial, kStone, 500);
    CWndBase* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    CWndSaleRowList* list = SellList(shop);
    auto* scroll = dynamic_cast<CWndScroll*>(h.Child(shop, 13439));
    ASSERT_NE(scroll, nullptr);
    // Both scripts hold the shop's handle as text, so they work for as long as this same window
    // stays open.
    const std::string click = "game.setsellvalue(" + Handle(shop) + ", true)";
    const std::string moved = "game.setsellvalue(" + Handle(shop) + ", false)";
    // The refill of the opening shows the amount: the first click chooses.
    struct Step {
        const char* what;
        int scrollTo;  // -1: a row click
        int quantity;
        const char* moneyTotal;
    };
    // The steps run in order on one row, each starting from the amount the last one left: the
    // click that keeps 3 needs the scroll to 3 before it. The totals are the amount times the
    // herb's price of 2.
    const Step steps[] = {
        {"an unchosen row chooses all", -1, 5, "10"},
        {"a fully chosen row clears", -1, 0, "0"},
        {"the scroll bar chooses a part", 3, 3, "6"},
        {"a partly chosen row keeps its part", -1, 3, "6"},
        {"the scroll bar stops at the row's count", 9, 5, "10"},
        {"the scroll bar back to a part", 2, 2, "4"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The position is set first and the script then takes the amount from the bar. The 9 is
        // past the five herbs held, and the amount ends at 5.
        if (s.scrollTo >= 0) scroll->SetPos(s.scrollTo, true);
        ASSERT_TRUE(h.Run(s.scrollTo >= 0 ? moved : click));
        EXPECT_EQ(list->RowAt(0)->quantity, s.quantity);
        EXPECT_EQ(h.ControlText(h.Child(shop, 13438)), std::to_string(s.quantity));
        EXPECT_EQ(h.ControlText(h.Child(shop, 13444)), s.moneyTotal);
    }
    // The item refresh (another herb came, the stone row selected) keeps the amounts by serial
    // and the selected item; the next click only shows the amount.
    ASSERT_TRUE(h.Run("game.npcsalesellex(" + Handle(shop) + ", 1)"));
    // Slot 21 lies between the herb in 20 and the stone in 70, so the stone's row moves from index
    // 1 to 2. A refill that kept the selection by index would land on the new herb.
    h.PutItem(Bag(), 21, 0x100000021, kHerb, 1);
    h.side().UpdateItemUI();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->RowAt(0)->quantity, 2);
    // The new herb has the same item id as the chosen one, so amounts matched by id instead of by
    // serial would give it 2 as well.
    EXPECT_EQ(list->RowAt(1)->quantity, 0) << "the new herb";
    EXPECT_EQ(list->GetSelIndex(), 2) << "the stone stays selected";
    ASSERT_TRUE(h.Run("game.npcsalesellex(" + Handle(shop) + ", 0)"));
    ASSERT_TRUE(h.Run(click));
    EXPECT_EQ(list->RowAt(0)->quantity, 2) << "the first click after a refill shows";
    ASSERT_TRUE(h.Run(click));
    EXPECT_EQ(list->RowAt(0)->quantity, 2) << "a part stays";
    // Everything sold: the list is empty, the amount 0 and disabled.
    for (int slot : {20, 21, 70}) Bag().DeleteSlot(slot);
    h.side().UpdateItemUI();
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(h.ControlText(h.Child(shop, 13438)), "0");
    EXPECT_FALSE(h.Enabled(h.Child(shop, 13438)));
    EXPECT_EQ(h.ControlText(h.Child(shop, 13444)), "0");
}

TEST_F(ShopRows, TheSaleConfirmsTheChosenItemsAndSendsTheirSerials) {
    h.PutItem(Bag(), 20, kHerbSerial, kHerb, 5);
    h.PutItem(Bag(), 70, kStoneSerial, kStone, 500);
    CWndBase* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    const uint32_t shopHandle = shop->handle;  // the sale destroys the window
    // Nothing chosen: refused.
    ASSERT_TRUE(h.Run("game.npcsalesell(" + Handle(shop) + ")"));
    // The confirmation is a child of the shop window, so finding no such child shows that the sale
    // was refused.
    EXPECT_EQ(h.Child(shop, 13461), nullptr);
    // Three herbs and the stack.
    dynamic_cast<CWndScroll*>(h.Child(shop, 13439))->SetPos(3, true);
    // No row has been selected by the test yet: the amount goes to row 0, which the opening left
    // selected.
    ASSERT_TRUE(h.Run("game.setsellvalue(" + Handle(shop) + ", false)"));
    // Selecting the stone row leaves the three herbs chosen, so a sale can gather amounts from
    // several rows.
    ASSERT_TRUE(h.Run("game.npcsalesellex(" + Handle(shop) + ", 1)"));
    ASSERT_TRUE(h.Run("game.setsellvalue(" + Handle(shop) + ", true)"));
    ASSERT_TRUE(h.Run("game.npcsalesell(" + Handle(shop) + ")"));
    CWndBase* confirm = h.Child(shop, 13461);
    ASSERT_NE(confirm, nullptr);
    // Three herbs at 2 and one stack at 10: 6 + 10 = 16.
    EXPECT_EQ(h.ControlText(h.Child(confirm, 13464)), "16");
    // Three herbs of weight 1 and 500 stones of weight 2: 3 + 1000 = 1003.
    EXPECT_EQ(h.ControlText(h.Child(confirm, 13465)), "1003");
    // The herb's row has a count of 1 here although three are chosen, while the stack keeps its
    // 500. The chosen three are visible in the totals above and in the request below.
    EXPECT_EQ(OfferedRows(dynamic_cast<CWndSaleRowList*>(h.Child(confirm, 13462))),
              (std::vector<std::string>{"3001:1:2:" + std::to_string(kHerbSerial), "4001:500:10:" + std::to_string(kStoneSerial)}));
    // Opening the confirmation sends nothing; the request leaves with the confirm call, which
    // takes the confirmation's handle and not the shop's.
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(h.Run("game.npcsalesellconfirm(" + Handle(confirm) + ")"));
    const auto frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(FrameField(frames[0], 2, 2), 40u);
    // The number of entries. They start at byte 8 with 12 bytes each, an 8-byte serial and a
    // 4-byte amount, which puts the second entry at byte 20.
    EXPECT_EQ(FrameField(frames[0], 4, 4), 2u);
    EXPECT_EQ(FrameField(frames[0], 8, 8), kHerbSerial);
    EXPECT_EQ(FrameField(frames[0], 16, 4), 3u);
    EXPECT_EQ(FrameField(frames[0], 20, 8), kStoneSerial);
    // The stack goes out as amount 1, the whole stack, and not as its 500 pieces.
    EXPECT_EQ(FrameField(frames[0], 28, 4), 1u);
    // Looked up by the saved handle, because the shop pointer is no longer valid after the sale.
    EXPECT_EQ(h.ui().Wnd().GetWnd(shopHandle), nullptr) << "the shop closes with the sale";
}

// Two items are offered but just the herb is chosen, so locking the stone and then the herb tells
// a change of the list apart from a change of the waiting sale.
TEST_F(ShopRows, AnItemLockedWhileItsSaleWaitsLeavesTheListAndClosesTheConfirmation) {
    h.PutItem(Bag(), 20, kHerbSerial, kHerb, 5);
    CItem* stone = h.PutItem(Bag(), 70, kStoneSerial, kStone, 500);
    CWndBase* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(h.Run("game.setsellvalue(" + Handle(shop) + ", true)"));
    ASSERT_TRUE(h.Run("game.npcsalesell(" + Handle(shop) + ")"));
    ASSERT_NE(h.Child(shop, 13461), nullptr);
    // Another item locked: the confirmation stays.
    stone->header.flags |= ItemHeader::kFlagUserLocked;
    // The lock is written straight into the item's header, so the windows learn of it through this
    // refresh.
    h.side().UpdateItemUI();
    EXPECT_EQ(OfferedRows(SellList(shop)), (std::vector<std::string>{"3001:5:2:" + std::to_string(kHerbSerial)}));
    ASSERT_NE(h.Child(shop, 13461), nullptr);
    // Its own item locked: it closes.
    Bag().GetAt(20)->header.flags |= ItemHeader::kFlagUserLocked;
    h.side().UpdateItemUI();
    EXPECT_TRUE(OfferedRows(SellList(shop)).empty());
    EXPECT_EQ(h.Child(shop, 13461), nullptr);
}

// A shop record file with the goods of each shop.
void LoadShops(const std::string& records) {
    // The directory object lives until the function returns, which is long enough: the file is
    // read within this call.
    testing_support::TempDir dir;
    const std::string file = dir / "shop.xml";
    testing_support::WriteFile(file, "<root>" + records + "</root>");
    kShopTable.store->Allocate(size_t(kShopTable.max));
    // A failed ASSERT leaves this helper but not the test that called it, so the test would go on
    // and fail at its own checks.
    ASSERT_TRUE(LoadShopFile(file.c_str()));
}

TEST_F(ShopRows, TheGoodsAreDiscountedByRankAndLearnScrollsFiltered) {
    LoadShops(R"(<shop id="7"><item1>3001</item1><item2>2001</item2><item3>4002</item3>)"
              R"(<item4>5001</item4><item5>5002</item5></shop>)");
    // An odd price that shows the rounding: 15 percent off 101 is 85.85, expected as 86.
    h.AddItemRecord(kHerb, 10).price = 101;
    // Given the same price as the herb, so at a higher rank the flag alone explains why one stays
    // at 101 and the other drops.
    ItemDefine& sword = h.AddItemRecord(kSword, 1);
    sword.price = 101, sword.flag = 0x4000;  // keeps its price
    h.AddItemRecord(kJunk, 10).price = 0;    // not sold
    // A scroll of a magic already learned, and one that needs skill 77.
    ItemDefine& learned = h.AddItemRecord(kScroll, 18);
    learned.price = 100, learned.param1 = 301;
    ItemDefine& needs = h.AddItemRecord(kScroll2, 18);
    // The scroll teaches 302, which is not learned, so the missing skill 77 is what filters it
    // out.
    needs.price = 100, needs.param1 = 302, needs.skill[0] = 77;
    own->PlayerData()->SetMagicLearned(301, true);
    struct Case {
        int rank;
        bool scrollsOnly;
        std::vector<std::string> rows;  // item id:price
    };
    // At rank 10 the price falls to 85 percent, 100 to 85. At rank 13 it falls to 80 percent, 101
    // to 80.8, shown as 81, and the filter removes both scrolls: one is already learned, the other
    // lacks its skill. The junk appears in no case.
    const Case cases[] = {
        {0, false, {"3001:101", "2001:101", "5001:100", "5002:100"}},
        {10, false, {"3001:86", "2001:101", "5001:85", "5002:85"}},
        {13, true, {"3001:81", "2001:101"}},
    };
    CWndBase* shop = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        // Rank and filter are set before the list is filled, since the fill is what applies them.
        own->PlayerData()->attrCode51 = c.rank;
        GetLua().SetGlobalInt("NPCSALE_LEARN_SCROLL_ONLY", c.scrollsOnly ? 1 : 0);
        if (!shop) {
            OpenNpcShopWindow(7);
            shop = h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_NPCSALE")));
            ASSERT_NE(shop, nullptr);
        } else {
            // Later cases refill the open window instead of opening another, so the script's
            // refresh is held to the same rows as the opening.
            ASSERT_TRUE(h.Run("game.updatenpcsaleitemwnd()"));
        }
        auto* goods = dynamic_cast<CWndSaleRowList*>(h.Child(shop, 13411));
        std::vector<std::string> rows;
        for (int i = 0; i < goods->GetItemCount(); ++i)
            rows.push_back(std::to_string(goods->RowAt(i)->itemId) + ":" + std::to_string(goods->RowAt(i)->price));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(goods->GetSelIndex(), 0);
    }
    // The scroll whose skill is learned comes back.
    own->PlayerData()->SetMagicLearned(77, true);
    // Herb, sword and the second scroll make three. The first scroll stays out, as its magic is
    // still learned.
    ASSERT_TRUE(h.Run("game.updatenpcsaleitemwnd()"));
    EXPECT_EQ(dynamic_cast<CWndSaleRowList*>(h.Child(shop, 13411))->GetItemCount(), 3);
}

TEST_F(ShopRows, TheScrollFilterBoxShowsOnlyInAShopSellingLearnScrolls) {
    LoadShops(R"(<shop id="3"><item1>3001</item1><item2>5001</item2></shop><shop id="4"><item1>3001</item1></shop>)");
    h.AddItemRecord(kHerb, 10).price = 5;
    h.AddItemRecord(kScroll, 18).price = 100;
    struct Case {
        int shop;
        int scrollsOnly;
        bool shown, checked;
    };
    // The last case has the filter on in a shop without scrolls: the box is hidden and also
    // unchecked, although the global is 1.
    const Case cases[] = {{3, 1, true, true}, {3, 0, true, false}, {4, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shop * 10 + c.scrollsOnly);
        GetLua().SetGlobalInt("NPCSALE_LEARN_SCROLL_ONLY", c.scrollsOnly);
        OpenNpcShopWindow(c.shop);
        CWndBase* shop = h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_NPCSALE")));
        ASSERT_NE(shop, nullptr);
        CWndBase* box = h.Child(shop, 13426);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->visible != 0, c.shown);
        EXPECT_EQ(box->GetCheckFlag(), c.checked);
        // Each case opens its own shop, so the window is destroyed before the next opening.
        h.ui().Wnd().DestroyWnd(shop->handle);
    }
}

TEST_F(ShopRows, TheShopFollowsMoneyAndLoadLiveAndTotalsInSixtyFourBits) {
    LoadShops(R"(<shop id="5"><item1>3001</item1><item2>2001</item2></shop>)");
    ItemDefine& herb = h.AddItemRecord(kHerb, 10, 3001);
    // One herb's price still fits in a signed 32-bit number, but three cost 6000000000, more than
    // even an unsigned one can hold.
    herb.price = 2000000000, herb.weight = 3;
    h.AddItemRecord(kSword, 1, 2001).price = 10;
    h.stage().moneyMirror = 5000;
    auto& mirror = h.stage().Attributes().ownMirror;
    // The first value is the load carried and the second its limit. A limit of 0 gives the bars a
    // maximum of 99999 instead of an empty range.
    mirror.attribute6 = 40, mirror.attribute7 = 0;  // no weight limit
    OpenNpcShopWindow(5);
    CWndBase* shop = h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_NPCSALE")));
    ASSERT_NE(shop, nullptr);
    auto* goods = dynamic_cast<CWndSaleRowList*>(h.Child(shop, 13411));
    auto* money = dynamic_cast<CWndStatic*>(h.Child(shop, 13421));
    auto* sellMoney = dynamic_cast<CWndStatic*>(h.Child(shop, 13441));
    auto* load = dynamic_cast<CWndProgress*>(h.Child(shop, 13422));
    auto* sellLoad = dynamic_cast<CWndProgress*>(h.Child(shop, 13442));
    auto* count = dynamic_cast<CWndScroll*>(h.Child(shop, 13419));
    ASSERT_TRUE(goods && money && sellMoney && load && sellLoad && count);
    // Opening clicked the first good: one chosen.
    EXPECT_EQ(goods->RowAt(0)->quantity, 1);
    EXPECT_EQ(money->ShownText(), "5000");
    for (CWndProgress* bar : {load, sellLoad}) {
        // The bars take over the load in Process, so it has to run before their values are read.
        bar->Process();
        EXPECT_EQ(bar->minimum, 0u);
        EXPECT_EQ(bar->maximum, 99999u);
        EXPECT_EQ(bar->value, 40u);
    }
    // The money and the load move while the shop is open.
    h.stage().moneyMirror = 7000;
    mirror.attribute6 = 55, mirror.attribute7 = 300;
    load->Process();
    // No refresh runs between the change and this check: the money text follows the mirror by
    // itself, while the load bar needed its Process.
    EXPECT_EQ(money->ShownText(), "7000");
    EXPECT_EQ(sellMoney->ShownText(), "7000");
    EXPECT_EQ(load->maximum, 300u);
    EXPECT_EQ(load->value, 55u);
    // Clicks toggle a good between none and one; a count above one stays.
    const std::string window = Handle(shop);
    struct Step {
        const char* lua;
        int quantity;
        const char* price;
        bool overMoney;
    };
    // The steps build on each other and start from the one herb chosen by the opening, so the
    // first click clears it. The money is 7000 by now, so a single herb is already over it.
    const Step steps[] = {
        {"game.setbuyvalue(W, true)", 0, "0", false},
        {"game.setbuyvalue(W, true)", 1, "2000000000", true},
        {"SCROLL(3) game.setbuyvalue(W, false)", 3, "6000000000", true},
        {"game.setbuyvalue(W, true)", 3, "6000000000", true},
        {"SCROLL(5) game.setbuyvalue(W, false)", 5, "10000000000", true},
        {"game.setbuyvalue(W, true)", 5, "10000000000", true},
        {"SCROLL(0) game.setbuyvalue(W, false)", 0, "0", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.lua);
        std::string code = step.lua;
        // SCROLL(n) is the test's own prefix and not Lua: it moves the count bar and is cut off
        // before the code runs. One digit is read, the character at index 7, so positions above 9
        // would need other parsing.
        if (code.rfind("SCROLL(", 0) == 0) {
            count->SetPos(code[7] - '0', true);
            // Skips the closing bracket and the blank after it.
            code = code.substr(code.find(')') + 2);
        }
        code.replace(code.find('W'), 1, window);
        ASSERT_TRUE(h.Run(code));
        EXPECT_EQ(goods->RowAt(0)->quantity, step.quantity);
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(shop, 13424)), step.price);
        // The money control changes its colour set when the total is more than the money owned,
        // and changes back when the choice is cleared.
        EXPECT_EQ(money->fgColors, h.ui().Wnd().GetColorSet(step.overMoney ? 21001 : 21005));
    }
}

TEST_F(ShopRows, TheRepairListShowsDamagedItemsWithTheirCostsInSlotOrder) {
    ItemDefine& coat = h.AddItemRecord(2002, 3, 2002);
    coat.price = 40, coat.dur = 100;
    // Items as the server sends them: a count of 1 (5 for the herbs), the current durability in
    // the header's kind-43 base, and a kind-43 attribute word raising the maximum.
    struct Placed {
        int slot;
        uint64_t serial;
        int itemId;
        int32_t count;
        uint16_t durability;
        uint32_t bonus;  // kind-43 attribute value
    };
    // The costs follow lost durability / maximum x price x 0.05, cut to a whole number: 2.5
    // becomes 2. Carried items cost at least 1, while the same sword in bag slot 70 may cost 0 and
    // still gets a row.
    const Placed placed[] = {
        {3, 0x300, kSword, 1, 500, 0},   // equipment: 500 of 1000 x 100 x 0.05 = 2.5
        {70, 0x700, kSword, 1, 999, 0},  // bag: 0.005 -> 0
        {20, 0x200, kSword, 1, 999, 0},  // carried: at least 1
        {21, 0x210, 2002, 1, 100, 0},    // whole: no row
        {22, 0x220, 2002, 1, 0, 0},      // carried, broken: 40 x 0.05 = 2
        {23, 0x230, 2002, 1, 100, 20},   // 100 of 120: 20 / 120 x 40 x 0.05 = 0.33, carried: 1
        {24, 0x240, 2002, 1, 120, 20},   // whole at its raised maximum: no row
        {25, 0x250, kHerb, 5, 0, 0},     // no durability at all: no row
        {26, 0x260, kHerb, 5, 0, 20},    // a kind-43 word on an item without a dur: no row
    };
    constexpr uint32_t kDurabilityKind = 43;
    for (const Placed& p : placed) {
        ServerRecord record;
        record.Header(p.serial, p.itemId, uint16_t(p.slot), p.count).Put16(44, p.durability);
        // The kind sits in the top six bits and the value in the low 26. The kind must be
        // unsigned, since 43 << 26 is 2885681152, too large for a signed 32-bit int.
        if (p.bonus) record.Put32(12, kDurabilityKind << 26 | p.bonus);
        ASSERT_TRUE(Bag().SetFromRecord(record.bytes)) << p.slot;
    }
    struct Case {
        uint32_t userValue;  // not 0: the repair is free
        std::vector<std::string> rows;
        const char* total;
    };
    // Each row reads "serial:cost" with the serial in decimal: 512 is 0x200, the sword in slot 20.
    // The slots from 20 to 70 come first in rising order and the worn sword of slot 3 (768) comes
    // last. The total adds the whole-number costs: 1 + 2 + 1 + 0 + 2 = 6.
    const Case cases[] = {
        {0, {"512:1", "544:2", "560:1", "1792:0", "768:2"}, "6"},
        {1, {"512:0", "544:0", "560:0", "1792:0", "768:0"}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userValue);
        CWndBase* repair = h.Open(2900, "WND_REPAIR");
        ASSERT_NE(repair, nullptr);
        // Set after the window is open, so the refresh below is needed for the rows to take the
        // free price.
        repair->appdata = c.userValue;
        h.side().RefreshRepairWnd(repair->handle);
        auto* list = dynamic_cast<CWndRepairList*>(h.Child(repair, 2901));
        std::vector<std::string> rows;
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const auto* row = static_cast<const RepairRow*>(list->GetItemData(i));
            // The row's two fields together hold the 64-bit serial, itemId the low half and slot
            // the high half. The casts to unsigned keep a negative half from spreading its sign
            // bits over the other.
            rows.push_back(std::to_string(uint32_t(row->itemId) | uint64_t(uint32_t(row->slot)) << 32) + ":" +
                           std::to_string(row->price));
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(list->GetSelIndex(), 0);
        EXPECT_EQ(h.ControlText(h.Child(repair, 2904)), c.total);
        // The buttons depend on there being rows and not on the cost: they are enabled even when
        // the repair is free and the total is 0.
        EXPECT_TRUE(h.Enabled(h.Child(repair, 2905)));
        EXPECT_TRUE(h.Enabled(h.Child(repair, 2906)));
        h.ui().Wnd().DestroyWnd(repair->handle);
    }
    // Nothing damaged: no rows, both buttons disabled, and game.repairclose tells the server only
    // while the window is open.
    for (const Placed& p : placed) Bag().DeleteSlot(p.slot);
    CWndBase* repair = h.Open(2900, "WND_REPAIR");
    // Here the general item refresh fills the repair window, where the cases above called its own
    // refresh directly.
    h.side().UpdateItemUI();
    EXPECT_EQ(dynamic_cast<CWndRepairList*>(h.Child(repair, 2901))->GetItemCount(), 0);
    EXPECT_FALSE(h.Enabled(h.Child(repair, 2905)));
    EXPECT_FALSE(h.Enabled(h.Child(repair, 2906)));
    EXPECT_EQ(h.ControlText(h.Child(repair, 2904)), "0");
    ASSERT_TRUE(h.Run("game.repairclose()"));
    auto frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    // The window is destroyed between the two calls, so the same script sends one request before
    // and none after.
    h.ui().Wnd().DestroyWnd(repair->handle);
    ASSERT_TRUE(h.Run("game.repairclose()"));
    EXPECT_TRUE(Sent().empty());
}

}  // namespace shop_rows_test

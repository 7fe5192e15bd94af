// The NPC shop through the offline stage proc, with messages made by the local server's encoders
// and the recording window side: the shop opened (an open making window goes first), a good
// refreshed only while the shop window is open and for a known item, the repair window closed,
// and the two confirmations with their money limits, whose requests the local server decodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/stage/notices/safe_verify_password.h"
#include "client/stage/shop/shop_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/exchange_list.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui/wnd/game_services.h"
#include "client/world/items/items.h"
#include "client/world/items/item.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/appear_messages.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/shop/shop_world.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace shop_area_test {

using stage_test::Join;

constexpr int kMoneyItem = 1, kHerb = 3001, kSword = 2001;

const char* kShopTexts = R"(<root>
  <string id="338" text="T338"/><string id="343" text="T343"/><string id="766" text="T766"/>
  <string id="421" text="T421"/><string id="377" text="T377"/>
</root>)";

// The shop window with its count field and scroll bar, its goods and sell lists and their
// confirmations, the making and repair windows.
const char* kShopWindows = R"(<root>
  <window id="13400" class="1" style="0x1" range="0,0,300,200"><child>13418</child><child>13419</child></window>
  <window id="13418" class="2" style="0x1" range="4,4,60,16" title="7"/>
  <window id="13419" class="6" style="0x1" range="4,24,120,12"/>
  <window id="13401" class="1" style="0x1" range="0,0,420,236"><child>13411</child><child>13431</child></window>
  <window id="13411" class="0x109" style="0x5000001" range="8,26,404,140" cols="1" rows="3"/>
  <window id="13431" class="0x109" style="0x5000001" range="8,170,404,60" cols="1" rows="1"/>
  <window id="13461" class="1" style="0x1" range="40,20,340,190">
    <child>13462</child><child>13464</child><child>13465</child></window>
  <window id="13462" class="0x909" style="0x5000001" range="8,26,324,100" cols="1" rows="3"/>
  <window id="13464" class="2" style="0x1" range="8,134,150,16" title=""/>
  <window id="13465" class="2" style="0x1" range="170,134,150,16" title=""/>
  <window id="13451" class="1" style="0x1" range="40,20,340,190">
    <child>13452</child><child>13454</child><child>13455</child></window>
  <window id="13452" class="0x909" style="0x5000001" range="8,26,324,100" cols="1" rows="3"/>
  <window id="13454" class="2" style="0x1" range="8,134,150,16" title=""/>
  <window id="13455" class="2" style="0x1" range="170,134,150,16" title=""/>
  <window id="2800" class="1" style="0x1" range="0,0,200,100"/>
  <window id="2900" class="1" style="0x1" range="0,0,200,100"><child>2901</child><child>2903</child></window>
  <window id="2903" class="2" style="0x1" range="0,80,100,16" title=""/>
  <window id="27700" class="1" style="0x1" range="0,0,300,200"><child>27702</child></window>
  <window id="27702" class="0x5009" style="0x1000001" range="0,0,280,88" cols="1" rows="2"/>
  <window id="2901" class="0x609" style="0x5000001" range="0,0,200,100" cols="1" rows="3"/>
</root>)";

class ShopWorld : public shop_test::ShopStageWorld {
public:
    ShopWorld() : ShopStageWorld(kShopTexts, kShopWindows) {
        items.AddItem(kMoneyItem, 0);
        items.AddItem(kHerb, 26);
        items.AddItem(kSword, 1);
    }
    void SetMoney(int32_t money) {
        CItems& bag = h.stage().ownItems;
        if (bag.Size() == 0) bag.Reset(743);
        ASSERT_TRUE(bag.SetItemId(ItemSlot::kMoney, kMoneyItem));
        bag.GetAt(ItemSlot::kMoney)->header.count = money;
    }
};

// Message 52 opens the shop of its id through the window side after destroying an open making
// window (its global becomes 0); without the own character nothing happens.
TEST(ShopMessages, ShopOpensAfterTheMakingWindowGoes) {
    ShopWorld w;
    CWndBase* make = w.Open(2800, "WND_MAKE");
    ASSERT_NE(make, nullptr);
    const uint32_t makeHandle = make->handle;
    w.Send(52, R"({"shop_id": 1})");
    EXPECT_EQ(w.Calls(), "OpenNpcSaleWnd(1)");
    EXPECT_FALSE(w.Alive(make, makeHandle));
    EXPECT_EQ(GetLua().GetGlobalNumber("WND_MAKE"), 0);

    w.Clear();
    w.Send(52, R"({"shop_id": 7})");
    EXPECT_EQ(w.Calls(), "OpenNpcSaleWnd(7)") << "no making window: the shop opens alone";

    w.Clear();
    w.h.stage().ownCharacter = nullptr;
    w.sprites.mainPlayer = 0;
    w.Send(52, R"({"shop_id": 1})");
    EXPECT_EQ(w.Calls(), "");
}

// Message 53 refreshes the shop window for a known item while the window is open: the window
// side refreshes its lines, the count field shows 1 and its scroll bar stands at 1.
TEST(ShopMessages, RefreshNeedsTheOpenShopAndAKnownItem) {
    ShopWorld w;
    struct Case {
        const char* what;
        bool shopOpen;
        std::string values;
        bool refreshed;
    };
    const Case cases[] = {
        {"a known good in the open shop", true, R"({"item_id": 3001})", true},
        {"the shop window closed", false, R"({"item_id": 3001})", false},
        {"an item missing from the item table", true, R"({"item_id": 3999})", false},
        {"an item id beyond the table's range", true, R"({"item_id": 2147483648})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Clear();
        GetLua().SetGlobalInt("WND_NPCSALE", 0);
        CWndBase* shop = c.shopOpen ? w.Open(13400, "WND_NPCSALE") : nullptr;
        auto* count = shop ? dynamic_cast<CWndStatic*>(w.h.wnd.FindChild(shop->handle, 13418)) : nullptr;
        auto* scroll = shop ? dynamic_cast<CWndScroll*>(w.h.wnd.FindChild(shop->handle, 13419)) : nullptr;
        if (c.shopOpen) {
            ASSERT_NE(count, nullptr);
            ASSERT_NE(scroll, nullptr);
            scroll->SetRange(0, 10);
            scroll->SetPos(5, true);
        }
        w.Send(53, c.values);
        EXPECT_EQ(w.Calls(), c.refreshed ? "RefreshNpcSaleWnd(3001)" : "");
        if (c.shopOpen) {
            EXPECT_EQ(std::string(count->GetText()), c.refreshed ? "1" : "7");
            EXPECT_EQ(scroll->GetPos(), c.refreshed ? 1 : 5);
            w.h.wnd.DestroyWnd(shop->handle);
        }
    }
}

// Message 109 destroys the repair window and sets its global to 0.
TEST(ShopMessages, RepairCloseDestroysTheWindow) {
    ShopWorld w;
    CWndBase* repair = w.Open(2900, "WND_REPAIR");
    ASSERT_NE(repair, nullptr);
    const uint32_t handle = repair->handle;
    w.Send(109);
    EXPECT_FALSE(w.Alive(repair, handle));
    EXPECT_EQ(GetLua().GetGlobalNumber("WND_REPAIR"), 0);
}

// Message 79 opens the repair window once: at the saved position, the kind as its user value,
// its content refreshed by the window side and the money control's user value set when the NPC
// speaks; while it is open, or without the own character, nothing happens.
TEST(ShopMessages, RepairOpensOnceWithItsKindAndVoiceFlag) {
    ShopWorld w;
    GetLua().SetGlobalInt("WND_REPAIR_X", 12);
    GetLua().SetGlobalInt("WND_REPAIR_Y", 34);
    for (int voice : {0, 1}) {
        SCOPED_TRACE(voice);
        w.Clear();
        w.Send(79, "{\"kind\": 3, \"voice\": " + std::to_string(voice) + "}");
        CWndBase* repair = w.h.wnd.GetWnd(uint32_t(GetLua().GetGlobalNumber("WND_REPAIR")));
        ASSERT_NE(repair, nullptr);
        EXPECT_EQ(w.Calls(), "RefreshRepairWnd(" + std::to_string(repair->handle) + ")");
        EXPECT_EQ(std::vector<int>({repair->definitionId, repair->left, repair->top, int(repair->appdata)}),
                  std::vector<int>({2900, 12, 34, 3}));
        EXPECT_EQ(w.Child(repair, 2903)->appdata, uint32_t(voice));
        w.Clear();
        w.Send(79, R"({"kind": 5, "voice": 0})");
        EXPECT_EQ(w.Calls(), "") << "the open window stays";
        EXPECT_EQ(repair->appdata, 3u);
        w.Send(109);
    }
    w.h.stage().ownCharacter = nullptr;
    w.sprites.mainPlayer = 0;
    w.Send(79, R"({"kind": 1, "voice": 0})");
    EXPECT_EQ(GetLua().GetGlobalNumber("WND_REPAIR"), 0);
}

// The exchange confirmation sends one request 328 for each chosen exchange with a positive count,
// in key order, and empties the choice; nothing without the window.
TEST(ShopRepair, ExchangeConfirmationSendsEachChosenExchangeInKeyOrder) {
    ShopWorld w;
    EXPECT_FALSE(w.shop().SendExchangeConfirm()) << "no exchange window";
    CWndBase* exchange = w.Open(27700, "WND_EXCHANGE");
    auto* list = dynamic_cast<CWndExchangeList*>(w.Child(exchange, 27702));
    ASSERT_NE(list, nullptr);
    list->chosen = {{7, 2}, {3, 0}, {5, 1}, {9, -4}, {2, 5000000000}};
    EXPECT_TRUE(w.shop().SendExchangeConfirm());
    EXPECT_TRUE(list->GetChosen().empty());
    const std::string decoded = stage_test::DecodeRequestFrames(w.capture.frames());
    std::string fields;
    for (size_t at = 0; (at = decoded.find("\"fields\": ", at)) != std::string::npos; ++at)
        fields += decoded.substr(at + 10, decoded.find('}', at) - at - 9) + " ";
    EXPECT_EQ(fields, R"({"count": 4294967295, "key": 2} {"count": 1, "key": 5} {"count": 2, "key": 7} )") << decoded;
    EXPECT_EQ(decoded.find("\"violations\": [\""), std::string::npos) << decoded;
    w.capture.clear();
    EXPECT_FALSE(w.shop().SendExchangeConfirm()) << "the choice is empty";
    EXPECT_TRUE(w.capture.frames().empty());
}

// Repairing one item needs a selected row of the repair list and sends its first two words;
// repairing everything needs a row in the list.
TEST(ShopRepair, OneNeedsASelectedRowAndAllNeedsRows) {
    ShopWorld w;
    EXPECT_FALSE(w.shop().SendRepairOne()) << "no repair window";
    EXPECT_FALSE(w.shop().SendRepairAll());
    CWndBase* repair = w.Open(2900, "WND_REPAIR");
    ASSERT_NE(repair, nullptr);
    auto* list = dynamic_cast<CWndRepairList*>(w.h.wnd.FindChild(repair->handle, 2901));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(w.shop().SendRepairAll()) << "an empty list";
    for (const RepairRow& row : {RepairRow{2001, 20, 15}, RepairRow{2002, 31, 40}}) {
        ASSERT_TRUE(list->AppendItem(kListItemText, "", 0));
        list->SetItemData(list->GetItemCount() - 1, new RepairRow(row));
    }
    EXPECT_FALSE(w.shop().SendRepairOne()) << "no row selected";
    EXPECT_TRUE(w.capture.frames().empty());
    list->SetSel(1, true, false);
    EXPECT_TRUE(w.shop().SendRepairOne());
    EXPECT_TRUE(w.shop().SendRepairAll());
    const std::string decoded = stage_test::DecodeRequestFrames(w.capture.frames());
    EXPECT_NE(decoded.find(R"("fields": {"first": 2002, "second": 31}, "id": 59, "name": "RepairOne", "violations": [])"),
              std::string::npos)
        << decoded;
    EXPECT_NE(decoded.find(R"("fields": {}, "id": 60, "name": "RepairAll", "violations": [])"), std::string::npos)
        << decoded;
}

TradeRow Good(uint32_t itemId, int32_t count, int32_t price) { return {itemId, 0, itemId, count, 1, price}; }
TradeRow Own(uint64_t serial, uint32_t itemId, int32_t count, int32_t price) {
    return {uint32_t(serial), uint32_t(serial >> 32), itemId, count, count, price};
}

// The purchase's confirmation: the money total against the money and the limit of
// 2,000,000,000; a refusal is a system line and nothing is sent; the shop window closes in every
// case. The request carries only rows with a positive count, as the local server decodes it.
TEST(ShopConfirmations, PurchaseChecksMoneyAndLimitThenSendsRequest39) {
    ShopWorld w;
    struct Case {
        const char* what;
        int32_t money;
        std::vector<TradeRow> rows;
        const char* line;     // the refusal's system line, or null
        const char* fields;   // the decoded request's fields when sent
    };
    const Case cases[] = {
        {"a total of exactly 2,000,000,000 passes", 2147483647, {Good(kSword, 2, 1000000000)}, nullptr,
         R"({"count": 1, "records": [{"count": 2, "item_id": 2001}]})"},
        {"2,000,000,001 is over the limit", 2147483647, {Good(kSword, 1, 1000000000), Good(kHerb, 1, 1000000001)},
         "T343", nullptr},
        {"money below the total", 999, {Good(kHerb, 10, 100)}, "T338", nullptr},
        {"a total beyond 32 bits counts as more than the money", 2147483647, {Good(kSword, 3, 2000000000)}, "T338",
         nullptr},
        {"rows without a count stay out of the request", 5000,
         {Good(kHerb, 5, 100), Good(kSword, 0, 900), Good(kSword, 1, 900)}, nullptr,
         R"({"count": 2, "records": [{"count": 5, "item_id": 3001}, {"count": 1, "item_id": 2001}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Clear();
        w.SetMoney(c.money);
        EXPECT_EQ(w.shop().SendNpcSaleBuyConfirm(c.rows), c.fields != nullptr);
        const std::string line = c.line ? std::string("AddSystemMessage(") + c.line + " 7 0 null) " : "";
        EXPECT_EQ(w.Calls(), line + "DestroyWndByName(WND_NPCSALE)");
        if (!c.fields) {
            EXPECT_TRUE(w.capture.frames().empty());
            continue;
        }
        ASSERT_EQ(w.capture.frames().size(), 1u);
        const std::string decoded = stage_test::DecodeRequestFrames(w.capture.frames());
        EXPECT_NE(decoded.find(std::string("\"fields\": ") + c.fields), std::string::npos) << decoded;
        EXPECT_NE(decoded.find("\"violations\": []"), std::string::npos) << decoded;
    }
}

// The sale's confirmation: refused with 766 when the money and the total would pass
// 2,000,000,000; otherwise request 40 with each item's serial and count.
TEST(ShopConfirmations, SaleRefusesMoneyAboveTheLimitThenSendsRequest40) {
    ShopWorld w;
    struct Case {
        const char* what;
        int32_t money;
        std::vector<TradeRow> rows;
        const char* fields;
    };
    const Case cases[] = {
        {"money and total reach the limit exactly", 1999999000, {Own(0x500000001, kHerb, 2, 500)},
         R"({"count": 1, "records": [{"count": 2, "serial": 21474836481}]})"},
        {"one more would pass it", 1999999001, {Own(0x500000001, kHerb, 2, 500)}, nullptr},
        {"two items, one without a count", 10,
         {Own(0x100000002, kSword, 1, 50), Own(0x100000003, kHerb, 0, 5), Own(0xFFFFFFFF00000007, kHerb, 4, 5)},
         R"({"count": 2, "records": [{"count": 1, "serial": 4294967298}, {"count": 4, "serial": 18446744069414584327}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Clear();
        w.SetMoney(c.money);
        EXPECT_EQ(w.shop().SendNpcSaleSellConfirm(c.rows), c.fields != nullptr);
        EXPECT_EQ(w.Calls(), std::string(c.fields ? "" : "AddSystemMessage(T766 7 0 null) ") +
                                 "DestroyWndByName(WND_NPCSALE)");
        if (!c.fields) {
            EXPECT_TRUE(w.capture.frames().empty());
            continue;
        }
        const std::string decoded = stage_test::DecodeRequestFrames(w.capture.frames());
        EXPECT_NE(decoded.find(std::string("\"fields\": ") + c.fields), std::string::npos) << decoded;
        EXPECT_NE(decoded.find("\"violations\": []"), std::string::npos) << decoded;
    }
}

// The carried weight and its limit as the bag answers them.
class ShopBagWeights : public UiBagServices {
public:
    bool Weights(int* maximum, int* current) override {
        *maximum = maximumLoad;
        *current = currentLoad;
        return true;
    }
    int maximumLoad = 0, currentLoad = 0;
};

// A shop window whose goods list holds the rows (item id, chosen count, limit, price).
CWndBase* ShopWithGoods(ShopWorld& w, const std::vector<SaleRow>& goods) {
    CWndBase* shop = w.Open(13401, "WND_NPCSALE");
    auto* list = shop ? dynamic_cast<CWndSaleRowList*>(w.h.wnd.FindChild(shop->handle, 13411)) : nullptr;
    if (!list) return nullptr;
    for (const SaleRow& row : goods) {
        if (!list->AppendItem(kListItemText, "", 0)) return nullptr;
        list->SetItemData(list->GetItemCount() - 1, new SaleRow(row));
    }
    return shop;
}

std::string ShopText(ShopWorld& w, CWndBase* window, int defId) {
    auto* s = window ? dynamic_cast<CWndStatic*>(w.h.wnd.FindChild(window->handle, defId)) : nullptr;
    return s ? s->GetText() : "(none)";
}

// The purchase's first step: refusals in their order (nothing chosen, money, load); a purchase
// that passes opens the confirmation under the shop with the totals and a row per chosen good
// (stackable goods with their stack limit, others 1), and confirming it sends request 39 for
// exactly those goods.
TEST(ShopConfirmations, PurchaseFirstStepChecksThenConfirmationSendsTheChosenGoods) {
    ShopWorld w;
    constexpr int kScroll = 3002;
    ItemDefine& scroll = w.items.AddItem(kScroll, 26);
    scroll.flag = 0x10000000u;
    scroll.weight = 2;
    const_cast<ItemDefine*>(datas::GetItemData(kSword))->weight = 30;
    const_cast<ItemDefine*>(datas::GetItemData(kHerb))->weight = 1;
    ShopBagWeights bag;
    UiServiceRegistration<UiBagServices> registration{&bag};
    struct Case {
        const char* what;
        int32_t money;
        int maximumLoad;
        std::vector<SaleRow> goods;
        const char* line;  // the refusal, or null when the confirmation opens
    };
    const Case cases[] = {
        {"nothing chosen", 1000, 1000, {{kHerb, 0, 1, 5}, {kSword, -1, 1, 50}}, "T421"},
        {"more than the money", 64, 1000, {{kHerb, 3, 1, 5}, {kSword, 1, 1, 50}}, "T338"},
        {"heavier than the load allows", 1000, 32, {{kHerb, 3, 1, 5}, {kSword, 1, 1, 50}}, "T377"},
        {"passes", 65, 33, {{kHerb, 3, 1, 5}, {kSword, 0, 1, 50}, {kSword, 1, 1, 50}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Clear();
        w.SetMoney(c.money);
        bag.maximumLoad = c.maximumLoad;
        CWndBase* shop = ShopWithGoods(w, c.goods);
        ASSERT_NE(shop, nullptr);
        w.shop().NpcSaleBuy(shop->handle);
        CWndBase* confirm = w.h.wnd.FindChild(shop->handle, 13451);
        if (c.line) {
            EXPECT_EQ(w.Calls(), std::string("AddSystemMessage(") + c.line + " 7 0 null)");
            EXPECT_EQ(confirm, nullptr);
            w.h.wnd.DestroyWnd(shop->handle);
            continue;
        }
        EXPECT_EQ(w.Calls(), "StageWndNotify()") << "the confirmation reports to the stage's window events";
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(ShopText(w, confirm, 13454), "65");
        EXPECT_EQ(ShopText(w, confirm, 13455), "33");
        auto* chosen = dynamic_cast<CWndSaleRowList*>(w.h.wnd.FindChild(confirm->handle, 13452));
        ASSERT_NE(chosen, nullptr);
        ASSERT_EQ(chosen->GetItemCount(), 2);
        EXPECT_EQ((std::vector<int32_t>{chosen->RowAt(0)->itemId, chosen->RowAt(0)->quantity, chosen->RowAt(0)->count,
                                        chosen->RowAt(1)->itemId, chosen->RowAt(1)->quantity, chosen->RowAt(1)->count}),
                  (std::vector<int32_t>{kHerb, 3, 1, kSword, 1, 1}));
        EXPECT_TRUE(w.shop().NpcSaleBuyConfirm(confirm->handle));
        const std::string decoded = stage_test::DecodeRequestFrames(w.capture.frames());
        EXPECT_NE(decoded.find(R"("fields": {"count": 2, "records": [{"count": 3, "item_id": 3001}, {"count": 1, "item_id": 2001}]})"),
                  std::string::npos)
            << decoded;
        EXPECT_NE(decoded.find("\"violations\": []"), std::string::npos) << decoded;
    }
    // A stackable good weighs by its stack limit and keeps it as the confirmation row's limit.
    w.Clear();
    w.SetMoney(1000);
    bag.maximumLoad = 1000000;
    const int32_t stack = GetItemTypeStackLimit(26);
    CWndBase* shop = ShopWithGoods(w, {{kScroll, 2, stack, 7}});
    ASSERT_NE(shop, nullptr);
    w.shop().NpcSaleBuy(shop->handle);
    CWndBase* confirm = w.h.wnd.FindChild(shop->handle, 13451);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(ShopText(w, confirm, 13454), "14");
    EXPECT_EQ(ShopText(w, confirm, 13455), std::to_string(2 * stack));
    auto* chosen = dynamic_cast<CWndSaleRowList*>(w.h.wnd.FindChild(confirm->handle, 13452));
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(chosen->GetItemCount(), 1);
    EXPECT_EQ(chosen->RowAt(0)->count, stack);
}


// A purchase or a sale asked for while the second password is set but not yet given waits: no
// confirmation opens. The server's answer that accepts the password (99, result 0) resumes it
// for the remembered shop window, and the confirmation opens then; a refused password opens none.
TEST(ShopConfirmations, APurchaseOrSaleWaitingForTheSecondPasswordGoesOnOnceItIsAccepted) {
    ShopBagWeights bag;
    bag.maximumLoad = 1000;
    UiServiceRegistration<UiBagServices> registration{&bag};
    struct Case {
        bool sale;
        int result;
        bool opens;
    };
    const Case cases[] = {{false, 0, true}, {true, 0, true}, {false, 1, false}, {true, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sale ? "sale" : "purchase") + " answered " + std::to_string(c.result));
        ShopWorld w;
        GetSafeVerifyRun() = {};
        w.h.stage().Character().Own().secondPasswordSet = 1;
        w.SetMoney(1000);
        CWndBase* shop = ShopWithGoods(w, {{kHerb, 2, 1, 5}});
        ASSERT_NE(shop, nullptr);
        auto* sells = dynamic_cast<CWndSaleRowList*>(w.h.wnd.FindChild(shop->handle, 13431));
        ASSERT_NE(sells, nullptr);
        ASSERT_TRUE(sells->AppendItem(kListItemText, "", 0));
        sells->SetItemData(0, new SaleRow{kSword, 1, 1, 20, 0x500000001});
        const int confirmId = c.sale ? 13461 : 13451;
        if (c.sale)
            w.shop().NpcSaleSell(shop->handle);
        else
            w.shop().NpcSaleBuy(shop->handle);
        EXPECT_EQ(w.h.wnd.FindChild(shop->handle, confirmId), nullptr) << "nothing opens before the password";
        w.Send(99, R"({"result": )" + std::to_string(c.result) + R"(, "lockout": 0})");
        EXPECT_EQ(w.h.wnd.FindChild(shop->handle, confirmId) != nullptr, c.opens);
        GetSafeVerifyRun() = {};
    }
}

}  // namespace shop_area_test

// The store's records through the real stage, records and window side, with messages from the
// local server's encoders: the product list in chunks and its window, the purchase flow's boxes
// and requests (checked by the local server's decoder), the top-up row, and the pending coins
// with the in-game frame's request for them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/app/settings/steam_api.h"
#include "client/social/stage/social_records.h"
#include "client/social/store/iap_product_table.h"
#include "client/social/store/pending_coin_list.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/game_controls/shop_rows.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/charset/charset.h"
#include "engine/core/clock.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"

namespace store_records_test {

using stage_test::EncodeServerMessage;
using stage_test::FeatureFixture;

const char* const kStoreWindows =
    "<window id='25248' class='1' style='1' range='0,0,480,240'><child>25251</child></window>"
    "<window id='25251' class='0xF009' style='0x5000001' range='0,0,300,120' cols='1' rows='3'/>"
    "<window id='25253' class='1' style='1' range='0,0,280,40'><child>25255</child>"
    "<child>25256</child><child>25257</child></window>"
    "<window id='25255' class='2' style='1' range='4,4,150,14'/>"
    "<window id='25256' class='2' style='1' range='4,20,150,14'/>"
    "<window id='25257' class='5' style='1' range='200,8,60,20'/>"
    "<window id='10004' class='1' style='0x1' range='0,0,24,24'/>"
    "<window id='10005' class='2' style='0x1' range='0,0,16,16'/>"
    "<window id='10006' class='5' style='0x1010021' range='0,0,80,24' title='OK'/>"
    "<window id='10007' class='5' style='0x1010021' range='0,0,80,24' title='Cancel'/>";

// A chunk of message 427 with products of the ids (price: the id times 10, English name "P<id>"),
// announcing `count` records when given.
std::string Chunk(int offset, int total, const std::vector<int>& ids, int enabled = 1, int count = -1) {
    std::string records;
    for (int id : ids)
        records += std::string(records.empty() ? "" : ", ") + "{\"product_id\": " + std::to_string(id) +
                   ", \"price\": " + std::to_string(id * 10) + ", \"lang0\": \"P" + std::to_string(id) + "\"}";
    std::string json = "{\"offset\": " + std::to_string(offset) + ", \"total\": " + std::to_string(total) +
                       ", \"purchase_enabled\": " + std::to_string(enabled);
    if (count >= 0) json += ", \"count\": " + std::to_string(count);
    return json + ", \"records\": [" + records + "]}";
}

std::vector<int> Ids(int from, int n) {
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) ids.push_back(from + i);
    return ids;
}

class StoreRecords : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadWindows(kStoreWindows));
        ASSERT_TRUE(f_.LoadStrings({{4059, "T4059 closed"}, {4260, "T4260 %d then %d"}, {4261, "T4261 %d"},
                                     {4272, "T4272 plain"}}));
        SetSteamInterfaces(nullptr, nullptr);
    }
    void TearDown() override { SetSteamInterfaces(nullptr, nullptr); }

    // Receives a message and answers what the program wrote to standard output meanwhile.
    std::string Receive(int id, const std::string& values) {
        const std::vector<uint8_t> message = EncodeServerMessage(id, values);
        testing::internal::CaptureStdout();
        f_.Receive(message);
        return testing::internal::GetCapturedStdout();
    }
    CIapProductTable& table() { return f_.social().iapProducts; }
    std::vector<int> ProductIds() {
        std::vector<int> ids;
        for (const auto& [id, product] : table().Products()) ids.push_back(id);
        return ids;
    }
    CWndIAPList* List() {
        CWndBase* window = f_.ui().Wnd().FindChild(0, kIapProductWindow);
        return window ? dynamic_cast<CWndIAPList*>(f_.ui().Wnd().FindChild(window->handle, kIapProductList)) : nullptr;
    }
    void Click(CWndBase* w) {
        ASSERT_NE(w, nullptr);
        f_.ui().Mouse(w->left + 3, w->top + 3);
        f_.ui().Tick();
        f_.ui().Press();
        f_.ui().Tick();
        f_.ui().Release();
        f_.ui().Tick();
    }
    std::string TopBoxText() { return msgbox_test::MsgBoxShownText(f_.ui().Wnd(), msgbox_test::TopMsgBox(f_.ui().Wnd())); }
    // Presses the top box's one button.
    void ConfirmBox() {
        CWndMsgBox* box = msgbox_test::TopMsgBox(f_.ui().Wnd());
        ASSERT_NE(box, nullptr);
        Click(msgbox_test::MsgBoxButton(f_.ui().Wnd(), box, 0));
        EXPECT_EQ(msgbox_test::TopMsgBox(f_.ui().Wnd()), nullptr) << "the box closed";
    }
    // The requests sent since the last call, decoded by the local server ("name {fields}" each).
    std::string Requests() {
        std::string decoded;
        EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded)) << decoded;
        f_.ForgetRequests();
        return decoded;
    }

    FeatureFixture f_;
};

// The product list as a table of message sequences: the products kept, whether the list is whole
// and how often it said so (each time the window opens).
TEST_F(StoreRecords, ProductListChunks) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<int> ids;
        bool ready;
        int readyLines;
    } cases[] = {
        {"an empty list is whole at once", {Chunk(0, 0, {})}, {}, true, 1},
        {"three chunks make 25 products", {Chunk(0, 25, Ids(1, 10)), Chunk(10, 25, Ids(11, 10)), Chunk(20, 25, Ids(21, 5))},
         Ids(1, 25), true, 1},
        {"offset 0 with no products empties the list", {Chunk(0, 25, Ids(1, 10)), Chunk(0, 25, {})}, {}, false, 0},
        {"a chunk at offset 0 starts afresh", {Chunk(0, 4, Ids(1, 4)), Chunk(0, 3, Ids(7, 2))}, {7, 8}, false, 1},
        {"more records announced than the message holds are dropped", {Chunk(0, 2, {4, 5}), Chunk(0, 3, {6, 7}, 1, 3)},
         {4, 5}, true, 1},
        {"a negative offset is not taken", {Chunk(0, 5, {1}), Chunk(-1, 5, {2, 3, 4, 5})}, {1}, false, 0},
        // Offset + count passes the 32-bit range: compared in 64 bits.
        {"an offset near the top of the range", {Chunk(0x7FFFFFF0, 5, Ids(100, 0x20))}, Ids(100, 0x20), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f_.EndProc();
        f_.MakeProc();
        std::string out;
        for (const std::string& chunk : c.chunks) out += Receive(427, chunk);
        EXPECT_EQ(ProductIds(), c.ids);
        EXPECT_EQ(table().IsReady(), c.ready);
        size_t lines = 0;
        for (size_t at = out.find("[IAP] Product cache ready."); at != std::string::npos;
             at = out.find("[IAP] Product cache ready.", at + 1))
            ++lines;
        EXPECT_EQ(lines, size_t(c.readyLines)) << out;
        CWndIAPList* list = List();
        EXPECT_EQ(list != nullptr, c.readyLines > 0);
        if (list && c.ready) EXPECT_EQ(list->GetItemCount(), int(c.ids.size()));
        if (CWndBase* w = f_.ui().Wnd().FindChild(0, kIapProductWindow)) f_.ui().Wnd().DestroyWnd(w->handle);
    }
}

// The lines as written, the later product of an id kept, the rows in id order with the product's
// data, and the window centred.
TEST_F(StoreRecords, TheWholeListOpensItsWindowWithTheProducts) {
    EXPECT_EQ(Receive(427, Chunk(0, 3, {9, 2})), "[IAP] Received product list: offset=0, count=2, total=3\n"
                                                  "[IAP] Product cache receiving... offset=0, count=2, total=3\n");
    EXPECT_EQ(List(), nullptr);
    const std::string later = R"({"offset": 2, "total": 3, "purchase_enabled": 1, "records": [{"product_id": 9,)"
                              R"( "price": 1234, "point": 77, "lang3": "Later nine"}]})";
    EXPECT_EQ(Receive(427, later), "[IAP] Received product list: offset=2, count=1, total=3\n"
                                   "[IAP] Product cache ready. Total=2 items\n");
    IapProduct nine;
    ASSERT_TRUE(table().FindProduct(9, &nine));
    EXPECT_EQ(nine.price, 1234);
    EXPECT_EQ(nine.point, 77);
    EXPECT_EQ(nine.texts[3], "Later nine");
    EXPECT_EQ(nine.texts[0], "");
    EXPECT_FALSE(table().FindProduct(3, nullptr));
    CWndIAPList* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    const auto* first = static_cast<const StoreProduct*>(list->GetItemData(0));
    const auto* second = static_cast<const StoreProduct*>(list->GetItemData(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->productId, 2);
    EXPECT_EQ(second->productId, 9);
    EXPECT_EQ(second->price, 1234);
    ASSERT_EQ(second->names.size(), 10u);
    EXPECT_EQ(second->names[3], "Later nine");
    EXPECT_EQ(list->rowPanels.size(), 3u) << "the row panels of definition 25253";
    CWndBase* window = f_.ui().Wnd().FindChild(0, kIapProductWindow);
    EXPECT_EQ(window->left, (WndScreenSize(true) - 480) / 2);
    EXPECT_EQ(window->top, (WndScreenSize(false) - 240) / 2);
    // The list again from its start: the same window, its rows replaced.
    Receive(427, Chunk(0, 1, {5}));
    EXPECT_EQ(f_.ui().Wnd().FindChild(0, kIapProductWindow), window);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(static_cast<const StoreProduct*>(list->GetItemData(0))->productId, 5);
}

class RecordingSteamUser : public ISteamUser {
public:
    uint64_t GetSteamID() override { return 76561198000000042ull; }
    bool BLoggedOn() override { return true; }
};

// The buy button of a row: with purchases closed box 4059, whose button asks for the token page
// (366 and nothing else); with them open the Steam path, which here finds no Steam user; with a
// stand-in user request 362.
TEST_F(StoreRecords, TheBuyButtonLeadsToTheTopUpPageOrTheSteamPurchase) {
    Receive(427, Chunk(0, 2, {7, 8}, 0));
    CWndIAPList* list = List();
    ASSERT_NE(list, nullptr);
    f_.ui().Frame();
    CWndBase* buy = f_.ui().Wnd().FindChild(list->rowPanels[1], 25257);
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->appdata, 8u);
    f_.ForgetRequests();
    Click(buy);
    EXPECT_EQ(TopBoxText(), "T4059 closed");
    EXPECT_TRUE(f_.Requests().empty());
    testing::internal::CaptureStdout();
    ConfirmBox();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[IAP] Steam 渠道關閉訊息框確認按鈕已觸發，發送 QZ Token 請求...\n"),
              std::string::npos);
    EXPECT_EQ(Requests(), "{\"fields\": {}, \"id\": 366, \"name\": \"PlatformTokenRequest\", \"violations\": []}\n");

    // Purchases open: no Steam user, a line and nothing sent.
    Receive(427, Chunk(0, 2, {7, 8}, 1));
    f_.ui().Frame();
    testing::internal::CaptureStdout();
    Click(f_.ui().Wnd().FindChild(list->rowPanels[1], 25257));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[STEAM ERROR] SteamUser() is NULL! Cannot proceed with purchase.\n");
    EXPECT_EQ(msgbox_test::TopMsgBox(f_.ui().Wnd()), nullptr);
    EXPECT_TRUE(f_.Requests().empty());

    // A product the table does not hold: a box that answers nobody.
    table().StartSteamPurchase(99);
    EXPECT_EQ(TopBoxText(), "IAP product not found (id=99)");
    ConfirmBox();
    EXPECT_TRUE(f_.Requests().empty());

    RecordingSteamUser user;
    SetSteamInterfaces(&user, nullptr);
    testing::internal::CaptureStdout();
    table().StartSteamPurchase(7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[STEAM] Starting purchase flow. SteamID64: 76561198000000042\n[STEAM] Sending purchase request to server...\n");
    EXPECT_EQ(Requests(), "{\"fields\": {\"product_id\": 7, \"steam_id\": 76561198000000042}, \"id\": 362, \"name\": "
                          "\"SteamPurchase\", \"violations\": []}\n");
}

// Results 841 to 843 of message 420: 841's box shows text 4260 with both values and its button
// asks for the token page; 842 and 843 only inform.
TEST_F(StoreRecords, PurchaseAnswersOpenTheirBoxes) {
    f_.ForgetRequests();
    Receive(420, R"({"result": 841, "a": 100, "b": 1100})");
    EXPECT_EQ(TopBoxText(), "T4260 100 then 1100");
    ConfirmBox();
    EXPECT_EQ(Requests(), "{\"fields\": {}, \"id\": 366, \"name\": \"PlatformTokenRequest\", \"violations\": []}\n");
    Receive(420, R"({"result": 842, "a": -5, "b": 9})");
    EXPECT_EQ(TopBoxText(), "T4261 -5");
    ConfirmBox();
    Receive(420, R"({"result": 843})");
    EXPECT_EQ(TopBoxText(), "T4272 plain");
    ConfirmBox();
    EXPECT_TRUE(f_.Requests().empty());
}

// game.TopUp asks for the member-site token (the program is never started by Steam here);
// without a stage proc the request is not sent and a line says why.
TEST_F(StoreRecords, TopUpAsksForTheTokenPage) {
    f_.ForgetRequests();
    ASSERT_TRUE(f_.Run("game.TopUp()"));
    EXPECT_EQ(Requests(), "{\"fields\": {}, \"id\": 366, \"name\": \"PlatformTokenRequest\", \"violations\": []}\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RequestPlatformToken(nullptr));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[IAP ERROR] CStageProc::m_pThis is NULL!\n"), std::string::npos);
    EXPECT_TRUE(RequestIapProductList(&f_.stage()));
    EXPECT_EQ(Requests(), "{\"fields\": {}, \"id\": 365, \"name\": \"IapProductListRequest\", \"violations\": []}\n");
    f_.EndProc();
    ASSERT_TRUE(f_.Run("game.TopUp()"));
    EXPECT_TRUE(f_.Requests().empty());
}

// ---- Pending coins ----

PendingCoinRecord Coin(int32_t amount, int64_t release, const std::string& name = "c") { return {name, amount, release}; }

TEST(PendingCoins, KeepsTheFirstTwentyWithCoinsAndATotalNotBelowZero) {
    PendingCoinList list;
    std::vector<PendingCoinRecord> records;
    for (int i = 0; i < 25; ++i) records.push_back(Coin(i % 4 == 1 ? 0 : (i % 4 == 2 ? -3 : i + 1), 5000, "n" + std::to_string(i)));
    list.SetRecords(-7, records);
    EXPECT_EQ(list.Total(), 0);
    std::vector<std::string> names;
    for (const PendingCoinRecord& r : list.Records()) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"n0", "n3", "n4", "n7", "n8", "n11", "n12", "n15", "n16", "n19"}));
    list.SetRecords(12, std::vector<PendingCoinRecord>{});
    EXPECT_EQ(list.Total(), 12);
    EXPECT_TRUE(list.Records().empty());
}

TEST(PendingCoins, WhenTheListIsAskedForAgain) {
    std::vector<PendingCoinRecord> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(Coin(5, 9000));
    std::vector<PendingCoinRecord> nineteen(twenty.begin(), twenty.end() - 1);
    const struct {
        const char* name;
        int32_t total;
        std::vector<PendingCoinRecord> records;
        bool needs;
    } cases[] = {
        {"empty with total 0", 0, {}, false},
        {"twenty summing to the total", 100, twenty, false},
        {"twenty and one more in the total", 101, twenty, true},
        {"fewer than twenty below the total", 500, nineteen, false},
        {"a record released now", 5, {Coin(5, 9000), Coin(1, 1000)}, true},
        {"a record released later", 5, {Coin(5, 1001)}, false},
    };
    for (const auto& c : cases) {
        PendingCoinList list;
        list.SetRecords(c.total, c.records);
        EXPECT_EQ(list.NeedsRefresh(1000), c.needs) << c.name;
    }
}

// A passed release time asks every 15 seconds until the list no longer holds it; a clock going
// back does not ask.
TEST(PendingCoins, RefreshDueEveryFifteenSecondsWhileARecordIsDue) {
    PendingCoinList list;
    list.SetRecords(5, std::vector<PendingCoinRecord>{Coin(5, 1000)});
    std::vector<int64_t> asked;
    for (int64_t now = 1000; now < 1046; ++now)
        if (list.RefreshDue(now)) asked.push_back(now);
    EXPECT_EQ(asked, (std::vector<int64_t>{1000, 1015, 1030, 1045}));
    EXPECT_FALSE(list.RefreshDue(900)) << "the clock went back";
    EXPECT_FALSE(list.RefreshDue(1059));
    EXPECT_TRUE(list.RefreshDue(1060));
    list.SetRecords(0, std::vector<PendingCoinRecord>{});
    EXPECT_FALSE(list.RefreshDue(2000));
}

// Message 435 through the stage: the records' fields, a name cut to its first 64 bytes by whole
// characters, the count bounded by the message, and the window side asked to show them.
TEST_F(StoreRecords, PendingCoinsFromTheServer) {
    CharSetSelect(kCharSetBig5);
    // 63 single bytes, then a Big5 character across bytes 63 and 64 (latin-1 characters are the
    // encoder's bytes): cut before it.
    const std::string longName = std::string(63, 'a') + "\\u00a4\\u00a4bc";
    EXPECT_EQ(Receive(435, "{\"total\": 300, \"records\": [{\"name\": \"Gift\", \"amount\": 30, \"release_time\": 4102444800},"
                           " {\"name\": \"None\", \"amount\": 0, \"release_time\": 1},"
                           " {\"name\": \"" + longName + "\", \"amount\": 7, \"release_time\": 1700000000}]}"),
              "");
    const auto& records = f_.social().pendingCoins.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "Gift");
    EXPECT_EQ(records[0].amount, 30);
    EXPECT_EQ(records[0].releaseTime, 4102444800);
    EXPECT_EQ(records[1].name, std::string(63, 'a'));
    EXPECT_EQ(f_.stage().social().PendingCoinTotal(), 300);
    EXPECT_EQ(f_.stage().social().PendingCoinCount(), 2);
    std::string name;
    int32_t amount = 0;
    int64_t time = 0;
    EXPECT_TRUE(f_.stage().social().GetPendingCoin(1, &name, &amount, &time));
    EXPECT_EQ(amount, 7);
    EXPECT_EQ(time, 1700000000);
    EXPECT_FALSE(f_.stage().social().GetPendingCoin(2, &name, &amount, &time));
    EXPECT_FALSE(f_.stage().social().GetPendingCoin(-1, &name, &amount, &time));
    // A count past the message's records keeps those it holds.
    Receive(435, R"({"total": 10, "count": 5, "records": [{"name": "One", "amount": 10, "release_time": 4102444800}]})");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "One");
    EXPECT_EQ(f_.stage().social().PendingCoinTotal(), 10);
}

// The in-game frame: a record whose time has passed turns into exactly one game command 21 per
// period of 15 seconds, and none once the server's list no longer holds it.
TEST_F(StoreRecords, TheFrameAsksForDuePendingCoinsOncePerPeriod) {
    const int64_t start = 1800000000;
    f_.clock().SetWallMicroseconds(start * 1000000);
    Receive(435, "{\"total\": 5, \"records\": [{\"name\": \"Due\", \"amount\": 5, \"release_time\": " +
                     std::to_string(start - 1) + "}]}");
    f_.ForgetRequests();
    f_.stage().updateState = &CStageProc::UpdateInGame;
    int commands = 0;
    for (int second = 0; second < 45; ++second) {
        for (int tick = 0; tick < 3; ++tick) f_.stage().UpdateInGame();
        f_.clock().SetWallMicroseconds(f_.clock().WallMicroseconds() + 1000000);
    }
    for (const auto& frame : f_.Requests()) commands += frame == std::vector<uint8_t>{7, 0, 22, 0, 21, 0, 0, 0, 0};
    std::string frames;
    for (const auto& frame : f_.Requests()) frames += testing_support::Hex(std::string(frame.begin(), frame.end())) + " ";
    EXPECT_EQ(commands, 3) << "at 0, 15 and 30 seconds: " << frames << ClockWallSeconds();
    std::string decoded;
    EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded)) << decoded;
    f_.ForgetRequests();
    Receive(435, R"({"total": 0, "records": []})");
    for (int second = 0; second < 40; ++second) {
        f_.stage().UpdateInGame();
        f_.clock().SetWallMicroseconds(f_.clock().WallMicroseconds() + 1000000);
    }
    EXPECT_TRUE(f_.Requests().empty());
    f_.stage().updateState = nullptr;
}

}  // namespace store_records_test

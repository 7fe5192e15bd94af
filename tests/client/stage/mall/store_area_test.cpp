// The store's messages and callback: the transaction callback's lines and its finalising request
// (read back by the local server's decoder), the transaction answers, the product list's chunks
// handed on only when the message holds their products, the store token's address opened in a
// recording browser program only when it is a plain web address (and never printed whole), the
// bag rent's result with its one timer, and the top-up guide.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/app/web/member_site.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"
#include "client/stage/store/store_area.h"
#include "client/ui/lua/lua_obj.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace store_test {

namespace ts = testing_support;

const char* kStoreRecorder =
    "CALLS = '' "
    "function UpdateBagRentUI() CALLS = CALLS .. 'UpdateBagRentUI ' end "
    "function OnCreateTopupGuideWnd() CALLS = CALLS .. 'OnCreateTopupGuideWnd ' end";

class StoreWorld {
public:
    StoreWorld() {
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        EXPECT_TRUE(GetLuaObj()->RunBuffer(kStoreRecorder, std::strlen(kStoreRecorder), "recorder"));
        stage_test::SeamCalls().clear();
    }
    ~StoreWorld() {
        SetWebSettingsFile("");
        DestroyWindowLua();
    }
    // What standard output got while the message was handled.
    std::string Receive(int id, const std::string& values) {
        const std::vector<uint8_t> message = stage_test::EncodeServerMessage(id, values);
        testing::internal::CaptureStdout();
        h.Receive(message);
        return testing::internal::GetCapturedStdout();
    }
    std::string Callback(const MicroTxnAuthorizationResponse* response) {
        testing::internal::CaptureStdout();
        h.stage().Store().OnMicroTxnAuthorization(response);
        return testing::internal::GetCapturedStdout();
    }
    std::string LuaCalls() {
        const std::string out = stage_test::TakeLuaText("CALLS");
        return out;
    }

    ts::TempDir dir_;
    stage_test::RecordingSeams seams;
    stage_test::StageHarness h;
    stage_test::RequestCapture capture;
};

const std::string kHashes = "#################################################\n";
const std::string kCallbackHead = "\n" + kHashes + "# STEAM CALLBACK: MicroTxnAuthorizationResponse\n" + kHashes;
const std::string kEquals = "=================================================\n";
const std::string kAckHead = kEquals + "[STEAM] OnSteamMicroTxnAck received from server\n" + kEquals;

}  // namespace store_test

using namespace store_test;

// The callback: no data, a denied order (nothing sent, the order id logged) and an authorised
// one, finalised with out-id 363 carrying the 64-bit order id, each with its exact lines.
TEST(StoreArea, TransactionCallbackLinesAndTheFinalisingRequest) {
    StoreWorld w;
    EXPECT_EQ(w.Callback(nullptr), kCallbackHead + "[STEAM CALLBACK ERROR] pCallback is NULL!\n" + kHashes);
    const std::string details = "[STEAM CALLBACK] Callback Details:\n  AppID:      480\n  OrderID:    18446744073709551615\n";
    const std::string rule = "-------------------------------------------------\n";
    MicroTxnAuthorizationResponse denied{480, 18446744073709551615ull, 0};
    EXPECT_EQ(w.Callback(&denied), kCallbackHead + details + "  Authorized: NO\n" + rule +
                                        "[STEAM CALLBACK] User DENIED/CANCELLED the purchase.\n"
                                        "[STEAM CALLBACK] Transaction OrderID 18446744073709551615 will not be finalized.\n");
    EXPECT_TRUE(w.capture.frames().empty());
    MicroTxnAuthorizationResponse authorised{480, 0x0102030405060708ull, 1};
    EXPECT_EQ(w.Callback(&authorised), kCallbackHead +
                                           "[STEAM CALLBACK] Callback Details:\n  AppID:      480\n  OrderID:    72623859790382856\n"
                                           "  Authorized: YES\n" + rule +
                                           "[STEAM CALLBACK] User AUTHORIZED the purchase!\n"
                                           "[STEAM CALLBACK] Sending FinalizeTxn request to server...\n"
                                           "[STEAM CALLBACK] Request sent. Waiting for server response...\n");
    ASSERT_EQ(w.capture.frames().size(), 1u);
    const std::vector<uint8_t>& f = w.capture.frames()[0];
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 2, f.end()),
              (std::vector<uint8_t>{0x6b, 0x01, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    const std::string decoded = stage_test::DecodeRequestFrames(w.capture.frames());
    EXPECT_NE(decoded.find("\"FinalizeTxn\""), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("\"order_id\": 72623859790382856"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("\"violations\": []"), std::string::npos) << decoded;
}

// Message 420 by its result: a started transaction only logs its lines, a failed one its causes,
// 841 to 843 go to the purchase module with their values.
TEST(StoreArea, TransactionAnswersByResult) {
    StoreWorld w;
    EXPECT_EQ(w.Receive(420, R"({"result": 1, "a": 5, "b": 6})"),
              kAckHead + "[STEAM] InitTxn SUCCESS!\n[STEAM] Waiting for Steam Overlay authorization window...\n"
                         "[STEAM] If Overlay doesn't appear, check:\n  1. Steam Overlay is enabled in Steam settings\n"
                         "  2. Game is launched through Steam\n  3. Microtransactions are enabled for this AppID\n" +
                  kEquals);
    EXPECT_EQ(w.Receive(420, R"({"result": 0})"),
              kAckHead + "[STEAM ERROR] InitTxn FAILED!\n[STEAM ERROR] Possible causes:\n  1. Invalid Steam API Key\n"
                         "  2. Microtransactions not enabled in Steamworks\n  3. Invalid ItemID or Amount\n"
                         "  4. App not published or in wrong state\n[STEAM ERROR] Check ZAZedize logs for details.\n" +
                  kEquals);
    EXPECT_TRUE(stage_test::SeamCallsOf("ShowIapTxnResult").empty());
    EXPECT_TRUE(w.capture.frames().empty());
    for (int result : {841, 842, 843}) {
        stage_test::SeamCalls().clear();
        EXPECT_EQ(w.Receive(420, "{\"result\": " + std::to_string(result) + ", \"a\": 100, \"b\": -2}"), kAckHead);
        const auto calls = stage_test::SeamCallsOf("ShowIapTxnResult");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{std::to_string(result), "100", "-2"}));
    }
}

// Message 427: a chunk goes to the product table with its values when the message holds its
// products (652 bytes each); a count beyond them drops the message; a count of 0 still reaches
// the table (a zero offset empties its list).
TEST(StoreArea, ProductChunksReachTheTableOnlyWithTheirProducts) {
    StoreWorld w;
    const std::string two = R"({"offset": 0, "total": 3, "purchase_enabled": 1, "records": [{"product_id": 1}, {"product_id": 2}]})";
    EXPECT_EQ(w.Receive(427, two), "[IAP] Received product list: offset=0, count=2, total=3\n");
    auto calls = stage_test::SeamCallsOf("ReceiveIapProductChunk");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"0", "3", "2", "1", "value"}));
    stage_test::SeamCalls().clear();
    EXPECT_EQ(w.Receive(427, R"({"offset": 2, "total": 3, "count": 2, "records": [{"product_id": 3}]})"), "");
    EXPECT_TRUE(stage_test::SeamCallsOf("ReceiveIapProductChunk").empty());
    EXPECT_EQ(w.Receive(427, R"({"offset": 0, "total": 3, "count": 0, "records": []})"),
              "[IAP] Received product list: offset=0, count=0, total=3\n");
    calls = stage_test::SeamCallsOf("ReceiveIapProductChunk");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[2], "0");
}

// Message 428's addresses as a table: a web address reaches the browser program as its one
// argument and no output line holds its token; other schemes, an address with a line break or a
// blank and one of 3,000 bytes are refused with a line that does not hold them; a failed token
// opens the store's fixed page of "web.ini".
TEST(StoreArea, StoreTokenAddressesOpenOnlyWhenTheyArePlainWebAddresses) {
    StoreWorld w;
    const std::string log = w.dir_ / "opened";
    ts::WriteFile(w.dir_ / "browser", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + log + "'\n");
    ASSERT_EQ(chmod((w.dir_ / "browser").c_str(), 0700), 0);
    ts::WriteFile(w.dir_ / "web.ini", "[WEB]\nBrowser = " + (w.dir_ / "browser") + "\nStorePage = https://store.invalid/home\n");
    SetWebSettingsFile(w.dir_ / "web.ini");
    const std::string head = "[QZ Token] Received QZ Token response from server\n";
    const struct {
        std::string url;
        bool opens;
    } cases[] = {
        {"file:///etc/passwd", false},
        {"javascript:x", false},
        {"https://store.invalid/a\nb?token=abc", false},
        {"https://store.invalid/a b?token=abc", false},
        {"https://store.invalid/?token=abc&pad=" + std::string(2963, 'a'), false},
        {"https://store.invalid/topup?token=abc", true},
    };
    ASSERT_EQ(cases[4].url.size(), 3000u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 60));
        std::string escaped;
        for (char ch : c.url) escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        const std::string out = w.Receive(428, "{\"result\": 0, \"url\": \"" + escaped + "\"}");
        EXPECT_EQ(out.rfind(head, 0), 0u) << out;
        EXPECT_EQ(out.find("token=abc"), std::string::npos) << out;
        EXPECT_EQ(out.find(c.url), std::string::npos) << out;
        if (c.opens)
            EXPECT_EQ(out, head + "[IAP] Received QZ Token ACK: result=0, url=https://store.invalid\n"
                                  "[IAP] Opening QZ redirect URL: https://store.invalid\n");
        else
            EXPECT_NE(out.find("[IAP ERROR] Refused a store address of " + std::to_string(c.url.size()) + " bytes"),
                      std::string::npos)
                << out;
    }
    EXPECT_EQ(ts::WaitForFileContent(log, "1|https://store.invalid/topup?token=abc\n"),
              "1|https://store.invalid/topup?token=abc\n");
    const std::string out = w.Receive(428, R"({"result": 7, "url": "https://elsewhere.invalid/x?token=abc"})");
    EXPECT_EQ(out, head + "[IAP] Received QZ Token ACK: result=7, url=https://elsewhere.invalid\n"
                          "[IAP ERROR] QZ Token request failed with result=7\n");
    EXPECT_EQ(ts::WaitForFileContent(log, "1|https://store.invalid/topup?token=abc\n1|https://store.invalid/home\n"),
              "1|https://store.invalid/topup?token=abc\n1|https://store.invalid/home\n");
}

// Message 429: a text shows its message box; text 0 refreshes the item windows and the rented
// bag's display and starts the 60-tick timer once, a second message while it runs starts none.
// Message 434 opens the top-up guide.
TEST(StoreArea, BagRentStartsOneTimerAndTopupGuideOpensItsWindow) {
    StoreWorld w;
    ASSERT_EQ(w.h.stage().bagRentTimer, 0);
    EXPECT_EQ(w.Receive(429, R"({"text_id": 0})"), "");
    const GameTimerId first = w.h.stage().bagRentTimer;
    EXPECT_NE(first, 0);
    EXPECT_EQ(w.LuaCalls(), "UpdateBagRentUI ");
    EXPECT_EQ(stage_test::SeamCallsOf("UpdateItemUI").size(), 1u);
    w.Receive(429, R"({"text_id": 0})");
    EXPECT_EQ(w.h.stage().bagRentTimer, first);
    EXPECT_EQ(w.LuaCalls(), "UpdateBagRentUI ");
    w.Receive(429, R"({"text_id": 4301})");
    EXPECT_EQ(w.LuaCalls(), "");
    EXPECT_EQ(stage_test::SeamCallsOf("UpdateItemUI").size(), 2u);
    w.Receive(434, "{}");
    EXPECT_EQ(w.LuaCalls(), "OnCreateTopupGuideWnd ");
}

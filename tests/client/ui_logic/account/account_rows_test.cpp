// The rows for leaving the world, the server subset, the second password and the captcha answer:
// every request read from the capture sink and passed to the local server's decoder; the subset
// switch refused for its own, too high and negative subsets and inside a house; the leaving rows
// wait 2000 ms on the clock between leaving and asking for the next proc; the second password's
// entry, change and removal by the lengths and forms of their texts, with and without a password
// set, and no typed digit in the debug output, the trace ring or the chat.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/app/settings/login_state.h"
#include "client/stage/notices/safe_verify_password.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/account/account_rows.h"
#include "engine/core/clock.h"
#include "engine/util/client_utils.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace account_rows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// The keypad window's three edits (the entry or the old text, the new text, the confirmation).
constexpr int kKeypadWnd = 24000, kOldEdit = 24001, kNewEdit = 24002, kConfirmEdit = 24003;
constexpr const char* kKeypadWindows = R"(<window id="24000" class="1" style="1" range="0,0,300,200"><child>24001</child><child>24002</child><child>24003</child></window>
<window id="24001" class="3" style="0x21" range="4,4,150,20" workrange="2,2,140,16"/>
<window id="24002" class="3" style="0x21" range="4,30,150,20" workrange="2,2,140,16"/>
<window id="24003" class="3" style="0x21" range="4,56,150,20" workrange="2,2,140,16"/>
)";

// A clock whose sleeps are recorded with the proc kind asked for at that moment.
class SleepRecordingClock : public ManualClock {
public:
    void SleepMilliseconds(uint32_t ms) override {
        const int pending = CurrentStageProc && CurrentStageProc->procManager_ ? CurrentStageProc->procManager_->pendingKind_ : -99;
        sleeps.push_back({ms, pending});
        ManualClock::SleepMilliseconds(ms);
    }
    std::vector<std::pair<uint32_t, int>> sleeps;
};

class AccountRows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kKeypadWindows));
        h.EnterOwnCharacter(1001, "Aster");
        h.UseTexts({818, 3684});
        keypad = h.Open(kKeypadWnd, "WND_SAFEVERIFY");
        ASSERT_NE(keypad, nullptr);
        GetSafeVerifyRun() = {};
        saved = GetLoginState().channel;
        savedAccount = GetLoginState().account;
        ClearSystemMessages();
        capture.clear();
    }
    void TearDown() override {
        GetSafeVerifyRun() = {};
        GetLoginState().channel = saved;
        std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "%s", savedAccount.c_str());
    }
    // The frames sent since the last call; each passes the local server's decoder.
    std::vector<std::vector<uint8_t>> Sent(std::string* decoded = nullptr) {
        std::vector<std::vector<uint8_t>> frames = capture.frames();
        capture.clear();
        if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames, decoded));
        return frames;
    }
    std::vector<int> SentIds() {
        std::vector<int> ids;
        for (const auto& frame : Sent()) ids.push_back(int(FrameField(frame, 2, 2)));
        return ids;
    }
    void Type(int control, const std::string& text) {
        auto* edit = dynamic_cast<CWndStatic*>(h.Child(keypad, control));
        ASSERT_NE(edit, nullptr);
        edit->SetText(text.c_str());
        ASSERT_EQ(WindowLogicHarness::ControlText(edit), text);
    }
    std::string Handle(int control) { return std::to_string(h.Child(keypad, control)->handle); }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const SystemMessage& m : GetSystemMessages()) lines.push_back(m.text);
        ClearSystemMessages();
        return lines;
    }

    stage_test::RequestCapture capture;
    WindowLogicHarness h{true};
    CWndBase* keypad = nullptr;
    int saved = 0;
    std::string savedAccount;
};

TEST_F(AccountRows, TheSubsetSwitchSendsOnlyAnotherSubsetOutsideAHouse) {
    GetLoginState().channel = 2;
    EXPECT_EQ(h.Number("game.getnowsubset()"), 2);
    // Refused before anything else: the current subset, above 8 and -1 (4294967295 unsigned).
    for (const char* subset : {"2", "9", "-1"}) {
        SCOPED_TRACE(subset);
        EXPECT_EQ(h.Text(std::string("tostring(game.switchsubset(") + subset + "))"), subset);
        EXPECT_TRUE(Sent().empty());
    }
    ASSERT_TRUE(h.Run("r = {game.switchsubset(3)}"));
    EXPECT_EQ(h.Number("#r"), 1) << "the top";
    std::vector<std::vector<uint8_t>> frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(testing_support::Hex(frames[0]), "0700" "1600" "47" "03000000");
    ASSERT_TRUE(h.Run("game.antiplaytime()"));
    frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(testing_support::Hex(frames[0]), "0700" "1600" "20" "00000000");
    // Inside a house (message 322 state 1): text 3684 and no result; furnishing it, the switch.
    h.stage().House().OnHouseState(stage_test::EncodeServerMessage(322, R"({"state": 1})"));
    ASSERT_TRUE(h.stage().House().HouseFlag());
    ASSERT_TRUE(h.Run("r = {game.switchsubset(0)}"));
    EXPECT_EQ(h.Number("#r"), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Lines(), std::vector<std::string>{"T3684"});
}

TEST_F(AccountRows, TheSocialLoginIsAnAccountNameWithAnAt) {
    for (auto [account, social] : {std::pair{"aster", 0}, {"aster@web", 1}, {"", 0}, {"@", 1}}) {
        std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "%s", account);
        EXPECT_EQ(h.Number("game.issociallogin()"), social) << account;
    }
}

TEST_F(AccountRows, RelogingAndChangingTheSubsetLeaveThenWaitThenAskForTheirProc) {
    SleepRecordingClock clock;
    SetClockSource(&clock);
    for (auto [row, kind] : {std::pair{"autorelogingame", kProcRelogin}, {"changesubset", kProcSubset}}) {
        SCOPED_TRACE(row);
        clock.sleeps.clear();
        h.stage().procManager_->pendingKind_ = -1;
        ASSERT_TRUE(h.Run(std::string("game.") + row + "()"));
        // Leaving sent out-id 17 (after the close-house request of the own character) and asked
        // for the login proc; the wait came after it, the row's proc after the wait.
        const std::vector<int> ids = SentIds();
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.back(), 17);
        EXPECT_EQ(clock.sleeps, (std::vector<std::pair<uint32_t, int>>{{2000, kProcLogin}}));
        EXPECT_EQ(h.stage().procManager_->pendingKind_, kind);
    }
    SetClockSource(&h.ui().Clock());
}

TEST_F(AccountRows, TheFurnishingFlagLetsTheSubsetSwitchGoInsideAHouse) {
    h.EndProc();
    h.MakeProc(true);
    h.stage().House().OnHouseState(stage_test::EncodeServerMessage(322, R"({"state": 1})"));
    stage_test::SeamAnswers()["IsFurnitureEditing"] = 1;
    GetLoginState().channel = 0;
    ASSERT_TRUE(h.Run("game.switchsubset(5)"));
    stage_test::SeamAnswers().clear();
    const std::vector<std::vector<uint8_t>> frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(testing_support::Hex(frames[0]), "0700" "1600" "47" "05000000");
    EXPECT_TRUE(Lines().empty());
}

// The entry: 4 to 6 digits go out as out-id 73 and are kept for the run; another text answers
// 902 and sends nothing; without the edit the answer is 0.
TEST_F(AccountRows, TheEntryTakesFourToSixDigits) {
    struct Case {
        std::string text;
        int code;
        bool sent;
    } cases[] = {{"123", 902, false}, {"1234", 0, true},  {"123456", 0, true}, {"1234567", 902, false},
                 {"12a4", 902, false}, {"", 902, false},  {"12 4", 902, false}, {"-123", 902, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GetSafeVerifyRun() = {};
        Type(kOldEdit, c.text);
        EXPECT_EQ(h.Number("game.sendsafeverify(" + Handle(kOldEdit) + ")"), c.code);
        std::string decoded;
        const std::vector<std::vector<uint8_t>> frames = Sent(&decoded);
        ASSERT_EQ(frames.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(GetSafeVerifyRun().password.count, c.sent ? c.text.size() : 0u);
        if (!c.sent) continue;
        EXPECT_EQ(FrameField(frames[0], 2, 2), 73u);
        EXPECT_NE(decoded.find("\"count\": " + std::to_string(c.text.size()) + ", \"text\": \"" + c.text + "\""),
                  std::string::npos) << decoded;
    }
    EXPECT_EQ(h.Number("game.sendsafeverify(" + Handle(kOldEdit) + " + 1000)"), 0);
    EXPECT_TRUE(Sent().empty());
}

// The change by the lengths and forms of its three texts, with and without a password set; the
// last failing check gives the code; the confirmation is checked for its form only.
TEST_F(AccountRows, TheChangeCodesFollowTheOldNewAndConfirmingTexts) {
    std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "%s", "aster");
    struct Case {
        bool set;
        const char *old, *next, *confirm;
        int code;
        int sent;  // out-id, 0 none
    } cases[] = {
        {true, "1234", "5678", "5678", 0, 71},
        {true, "1234", "567890", "9999", 0, 71},  // a differing confirmation is sent all the same
        {true, "123", "5678", "5678", 903, 0},
        {true, "1234567", "5678", "5678", 903, 0},
        {true, "12a4", "5678", "5678", 903, 0},
        {true, "1234", "567", "5678", 905, 0},
        {true, "1234", "56b8", "5678", 905, 0},
        {true, "1234", "5678", "567", 904, 0},
        {true, "1234", "5678", "56b8", 904, 0},
        {true, "123", "567", "5678", 905, 0},
        {true, "123", "567", "567", 904, 0},
        {true, "123", "5678", "1234567", 904, 0},
        // Without a password the old text is the account password: any length, its digest sent.
        {false, "secret pass", "5678", "5678", 0, 70},
        {false, "", "4321", "4321", 0, 70},
        {false, "secret pass", "567", "5678", 905, 0},
        {false, "x", "5678", "", 904, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.old) + "/" + c.next + "/" + c.confirm + (c.set ? " set" : " unset"));
        h.stage().Character().Own().secondPasswordSet = c.set ? 1 : 0;
        Type(kOldEdit, c.old);
        Type(kNewEdit, c.next);
        Type(kConfirmEdit, c.confirm);
        EXPECT_EQ(h.Number("game.sendsafeverifychange(" + Handle(kOldEdit) + ", " + Handle(kNewEdit) + ", " +
                           Handle(kConfirmEdit) + ")"),
                  c.code);
        std::string decoded;
        const std::vector<std::vector<uint8_t>> frames = Sent(&decoded);
        ASSERT_EQ(frames.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        EXPECT_EQ(FrameField(frames[0], 2, 2), uint64_t(c.sent));
        EXPECT_NE(decoded.find("\"text\": \"" + std::string(c.next) + "\""), std::string::npos) << decoded;
    }
    // A missing edit: no result.
    ASSERT_TRUE(h.Run("r = {game.sendsafeverifychange(" + Handle(kOldEdit) + ", 0, " + Handle(kConfirmEdit) + ")}"));
    EXPECT_EQ(h.Number("#r"), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(AccountRows, TheRemovalTakesFourToSixDigits) {
    h.stage().Character().Own().secondPasswordSet = 1;
    for (auto [text, code] : {std::pair{"2468", 0}, {"246801", 0}, {"246", 902}, {"2468013", 902}, {"24x8", 902}}) {
        SCOPED_TRACE(text);
        Type(kOldEdit, text);
        EXPECT_EQ(h.Number("game.sendsafeverifydelete(" + Handle(kOldEdit) + ")"), code);
        std::string decoded;
        const std::vector<std::vector<uint8_t>> frames = Sent(&decoded);
        ASSERT_EQ(frames.size(), code == 0 ? 1u : 0u);
        if (code != 0) continue;
        EXPECT_EQ(FrameField(frames[0], 2, 2), 72u);
        EXPECT_NE(decoded.find("\"text\": \"" + std::string(text) + "\"}, \"id\": 72"), std::string::npos) << decoded;
    }
    ASSERT_TRUE(h.Run("r = {game.sendsafeverifydelete(0)}"));
    EXPECT_EQ(h.Number("#r"), 0);
    EXPECT_EQ(GetSafeVerifyRun().password.count, 0u) << "the removal keeps nothing";
}

// The typed digits reach no debug-output line, no trace-ring entry and no chat line, whether the
// texts are sent or refused.
TEST_F(AccountRows, TheTypedDigitsAreNeverWrittenAnywhere) {
    h.stage().Character().Own().secondPasswordSet = 1;
    const uint32_t mark = GetTraceRing().Counter();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (const char* text : {"918273", "91827", "9182x", "91827364"}) {
        Type(kOldEdit, text);
        Type(kNewEdit, "564738");
        Type(kConfirmEdit, text);
        ASSERT_TRUE(h.Run("game.sendsafeverify(" + Handle(kOldEdit) + ")"));
        ASSERT_TRUE(h.Run("game.sendsafeverifychange(" + Handle(kOldEdit) + ", " + Handle(kNewEdit) + ", " +
                          Handle(kConfirmEdit) + ")"));
        ASSERT_TRUE(h.Run("game.sendsafeverifydelete(" + Handle(kOldEdit) + ")"));
    }
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Sent().empty());
    for (const char* digits : {"9182", "5647", "8273", "4738"}) {
        EXPECT_EQ(out.find(digits), std::string::npos) << out;
        for (const std::string& line : Lines()) EXPECT_EQ(line.find(digits), std::string::npos) << line;
        for (const stage_test::TraceEvent& t : stage_test::TracesSince(mark)) {
            EXPECT_EQ(t.name.find(digits), std::string::npos) << t.name;
            EXPECT_EQ(t.data, 0) << t.name << ": no pointer to a text";
        }
    }
}

// The captcha answer: 1 to 16 digits go out as out-id 69 (the 17-byte field with its zero byte);
// letters, an empty text and 17 digits show text 818 and send nothing.
TEST_F(AccountRows, TheCaptchaAnswerIsOneToSixteenDigits) {
    const std::string sixteen(16, '7'), seventeen(17, '7');
    for (auto [text, accepted] : {std::pair{std::string("4096"), true}, {sixteen, true}, {std::string("40a6"), false},
                                  {std::string(""), false}, {seventeen, false}, {std::string("12 4"), false}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(h.True("game.answercaptcha('" + text + "')"), accepted);
        std::string decoded;
        const std::vector<std::vector<uint8_t>> frames = Sent(&decoded);
        ASSERT_EQ(frames.size(), accepted ? 1u : 0u);
        EXPECT_EQ(Lines(), accepted ? std::vector<std::string>{} : std::vector<std::string>{"T818"});
        if (!accepted) continue;
        std::vector<uint8_t> field(text.begin(), text.end());
        field.resize(17, 0);
        EXPECT_EQ(std::vector<uint8_t>(frames[0].begin() + 4, frames[0].end()), field);
        EXPECT_EQ(FrameField(frames[0], 2, 2), 69u);
    }
}

}  // namespace account_rows_test

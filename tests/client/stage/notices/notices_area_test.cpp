// The server's words and the second password through the offline stage proc, with messages made
// by the local server's encoders: system texts and their codes, the NPC talk window's globals and
// text slots, result lines, the notice boxes above the own character, the notice value and the
// server's options; the second-password gate with its lockout on the wall clock, the answer that
// resumes or refuses the waiting action, the tables of resumed and given-up actions, and the
// password requests as the local server decodes them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/app/settings/login_state.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/notices/notices_area.h"
#include "client/stage/notices/safe_verify_password.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "engine/util/client_utils.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/appear_messages.h"
#include "tests/client/stage/support/recorded_calls.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lua.h>
}

namespace notices_test {

namespace ts = testing_support;
using stage_test::Join;

// Drives the notices code of an offline stage by feeding it server messages and comparing what
// comes out. Messages are written as JSON values, encoded and received by the stage; the effects
// are read back from recorded window-side calls, recorded Lua calls, captured outgoing frames and
// the stage's own fields. A shared fixture sets this up and clears the records between steps. The
// password tests also depend on state kept for the whole run outside the stage, which the fixture
// resets at both ends. Much of the state lives on between the cases of one test, so their order
// matters.
constexpr uint32_t kOwnId = 20001, kPartnerId = 30001;

// Only the texts these tests expect, with contents that tell them apart in the recorded calls. The
// entities in 1833 become angle brackets when parsed, so that format is "<%s>".
const char* kTexts = R"(<root>
  <string id="889" text="locked for %d s"/><string id="918" text="wrong password"/><string id="890" text="already asked"/>
  <string id="553" text="result three"/><string id="686" text="done"/>
  <string id="1757" text="[%s]"/><string id="1833" text="&lt;%s&gt;"/><string id="101" text="hundred and one"/>
</root>)";

// 2970 and 2974 are the two notice boxes; their children 2971 and 2975 take the text, while 2976
// and 2977 carry the value sent with the second box. The others are plain windows the tests create
// by id.
const char* kWindows = R"(<root>
  <window id="2970" class="1" style="0x1" range="0,0,200,40"><child>2971</child></window>
  <window id="2971" class="2" style="0x1" range="4,4,190,16"/>
  <window id="2974" class="1" style="0x1" range="0,0,200,60"><child>2975</child><child>2976</child><child>2977</child></window>
  <window id="2975" class="2" style="0x1" range="4,4,190,16"/>
  <window id="2976" class="2" style="0x1" range="4,24,40,16"/>
  <window id="2977" class="2" style="0x1" range="50,24,40,16"/>
  <window id="12002" class="1" style="0x1" range="0,0,200,60"/>
  <window id="12249" class="2" style="0x1" range="4,4,40,16"/>
  <window id="23900" class="1" style="0x1" range="0,0,200,60"/>
  <window id="23901" class="1" style="0x1" range="0,0,200,60"/>
  <window id="3300" class="1" style="0x1" range="0,0,200,60"/>
</root>)";

// Lua functions the notices call by name, each recording its name and arguments.
const char* kRecorder =
    "CALLS = '' "
    "local function rec(name) return function(...) local a = {} "
    "  for i = 1, select('#', ...) do a[#a + 1] = tostring(select(i, ...)) end "
    "  CALLS = CALLS .. name .. '(' .. table.concat(a, ' ') .. ') ' end end "
    "DestroyMessageWnd = rec('DestroyMessageWnd') ShowMessageWndIndo = rec('ShowMessageWndIndo') "
    "OnCloseStageMapWnd = rec('OnCloseStageMapWnd')";

// Makes a JSON string of a text. Just quotes and backslashes are escaped, so the text must hold no
// control characters.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The id stands little-endian at bytes 2 and 3, behind a two-byte prefix that every frame offset
// in these tests has to count in.
int OutId(const std::vector<uint8_t>& frame) { return frame[2] | frame[3] << 8; }

// The local server's decoding of the captured frames, one JSON line each.
std::string Decoded(const std::vector<std::vector<uint8_t>>& frames) { return stage_test::DecodeRequestFrames(frames); }

// The offline proc with the recording window side, the own character, texts, window definitions,
// recording Lua functions and a manual clock.
class NoticesWorld {
public:
    // The clock is put in place before anything else here can read the time. The own character is
    // made only after the sprite manager is attached, and its handle is then entered as the main
    // player.
    NoticesWorld() {
        SetClockSource(&clock);
        ts::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        ts::WriteFile(dir_ / "msg.xml", kTexts);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        EXPECT_TRUE(GetLuaObj()->RunBuffer(kRecorder, std::strlen(kRecorder), "recorder"));
        // Ignores the path and gives the definitions above for every request, so the file name
        // passed below need not exist.
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kWindows;
            return true;
        });
        EXPECT_TRUE(h.wnd.LoadWindowResource("setting\\notices.xml", false));
        h.stage().spriteManager_ = &sprites;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true)) sprites.mainPlayer = own->handle;
        std::snprintf(h.stage().Character().Own().name, sizeof h.stage().Character().Own().name, "%s", "Aster");
        // This state belongs to the run and not to the stage, so a password kept by an earlier
        // test would change what the gate answers here.
        GetSafeVerifyRun() = {};
        Clear();
    }
    // Runs before the members are destroyed. The stage lets go of the sprite manager before the
    // sprites are deleted, and the clock source is reset last, so nothing is left pointing at the
    // member clock.
    ~NoticesWorld() {
        GetSafeVerifyRun() = {};
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
        FreeAllThings();
        SetClockSource(nullptr);
    }
    // Empties the three records: window-side calls, the Lua string CALLS and the outgoing frames.
    // It leaves the state of the notices alone, such as the waiting action or the verified flag,
    // so steps can build on each other.
    void Clear() {
        stage_test::SeamCalls().clear();
        lua_State* L = GetLua().state();
        lua_pushstring(L, "");
        lua_setfield(L, LUA_GLOBALSINDEX, "CALLS");
        capture.clear();
    }
    // The recorded window-side calls, then the Lua functions called by name.
    std::string Calls() {
        std::string out;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls())
            out += (out.empty() ? "" : " ") + c.name + "(" + Join(c.args) + ")";
        return out;
    }
    std::string Lua() { return stage_test::RecordedLuaCalls(); }
    // Encodes the values and hands the message to the stage at once, so the effects can be checked
    // right after the call. The default suits messages without values.
    void Send(int id, const std::string& values = "{}") { h.Receive(stage_test::EncodeServerMessage(id, values)); }
    NoticesArea& notices() { return h.stage().Notices(); }
    // Gives a reference, so a test can switch the password on by assigning 1 without sending code
    // 876.
    uint8_t& setFlag() { return h.stage().Character().Own().secondPasswordSet; }
    CSprite* Own() { return h.stage().OwnCharacter(); }
    std::vector<int> Sent() {
        std::vector<int> ids;
        for (const auto& f : capture.frames()) ids.push_back(OutId(f));
        return ids;
    }
    // The manual clock counts in milliseconds here.
    void AdvanceSeconds(int seconds) { clock.Advance(uint64_t(seconds) * 1000); }

    // Declared first and so destroyed last, after the stage and the other members.
    ManualClock clock;
    ts::TempDir dir_;
    stage_test::RecordingSeams seams;
    stage_test::RequestCapture capture;
    CSpriteManager sprites;
    stage_test::StageHarness h;
};

// Gives a parameterised text as it must look inside another JSON string, which is why its quotes
// carry backslashes. One %s in the content takes the one value: "gift of %s" with "tea" prints
// "gift of tea".
std::string Param(const std::string& content, const std::string& value) {
    return R"({\"header\":\"pm\",\"type\":1,\"content\":\")" + content +
           R"(\",\"params\":[{\"index\":0,\"type\":1,\"value\":\")" + value + R"(\"}]})";
}

TEST(NoticesTexts, SystemMessagesActOnTheirCodeThenPrintTheirText) {
    NoticesWorld w;
    struct Case {
        const char* what;
        std::string values, calls;
    };
    const Case cases[] = {
        {"code 0 prints nothing even with a text", R"({"code": 0, "kind": 7, "text": "silent"})", ""},
        {"a plain text in its kind", R"({"code": 5, "kind": 3, "text": "plain words"})",
         "AddSystemMessage(plain words 3 0 null)"},
        {"a parameterised text", R"({"code": 5, "kind": 7, "text": ")" + Param("gift of %s", "tea") + R"("})",
         "AddSystemMessage(gift of tea 7 0 null)"},
        {"mall codes refresh the mall first", R"({"code": 926, "kind": 7, "text": "mall"})",
         "RefreshMallWindow(926) AddSystemMessage(mall 7 0 null)"},
        {"server text never acts as a format", R"({"code": 5, "kind": 7, "text": "%s%n%d"})",
         "AddSystemMessage(%s%n%d 7 0 null)"},
    };
    // One world serves all cases; clearing the records before each message keeps the calls of one
    // case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Clear();
        w.Send(13, c.values);
        EXPECT_EQ(w.Calls(), c.calls);
    }
    EXPECT_FALSE(w.notices().Code355Flag());
    // An empty text still lets the code act, and the flag then stays set until it is cleared by
    // hand.
    w.Send(13, R"({"code": 355, "kind": 7, "text": ""})");
    EXPECT_TRUE(w.notices().Code355Flag());
    w.notices().ClearCode355Flag();
    EXPECT_FALSE(w.notices().Code355Flag());
}

// Code 876 sets the password flag and makes the system window's button; 906 clears both flags,
// removes the button and zeroes the digits kept for the run.
TEST(NoticesTexts, PasswordCodesSetAndClearTheFlagsTheButtonAndTheDigits) {
    NoticesWorld w;
    // The button is made as a child of this window, so the window has to exist before code 876
    // arrives.
    CWndBase* system = w.h.wnd.CreateWnd(safe_verify::kSystemWnd, 0, 0, nullptr);
    ASSERT_NE(system, nullptr);
    w.Send(13, R"({"code": 876, "kind": 7, "text": "set"})");
    EXPECT_EQ(w.setFlag(), 1);
    EXPECT_NE(w.h.wnd.FindChild(system->handle, safe_verify::kPasswordButton), nullptr);
    w.Send(13, R"({"code": 876, "kind": 7, "text": "set"})");
    int buttons = 0;
    // FindChild would be content with the first match, so the children are counted to show that
    // the second 876 added no other button.
    for (WndHandle c : system->children) {
        CWndBase* child = w.h.wnd.GetWnd(c);
        buttons += child && child->definitionId == safe_verify::kPasswordButton;
    }
    EXPECT_EQ(buttons, 1) << "made only when missing";

    // Entering and accepting a password first gives code 906 something to clear: the flag of this
    // stage, the flag of the run and the kept digits.
    ASSERT_TRUE(w.notices().EnterSafeVerify("4711"));
    w.Send(99, R"({"result": 0, "lockout": 0})");
    ASSERT_TRUE(w.notices().Verified());
    ASSERT_TRUE(GetSafeVerifyRun().verified);
    w.Send(13, R"({"code": 906, "kind": 7, "text": "removed"})");
    EXPECT_EQ(w.setFlag(), 0);
    EXPECT_FALSE(w.notices().Verified());
    EXPECT_FALSE(GetSafeVerifyRun().verified);
    EXPECT_TRUE(GetSafeVerifyRun().removed);
    EXPECT_EQ(w.h.wnd.FindChild(system->handle, safe_verify::kPasswordButton), nullptr);
    const SafeVerifyDigits& kept = GetSafeVerifyRun().password;
    EXPECT_EQ(kept.count, 0u);
    // The whole array is compared, as a count of 0 alone would not show that 4711 was wiped from
    // memory.
    EXPECT_EQ(kept.digits, (std::array<uint8_t, kSafeVerifyMaxDigits>{}));
}

TEST(NoticesTalk, TheTalkWindowsGlobalsTextsAndRewards) {
    NoticesWorld w;
    struct Case {
        const char* what;
        std::string values;
        std::vector<int> options;   // MESSAGE_OPTION1 to 6
        // Expected after the case, not sent by it: slots keep their text from one talk to the
        // next, so "Herb" from the third case is still there in the last two.
        std::vector<std::string> slots;  // talk text slots 1 to 9 after the message
        // Six pairs of item and number, with the unused ones expected as 0. The second case sends
        // no rewards and so shows that the 2001 and 2 of the first are cleared.
        std::vector<int> rewards;   // MESSAGE_REWARD1, MESSAGE_REWARDNUM1, ... 6
        std::string lua;
    };
    const Case cases[] = {
        {"eight options set the first six only",
         R"({"talk_id": 5002, "face": 3, "options": [1, 2, 3, 4, 5, 6, 7, 8], "rewards": [[2001, 2]], "select_reward": 1})",
         {1, 2, 3, 4, 5, 6}, {"", "", "", "", "", "", "", "", ""}, {2001, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "ShowMessageWndIndo() OnCloseStageMapWnd()"},
        {"no strings store no text", R"({"talk_id": 5003, "face": 1, "options": [9]})",
         {9, 0, 0, 0, 0, 0}, {"", "", "", "", "", "", "", "", ""}, std::vector<int>(12, 0),
         "ShowMessageWndIndo() OnCloseStageMapWnd()"},
        {"four strings fill the two named slots",
         R"({"talk_id": 5004, "face": 1, "texts": [[2, "Herb"], [9, "the well"]], "rewards": [[3001, 5], [3002, 1]]})",
         {0, 0, 0, 0, 0, 0}, {"", "Herb", "", "", "", "", "", "", "the well"}, {3001, 5, 3002, 1, 0, 0, 0, 0, 0, 0, 0, 0},
         "ShowMessageWndIndo() OnCloseStageMapWnd()"},
        {"slots outside 1 to 9, keys that are no number and an odd last string are ignored",
         R"({"talk_id": 5005, "face": 1, "texts": [[0, "zero"], [10, "ten"], ["x", "letters"], [4, "four"]], "lone": ["5"]})",
         {0, 0, 0, 0, 0, 0}, {"", "Herb", "", "four", "", "", "", "", "the well"}, std::vector<int>(12, 0),
         "ShowMessageWndIndo() OnCloseStageMapWnd()"},
        {"talk id 0 closes the window", R"({"talk_id": 0, "face": 0})", {}, {"", "Herb", "", "four", "", "", "", "", "the well"}, {},
         "DestroyMessageWnd()"},
    };
    // The cases run in this order on one world, since the later ones expect the slots filled by
    // the earlier ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Clear();
        w.Send(18, c.values);
        EXPECT_EQ(w.Lua(), c.lua);
        CLua& lua = GetLua();
        // The closing case has empty lists for options and rewards, so those globals are not
        // compared there.
        for (size_t k = 0; k < c.options.size(); ++k)
            EXPECT_EQ(lua.GetGlobalInt(("MESSAGE_OPTION" + std::to_string(k + 1)).c_str()), c.options[k]) << k + 1;
        // Keys in the message count from 1 and the table from 0: the text sent with key 2 is read
        // with Get(1).
        for (size_t k = 0; k < c.slots.size(); ++k) EXPECT_EQ(w.h.stage().talkTexts.Get(int(k)), c.slots[k]) << k + 1;
        // Pair k lies at 2k and 2k + 1: from 3001, 5, 3002, 1 the second pair gives
        // MESSAGE_REWARD2 = 3002 and MESSAGE_REWARDNUM2 = 1.
        for (size_t k = 0; k < c.rewards.size() / 2; ++k) {
            EXPECT_EQ(lua.GetGlobalInt(("MESSAGE_REWARD" + std::to_string(k + 1)).c_str()), c.rewards[2 * k]);
            EXPECT_EQ(lua.GetGlobalInt(("MESSAGE_REWARDNUM" + std::to_string(k + 1)).c_str()), c.rewards[2 * k + 1]);
        }
    }
    EXPECT_EQ(w.notices().TalkId(), 0u);
    // The first talk asked for a reward to be selected; that choice must not last beyond the talks
    // that followed.
    EXPECT_TRUE(GetLua().GetGlobalBool("MESSAGE_SELECT_REWARD") == false);
    // A talk whose reward block is cut is dropped whole: nothing called, no slot written.
    w.Clear();
    w.Send(18, R"({"talk_id": 5006, "face": 1, "texts": [[1, "lost"]], "no_rewards": 1})");
    EXPECT_EQ(w.Lua(), "");
    EXPECT_STREQ(w.h.stage().talkTexts.Get(0), "") << "slot 1 stays empty";
    // Still 0 from the closing talk and not 5006, so the id is not taken over from a dropped
    // message either.
    EXPECT_EQ(w.notices().TalkId(), 0u);
}

TEST(NoticesTexts, ResultLinesBannersValuesAndOptions) {
    NoticesWorld w;
    struct Case {
        int id;
        std::string values, calls;
    };
    // For message 82 the code picks a string: 0 gives text 686 and 3 gives text 553. For 380 a
    // table text is shown with selector 0 and a known id, and the message's own text with selector
    // 2; the other pairs tried here show nothing.
    const Case cases[] = {
        {82, R"({"code": 0})", "AddSystemMessage(done 7 0 null)"},
        {82, R"({"code": 3})", "AddSystemMessage(result three 7 0 null)"},
        {380, R"({"text_id": 101, "selector": 0, "text": "unused"})", "ShowServerBanner(hundred and one)"},
        {380, R"({"text_id": 0, "selector": 2, "text": "market day"})", "ShowServerBanner(market day)"},
        {380, R"({"text_id": 101, "selector": 1, "text": "neither"})", ""},
        {380, R"({"text_id": -5, "selector": 0, "text": "negative"})", ""},
        {380, R"({"text_id": 0, "selector": 0, "text": "nothing"})", ""},
        {0, R"({"text_id": 101})", ""},
        {111, "{}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        w.Clear();
        w.Send(c.id, c.values);
        EXPECT_EQ(w.Calls(), c.calls);
    }
    // Messages 104 and 106 write the same field, and 107 sets it back to 0. Using 3 and then 4
    // shows that each of the two really writes.
    w.Send(104, R"({"value": 3})");
    EXPECT_EQ(w.h.stage().noticeValue, 3u);
    w.Send(106, R"({"value": 4})");
    EXPECT_EQ(w.h.stage().noticeValue, 4u);
    w.Send(107);
    EXPECT_EQ(w.h.stage().noticeValue, 0u);
    // 40 is the highest value kept. One past it is stored as 0 and not cut down to 40, and so is
    // the largest 16-bit value.
    for (auto [value, stored] : {std::pair{12, 12}, {40, 40}, {41, 0}, {65535, 0}}) {
        w.Send(381, "{\"value\": " + std::to_string(value) + "}");
        EXPECT_EQ(w.h.stage().serverOption, stored) << value;
    }
    // The message has no value and just turns the option over, so two of them lead back to 0.
    w.Send(382);
    EXPECT_EQ(w.notices().ToggledOption(), 1);
    w.Send(382);
    EXPECT_EQ(w.notices().ToggledOption(), 0);
    // A running timer is needed, or the 0 expected after message 108 would prove nothing.
    const GameTimerId timer = w.h.stage().AddAutoFightCheckTimer(100);
    ASSERT_NE(timer, 0u);
    w.Send(108);
    EXPECT_TRUE(w.notices().AutoFightCheckStopped());
    EXPECT_EQ(w.h.stage().autoFightCheckTimer, 0u);
    NoticesArea::SetAutoFightCheckStopped(false);  // the flag outlives this proc
}

// The two notice boxes above the own character: the server's text goes through the checked
// formatter as an argument (cut to the box's size), the box attaches to its slot for 1800 ticks;
// without the own character nothing is made.
TEST(NoticesBoxes, BoxesAboveTheOwnCharacter) {
    NoticesWorld w;
    const std::string longText(300, 'a');
    // The percent signs would be expanded if the text served as the format. Its 305 characters are
    // also more than the box can hold.
    w.Send(103, "{\"text\": " + Quoted("%s%n " + longText) + "}");
    const WndHandle first = w.h.stage().GetObjectAttachedWnd(kSlotInvitation, w.Own()->handle);
    ASSERT_NE(first, 0u);
    auto* text = dynamic_cast<CWndStatic*>(w.h.wnd.FindChild(first, 2971));
    ASSERT_NE(text, nullptr);
    // The result ends after 255 characters: "[%s%n " takes 6 and 249 of the letters follow, so the
    // closing bracket is lost.
    EXPECT_EQ(std::string(text->GetText()), ("[%s%n " + longText).substr(0, 255));
    w.Send(105, R"({"value": 77, "text": "join us"})");
    EXPECT_EQ(w.h.stage().GetObjectAttachedWnd(kSlotInvitation, w.Own()->handle), 0u) << "all attached windows closed";
    const WndHandle second = w.h.stage().GetObjectAttachedWnd(kSlotNotice2, w.Own()->handle);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(std::string(dynamic_cast<CWndStatic*>(w.h.wnd.FindChild(second, 2975))->GetText()), "<join us>");
    // Both buttons carry the value from the message, so whichever is pressed can tell which notice
    // it belongs to.
    EXPECT_EQ(w.h.wnd.FindChild(second, 2976)->appdata, 77u);
    EXPECT_EQ(w.h.wnd.FindChild(second, 2977)->appdata, 77u);

    // Comparing the number of windows in use also finds a box that was made but never attached,
    // which a look into the slots would miss.
    const int windows = w.h.wnd.UsedSlots();
    w.sprites.mainPlayer = 0;
    w.Send(103, R"({"text": "nobody"})");
    w.Send(105, R"({"value": 1, "text": "nobody"})");
    EXPECT_EQ(w.h.wnd.UsedSlots(), windows);
}

// ---- the second password ----

TEST(SafeVerifyGate, LockoutsCountDownOnTheWallClock) {
    NoticesWorld w;
    // Without a password the gate neither asks nor prints, whatever the action.
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kOpenBank), safe_verify::kLetThrough) << "no password set";
    EXPECT_EQ(w.Calls(), "");
    w.setFlag() = 1;
    w.Send(99, R"({"result": 1, "lockout": 30})");
    EXPECT_EQ(w.Calls(), "AddSystemMessage(locked for 30 s 7 0 null)");
    // The lockout came without any action having been asked for, so there is none to wait.
    EXPECT_EQ(w.notices().PendingAction(), 0);
    w.AdvanceSeconds(10);
    w.Clear();
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kOpenBank), safe_verify::kRefused);
    // 30 seconds less the 10 that have passed; the rest is worked out anew at each attempt.
    EXPECT_EQ(w.Calls(), "AddSystemMessage(locked for 20 s 7 0 null)");
    EXPECT_EQ(w.notices().PendingAction(), 0) << "a refused action does not wait";
    // A wall clock set back counts as no time passed: the lockout never grows.
    w.clock.SetWallMicroseconds(w.clock.WallMicroseconds() - 3600LL * 1000000);
    w.Clear();
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kOpenBank), safe_verify::kRefused);
    // An hour back would give a negative time passed. It counts as 0, so the full 30 seconds show
    // again and not 30 plus an hour.
    EXPECT_EQ(w.Calls(), "AddSystemMessage(locked for 30 s 7 0 null)");
    // Undoes the hour and adds 30 seconds, which puts the clock 40 seconds after the answer and
    // past the lockout.
    w.clock.SetWallMicroseconds(w.clock.WallMicroseconds() + 3600LL * 1000000 + 30LL * 1000000);
    w.Clear();
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kOpenBank), safe_verify::kAsked) << "over: asked again";
    EXPECT_EQ(w.Calls(), "CallWithWndHandler(CreateSafeVerifyWnd 0)");
    EXPECT_EQ(w.notices().PendingAction(), safe_verify::kOpenBank);
}

TEST(SafeVerifyGate, AskedOnceAResentPasswordServesTheNextAction) {
    NoticesWorld w;
    w.setFlag() = 1;
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kSaleInterface), safe_verify::kAsked);
    EXPECT_EQ(w.Calls(), "CallWithWndHandler(CreateSafeVerifyWnd 0)");
    // With the password window open: its own definition shows a hint, another is asked again.
    CWndBase* open = w.h.wnd.CreateWnd(safe_verify::kSafeVerifyWndDef, 0, 0, nullptr);
    // The gate finds the open password window through this Lua global, so a handle set here is
    // enough to make it look open.
    GetLua().SetGlobalInt("WND_SAFEVERIFY", int(open->handle));
    w.Clear();
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kSaleInterface), safe_verify::kRefused);
    EXPECT_EQ(w.Calls(), "AddSystemMessage(already asked 7 0 null)");
    CWndBase* other = w.h.wnd.CreateWnd(23901, 0, 0, nullptr);
    GetLua().SetGlobalInt("WND_SAFEVERIFY", int(other->handle));
    w.Clear();
    // The window is asked for again, yet the action is still refused: kAsked comes back only when
    // no window handle is set.
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kSaleInterface), safe_verify::kRefused);
    EXPECT_EQ(w.Calls(), "CallWithWndHandler(CreateSafeVerifyWnd 0)");
    // Back to no open window, so the steps below do not meet the open-window branch.
    GetLua().SetGlobalInt("WND_SAFEVERIFY", 0);

    // The player enters the digits; a refusal without a lockout asks again and keeps the action.
    w.Clear();
    // Sends the digits in message 73; the gate stays shut until the server's answer, message 99,
    // arrives.
    ASSERT_TRUE(w.notices().EnterSafeVerify("0815"));
    EXPECT_EQ(w.Sent(), std::vector<int>{73});
    w.Send(99, R"({"result": 1, "lockout": 0})");
    EXPECT_EQ(w.Calls(), "AddSystemMessage(wrong password 7 0 null) CallWithWndHandler(CreateSafeVerifyWnd 0)");
    // The action survives the wrong attempt, so the next accepted password can still resume it.
    EXPECT_EQ(w.notices().PendingAction(), safe_verify::kSaleInterface);
    // Accepted: the waiting action resumes once and is forgotten.
    w.Clear();
    ASSERT_TRUE(w.notices().EnterSafeVerify("4711"));
    w.Send(99, R"({"result": 0, "lockout": 0})");
    EXPECT_EQ(w.Calls(), "CallWithWndHandler(CreateSaleInterface 0)");
    EXPECT_EQ(w.notices().PendingAction(), 0);
    w.Clear();
    // Once verified, the gate lets actions through without a window or a request.
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kSaleInterface), safe_verify::kLetThrough);
    EXPECT_EQ(w.Calls(), "");

    // A new proc (a new entry into the world) in the same run resends the kept password without
    // asking and lets the action wait for the answer.
    w.h.stage().Notices().ForgetVerified();
    w.Clear();
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kRobotWindow), safe_verify::kResent);
    EXPECT_EQ(w.Calls(), "");
    ASSERT_EQ(w.capture.frames().size(), 1u);
    // Refers into the capture and must be used before the next Clear().
    const std::vector<uint8_t>& frame = w.capture.frames()[0];
    EXPECT_EQ(OutId(frame), 73);
    EXPECT_EQ(frame[4], 4) << "the four digits of the kept password";
    // Each digit takes four little-endian bytes, starting at frame byte 8, so 4, 7, 1, 1 fill
    // bytes 8 to 23.
    EXPECT_EQ((std::vector<uint8_t>(frame.begin() + 8, frame.begin() + 24)),
              (std::vector<uint8_t>{4, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    w.Send(99, R"({"result": 0, "lockout": 0})");
    // The answer to a resent password resumes the waiting action just as the answer to a typed one
    // does.
    EXPECT_EQ(w.Calls(), "CallWithWndHandler(OnCreateRobotWindow 0)");
}

// Each waiting kind resumed once the password was accepted, and given up.
TEST(SafeVerifyGate, ResumedAndGivenUpActionsByKind) {
    NoticesWorld w;
    CWndBase* remembered = w.h.wnd.CreateWnd(3300, 0, 0, nullptr);
    ASSERT_NE(remembered, nullptr);
    const std::string window = std::to_string(remembered->handle);
    // The kinds that act on a window take this one; its handle shows up in the call expected for
    // kind 4.
    w.h.stage().SetSafeVerifyWnd(remembered->handle);
    struct Case {
        int kind;
        bool mallOpen;
        std::string resumed;
        std::vector<int> resumeSent, cancelSent;
    };
    // Kind 5 appears twice because it resumes only while the mall window is open. Kinds 14 and 99
    // do nothing in either direction. For kinds 3 and 10 giving up is not silent: they send 48 and
    // 22.
    const Case cases[] = {
        {1, false, "CallWithWndHandler(CreateSaleInterface 0)", {}, {}},
        {2, false, "ItemLockBusy() OwnStallOpen()", {43}, {}},
        {3, false, "", {}, {48}},
        {4, false, "CallWithWndHandler(OnCreateDestroyItem " + window + ")", {}, {}},
        {5, false, "", {}, {}},
        {5, true, "CallWithWndHandler(MallBuyCheck 0)", {}, {}},
        {10, false, "UpdateBankWnd() UpdateItemUI()", {}, {22}},
        {11, true, "CallWithWndHandler(OnMallGiveCheckAgain 0)", {}, {}},
        {12, false, "CallWithWndHandler(OnCreateRobotWindow 0)", {}, {}},
        {14, false, "", {}, {}},
        {99, false, "", {}, {}},
    };
    CWndBase* mall = w.h.wnd.CreateWnd(23901, 0, 0, nullptr);
    // Whatever this call sends or records is dropped by the Clear() at the start of the first
    // case.
    w.h.stage().Trade().SendTradeInvite(kPartnerId);  // remembered as the pending target
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Set in every round, also to 0, so an open mall from one case does not reach the next.
        GetLua().SetGlobalInt("WND_MALL", c.mallOpen ? int(mall->handle) : 0);
        // Set anew each time, so that kind 10 has an open bank to close when it is given up.
        w.h.stage().Events().bankOpen = true;
        w.Clear();
        // Called directly, past the gate, so neither a password nor a pending action is needed.
        w.notices().ResumeVerifiedAction(c.kind);
        EXPECT_EQ(w.Calls(), c.resumed);
        EXPECT_EQ(w.Sent(), c.resumeSent);
        // Separates the frames of the resumed action from those of the given-up one.
        w.Clear();
        w.notices().CancelVerifiedAction(c.kind);
        EXPECT_EQ(w.Sent(), c.cancelSent);
        if (c.kind == 10) {
            EXPECT_FALSE(w.h.stage().Events().bankOpen) << "the bank-open flag is cleared";
            EXPECT_NE(Decoded(w.capture.frames()).find("\"command\": 18, \"value\": 0"), std::string::npos);
        }
    }
    // Kind 3: the remembered window is hidden while asked and shown again once accepted.
    w.setFlag() = 1;
    w.Clear();
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kShowWindow), safe_verify::kAsked);
    EXPECT_EQ(remembered->visible, 0);
    EXPECT_EQ(w.h.stage().passwordHiddenWnd, remembered->handle);
    w.Send(99, R"({"result": 0, "lockout": 0})");
    EXPECT_NE(remembered->visible, 0);
    EXPECT_NE(remembered->enabled, 0);
    // The player gives up: the pending action is cancelled and forgotten.
    w.h.stage().Notices().ForgetVerified();
    // With the run still marked as verified the gate could resend the password where this step
    // needs it to ask.
    GetSafeVerifyRun().verified = false;
    EXPECT_EQ(w.notices().CheckSafeVerify(safe_verify::kOpenBank), safe_verify::kAsked);
    w.Clear();
    w.notices().CancelPendingVerifiedAction();
    // The same message 22 as in the table row of kind 10, now reached through the stored pending
    // action.
    EXPECT_EQ(w.Sent(), std::vector<int>{22});
    EXPECT_EQ(w.notices().PendingAction(), 0);
}

TEST(SafeVerifyRequests, RefusedTextsSendNothingAndNameNoDigit) {
    NoticesWorld w;
    // 33 digits are the most a password may have; 34 is the first length refused.
    const std::string longest(33, '7'), tooLong(34, '7');
    // Empty, a letter, too long, a sign and a space: digits alone are accepted, even where a
    // number parser would take the text.
    for (const char* text : {"", "12a4", tooLong.c_str(), "-12", "12 4"}) {
        SCOPED_TRACE(text);
        // Marks the place in the trace ring, so only the events of this round are looked at below.
        const uint32_t mark = GetTraceRing().Counter();
        w.Clear();
        EXPECT_FALSE(w.notices().EnterSafeVerify(text));
        EXPECT_FALSE(w.notices().SendSafeVerifyDelete(text));
        // The old password is well formed here, so the refusal must come from the new one.
        EXPECT_FALSE(w.notices().SendSafeVerifyChange("1234", text));
        EXPECT_TRUE(w.capture.frames().empty());
        const std::vector<stage_test::TraceEvent> traces = stage_test::TracesSince(mark);
        // Without this check the loop below would pass even if no refusal had been traced at all.
        ASSERT_FALSE(traces.empty());
        for (const stage_test::TraceEvent& t : traces) {
            EXPECT_EQ(t.name, "SafeVerify:refusedText");
            EXPECT_EQ(t.data, 0) << "no pointer to the text";
        }
    }
    EXPECT_EQ(GetSafeVerifyRun().password.count, 0u) << "nothing kept";
    ASSERT_TRUE(w.notices().EnterSafeVerify(longest.c_str()));
    ASSERT_EQ(w.capture.frames().size(), 1u);
    const std::vector<uint8_t>& frame = w.capture.frames()[0];
    // After the two-byte prefix come 138 bytes: 2 for the id, 4 up to the first digit and 33 * 4
    // for the digits.
    ASSERT_EQ(frame.size(), 2u + 138u);
    EXPECT_EQ(frame[4], 33);
    // The last digit is at 8 + 4 * 32 = 136 and fills the frame to its end at 140.
    for (size_t k = 0; k < 33; ++k) EXPECT_EQ(frame[8 + 4 * k], 7) << k;
}

// The four requests as the local server decodes them; the digest of the account password is
// Python's MD5 of the same text, and an account name with "@" sends 33 zero bytes.
TEST(SafeVerifyRequests, TheLocalServerDecodesEveryRequest) {
    NoticesWorld w;
    // The account name decides whether a digest is sent, so it is set before each of the first two
    // requests.
    std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "%s", "aster");
    std::string md5;
    ASSERT_EQ(ts::RunTool({"python3", "-c", "import hashlib,sys; print(hashlib.md5(b'secret pass').hexdigest())"}, &md5), 0);
    while (!md5.empty() && (md5.back() == '\n' || md5.back() == '\r')) md5.pop_back();
    ASSERT_EQ(md5.size(), 32u);
    // No second password is set yet, so the first argument is the account password and travels as
    // its digest, in message 70.
    ASSERT_TRUE(w.notices().SendSafeVerifyChange("secret pass", "2468"));
    std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "%s", "aster@web");
    ASSERT_TRUE(w.notices().SendSafeVerifyChange("secret pass", "13579"));
    // From here on a change is message 71 and carries the old second password as digits in place
    // of a digest.
    w.setFlag() = 1;
    ASSERT_TRUE(w.notices().SendSafeVerifyChange("2468", "975310"));
    ASSERT_TRUE(w.notices().SendSafeVerifyDelete("975310"));
    // The leading zeros must survive, which they do because the password is kept as single digits
    // and not as a number.
    ASSERT_TRUE(w.notices().EnterSafeVerify("0042"));
    // The login state is shared by the whole process, so the name is emptied for the tests that
    // follow.
    GetLoginState().account[0] = 0;
    ASSERT_EQ(w.Sent(), (std::vector<int>{70, 70, 71, 72, 73}));
    const std::string decoded = Decoded(w.capture.frames());
    // Looks for a list with at least one entry; an empty list of violations does not match.
    EXPECT_EQ(decoded.find("\"violations\": [\""), std::string::npos) << decoded;
    // The last two parts reach as far as the id that follows the text, which ties each text to its
    // own message.
    for (const std::string& part :
         {"\"count\": 4, \"digest\": \"" + md5 + "\", \"text\": \"2468\"", std::string("\"count\": 5, \"digest\": \"\", \"text\": \"13579\""),
          std::string("\"count\": 6, \"old_count\": 4, \"old_text\": \"2468\", \"text\": \"975310\""),
          std::string("\"count\": 6, \"text\": \"975310\"}, \"id\": 72"), std::string("\"count\": 4, \"text\": \"0042\"}, \"id\": 73")})
        EXPECT_NE(decoded.find(part), std::string::npos) << part << "\n" << decoded;
}

}  // namespace notices_test

namespace notices_test {

// Ten keypad pictures as the server sends them: PNG pictures (written by Python's zlib) of
// widths 3 to 12 made into shape files by shapetool, one frame each.
std::vector<std::string> KeypadFrames(const ts::TempDir& dir) {
    // Writes each picture by hand: signature, header, one compressed data chunk and the end chunk,
    // each chunk with its length and checksum. Every row starts with a 0 for "no filter", and each
    // pixel has four bytes. Picture k is k + 3 wide, so its width alone tells which one it is.
    const std::string script =
        "import struct, sys, zlib\n"
        "def png(path, w, h):\n"
        "    def chunk(kind, data):\n"
        "        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
        "    row = b''.join(bytes([(40 * x) % 256, 90, 200, 255]) for x in range(w))\n"
        "    rows = b''.join(b'\\0' + row for y in range(h))\n"
        "    data = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))\n"
        "    data += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')\n"
        "    open(path, 'wb').write(data)\n"
        "for k in range(10):\n"
        "    png('%s/key%d.png' % (sys.argv[1], k), k + 3, 5)\n";
    EXPECT_EQ(ts::RunTool({"python3", "-c", script, dir.path()}), 0);
    std::vector<std::string> frames;
    for (int k = 0; k < 10; ++k) {
        const std::string base = dir.path() + "/key" + std::to_string(k);
        EXPECT_EQ(ts::RunTool({ts::BuiltTool("shapetool"), "encode", base + ".shp", base + ".png"}), 0);
        const std::vector<uint8_t> bytes = ts::ReadBytes(base + ".shp");
        // The bytes go into a JSON message, so they are kept as hex text with two characters for
        // each byte.
        frames.push_back(ts::Hex(std::string(bytes.begin(), bytes.end())));
    }
    return frames;
}

// The sizes are given only when a test wants the message to declare lengths that differ from the
// frames it carries.
std::string PicturesMessage(const std::vector<std::string>& frames, const std::vector<size_t>& sizes = {}) {
    std::string json = "{\"frames\": [";
    for (size_t k = 0; k < frames.size(); ++k) json += (k ? ", \"" : "\"") + frames[k] + "\"";
    json += "]";
    if (!sizes.empty()) {
        json += ", \"sizes\": [";
        for (size_t k = 0; k < sizes.size(); ++k) json += (k ? ", " : "") + std::to_string(sizes[k]);
        json += "]";
    }
    return json + "}";
}

TEST(SafeVerifyPictures, TenFramesLoadAndAreReadByIndex) {
    NoticesWorld w;
    const std::vector<std::string> frames = KeypadFrames(w.dir_);
    ASSERT_EQ(frames.size(), 10u);
    std::vector<size_t> sizes;
    // Half the text length, since two hex characters stand for one byte.
    for (const std::string& f : frames) sizes.push_back(f.size() / 2);

    // The sizes summed past the message's end, and a fifth frame cut in half (its neighbours
    // moved up): nothing loads, the flag stays clear.
    std::vector<size_t> past = sizes;
    // One byte more than there is: the smallest sum of sizes that runs past the message.
    past[9] += 1;
    w.Send(100, PicturesMessage(frames, past));
    EXPECT_FALSE(w.notices().HasSafeVerifyPictures());
    std::vector<std::string> damaged = frames;
    damaged[4] = damaged[4].substr(0, damaged[4].size() / 2);
    w.Send(100, PicturesMessage(damaged));
    EXPECT_FALSE(w.notices().HasSafeVerifyPictures());
    std::vector<std::string> scrambled = frames;
    // Overwrites every third byte from byte 20 on and keeps the length, so all sizes still add up
    // and only reading the shape itself can reject the frame.
    for (size_t k = 40; k + 2 <= scrambled[4].size(); k += 6) scrambled[4].replace(k, 2, "ff");
    w.Send(100, PicturesMessage(scrambled));
    EXPECT_FALSE(w.notices().HasSafeVerifyPictures());
    // After three refused messages no single picture may be readable, not even those whose own
    // frames were whole.
    EXPECT_EQ(w.notices().GetSafeVerifyPicture(0), nullptr);

    w.Send(100, PicturesMessage(frames));
    ASSERT_TRUE(w.notices().HasSafeVerifyPictures());
    for (int k = 0; k < 10; ++k) {
        ShapeHandle* picture = w.notices().GetSafeVerifyPicture(k);
        ASSERT_NE(picture, nullptr) << k;
        // Width k + 3 shows that the frames are stored in the order sent.
        EXPECT_EQ(GetShapeWidth(picture), k + 3) << k;
        EXPECT_EQ(GetShapeHeight(picture), 5) << k;
    }
    // One past the last key and one before the first; both give null and not a neighbour's
    // picture.
    EXPECT_EQ(w.notices().GetSafeVerifyPicture(10), nullptr);
    EXPECT_EQ(w.notices().GetSafeVerifyPicture(-1), nullptr);

    // The pictures sent again (in the opposite order) replace the first ones behind the same
    // handles, which an open keypad's buttons hold: they show the new pictures, none is freed.
    std::vector<ShapeHandle*> held;
    for (int k = 0; k < 10; ++k) held.push_back(w.notices().GetSafeVerifyPicture(k));
    // In reverse order picture k comes from frame 9 - k, whose width is 9 - k + 3 = 12 - k.
    w.Send(100, PicturesMessage(std::vector<std::string>(frames.rbegin(), frames.rend())));
    ASSERT_TRUE(w.notices().HasSafeVerifyPictures());
    for (int k = 0; k < 10; ++k) {
        // Comparing pointers shows that the handles stayed the same; the widths below show that
        // what they hold was replaced.
        EXPECT_EQ(w.notices().GetSafeVerifyPicture(k), held[size_t(k)]) << k;
        EXPECT_EQ(GetShapeWidth(held[size_t(k)]), 12 - k) << k;
        EXPECT_EQ(GetShapeHeight(held[size_t(k)]), 5) << k;
    }
}

}  // namespace notices_test

namespace notices_test {

// Message 94 hands the two values and the picture bytes to the window side, which decodes them
// (a picture that does not decode still opens the window there); a size beyond the message drops
// the message.
TEST(NoticesCaptcha, TheChallengeGoesToTheWindowSideAndOneRunningPastItsEndIsDropped) {
    NoticesWorld w;
    w.Send(94, R"({"a": 7, "b": 9, "picture": "00112233445566778899"})");
    // The two numbers are recorded as sent; for the picture the record shows just the word
    // "value", so its bytes are not compared here.
    EXPECT_EQ(w.Calls(), "ShowCaptchaWnd(7 9 value)");
    w.Clear();
    w.Send(94, R"({"a": 1, "b": 2, "picture": "89504e470d0a", "truncate": 17})");
    EXPECT_EQ(w.Calls(), "");
}

}  // namespace notices_test

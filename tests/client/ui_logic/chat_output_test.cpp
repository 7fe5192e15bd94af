// The chat area's lines through the window side: which of the four chat windows, the two strips
// and the chat-room strips get which line, with the filters, the word filter (on a copy), the
// own character, the current tab and the cuts at whole characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/app/shell_links.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/chat_statics.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui_logic/chat/chat_output.h"
#include "engine/charset/charset.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

using window_logic_test::WindowLogicHarness;

namespace {

// The word filter: "darn" is masked with '?'; each call's keepTokens is kept.
class MaskingWordFilter : public ShellSocialLinks {
public:
    // Masks in place and keeps the length, so the caller's buffer never has to grow. With `mask`
    // false the loop never starts and the result is false, but the call is still recorded.
    bool FilterBannedWords(char* text, bool mask, bool keepTokens) override {
        // Recorded before any search, so an empty list proves that the filter was not asked at
        // all, not just that it found nothing.
        calls.push_back(keepTokens ? "keep" : "match");
        bool any = false;
        for (char* at = text; mask && (at = std::strstr(at, "darn")) != nullptr; any = true) std::memset(at, '?', 4);
        return any;
    }
    // Grows until a test clears it; a test that compares it whole must clear it before the call it
    // checks.
    std::vector<std::string> calls;
};

// Window 40 serves as the template for all four chat windows and 42 for both strips, each opened
// under a different name. 2913 is listed as a child by both 61 and 2910, so tests look it up
// through its parent.
const char kChatWindows[] = R"(
  <window id="40" class="0x104" style="1" range="0,0,600,200" fcolor="1" lines="16" words="0"/>
  <window id="42" class="0x204" style="1" range="0,300,200,40" fcolor="1" lines="4" words="0"/>
  <window id="60" class="1" style="1" range="0,0,300,200"><child>1237</child></window>
  <window id="1237" class="4" style="1" range="0,0,300,100" fcolor="1" lines="8" words="0"/>
  <window id="61" class="1" style="1" range="0,0,300,200"><child>2913</child></window>
  <window id="2913" class="4" style="1" range="0,0,300,100" fcolor="1" lines="8" words="0"/>
  <window id="2930" class="1" style="1" range="0,0,100,30"/>
  <window id="2910" class="1" style="1" range="0,40,300,200"><child>2913</child></window>)";

// A line as a window shows it: the text, then " @speaker" for a line that carries a name and " *"
// for a marked (translatable) line.
std::string Shown(const MultiStaticLine& line) {
    std::string out = line.text;
    // System lines and notices carry no name and so get no " @" part, which lets the expected
    // texts tell "T195[gold]" from "T195[x] @Mia".
    if (line.data.kind == WndLineData::Kind::Text) out += " @" + line.data.text;
    if (line.mark) out += " *";
    return out;
}

// Builds the windows, texts, filter and, by default, the own character "Hero" that the tests
// share. The two flags are read in SetUp, so a variant has to set them in its constructor;
// changing them in a test body comes too late.
class ChatOutputTest : public testing::Test {
protected:
    void SetUp() override {
        // The harness already holds a proc, so it is ended and replaced before anything else; the
        // windows, handler and character below are then set up under the new one.
        if (recordingRecords_) {
            h_.EndProc();
            h_.MakeProc(/*recordingRecords=*/true);
        }
        // Registers a plain pointer to a member of this fixture, which is why TearDown has to take
        // it back.
        SetShellSocialLinks(&filter_);
        ASSERT_TRUE(h_.LoadWindows(kChatWindows));
        for (int i = 0; i < 4; ++i) {
            // The cast gives null if the window is missing or is not a multi-line static, and the
            // assertion then stops the setup before a test can use it.
            chats_[i] = dynamic_cast<CWndMultiStatic*>(h_.Open(40, ("WND_CHAT_CONTENT_" + std::to_string(i)).c_str()));
            ASSERT_NE(chats_[i], nullptr);
        }
        strip_ = dynamic_cast<CWndMultiStatic*>(h_.Open(42, "WND_EXPGOLD"));
        stripBack_ = dynamic_cast<CWndMultiStatic*>(h_.Open(42, "WND_EXPGOLDBACK"));
        ASSERT_TRUE(strip_ && stripBack_);
        ASSERT_TRUE(h_.Run("ShowObjMsg = true ShowCharExpMsg = true ShowSkillExpMsg = true"));
        // Attaching also puts the chat filters at their defaults, which the expected windows in
        // the tests rely on; a later test attaches again to get them back.
        h_.side().AttachWndHandler();
        // Text 195 takes one argument and the others two. A formatted line reads as its id and
        // arguments, such as "T196[Mia|hi]", so a test sees which format was chosen.
        for (int id : {195}) h_.UseText(id, {"%s"});
        for (int id : {196, 197, 181, 198, 187, 199, 179, 178, 797, 798, 1845, 2100}) h_.UseText(id, {"%s", "%s"});
        if (ownCharacter_) ASSERT_NE(h_.EnterOwnCharacter(1001, "Hero"), nullptr);
    }
    // Runs before the members are destroyed, so the global link never points at a dead filter.
    // `filter_` is declared after `h_` and is therefore destroyed while the harness still exists.
    void TearDown() override { SetShellSocialLinks(nullptr); }

    // Every window's lines since the last call, as "window: line" texts (windows 0 to 3, then
    // "strip", "back"), and the windows emptied.
    std::vector<std::string> Take() {
        // The result is grouped by window, not by time: two messages that reach windows 0 and 1
        // come out as both lines of 0, then both lines of 1. Expected lists must follow that
        // order.
        std::vector<std::string> out;
        auto take = [&](CWndMultiStatic* wnd, const std::string& name) {
            for (const MultiStaticLine& line : wnd->lines) out.push_back(name + ": " + Shown(line));
            // Emptying here is what makes each call report only what was written since the one
            // before.
            wnd->SetText("");
        };
        for (int i = 0; i < 4; ++i) take(chats_[i], std::to_string(i));
        take(strip_, "strip");
        take(stripBack_, "back");
        return out;
    }

    bool ownCharacter_ = true;
    bool recordingRecords_ = false;
    WindowLogicHarness h_;
    MaskingWordFilter filter_;
    CWndMultiStatic* chats_[4] = {};
    CWndMultiStatic* strip_ = nullptr;
    CWndMultiStatic* stripBack_ = nullptr;
};

using Lines = std::vector<std::string>;

// Starts with no own character; a test may still enter one itself to check the change.
class ChatOutputWithoutOwnCharacter : public ChatOutputTest {
protected:
    ChatOutputWithoutOwnCharacter() { ownCharacter_ = false; }
};

// Has the harness make its proc with recording records, for tests that read the recorded seam
// calls and set the seams' answers.
class ChatOutputWithRecordedRecords : public ChatOutputTest {
protected:
    ChatOutputWithRecordedRecords() { recordingRecords_ = true; }
};

}  // namespace

// Runs one operation per row against the default filters and compares all six outputs at once, so
// a line that strays into a wrong window fails as surely as a missing one.
TEST_F(ChatOutputTest, EachOperationReachesTheWindowsItsFiltersShow) {
    StageWindowUi& ui = h_.side();
    const struct Case {
        const char* what;
        // A plain function pointer, so the row lambdas cannot capture; they reach the window side
        // through the argument.
        void (*run)(StageWindowUi&);
        Lines expected;
    } cases[] = {
        {"speech of another player", [](StageWindowUi& u) { u.AddChatLine("hi", 0, "Mia", false); },
         {"0: T196[Mia|hi] @Mia *"}},
        {"the own name gets format 197", [](StageWindowUi& u) { u.AddChatLine("hi", 0, "Hero", false); },
         {"0: T197[Hero|hi] @Hero *"}},
        {"channel 1 (window 0 only)", [](StageWindowUi& u) { u.AddChatLine("x", 1, "Mia", false); },
         {"0: T181[Mia|x] @Mia *"}},
        {"channel 3 (windows 0 and 1)", [](StageWindowUi& u) { u.AddChatLine("x", 3, "Mia", false); },
         {"0: T187[Mia|x] @Mia *", "1: T187[Mia|x] @Mia *"}},
        {"channel 4 (windows 0 and 2)", [](StageWindowUi& u) { u.AddChatLine("x", 4, "Mia", false); },
         {"0: T199[Mia|x] @Mia *", "2: T199[Mia|x] @Mia *"}},
        {"channel 6: a system line in every window, not translatable",
         [](StageWindowUi& u) { u.AddChatLine("x", 6, "Mia", false); },
         {"0: T195[x] @Mia", "1: T195[x] @Mia", "2: T195[x] @Mia", "3: T195[x] @Mia"}},
        {"channel 7", [](StageWindowUi& u) { u.AddChatLine("x", 7, "Mia", false); },
         {"0: T1845[Mia|x] @Mia *", "1: T1845[Mia|x] @Mia *", "2: T1845[Mia|x] @Mia *", "3: T1845[Mia|x] @Mia *"}},
        {"channel 8 is never shown", [](StageWindowUi& u) { u.AddChatLine("x", 8, "Mia", false); }, {}},
        {"a channel out of range is channel 8", [](StageWindowUi& u) { u.AddChatLine("x", 9, "Mia", false); }, {}},
        {"a negative channel is channel 8", [](StageWindowUi& u) { u.AddChatLine("x", -1, "Mia", false); }, {}},
        {"a received whisper", [](StageWindowUi& u) { u.AddWhisperLine("psst", "Mia", "Hero", false); },
         {"0: T179[Mia|psst] @Mia *", "1: T179[Mia|psst] @Mia *", "2: T179[Mia|psst] @Mia *", "3: T179[Mia|psst] @Mia *"}},
        {"a marked received whisper", [](StageWindowUi& u) { u.AddWhisperLine("psst", "Mia", "Hero", true); },
         {"0: T798[Mia|psst] @Mia *", "1: T798[Mia|psst] @Mia *", "2: T798[Mia|psst] @Mia *", "3: T798[Mia|psst] @Mia *"}},
        {"the echo of an own whisper names the receiver",
         [](StageWindowUi& u) { u.AddWhisperLine("yo", "Hero", "Mia", false); },
         {"0: T178[Mia|yo] @Hero *", "1: T178[Mia|yo] @Hero *", "2: T178[Mia|yo] @Hero *", "3: T178[Mia|yo] @Hero *"}},
        {"a marked echo", [](StageWindowUi& u) { u.AddWhisperLine("yo", "Hero", "Mia", true); },
         {"0: T797[Mia|yo] @Hero *", "1: T797[Mia|yo] @Hero *", "2: T797[Mia|yo] @Hero *", "3: T797[Mia|yo] @Hero *"}},
        {"a chat-room notice ignores the filters", [](StageWindowUi& u) { u.AddChatNoticeLine("Room", 2100, "opened"); },
         {"0: T2100[Room|opened] *", "1: T2100[Room|opened] *", "2: T2100[Room|opened] *", "3: T2100[Room|opened] *"}},
        {"kind 3 on both strips and every window",
         [](StageWindowUi& u) { u.AddSystemMessage("gold", 3); },
         {"0: T195[gold]", "1: T195[gold]", "2: T195[gold]", "3: T195[gold]", "strip: gold", "back: gold"}},
        {"kind 7 in the windows only", [](StageWindowUi& u) { u.AddSystemMessage("no", 7); },
         {"0: T195[no]", "1: T195[no]", "2: T195[no]", "3: T195[no]"}},
        {"kind 8 reaches no window", [](StageWindowUi& u) { u.AddSystemMessage("far", 8); }, {}},
        {"a negative kind reaches nothing", [](StageWindowUi& u) { u.AddSystemMessage("far", -1); }, {}},
        {"current window only with no current window", [](StageWindowUi& u) { u.AddSystemMessage("here", 7, 1); }, {}},
        {"current window only, with tab 2 current",
         [](StageWindowUi& u) {
             // The rows share one window side, so this one puts the current tab back afterwards;
             // otherwise later rows would run with tab 2 current.
             u.chat().currentWindow = 2;
             u.AddSystemMessage("here", 1, 1);
             u.chat().currentWindow = ChatOutput::kNoCurrentWindow;
         },
         {"2: T195[here]", "strip: here", "back: here"}},
        {"a marked system line", [](StageWindowUi& u) {
             // Passing a non-null pointer is what marks the line: the same kind 7 without it
             // appears in the table with no " *".
             int item = 0;
             u.AddSystemMessage("item", 7, 0, &item);
         },
         {"0: T195[item] *", "1: T195[item] *", "2: T195[item] *", "3: T195[item] *"}},
        {"the id's text as kind 7", [](StageWindowUi& u) { u.ShowSystemTextById(12); },
         {"0: T195[T12]", "1: T195[T12]", "2: T195[T12]", "3: T195[T12]"}},
    };
    // Gives text 12 the content "T12", which then goes through format 195 and shows as
    // "T195[T12]".
    h_.UseTexts({12});
    // Drops whatever the setup may have written, so the first row sees only its own lines.
    Take();
    for (const Case& c : cases) {
        c.run(ui);
        // Uses EXPECT and not ASSERT, so one failing row does not hide the rest; `what` names it.
        EXPECT_EQ(Take(), c.expected) << c.what;
    }
}

// Checks three things per row: the shown text, the calls the filter got, and that the caller's
// buffer is unchanged. "keep" against "match" shows that channel 1 asks for different token
// handling.
TEST_F(ChatOutputTest, TheWordFilterMasksACopyExceptOnChannel6AndUnfilteredLines) {
    StageWindowUi& ui = h_.side();
    const struct Case {
        int channel;
        bool unfiltered;
        const char* shown;
        std::vector<std::string> calls;
    } cases[] = {
        {0, false, "0: T196[Mia|oh ????] @Mia *", {"keep"}},
        {1, false, "0: T181[Mia|oh ????] @Mia *", {"match"}},  // colour-code tokens matched too
        {6, false, "0: T195[oh darn] @Mia", {}},
        {0, true, "0: T196[Mia|oh darn] @Mia *", {}},
    };
    Take();
    for (const Case& c : cases) {
        filter_.calls.clear();
        // A fresh writable array for each row. Masking it directly would work without a crash and
        // be caught by the comparison after the call.
        char text[] = "oh darn";
        ui.AddChatLine(text, c.channel, "Mia", c.unfiltered);
        EXPECT_STREQ(text, "oh darn") << "the caller's text is never written";
        const Lines lines = Take();
        // Stops before `lines[0]` is read from an empty list. Only window 0 is compared, since
        // each channel used here reaches it.
        ASSERT_FALSE(lines.empty()) << c.channel;
        EXPECT_EQ(lines[0], c.shown);
        EXPECT_EQ(filter_.calls, c.calls) << c.channel;
    }
    char whisper[] = "darn it";
    ui.AddWhisperLine(whisper, "Mia", "Hero", false);
    EXPECT_STREQ(whisper, "darn it");
    EXPECT_EQ(Take()[0], "0: T179[Mia|???? it] @Mia *");
    char notice[] = "darn room";
    ui.AddChatNoticeLine("Room", 2100, notice);
    EXPECT_STREQ(notice, "darn room");
    EXPECT_EQ(Take()[0], "0: T2100[Room|???? room] *");
}

// Without an own character, speech, whispers and notices are dropped, and the whisper is dropped
// before its sender is remembered as partner. The system line of kind 7 still gives four lines,
// one per chat window and none on the strips.
TEST_F(ChatOutputWithoutOwnCharacter, OnlySystemLinesAreShown) {
    StageWindowUi& ui = h_.side();
    Take();
    ui.AddChatLine("hi", 0, "Mia", false);
    ui.AddWhisperLine("psst", "Mia", "Hero", false);
    ui.AddChatNoticeLine("Room", 2100, "opened");
    EXPECT_EQ(Take(), Lines{});
    EXPECT_EQ(h_.stage().lastWhisperPartner, "");
    ui.AddSystemMessage("still", 7);
    EXPECT_EQ(Take().size(), 4u);
}

// Covers the whole life of a stored filter: set on one tab, refused for bad tabs, applied to real
// lines, and gone after a new attach.
TEST_F(ChatOutputTest, AStoredFilterFromTheEventStreamReplacesATabsChannelsAndKinds) {
    StageWindowUi& ui = h_.side();
    // What the event stream's handler passes for v = 0x80FF: every channel bit, mode 0x80 + 1 +
    // 4 + 2.
    EXPECT_TRUE(CStageProc::SetChatFilter(1, 0x1F, 0x87));
    // Entries 0 to 4 come from the five bits of 0x1F, entry 6 holds the mode byte 0x87 as it is,
    // and entry 8 stays 0, so channel 8 remains hidden even with every channel bit set.
    EXPECT_EQ(ui.chat().filters[1], (std::array<uint8_t, 9>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0}));
    // A tab outside 0 to 3 changes nothing.
    const auto before = ui.chat().filters;
    // 4 and -1 lie just outside either end of the valid tabs; both must return false and leave the
    // whole table as it was.
    EXPECT_FALSE(CStageProc::SetChatFilter(4, 0x1F, 0x87));
    EXPECT_FALSE(CStageProc::SetChatFilter(-1, 0, 0x80));
    EXPECT_EQ(ui.chat().filters, before);
    // Only channel 0 and kind 7 on tab 3.
    EXPECT_TRUE(CStageProc::SetChatFilter(3, 0x01, 0x80));
    Take();
    ui.AddChatLine("x", 4, "Mia", false);
    // Kind k is tested against bit k of the mode. 0x87 has bits 0, 1, 2 and 7, so kind 3 is
    // missing on tab 1; 0x80 has bit 7 alone, so tab 3 misses it too. The strips still get it.
    ui.AddSystemMessage("gold", 3);
    ui.AddSystemMessage("no", 7);
    ui.AddChatLine("hi", 0, "Mia", false);
    // Tab 1 (mode 0x87) shows no kind 3; tab 3 shows channel 0 and kind 7 only.
    EXPECT_EQ(Take(), (Lines{"0: T199[Mia|x] @Mia *", "0: T195[gold]", "0: T195[no]", "0: T196[Mia|hi] @Mia *",
                             "1: T199[Mia|x] @Mia *", "1: T195[no]", "1: T196[Mia|hi] @Mia *",
                             "2: T199[Mia|x] @Mia *", "2: T195[gold]", "2: T195[no]", "3: T195[no]",
                             "3: T196[Mia|hi] @Mia *", "strip: gold", "back: gold"}));
    // A new proc starts with the default filters.
    h_.side().AttachWndHandler();
    EXPECT_EQ(ui.chat().filters[3], (std::array<uint8_t, 9>{0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
}

TEST_F(ChatOutputTest, KindsThroughTheEventStreamFilterTable) {
    // A filter loaded from the server with every kind bit (v = 0x80E0) still never shows kinds 3
    // to 6; kind 7 always passes.
    ChatOutput chat;
    // Works on a bare ChatOutput, with no windows involved, so only the table's own rule is
    // tested.
    ASSERT_TRUE(chat.SetStoredFilter(0, 0, 0x80 + 1 + 4 + 2));
    // The set bits of 0x87, read from bit 0 upwards: 1, 1, 1, 0, 0, 0, 0, 1.
    const bool expected[8] = {true, true, true, false, false, false, false, true};
    for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(chat.ShowsSystemKind(0, kind), expected[kind]) << kind;
    // Kind 8 has no bit in a one-byte mode and must count as hidden.
    EXPECT_FALSE(chat.ShowsSystemKind(0, 8));
}

TEST(ChatKinds, TheServersChatKindsMapToTheirChannels) {
    // The position is the server's kind and the value its channel: kind 4 gives channel 3, kind 14
    // gives channel 7. Several kinds may share a channel, and 8 is the one that is never shown.
    const int expected[] = {6, 6, 1, 5, 3, 4, 8, 8, 8, 8, 2, 1, 6, 1, 7, 8, 1, 8};
    for (int kind = 0; kind < int(std::size(expected)); ++kind)
        EXPECT_EQ(ChatKindToFilterGroup(kind), expected[kind]) << kind;
    // Kinds off either end of the table also give 8, so an unknown kind is hidden and does not
    // land in some other channel.
    EXPECT_EQ(ChatKindToFilterGroup(-1), 8);
    EXPECT_EQ(ChatKindToFilterGroup(255), 8);
}

TEST_F(ChatOutputTest, LongLinesAreCutAtWholeBig5Characters) {
    // Must come before any line is added, because character borders depend on the selected set.
    // The second byte used below, 0x40, is also the ASCII "@", so a cut cannot find the borders by
    // looking at single bytes.
    CharSetSelectByName("big5");
    StageWindowUi& ui = h_.side();
    // "a" then 1,500 double-byte characters: the line must end before a character that would
    // cross 2047 bytes.
    std::string text = "a";
    for (int i = 0; i < 1500; ++i) text += "\xA4\x40";
    Take();
    // Passed as unfiltered, so the word filter plays no part in the length.
    ui.AddChatLine(text.c_str(), 0, "M", true);
    std::string shown;
    // The window may hold one message as several lines, so they are joined before comparing.
    for (const MultiStaticLine& line : chats_[0]->lines) shown += line.text;
    // "T196[M|a" and 1,019 characters make 2,046 bytes; one more would make 2,048.
    std::string expected = "T196[M|a";
    for (int i = 0; i < 1019; ++i) expected += "\xA4\x40";
    EXPECT_EQ(shown, expected);
    Take();
    // A system line is cut within 1024 bytes.
    ui.AddSystemMessage(text.c_str(), 7);
    shown.clear();
    for (const MultiStaticLine& line : chats_[0]->lines) shown += line.text;
    expected = "T195[a";
    for (int i = 0; i < 508; ++i) expected += "\xA4\x40";
    EXPECT_EQ(shown, expected);
    // The last whisper partner is kept in 31 bytes of whole characters.
    std::string longName = "b";
    // The name is 41 bytes long. The kept 31 are "b" and 15 whole characters, 1 + 30.
    for (int i = 0; i < 20; ++i) longName += "\xA4\x40";
    ui.AddWhisperLine("x", longName.c_str(), "Hero", false);
    EXPECT_EQ(h_.stage().lastWhisperPartner, longName.substr(0, 31));
    ui.AddWhisperLine("x", "Mia", "Hero", false);
    EXPECT_EQ(h_.stage().lastWhisperPartner, "Mia");
    ui.AddWhisperLine("x", "Hero", "Zed", false);
    EXPECT_EQ(h_.stage().lastWhisperPartner, "Mia") << "an own whisper's echo keeps the partner";
}

// The two calls find their window in different ways: AddChatRoomLine by the name WND_CHATROOM,
// AddChatRoomText by the handle that FindChatRoomWnd answers for the room number.
TEST_F(ChatOutputWithRecordedRecords, ChatRoomLinesGoToTheStripAndToTheRoomsWindow) {
    StageWindowUi& ui = h_.side();
    ui.AddChatRoomLine("nowhere");  // no WND_CHATROOM: nothing happens
    CWndBase* room = h_.Open(60, "WND_CHATROOM");
    CWndBase* own = h_.Open(61);
    ASSERT_TRUE(room && own);
    ui.AddChatRoomLine("welcome");
    auto* strip = dynamic_cast<CWndMultiStatic*>(h_.Child(room, 1237));
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->LineCount(), 1);
    EXPECT_EQ(strip->lines[0].text, "welcome");

    auto* text = dynamic_cast<CWndMultiStatic*>(h_.Child(own, 2913));
    ASSERT_NE(text, nullptr);
    // The list is compared whole at the end, so calls recorded during the setup must not be in it.
    stage_test::SeamCalls().clear();
    ui.AddChatRoomText("lost", 7);  // the room has no window
    EXPECT_EQ(text->LineCount(), 0);
    // Window 61 was opened without a name, so this answer is the only link from room 7 to it.
    stage_test::SeamAnswers()["FindChatRoomWnd"] = int(own->handle);
    ui.AddChatRoomText("said", 7);
    stage_test::SeamAnswers().clear();
    ASSERT_EQ(text->LineCount(), 1);
    EXPECT_EQ(text->lines[0].text, "said");
    // Two entries: the lookup is made for the lost line as well, and both ask for room 7.
    EXPECT_EQ(stage_test::SeamCallsOf("FindChatRoomWnd"),
              (std::vector<stage_test::SeamCall>{{"FindChatRoomWnd", {"7"}}, {"FindChatRoomWnd", {"7"}}}));
}

// A private conversation's windows: made once (the table records window 2930, whose data word names
// window 2910, whose data word is the conversation), its lines in 2910, both destroyed on closing.
TEST_F(ChatOutputWithRecordedRecords, AConversationsTwoWindows) {
    StageWindowUi& ui = h_.side();
    CWndManagerEx& manager = *GetLuaWindowManager();
    stage_test::SeamCalls().clear();
    // Stands for the table taking the conversation; the last part of the test runs without this
    // answer and gets no windows.
    stage_test::SeamAnswers()["ChatTableSetWnd"] = 1;
    ui.OpenChatRoomWnd(42, "Wren");
    CWndBase* frame = manager.FindChild(0, 2930);
    CWndBase* lines = manager.FindChild(0, 2910);
    ASSERT_TRUE(frame && lines);
    EXPECT_EQ(frame->appdata, lines->handle);
    EXPECT_EQ(lines->appdata, 42u);
    EXPECT_EQ(stage_test::SeamCallsOf("ChatTableSetWnd"),
              (std::vector<stage_test::SeamCall>{{"ChatTableSetWnd", {"42", std::to_string(frame->handle)}}}));
    // Recorded: a second opening makes nothing; lines and showing reach window 2910.
    stage_test::SeamAnswers()["FindChatRoomWnd"] = int(frame->handle);
    ui.OpenChatRoomWnd(42, "Wren");
    EXPECT_EQ(stage_test::SeamCallsOf("ChatTableSetWnd").size(), 1u);
    // Hidden first, so that the visible state checked below can only come from
    // ShowConversationWnd.
    lines->Show(false);
    ui.ShowConversationWnd(42);
    EXPECT_TRUE(lines->visible);
    ui.AddChatRoomText("said", 42);
    auto* text = dynamic_cast<CWndMultiStatic*>(h_.Child(lines, 2913));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->LineCount(), 1);
    EXPECT_EQ(text->lines[0].text, "said");
    // The handles are copied before closing, since `frame` and `lines` must not be read once their
    // windows are destroyed.
    const uint32_t frameHandle = frame->handle, linesHandle = lines->handle;
    ui.CloseChatRoomWnd(42);
    EXPECT_EQ(manager.GetWnd(frameHandle), nullptr);
    EXPECT_EQ(manager.GetWnd(linesHandle), nullptr);
    // Clears both answers: conversation 43 then has no recorded window, and the table does not
    // accept one.
    stage_test::SeamAnswers().clear();
    // A conversation the table does not take gets no windows.
    ui.OpenChatRoomWnd(43, "Juna");
    EXPECT_EQ(manager.FindChild(0, 2930), nullptr);
    EXPECT_EQ(manager.FindChild(0, 2910), nullptr);
}

TEST_F(ChatOutputWithoutOwnCharacter, TheMainPlayerAndTheExchangeWindowsControls) {
    StageWindowUi& ui = h_.side();
    EXPECT_EQ(ui.GetMainPlayer(), nullptr) << "not entered yet";
    CPlayerObject* own = h_.EnterOwnCharacter(1001, "Hero");
    EXPECT_EQ(ui.GetMainPlayer(), own);
    // Both lookups must cope with the exchange window not being open and give null.
    EXPECT_EQ(ui.GetExchangeSearchEdit(), nullptr);
    EXPECT_EQ(ui.GetExchangeScrollBar(), nullptr);
    ASSERT_TRUE(h_.LoadWindows(R"(
  <window id="27700" class="1" style="1" range="0,0,300,200"><child>27705</child><child>27706</child></window>
  <window id="27705" class="1" style="1" range="0,0,10,100"/>
  <window id="27706" class="1" style="1" range="20,0,100,20"/>)"));
    CWndBase* exchange = h_.Open(27700, "WND_EXCHANGE");
    ASSERT_NE(exchange, nullptr);
    EXPECT_EQ(ui.GetExchangeSearchEdit(), h_.Child(exchange, 27706));
    EXPECT_EQ(ui.GetExchangeScrollBar(), h_.Child(exchange, 27705));
    // Rules out that the comparisons above passed with null on both sides.
    EXPECT_NE(ui.GetExchangeSearchEdit(), nullptr);
    // The player is asked for again after the proc has ended, so a pointer remembered from before
    // would be caught here.
    h_.EndProc();
    EXPECT_EQ(ui.GetMainPlayer(), nullptr);
}

TEST_F(ChatOutputTest, TheServersStoredFilterArrivesThroughTheEventStream) {
    // Message 29 for the own character with two records of code 7: tab 2 with v = 0x80FF, tab 3
    // with bit 15 clear (ignored).
    std::vector<uint8_t> m(7 + 2 * 9, 0);
    // Writes the value lowest byte first: 1001, which is 0x3E9, becomes E9 03 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) m[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    m[0] = 29;
    // The same id the setup entered "Hero" with, which makes this message one for the own
    // character.
    put32(2, 1001);
    m[6] = 2;
    // A record takes 9 bytes: the code, then the tab and v as 32-bit values. The first starts at
    // 7, after the header, and the second at 7 + 9 = 16.
    m[7] = 7, put32(8, 2), put32(12, 0x80FF);
    // The low byte equals that of the first record, so the clear bit 15 is the only reason left
    // for ignoring this one.
    m[16] = 7, put32(17, 3), put32(21, 0x00FF);
    h_.stage().OnReceive(1, m.data(), int(m.size()));
    const auto& filters = h_.side().chat().filters;
    // The same row that SetChatFilter gives for 0x1F and 0x87, here reached from the raw message
    // bytes.
    EXPECT_EQ(filters[2], (std::array<uint8_t, 9>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0}));
    EXPECT_EQ(filters[3], (std::array<uint8_t, 9>{0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
}

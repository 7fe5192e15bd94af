// The translation controller in a stage proc with the real social records, driven as the window
// scripts drive it (game.OnTranslate) over windows defined by the test, answered by messages
// from the local server's encoder of 408, its requests checked by the local server's decoder:
// the chat view's entries, the guild notice's two states, the text and edit panels, the cache's
// synchronous answers and reverse entries, failed and unknown answers (with no chat text on
// standard output), and the pure text rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/social/stage/social_records.h"
#include "client/social/translate/translate_controller.h"
#include "client/stage/net/request_writer.h"
#include "client/ui/game_controls/chat_translate.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_edit.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/support/test_support.h"

namespace {

using stage_test::EncodeServerMessage;

// The marker that opens a translation (U+221F) in the chat's character set, Big5 in these
// tests, as Python's codec writes it.
const std::string& TranslationMarkerText() {
    static const std::string text = [] {
        std::string out;
        testing_support::RunTool({"python3", "-c", "import sys; sys.stdout.buffer.write('\\u221f'.encode('cp950'))"},
                                 &out);
        return out;
    }();
    return text;
}

// A chat view (kind 0x304, six rows) with its translate buttons, the guild window's notice
// panel, the social window's text panel, the text panel window and the edit panel window.
const char kTranslateWindows[] = R"(
<window id="2000" class="0x304" style="1" range="0,0,300,96" fcolor="1" lines="6" words="60"/>
<window id="25231" class="0x305" style="1" range="0,0,16,10" bcolor="1" OnCommand="ChatTranslateClicked"/>
<window id="5000" class="1" style="1" range="0,0,400,300"><child>579</child></window>
<window id="579" class="1" style="1" range="0,0,400,300"><child>583</child><child>584</child><child>25232</child></window>
<window id="583" class="11" style="1" range="0,0,300,200" lines="10" words="60"/>
<window id="584" class="5" style="1" range="0,210,40,16"/>
<window id="25232" class="5" style="1" range="50,210,40,16"/>
<window id="3200" class="1" style="1" range="0,0,400,300"><child>3205</child></window>
<window id="3205" class="1" style="1" range="0,0,400,300"><child>3220</child><child>25233</child></window>
<window id="3220" class="4" style="1" range="0,0,300,200" fcolor="1" lines="8" words="60"/>
<window id="25233" class="5" style="1" range="50,210,40,16"/>
<window id="27411" class="1" style="1" range="0,0,400,300"><child>27435</child><child>25234</child></window>
<window id="27435" class="4" style="1" range="0,0,300,200" fcolor="1" lines="8" words="60"/>
<window id="25234" class="5" style="1" range="50,210,40,16"/>
<window id="16640" class="1" style="1" range="0,0,400,300"><child>16643</child><child>25235</child></window>
<window id="16643" class="11" style="1" range="0,0,300,200" lines="6" words="60"/>
<window id="25235" class="5" style="1" range="50,210,40,16"/>
)";

class TranslateControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TranslateController::SetTaskCounter(0);
        ASSERT_TRUE(f_.LoadWindows(kTranslateWindows));
    }
    TranslateController& controller() { return f_.social().translate; }
    CWndManager& wnd() { return f_.ui().Wnd(); }
    CWndBase* Child(CWndBase* parent, int id) { return wnd().FindChild(parent->handle, id); }

    // The translation requests sent since the last call: (task id, text), each checked by the
    // local server's decoder.
    struct Sent {
        uint64_t task;
        std::string language, text;
    };
    std::vector<Sent> TakeRequests() {
        std::vector<Sent> out;
        EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests()));
        for (const std::vector<uint8_t>& frame : f_.Requests()) {
            EXPECT_EQ(frame[2] | frame[3] << 8, 359);
            if (frame.size() < 46) continue;
            uint64_t task = 0;
            for (int i = 7; i >= 0; --i) task = task << 8 | frame[12 + size_t(i)];
            out.push_back({task, std::string(reinterpret_cast<const char*>(&frame[20])),
                           std::string(frame.begin() + 44, frame.end() - 1)});
        }
        f_.ForgetRequests();
        return out;
    }
    void Answer(uint64_t task, const std::string& text, int success = 1) {
        f_.Receive(EncodeServerMessage(408, "{\"success\": " + std::to_string(success) +
                                                ", \"task_id\": " + std::to_string(task) + ", \"text\": \"" + text + "\"}"));
    }

    // The chat view with its lines (kind, entry key, translatable, text) and its buttons.
    CWndChatStaticTranslate* ChatView(const std::vector<ChatLine>& lines) {
        auto* view = dynamic_cast<CWndChatStaticTranslate*>(f_.Open(2000, "WND_CHAT"));
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        view->EnsureTranslateButtons();
        EXPECT_EQ(view->buttons.size(), 6u);
        for (const ChatLine& line : lines) view->chatLines.push_back(line);
        return view;
    }
    static ChatLine Line(uint8_t kind, uint32_t key, bool translatable, const std::string& text) {
        ChatLine line;
        line.kind = kind;
        line.lineId = key;
        line.translatable = translatable ? 1 : 0;
        line.text = text;
        return line;
    }
    bool Press(CWndChatStaticTranslate* view, int row) {
        return f_.Run("game.OnTranslate(1, " + std::to_string(view->handle) + ", " + std::to_string(view->buttons[size_t(row)]) +
                      ")");
    }
    bool ButtonEnabled(WndHandle button) {
        CWndBase* b = wnd().GetWnd(button);
        return b && b->enabled;
    }
    static std::vector<std::string> Texts(const CWndChatStaticTranslate& view) {
        std::vector<std::string> out;
        for (const ChatLine& l : view.chatLines) out.push_back(std::to_string(l.kind) + " " + l.text);
        return out;
    }

    stage_test::FeatureFixture f_;
};

TEST_F(TranslateControllerTest, ChatEntryIsSentAnsweredAndInsertedUnderItself) {
    CWndChatStaticTranslate* view = ChatView({
        Line(1, 11, true, "/c$5>>>(Aster):hello "),
        Line(0, 11, false, "there"),
        Line(1, 13, false, "a system line"),
        Line(1, 12, true, "Bob>already done"),
        Line(3, 90, false, TranslationMarkerText() + "fait"),
        Line(4, 90, false, "  encore"),
    });
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Press(view, 0));
    EXPECT_FALSE(ButtonEnabled(view->buttons[0])) << "disabled while pending";
    EXPECT_EQ(view->chatLines[0].pending, 1);
    std::vector<Sent> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].task, 1u);
    EXPECT_EQ(sent[0].language, controller().cache().languageCode());
    EXPECT_EQ(sent[0].text, "hello there") << "the message after the speaker, colour codes removed";

    Answer(sent[0].task, "T:/c#00ff00ereht olleh");
    EXPECT_EQ(Texts(*view), (std::vector<std::string>{"1 /c$5>>>(Aster):hello ", "0 there",
                                                      "3 " + TranslationMarkerText() + "/c$5T:ereht olleh", "1 a system line",
                                                      "1 Bob>already done", "3 " + TranslationMarkerText() + "fait", "4   encore"}));
    EXPECT_TRUE(ButtonEnabled(view->buttons[0]));
    EXPECT_EQ(view->chatLines[0].pending, 0);
    EXPECT_EQ(controller().cache().Get("hello there"), "T:ereht olleh");

    // Entries with translation lines only get their button back; a line that is not
    // translatable, or no entry's first line, does nothing; no request goes out.
    struct PressCase {
        int row;
        bool enabledAfter;
    };
    for (const PressCase& c : {PressCase{0, true}, PressCase{3, false}, PressCase{4, true}, PressCase{5, false}}) {
        CWndBase* button = wnd().GetWnd(view->buttons[size_t(c.row)]);
        button->Enable(false);
        ASSERT_TRUE(Press(view, c.row));
        EXPECT_EQ(button->enabled != 0, c.enabledAfter) << c.row;
    }
    EXPECT_TRUE(f_.Requests().empty());
    EXPECT_EQ(view->chatLines.size(), 7u);
}

// The way a player asks: the chat lines come in as the chat output adds them (marked
// translatable), the view draws its buttons, a click on the button beside an entry runs the
// button's Lua handler, which calls game.OnTranslate with the view and the button; the answer
// goes under the entry, and the next frame shows the button enabled again.
TEST_F(TranslateControllerTest, ClickedButtonTranslatesTheEntryBesideIt) {
    ASSERT_TRUE(f_.Run("function ChatTranslateClicked(h) game.OnTranslate(1, WND_CHAT, h) end"));
    auto* view = dynamic_cast<CWndChatStaticTranslate*>(f_.Open(2000, "WND_CHAT"));
    ASSERT_NE(view, nullptr);
    view->AddLine("Wren: Has anyone seen my pup?", 0, WndLineData{}, 1);
    view->AddLine("[System] The festival starts.", 0, WndLineData{}, 0);
    f_.ui().Frame();
    CWndBase* button = wnd().GetWnd(view->buttons[0]);
    ASSERT_TRUE(button && button->visible && button->enabled);
    EXPECT_FALSE(wnd().GetWnd(view->buttons[1])->visible) << "no button beside a line that is not translatable";
    f_.ui().Mouse(button->left + 2, button->top + 2);
    f_.ui().Tick();
    f_.ui().Press();
    f_.ui().Tick();
    f_.ui().Release();
    f_.ui().Tick();
    std::vector<Sent> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "Wren: Has anyone seen my pup?");
    f_.ui().Frame();
    EXPECT_FALSE(button->enabled) << "pending";
    Answer(sent[0].task, "T:?pup ym nees enoyna saH :nerW");
    f_.ui().Frame();
    EXPECT_TRUE(button->enabled);
    ASSERT_EQ(view->chatLines.size(), 3u);
    EXPECT_EQ(view->chatLines[1].text, TranslationMarkerText() + "T:?pup ym nees enoyna saH :nerW");
    EXPECT_EQ(view->chatLines[2].text, "[System] The festival starts.");
}

// The history drops the entry (it filled up) while its request waits: the answer is cached but
// goes under no other entry.
TEST_F(TranslateControllerTest, AnEntryDroppedWhilePendingGetsNoTranslation) {
    CWndChatStaticTranslate* view = ChatView({Line(1, 51, true, "Ann>first"), Line(1, 52, true, "Bob>second")});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Press(view, 0));
    std::vector<Sent> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    view->chatLines.pop_front();
    Answer(sent[0].task, "T:tsrif");
    EXPECT_EQ(Texts(*view), std::vector<std::string>{"1 Bob>second"});
    EXPECT_TRUE(ButtonEnabled(view->buttons[0]));
    EXPECT_EQ(controller().cache().Get("first"), "T:tsrif");
}

TEST_F(TranslateControllerTest, CachedChatEntryIsAnsweredAtOnceWithoutARequest) {
    controller().cache().Put("good morning", "buenos dias");
    CWndChatStaticTranslate* view = ChatView({Line(1, 21, true, "Wren>good /c$3morning"), Line(1, 22, true, "x")});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Press(view, 0));
    EXPECT_TRUE(f_.Requests().empty());
    EXPECT_EQ(Texts(*view), (std::vector<std::string>{"1 Wren>good /c$3morning", "3 " + TranslationMarkerText() + "/c$3buenos dias", "1 x"}));
    EXPECT_TRUE(ButtonEnabled(view->buttons[0]));
    // The common entry answers a cached text before it returns.
    std::vector<std::string> calls;
    const std::string answer = controller().Translate("/c*good morning", [&](const std::string& t, bool ok, uint32_t c) {
        calls.push_back(t + (ok ? " ok " : " failed ") + std::to_string(c));
    }, 77);
    EXPECT_EQ(answer, "buenos dias");
    EXPECT_EQ(calls, std::vector<std::string>{"buenos dias ok 77"});
}

TEST_F(TranslateControllerTest, ColourCodesOnlySendNothingAndKeepTheButtonDisabled) {
    CWndChatStaticTranslate* view = ChatView({Line(1, 31, true, "Ann>/c$1/c#ff0000/C*")});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Press(view, 0));
    EXPECT_TRUE(f_.Requests().empty());
    EXPECT_FALSE(ButtonEnabled(view->buttons[0]));
    bool called = false;
    EXPECT_EQ(controller().Translate("/c$a/c*", [&](const std::string&, bool, uint32_t) { called = true; }, 0), "");
    EXPECT_FALSE(called);
    EXPECT_TRUE(controller().PendingTaskIds().empty());
}

// A failed answer hands "" and false and caches nothing; a second answer for a task and one for
// a task never sent write the unknown-task line; no byte of the chat text reaches standard output.
TEST_F(TranslateControllerTest, FailedAndUnknownAnswersLeaveNoTextOnStandardOutput) {
    const std::string secret = "meet me at the old mill";
    CWndChatStaticTranslate* view = ChatView({Line(1, 41, true, "Ann>" + secret)});
    ASSERT_NE(view, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Press(view, 0));
    std::vector<Sent> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    Answer(sent[0].task, "", 0);
    Answer(sent[0].task, "late answer");
    Answer(424242, "never asked", 0);
    // The view goes while a second request waits.
    ASSERT_TRUE(Press(view, 0));
    sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    wnd().DestroyWnd(view->handle);
    Answer(sent[0].task, "T:lost");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string bytes = "<" + std::to_string(secret.size()) + " bytes>";
    EXPECT_EQ(out, "[Translate] Translation failed for taskID=1, text='" + bytes +
                       "'\n"
                       "[Translate] ChatAndDialog failed or empty result, success=0, text='" + bytes +
                       "'\n"
                       "[Translate] Received response for unknown taskID=1, success=1\n"
                       "[Translate] Received response for unknown taskID=424242, success=0\n"
                       "[Translate] ChatAndDialog target static destroyed, text='" + bytes + "'\n");
    for (const std::string word : {"meet", "mill", "answer", "asked", "lost"})
        EXPECT_EQ(out.find(word), std::string::npos) << word;
    EXPECT_EQ(controller().cache().Get(secret), "T:lost") << "the answer of the closed view is cached";
    EXPECT_EQ(controller().cache().count(), 1);
}

TEST_F(TranslateControllerTest, GuildNoticeTranslatedAndBackFromTheReverseEntry) {
    CWndBase* guild = f_.Open(5000, "WND_GUILD");
    ASSERT_NE(guild, nullptr);
    auto* edit = dynamic_cast<CWndMultiEdit*>(Child(guild, 583));
    CWndBase* editButton = Child(guild, 584);
    CWndBase* button = Child(guild, 25232);
    ASSERT_TRUE(edit && editButton && button);
    ASSERT_EQ(edit->maxLines, 10);
    edit->SetText("Raid at eight");
    // Without the own member record nothing happens.
    ASSERT_TRUE(f_.Run("game.OnTranslate(3)"));
    EXPECT_EQ(edit->maxLines, 10);
    EXPECT_TRUE(f_.Requests().empty());

    uint8_t restriction = 0;
    controller().ownGuildMember = [&restriction](uint8_t* r) {
        *r = restriction;
        return true;
    };
    ASSERT_TRUE(f_.Run("game.OnTranslate(3)"));
    EXPECT_EQ(edit->maxLines, 20);
    EXPECT_FALSE(edit->enabled);
    EXPECT_FALSE(editButton->enabled);
    EXPECT_FALSE(button->enabled);
    std::vector<Sent> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "Raid at eight");
    Answer(sent[0].task, "T:thgie ta diaR");
    EXPECT_STREQ(edit->GetText(), "T:thgie ta diaR");
    EXPECT_TRUE(button->enabled);
    EXPECT_FALSE(editButton->enabled) << "the translation is shown";

    // Pressed again: the source comes back from the reverse entry, without a request.
    ASSERT_TRUE(f_.Run("game.OnTranslate(3)"));
    EXPECT_TRUE(f_.Requests().empty());
    EXPECT_STREQ(edit->GetText(), "Raid at eight");
    EXPECT_EQ(edit->maxLines, 10);
    EXPECT_TRUE(edit->enabled);
    EXPECT_TRUE(editButton->enabled);
    EXPECT_TRUE(button->enabled);

    // A restricted member gets the translation but never the edit button; a failed answer shows
    // the source again, editable.
    restriction = 1;
    edit->SetText("Bring potions");
    ASSERT_TRUE(f_.Run("game.OnTranslate(3)"));
    sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    Answer(sent[0].task, "", 0);
    EXPECT_STREQ(edit->GetText(), "Bring potions");
    EXPECT_EQ(edit->maxLines, 10);
    EXPECT_TRUE(edit->enabled);
    EXPECT_FALSE(editButton->enabled);
    EXPECT_TRUE(button->enabled);
}

TEST_F(TranslateControllerTest, TextPanelsAndTheEditPanel) {
    CWndBase* social = f_.Open(3200, "WND_FRIEND");
    CWndBase* textWindow = f_.Open(27411);
    CWndBase* editWindow = f_.Open(16640);
    ASSERT_TRUE(social && textWindow && editWindow);
    auto* friendView = dynamic_cast<CWndMultiStatic*>(Child(social, 3220));
    auto* textView = dynamic_cast<CWndMultiStatic*>(Child(textWindow, 27435));
    auto* edit = dynamic_cast<CWndEdit*>(Child(editWindow, 16643));
    ASSERT_TRUE(friendView && textView && edit);
    friendView->SetText("first line\nsecond line");
    textView->SetText("notice text");
    edit->SetText("draft mail");

    // The friend panel goes hidden while its request waits: the answer is cached, the view and
    // its button stay as they are.
    ASSERT_TRUE(f_.Run("game.OnTranslate(4)"));
    std::vector<Sent> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "first line\nsecond line");
    Child(social, 3205)->Show(false);
    Answer(sent[0].task, "T:translated");
    EXPECT_EQ(JoinViewLines(*friendView), "first line\nsecond line");
    EXPECT_FALSE(Child(social, 25233)->enabled);
    EXPECT_EQ(controller().cache().Get("first line\nsecond line"), "T:translated");
    ASSERT_TRUE(f_.Run("game.OnTranslate(4)"));
    EXPECT_TRUE(f_.Requests().empty()) << "a hidden panel asks nothing";

    // The text panel: translated, then back to the source from the reverse entry.
    ASSERT_TRUE(f_.Run("game.OnTranslate(5)"));
    sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    Answer(sent[0].task, "T:txet eciton");
    EXPECT_EQ(JoinViewLines(*textView), "T:txet eciton");
    EXPECT_TRUE(Child(textWindow, 25234)->enabled);
    ASSERT_TRUE(f_.Run("game.OnTranslate(5)"));
    EXPECT_TRUE(f_.Requests().empty());
    EXPECT_EQ(JoinViewLines(*textView), "notice text");

    // The edit panel, the same way.
    ASSERT_TRUE(f_.Run("game.OnTranslate(6)"));
    sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    Answer(sent[0].task, "T:liam tfard");
    EXPECT_STREQ(edit->GetText(), "T:liam tfard");
    ASSERT_TRUE(f_.Run("game.OnTranslate(6)"));
    EXPECT_STREQ(edit->GetText(), "draft mail");
    EXPECT_TRUE(f_.Requests().empty());

    // Other kinds and no arguments do nothing.
    ASSERT_TRUE(f_.Run("game.OnTranslate() game.OnTranslate(2) game.OnTranslate(7) game.OnTranslate(1)"));
    EXPECT_TRUE(f_.Requests().empty());
}

TEST_F(TranslateControllerTest, TaskIdsWrapAndDropThePendingTasks) {
    f_.social().translate.Translate("one", nullptr, 0);
    TranslateController::SetTaskCounter(UINT64_MAX - 1001);
    controller().Translate("two", nullptr, 0);
    EXPECT_EQ(controller().PendingTaskIds(), (std::vector<uint64_t>{1, UINT64_MAX - 1000}));
    // At 2^64 - 1001 the counter starts again and the tasks waiting are dropped.
    controller().Translate("three", nullptr, 0);
    EXPECT_EQ(controller().PendingTaskIds(), std::vector<uint64_t>{1});
    std::vector<Sent> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].task, 1u);
    EXPECT_EQ(sent[2].text, "three");
}

// A text too long for a request goes nowhere: the request fails at once (its button comes back)
// instead of waiting for an answer that cannot come.
TEST_F(TranslateControllerTest, ARequestThatCannotBeSentFailsAtOnce) {
    const std::string text(size_t(MaxRequestBody()), 'a');
    std::vector<std::string> calls;
    testing::internal::CaptureStdout();
    EXPECT_EQ(controller().Translate(text, [&](const std::string& t, bool ok, uint32_t c) {
        calls.push_back("'" + t + (ok ? "' ok " : "' failed ") + std::to_string(c));
    }, 5), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Translate] Translation failed for taskID=1, text='<" + std::to_string(text.size()) + " bytes>'\n");
    EXPECT_EQ(calls, std::vector<std::string>{"'' failed 5"});
    EXPECT_TRUE(controller().PendingTaskIds().empty());
    EXPECT_TRUE(f_.Requests().empty());
    EXPECT_EQ(controller().cache().count(), 0);
}

TEST(TranslateTexts, ColourCodesAreStripped) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"a/c*b", "ab"}, Case{"/C*x", "x"}, Case{"/c$Gx", "/c$Gx"}, Case{"/c$fx", "x"},
                          Case{"/c$F", ""}, Case{"/c$", "/c$"}, Case{"/c#12345", "/c#12345"}, Case{"/c#12345G", "/c#12345G"},
                          Case{"/C#a0B1c2z", "z"}, Case{"//c*", "/"}, Case{"/x*", "/x*"}, Case{"", ""}}) {
        EXPECT_EQ(TranslateController::StripColourCodes(c.in), c.out) << c.in;
    }
}

TEST(TranslateTexts, ChatMessagesAndSpeakers) {
    struct Case {
        int view;
        const char* text;
        const char* speaker;  // ParseChatSpeaker
        const char* message;  // ExtractChatMessage
    };
    const Case cases[] = {
        {2000, "/c$5>>>(Aster):hi all", "/c$5hi all", "/c$5hi all"},
        {2000, "/c$5(Aster)>>>:psst", "/c$5psst", "/c$5psst"},
        {2000, "x/c#ff8080>>>(Wren):yo", "/c#ff8080yo", "/c#ff8080yo"},
        {2000, "/c#ff8080(Wren)>>>:later", "/c#ff8080later", "/c#ff8080later"},
        {2000, "/c$5>>>(no close", "", ">>(no close"},
        {2000, "[Map] Bob> hi> there", "", " hi> there"},
        {2000, "plain", "", "plain"},
        {1237, "/c$1Bob: /c$3hello/c* tail", "", "hello"},
        {2913, "/c$2x/c$9to the end", "", "to the end"},
        {1237, "no code", "", "no code"},
        {2913, "ends in /c$", "", ""},
        {1237, "ends in /c$7", "", ""},
        {1237, "/c$5>>>(A):b", "/c$5b", ">>>(A):b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseChatSpeaker(c.text), c.speaker);
        EXPECT_EQ(ExtractChatMessage(c.view, c.text), c.message);
    }
}

}  // namespace

// The stage's members bound to window events: the chat edit's line by every speech mode (the
// requests read back from the capture and by the local server's decoder), the history keys, the
// chat tabs, the nickname and pet-name edits committed on losing the focus, the value window,
// closing a button's window, the target window's buttons and the stage-map click that sets the
// auto-walk target.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui_logic/commands/command_members.h"
#include "client/world/map/stage.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace stage_commands_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

const char kCommandWindows[] = R"(
<window id="100" class="1" style="1" range="0,0,300,200"><child>103</child><child>108</child><child>109</child><child>110</child><child>111</child></window>
<window id="103" class="3" style="0x21" range="4,156,280,20" workrange="4,2,270,16"/>
<window id="108" class="5" style="0x700001" range="0,0,20,12"/>
<window id="109" class="5" style="0x300001" range="20,0,20,12"/>
<window id="110" class="5" style="0x300001" range="40,0,20,12"/>
<window id="111" class="5" style="0xB00001" range="60,0,20,12"/>
<window id="370" class="1" style="1" range="0,0,200,100"><child>376</child></window>
<window id="376" class="3" style="0x21" range="4,4,150,20" workrange="2,2,140,16"/>
<window id="880" class="1" style="1" range="0,0,200,100"><child>881</child></window>
<window id="881" class="3" style="0x21" range="4,4,150,20" workrange="2,2,140,16"/>
<window id="950" class="1" style="1" range="0,0,200,100"><child>956</child><child>957</child><child>13354</child></window>
<window id="956" class="5" style="1" range="4,60,40,16"/>
<window id="957" class="3" style="0x21" range="4,4,150,20" workrange="2,2,140,16"/>
<window id="13354" class="5" style="1" range="60,60,40,16"/>
<window id="556" class="1" style="1" range="0,0,300,300"><child>557</child></window>
<window id="557" class="1" style="1" range="10,20,100,100"/>
)";

// The request's text field: the bytes from the offset up to its terminator.
std::string FrameText(const std::vector<uint8_t>& frame, size_t offset) {
    std::string text;
    for (size_t k = offset; k < frame.size() && frame[k]; ++k) text += char(frame[k]);
    return text;
}

std::vector<std::string> SystemLines() {
    std::vector<std::string> lines;
    for (const SystemMessage& m : GetSystemMessages()) lines.push_back(m.text + "/" + std::to_string(m.kind));
    ClearSystemMessages();
    return lines;
}

class StageCommands : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h_.LoadWindows(kCommandWindows));
        own_ = h_.EnterOwnCharacter();
        ASSERT_NE(own_, nullptr);
        h_.stage().waitingStep = CStageProc::kInGameStep;
        h_.UseText(641, {"%s"});
        h_.UseText(416, {"%s"});
        h_.UseText(3964, {"%d", "%d"});
        h_.UseTexts({368, 665, 776, 1843, 1885});
        chat_ = h_.Open(100);
        ASSERT_NE(chat_, nullptr);
        edit_ = dynamic_cast<CWndEdit*>(h_.Child(chat_, 103));
        ASSERT_NE(edit_, nullptr);
        ClearSystemMessages();
    }
    void TearDown() override { ClearSystemMessages(); }
    // Types the line into the chat edit and presses Enter, a new burst each time.
    void Type(const std::string& line) {
        h_.ui().Clock().Advance(10000);
        edit_->SetText(line.c_str());
        OnChatSend(h_.stage(), edit_, 0, 0);
    }
    WindowLogicHarness h_;
    CPlayerObject* own_ = nullptr;
    CWndBase* chat_ = nullptr;
    CWndEdit* edit_ = nullptr;
};

// Each speech mode's request read from the capture: its out-id, the kind or channel byte, the
// conversation field of the watch line and the text; a missing audience shows its text instead.
TEST_F(StageCommands, EverySpeechModeSendsItsRequest) {
    // 79 two-byte characters and one more byte fill 159 bytes; the 80th character would not fit.
    std::string longLine = "a";
    for (int k = 0; k < 80; ++k) longLine += "\xA4\x40";
    const std::string cutLine = longLine.substr(0, 1 + 79 * 2);
    struct Case {
        int mode;
        bool party, guild;
        uint32_t watch;
        std::string line;
        int outId;                   // 0: nothing sent
        size_t kindOffset;           // frame offset of the kind or channel byte (0: none)
        uint32_t kind;
        size_t textOffset;
        std::string text;            // sent text, or the system line shown
        uint32_t conversation = 0;   // the watch line's conversation field
    };
    const Case cases[] = {
        {0, false, false, 0, "hello", 14, 0, 0, 4, "hello"},
        {1, false, false, 0, "team", 296, 8, 2, 17, "team"},
        {2, false, false, 0, "loud", 296, 8, 10, 17, "loud"},
        {3, false, false, 0, "party line", 0, 0, 0, 0, "T368/7"},
        {4, false, true, 0, "guild line", 294, 8, 5, 13, "guild line"},
        {4, false, false, 0, "guild line", 0, 0, 0, 0, "T665/7"},
        {5, false, false, 90210, longLine, 294, 8, 14, 13, cutLine, 90210},
        {5, false, false, 0, "watch", 0, 0, 0, 0, "T1843/7"},
        {6, false, false, 0, "special", 307, 0, 0, 4, "special"},
        {3, true, false, 0, "party line", 294, 8, 4, 13, "party line"},  // last: the party stays
    };
    std::vector<std::vector<uint8_t>> all;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.line.substr(0, 12));
        if (c.party) ASSERT_TRUE(h_.AddPartyMember(2002, 3002, "Wren", 100, true));
        h_.stage().ownGuildName = c.guild ? "Guild" : "";
        h_.stage().noticeValue = c.watch;
        ASSERT_TRUE(h_.Run("SYSTEM_CUR_SPEECH = " + std::to_string(c.mode)));
        stage_test::RequestCapture capture;
        Type(c.line);
        EXPECT_EQ(edit_->GetText(), std::string()) << "the edit is emptied";
        if (c.outId == 0) {
            EXPECT_TRUE(capture.frames().empty());
            EXPECT_EQ(SystemLines(), std::vector<std::string>{c.text});
        } else {
            ASSERT_EQ(capture.frames().size(), 1u);
            const std::vector<uint8_t>& frame = capture.frames()[0];
            EXPECT_EQ(FrameField(frame, 2, 2), uint64_t(c.outId));
            if (c.kindOffset) EXPECT_EQ(FrameField(frame, c.kindOffset, 1), c.kind);
            if (c.outId == 294) EXPECT_EQ(FrameField(frame, 9, 4), c.conversation);
            EXPECT_EQ(FrameText(frame, c.textOffset), c.text);
            all.push_back(frame);
        }
    }
    EXPECT_TRUE(DecodeWithLocalServer(all));
}

// The history keys: 3 the previous line, 4 the next; another key changes nothing.
TEST_F(StageCommands, TheHistoryKeysRecallTheTypedLines) {
    ASSERT_TRUE(h_.Run("SYSTEM_CUR_SPEECH = 0"));
    for (const char* line : {"first", "second", "third"}) Type(line);
    struct Step {
        uint32_t key;
        std::string edit;
    };
    const Step steps[] = {{5, ""}, {3, "third"}, {3, "second"}, {4, "third"}, {4, "first"}, {0, "first"}};
    for (const Step& s : steps) {
        OnChatHistoryKey(h_.stage(), edit_, s.key, 0);
        EXPECT_EQ(edit_->GetText(), s.edit) << "key " << s.key;
    }
}

TEST_F(StageCommands, AChatTabMakesItsWindowTheCurrentOne) {
    for (int k = 3; k >= 0; --k) {
        CWndBase* tab = h_.Child(chat_, 108 + k);
        tab->SetRadioIndex(k);
        OnChatTabClick(h_.stage(), tab, 0, 0);
        EXPECT_EQ(h_.side().chat().currentWindow, k);
    }
}

// The nickname is committed when edit 376 loses the focus: the same name sends nothing, a name
// with a forbidden character is refused with the typed name as the text's argument (never as a
// format), any other goes in its 33-byte field.
TEST_F(StageCommands, TheNicknameIsCheckedWhenItsEditLosesTheFocus) {
    CWndBase* info = h_.Open(370, "WND_CHAR_INFO");
    auto* edit = dynamic_cast<CWndEdit*>(h_.Child(info, 376));
    ASSERT_NE(edit, nullptr);
    std::strcpy(own_->secondName, "Old");
    struct Case {
        std::string typed;
        uint32_t focus;
        std::string sent;  // "" nothing
        std::string editAfter;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Old", 0, "", "Old", {}},
        {"New", 1, "", "New", {}},  // gaining the focus commits nothing
        {"a%sb", 0, "", "Old", {"T641[a%sb]/7"}},
        {"two words", 0, "", "Old", {"T641[two words]/7"}},
        {"/c#FF0000Red", 0, "/c#FF0000Red", "/c#FF0000Red", {}},
        {"New", 0, "New", "New", {}},
    };
    std::vector<std::vector<uint8_t>> all;
    for (const Case& c : cases) {
        stage_test::RequestCapture capture;
        edit->SetText(c.typed.c_str());
        OnNicknameFocus(h_.stage(), edit, c.focus, 0);
        EXPECT_EQ(edit->GetText(), c.editAfter) << c.typed;
        EXPECT_EQ(SystemLines(), c.lines) << c.typed;
        if (c.sent.empty()) {
            EXPECT_TRUE(capture.frames().empty()) << c.typed;
            continue;
        }
        ASSERT_EQ(capture.frames().size(), 1u) << c.typed;
        const std::vector<uint8_t>& frame = capture.frames()[0];
        EXPECT_EQ(frame.size(), 2u + 35u);
        EXPECT_EQ(FrameField(frame, 2, 2), 64u);
        EXPECT_EQ(FrameText(frame, 4), c.sent);
        all.push_back(frame);
    }
    EXPECT_TRUE(DecodeWithLocalServer(all));
}

// The pet name: an empty or refused name brings the kept one back (text 416 with the typed name);
// an accepted one, cut to 24 bytes, is written back, kept and sent (out-id 61).
TEST_F(StageCommands, ThePetNameIsCheckedCutAndSentWhenItsEditLosesTheFocus) {
    CWndBase* info = h_.Open(880, "WND_PET_INFO");
    auto* edit = dynamic_cast<CWndEdit*>(h_.Child(info, 881));
    ASSERT_NE(edit, nullptr);
    std::strcpy(h_.stage().petName.data(), "Rex");
    struct Case {
        std::string typed, sent, editAfter;
        std::vector<std::string> lines;
    };
    const std::string longName(30, 'z');
    const Case cases[] = {
        {"", "", "Rex", {"T416[]/7"}},
        {"bad!", "", "Rex", {"T416[bad!]/7"}},
        {"Rex", "", "Rex", {}},
        {longName, std::string(24, 'z'), std::string(24, 'z'), {}},
        {"Fido", "Fido", "Fido", {}},
    };
    std::vector<std::vector<uint8_t>> all;
    for (const Case& c : cases) {
        stage_test::RequestCapture capture;
        edit->SetText(c.typed.c_str());
        OnPetNameFocus(h_.stage(), edit, 0, 0);
        EXPECT_EQ(edit->GetText(), c.editAfter) << c.typed;
        EXPECT_EQ(SystemLines(), c.lines) << c.typed;
        if (c.sent.empty()) {
            EXPECT_TRUE(capture.frames().empty()) << c.typed;
            continue;
        }
        ASSERT_EQ(capture.frames().size(), 1u) << c.typed;
        EXPECT_EQ(FrameField(capture.frames()[0], 2, 2), 61u);
        EXPECT_EQ(FrameText(capture.frames()[0], 4), c.sent);
        EXPECT_EQ(std::string(h_.stage().petName.data()), c.sent);
        all.push_back(capture.frames()[0]);
    }
    EXPECT_TRUE(DecodeWithLocalServer(all));
}

// The value window's button: the window's value and the text of the child the button names go
// out with out-id 77 and the window closes; an empty text keeps the window and sends nothing.
// The close button closes the window that holds it.
TEST_F(StageCommands, TheValueWindowSendsItsTextAndTheCloseButtonClosesItsWindow) {
    CWndBase* window = h_.Open(950);
    window->appdata = 7;
    CWndBase* button = h_.Child(window, 956);
    button->appdata = 957;
    auto* field = dynamic_cast<CWndEdit*>(h_.Child(window, 957));
    ASSERT_NE(field, nullptr);
    stage_test::RequestCapture capture;
    OnValueSubmit(h_.stage(), button, 0, 0);
    EXPECT_TRUE(capture.frames().empty());
    ASSERT_NE(h_.ui().Wnd().GetWnd(window->handle), nullptr);
    field->SetText("Bob");
    const WndHandle handle = window->handle;
    OnValueSubmit(h_.stage(), button, 0, 0);
    ASSERT_EQ(capture.frames().size(), 1u);
    const std::vector<uint8_t>& frame = capture.frames()[0];
    EXPECT_EQ(FrameField(frame, 2, 2), 77u);
    EXPECT_EQ(FrameField(frame, 4, 1), 7u);
    EXPECT_EQ(FrameText(frame, 5), "Bob");
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));
    EXPECT_EQ(h_.ui().Wnd().GetWnd(handle), nullptr);

    CWndBase* second = h_.Open(950);
    const WndHandle secondHandle = second->handle;
    OnCloseParentWnd(h_.stage(), h_.Child(second, 13354), 0, 0);
    EXPECT_EQ(h_.ui().Wnd().GetWnd(secondHandle), nullptr);
}

// The map click's cell: 32-pixel cells over the control less its border, rows from the bottom;
// the border, the outside and a control no larger than its border give none.
TEST(StageMapClickCell, TheCellUnderTheMouseOrNone) {
    struct Case {
        StageMapClick click;
        bool inside;
        int column, row;
    };
    // A 100 x 100 control with a border of 10 over a 640 x 320 map (20 x 10 cells).
    const Case cases[] = {
        {{10, 10, 100, 100, 10, 10, 640, 320}, true, 0, 9},
        {{89, 89, 100, 100, 10, 10, 640, 320}, true, 19, 0},
        {{50, 50, 100, 100, 10, 10, 640, 320}, true, 10, 4},
        {{9, 50, 100, 100, 10, 10, 640, 320}, false, 0, 0},
        {{90, 50, 100, 100, 10, 10, 640, 320}, false, 0, 0},
        {{50, 90, 100, 100, 10, 10, 640, 320}, false, 0, 0},
        {{-5, -5, 100, 100, 0, 0, 640, 320}, false, 0, 0},
        {{2, 2, 4, 4, 2, 2, 640, 320}, false, 0, 0},
        {{1, 1, 4, 4, 2, 2, 640, 320}, false, 0, 0},
        {{0, 0, 1, 1, 0, 0, 0, 320}, false, 0, 0},
    };
    for (const Case& c : cases) {
        int column = -1, row = -1;
        EXPECT_EQ(StageMapClickCell(c.click, &column, &row), c.inside) << c.click.mouseX << "," << c.click.mouseY;
        if (c.inside) {
            EXPECT_EQ(column, c.column) << c.click.mouseX << "," << c.click.mouseY;
            EXPECT_EQ(row, c.row) << c.click.mouseX << "," << c.click.mouseY;
        }
    }
}

// A click on a walkable cell sets the walk target in the auto-play store and ends the pending
// walk; an unwalkable cell shows text 3964 and changes no value (a control no larger than its
// border: the cell table above).
TEST(StageMapClick, SetsTheAutoWalkTargetOnAWalkableCell) {
    WindowLogicHarness h(false);
    h.MakeProc(true);
    ASSERT_TRUE(h.LoadWindows(R"(<window id="556" class="1" style="1" range="0,0,300,300"><child>557</child></window>
<window id="557" class="1" style="1" range="10,20,100,100"/>)"));
    h.UseText(3964, {"%d", "%d"});
    ASSERT_NE(h.EnterOwnCharacter(), nullptr);
    CStageProc& proc = h.stage();
    proc.stage = std::make_unique<CStage>();
    proc.stage->CreateEmpty(640, 320);
    CWndBase* map = h.Open(556, "WND_STAGEMAP");
    CWndBase* host = h.Child(map, 557);
    ASSERT_NE(host, nullptr);
    proc.stage->SetCellFlags(10, 4, 1, 0);
    auto click = [&](int x, int y) {
        stage_test::SeamCalls().clear();
        ClearSystemMessages();
        proc.walking.active = true;
        proc.mouseX = host->left + x;
        proc.mouseY = host->top + y;
        OnStageMapClick(proc, host, 0, 0);
        std::string calls;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls())
            if (c.name.rfind("RobotSet", 0) == 0) {
                calls += c.name + "(";
                for (size_t k = 0; k < c.args.size(); ++k) calls += (k ? " " : "") + c.args[k];
                calls += ") ";
            }
        return calls;
    };
    EXPECT_EQ(click(50, 50), "");
    EXPECT_EQ(SystemLines(), std::vector<std::string>{"T3964[10|4]/7"});
    EXPECT_TRUE(proc.walking.active) << "an unwalkable cell keeps the walk";
    const std::string id = std::to_string(proc.stage->StageId());
    EXPECT_EQ(click(0, 99), "RobotSetBool(5050 true) RobotSetInt(5051 " + id + ") RobotSetInt(5052 0) RobotSetInt(5053 0) "
                            "RobotSetBool(5058 false) RobotSetInt(5055 " + id + ") RobotSetInt(5056 0) "
                            "RobotSetInt(5057 0) ");
    EXPECT_FALSE(proc.walking.active);
    stage_test::SeamAnswers()["RobotBool"] = 1;  // a target is being set: only 5055 to 5057
    EXPECT_EQ(click(99, 0), "RobotSetInt(5055 " + id + ") RobotSetInt(5056 19) RobotSetInt(5057 9) ");
    EXPECT_EQ(click(100, 50), "") << "beside the control";
    EXPECT_TRUE(SystemLines().empty());
}

}  // namespace stage_commands_test

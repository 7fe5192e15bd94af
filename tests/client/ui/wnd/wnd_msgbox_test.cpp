// Message boxes: the layout of text and buttons by kind, centring, the answer through a button
// (owner's Lua handler, then the notify object), the modal grip on the mouse, the refusals when
// definitions are missing or the table is full, and what may happen inside the answer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_msgbox.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"
#include "tests/client/ui/wnd/text_font_fixture.h"
#include "tests/client/ui/wnd/wnd_fixture.h"

namespace {

using ui_harness::UiHarness;
namespace mb = msgbox_test;

// Checks message boxes by opening them in a small harness screen, feeding input tick by tick, and
// then looking at the window table, the event log and the recorded answers. The notify object here
// stores each answer first and runs its optional action second, which lets a test do work in the
// middle of a box's closing. Boxes are followed by handle, because an answered box is destroyed:
// its pointer goes stale, while a lookup by handle gives null.
struct MsgBoxAnswer : IMBNotify {
    struct Call {
        int result;
        WndHandle owner;
        int32_t value;
    };
    std::vector<Call> calls;
    std::function<void()> action;
    void OnMsgBox(int result, WndHandle owner, int32_t value) override {
        calls.push_back({result, owner, value});
        if (action) action();
    }
};

// An owner window (id 200) with every event logged, and a button (201) under where the boxes
// open, whose OnCommand shows whether a press got past the box.
std::string MsgBoxOwnerXml() {
    // Button 201 starts at (0,0) and is 40 by 20, so the point (20,10) used by the modal test lies
    // on it.
    return "<root><window id='200' class='1' style='1' range='0,0,320,240'" + UiHarness::LogHandlers() +
           "><child>201</child></window>"
           "<window id='201' class='5' style='1' range='0,0,40,20'" +
           UiHarness::LogHandlers() + "/></root>";
}

class MsgBoxTest : public ::testing::Test {
protected:
    // The definitions must be loaded before the owner can be created. The log is cleared last, so
    // a test starts without the events of the owner's own creation.
    void SetUp() override {
        ASSERT_TRUE(font_.Loaded()) << "fonts-dejavu and fonts-wqy-microhei are needed";
        h_ = std::make_unique<UiHarness>(320, 240);
        h_->StartEventLog();
        ASSERT_TRUE(h_->LoadXml("setting\\msgbox.xml", mb::MsgBoxDefinitionsXml()));
        ASSERT_TRUE(h_->LoadXml("setting\\owner.xml", MsgBoxOwnerXml()));
        CWndBase* owner = h_->Wnd().CreateWnd(200, 0, 0, nullptr, 0);
        ASSERT_NE(owner, nullptr);
        owner_ = owner->handle;
        h_->ClearEvents();
    }
    CWndManagerEx& M() { return h_->Wnd(); }
    CWndMsgBox* Box(WndHandle h) { return dynamic_cast<CWndMsgBox*>(M().GetWnd(h)); }
    // Hover, press and release at a point, one tick each.
    void ClickAt(int x, int y) {
        h_->Mouse(x, y);
        h_->Tick();
        h_->Press();
        h_->Tick();
        h_->Release();
        h_->Tick();
    }
    // Presses the middle of a button, so the test does not depend on where the box was placed. A
    // failed assertion here returns from this helper alone; the calling test runs on.
    void ClickButton(CWndMsgBox* box, int index) {
        CWndBase* button = mb::MsgBoxButton(M(), box, index);
        ASSERT_NE(button, nullptr);
        ClickAt(button->left + button->Width() / 2, button->top + button->Height() / 2);
    }

    // Declared before the harness: members are destroyed in reverse order, so the harness goes
    // while the font is still pinned.
    text_font::PinnedFontScope font_;
    std::unique_ptr<UiHarness> h_;
    // Kept as a handle so that a test can still ask for the owner after destroying it and get
    // null.
    WndHandle owner_ = 0;
};

TEST(MsgBoxLayoutIds, DefaultsAndButtonsByKind) {
    // A copy of the ids, which other tests share. The checks below do not return early, so the
    // write through the returned reference at the end puts the ids back.
    const MsgBoxLayoutIds saved = GetMsgBoxLayoutIds();
    EXPECT_EQ(saved.box, 10004);
    SetMsgBoxLayoutIds(10004, 10005, 10006, 10007, 10016, 10017);
    // Kinds 1 and 2 have two buttons, each with its own pair of ids. Other values, such as 3 and
    // -1, fall back to the single button of kind 0, and a second id of 0 means there is none.
    const struct {
        int kind, first, second;
    } cases[] = {{0, 10006, 0}, {1, 10006, 10007}, {2, 10016, 10017}, {3, 10006, 0}, {-1, 10006, 0}};
    for (const auto& c : cases) {
        // Starting from -1 shows that both outputs are written, also when the second one is 0.
        int a = -1, b = -1;
        MsgBoxButtonIds(c.kind, &a, &b);
        EXPECT_EQ(a, c.first) << c.kind;
        EXPECT_EQ(b, c.second) << c.kind;
    }
    GetMsgBoxLayoutIds() = saved;
}

TEST_F(MsgBoxTest, ButtonsByKindCentredRowAndBoxCentredOnTheScreen) {
    // Kind 7 stands for an unknown kind, which gets one button.
    const struct {
        int kind;
        int buttons;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {7, 1}};
    for (const auto& c : cases) {
        const WndHandle h = M().MessageBox("Hello", c.kind, owner_, 0, nullptr);
        CWndMsgBox* box = Box(h);
        ASSERT_NE(box, nullptr) << c.kind;
        // The text window is a child as well, hence the 1 added to the buttons.
        EXPECT_EQ(box->children.size(), static_cast<size_t>(1 + c.buttons)) << c.kind;
        CWndBase* first = mb::MsgBoxButton(M(), box, 0);
        CWndBase* second = mb::MsgBoxButton(M(), box, 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(second != nullptr, c.buttons == 2) << c.kind;
        EXPECT_EQ(first->definitionId, 10006);
        // A button is 60 wide with a gap of 8, and the row counts a gap after the last button too:
        // 68 for one button, 136 for two.
        const int pitch = 60 + 8, row = c.buttons * pitch;
        // A one-line text keeps the button row width + 8.
        CWndBase* text = M().GetWnd(box->textHandle);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Width(), row + 8) << c.kind;
        EXPECT_EQ(box->workWidth, row + 8);
        // The work range has a border of 10 on each side: 20 + 68 + 8 = 96 wide with one button,
        // 20 + 136 + 8 = 164 with two.
        EXPECT_EQ(box->Width(), 20 + row + 8);
        EXPECT_EQ(box->workHeight, text->Height() + 20 + 30);
        EXPECT_EQ(box->Height(), 20 + text->Height() + 20 + 30);
        EXPECT_EQ(text->left, box->left + 10);
        EXPECT_EQ(text->top, box->top + 10);
        // The row: centred in the work range, 8 pixels between the buttons.
        EXPECT_EQ(first->left, box->left + 10 + (box->workWidth - row + 8) / 2);
        // The buttons start 30 below the text. The work height counts text, 30 and 20, so 20
        // remain for the button itself.
        EXPECT_EQ(first->top, box->top + 10 + text->Height() + 30);
        if (second) {
            EXPECT_EQ(second->definitionId, 10007);
            EXPECT_EQ(second->left - first->left, pitch);
            EXPECT_EQ(second->top, first->top);
            // Both sides come to 18: the border of 10 plus a margin of 8, since 60 + 8 + 60 leaves
            // 16 of the 144 work pixels.
            EXPECT_EQ(first->left - box->left, box->right - second->right);
        } else {
            EXPECT_EQ(first->left - box->left, box->right - first->right);
        }
        // For two buttons this is (320 - 164) / 2 = 78, for one (320 - 96) / 2 = 112.
        EXPECT_EQ(box->left, (320 - box->Width()) / 2);
        EXPECT_EQ(box->top, (240 - box->Height()) / 2);
        EXPECT_EQ(M().GetTopModalWnd(), h);
        EXPECT_EQ(M().modalCount, 1);
        EXPECT_EQ(M().focusHandle, first->handle) << "the first button takes the focus";
        // Each box goes before the next opens, otherwise the modal count of 1 expected above would
        // not hold in the next round.
        M().DestroyWnd(h);
        EXPECT_EQ(M().modalCount, 0);
    }
}

TEST_F(MsgBoxTest, ALongTextWidensTheBoxAndLinesStackInTheTextWindow) {
    const std::string longText = "A rather long message that is wider than the two buttons together";
    CWndMsgBox* box = Box(M().MessageBox(longText.c_str(), 1, owner_, 0, nullptr));
    ASSERT_NE(box, nullptr);
    CWndBase* text = M().GetWnd(box->textHandle);
    ASSERT_NE(text, nullptr);
    // 2 * 68 + 8 = 144 is the least width for two buttons; a wider text sets the width itself.
    EXPECT_GT(text->Width(), 2 * 68 + 8);
    EXPECT_EQ(box->workWidth, text->Width());
    EXPECT_EQ(mb::MsgBoxShownText(M(), box), longText);
    // Taken now because the text window dies with the box on the next line.
    const int oneLineHeight = text->Height();
    M().DestroyWnd(box->handle);
    box = Box(M().MessageBox("first line\nsecond line", 0, owner_, 0, nullptr));
    ASSERT_NE(box, nullptr);
    text = M().GetWnd(box->textHandle);
    EXPECT_EQ(mb::MsgBoxShownText(M(), box), "first line\nsecond line");
    EXPECT_EQ(text->Height(), 2 * oneLineHeight);
    EXPECT_EQ(box->workHeight, text->Height() + 20 + 30);
}

TEST_F(MsgBoxTest, TheSecondButtonTellsTheOwnerHandlerThenTheNotifyAndTheBoxGoes) {
    MsgBoxAnswer answer;
    // Runs inside OnMsgBox, while the box is still being answered, so it can check the order of
    // the two notifications.
    answer.action = [&] {
        // The owner's handler has run by now.
        EXPECT_EQ(h_->EventNames(), "OnMsgBox");
    };
    const WndHandle h = M().MessageBox("Leave?", 1, owner_, -42, &answer);
    CWndMsgBox* box = Box(h);
    ASSERT_NE(box, nullptr);
    // Read before the click, since the box and its buttons are destroyed by the answer.
    const WndHandle second = box->buttonHandles[1];
    ClickButton(box, 1);
    ASSERT_EQ(answer.calls.size(), 1u);
    EXPECT_EQ(answer.calls[0].result, 1);
    EXPECT_EQ(answer.calls[0].owner, owner_);
    EXPECT_EQ(answer.calls[0].value, -42);
    // Picks out the one event of interest, so that others logged during the click do not change
    // the count.
    std::vector<ui_harness::LoggedEvent> events;
    for (const ui_harness::LoggedEvent& e : h_->Events())
        if (e.name == "OnMsgBox") events.push_back(e);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].handle, owner_);
    EXPECT_EQ(events[0].defId, 200);
    EXPECT_EQ(events[0].p1, 1u);
    // The event carries the value as unsigned; the cast brings back -42.
    EXPECT_EQ(static_cast<int32_t>(events[0].p2), -42);
    EXPECT_EQ(M().GetWnd(h), nullptr) << "the handle is stale";
    EXPECT_EQ(M().GetWnd(second), nullptr);
    EXPECT_EQ(M().modalCount, 0);
    EXPECT_EQ(M().GetTopModalWnd(), 0u);
    EXPECT_TRUE(mb::OpenMsgBoxes(M()).empty());
}

TEST_F(MsgBoxTest, EnterOnTheFocusedFirstButtonAnswersZero) {
    MsgBoxAnswer answer;
    // An owner of 0 is allowed: the notify object is still told, with 0 as the owner.
    const WndHandle h = M().MessageBox("Saved.", 0, 0, 7, &answer);
    ASSERT_NE(h, 0u);
    // No pointer is needed, because the first button has had the focus since the box opened.
    h_->Keys(9);
    h_->Tick();
    ASSERT_EQ(answer.calls.size(), 1u);
    EXPECT_EQ(answer.calls[0].result, 0);
    EXPECT_EQ(answer.calls[0].owner, 0u);
    EXPECT_EQ(answer.calls[0].value, 7);
    EXPECT_EQ(M().GetWnd(h), nullptr);
}

TEST_F(MsgBoxTest, WithoutANotifyAPressClosesTheBoxAndTellsNobody) {
    const WndHandle h = M().MessageBox("Note", 0, owner_, 3, nullptr);
    CWndMsgBox* box = Box(h);
    ASSERT_NE(box, nullptr);
    ClickButton(box, 0);
    EXPECT_EQ(M().GetWnd(h), nullptr);
    // The owner's Lua handler depends on the notify object: with a null one even a box that has an
    // owner tells it nothing.
    for (const ui_harness::LoggedEvent& e : h_->Events()) EXPECT_NE(e.name, "OnMsgBox");
    EXPECT_EQ(M().modalCount, 0);
}

TEST_F(MsgBoxTest, WhileOpenPressesOutsideReachNoWindowAndTheInterfaceTakesTheMouse) {
    CWndBase* under = M().FindChild(owner_, 201);
    ASSERT_NE(under, nullptr);
    const WndHandle h = M().MessageBox("Modal", 0, owner_, 0, nullptr);
    ASSERT_NE(h, 0u);
    h_->ClearEvents();
    // Over button 201 and outside the centred box. The pointer stays here for the rest of the
    // test.
    h_->Mouse(20, 10);
    // The tick returns the window that took the mouse. The box claims it although the pointer is
    // elsewhere.
    EXPECT_EQ(h_->Tick(), h);
    h_->Press();
    EXPECT_EQ(h_->Tick(), h) << "the box took the press";
    h_->Release();
    EXPECT_NE(h_->Tick(), 0u);
    for (const ui_harness::LoggedEvent& e : h_->Events()) EXPECT_NE(e.name, "OnCommand");
    EXPECT_NE(M().GetWnd(h), nullptr) << "a press outside does not close the box";
    // The same press with the box gone must reach the button. Without this half, the missing
    // OnCommand above could just mean that the point hits nothing.
    M().DestroyWnd(h);
    h_->Tick();  // the pointer rests on the button first
    h_->Press();
    h_->Tick();
    h_->Release();
    h_->Tick();
    EXPECT_EQ(h_->EventNames().find("OnCommand") != std::string::npos, true) << h_->EventNames();
}

TEST(MsgBoxRefusals, MissingDefinitionsOrAFullTableLeaveNothingBehind) {
    const struct {
        const char* what;
        bool withBox, withSecond;
        int kind;
        bool opens;
    } cases[] = {
        {"no box definition", false, true, 0, false},
        {"no second button, kind 1", true, false, 1, false},
        {"no second button, kind 2", true, false, 2, false},
        {"no second button, kind 0", true, false, 0, true},
    };
    for (const auto& c : cases) {
        // A new harness for each case, since the definitions differ and a loaded one would carry
        // over.
        UiHarness h(320, 240);
        ASSERT_TRUE(h.LoadXml("setting\\msgbox.xml", mb::MsgBoxDefinitionsXml(c.withBox, c.withSecond)));
        wnd_test::TraceMark mark;
        const int used = h.Wnd().UsedSlots();
        const WndHandle box = h.Wnd().MessageBox("x", c.kind, 0, 0, nullptr);
        EXPECT_EQ(box != 0, c.opens) << c.what;
        // Kind 0 never asks for the second button, so that box opens and the refusal checks do not
        // apply to it.
        if (c.opens) continue;
        EXPECT_EQ(mark.Count("MessageBox:LoadWindowRes"), 1) << c.what;
        EXPECT_EQ(mark.LastValue("MessageBox:LoadWindowRes"), c.kind) << c.what;
        // A box already created when its button turns out to be missing must be taken down again,
        // slot and modal grip included.
        EXPECT_EQ(h.Wnd().UsedSlots(), used) << c.what;
        EXPECT_EQ(h.Wnd().modalCount, 0) << c.what;
        EXPECT_EQ(h.Wnd().GetTopModalWnd(), 0u) << c.what;
    }
    // A full table: no slot for the box, or none left for a button.
    for (int spare : {0, 1, 2}) {
        UiHarness h(320, 240);
        ASSERT_TRUE(h.LoadXml("setting\\msgbox.xml", mb::MsgBoxDefinitionsXml()));
        ASSERT_TRUE(h.LoadXml("setting\\plain.xml", "<root><window id='300' class='1' range='0,0,4,4'/></root>"));
        while (h.Wnd().UsedSlots() < kWndSlotCount - spare) ASSERT_NE(h.Wnd().CreateWnd(300, 0, 0, nullptr), nullptr);
        wnd_test::TraceMark mark;
        // Kind 1 needs four slots: the box, its text and two buttons. With 0, 1 or 2 spare the
        // opening fails at different stages.
        EXPECT_EQ(h.Wnd().MessageBox("full", 1, 0, 0, nullptr), 0u) << spare;
        EXPECT_EQ(mark.Count("MessageBox:tableFull"), 1) << spare;
        // The slots taken before the failure are given back, so the count equals the one before
        // the call.
        EXPECT_EQ(h.Wnd().UsedSlots(), kWndSlotCount - spare) << spare;
        EXPECT_EQ(h.Wnd().modalCount, 0) << spare;
        EXPECT_TRUE(mb::OpenMsgBoxes(h.Wnd()).empty()) << spare;
    }
}

TEST_F(MsgBoxTest, TheAnswerMayDestroyTheOwnerAndOpenAnotherBox) {
    MsgBoxAnswer answer;
    WndHandle next = 0;
    // Runs while the first box is still handling its press, so the closing code must cope with a
    // missing owner and a new box on top.
    answer.action = [&] {
        M().DestroyWnd(owner_);
        next = M().MessageBox("Again?", 1, 0, 2, &answer);
    };
    const WndHandle h = M().MessageBox("First", 1, owner_, 1, &answer);
    ClickButton(Box(h), 0);
    ASSERT_EQ(answer.calls.size(), 1u);
    EXPECT_EQ(M().GetWnd(owner_), nullptr);
    EXPECT_EQ(M().GetWnd(h), nullptr);
    ASSERT_NE(Box(next), nullptr);
    // The count is 1 for the new box: closing the first one must not release the grip of its
    // successor.
    EXPECT_EQ(M().modalCount, 1);
    EXPECT_EQ(M().GetTopModalWnd(), next);
    // Otherwise the second answer would run the action again and open a third box.
    answer.action = nullptr;
    ClickButton(Box(next), 1);
    ASSERT_EQ(answer.calls.size(), 2u);
    EXPECT_EQ(answer.calls[1].result, 1);
    EXPECT_EQ(answer.calls[1].value, 2);
    EXPECT_EQ(M().modalCount, 0);
}

TEST_F(MsgBoxTest, ANotifyObjectThatGoesFirstIsForgottenByItsBoxes) {
    // On the heap so that it can be destroyed in the middle of the test, while two boxes still
    // point to it.
    auto answer = std::make_unique<MsgBoxAnswer>();
    const WndHandle a = M().MessageBox("a", 0, owner_, 0, answer.get());
    const WndHandle b = M().MessageBox("b", 0, owner_, 0, answer.get());
    ASSERT_NE(Box(b), nullptr);
    answer.reset();
    EXPECT_EQ(Box(a)->mbNotify, nullptr);
    ClickButton(Box(b), 0);
    EXPECT_EQ(M().GetWnd(b), nullptr);
    // With the pointer cleared, a press acts as if no notify object had been given: the box closes
    // and nobody is told.
    ClickButton(Box(a), 0);
    EXPECT_EQ(M().GetWnd(a), nullptr);
    for (const ui_harness::LoggedEvent& e : h_->Events()) EXPECT_NE(e.name, "OnMsgBox");
    // And a box that goes first leaves the object's list.
    MsgBoxAnswer kept;
    // Here the object outlives its box. Its destructor runs at the end of the test and must find
    // no pointer to the destroyed box.
    M().DestroyWnd(M().MessageBox("c", 0, 0, 0, &kept));
    M().DestroyAllWindows();
}

TEST_F(MsgBoxTest, AReloadDropsOpenBoxes) {
    MsgBoxAnswer answer;
    const WndHandle h = M().MessageBox("reload", 1, owner_, 0, &answer);
    ASSERT_NE(h, 0u);
    M().ReloadWindows(true);
    EXPECT_TRUE(mb::OpenMsgBoxes(M()).empty());
    EXPECT_EQ(M().modalCount, 0);
    // A dropped box counts as unanswered, so a caller waiting for its notify object hears nothing
    // after a reload.
    EXPECT_TRUE(answer.calls.empty());
}

TEST_F(MsgBoxTest, GoldenFramesOfKindsZeroAndOneWithATwoLineText) {
    for (int kind : {0, 1}) {
        const WndHandle h = M().MessageBox("The connection was closed.\nPlease log in again.", kind, 0, 0, nullptr);
        ASSERT_NE(h, 0u);
        h_->Frame();
        EXPECT_TRUE(h_->ExpectGolden(kind == 0 ? "msgbox_kind0" : "msgbox_kind1"));
        // Leaves the screen to the next kind, so its frame does not show two boxes.
        M().DestroyWnd(h);
    }
}

}  // namespace

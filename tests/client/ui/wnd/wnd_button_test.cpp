// The button: push buttons, check boxes and radio groups under the mouse with the capture
// rules, the right press, the keyboard style, the check icon's frame set, the item-lock marks
// of the game services, and a golden frame of the four states with and without the check icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_button.h"
#include "gfx/things/things_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/icon_fixture.h"

namespace {

using ui_harness::UiHarness;

// A parent (id 100) holding a push button, a check box and a radio group of four between the
// group's first (0x400000) and last (0x800000) buttons, each 20 x 10 in a row 30 apart.
std::string ButtonScreenXml() {
    const std::string handlers = UiHarness::LogHandlers();
    struct Child {
        int id;
        const char* style;
    };
    // Styles are sums of bits: 103 is 0x400000 + 0x300000 + 1 and 106 is 0x800000 + 0x300000 + 1,
    // while 104 and 105 carry only the radio bits 0x300000 between them. The order of the rows
    // matters, because the group runs from the first marker to the last and the tests address
    // buttons by position.
    const Child children[] = {{101, "0x1"},      {102, "0x100001"}, {103, "0x700001"},
                              {104, "0x300001"}, {105, "0x300001"}, {106, "0xB00001"},
                              {107, "0x1000001"}};
    std::string xml = "<root><window id='100' class='1' style='1' range='0,0,240,40'>";
    for (const Child& c : children) xml += "<child>" + std::to_string(c.id) + "</child>";
    xml += "</window>";
    // The row has to agree with X(): button n starts at 5 + 30 * n, so the seventh covers x 185 to
    // 204 and still fits the parent's width of 240.
    int x = 5;
    for (const Child& c : children) {
        xml += "<window id='" + std::to_string(c.id) + "' class='5' style='" + c.style + "' range='" +
               std::to_string(x) + ",5,20,10' " + handlers + "/>";
        x += 30;
    }
    return xml + "</root>";
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The harness is 20 pixels taller than the parent, which ends at y 40. The tests use y 50
        // as a place that is off the buttons and off the parent.
        h_ = std::make_unique<UiHarness>(240, 60);
        h_->StartEventLog();
        ASSERT_TRUE(h_->LoadXml("buttons.xml", ButtonScreenXml()));
        ASSERT_NE(h_->Wnd().CreateWnd(100, 0, 0, nullptr), nullptr);
    }
    // Looks the parent up by definition id on each call, walking between the list's two end
    // markers, which are not windows to test. Gives null if the parent or the child is missing or
    // the child is no button, so callers assert before they use it.
    CWndButton* Child(int id) {
        CWndBase* parent = nullptr;
        for (CWndBase* w = h_->Wnd().Bottom()->next; w && w != h_->Wnd().Top(); w = w->next)
            if (w->definitionId == 100) parent = w;
        return parent ? dynamic_cast<CWndButton*>(h_->Wnd().FindChild(parent->handle, id)) : nullptr;
    }
    // The centre of the n-th button (0 = 101).
    static int X(int n) { return 5 + 30 * n + 10; }
    // Hover, press, release on a button; the events of the click.
    std::string Click(int n) {
        // Each step gets its own tick, so that hover, press and release are seen as separate
        // changes. The pointer stays on the button afterwards.
        h_->ClearEvents();
        h_->Mouse(X(n), 10);
        h_->Tick();
        h_->Press();
        h_->Tick();
        h_->Release();
        h_->Tick();
        return Commands();
    }
    // The command events logged (hover and focus events left out).
    std::string Commands() {
        // The prefix test also lets OnCommandEx through. Names are joined by single spaces, and an
        // empty string means that no command was posted.
        std::string out;
        for (const ui_harness::LoggedEvent& e : h_->Events())
            if (e.name.rfind("OnCommand", 0) == 0 || e.name == "OnEnter") out += (out.empty() ? "" : " ") + e.name;
        return out;
    }
    std::unique_ptr<UiHarness> h_;
};

TEST_F(ButtonTest, PushButtonPostsOnCommandOnTheReleaseOverIt) {
    CWndButton* push = Child(101);
    ASSERT_NE(push, nullptr);
    h_->Mouse(X(0), 10);
    h_->Tick();
    EXPECT_EQ(push->state, kWndStateFocus);
    h_->Press();
    h_->Tick();
    EXPECT_EQ(push->state, kWndStateDown);
    // The press takes the capture and posts nothing yet; the command comes with the release, which
    // also gives the capture back.
    EXPECT_EQ(h_->Wnd().captureHandle, push->handle);
    h_->Release();
    h_->Tick();
    EXPECT_EQ(Commands(), "OnCommand");
    EXPECT_EQ(push->state, kWndStateFocus);
    EXPECT_EQ(h_->Wnd().captureHandle, 0u);
    // A click must not toggle the check flag of a plain push button, unlike that of the check box
    // 102.
    EXPECT_FALSE(push->GetCheckFlag());
}

TEST_F(ButtonTest, PressMoveOffAndReleasePostsNothingAndLeavesStateNormal) {
    CWndButton* push = Child(101);
    ASSERT_NE(push, nullptr);
    h_->Mouse(X(0), 10);
    h_->Tick();
    h_->Press();
    h_->Tick();
    h_->ClearEvents();
    // Same x but y 50, so the pointer leaves the button while the mouse button is still held.
    h_->Mouse(X(0), 50);
    h_->Tick();
    EXPECT_EQ(push->state, kWndStateNormal);
    EXPECT_EQ(h_->Wnd().captureHandle, push->handle) << "held while the button is down";
    h_->Release();
    h_->Tick();
    EXPECT_EQ(h_->Wnd().captureHandle, 0u);
    EXPECT_EQ(push->state, kWndStateNormal);
    EXPECT_EQ(h_->EventNames().find("OnCommand"), std::string::npos) << h_->EventNames();
    // A press that began elsewhere and moved onto the button keeps its state.
    h_->Press();
    h_->Tick();
    h_->Mouse(X(0), 10);
    h_->Tick();
    EXPECT_EQ(push->state, kWndStateNormal);
    // The release happens over the button, but the press did not, so it only brings back the hover
    // state and posts no command.
    h_->Release();
    h_->Tick();
    EXPECT_EQ(push->state, kWndStateFocus);
    EXPECT_EQ(h_->EventNames().find("OnCommand"), std::string::npos) << h_->EventNames();
}

TEST_F(ButtonTest, CheckBoxClickedTwicePostsTwiceAndEndsUnchecked) {
    CWndButton* box = Child(102);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsCheckBox());
    EXPECT_EQ(Click(1), "OnCommand");
    EXPECT_TRUE(box->GetCheckFlag());
    // Leaves the box between the clicks, so the second one starts with a new hover.
    h_->Mouse(X(1), 50);
    h_->Tick();
    EXPECT_EQ(Click(1), "OnCommand");
    EXPECT_FALSE(box->GetCheckFlag());
}

TEST_F(ButtonTest, RadioGroupChecksOneAndACheckedRadioPostsNothing) {
    CWndButton* radios[4];
    // radios[i] is window 103 + i, while Click() counts from 101, so Click(n) hits radios[n - 2]:
    // Click(3) is radios[1] and Click(5) is radios[3].
    for (int i = 0; i < 4; ++i) {
        radios[i] = Child(103 + i);
        ASSERT_NE(radios[i], nullptr);
        EXPECT_TRUE(radios[i]->IsRadio());
    }
    EXPECT_EQ(radios[0]->GetRadioIndex(), -1) << "no checked button";
    EXPECT_EQ(Click(3), "OnCommand");
    // Any member can be asked for the index, which counts from the group's first button: radios[2]
    // answers 1 for the checked radios[1].
    EXPECT_EQ(radios[2]->GetRadioIndex(), 1);
    EXPECT_TRUE(radios[1]->GetCheckFlag());
    EXPECT_EQ(Click(3), "") << "an already checked radio button";
    EXPECT_TRUE(radios[1]->GetCheckFlag());
    h_->Mouse(X(5), 50);
    h_->Tick();
    EXPECT_EQ(Click(5), "OnCommand");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(radios[i]->GetCheckFlag(), i == 3) << i;
    EXPECT_EQ(radios[0]->GetRadioIndex(), 3);
    // Called on the last member to show that the index is relative to the group and not to the
    // button called. Checking index 0 also has to clear index 3.
    radios[3]->SetRadioIndex(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(radios[i]->GetCheckFlag(), i == 0) << i;
    EXPECT_FALSE(Child(102)->GetCheckFlag()) << "the check box is outside the group";
    // An index of -1 clears the whole group, matching what GetRadioIndex() gives when nothing is
    // checked.
    radios[0]->SetRadioIndex(-1);
    EXPECT_EQ(radios[1]->GetRadioIndex(), -1);
}

TEST_F(ButtonTest, RightPressPostsOnCommandEx) {
    h_->Mouse(X(0), 10);
    h_->Tick();
    h_->ClearEvents();
    // There is no release in this test: the right button posts on the press itself.
    h_->Press(1);
    h_->Tick();
    auto events = h_->Events();
    // Being fatal, this check also guarantees that events[0] exists before it is read.
    ASSERT_EQ(h_->EventNames(), "OnCommandEx");
    EXPECT_EQ(events[0].p1, 0u);
    EXPECT_EQ(events[0].p2, 0u);
}

TEST_F(ButtonTest, FocusedKeyboardButtonAnswersEnterAndEveryKey) {
    CWndButton* kbd = Child(107);
    CWndButton* push = Child(101);
    ASSERT_NE(kbd, nullptr);
    // Focus is set directly instead of by a click. The tick and the clear that follow drop
    // whatever the focus change logged, so only key events remain.
    h_->Wnd().focusHandle = kbd->handle;
    h_->Tick();
    h_->ClearEvents();
    // Two keys in one tick give three events: one OnCommand, then one OnEnter for each key in the
    // order sent, with the key code in p1.
    h_->Keys(9, 65);
    h_->Tick();
    auto events = h_->Events();
    ASSERT_EQ(h_->EventNames(), "OnCommand OnEnter OnEnter");
    EXPECT_EQ(events[1].p1, 9u);
    EXPECT_EQ(events[2].p1, 65u);
    h_->Wnd().focusHandle = push->handle;
    h_->Tick();
    h_->ClearEvents();
    h_->Keys(9);
    h_->Tick();
    EXPECT_EQ(h_->EventNames(), "") << "without the keyboard style";
}

// The four states with and without the check icon, and the lock marks of the game services.
class ButtonFrameTest : public ::testing::Test {
protected:
    // A skip or a failed assertion here leaves h_ null, and TearDown still runs, which reset()
    // tolerates.
    void SetUp() override {
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        // Each image is one flat colour of its own, so a single pixel tells which icon was drawn.
        ASSERT_TRUE(icon_test::MakeIconBoxes(
            folder_.dir.path(),
            {{"bt\\n.shp", 30, 16, 0x404040}, {"bt\\f.shp", 30, 16, 0x4080FF}, {"bt\\d.shp", 30, 16, 0x2040A0},
             {"bt\\x.shp", 30, 16, 0x808080}, {"bt\\cn.shp", 8, 8, 0xFFFFFF}, {"bt\\cf.shp", 8, 8, 0xFFFF00},
             {"bt\\cd.shp", 8, 8, 0xFF8000}, {"bt\\cx.shp", 8, 8, 0x000000}, {"bt\\m1.shp", 6, 7, 0xFF0000},
             {"bt\\m2.shp", 5, 5, 0x00FF00}}));
        h_ = std::make_unique<UiHarness>(160, 60);
        std::string xml =
            "<root><icon id='1' dir='bt' normal='n' focus='f' down='d' disable='x'/>"
            "<icon id='2' dir='bt' normal='cn' focus='cf' down='cd' disable='cx'/>"
            "<icon id='16154' dir='bt' normal='m1'/><icon id='16155' dir='bt' normal='m2'/>";
        // Four columns 38 apart and two rows 26 apart: i = 7 is window 17 at (119, 31), and the
        // last button ends at x 149 and y 47, inside the 160 x 60 harness.
        for (int i = 0; i < 8; ++i)
            xml += "<window id='" + std::to_string(10 + i) + "' class='5' style='0x100001' range='" +
                   std::to_string(5 + 38 * (i % 4)) + "," + std::to_string(5 + 26 * (i / 4)) +
                   ",30,16' icon='1' check='2'/>";
        ASSERT_TRUE(h_->LoadXml("buttons.xml", xml + "</root>"));
    }
    // The services pointer is cleared first because a test's services object is a local that is
    // already gone by now. The harness with its windows goes before the things are freed.
    void TearDown() override {
        SetUiGameServices(nullptr);
        h_.reset();
        FreeAllThings();
    }

    icon_test::IconFolder folder_;
    std::unique_ptr<UiHarness> h_;
};

TEST_F(ButtonFrameTest, FourStatesWithAndWithoutTheCheckIcon) {
    for (int i = 0; i < 8; ++i) {
        auto* b = dynamic_cast<CWndButton*>(h_->Wnd().CreateWnd(10 + i, 0, 0, nullptr));
        ASSERT_NE(b, nullptr);
        // The column gives the state and the row gives the check flag, so window 10 + i sits where
        // the pixel checks below look for it.
        b->SetState(i % 4);
        b->SetCheckFlag(i >= 4);
    }
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("button_states"));
    // The fixture's colours in 5-6-5 form, in state order: 0x4080FF becomes 8, 32, 31, which packs
    // to 0x441F.
    const uint16_t main[4] = {0x4208, 0x441F, 0x2214, 0x8410};
    const uint16_t check[4] = {0xFFFF, 0xFFE0, 0xFC00, 0x0000};
    // The 8 x 8 check icon covers the button's top left corner, so offset (2, 2) shows it when
    // checked and the main icon when not. Offset (20, 10) lies outside it and shows the main icon
    // in both rows.
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(h_->At(5 + 38 * s + 2, 5 + 2), main[s]) << "unchecked, state " << s;
        EXPECT_EQ(h_->At(5 + 38 * s + 20, 31 + 10), main[s]) << "checked, state " << s;
        EXPECT_EQ(h_->At(5 + 38 * s + 2, 31 + 2), check[s]) << "check icon, state " << s;
    }
}

// Gives the same marks for whatever window is asked about. The caller keeps a raw pointer to it,
// so it must be unset before the object goes away.
struct ButtonLockServices : UiGameServices {
    ItemLockMarks marks;
    bool ItemLockMarksOf(const CWndBase*, ItemLockMarks* out) override {
        *out = marks;
        return true;
    }
};

TEST_F(ButtonFrameTest, LockMarksAndTheGreyedIconWhileTheModeIsActive) {
    auto* b = dynamic_cast<CWndButton*>(h_->Wnd().CreateWnd(10, 0, 0, nullptr));
    ASSERT_NE(b, nullptr);
    ButtonLockServices lock;
    lock.marks = {true, true, true, true};
    SetUiGameServices(&lock);
    const uint32_t attrib = b->mainIcon->attrib;
    h_->Frame();
    EXPECT_EQ(b->mainIcon->attrib, attrib) << "restored after the draw";
    // The greying is only visible in the painter's log, since the icon's attrib is already back to
    // its old value after the frame.
    const std::string log = h_->Log().Text();
    EXPECT_NE(log.find("level 8"), std::string::npos) << log;
    // Mark 1 at (right - 13, top + 1) = (21, 6) stretched to 12 x 14; mark 2 at (1, 34) to 5 x 5.
    EXPECT_EQ(h_->At(22, 7), 0xF800);
    // Near the far corner of the stretched mark, which spans x 21 to 32 and y 6 to 19.
    // Unstretched, the 6 x 7 image would end at (26, 12) and miss this pixel.
    EXPECT_EQ(h_->At(31, 18), 0xF800);
    EXPECT_EQ(h_->At(1, 34), 0x07E0);
    SetUiGameServices(nullptr);
    h_->Frame();
    // (21, 6) is the top left pixel of mark 1, so it would be red if the mark were still drawn.
    EXPECT_NE(h_->At(21, 6), 0xF800) << "no marks outside the game world";
}

}  // namespace

// Input routing through the harness's scripted input: the walk from the top, hover, modal and
// disabled windows, drag and drop, moving windows to the screen edge, the queue, the Lua step of
// window events and handlers that destroy windows while the walk runs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "client/ui/lua/script_refs.h"
#include "client/ui/lua/wnd_notify.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/ui/harness/ui_harness.h"

using ui_harness::UiHarness;

namespace {

// Content of a custom window that counts what the walk calls and answers hit tests with its
// window's handle.
struct RoutingProbe : IWndCustom {
    int hitTests = 0, processes = 0, inactive = 0;
    uint32_t lastCode = 0;
    // Returning the window's own handle claims the mouse position, so Tick() reports this window
    // when the walk asks it.
    WndHandle OnMouse(WndHandle handle, int, int, int, uint32_t mouseCode) override {
        ++hitTests;
        lastCode = mouseCode;
        return handle;
    }
    void Draw(int, int) override {}
    void Process() override { ++processes; }
    void ProcessInactive() override { ++inactive; }
};

// A notify that starts a drag with its record on OnDrag and counts the rest.
struct RoutingDragNotify : IWndNotify {
    // The manager keeps a pointer to this record while the drag runs and makes no copy, so the
    // tests can compare drag.data with its address and change the record in mid-drag.
    DragRecord record;
    bool startOnDrag = true;
    int drags = 0, drops = 0, dropXs = 0;
    bool stateResolvedInside = false;
    uint32_t lastStateToken = 0, lastDropToken = 0;
    int OnNotify(CWndBase*, int event, int, uint32_t, uint32_t p2) override {
        if (event == kWndEvDrag) {
            ++drags;
            lastStateToken = p2;
            // p2 is not a pointer but a token for the drag state, and it must be resolved with the
            // matching kind. It is also stored, so that a test can try it again after the event.
            auto* state = GetScriptRefs().Resolve<CWndManager::DragState>(p2, ScriptRefKind::DragState);
            stateResolvedInside = state != nullptr;
            // Putting a record into the state is what starts the drag. If data stays null, there
            // is nothing to carry.
            if (state && startOnDrag) state->data = &record;
        } else if (event == kWndEvDrop) {
            ++drops;
            lastDropToken = p2;
            // The record's token has to resolve while the handler runs. Tests check afterwards
            // that such a token has gone stale.
            EXPECT_EQ(GetScriptRefs().Resolve<DragRecord>(p2, ScriptRefKind::DragRecord), &record);
        } else if (event == kWndEvDropX) {
            ++dropXs;
            lastDropToken = p2;
        }
        return 1;
    }
};

std::string RoutingXml() {
    // The attributes that name the logging handlers, pasted into the window tags. Window 3 goes
    // without them.
    const std::string log = UiHarness::LogHandlers();
    // The style numbers are sums of bits: 9 is 1 + 8 (modal), 1033 adds 0x400 to that (popup), 3
    // is 1 + 2 (disabled), 257 is 1 + 0x100 (drag source), 513 is 1 + 0x200 (drop target) and 4097
    // is 1 + 0x1000 (movable). Window 3 has 0 and is hidden. Windows 1 and 2 overlap from 50,40 to
    // 109,89, and the mouse positions in the tests rely on that.
    return R"(<root>
  <window id="1" class="12" style="1" range="10,10,100,80")" + log + R"(/>
  <window id="2" class="12" style="1" range="50,40,100,80")" + log + R"(/>
  <window id="3" class="12" style="0" range="0,0,300,200"/>
  <window id="4" class="1" style="9" range="200,150,50,40")" + log + R"(/>
  <window id="5" class="1" style="1033" range="200,150,50,40")" + log + R"(/>
  <window id="6" class="12" style="3" range="10,10,100,80")" + log + R"(/>
  <window id="7" class="1" style="257" range="10,10,40,30")" + log + R"(/>
  <window id="8" class="1" style="513" range="100,10,40,30")" + log + R"(/>
  <window id="9" class="1" style="4097" range="20,100,60,40")" + log + R"(><child>10</child></window>
  <window id="10" class="1" style="1" range="5,5,20,10")" + log + R"(/>
  <window id="11" class="1" style="1" range="150,100,60,60")" + log + R"(><child>12</child></window>
  <window id="12" class="1" style="1" range="10,10,20,20")" + log + R"(/>
</root>)";
}

class InputRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadXml("setting\\routing.xml", RoutingXml()));
        h.StartEventLog();
    }
    CWndManagerEx& m() { return h.Wnd(); }
    CWndBase* Create(int id, IWndNotify* notify = nullptr) {
        CWndBase* w = m().CreateWnd(id, 0, 0, notify, 0);
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Works for ids 1, 2, 3 and 6, whose class 12 makes them CWndCustom. For another id the
    // static_cast would be wrong.
    CWndCustom* Probe(int id, RoutingProbe& probe) {
        auto* w = static_cast<CWndCustom*>(Create(id));
        if (w) w->content = &probe;
        return w;
    }
    UiHarness h;
};

TEST_F(InputRoutingTest, OnlyTheUpperOfTwoOverlappingWindowsIsHitTestedButBothProcess) {
    RoutingProbe lower, upper;
    CWndBase* a = Probe(1, lower);
    CWndBase* b = Probe(2, upper);
    // 60,50 lies inside both windows, and window 2 is on top because it was created later.
    h.Mouse(60, 50);
    EXPECT_EQ(h.Tick(), b->handle);
    EXPECT_EQ(upper.hitTests, 1);
    EXPECT_EQ(lower.hitTests, 0);
    // Process runs for a shown window whether or not it has the mouse, so the lower window is
    // processed although it was not hit-tested.
    EXPECT_EQ(upper.processes, 1);
    EXPECT_EQ(lower.processes, 1);
    // Outside the upper window the lower one takes the mouse.
    h.Mouse(15, 15);
    EXPECT_EQ(h.Tick(), a->handle);
    EXPECT_EQ(lower.hitTests, 1);
}

TEST_F(InputRoutingTest, AHiddenWindowGetsOnlyProcessInactive) {
    RoutingProbe probe;
    Probe(3, probe);
    h.Mouse(5, 5);
    // 5,5 lies inside the hidden window, yet it does not claim the position. The two ticks account
    // for the two ProcessInactive calls.
    EXPECT_EQ(h.Tick(2), 0u);
    EXPECT_EQ(probe.inactive, 2);
    EXPECT_EQ(probe.hitTests, 0);
    EXPECT_EQ(probe.processes, 0);
}

TEST_F(InputRoutingTest, AModalWindowTakesEveryPositionBelowIt) {
    RoutingProbe below;
    Probe(1, below);
    CWndBase* modal = Create(4);
    h.Mouse(20, 20);  // over the lower window, far from the modal one
    EXPECT_EQ(h.Tick(), modal->handle);
    EXPECT_EQ(below.hitTests, 0);
    EXPECT_EQ(below.processes, 1);
}

TEST_F(InputRoutingTest, AModalPopupClosesOnAPressOutsideAndStaysOnAPressInside) {
    CWndBase* popup = Create(5);
    const WndHandle handle = popup->handle;
    // The popup covers 200,150 to 249,189, so this press is inside it and the later one at 20,20
    // is outside.
    h.Mouse(210, 160);
    h.Press();
    h.Tick();
    h.Release();
    EXPECT_NE(m().GetWnd(handle), nullptr);
    h.Mouse(20, 20);
    h.Press(1);  // a right press closes it as well
    h.Tick();
    EXPECT_EQ(m().GetWnd(handle), nullptr);
    EXPECT_EQ(m().modalCount, 0);
}

TEST_F(InputRoutingTest, ADisabledWindowHidesTheWindowsBelowFromTheMouse) {
    RoutingProbe below, disabled;
    Probe(1, below);
    CWndBase* top = Probe(6, disabled);
    h.Mouse(20, 20);
    // The disabled window is reported as the one under the mouse, but its content is not asked. It
    // blocks window 1, which has the same rectangle, without taking the hit test itself.
    EXPECT_EQ(h.Tick(), top->handle);
    EXPECT_EQ(disabled.hitTests, 0);
    EXPECT_EQ(below.hitTests, 0);
    EXPECT_EQ(below.processes, 1);
}

// SetUp leaves a drag in progress, so each test starts at the moment the user decides where to
// drop. Source and target share one notify, whose counters therefore cover both windows.
class DragRoutingTest : public InputRoutingTest {
protected:
    void SetUp() override {
        InputRoutingTest::SetUp();
        source = Create(7, &notify);
        target = Create(8, &notify);
        notify.record = {source->handle, 3, 0x4, 7, 42};
        // The target accepts the drag if the types are equal, here 3 and 3, and the sets share a
        // bit: 0x6 & 0x4 is 0x4. The tests break one condition at a time.
        target->dropType = 3;
        target->dropSet = 0x6;
        // Pick up.
        h.Mouse(20, 20);
        h.Press();
        h.Tick();
        h.Release();
        h.Tick();
        // Fatal, because without a running drag the tests that check for no drop would pass for
        // the wrong reason.
        ASSERT_EQ(m().drag.data, &notify.record);
        // The hover and drag events of the pick-up are dropped, so a test sees just the events it
        // causes.
        h.ClearEvents();
    }
    RoutingDragNotify notify;
    CWndBase* source = nullptr;
    CWndBase* target = nullptr;
};

TEST_F(DragRoutingTest, TheDragStateTokenResolvesInsideOnDragAndIsStaleTheNextTick) {
    EXPECT_TRUE(notify.stateResolvedInside);
    // SetUp ran another tick after OnDrag, and by now the token no longer resolves. A script that
    // kept it cannot reach the drag state later.
    EXPECT_EQ(GetScriptRefs().Resolve<CWndManager::DragState>(notify.lastStateToken, ScriptRefKind::DragState),
              nullptr);
}

TEST_F(DragRoutingTest, ARightPressCancelsTheDragAndReturnsMinusOne) {
    h.Mouse(110, 20);
    h.Press(1);
    // The pointer is over a target that would accept the drag, yet the right press wins. The tick
    // returns -1 in place of a window handle and does not even log a hover change.
    EXPECT_EQ(h.Tick(), static_cast<WndHandle>(-1));
    EXPECT_EQ(m().drag.data, nullptr);
    EXPECT_EQ(notify.drops, 0);
    EXPECT_EQ(h.EventNames(), "");
}

TEST_F(DragRoutingTest, ALeftPressOnEmptySpacePostsOnDropXToTheSource) {
    // The pick-up in SetUp may already have cleared the mouse state, so the test compares with a
    // count taken here and not with a fixed number.
    const int cleared = h.In().ClearMouseStateCalls();
    h.Mouse(300, 220);
    h.Press();
    EXPECT_EQ(h.Tick(), 0u);
    ASSERT_EQ(notify.dropXs, 1);
    // The source lost the hover (at once) and got OnDropX from the queue.
    EXPECT_EQ(h.EventNames(), "OnMoveOut OnDropX");
    const auto events = h.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].handle, source->handle);
    // p1 holds x in the high 16 bits and y in the low ones: 300 and 220 give 0x012C00DC.
    EXPECT_EQ(events[1].p1, (300u << 16) | 220u);
    EXPECT_EQ(m().drag.data, nullptr);
    EXPECT_EQ(h.In().ClearMouseStateCalls(), cleared + 1);
    // The drag record's token was transient.
    EXPECT_EQ(GetScriptRefs().Resolve<DragRecord>(notify.lastDropToken, ScriptRefKind::DragRecord), nullptr);
}

TEST_F(DragRoutingTest, APressOnATargetOfAnotherTypeDoesNothing) {
    target->dropType = 9;
    h.Mouse(110, 20);
    h.Press();
    EXPECT_EQ(h.Tick(), target->handle);
    EXPECT_EQ(notify.drops, 0);
    // A mismatch is not a cancel: the record stays attached, and the user can go on to another
    // target.
    EXPECT_EQ(m().drag.data, &notify.record);
    // A target of the type whose drop set shares no bit with the drag's does nothing either.
    target->dropType = 3;
    // The types agree again, but 0x1 & 0x4 is 0, so the set check alone refuses the drop.
    target->dropSet = 0x1;
    h.Release();
    h.Tick();
    h.Press();
    h.Tick();
    EXPECT_EQ(notify.drops, 0);
    EXPECT_EQ(m().drag.data, &notify.record);
}

TEST_F(DragRoutingTest, APressOnAnAcceptingTargetDropsAndEndsTheDrag) {
    h.Mouse(110, 20);
    h.Press();
    h.Tick();
    EXPECT_EQ(notify.drops, 1);
    EXPECT_EQ(m().drag.data, nullptr);
    const auto events = h.Events();
    ASSERT_FALSE(events.empty());
    bool sawDrop = false;
    // OnDrop is searched for by name because hover events may be logged around it, so its position
    // in the list is not fixed.
    for (const auto& e : events)
        if (e.name == "OnDrop") {
            sawDrop = true;
            EXPECT_EQ(e.handle, target->handle);
            EXPECT_EQ(e.p1, (110u << 16) | 20u);
        }
    EXPECT_TRUE(sawDrop);
}

TEST_F(DragRoutingTest, ATargetThatAcceptsAnyTypeButRefusesOwnDropsCancelsTheDrag) {
    target->dropType = -1;
    // The record now names the target's own definition as its origin, which makes this an own
    // drop. Here the press ends the drag, whereas a wrong type or set leaves it running.
    notify.record.sourceDefId = static_cast<uint32_t>(target->definitionId);
    h.Mouse(110, 20);
    h.Press();
    h.Tick();
    EXPECT_EQ(notify.drops, 0);
    EXPECT_EQ(m().drag.data, nullptr);
    // Accepting own drops, the same drag is dropped.
    target->acceptOwnDrops = 1;
    // The cancelled press cleared the drag, so the record is put back by hand in place of another
    // pick-up.
    m().drag.data = &notify.record;
    h.Release();
    h.Tick();
    h.Press();
    h.Tick();
    EXPECT_EQ(notify.drops, 1);
}

TEST_F(DragRoutingTest, AnOnDropHandlerThatDestroysTargetAndSourceRunsClean) {
    // In the script h is the window that got the event, here the target. The source's handle is
    // written into the text as a number, since the handler is not given it.
    h.SetEventAction("OnDrop", "harness_destroy(h) harness_destroy(" + std::to_string(source->handle) + ")");
    const WndHandle s = source->handle, t = target->handle;
    h.Mouse(110, 20);
    h.Press();
    h.Tick();
    h.Release();
    h.Tick();
    EXPECT_EQ(m().GetWnd(s), nullptr);
    EXPECT_EQ(m().GetWnd(t), nullptr);
    // The handler let the event through: the drop still ended the drag.
    EXPECT_EQ(m().drag.data, nullptr);
    EXPECT_EQ(notify.drops, 0) << "the notify of a destroyed window is not called";
}

TEST_F(InputRoutingTest, HoverPostsMoveInAndMoveOutAndLeavingAllWindowsFiresMoveOutAtOnce) {
    CWndBase* a = Create(7);
    CWndBase* b = Create(8);
    h.Mouse(20, 20);
    h.Tick();
    EXPECT_EQ(m().hoverWnd, a);
    h.Mouse(110, 20);
    h.Tick();
    EXPECT_EQ(m().hoverWnd, b);
    h.Mouse(300, 220);
    h.Tick();
    EXPECT_EQ(m().hoverWnd, nullptr);
    const auto events = h.Events();
    ASSERT_EQ(events.size(), 4u);
    // The first tick enters a, the second leaves a and enters b, and the third leaves b for empty
    // space. On a change the old window is told before the new one.
    EXPECT_EQ(h.EventNames(), "OnMoveIn OnMoveOut OnMoveIn OnMoveOut");
    EXPECT_EQ(events[0].handle, a->handle);
    EXPECT_EQ(events[1].handle, a->handle);
    EXPECT_EQ(events[2].handle, b->handle);
    EXPECT_EQ(events[3].handle, b->handle);
}

struct MoveEdgeCase {
    const char* name;
    // Pointer movement counted from x 70, with the window's left edge starting at 20.
    int mouseDx;
    int expectLeft;
    bool expectPointerSet;
};

// gtest finds this by name when it prints a parameter. Without it a failure would show the raw
// bytes of the struct.
void PrintTo(const MoveEdgeCase& c, std::ostream* os) { *os << c.name; }

class MoveEdgeTest : public InputRoutingTest, public ::testing::WithParamInterface<MoveEdgeCase> {};

TEST_P(MoveEdgeTest, AMovableWindowDraggedLeftStopsOrSnapsAtTheScreenEdge) {
    const MoveEdgeCase& c = GetParam();
    CWndBase* w = Create(9);
    CWndBase* child = m().GetWnd(w->children.at(0));
    ASSERT_EQ(w->left, 20);
    // The point lies on window 9 but outside its child, which covers 25,105 to 44,114. A press on
    // the child would not pick up the parent itself.
    h.Mouse(70, 130);
    h.Press();
    EXPECT_EQ(h.Tick(), w->handle);
    EXPECT_EQ(m().movingHandle, w->handle);
    h.Mouse(70 + c.mouseDx, 130);
    EXPECT_EQ(h.Tick(), w->handle);
    EXPECT_EQ(w->left, c.expectLeft);
    // Children are moved by the distance the window really went, after stopping or snapping, so
    // the child keeps its offset of 5.
    EXPECT_EQ(child->left, c.expectLeft + 5);
    // The pointer follows a jump: it keeps its place on the window.
    EXPECT_EQ(h.In().SetMousePosCalls(), c.expectPointerSet ? 1 : 0);
    // With -19 the left edge would be at 1 and snaps to 0, one pixel further than the mouse went.
    // The pointer is then put at 70 - 20 = 50, not left at 51.
    if (c.expectPointerSet) {
        EXPECT_EQ(h.In().X(), 70 + (c.expectLeft - 20));
    }
    // This follows the window, not the real pointer. With -30 the window stops after 20 pixels, so
    // 50 is stored while the pointer is at 40 and is not moved.
    EXPECT_EQ(m().lastMouseX, 70 + (c.expectLeft - 20));
    // Releasing ends the move.
    h.Release();
    h.Tick();
    EXPECT_EQ(m().movingHandle, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveEdgeTest,
                         ::testing::Values(MoveEdgeCase{"PastTheEdge", -30, 0, false},
                                           MoveEdgeCase{"ToOne", -19, 0, true},
                                           MoveEdgeCase{"ToSeven", -13, 0, true},
                                           MoveEdgeCase{"ToEight", -12, 8, false},
                                           MoveEdgeCase{"Right", 10, 30, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WndMoveClamped, EachEdgeStopsAtItsBoundOrJumpsWithinTheSnapDistance) {
    struct Case {
        int left, top, w, h, dx, dy, wantDx, wantDy;
        bool snapped;
    };
    // The bounds are inclusive, as are the window edges: a width of 50 from left 20 gives a right
    // edge of 69. That is why right and bottom are set with - 1 below.
    const WndRect bounds{0, 0, 319, 239};
    const Case cases[] = {
        {20, 20, 50, 50, -25, 0, -20, 0, false},    // past the left bound
        {20, 20, 50, 50, -15, 0, -20, 0, true},     // to 5: jumps
        {20, 20, 50, 50, -12, 0, -12, 0, false},    // to 8: stays
        {260, 20, 50, 50, 20, 0, 10, 0, false},     // past the right bound (right edge 309 -> 319)
        {260, 20, 50, 50, 5, 0, 10, 0, true},       // right edge 314 lies within 8 of 319
        {260, 20, 50, 50, 2, 0, 2, 0, false},       // right edge 311 is 8 away: stays
        {20, 5, 50, 50, 0, -3, 0, -5, true},        // top to 2: jumps
        {20, 180, 50, 50, 0, 5, 0, 10, true},       // bottom 234 jumps to 239
        {-10, 20, 50, 50, -5, 0, 0, 0, false},      // already past the bound: not pushed back
    };
    for (const Case& c : cases) {
        CWndBase w;
        w.left = c.left;
        w.top = c.top;
        w.right = c.left + c.w - 1;
        w.bottom = c.top + c.h - 1;
        int dx = c.dx, dy = c.dy;
        // dx and dy go in as the wanted distance and come back as the distance moved. The result
        // is true for a jump to an edge and false for a plain stop at it. A gap of 7 would jump
        // and one of 8 does not.
        const bool snapped = CWndManager::MoveClamped(w, &dx, &dy, bounds, 8);
        EXPECT_EQ(dx, c.wantDx) << c.left << " " << c.dx;
        EXPECT_EQ(dy, c.wantDy) << c.top << " " << c.dy;
        EXPECT_EQ(snapped, c.snapped) << c.left << "," << c.top << " by " << c.dx << "," << c.dy;
        // The call also moves the window itself, by the corrected distance and not by the one
        // asked for.
        EXPECT_EQ(w.left, c.left + c.wantDx);
    }
}

TEST_F(InputRoutingTest, AnOnCloseThatReturnsOneDestroysItsWindowAndZeroKeepsIt) {
    CWndBase* a = Create(7);
    CWndBase* b = Create(8);
    const WndHandle ha = a->handle, hb = b->handle;
    // Posting just queues the event, and the tick delivers it. The logging handler answers 1
    // unless told otherwise, and that answer lets the close destroy the window.
    m().PostEvent(ha, kWndEvClose, 0, 0);
    h.Tick();
    EXPECT_EQ(m().GetWnd(ha), nullptr);
    h.SetEventResult("OnClose", 0);
    m().PostEvent(hb, kWndEvClose, 0, 0);
    h.Tick();
    EXPECT_NE(m().GetWnd(hb), nullptr);
}

TEST_F(InputRoutingTest, ALeftPressOnALowerWindowsControlBringsItsTopLevelWindowToTheFront) {
    CWndBase* lower = Create(11);
    CWndBase* control = m().GetWnd(lower->children.at(0));
    CWndBase* upper = Create(2);
    upper->MoveTo(0, 0);  // away from the control
    ASSERT_EQ(m().Top()->previous, upper);
    // Window 12 sits at 10,10 inside window 11, so its top left corner is at 160,110 on the
    // screen.
    h.Mouse(control->left + 2, control->top + 2);
    h.Press();
    EXPECT_EQ(h.Tick(), control->handle);
    EXPECT_EQ(m().focusHandle, control->handle);
    // The top-level window and its control are above the other window now.
    EXPECT_EQ(m().Top()->previous, control);
    EXPECT_EQ(control->previous, lower);
    // With a modal window (here at the bottom, so that the control still gets the press)
    // nothing is reordered.
    h.Release();
    h.Tick();
    m().SendToBottom(Create(4)->handle);
    // The first press left window 11 in front, so the starting order has to be set up again before
    // the second press can show that nothing moves.
    m().BringToFront(upper->handle);
    ASSERT_EQ(m().Top()->previous, upper);
    h.Press();
    EXPECT_EQ(h.Tick(), control->handle);
    EXPECT_EQ(m().Top()->previous, upper);
}

TEST_F(InputRoutingTest, TheFocusFollowsALeftPressAndPostsOnFocusToBothWindows) {
    CWndBase* a = Create(7);
    CWndBase* b = Create(8);
    h.Mouse(20, 20);
    h.Press();
    h.Tick();
    h.Release();
    h.Mouse(110, 20);
    h.Press();
    h.Tick();
    std::string focus;
    // Writes each OnFocus as window:p1, with 1 for a and 2 for b. A p1 of 1 means focus gained and
    // 0 means focus lost, so the second press reads 1:0 and then 2:1.
    for (const auto& e : h.Events())
        if (e.name == "OnFocus")
            focus += std::to_string(e.handle == a->handle ? 1 : e.handle == b->handle ? 2 : 0) + ":" +
                     std::to_string(e.p1) + " ";
    EXPECT_EQ(focus, "1:1 1:0 2:1 ");
    EXPECT_EQ(m().focusHandle, b->handle);
}

TEST_F(InputRoutingTest, TabReturnsZeroAndRoutesNothingElseThatTick) {
    RoutingProbe probe;
    Probe(1, probe);
    h.Mouse(20, 20);
    h.Tab();
    EXPECT_EQ(h.Tick(), 0u);
    EXPECT_EQ(probe.hitTests, 0);
    // Not even Process runs: the tick ends before the walk, although the mouse is over window 1.
    EXPECT_EQ(probe.processes, 0);
}

TEST_F(InputRoutingTest, HelpModeSendsOnHelpToTheTopmostWindowUnderTheMouseAndEnds) {
    Create(1);
    CWndBase* upper = Create(2);
    m().SetHelpMode(true);
    h.Mouse(60, 50);
    h.Tick();  // no press: nothing
    // While help mode waits for a press, hover is not followed either, so no OnMoveIn is logged.
    EXPECT_EQ(h.EventNames(), "");
    h.Press();
    EXPECT_EQ(h.Tick(), upper->handle);
    const auto events = h.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "OnHelp");
    EXPECT_EQ(events[0].handle, upper->handle);
    // p1 carries the definition id of the window, here 2, so a help handler can choose its text by
    // id.
    EXPECT_EQ(events[0].p1, 2u);
    EXPECT_EQ(m().helpMode, 0);
    // A right press ends help mode without an event.
    m().SetHelpMode(true);
    h.Release();
    h.Press(1);
    EXPECT_EQ(h.Tick(), 0u);
    EXPECT_EQ(m().helpMode, 0);
    EXPECT_EQ(h.Events().size(), 1u);
}

TEST_F(InputRoutingTest, TheCapturedWalkHitTestsOnlyTheCaptureWindow) {
    RoutingProbe lower, upper;
    CWndBase* a = Probe(1, lower);
    Probe(2, upper);
    // Set directly, without a press. Window 2 lies on top at this point but is not asked; it is
    // still processed.
    m().captureHandle = a->handle;
    h.Mouse(60, 50);  // over both
    h.Press();
    EXPECT_EQ(h.Tick(), a->handle);
    EXPECT_EQ(lower.hitTests, 1);
    EXPECT_EQ(upper.hitTests, 0);
    EXPECT_EQ(upper.processes, 1);
    EXPECT_EQ(m().hoverWnd, a);
    EXPECT_EQ(h.EventNames(), "") << "the capture window becomes the hover window without events";
}

// ---- the Lua step of FireEvent ----

struct RoutingCountingNotify : IWndNotify {
    int calls = 0;
    // The comma expression counts the call and then answers 1.
    int OnNotify(CWndBase*, int, int, uint32_t, uint32_t) override { return ++calls, 1; }
};

TEST_F(InputRoutingTest, ALuaHandlerReturningZeroKeepsTheNotifyFromTheEvent) {
    RoutingCountingNotify notify;
    CWndBase* w = Create(7, &notify);
    h.SetEventResult("OnCommand", 0);
    // The Lua handler runs before the notify, and its 0 becomes the result of FireEvent. Both
    // calls are logged, the refused one too, because the handler itself ran each time.
    EXPECT_EQ(w->FireEvent(kWndEvCommand, 1, 2), 0);
    EXPECT_EQ(notify.calls, 0);
    h.SetEventResult("OnCommand", 1);
    EXPECT_EQ(w->FireEvent(kWndEvCommand, 1, 2), 1);
    EXPECT_EQ(notify.calls, 1);
    const auto events = h.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].defId, 7);
    EXPECT_EQ(events[1].p1, 1u);
    EXPECT_EQ(events[1].p2, 2u);
}

TEST_F(InputRoutingTest, AWindowWhoseNotifyIsTheGlobalLuaNotifyGetsItsHandlerOnce) {
    CWndBase* w = Create(7, luawnd::GetWndNotify());
    EXPECT_EQ(w->FireEvent(kWndEvCommand, 0, 0), 1);
    // The window names an OnCommand handler and its notify would call that same handler. FireEvent
    // must run it through one of the two ways, or each event would be logged twice.
    EXPECT_EQ(h.Events().size(), 1u);
    h.SetEventResult("OnCommand", 0);
    EXPECT_EQ(w->FireEvent(kWndEvCommand, 0, 0), 0);
    EXPECT_EQ(h.Events().size(), 2u);
    // No handler named: the notify answers 1 without calling Lua.
    EXPECT_EQ(luawnd::GetWndNotify()->OnNotify(w, 10003, 7, 0, 0), 1);
    EXPECT_EQ(luawnd::GetWndNotify()->OnNotify(nullptr, kWndEvCommand, 7, 0, 0), 1);
}

TEST_F(InputRoutingTest, TheItemLockModeSeesEveryEventFirst) {
    struct Lock : UiGameServices {
        int filtered = 0;
        WndHandle released = 0;
        // The count goes up just for kWndEvCommand, because && skips the increment for other
        // events. The incremented value is not zero, so the filter answers true and the event is
        // swallowed.
        bool ItemLockFilter(CWndBase*, int event) override { return event == kWndEvCommand && ++filtered; }
        void ItemLockRelease(WndHandle handle) override { released = handle; }
    } lock;
    SetUiGameServices(&lock);
    CWndBase* w = Create(7);
    EXPECT_EQ(w->FireEvent(kWndEvCommand, 0, 0), 0);
    EXPECT_EQ(lock.filtered, 1);
    // The filter comes before the Lua step, so a swallowed event leaves nothing in the log.
    EXPECT_EQ(h.Events().size(), 0u);
    EXPECT_EQ(w->FireEvent(kWndEvEnter, 0, 0), 1);
    const WndHandle handle = w->handle;
    m().DestroyWnd(handle);
    // Destroying a window reports its handle to the services, so that a lock held for it can be
    // let go.
    EXPECT_EQ(lock.released, handle);
    // The services object lives on this test's stack, so the global pointer has to be cleared
    // before the test returns.
    SetUiGameServices(nullptr);
}

TEST_F(InputRoutingTest, OnUpdateHandlersThatDestroyWindowsDuringTheWalkRunClean) {
    const std::string xml = R"(<root>
  <window id="20" class="1" style="1" range="0,0,100,100" OnUpdate="LogOnUpdate"><child>21</child><child>22</child></window>
  <window id="21" class="1" style="1" range="0,0,10,10" OnUpdate="LogOnUpdate"/>
  <window id="22" class="1" style="1" range="20,0,10,10" OnUpdate="LogOnUpdate"/>
  <window id="23" class="1" style="1" range="0,0,100,100" OnUpdate="LogOnUpdate"/>
</root>)";
    // A second file is loaded on top of the one from SetUp. Its ids 20 to 23 do not collide with 1
    // to 12 there.
    ASSERT_TRUE(h.LoadXml("setting\\update.xml", xml));
    CWndBase* below = Create(23);
    CWndBase* parent = Create(20);
    const WndHandle hb = below->handle, hp = parent->handle;
    // Children are created from the last to the first, so c1 is window 22 and c2 is window 21.
    // From the top the walk meets 21, 22, 20 and 23.
    const WndHandle c1 = parent->children.at(0), c2 = parent->children.at(1);
    // The first child destroys itself and the window below, the second its parent (and so
    // itself); the parent and the window below are gone before their turns.
    h.SetEventAction("OnUpdate", "if id == 21 then harness_destroy(h) harness_destroy(" + std::to_string(hb) +
                                     ") end if id == 22 then harness_destroy(" + std::to_string(hp) + ") end");
    // 5,5 lies on window 21, so the press goes to a window that destroys itself in the same tick.
    h.Mouse(5, 5);
    h.Press();
    h.Tick();
    for (WndHandle x : {hb, hp, c1, c2}) EXPECT_EQ(m().GetWnd(x), nullptr);
    EXPECT_EQ(m().UsedSlots(), 0);
    // Runs the walk once more with every window gone, so that a leftover pointer to one of them
    // would be used here.
    h.Tick();
}

}  // namespace

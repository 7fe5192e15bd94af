// Keyboard focus and pad navigation: the first focus target, Tab among siblings and top-level
// windows, the next focus target when the focus window is destroyed, and FindNeighbour over a
// table of layouts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_focus.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/ui/harness/ui_harness.h"

using ui_harness::UiHarness;

namespace {

// Each group of windows serves its own tests. Style 1 is a visible window, 33 a visible Tab stop,
// 9 a modal one and 0 a hidden one. Windows 30 and 35 hold siblings for Tab, 40 to 43 are
// top-level windows, and 50 with its children, 416 and 432 have ids that count as focus targets.
// Windows 60, 70 and 71 are moved about by the neighbour tests.
const char kFocusXml[] = R"(<root>
  <window id="30" class="1" style="1" range="0,0,200,100"><child>31</child><child>32</child><child>33</child><child>34</child></window>
  <window id="31" class="1" style="33" range="10,10,20,10"/>
  <window id="32" class="1" style="1" range="40,10,20,10"/>
  <window id="33" class="1" style="33" range="70,10,20,10"/>
  <window id="34" class="1" style="33" range="100,10,20,10"/>
  <window id="35" class="1" style="1" range="0,0,100,100"><child>36</child><child>37</child></window>
  <window id="36" class="1" style="33" range="10,10,20,10"/>
  <window id="37" class="1" style="1" range="40,10,20,10"/>
  <window id="40" class="1" style="33" range="0,0,20,20"/>
  <window id="41" class="1" style="33" range="0,0,20,20"/>
  <window id="42" class="1" style="9" range="0,0,20,20"/>
  <window id="43" class="1" style="33" range="0,0,20,20"/>
  <window id="50" class="1" style="1" range="0,0,200,100"><child>246</child><child>295</child><child>306</child></window>
  <window id="246" class="1" style="1" range="10,10,20,10"/>
  <window id="295" class="1" style="0" range="40,10,20,10"/>
  <window id="306" class="1" style="1" range="70,10,20,10"/>
  <window id="416" class="1" style="1" range="0,0,20,20"/>
  <window id="432" class="1" style="1" range="0,0,20,20"/>
  <window id="60" class="1" style="1" range="0,0,300,200"><child>61</child><child>62</child><child>63</child><child>64</child></window>
  <window id="61" class="1" style="1" range="0,0,20,20"/>
  <window id="62" class="1" style="1" range="0,0,20,20"/>
  <window id="63" class="1" style="1" range="0,0,20,20"/>
  <window id="64" class="1" style="1" range="0,0,20,20"/>
  <window id="70" class="1" style="1" range="0,0,20,20"/>
  <window id="71" class="1" style="1" range="0,0,300,200"><child>72</child></window>
  <window id="72" class="1" style="1" range="0,0,20,20"/>
</root>)";

class FocusTest : public ::testing::Test {
protected:
    // A failed assertion in SetUp makes the framework skip the test body, so no test runs on a
    // missing layout.
    void SetUp() override { ASSERT_TRUE(h.LoadXml("setting\\focus.xml", kFocusXml)); }
    CWndManagerEx& m() { return h.Wnd(); }
    // The check is an EXPECT because the fatal ASSERT form can only be used in functions returning
    // void; callers still get the null.
    CWndBase* Create(int id) {
        CWndBase* w = m().CreateWnd(id, 0, 0, nullptr, 0);
        EXPECT_NE(w, nullptr);
        return w;
    }
    CWndBase* Child(CWndBase* parent, int id) { return m().FindChild(parent->handle, id); }
    // Tests compare definition ids, as handles are only known at run time. The result is 0 both
    // without a focus and when the handle no longer leads to a window.
    int FocusId() {
        CWndBase* w = m().GetWnd(m().focusHandle);
        return w ? w->definitionId : 0;
    }
    UiHarness h;
};

TEST(FocusTargets, TheTableHolds106DistinctIds) {
    int count = 0;
    const int32_t* ids = FocusTargetIds(&count);
    // This one is fatal since the count bounds the loops below, which compare each pair of ids
    // once.
    ASSERT_EQ(count, 106);
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j) EXPECT_NE(ids[i], ids[j]);
    EXPECT_TRUE(IsFocusTargetId(246));
    EXPECT_TRUE(IsFocusTargetId(25106));
    // The neighbour of a listed id is refused, so membership is a matter of exact ids and not of a
    // range.
    EXPECT_FALSE(IsFocusTargetId(247));
}

TEST_F(FocusTest, TabAmongSiblingsWrapsFromTheLastTabStopToTheFirst) {
    CWndBase* group = Create(30);
    m().focusHandle = Child(group, 33)->handle;
    // Window 32 is no Tab stop and is passed over between 31 and 33. The last entry repeats 34 to
    // show that the round continues after the wrap.
    const std::vector<int> expected = {34, 31, 33, 34};
    for (int id : expected) {
        h.Tab();
        EXPECT_EQ(h.Tick(), 0u);
        EXPECT_EQ(FocusId(), id);
    }
}

TEST_F(FocusTest, AGroupWithoutAnotherTabStopKeepsTheFocus) {
    CWndBase* group = Create(35);
    // Window 36 is the only Tab stop of its group, as 37 lacks the style, so the search comes
    // round without finding another.
    m().focusHandle = Child(group, 36)->handle;
    h.Tab();
    h.Tick();
    EXPECT_EQ(FocusId(), 36);
}

TEST_F(FocusTest, TabFromATopLevelWindowGoesToTheNextTabStopBelowAndStopsAtAModalWindow) {
    // Each new window goes on top of the earlier ones, so they are created from the bottom up.
    Create(43);
    Create(42);
    Create(41);
    Create(40);  // top-down: 40, 41, 42 (modal), 43
    // Without a focus window the first Tab stop from the top takes it.
    h.Tab();
    h.Tick();
    EXPECT_EQ(FocusId(), 40);
    h.Tab();
    h.Tick();
    EXPECT_EQ(FocusId(), 41);
    h.Tab();
    h.Tick();
    // Window 43 is a Tab stop too, but it lies below the modal 42 and must not be reached, nor may
    // the search wrap back to 40.
    EXPECT_EQ(FocusId(), 41) << "the modal window below ends the search";
}

TEST_F(FocusTest, CreatingAWindowFocusesItsFirstVisibleFocusTarget) {
    CWndBase* w = Create(50);
    EXPECT_EQ(FocusId(), 246);
    // Shown again, a hidden focus target becomes the focus when it is the first one.
    m().focusHandle = 0;
    // The first target is hidden before the second is shown; otherwise 246 would still be the
    // first visible one when 295 appears.
    Child(w, 246)->Show(false);
    Child(w, 295)->Show(true);
    EXPECT_EQ(FocusId(), 295);
}

TEST_F(FocusTest, DestroyingTheFocusWindowPassesTheFocusToTheNextVisibleFocusTargetSibling) {
    CWndBase* w = Create(50);
    ASSERT_EQ(FocusId(), 246);
    // Siblings are tried after the destroyed window: 295 comes next but has style 0, so 306 gets
    // the focus.
    m().DestroyWnd(Child(w, 246)->handle);
    EXPECT_EQ(FocusId(), 306) << "the hidden 295 is passed over";
    m().DestroyWnd(Child(w, 306)->handle);
    EXPECT_EQ(m().focusHandle, 0u) << "no visible focus target is left";
}

TEST_F(FocusTest, DestroyingAFocusedTopLevelWindowPassesTheFocusBelow) {
    // The lower window is created first. Both have focus target ids, so each takes the focus on
    // creation and the upper one ends up with it.
    CWndBase* lower = Create(432);
    CWndBase* upper = Create(416);
    EXPECT_EQ(m().focusHandle, upper->handle);
    m().DestroyWnd(upper->handle);
    EXPECT_EQ(m().focusHandle, lower->handle);
}

TEST_F(FocusTest, FocusChangesArePostedAsOnFocusOnTheNextTick) {
    h.StartEventLog();
    // The start tag is left open after the range so that the logging handlers can be added as
    // attributes before it is closed.
    const std::string xml = R"(<root><window id="2500" class="1" style="1" range="0,0,10,10")" +
                            UiHarness::LogHandlers() + R"(/></root>)";
    ASSERT_TRUE(h.LoadXml("setting\\focus2.xml", xml));
    CWndBase* w = Create(2500);
    EXPECT_EQ(m().focusHandle, w->handle);
    // The pointer is put well outside the 10 by 10 window, so that the focus change can be the
    // only event it receives.
    h.Mouse(200, 200);
    h.Tick();
    const auto events = h.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "OnFocus");
    EXPECT_EQ(events[0].p1, 1u);
}

// ---- FindNeighbour ----

struct NeighbourPlace {
    int id, x, y, w, h;
};

struct NeighbourCase {
    const char* name;
    int direction;  // 0 up, 1 down, 2 left, 3 right
    int mouseX, mouseY;
    std::vector<NeighbourPlace> places;  // the first is the window under the mouse
    // Hiding happens after all windows are registered, so the case tests that a registered control
    // is skipped because of its parent.
    int hiddenContainer;                 // a container hidden before the search (0: none)
    int expected;                        // 0: none
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const NeighbourCase& c, std::ostream* os) { *os << c.name; }

// FocusTest already derives from the framework's test class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class FindNeighbourTest : public FocusTest, public ::testing::WithParamInterface<NeighbourCase> {};

TEST_P(FindNeighbourTest, PicksTheExpectedWindow) {
    const NeighbourCase& c = GetParam();
    CWndBase* other = Create(71);
    Create(70);
    CWndBase* panel = Create(60);
    for (const NeighbourPlace& p : c.places) {
        // The search starts at 0 and not at one parent, because a case may place children of 60 or
        // 71 as well as the top-level 70.
        CWndBase* w = m().FindChild(0, p.id);
        ASSERT_NE(w, nullptr) << p.id;
        // Windows 60 and 71 stand at 0,0, so a child's coordinates are the same relative to its
        // parent and to the screen.
        w->MoveTo(p.x, p.y);
        w->Resize(p.w, p.h);
        w->classCode = kWndKindButton;
        // Only windows listed in the case are registered, so the others, left at their layout
        // position, do not take part as candidates.
        m().AddNavigable(w);
    }
    if (c.hiddenContainer == 71) other->Show(false);
    (void)panel;
    // The window under the mouse is set by hand, since no tick runs here to find it from the
    // pointer.
    m().hitHandle = m().FindChild(0, c.places.front().id)->handle;
    CWndBase* found = m().FindNeighbour(c.mouseX, c.mouseY, c.direction);
    EXPECT_EQ(found ? found->definitionId : 0, c.expected);
}

// Direction is judged from centre to centre. In the one-pixel case window 61 has its centre at x =
// 20 and 62 at 16 + 5 = 21, which is not enough; at 17 the centre is 22 and 62 wins, although the
// mouse at 10 is left of both. In the widening case the panel's 62 has its centre 190 pixels from
// the mouse, so the search goes on to 70, which is 90 away.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FindNeighbourTest,
    ::testing::Values(
        NeighbourCase{"NearestToTheRight", 3, 20, 60,
                      {{61, 10, 50, 20, 20}, {62, 40, 50, 20, 20}, {63, 80, 50, 20, 20}, {64, 40, 80, 20, 20}},
                      0, 62},
        // A centre one pixel to the right is not to the right: the farther window wins.
        NeighbourCase{"CentreOnePixelRightIsNotRight", 3, 10, 60,
                      {{61, 10, 50, 20, 20}, {62, 16, 72, 10, 10}, {63, 40, 50, 20, 20}}, 0, 63},
        NeighbourCase{"CentreTwoPixelsRightIsRight", 3, 10, 60,
                      {{61, 10, 50, 20, 20}, {62, 17, 72, 10, 10}, {63, 40, 50, 20, 20}}, 0, 62},
        // Nothing in the panel lies within 64 by both scores: every navigable window counts,
        // by the point score alone.
        NeighbourCase{"WidensWhenNothingIsWithin64", 3, 20, 60,
                      {{61, 10, 50, 20, 20}, {62, 200, 50, 20, 20}, {70, 100, 50, 20, 20}}, 0, 70},
        NeighbourCase{"ControlsOfAHiddenParentAreSkipped", 3, 20, 60,
                      {{61, 10, 50, 20, 20}, {63, 200, 50, 20, 20}, {72, 40, 50, 20, 20}}, 71, 63},
        NeighbourCase{"VisibleParentsControlsCount", 3, 20, 60,
                      {{61, 10, 50, 20, 20}, {63, 200, 50, 20, 20}, {72, 40, 50, 20, 20}}, 0, 72},
        NeighbourCase{"Left", 2, 110, 60,
                      {{61, 100, 50, 20, 20}, {62, 60, 50, 20, 20}, {63, 20, 50, 20, 20}}, 0, 62},
        NeighbourCase{"DownPrefersTheWindowInLine", 1, 20, 60,
                      {{61, 10, 50, 20, 20}, {62, 10, 90, 20, 20}, {63, 40, 90, 20, 20}}, 0, 62},
        NeighbourCase{"UpFindsNothing", 0, 20, 60, {{61, 10, 50, 20, 20}, {62, 10, 90, 20, 20}}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The window base class: kinds, geometry, visibility and state, backgrounds, radio groups and
// the custom window.
#include <gtest/gtest.h>

#include <memory>

#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/clock.h"
#include "tests/client/ui/harness/ui_harness.h"

using ui_harness::UiHarness;

namespace {

// Creates windows from the definitions below through the window manager and checks the fields, hit
// tests and painter lines that result. Each fixture test starts with a fresh harness that has
// loaded this table; CreateWnd then turns a definition id into a window, under a parent when a
// parent handle is given. Ranges are x, y, width, height, so expected coordinates can be worked
// out from here. Several tests change a parent and look at the windows below it. The last ones
// attach objects owned by the test, where it matters which side dies first.
const char kBaseWindows[] = R"(<root>
  <window id="1" class="1" style="1" range="100,50,80,60"/>
  <window id="2" class="1" style="1" range="10,20,30,40"/>
  <window id="3" class="1" style="1" range="0,0,20,10" bcolor="3"/>
  <window id="4" class="1" style="1" range="0,0,20,10" bcolor="4"/>
  <window id="5" class="1" style="1" range="0,0,20,10" bcolor="5"/>
  <window id="6" class="12" style="1" range="10,10,20,20"/>
  <window id="510" class="1" style="3" range="0,0,5,5"/>
  <window id="8" class="1" style="1" range="0,0,50,50" fillrange="5,6,7,8" workrange="1,2,3,4"/>
  <color id="3" normal="8,16,24,0"/>
  <color id="4" normal="255,255,255,255"/>
  <color id="5" normal="255,255,255,128"/>
</root>)";

class WndBaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.LoadXml("setting\\base.xml", kBaseWindows)); }
    CWndManagerEx& m() { return h.Wnd(); }
    UiHarness h;
};

// Asking for 9 matches on the low byte, and 0x109 & 0xFF is 9. The reverse does not hold: asking
// for 0x109 compares the whole code, so a plain 9 fails.
TEST(WndBaseKinds, IsKindByLowByteOrWholeKind) {
    CWndBase list, gameList;
    list.classCode = 9;
    gameList.classCode = 0x109;
    EXPECT_TRUE(gameList.IsKind(9));
    EXPECT_TRUE(gameList.IsKind(0x109));
    EXPECT_FALSE(list.IsKind(0x109));
    EXPECT_TRUE(list.IsKind(9));
    const CBaseClass& base = gameList;
    EXPECT_TRUE(base.IsKindOf(9)) << "the shared kind test of the first base";
}

TEST_F(WndBaseTest, ChildIsPlacedAtParentPlusContentOffsetPlusItsOwn) {
    CWndBase* parent = m().CreateWnd(1, 0, 0, nullptr, 0);
    ASSERT_NE(parent, nullptr);
    parent->contentOffsetX = 4;
    parent->contentOffsetY = 20;
    CWndBase* child = m().CreateWnd(2, parent->handle, 0, nullptr, 0);
    ASSERT_NE(child, nullptr);
    // 100 + 4 + 10 and 50 + 20 + 20. Right and bottom are the last pixels inside, so 114 + 30 - 1
    // = 143 and 90 + 40 - 1 = 129.
    EXPECT_EQ(child->left, 114);
    EXPECT_EQ(child->top, 90);
    EXPECT_EQ(child->right, 143);
    EXPECT_EQ(child->bottom, 129);
    int cx = 0, cy = 0;
    child->GetCenter(&cx, &cy);
    EXPECT_EQ(cx, 129);
    EXPECT_EQ(cy, 110);
    parent->Offset(1, 2);
    EXPECT_EQ(child->left, 115);
    EXPECT_EQ(child->top, 92);
    EXPECT_EQ(child->GetAncestor(1), parent->handle);
    // Asking for more levels than there are stops at the topmost window, while a window without a
    // parent answers 0.
    EXPECT_EQ(child->GetAncestor(5), parent->handle);
    EXPECT_EQ(parent->GetAncestor(1), 0u);
}

TEST_F(WndBaseTest, RangesAndResize) {
    CWndBase* w = m().CreateWnd(8, 0, 0, nullptr, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fillX, 5);
    EXPECT_EQ(w->fillHeight, 8);
    EXPECT_EQ(w->workWidth, 3);
    w->Resize(60, 40);
    EXPECT_EQ(w->right, 59);
    EXPECT_EQ(w->bottom, 39);
    // The width grew by 10 and the height shrank by 10, and both inner ranges take the same
    // change: 7 + 10, 8 - 10, 3 + 10, 4 - 10. Nothing is clamped, so a height can turn negative.
    EXPECT_EQ(w->fillWidth, 17);
    EXPECT_EQ(w->fillHeight, -2);
    EXPECT_EQ(w->workWidth, 13);
    EXPECT_EQ(w->workHeight, -6);
    CWndBase* plain = m().CreateWnd(2, 0, 0, nullptr, 0);
    // Without the two attributes both ranges span the whole window.
    EXPECT_EQ(plain->fillWidth, 30);
    EXPECT_EQ(plain->workHeight, 40);
}

TEST_F(WndBaseTest, BackgroundAlphaZeroSolidAndHalf) {
    struct Case {
        int def;
        const char* log;
    } cases[] = {
        {3, ""},
        {4, "fill 0,0 20x10 c=FFFF layer 4000\n"},
        {5, "half 0,0 20x10 c=FFFF layer 4000\n"},
    };
    for (const Case& c : cases) {
        CWndBase* w = m().CreateWnd(c.def, 0, 0, nullptr, 0);
        ASSERT_NE(w, nullptr);
        h.Log().Clear();
        h.Frame();
        EXPECT_EQ(h.Log().Text(), c.log) << c.def;
        // Gone before the next case, or its background would show up in that case's log.
        m().DestroyWnd(w->handle);
    }
    // RGB565 of (r, g, b): r >> 3, g & 0xFC, b >> 3.
    CWndBase* w = m().CreateWnd(2, 0, 0, nullptr, 0);
    // The parts are 2, 0x34 and 0x0A; packed as 2 << 11 | 0x34 << 3 | 0x0A they give 0x11AA.
    w->SetBgColorRGB(0x12, 0x34, 0x56, 255);
    h.Log().Clear();
    h.Frame();
    EXPECT_EQ(h.Log().Text(), "fill 10,20 30x40 c=11AA layer 4000\n");
    EXPECT_EQ(h.At(10, 20), 0x11AA);
    w->SetBgColor(0);
    EXPECT_EQ(w->ownsBackground, 0);
    h.Log().Clear();
    h.Frame();
    EXPECT_EQ(h.Log().Text(), "");
}

TEST_F(WndBaseTest, EnableAndShowRules) {
    CWndBase* w = m().CreateWnd(1, 0, 0, nullptr, 0);
    ASSERT_NE(w, nullptr);
    struct Case {
        int from;
        bool enable;
        int to;
    } cases[] = {{1, true, 0}, {2, true, 0}, {0, true, 0}, {0, false, 3}, {3, false, 3}, {3, true, 0}};
    // The start state is written directly; enabling leads to 0 and disabling to 3 from each one
    // tried.
    for (const Case& c : cases) {
        w->state = c.from;
        w->Enable(c.enable);
        EXPECT_EQ(w->state, c.to) << c.from << " " << c.enable;
        EXPECT_EQ(w->enabled, c.enable ? 1 : 0);
    }
    // Style 0x2 starts disabled, without 0x1 hidden; a navigable kind joins the navigable windows
    // only while visible and enabled.
    CWndBase* button = m().CreateWnd(510, 0, 0, nullptr, 0);  // navigable by its id
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->enabled, 0);
    EXPECT_EQ(button->state, 3);
    EXPECT_EQ(m().navigableWindows.count(button->handle), 0u);
    button->Enable(true);
    EXPECT_EQ(m().navigableWindows.count(button->handle), 1u);
    EXPECT_EQ(m().lastNavigableHandle, button->handle);
    m().captureHandle = button->handle;
    button->Show(false);
    EXPECT_EQ(m().captureHandle, 0u) << "hiding releases the capture";
    EXPECT_EQ(m().navigableWindows.count(button->handle), 0u);
    // Cleared by hand, so the 2 below can only come from Show(true).
    button->runState = 0;
    button->Show(true);
    EXPECT_EQ(button->runState, 2);
    EXPECT_EQ(m().navigableWindows.count(button->handle), 1u);
    // Destroying a window that is still listed has to take its handle out, or the set would name a
    // window that no longer exists.
    m().DestroyWnd(button->handle);
    EXPECT_TRUE(m().navigableWindows.empty());
}

TEST_F(WndBaseTest, AncestorQueriesAndRunState) {
    CWndBase* parent = m().CreateWnd(1, 0, 0, nullptr, 0);
    CWndBase* child = m().CreateWnd(2, parent->handle, 0, nullptr, 0);
    CWndBase* grandchild = m().CreateWnd(2, child->handle, 0, nullptr, 0);
    EXPECT_FALSE(grandchild->HasHiddenAncestor());
    // Hiding an ancestor counts as blocking too, while disabling one only blocks, which is where
    // the two queries part.
    parent->Show(false);
    EXPECT_TRUE(grandchild->HasHiddenAncestor());
    EXPECT_TRUE(grandchild->HasBlockedAncestor());
    parent->Show(true);
    child->Enable(false);
    EXPECT_FALSE(grandchild->HasHiddenAncestor());
    EXPECT_TRUE(grandchild->HasBlockedAncestor());
    EXPECT_FALSE(grandchild->HasModalAncestor());
    parent->style |= kWndStyleModal;
    EXPECT_TRUE(grandchild->HasModalAncestor());
    parent->runState = 5;
    // The value was stored on the root alone, so the grandchild finds it by looking upwards. Plane
    // and clip rectangle go the other way: setting them on the root writes them into the windows
    // below.
    EXPECT_EQ(grandchild->GetRunState(), 5);
    parent->SetPlane(4010);
    EXPECT_EQ(grandchild->plane, 4010);
    parent->SetClipping(1, 2, 3, 4);
    EXPECT_EQ(grandchild->clipHeight, 4);
    EXPECT_FALSE(grandchild->IsPointInside(121, 80)) << "outside the clip rectangle";
    parent->SetClipping(0, 0, 0, 0);
    // The grandchild starts at 100 + 10 + 10 = 120 and 50 + 20 + 20 = 90, so this point is on its
    // top row. An all-zero clip rectangle means no clipping.
    EXPECT_TRUE(grandchild->IsPointInside(121, 90));
    EXPECT_EQ(grandchild->HitTest(121, 90, 0, 0), grandchild->handle);
    EXPECT_EQ(grandchild->HitTest(0, 0, 0, 0), 0u);
}

TEST_F(WndBaseTest, LimitMoveKeepsTheWindowInTheNavigationArea) {
    CWndBase* w = m().CreateWnd(2, 0, 0, nullptr, 0);  // 30 x 40
    CWndBase* below = m().CreateWnd(1, 0, 0, nullptr, 0);
    w->LimitMove(-5, -5, nullptr);
    EXPECT_EQ(w->left, 2);
    EXPECT_EQ(w->top, 2);
    w->LimitMove(400, 400, nullptr);
    // The area ends at 317 across and 237 down, so the far corner puts the window at 287, 197.
    EXPECT_EQ(w->left, 317 - 30);
    EXPECT_EQ(w->top, 237 - 40);
    w->LimitMove(10, 0, below);
    // With a window given, the top lands just under it: 50 + 60 = 110.
    EXPECT_EQ(w->top, 110);
}

TEST_F(WndBaseTest, RadioIndexWithoutACheckedButtonIsMinusOne) {
    CWndBase* parent = m().CreateWnd(1, 0, 0, nullptr, 0);
    CWndBase* a = m().CreateWnd(2, parent->handle, kWndStyleRadioFirst, nullptr, 0);
    m().CreateWnd(2, parent->handle, kWndStyleRadio1, nullptr, 0);
    m().CreateWnd(2, parent->handle, kWndStyleRadioLast, nullptr, 0);
    EXPECT_EQ(a->GetRadioIndex(), -1);
    a->SetRadioIndex(1);  // plain windows have no check flag
    EXPECT_EQ(a->GetRadioIndex(), -1);
    CWndBase* top = m().CreateWnd(2, 0, 0, nullptr, 0);
    EXPECT_EQ(top->GetRadioIndex(), -1) << "no parent";
}

TEST_F(WndBaseTest, CustomWindowWithoutContentAnswersItsOwnHandleInside) {
    auto* w = dynamic_cast<CWndCustom*>(m().CreateWnd(6, 0, 0, nullptr, 0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->HitTest(15, 15, 0, 0), w->handle);
    EXPECT_EQ(w->HitTest(50, 50, 0, 0), 0u);
    struct Content : IWndCustom {
        int mouse = 0, drawn = 0, processed = 0;
        WndHandle OnMouse(WndHandle, int x, int y, int, uint32_t) override {
            mouse = x << 16 | y;
            return 77;
        }
        void Draw(int x, int y) override { drawn = x * 1000 + y; }
        void Process() override { ++processed; }
    } content;
    // The content is a local and dies before the harness does; its end clears the window's
    // pointer, as the next test checks.
    w->content = &content;
    EXPECT_EQ(w->HitTest(50, 50, 0, 0), 0u);
    // The content gets coordinates relative to the window, 50 - 10 = 40 on both axes. Its 77 is
    // discarded for a point outside, so the hit test still answers 0.
    EXPECT_EQ(content.mouse, 40 << 16 | 40) << "asked even outside";
    EXPECT_EQ(w->HitTest(12, 13, 0, 0), 77u);
    w->Process();
    EXPECT_EQ(content.processed, 1);
    h.Log().Clear();
    h.Frame();
    EXPECT_EQ(content.drawn, 10010);
    // The content draws under a clip set to the window's rectangle, and the pop brings the former
    // clip back.
    EXPECT_EQ(h.Log().Text(), "clip push 0,0 320x240\nclip set 10,10 20x20\nclip pop\n");
}

TEST_F(WndBaseTest, DeletedCustomContentLeavesEveryWindowShowingIt) {
    struct Content : IWndCustom {
        int* drawn;
        explicit Content(int* d) : drawn(d) {}
        WndHandle OnMouse(WndHandle, int, int, int, uint32_t) override { return 77; }
        void Draw(int, int) override { ++*drawn; }
    };
    int drawn = 0;
    auto* top = dynamic_cast<CWndCustom*>(m().CreateWnd(6, 0, 0, nullptr, 0));
    auto* child = dynamic_cast<CWndCustom*>(m().CreateWnd(6, top->handle, 0, nullptr, 0));
    auto* other = dynamic_cast<CWndCustom*>(m().CreateWnd(6, 0, 0, nullptr, 0));
    ASSERT_TRUE(top && child && other);
    // On the heap, so the test can end its life while windows still show it.
    auto content = std::make_unique<Content>(&drawn);
    Content kept(&drawn);
    top->content = content.get();
    child->content = content.get();
    other->content = &kept;
    h.Frame();
    // Three windows show a content, two of them the same one, and both contents add to this one
    // counter.
    EXPECT_GE(drawn, 3);
    // A host destroyed first is simply gone from the content's reach.
    m().DestroyWnd(child->handle);
    h.Frame();
    content.reset();  // the hosts still showing it let go of it
    EXPECT_EQ(top->content, nullptr);
    EXPECT_EQ(other->content, &kept);
    EXPECT_EQ(top->HitTest(15, 15, 0, 0), top->handle);
    drawn = 0;
    h.Frame();  // draws only the content still alive (the sanitizers watch the rest)
    EXPECT_EQ(drawn, 1);
    other->content = nullptr;
}

TEST_F(WndBaseTest, OnUpdateFiresWithTheTickCountAndTheLogicTicks) {
    ASSERT_TRUE(h.LoadXml("setting\\update.xml", R"(<root><window id="9" class="1" style="1" range="0,0,1,1" OnUpdate="Tick"/></root>)"));
    struct Host : UiHost {
        uint32_t LogicTickCount() const override { return 4321; }
    } host;
    SetUiHost(&host);
    struct Seen : IWndNotify {
        int event = 0;
        uint32_t p1 = 0, p2 = 0;
        int OnNotify(CWndBase*, int e, int, uint32_t a, uint32_t b) override {
            event = e;
            p1 = a;
            p2 = b;
            return 1;
        }
    } seen;
    // The Lua handler the definition names runs first; its 1 lets the notify see the event.
    h.StartEventLog();
    h.RunLua("function Tick() return 1 end");
    CWndBase* w = m().CreateWnd(9, 0, 0, &seen, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->hasOnUpdate, 1);
    EXPECT_STREQ(w->handlers.at(kWndEvUpdate), "Tick");
    h.Clock().Advance(1234);
    // Read after the advance and just before Process, so it is the count the event should carry as
    // its first value.
    const uint32_t ticks = ClockTickCount();
    w->Process();
    EXPECT_EQ(seen.event, kWndEvUpdate);
    EXPECT_EQ(seen.p1, ticks);
    EXPECT_EQ(seen.p2, 4321u);
    // The host is a local of this test, so the global pointer to it must not outlive the test.
    SetUiHost(nullptr);
}

}  // namespace

// Window handles, creation and destruction, z-order, the pending queue and deferred destruction.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/ui/wnd/find_child_or_trace.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/wnd_fixture.h"
#include "tests/support/test_support.h"

using ui_harness::UiHarness;
using wnd_test::NotifyWnd;
using wnd_test::TraceMark;

namespace {

// Plain windows, a parent with two children, a modal window, a tooltip-kind window (made by the
// test factory below until the tooltip control exists), a self-nesting and a mutual cycle.
const char kHandleWindows[] = R"(<root>
  <window id="1" class="1" style="1" range="0,0,10,10"/>
  <window id="10" class="1" style="1" range="100,50,80,60" bcolor="1"><child>11</child><child>12</child></window>
  <window id="11" class="1" style="1" range="5,5,10,10"><child>13</child></window>
  <window id="12" class="1" style="1" range="20,5,10,10"><child>999</child></window>
  <window id="13" class="1" style="1" range="1,1,2,2"/>
  <window id="20" class="1" style="9" range="0,0,30,30"><child>21</child></window>
  <window id="21" class="1" style="1" range="1,1,5,5"/>
  <window id="30" class="10" style="1" range="0,0,40,20"/>
  <window id="40" class="1" style="1" range="0,0,10,10"><child>40</child></window>
  <window id="41" class="1" style="1" range="0,0,10,10"><child>42</child></window>
  <window id="42" class="1" style="1" range="0,0,10,10"><child>41</child></window>
  <window id="50" class="12" style="1" range="0,0,10,10"/>
  <window id="60" class="1" style="0x401" range="0,0,10,10"/>
  <window id="61" class="1" style="1" range="0,0,10,10"/>
  <window id="12700" class="1" style="1" range="0,0,10,10"/>
  <color id="1" normal="255,0,0"/>
</root>)";

// Builds a plain CWndBase for the tooltip kind and hands other kinds to the base factory. Because
// CreateByKind is virtual, CreateWnd on this manager picks up the override, and that is how window
// 30 of the XML comes to act as a tooltip in the z-order test.
class TooltipFactory : public CWndManagerEx {
public:
    CWndBase* CreateByKind(uint32_t kind) override {
        if (kind == kWndKindTooltip) {
            auto* w = new CWndBase;
            // The constructor is not told the kind, so it is stored here. Nothing else about this
            // object marks it as a tooltip.
            w->classCode = kind;
            return w;
        }
        return CWndManagerEx::CreateByKind(kind);
    }
};

// gtest makes a new fixture object, and with it a new harness, for each test. The tests create
// windows through m() and read the z-order back through Order().
class WndHandles : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against missing
    // definitions.
    void SetUp() override { ASSERT_TRUE(h.LoadXml("setting\\test.xml", kHandleWindows)); }
    CWndManagerEx& m() { return h.Wnd(); }
    // Window definition ids from the top of the z-order down.
    std::vector<int> Order() {
        std::vector<int> ids;
        // Top() and Bottom() are end markers and not windows of their own, so the walk starts one
        // below the top and stops before the bottom. With no windows Top()->previous is Bottom()
        // and the result is empty.
        for (CWndBase* w = m().Top()->previous; w != m().Bottom(); w = w->previous) ids.push_back(w->definitionId);
        return ids;
    }
    UiHarness h;
};

TEST_F(WndHandles, TheTableHolds4096WindowsAndAFreedSlotTakesANewSerial) {
    std::vector<WndHandle> handles;
    for (int i = 0; i < kWndSlotCount; ++i) {
        // Definition 1 has no children, so each call takes exactly one slot and the loop count
        // equals the number of used slots.
        CWndBase* w = m().CreateWnd(1, 0, 0, nullptr, 0);
        ASSERT_NE(w, nullptr) << i;
        handles.push_back(w->handle);
    }
    EXPECT_EQ(m().UsedSlots(), 4096);
    TraceMark mark;
    // The 4097th window is refused with null, and the trace entry carries 1, the definition id
    // that was asked for.
    EXPECT_EQ(m().CreateWnd(1, 0, 0, nullptr, 0), nullptr);
    EXPECT_TRUE(mark.Has("CreateWnd:tableFull"));
    EXPECT_EQ(mark.LastValue("CreateWnd:tableFull"), 1);
    // Slot 4096 is valid; slots 4097..8191 are out of range.
    const WndHandle last = handles.back();
    EXPECT_EQ(WndHandleSlot(last), 4096u);
    EXPECT_NE(m().GetWnd(last), nullptr);
    for (uint32_t slot : {4097u, 5000u, 8191u}) {
        TraceMark m2;
        // A handle keeps its slot in the low 13 bits, so numbers up to 8191 can be written into
        // one although the table ends at 4096. GetWnd has to check the range before it uses the
        // slot as an index.
        EXPECT_EQ(m().GetWnd(MakeWndHandle(slot, 1)), nullptr);
        EXPECT_TRUE(m2.Has("GetWnd:slotOutOfRange")) << slot;
        EXPECT_EQ(m2.LastValue("GetWnd:slotOutOfRange"), static_cast<int32_t>(slot));
    }
    // The table is full, so destroying one window leaves a single free slot. The next CreateWnd
    // has no other choice, which makes the slot comparison below certain.
    const WndHandle freed = handles[1234];
    m().DestroyWnd(freed);
    EXPECT_EQ(m().GetWnd(freed), nullptr);
    CWndBase* again = m().CreateWnd(1, 0, 0, nullptr, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WndHandleSlot(again->handle), WndHandleSlot(freed));
    // Same slot but another serial: the handle as a whole differs, so a caller still holding the
    // old one gets null and not the new window.
    EXPECT_NE(again->handle, freed);
    EXPECT_EQ(m().GetWnd(freed), nullptr);
    m().DestroyAllWindows();
    EXPECT_EQ(m().UsedSlots(), 0);
}

TEST_F(WndHandles, SerialWrapsToOneNeverZero) {
    // The serial fills the 19 bits above the slot, and 0x7FFFF is the largest value they hold. The
    // first window takes it, and the counter then goes to 1, leaving out 0.
    m().nextSerial = 0x7FFFF;
    CWndBase* a = m().CreateWnd(1, 0, 0, nullptr, 0);
    ASSERT_NE(a, nullptr);
    const WndHandle old = a->handle;
    EXPECT_EQ(old >> 13, 0x7FFFFu);
    EXPECT_EQ(m().nextSerial, 1u);
    // Destroying the first window does not make its slot the next one handed out: b gets another
    // slot with serial 1, and c gets the freed slot with serial 2.
    m().DestroyWnd(old);
    CWndBase* b = m().CreateWnd(1, 0, 0, nullptr, 0);  // the next free slot known
    CWndBase* c = m().CreateWnd(1, 0, 0, nullptr, 0);  // the freed slot again
    ASSERT_TRUE(b && c);
    EXPECT_EQ(b->handle >> 13, 1u);
    EXPECT_EQ(c->handle >> 13, 2u);
    EXPECT_EQ(WndHandleSlot(c->handle), WndHandleSlot(old));
    // The old handle and c share a slot, so the serial alone tells them apart: 0x7FFFF in the
    // handle against 2 in the table. Without that comparison the stale handle would reach c.
    EXPECT_EQ(m().GetWnd(old), nullptr);
    EXPECT_EQ(m().GetWnd(c->handle), c);
    EXPECT_EQ(m().GetWnd(0), nullptr);
}

TEST_F(WndHandles, MissingDefinitionTracesAndMissingChildOnlySkipsItself) {
    TraceMark mark;
    // No definition has id 777, so nothing is created and the trace entry carries the id that
    // could not be loaded.
    EXPECT_EQ(m().CreateWnd(777, 5, 0, nullptr, 0), nullptr);
    EXPECT_TRUE(mark.Has("CreateWnd:LoadWindowRes"));
    EXPECT_EQ(mark.LastValue("CreateWnd:LoadWindowRes"), 777);
    CWndBase* parent = m().CreateWnd(10, 0, 0, nullptr, 0);
    ASSERT_NE(parent, nullptr);
    CWndBase* twelve = m().FindChild(parent->handle, 12);
    ASSERT_NE(twelve, nullptr);
    EXPECT_TRUE(twelve->children.empty());
    // Window 12 lists the undefined child 999. That child leaves its own trace entry, while 12 and
    // its parent are still created.
    EXPECT_EQ(mark.LastValue("CreateWnd:LoadWindowRes"), 999);
    // Children are created from the last to the first: the child list is in reverse order.
    ASSERT_EQ(parent->children.size(), 2u);
    EXPECT_EQ(m().GetWnd(parent->children[0])->definitionId, 12);
    EXPECT_EQ(m().GetWnd(parent->children[1])->definitionId, 11);
    EXPECT_NE(m().FindChild(parent->handle, 13), nullptr) << "depth first";
    // Goes from 13 up through 11 to 10, so the answer is the outermost window and not the direct
    // parent.
    EXPECT_EQ(m().TopLevelOf(m().FindChild(parent->handle, 13)->handle), parent->handle);
}

// A control looked up for a caller: found (a grandchild too) without a record; a missing child,
// a destroyed window and window 0 record the caller's name, the window handle and the id.
TEST_F(WndHandles, FindChildOrTraceRecordsTheCallerOfAMissingControl) {
    CWndBase* parent = m().CreateWnd(10, 0, 0, nullptr, 0);
    CWndBase* gone = m().CreateWnd(1, 0, 0, nullptr, 0);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(gone, nullptr);
    // The handle is copied out before the destroy, so that the test does not have to read the
    // window object afterwards.
    const WndHandle goneHandle = gone->handle;
    m().DestroyWnd(goneHandle);
    struct Case {
        const char* what;
        WndHandle window;
        int id;
        const char* caller;
        int found;  // the definition id found, 0 none
    };
    // Window 10 exists while the last case asks for it under window 0, and FindChild(0, id) does
    // find top-level windows in other tests. FindChildOrTrace must treat 0 as a missing window and
    // not as a search through all of them.
    const Case cases[] = {
        {"a child", parent->handle, 11, "Caller:child", 11},
        {"a grandchild", parent->handle, 13, "Caller:grandchild", 13},
        {"no such child", parent->handle, 21, "Caller:missing", 0},
        {"a destroyed window", goneHandle, 11, "Caller:destroyed", 0},
        {"window 0", 0, 10, "Caller:none", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter read before the call is also the index of the next entry. One new record
        // therefore raises it by one and can be read with At(before).
        const uint32_t before = GetTraceRing().Counter();
        CWndBase* control = FindChildOrTrace(m(), c.window, c.id, c.caller);
        EXPECT_EQ(control ? control->definitionId : 0, c.found);
        const uint32_t after = GetTraceRing().Counter();
        if (c.found) {
            EXPECT_EQ(after, before) << "nothing recorded";
            continue;
        }
        // Fatal on purpose: with no new record, At(before) would not be the entry of this case.
        ASSERT_EQ(after, before + 1);
        const CTraceRing::Entry& e = GetTraceRing().At(before);
        EXPECT_STREQ(e.name, c.caller);
        // The entry has a pointer field for its data, and the handle travels in it as a plain
        // number. Both sides are widened to uintptr_t for the comparison; the pointer is not
        // followed.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e.data), uintptr_t(c.window));
        EXPECT_EQ(e.value, c.id);
    }
}

TEST_F(WndHandles, ChildrenLieAboveTheirParentAndBelowTooltipsModalsAboveTooltips) {
    // The fixture's manager cannot build tooltips through the test factory, so this test runs a
    // manager of its own. It needs its file loader and Init before it can load the same XML name
    // that SetUp used.
    TooltipFactory tm;
    tm.SetXmlFileLoader(&ui_harness::MemoryFileLoader);
    ASSERT_TRUE(tm.Init());
    ASSERT_TRUE(tm.LoadWindowResource("setting\\test.xml", false));
    // The same walk as Order(), but over the local manager, since Order() reads the one in the
    // harness.
    auto order = [&] {
        std::vector<int> ids;
        for (CWndBase* w = tm.Top()->previous; w != tm.Bottom(); w = w->previous) ids.push_back(w->definitionId);
        return ids;
    };
    // With no other window a new one (here a tooltip) goes to the very top; later ones lie just
    // above the topmost window that is not a tooltip.
    ASSERT_NE(tm.CreateWnd(1, 0, 0, nullptr, 0), nullptr);
    ASSERT_NE(tm.CreateWnd(30, 0, 0, nullptr, 0), nullptr);
    EXPECT_EQ(order(), (std::vector<int>{30, 1}));
    ASSERT_NE(tm.CreateWnd(10, 0, 0, nullptr, 0), nullptr);
    // 11 is created after 12 (reverse order) and so lies above it; 13 above 11.
    EXPECT_EQ(order(), (std::vector<int>{30, 13, 11, 12, 10, 1}));
    CWndBase* modal = tm.CreateWnd(20, 0, 0, nullptr, 0);
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(order(), (std::vector<int>{21, 20, 30, 13, 11, 12, 10, 1}));
    EXPECT_EQ(tm.modalCount, 1);
    // The modal window itself is reported, although its child 21 lies above it in the order.
    EXPECT_EQ(tm.GetTopModalWnd(), modal->handle);
    // BringToFront: above the topmost window that is not a tooltip (here the modal's child).
    tm.BringToFront(tm.FindChild(0, 1)->handle);
    EXPECT_EQ(order(), (std::vector<int>{1, 21, 20, 30, 13, 11, 12, 10}));
    // Children first, each to the bottom.
    tm.SendToBottom(tm.FindChild(0, 10)->handle);
    EXPECT_EQ(order(), (std::vector<int>{1, 21, 20, 30, 12, 13, 11, 10}));
    // The window to the very top, then each child.
    tm.SendToTop(tm.FindChild(0, 10)->handle);
    EXPECT_EQ(order(), (std::vector<int>{13, 11, 12, 10, 1, 21, 20, 30}));
    // The first handle is the window that moves and the second the one it is placed against.
    // Descendants move along and stay above their parent, so 13, 11, 12, 10 remains one block in
    // both calls.
    tm.InsertBelow(tm.FindChild(0, 10)->handle, tm.FindChild(0, 1)->handle);
    EXPECT_EQ(order(), (std::vector<int>{1, 13, 11, 12, 10, 21, 20, 30}));
    tm.InsertAbove(tm.FindChild(0, 10)->handle, tm.FindChild(0, 30)->handle);
    EXPECT_EQ(order(), (std::vector<int>{1, 21, 20, 13, 11, 12, 10, 30}));
    tm.DestroyWnd(modal->handle);
    EXPECT_EQ(tm.modalCount, 0);
    EXPECT_EQ(tm.GetTopModalWnd(), 0u);
}

TEST_F(WndHandles, PlaceBelowGroupPutsTheWindowAboveTheGroupAtTheBottom) {
    CWndBase* a = m().CreateWnd(1, 0, 0, nullptr, 0);
    CWndBase* b = m().CreateWnd(61, 0, 0, nullptr, 0);
    CWndBase* c = m().CreateWnd(60, 0, 0, nullptr, 0);
    ASSERT_TRUE(a && b && c);
    // The order starts as 60, 61, 1. With the group {1} window 60 ends directly above 1 and so
    // falls under 61. With the group {1, 61} it ends above both, which restores the first order.
    m().PlaceBelowGroup(c->handle, {a->handle});
    EXPECT_EQ(Order(), (std::vector<int>{61, 60, 1}));
    m().PlaceBelowGroup(c->handle, {a->handle, b->handle});
    EXPECT_EQ(Order(), (std::vector<int>{60, 61, 1}));
}

TEST_F(WndHandles, DestroyingAParentDestroysDescendantsAndClearsCaptureAndFocus) {
    CWndBase* parent = m().CreateWnd(10, 0, 0, nullptr, 0);
    ASSERT_NE(parent, nullptr);
    const WndHandle p = parent->handle;
    const WndHandle c11 = m().FindChild(p, 11)->handle;
    const WndHandle c13 = m().FindChild(p, 13)->handle;
    EXPECT_TRUE(m().GetWnd(c13)->style & kWndStyleChild);
    // Capture and focus are put on two descendants and not on the window being destroyed, so each
    // must be cleared as the destruction reaches that descendant.
    m().captureHandle = c13;
    m().focusHandle = c11;
    // The four are 10, 11, 12 and 13. The undefined child 999 takes no slot.
    EXPECT_EQ(m().UsedSlots(), 4);
    m().DestroyWnd(p);
    EXPECT_EQ(m().UsedSlots(), 0);
    for (WndHandle x : {p, c11, c13}) EXPECT_EQ(m().GetWnd(x), nullptr);
    EXPECT_EQ(m().captureHandle, 0u);
    EXPECT_EQ(m().focusHandle, 0u);
    EXPECT_EQ(Order(), std::vector<int>{});
    // Destroying a child alone removes it from its parent's list.
    parent = m().CreateWnd(10, 0, 0, nullptr, 0);
    m().DestroyWnd(m().FindChild(parent->handle, 12)->handle);
    EXPECT_EQ(parent->children.size(), 1u);
    // DestroyChildOf and CreateChildOf take definition ids, not handles. 13 is a grandchild of 10
    // here and is still found.
    m().DestroyChildOf(10, 13);
    EXPECT_EQ(m().FindChild(parent->handle, 13), nullptr);
    EXPECT_NE(m().CreateChildOf(10, 13), nullptr);
    // The window made one line earlier is still under 10, so a second one with the same id is
    // refused with null.
    EXPECT_EQ(m().CreateChildOf(10, 13), nullptr) << "already there";
}

TEST_F(WndHandles, EleventhPostedEventIsDropped) {
    // The handles 1 to 11 name no windows, so posting does not check them. The event with p1 10 is
    // the eleventh and is lost, which leaves p1 9 in the last entry.
    for (int i = 0; i < 11; ++i) m().PostEvent(static_cast<WndHandle>(i + 1), 1, i, 0);
    EXPECT_EQ(m().pendingEventCount, 10);
    EXPECT_EQ(m().PendingEvents()[9].p1, 9u);
    // This count is where the next event is written. After the reset the new event goes into entry
    // 0 and replaces the one posted for handle 1.
    m().queuedEventCount = 0;  // as each proc's Init does
    m().PostEvent(5, 3, 0, 0);
    EXPECT_EQ(m().PendingEvents()[0].handle, 5u);
}

TEST_F(WndHandles, SelfNestingStopsAtDepth32) {
    TraceMark mark;
    // Window 40 names itself as its child, so creation would never end without a limit. 32 nested
    // windows are made, the 33rd is refused with one trace entry, and the chain above it stays
    // alive.
    CWndBase* w = m().CreateWnd(40, 0, 0, nullptr, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(m().UsedSlots(), 32);
    EXPECT_EQ(mark.Count("CreateWnd:depth"), 1);
    EXPECT_EQ(mark.LastValue("CreateWnd:depth"), 40);
    CWndBase* mutual = m().CreateWnd(41, 0, 0, nullptr, 0);
    ASSERT_NE(mutual, nullptr);
    // 41 and 42 name each other, and this chain also stops at 32 levels. Together with the first
    // chain that makes 64, so the limit counts depth and not repeats of one id.
    EXPECT_EQ(m().UsedSlots(), 64);
    m().DestroyAllWindows();
    EXPECT_EQ(m().UsedSlots(), 0);
}

TEST_F(WndHandles, CloseTopPopupDestroysPopupsAndReportsEscapeWindows) {
    int count = 0;
    EscapeWindowIds(&count);
    EXPECT_EQ(count, 80);
    WndHandle out = 99;
    EXPECT_FALSE(m().CloseTopPopup(&out));
    CWndBase* esc = m().CreateWnd(12700, 0, 0, nullptr, 0);
    CWndBase* popup = m().CreateWnd(60, 0, 0, nullptr, 0);
    const WndHandle ph = popup->handle;
    // The popup was created last and lies on top, so it goes first. It is destroyed by the call
    // itself, and out is 0 because nothing is left for the caller to close.
    EXPECT_TRUE(m().CloseTopPopup(&out));
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(m().GetWnd(ph), nullptr);
    // Window 12700 is on the Escape list and not a popup. Its handle is handed back and the window
    // stays alive, which is why esc can still be used below.
    EXPECT_TRUE(m().CloseTopPopup(&out));
    EXPECT_EQ(out, esc->handle);
    // A hidden window above is passed over, whether popup or on the Escape list.
    CWndBase* hiddenEsc = m().CreateWnd(12700, 0, 0, nullptr, 0);
    CWndBase* hiddenPopup = m().CreateWnd(60, 0, 0, nullptr, 0);
    hiddenEsc->Show(false);
    hiddenPopup->Show(false);
    const WndHandle hiddenPopupHandle = hiddenPopup->handle;
    EXPECT_TRUE(m().CloseTopPopup(&out));
    EXPECT_EQ(out, esc->handle);
    EXPECT_NE(m().GetWnd(hiddenPopupHandle), nullptr);
    esc->Show(false);
    EXPECT_FALSE(m().CloseTopPopup(&out)) << "nothing shown";
}

TEST_F(WndHandles, FreeIdsAroundDefinitions) {
    // The id passed in is not a candidate: 9 is free, yet the search starts at 10, passes the
    // defined 10 to 13 and returns 14. From 0 it passes 1 and returns 2.
    EXPECT_EQ(m().FindFreeId(9), 14);
    EXPECT_EQ(m().FindFreeId(0), 2);
    testing_support::TempDir dir;
    const std::string file = dir.path() + "/free.txt";
    // The range includes both ends: 9 to 9 + 5 = 14. Unlike in FindFreeId the start id counts
    // here.
    EXPECT_EQ(m().ListFreeIds(file.c_str(), 9, 5), 2);  // 9 and 14
    EXPECT_EQ(testing_support::ReadFile(file), "9\n14\n");
    // The directory does not exist, so the file cannot be opened. That gives -1, which stays
    // distinct from a count of 0 free ids.
    EXPECT_EQ(m().ListFreeIds((dir.path() + "/no/such/x.txt").c_str(), 1, 1), -1);
}

// A notify that destroys its own window, its parent and an unrelated window.
struct Destroyer : IWndNotify {
    CWndManager* m = nullptr;
    std::vector<WndHandle> victims;
    int calls = 0;
    int OnNotify(CWndBase* wnd, int, int, uint32_t, uint32_t) override {
        ++calls;
        // Handles and not pointers are kept, since destroying the parent also takes the child and
        // a handle can still be looked up. With no victims the notify just counts its calls.
        for (WndHandle v : victims) m->DestroyWnd(v);
        // The window object itself stays usable until the outermost walk returns.
        return wnd->definitionId >= 0 ? 1 : 0;
    }
};

// A custom window's content that destroys windows from inside the draw walk.
struct DrawDestroyer : IWndCustom {
    CWndManager* m = nullptr;
    std::vector<WndHandle> victims;
    int draws = 0;
    WndHandle OnMouse(WndHandle h, int, int, int, uint32_t) override { return h; }
    void Draw(int, int) override {
        ++draws;
        for (WndHandle v : victims) m->DestroyWnd(v);
        // The handles are dropped after the first draw, so a later draw would destroy nothing
        // more.
        victims.clear();
    }
};

TEST_F(WndHandles, NotifyDestroyingWindowsInsideFireEventAndTheDrawWalk) {
    CWndBase* parent = m().CreateWnd(10, 0, 0, nullptr, 0);
    CWndBase* other = m().CreateWnd(1, 0, 0, nullptr, 0);
    ASSERT_TRUE(parent && other);
    CWndBase* child = m().FindChild(parent->handle, 11);
    Destroyer d;
    d.m = &m();
    d.victims = {child->handle, parent->handle, other->handle};
    child->notify = &d;
    // Taken before the event fires, because child, parent and other are not to be read once they
    // are destroyed.
    const std::vector<WndHandle> all = {child->handle, parent->handle, other->handle};
    // The notify destroys its own window and still returns 1 through FireEvent, so the object has
    // to outlast the call. When FireEvent returns, the slots are already free.
    EXPECT_EQ(child->FireEvent(kWndEvCommand, 0, 0), 1);
    EXPECT_EQ(d.calls, 1);
    for (WndHandle x : all) EXPECT_EQ(m().GetWnd(x), nullptr);
    EXPECT_EQ(m().UsedSlots(), 0);

    // From inside the draw walk: a custom window destroys itself, its parent and another.
    parent = m().CreateWnd(10, 0, 0, nullptr, 0);
    other = m().CreateWnd(1, 0, 0, nullptr, 0);
    // Window 50 has class 12, which makes it a CWndCustom and the cast below valid. It is attached
    // to window 10 by handle, so it is destroyed along with that parent.
    CWndBase* custom = m().CreateWnd(50, parent->handle, 0, nullptr, 0);
    ASSERT_NE(custom, nullptr);
    DrawDestroyer content;
    content.m = &m();
    content.victims = {custom->handle, parent->handle, other->handle};
    static_cast<CWndCustom*>(custom)->content = &content;
    const std::vector<WndHandle> drawn = {custom->handle, parent->handle, other->handle};
    h.Frame();
    EXPECT_EQ(content.draws, 1);
    for (WndHandle x : drawn) EXPECT_EQ(m().GetWnd(x), nullptr);
    EXPECT_EQ(m().UsedSlots(), 0);
    h.Frame();
}

TEST_F(WndHandles, ReloadWindowsSkipsWindowsWhoseNotifyWasAWindow) {
    class NotifyFactory : public CWndManagerEx {
    public:
        CWndBase* CreateByKind(uint32_t kind) override {
            if (kind == 1) {
                // Definitions of class 1 become NotifyWnd here, a window that is also a notify.
                // That lets one window be passed to CreateWnd as the notify of others.
                auto* w = new NotifyWnd;
                w->classCode = kind;
                return w;
            }
            return CWndManagerEx::CreateByKind(kind);
        }
    } nm;
    nm.SetXmlFileLoader(&ui_harness::MemoryFileLoader);
    ASSERT_TRUE(nm.Init());
    ASSERT_TRUE(nm.LoadWindowResource("setting\\test.xml", true));
    auto* box = dynamic_cast<NotifyWnd*>(nm.CreateWnd(1, 0, 0, nullptr, 0));
    ASSERT_NE(box, nullptr);
    CWndBase* owned = nm.CreateWnd(61, 0, 0, box, 0);      // notify: a live window
    CWndBase* orphan = nm.CreateWnd(12700, 0, 0, box, 0);  // same notify
    Destroyer keeper;                                       // a notify that outlives the reload
    keeper.m = &nm;
    CWndBase* kept = nm.CreateWnd(60, 0, 0x1000, &keeper, 0);
    ASSERT_TRUE(owned && orphan && kept);
    // Position and appdata are changed after creation, and 0x1000 was added to the style by the
    // caller. None of this is in definition 60, so the reload must carry it over from the old
    // window.
    kept->MoveTo(33, 44);
    kept->appdata = 7;
    nm.DestroyWnd(box->handle);  // owned and orphan now name a destroyed notify
    EXPECT_EQ(owned->notify, nullptr);
    nm.ReloadWindows(true);
    EXPECT_EQ(nm.FindChild(0, 61), nullptr);
    EXPECT_EQ(nm.FindChild(0, 12700), nullptr);
    // Looked up again by definition id, because the pointer from before the reload need not be the
    // window that exists now.
    CWndBase* back = nm.FindChild(0, 60);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->left, 33);
    EXPECT_EQ(back->top, 44);
    EXPECT_EQ(back->appdata, 7u);
    EXPECT_TRUE(back->style & 0x1000);
    EXPECT_EQ(keeper.calls, 1) << "OnReload reached the notify";
    EXPECT_EQ(nm.ResourceFiles().size(), 1u);
    // The XML defines 15 windows, and the color entry is not one of them. Reloading replaces the
    // definitions and keeps one file in the list instead of adding to either.
    EXPECT_EQ(nm.Definitions().size(), 15u);
}

TEST_F(WndHandles, ClipWidthZeroAndMinusOneDrawWithoutAClipPush) {
    CWndBase* a = m().CreateWnd(10, 0, 0, nullptr, 0);
    ASSERT_NE(a, nullptr);
    // Destroying 11 takes 13 with it, so after both calls the parent is the one window left to
    // draw and its fill is the whole log.
    m().DestroyWnd(m().FindChild(a->handle, 11)->handle);
    m().DestroyWnd(m().FindChild(a->handle, 12)->handle);
    for (int width : {0, -1}) {
        a->SetClipping(0, 0, width, 10);
        h.Log().Clear();
        h.Frame();
        // Color 1 is 255,0,0, which is F800 in 16-bit 5-6-5 form.
        EXPECT_EQ(h.Log().Text(), "fill 100,50 80x60 c=F800 layer 4000\n") << width;
    }
    a->SetClipping(110, 60, 20, 10);
    h.Log().Clear();
    h.Frame();
    // The fill is still logged at its full 80x60. The window's rectangle is not cut down; the clip
    // set before it limits the drawing, and the pop afterwards restores the earlier clip.
    EXPECT_EQ(h.Log().Text(),
              "clip push 0,0 320x240\nclip set 110,60 20x10\nfill 100,50 80x60 c=F800 layer 4000\nclip pop\n");
}

}  // namespace

// The drawing walk: the tree it keeps between frames follows every change of the windows, and a
// Draw that changes the tree in the middle of a frame leaves the rest of the frame as the
// windows' lists say at that moment; the production painter's fills equal the painted ones.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/render_state.h"
#include "tests/client/ui/harness/ui_harness.h"

using ui_harness::UiHarness;

namespace {

// Root 1 (a custom window) at the bottom, root 2 with the children 5, 4 and 3 (custom; the
// children are created from the last id of the list on), and root 6 on top. Custom windows
// fill nothing themselves.
const char kDrawWalkScreen[] = R"(<root>
  <window id="1" class="12" style="1" range="0,0,10,10"/>
  <window id="2" class="1" style="1" range="0,0,100,50" bcolor="1"><child>3</child><child>4</child><child>5</child></window>
  <window id="3" class="12" style="1" range="1,1,10,10"/>
  <window id="4" class="1" style="1" range="2,2,10,10" bcolor="2"/>
  <window id="5" class="1" style="1" range="3,3,10,10" bcolor="2"/>
  <window id="6" class="1" style="1" range="40,4,10,10" bcolor="3"/>
  <window id="7" class="1" style="1" range="5,5,4,4" bcolor="3"/>
  <color id="1" normal="255,0,0"/>
  <color id="2" normal="0,255,0"/>
  <color id="3" normal="0,0,255,128"/>
</root>)";

// Custom content that runs an action once, from inside its Draw.
struct DrawWalkAction : IWndCustom {
    WndHandle OnMouse(WndHandle handle, int, int, int, uint32_t) override { return handle; }
    void Draw(int, int) override {
        if (!action) return;
        const std::function<void()> run = std::move(action);
        action = nullptr;
        run();
    }
    std::function<void()> action;
};

struct DrawWalkScreen {
    UiHarness h{160, 80};
    DrawWalkAction bottomAction, childAction;
    CWndBase *bottom = nullptr, *parent = nullptr, *top = nullptr;

    DrawWalkScreen() {
        EXPECT_TRUE(h.LoadXml("setting\\walk.xml", kDrawWalkScreen));
        bottom = h.Wnd().CreateWnd(1, 0, 0, nullptr, 0);
        parent = h.Wnd().CreateWnd(2, 0, 0, nullptr, 0);
        top = h.Wnd().CreateWnd(6, 0, 0, nullptr, 0);
        static_cast<CWndCustom*>(bottom)->content = &bottomAction;
        static_cast<CWndCustom*>(Child(3))->content = &childAction;
    }
    CWndBase* Child(int defId) { return h.Wnd().FindChild(parent->handle, defId); }
    // The fills and bitmaps of one frame, in order.
    std::string Frame() {
        h.Log().Clear();
        h.Frame();
        std::string out;
        for (const std::string& line : h.Log().Lines())
            if (line.rfind("fill", 0) == 0 || line.rfind("half", 0) == 0 || line.rfind("bitmap", 0) == 0)
                out += line + "\n";
        return out;
    }
};

const std::string kFill2 = "fill 0,0 100x50 c=F800 layer 4000\n";
const std::string kFill4 = "fill 2,2 10x10 c=07E0 layer 4000\n";
const std::string kFill5 = "fill 3,3 10x10 c=07E0 layer 4000\n";
const std::string kFill6 = "half 40,4 10x10 c=001F layer 4000\n";

TEST(DrawWalk, ChildrenInListOrderAfterTheirParentThenTheLaterTopLevelWindows) {
    DrawWalkScreen s;
    EXPECT_EQ(s.Frame(), kFill2 + kFill5 + kFill4 + kFill6);
    EXPECT_EQ(s.Frame(), kFill2 + kFill5 + kFill4 + kFill6) << "the kept tree draws the same again";
}

TEST(DrawWalk, AChildsDrawThatChangesTheTreeLeavesTheRestOfTheFrameToTheLiveLists) {
    DrawWalkScreen s;
    // Child 3 draws after 5 and 4: it gives 4 a child, destroys the top-level window 6 and gives
    // the parent a new last child. The two new children show from the next frame on.
    s.childAction.action = [&s] {
        s.h.Wnd().CreateWnd(7, s.Child(4)->handle, 0, nullptr, 0);
        s.h.Wnd().DestroyWnd(s.top->handle);
        s.h.Wnd().CreateWnd(7, s.parent->handle, 0, nullptr, 0);
    };
    const std::string kFill7In4 = "half 7,7 4x4 c=001F layer 4000\n";
    const std::string kFill7In2 = "half 5,5 4x4 c=001F layer 4000\n";
    EXPECT_EQ(s.Frame(), kFill2 + kFill5 + kFill4) << "4's children were taken before 3 drew; 6 is gone";
    EXPECT_EQ(s.Frame(), kFill2 + kFill5 + kFill4 + kFill7In4 + kFill7In2);
}

TEST(DrawWalk, TheFirstTopLevelDrawChangingTheTreeStillDrawsTheLaterWindows) {
    DrawWalkScreen s;
    s.bottomAction.action = [&s] {
        s.h.Wnd().DestroyWnd(s.Child(4)->handle);
        s.h.Wnd().DestroyWnd(s.top->handle);
    };
    EXPECT_EQ(s.Frame(), kFill2 + kFill5);
    EXPECT_EQ(s.Frame(), kFill2 + kFill5);
}

TEST(DrawWalk, ChangesBetweenFramesReachTheNextFrame) {
    DrawWalkScreen s;
    s.Frame();
    s.Child(4)->Show(false);
    EXPECT_EQ(s.Frame(), kFill2 + kFill5 + kFill6) << "hidden";
    s.Child(4)->Show(true);
    s.top->ModifyStyle(kWndStyleChild, 0);
    EXPECT_EQ(s.Frame(), kFill2 + kFill5 + kFill4) << "a top-level window with the child style is not drawn";
    s.top->ModifyStyle(0, kWndStyleChild);
    EXPECT_EQ(s.Frame(), kFill2 + kFill5 + kFill4 + kFill6);
    CWndBase* five = s.Child(5);
    s.parent->RemoveChild(five->handle);
    EXPECT_EQ(s.Frame(), kFill2 + kFill4 + kFill5 + kFill6) << "5 now draws as a top-level window above 2's subtree";
    s.parent->AddChild(five->handle);
    s.h.Wnd().SendToTop(five->handle);
    EXPECT_EQ(s.Frame(), kFill2 + kFill4 + kFill5 + kFill6) << "a child again, last in 2's list";
    five->MoveTo(20, 20);
    const std::string kFill5Moved = "fill 20,20 10x10 c=07E0 layer 4000\n";
    EXPECT_EQ(s.Frame(), kFill2 + kFill4 + kFill5Moved + kFill6);
    const uint16_t pixels[4] = {1, 2, 3, 4};
    s.Child(4)->SetIconImage(pixels, 2, 2, nullptr);
    const std::string frame = s.Frame();
    EXPECT_NE(frame.find(kFill4 + "bitmap 2,2 2x2"), std::string::npos) << "a window that got an icon draws it:\n" << frame;
}

TEST(DrawWalk, ProductionPainterFillsEqualThePaintedFrame) {
    DrawWalkScreen s;
    s.Frame();
    const std::vector<uint16_t> painted = s.h.Pixels();
    UiPainter* harnessPainter = SetUiPainter(nullptr);
    s.h.Wnd().DrawAll();
    std::vector<uint16_t> direct(painted.size(), 0);
    RenderToBuffer(direct.data(), s.h.Width() * 2);
    SetUiPainter(harnessPainter);
    EXPECT_EQ(direct, painted);
    EXPECT_NE(direct[static_cast<size_t>(5) * s.h.Width() + 45], 0) << "the half-alpha window shows";
}

// The recursive walk as the reference: a nested DrawAll (which walks the live lists) run from
// inside the bottom window's Draw records the frame once more; the kept tree's fills of the
// same frame must equal it.
struct WalkReference : IWndCustom {
    WndHandle OnMouse(WndHandle handle, int, int, int, uint32_t) override { return handle; }
    void Draw(int, int) override {
        if (nested) return;
        nested = true;
        const size_t before = log->Lines().size();
        manager->DrawAll();
        reference.assign(log->Lines().begin() + static_cast<std::ptrdiff_t>(before), log->Lines().end());
        nestedEnd = log->Lines().size();
        nested = false;
    }
    CWndManager* manager = nullptr;
    ui_harness::RecordingPainter* log = nullptr;
    bool nested = false;
    std::vector<std::string> reference;
    size_t nestedEnd = 0;
};

std::vector<std::string> WalkFills(const std::vector<std::string>& lines, size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind("fill", 0) == 0 || lines[i].rfind("half", 0) == 0 || lines[i].rfind("bitmap", 0) == 0)
            out.push_back(lines[i]);
    return out;
}

// Whether `target` is `from` or below it through the child lists.
bool WalkReaches(CWndManager& m, const CWndBase* from, const CWndBase* target, int depth = 0) {
    if (from == target) return true;
    if (depth > 64) return true;  // treated as reaching: no deeper trees are made
    for (WndHandle h : from->children)
        if (const CWndBase* c = m.GetWnd(h); c && WalkReaches(m, c, target, depth + 1)) return true;
    return false;
}

TEST(DrawWalk, RandomChangesBetweenFramesDrawAsTheRecursiveWalk) {
    DrawWalkScreen s;
    WalkReference ref;
    ref.manager = &s.h.Wnd();
    ref.log = &s.h.Log();
    static_cast<CWndCustom*>(s.bottom)->content = &ref;
    s.h.Wnd().SendToBottom(s.bottom->handle);
    std::mt19937 rng(2024);
    const auto pick = [&]() -> CWndBase* {
        std::vector<CWndBase*> all;
        for (CWndBase* w = s.h.Wnd().Bottom()->next; w != s.h.Wnd().Top(); w = w->next)
            if (w != s.bottom) all.push_back(w);
        return all.empty() ? nullptr : all[rng() % all.size()];
    };
    const uint16_t pixels[4] = {1, 2, 3, 4};
    for (int frame = 0; frame < 300; ++frame) {
        for (int n = static_cast<int>(rng() % 3); n >= 0; --n) {
            CWndBase* a = pick();
            CWndBase* b = pick();
            if (!a || !b) {
                s.h.Wnd().CreateWnd(2, 0, 0, nullptr, 0);
                continue;
            }
            switch (rng() % 12) {
                case 0: s.h.Wnd().CreateWnd(7, rng() % 2 ? a->handle : 0, 0, nullptr, 0); break;
                case 1: s.h.Wnd().CreateWnd(2 + static_cast<int>(rng() % 5), 0, 0, nullptr, 0); break;
                case 2: s.h.Wnd().DestroyWnd(a->handle); break;
                case 3: a->Show(!a->visible); break;
                case 4: {
                    const uint32_t bit = kWndStyleChild;
                    const bool child = (a->style & bit) != 0;
                    a->ModifyStyle(child ? 0u : bit, child ? bit : 0u);
                    break;
                }
                case 5:
                    if (CWndBase* p = s.h.Wnd().GetWnd(a->parentHandle)) p->RemoveChild(a->handle);
                    break;
                case 6:
                    if (!WalkReaches(s.h.Wnd(), a, b)) b->AddChild(a->handle);
                    break;
                case 7: s.h.Wnd().BringToFront(a->handle); break;
                case 8: s.h.Wnd().InsertAbove(a->handle, b->handle); break;
                case 9: a->MoveTo(static_cast<int>(rng() % 100), static_cast<int>(rng() % 50)); break;
                case 10:
                    if (rng() % 4 == 0) a->SetIconImage(pixels, 2, 2, nullptr);
                    break;
                default: a->SetClipping(0, 0, static_cast<int>(rng() % 3) * 40 - 1, 60); break;
            }
        }
        s.h.Log().Clear();
        s.h.Frame();
        ASSERT_EQ(WalkFills(s.h.Log().Lines(), ref.nestedEnd), WalkFills(ref.reference, 0)) << "frame " << frame;
    }
}

}  // namespace

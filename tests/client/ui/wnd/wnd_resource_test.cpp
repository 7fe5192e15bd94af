// Window resource files: templates and "derive", per-kind attributes, colour nodes, text
// overrides, handler names and "script" nodes.
#include <gtest/gtest.h>

#include <string>

#include "client/ui/wnd/window_loading.h"
#include "client/ui/wnd/window_script.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/ui/harness/ui_harness.h"

using ui_harness::UiHarness;

namespace {

// Every test loads this fixture, so the nodes are tied to exact expectations and counts below. It
// is a raw string, so `script\first.lua` holds one backslash, while the ordinary literals in the
// tests write two. Adding a window, a duplicate id or a script node changes the sizes checked in
// several tests.
const char kResource[] = R"(<root>
  <template id="500" class="2" style="0x21" range="1,2,3,4" fillrange="1,1,2,2" tpos="3,4"
            title="Template title" tooltext="Template tip" OnCommand="TplCommand"><child>7</child></template>
  <window id="1" derive="500" range="10,20" OnMoveIn="WinMoveIn"><child>8</child></window>
  <window id="2" class="1" style="1"/>
  <window id="3" class="1" range="1,1,1,1" title="first"/>
  <window id="3" class="1" range="2,2,2,2" title="second"/>
  <window id="4" class="0x109" check="1" cols="3" rows="4" gapx="5" gapy="6"/>
  <window id="5" class="6" urange="1,2,3,4" trange="9"/>
  <window id="6" class="6" thumbmin="3"/>
  <window id="12456" class="1" style="1"/>
  <window id="12457" class="1" style="0x1001"/>
  <window id="9" class="10" offsetx="0x12345" lines="3"/>
  <window id="10" derive="777"/>
  <window class="1" range="1,2,3,4"/>
  <window id="11" class="1" range="0x7FFFFFFF,0x7FFFFFFF,0x7FFFFFFF,0x7FFFFFFF" workrange="0 1	2,3"/>
  <color id="1" normal="255,0,0"/>
  <color id="2" normal="10,20,30"/>
  <color id="3" normal="1,2,3,4" focus="5,6,7" down="normal" disable="FOCUS"/>
  <color id="4" focus="9,9,9"/>
  <script file="script\first.lua"/>
  <script file="..\outside.lua"/>
  <script file="script\second.lua"/>
</root>)";

class WndResource : public ::testing::Test {
protected:
    // The list of unrun scripts is reached through free functions and not through the manager, so
    // it is emptied before the load; the script test compares its whole contents. The last
    // argument of LoadXml asks for the file's scripts to run.
    void SetUp() override {
        ClearUnrunWindowScripts();
        ASSERT_TRUE(h.LoadXml("setting\\res.xml", kResource, true));
    }
    // Looks up with at(), so an absent id fails the test instead of adding an empty definition
    // that would upset the size checks.
    const WndDefinition& Def(int id) { return m().Definitions().at(id); }
    CWndManagerEx& m() { return h.Wnd(); }
    UiHarness h;
};

// Window 1 starts as a copy of template 500 and its own attributes are laid over it. Its range
// "10,20" replaces only the first two of 1,2,3,4, giving 10,20,3,4. Children are appended, 7 from
// the template and then 8, and handlers are merged by event. The title is the exception: a window
// without one gets an empty title even when its template has text.
TEST_F(WndResource, DeriveKeepsTemplateValuesTitleIsAlwaysReplaced) {
    const WndDefinition& d = Def(1);
    EXPECT_EQ(d.kind, 2);
    EXPECT_EQ(d.style, 0x21u);
    EXPECT_EQ(d.x, 10);
    EXPECT_EQ(d.y, 20);
    EXPECT_EQ(d.width, 3) << "missing trailing numbers keep the previous values";
    EXPECT_EQ(d.height, 4);
    EXPECT_EQ(d.fill[2], 2);
    EXPECT_EQ(d.tpos[1], 4);
    EXPECT_STREQ(d.title, "");
    EXPECT_STREQ(d.tooltext, "Template tip");
    EXPECT_EQ(d.children, (std::vector<int32_t>{7, 8}));
    EXPECT_STREQ(d.handlers.at(kWndEvCommand), "TplCommand");
    EXPECT_STREQ(d.handlers.at(kWndEvMoveIn), "WinMoveIn");
    // Without "derive": the table's defaults.
    const WndDefinition& plain = Def(2);
    EXPECT_EQ(plain.x, 0);
    EXPECT_EQ(plain.width, 0) << "no range and no derive: 0, 0, 0, 0";
    // An absent fillrange is marked by kWndRangeNone, unlike an absent range, which reads as
    // zeros.
    EXPECT_EQ(plain.fill[0], kWndRangeNone);
    EXPECT_STREQ(plain.tooltext, "");
    // A derive of an absent template yields the defaults (and is noted for content checks).
    EXPECT_EQ(Def(10).kind, 0);
    // Each entry pairs the window's id with the template id it asked for. The window itself is
    // still defined, so a bad derive does not stop the load.
    ASSERT_EQ(m().MissingTemplates().size(), 1u);
    EXPECT_EQ(m().MissingTemplates()[0], (std::pair<int32_t, int32_t>{10, 777}));
}

TEST_F(WndResource, LaterIdWinsAndNodesWithoutIdAreSkipped) {
    EXPECT_STREQ(Def(3).title, "second");
    EXPECT_EQ(Def(3).x, 2);
    EXPECT_EQ(m().DuplicateIds(), std::vector<int32_t>{3});
    // The fixture has thirteen window nodes: the repeated id 3 counts once and the node without an
    // id is dropped, which leaves eleven. Template 500 is not counted among the definitions.
    EXPECT_EQ(m().Definitions().size(), 11u);
}

// Slots are numbered from 1. The three part rectangles of a scroll bar are interleaved, not stored
// one after another: the slot is 4 + part + 3 × coordinate, with urange, drange and trange as
// parts 0, 1 and 2. The width (coordinate 2) of trange is therefore slot 4 + 2 + 6 = 12. For
// window 9, offsetx 0x12345 is split into its low 16 bits, 0x2345, and the rest, 0x1.
TEST_F(WndResource, PerKindAttributes) {
    struct Case {
        int id;
        int slot;
        int value;
    } cases[] = {
        {4, 1, 1}, {4, 2, 3}, {4, 3, 4}, {4, 4, 5}, {4, 5, 6},  // class 0x109 reads the list attributes
        {5, 4, 1}, {5, 7, 2}, {5, 10, 3}, {5, 13, 4},           // urange x, y, w, h
        {5, 5, 0}, {5, 8, 0}, {5, 11, 1}, {5, 14, 1},           // drange defaults
        {5, 6, 9}, {5, 9, 0}, {5, 12, 1}, {5, 15, 1},           // trange: one number given
        {5, 16, 8},                                             // thumbmin default
        {6, 16, 3},
        {9, 1, 3}, {9, 2, 0}, {9, 3, 0x2345}, {9, 4, 0x1},      // tooltip: lines, words, offsetx
        {2, 1, 0},
    };
    // Slots count from 1 but the array from 0, hence the subtraction.
    for (const Case& c : cases) EXPECT_EQ(Def(c.id).values[c.slot - 1], c.value) << c.id << " value " << c.slot;
}

// For ids 12456 and 12457 the loader clears style bit 0, so 0x1001 becomes 0x1000, and windows
// made from them start invisible although the file sets the bit.
TEST_F(WndResource, HiddenIdsAndSaturatedGeometry) {
    EXPECT_EQ(Def(12456).style & 1u, 0u);
    EXPECT_EQ(Def(12457).style, 0x1000u);
    CWndBase* a = m().CreateWnd(12456, 0, 0, nullptr, 0);
    CWndBase* b = m().CreateWnd(12457, 0, 0, nullptr, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->visible, 0);
    EXPECT_EQ(b->visible, 0);
    const WndDefinition& big = Def(11);
    EXPECT_EQ(big.width, 0x7FFFFFFF);
    // The workrange of window 11 mixes a space, a tab and a comma, and all three separate numbers.
    EXPECT_EQ(big.work[1], 1);
    EXPECT_EQ(big.work[3], 3);
    CWndBase* w = m().CreateWnd(11, 0, 0, nullptr, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->right, 0x7FFFFFFF) << "saturated, no signed overflow";
    // The child uses the same extreme range under a parent whose left edge is already at the
    // largest value, so its own edge has to stay there too.
    CWndBase* child = m().CreateWnd(11, w->handle, 0, nullptr, 0);
    EXPECT_EQ(child->left, 0x7FFFFFFF);
    // No value is checked from here on: moving and drawing windows at the limit only has to get
    // through.
    w->Offset(5, 5);
    h.Frame();
}

// States 0 to 3 are normal, focus, down and disable. A colour without a fourth number gets alpha
// 255. A state may name another one, in either letter case: in node 3, down takes normal's 1,2,3,4
// and "FOCUS" gives disable 5,6,7,255. An omitted state takes an earlier one, so disable in node 4
// becomes 9,9,9, while its omitted normal has nothing before it and stays all zero.
TEST_F(WndResource, ColourNodes) {
    struct Case {
        int id, state;
        ColorEntry e;
    } cases[] = {
        {1, 0, {255, 0, 0, 255}}, {1, 3, {255, 0, 0, 255}},
        {2, 0, {10, 20, 30, 255}}, {2, 1, {10, 20, 30, 255}}, {2, 2, {10, 20, 30, 255}}, {2, 3, {10, 20, 30, 255}},
        {3, 0, {1, 2, 3, 4}}, {3, 1, {5, 6, 7, 255}}, {3, 2, {1, 2, 3, 4}}, {3, 3, {5, 6, 7, 255}},
        {4, 0, {0, 0, 0, 0}}, {4, 1, {9, 9, 9, 255}}, {4, 3, {9, 9, 9, 255}},
    };
    for (const Case& c : cases) {
        const ColorEntry& e = m().ColorSets().at(c.id).entry[c.state];
        EXPECT_EQ(e.r, c.e.r) << c.id << "/" << c.state;
        EXPECT_EQ(e.g, c.e.g) << c.id << "/" << c.state;
        EXPECT_EQ(e.b, c.e.b) << c.id << "/" << c.state;
        EXPECT_EQ(e.a, c.e.a) << c.id << "/" << c.state;
    }
    // An unknown id yields a usable set with zero alpha, not null.
    ColorSet* none = m().GetColorSet(99);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->entry[2].a, 0);
}

TEST_F(WndResource, ScriptsRunAfterTheFileInOrderAndUnsafeNamesAreRefused) {
    // Of the three script nodes, the one whose path climbs out with ".." is left out, and the
    // other two keep their file order.
    EXPECT_EQ(UnrunWindowScripts(), (std::vector<std::string>{"script\\first.lua", "script\\second.lua"}));
    EXPECT_EQ(m().ResourceFiles(), std::vector<std::string>{"setting\\res.xml"});
    ClearUnrunWindowScripts();
    // Reading the scripts of a loaded file again queues the same two, which is why the list was
    // cleared just before.
    EXPECT_TRUE(m().ReloadResourceScripts("setting\\res.xml"));
    EXPECT_EQ(UnrunWindowScripts().size(), 2u);
    ClearUnrunWindowScripts();
    // Without runScripts: no scripts and no entry in the file list.
    ASSERT_TRUE(h.LoadXml("setting\\other.xml", "<root><script file=\"a.lua\"/></root>", false));
    EXPECT_TRUE(UnrunWindowScripts().empty());
    EXPECT_EQ(m().ResourceFiles().size(), 1u);
}

// The text file is applied over definitions that are already loaded. A node replaces the title
// even when it gives none, so window 3 loses "second", but its position stays. Id 600 was not
// defined by the fixture, and the override creates it.
TEST_F(WndResource, TextOverrides) {
    ui_harness::SetMemoryFile("setting\\text.xml", R"(<root>
      <window id="1" derive="500"/>
      <window id="2" tooltext="New tip" title="New title"/>
      <window id="3"/>
      <window id="600" title="Fresh"/>
    </root>)");
    ASSERT_TRUE(m().ReloadWindowText("setting\\text.xml"));
    EXPECT_STREQ(Def(1).tooltext, "Template tip") << "derive keeps the tooltext";
    EXPECT_STREQ(Def(2).tooltext, "New tip");
    EXPECT_STREQ(Def(2).title, "New title");
    EXPECT_STREQ(Def(3).title, "");
    EXPECT_EQ(Def(3).x, 2) << "other fields stay";
    EXPECT_STREQ(Def(600).title, "Fresh");
    EXPECT_FALSE(m().ReloadWindowText("setting\\missing.xml"));
}

TEST_F(WndResource, UnparsableFilesFailAndTheStopFlagSkipsReading) {
    EXPECT_FALSE(h.LoadXml("setting\\bad.xml", "<root><window id=\"1\""));
    EXPECT_FALSE(m().LoadWindowResource("setting\\absent.xml", true));
    RequestWindowLoadStop();
    // The same absent file failed two lines earlier; with the stop requested, the call succeeds
    // because nothing is read.
    EXPECT_TRUE(m().LoadWindowResource("setting\\absent.xml", true));
    EXPECT_TRUE(m().ReloadWindowText("setting\\absent.xml"));
    // The flag is set through a free function and not in the manager, so it has to be cleared here
    // or it could make later loads skip their files.
    ClearWindowLoadStop();
}

}  // namespace

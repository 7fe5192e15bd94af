// The Lua "window" library as scripts see it: the rows in the order of the library's table, the
// missing-argument errors, the neutral results of stale handles, and each group of functions run
// from Lua against real windows of the headless harness.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/window_library.h"
#include "client/ui/wnd/wnd_definition.h"
#include "engine/core/clock.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/lua/window_library_fixture.h"
#include "tests/support/test_support.h"

using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// The library's functions in registration order, written from the design's table (111 rows).
const char* const kWindowLibraryPartRows[] = {
    "trace", "getclock", "getloop", "getclockdur", "reload", "setalwaysedit", "createscript", "regsetting",
    "regcustom", "unregsetting", "changeregsetting", "create", "destroy", "find", "msgbox", "isexist",
    "setforeground", "setfocus", "modifystyle", "move", "limitmove", "setwindowsize", "moveoffset", "parent",
    "width", "height", "left", "top", "inrange", "setplane", "setfont", "setworkrange", "setclipping", "seticon",
    "show", "setbmpicon", "enable", "getappdata", "setdrop", "getdropdata", "enabledropself", "modifyiconattrib",
    "isvisible", "settitle", "settitleint", "gettitle", "gettitleint", "inputtext", "setbgcolor", "setfgcolor",
    "getlistcheckitem", "IsListCheckItemBuyMultiple", "GetListCheckItemBuyMultipleDetails", "setradio", "getradio",
    "ischeck", "setcheck", "setrange", "setpos", "getpos", "clearedit", "setmaxnumber", "setminnumber", "addline",
    "copyfrom", "setmaxline", "enablebreakline", "setlines", "setwordsperline", "setlineheight", "seticustom",
    "insertitemstr", "insertitemstrappnum", "getitemappdata", "insertitemint", "setsubitemstr", "scrolllisttolast",
    "getitemtitle", "deleteitemindex", "getlistitemnum", "clearlist", "getitemrange", "isitemcheck", "setitemcheck",
    "setlistmustonecheck", "getwndpoint", "settooltiptext", "gettooltiptext", "getsysmousexy", "resize",
    "scrolledit", "onedit", "onscroll", "getcheckitem", "ischilditem", "settextdelay", "ismessageend", "getlines",
    "getlineheight", "getbufferstring", "getcursorpos", "resetsetting", "savesetting", "backupsetting",
    "restoresetting", "setappdatafordualint", "getappdatafordualint", "getbyteindexfromtargetbtn",
    "getassistcheckboxenableinfo", "setappdata", "getlistrows",
};
// The count here and the size check in RowsFollowTheDesignsOrder must change together when a
// function is added to the library.
static_assert(sizeof kWindowLibraryPartRows / sizeof kWindowLibraryPartRows[0] == 111);

// The tests share two separate shapes: a chain of three nested windows (100 holds 101, which holds
// 103) for geometry and inheritance, and the single window 102, whose handlers write to the event
// log. None is created until a test asks for it.
class WindowLibraryTest : public WindowLibraryFixture {
protected:
    void SetUp() override {
        Load(R"(<root>
  <window id="100" class="1" style="1" range="20,20,200,150"><child>101</child></window>
  <window id="101" class="1" style="1" range="10,10,80,60"><child>103</child></window>
  <window id="103" class="1" style="1" range="5,5,20,20"/>
  <window id="102" class="1" style="1" range="0,0,50,40")" + ui_harness::UiHarness::LogHandlers() + "/>\n</root>");
    }
};
}  // namespace

TEST_F(WindowLibraryTest, RowsFollowTheDesignsOrder) {
    // Equal sizes and a matching order together prove that the two lists are the same, name by
    // name. Either check alone would let a missing or a swapped row through.
    const auto rows = WindowLibraryRows();
    EXPECT_EQ(rows.size(), 111u) << "every row of the design's table";
    const auto* begin = std::begin(kWindowLibraryPartRows);
    const auto* end = std::end(kWindowLibraryPartRows);
    const auto* at = begin;
    for (const luaL_Reg& row : rows) {
        // A closing row with a null name, as Lua registration arrays often have, is not allowed
        // inside this list.
        ASSERT_NE(row.name, nullptr);
        // The search starts after the previous match and not at the beginning. If destroy were
        // registered before create, create would not be found any more, although the table
        // contains it.
        const auto* found = std::find_if(at, end, [&](const char* n) { return std::string(n) == row.name; });
        ASSERT_NE(found, end) << row.name << " is not in the design's table after the row before it";
        at = found + 1;
        // Beyond the C++ rows, this asks Lua itself whether the name is callable in the window
        // table.
        EXPECT_TRUE(Str(std::string("type(window.") + row.name + ")") == "function") << row.name;
    }
}

TEST_F(WindowLibraryTest, AMissingRequiredArgumentRaisesAtItsPosition) {
    const struct {
        const char* call;
        // This is the place of the first argument left out, counted from 1: window.move(1, 2)
        // lacks its third, so the message has to name #3.
        int position;
    } cases[] = {
        {"window.move(1, 2)", 3},        {"window.width()", 1},          {"window.getclockdur(1)", 2},
        {"window.regsetting(1)", 2},     {"window.setbgcolor(1, 2, 3, 4)", 5},
        {"window.setworkrange(1, 2, 3, 4)", 5}, {"window.find(0)", 2},  {"window.show(1)", 2},
        {"window.setappdatafordualint(1, 2)", 3}, {"window.getbyteindexfromtargetbtn(1, 2, 3, 4)", 5},
        {"window.GetListCheckItemBuyMultipleDetails(1)", 2},
    };
    for (const auto& c : cases) {
        // ErrorOf runs the call under pcall, so the raised error comes back as text and does not
        // fail the test.
        const std::string message = ErrorOf(c.call);
        EXPECT_NE(message.find("bad argument #" + std::to_string(c.position)), std::string::npos) << c.call << ": " << message;
        EXPECT_NE(message.find("(Not enough parameters)"), std::string::npos) << c.call << ": " << message;
    }
    EXPECT_EQ(Str("tostring(window.create(100) ~= 0)"), "true") << "optional arguments default to 0";
    // setfocus may be called with no arguments at all; Lua() would fail the test if it raised.
    Lua("window.setfocus()");
}

TEST_F(WindowLibraryTest, StaleHandlesGiveTheNeutralResults) {
    // The handle belonged to a real window that was destroyed again, so this covers a handle that
    // was once valid and not just a made-up number.
    const double stale = Num("(function() local h = window.create(102) window.destroy(h) return h end)()");
    // This also catches a failed snippet, for which Num gives -12345.
    ASSERT_GT(stale, 0);
    // The cast to an integer keeps the text free of decimals, since converting the double directly
    // would give something like 5.000000. Within this test the name h hides the harness of the
    // fixture.
    const std::string h = std::to_string(static_cast<int64_t>(stale));
    const struct {
        std::string expression;
        std::string expected;
    } cases[] = {
        {"window.isexist(" + h + ")", "false"},         {"window.width(" + h + ")", "0"},
        {"window.height(" + h + ")", "0"},              {"window.left(" + h + ")", "0"},
        {"window.top(" + h + ")", "0"},                 {"window.parent(" + h + ")", "0"},
        {"window.inrange(" + h + ", 1, 1)", "false"},   {"window.getappdata(" + h + ")", "0"},
        {"window.isvisible(" + h + ")", "false"},       {"window.getradio(" + h + ")", "0"},
        {"window.ischeck(" + h + ")", "false"},
        {"window.find(" + h + ", 101)", "0"},           {"table.concat({window.getappdatafordualint(" + h + ")}, ',')", "0,0"},
        {"window.getbyteindexfromtargetbtn(" + h + ", " + h + ", 0, 12345, -1)", "0"},
        {"window.gettitle(" + h + ")", "NULL"},          {"window.gettitleint(" + h + ")", "0"},
        {"window.getpos(" + h + ")", "0"},               {"window.getlines(" + h + ")", "0"},
        {"window.getlineheight(" + h + ")", "0"},        {"window.ismessageend(" + h + ")", "true"},
        {"window.getlistcheckitem(" + h + ")", "-1"},    {"window.getcheckitem(" + h + ")", "-1"},
        {"window.getitemappdata(" + h + ", 0)", "0"},    {"window.getitemtitle(" + h + ", 0)", ""},
        {"window.getlistitemnum(" + h + ")", "0"},       {"window.isitemcheck(" + h + ", 0)", "false"},
        {"window.ischilditem(" + h + ", 0)", "false"},   {"window.getlistrows(" + h + ")", "0"},
        {"table.concat({window.getitemrange(" + h + ", 0)}, ',')", "0,0,0,0"},
        {"window.getwndpoint(" + h + ")", "false"},      {"window.gettooltiptext(" + h + ")", "NULL"},
        {"window.IsListCheckItemBuyMultiple()", "0"},
        {"window.GetListCheckItemBuyMultipleDetails(" + h + ", 5)", ""},
    };
    // tostring brings numbers, booleans and texts to one form, so false and 0 stay distinct
    // results. The neutral value is not the same everywhere: selected rows give -1, ismessageend
    // gives true and titles give NULL.
    for (const auto& c : cases) EXPECT_EQ(Str("tostring(" + c.expression + ")"), c.expected) << c.expression;
    // Setters on a stale handle do nothing (and raise nothing).
    Lua("local h = " + h + " window.move(h, 1, 2) window.limitmove(h, 1, 2) window.setwindowsize(h, 1, 2) "
        "window.moveoffset(h, 1, 1) window.setplane(h, 1) window.setfont(h, 1) window.setworkrange(h, 1, 2, 3, 4) "
        "window.setclipping(h, 1, 2, 3, 4) window.seticon(h, 1) window.show(h, false) window.enable(h, false) "
        "window.setdrop(h, 1, 2) window.enabledropself(h, true) window.modifyiconattrib(h, 1, 2) "
        "window.modifystyle(h, 1, 2) window.setbgcolor(h, 1, 2, 3, 4) window.setfgcolor(h, 1) window.setradio(h, 1) "
        "window.setcheck(h, true) window.setappdatafordualint(h, 1, 2) "
        "window.setappdata(h, 1) window.setforeground(h) window.destroy(h) window.regsetting(h, 'gone') "
        "window.settitle(h, 'x') window.settitleint(h, 1) window.inputtext(h, 'x') window.setrange(h, 1, 2) "
        "window.setpos(h, 1) window.clearedit(h) window.setmaxnumber(h, 1) window.setminnumber(h, 1) "
        "window.addline(h, 'x') window.copyfrom(h, h) window.setmaxline(h, 1) window.enablebreakline(h, true) "
        "window.setlines(h, 1) window.setwordsperline(h, 1) window.setlineheight(h, 1) window.seticustom(h, 1) "
        "window.insertitemstr(h, 'x', 0) window.insertitemstrappnum(h, 'x', 0, 1) window.insertitemint(h, 1, 0) "
        "window.setsubitemstr(h, 0, 0, 'x', 0) window.scrolllisttolast(h) window.deleteitemindex(h, 0) "
        "window.clearlist(h) window.setitemcheck(h, 0) window.setlistmustonecheck(h, true) "
        "window.settooltiptext(h, 'x') window.resize(h, 1, 1, 1, 1) window.scrolledit(h, 1) window.onedit(h) "
        "window.onscroll(h, 1) window.settextdelay(h, 1)");
}

TEST_F(WindowLibraryTest, CreateFindParentAndGeometry) {
    Lua("P = window.create(100) C = window.find(P, 101) G = window.find(C, 103)");
    EXPECT_GT(Num("P"), 0);
    // The parent comes back as a handle that equals the one create returned, so scripts can
    // compare the two directly.
    EXPECT_EQ(Num("window.parent(C)"), Num("P"));
    EXPECT_EQ(Num("window.find(P, 999)"), 0);
    EXPECT_EQ(Num("window.width(P)"), 200);
    EXPECT_EQ(Num("window.height(P)"), 150);
    Lua("window.move(P, 100, 50)");
    EXPECT_EQ(Num("window.left(P)"), 100);
    // The child is defined 10 below the top of its parent, and top reports screen coordinates: 50
    // + 10 gives 60.
    EXPECT_EQ(Num("window.top(C)"), 60) << "children move with their parent";
    Lua("window.moveoffset(P, -10, 5)");
    // The offset is added to the current position: 100 - 10 gives 90, and 50 + 5 gives 55 for the
    // top.
    EXPECT_EQ(Num("window.left(P)"), 90);
    EXPECT_EQ(Num("window.top(P)"), 55);
    Lua("window.setwindowsize(C, 30, 20)");
    EXPECT_EQ(Num("window.width(C)"), 30);
    // The window now starts at 90,55 and is 200 by 150, so 95,60 lies just inside its corner and
    // 10,10 lies outside.
    EXPECT_EQ(Num("window.inrange(P, 95, 60)"), 1);
    EXPECT_EQ(Num("window.inrange(P, 10, 10)"), 0);
    // limitmove keeps the window inside the navigation area.
    h.Wnd().navArea = {10, 20, 600, 400};
    Lua("window.limitmove(P, -50, 390)");
    // Each axis is limited on its own. The left of -50 is raised to the area's left edge, 10,
    // while the top of 390 comes down to 400 - 150 = 250 so that the bottom edge still fits.
    EXPECT_EQ(Num("window.left(P)"), 10);
    EXPECT_EQ(Num("window.top(P)"), 250) << "bottom - height";
    Lua("window.limitmove(P, 500, 5)");
    // The right edge works the same way: 600 - 200 = 400 replaces the 500. The top of 5 is raised
    // to 20.
    EXPECT_EQ(Num("window.left(P)"), 400);
    EXPECT_EQ(Num("window.top(P)"), 20);
    // The clip rectangle reaches every descendant.
    Lua("window.setclipping(P, 1, 2, 3, 4)");
    CWndBase* g = h.Wnd().GetWnd(static_cast<WndHandle>(Num("G")));
    ASSERT_NE(g, nullptr);
    // G is two levels below the window that was clipped, so the value has passed through C. 3 is
    // the third number after the handle.
    EXPECT_EQ(g->clipWidth, 3);
    Lua("window.setplane(P, 4010) window.setfont(G, 2) window.setworkrange(G, 1, 2, 3, 4)");
    // Only P was given the plane, yet G has it: setplane reaches the descendants too, while the
    // font and the work range were set on G directly.
    EXPECT_EQ(g->plane, 4010);
    EXPECT_EQ(g->font, 2);
    EXPECT_EQ(g->workHeight, 4);
    Lua("window.destroy(P)");
    // Destroying P takes the whole chain with it. The check goes through the handle because the
    // pointer g no longer names a living window.
    EXPECT_EQ(Num("window.isexist(G)"), 0);
}

TEST_F(WindowLibraryTest, ShowEnableStyleAppDataAndDrops) {
    Lua("W = window.create(102)");
    CWndBase* w = h.Wnd().GetWnd(static_cast<WndHandle>(Num("W")));
    ASSERT_NE(w, nullptr);
    Lua("window.show(W, false)");
    EXPECT_EQ(Num("window.isvisible(W)"), 0);
    Lua("window.show(W, true) window.enable(W, false) window.modifystyle(W, 0x30, 0x1)");
    EXPECT_EQ(w->enabled, 0);
    // The first mask is added and the second removed: the style starts as 1, gains 0x30 and loses
    // 0x1, which leaves exactly 0x30.
    EXPECT_EQ(w->style, 0x30u);
    Lua("window.setappdatafordualint(W, 3, 16777217) A, B = window.getappdatafordualint(W)");
    EXPECT_EQ(Num("A"), 3);
    // 16777217 is 2^24 + 1 and comes back as 1, so the second value does not keep the bit at 2^24.
    // Scripts can store only smaller numbers there without loss.
    EXPECT_EQ(Num("B"), 1);
    Lua("window.setappdata(W, -1)");
    // The application value is unsigned, so a script that stores -1 reads back 4294967295 and must
    // not test for -1.
    EXPECT_EQ(Num("window.getappdata(W)"), 4294967295.0);
    Lua("window.setdrop(W, -1, 6) window.enabledropself(W, true)");
    // The drop type is signed and keeps -1 as it is, unlike the application value above.
    EXPECT_EQ(w->dropType, -1);
    EXPECT_EQ(w->dropSet, 6u);
    EXPECT_EQ(w->acceptOwnDrops, 1);
    Lua("window.setforeground(W) window.setfocus(W, true) window.setalwaysedit(W)");
    EXPECT_EQ(h.Wnd().focusHandle, w->handle);
    EXPECT_EQ(h.Wnd().alwaysEditHandle, w->handle);
    Lua("window.setalwaysedit(0)");
    // Passing 0 clears the always-edit window; the handle is not looked up as a window first.
    EXPECT_EQ(h.Wnd().alwaysEditHandle, 0u);
}

TEST_F(WindowLibraryTest, ClocksMouseAndScripts) {
    // The duration is right across the wrap of the 32-bit clock: 296 steps lead up to 2^32 and 200
    // more follow, which makes 496.
    EXPECT_EQ(Num("window.getclockdur(2^32 - 296, 200)"), 496);
    const uint32_t before = static_cast<uint32_t>(Num("window.getclock()"));
    h.Tick(60);
    // Both sides are differences from the same start, so the library's clock has to agree with
    // ClockTickCount after the ticks. The unsigned subtraction would hold even if the clock
    // wrapped in between.
    EXPECT_EQ(static_cast<uint32_t>(Num("window.getclock()")) - before, ClockTickCount() - before);
    // Without this lower bound, a clock that stands still would pass the comparison above.
    EXPECT_GE(ClockTickCount() - before, 999u);
    h.Mouse(123, 45);
    h.Tick();
    EXPECT_EQ(Str("table.concat({window.getsysmousexy()}, ',')"), "123,45");
    EXPECT_EQ(Str("table.concat({window.getcursorpos()}, ',')"), "123,45");
    mkdir("ui", 0755);
    // The script counts its own runs. The "or 0" covers the first run, when the global does not
    // exist yet.
    WriteFile("ui/again.lua", "RELOADED = (RELOADED or 0) + 1\n");
    Lua("window.reload('ui\\\\again.lua') window.reload('ui\\\\again.lua') window.reload('..\\\\ui\\\\again.lua')");
    // Two of the three calls run the file. The third leads to a file of the same name but climbs
    // out with "..", and is refused.
    EXPECT_EQ(Num("RELOADED"), 2) << "a name outside the game folder does not run";
    Lua("window.trace('not shown without the debug setting')");
}

TEST_F(WindowLibraryTest, LayoutFunctionsKeepPositionsAcrossSaves) {
    // The window is registered under the name bag, and the custom entry is the name of a Lua
    // global whose value is stored with it. The backup therefore holds position 300,200 and a zoom
    // of 3.
    Lua("W = window.create(102) window.move(W, 300, 200) window.regsetting(W, 'bag') window.regcustom(W, 'BAG_ZOOM') "
        "BAG_ZOOM = 3 window.backupsetting()");
    Lua("window.savesetting()");
    // The 1280_720 in the file name comes from the layout screen size set in the fixture, not from
    // the 640 by 480 of the harness.
    EXPECT_EQ(ReadFile(dir / "save/cfg/vav_1280_720.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n\t<window name=\"bag\" x=\"300\" y=\"200\">\r\n"
              "\t\t<custom name=\"BAG_ZOOM\" value=\"3\"/>\r\n\t</window>\r\n</root>\r\n");
    Lua("window.move(W, 10, 10) BAG_ZOOM = 1 window.restoresetting()");
    // Both the position and the global were changed after the backup, so 300 and 3 show that
    // restoring writes back the window and the Lua value.
    EXPECT_EQ(Num("window.left(W)"), 300);
    EXPECT_EQ(Num("BAG_ZOOM"), 3);
    Lua("V = window.create(102) window.changeregsetting(W, V) window.destroy(W)");
    // The registration was handed from W to V before W was destroyed, so destroying the old window
    // does not take it away.
    EXPECT_EQ(GetLayoutRegistrations().count(static_cast<WndHandle>(Num("V"))), 1u);
    Lua("window.unregsetting(V)");
    EXPECT_TRUE(GetLayoutRegistrations().empty());
    // resetsetting: the default layout (no user files).
    mkdir("setting", 0755);
    WriteFile("setting/1280_720.xml", "<root><window name=\"bag\" x=\"40\" y=\"50\"/></root>");
    // V has to be registered again because unregsetting has just removed it, and a reset can place
    // only a window whose name is known.
    Lua("window.regsetting(V, 'bag') window.resetsetting()");
    // The layout saved earlier had x 300 and y 200, so 40 and 50 can only come from the default
    // file written above.
    EXPECT_EQ(Num("window.left(V)"), 40);
    EXPECT_EQ(Num("window.top(V)"), 50);
}

TEST_F(WindowLibraryTest, ACreatedWindowReportsToItsLuaHandlers) {
    Lua("W = window.create(102)");
    CWndBase* w = h.Wnd().GetWnd(static_cast<WndHandle>(Num("W")));
    ASSERT_NE(w, nullptr);
    // The event is fired from C++ without any input or tick, which tests just the path from the
    // window to its Lua handler.
    w->FireEvent(kWndEvCommand, 7, 9);
    ASSERT_EQ(h.EventNames(), "OnCommand");
    // The handler receives the handle of the window that fired, and the first parameter arrives
    // unchanged as 7.
    EXPECT_EQ(h.Events()[0].handle, w->handle);
    EXPECT_EQ(h.Events()[0].p1, 7u);
}

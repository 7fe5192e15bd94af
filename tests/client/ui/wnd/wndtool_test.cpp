// wndtool: content checks (cycles, missing children, templates and icons, unknown kinds,
// duplicate ids, icon frames that do not load) and pictures of window definitions with their
// icons and frames, read back from the PNG it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/client/ui/wnd/icon_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"

using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// For check, status 0 means nothing worse than warnings, 1 means findings, and 2 means that the
// run itself failed, as on unreadable input or an unknown option value.
struct WndtoolResult {
    int status;
    std::string out;
};

class WndtoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so an unbuilt tool shows as this
        // one message and not as a string of wrong statuses.
        ASSERT_TRUE(std::filesystem::exists(tool_)) << "build the wndtool target";
    }
    // The path is returned because the tool's messages begin with the file name as it was given,
    // and the tests build their expected output from it.
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = dir_.path() + "/" + name;
        WriteFile(path, text);
        return path;
    }
    // Takes the arguments by value, since the program's own path has to be put in front of them.
    WndtoolResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), tool_);
        WndtoolResult r;
        r.status = RunTool(args, &r.out);
        return r;
    }
    TempDir dir_;
    std::string tool_ = std::string(VEYRUN_BINARY_DIR) + "/tools/wndtool/wndtool";
};

TEST_F(WndtoolTest, CheckFindsCyclesAndExitsOne) {
    const std::string self = File("self.xml", R"(<root><window id="5" class="1"><child>5</child></window></root>)");
    WndtoolResult r = Run({"check", self});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, self + ": 5: cycle\n");
    const std::string mutual = File("mutual.xml", R"(<root>
      <window id="7" class="1"><child>8</child></window>
      <window id="8" class="1"><child>7</child></window>
      <window id="9" class="1"><child>7</child></window></root>)");
    r = Run({"check", mutual});
    EXPECT_EQ(r.status, 1);
    // 7 and 8 form one cycle, which is reported once, under 7. Window 9 leads into the cycle
    // without being part of it and gets no line.
    EXPECT_EQ(r.out, mutual + ": 7: cycle\n");
    // Window 3 is reached twice, from 1 directly and through 2. A shared child is no cycle, so
    // having met a window before must not be enough for a finding.
    const std::string clean = File("clean.xml", R"(<root>
      <window id="1" class="1"><child>2</child><child>3</child></window>
      <window id="2" class="1"><child>3</child></window>
      <window id="3" class="12"/></root>)");
    r = Run({"check", clean});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(WndtoolTest, CheckFindingsAndWarnings) {
    const std::string a = File("a.xml", R"(<root>
      <template id="50" class="1"/>
      <window id="1" class="1"><child>99</child></window>
      <window id="2" class="200"/>
      <window id="3" derive="77"/>
      <window id="4" derive="50"/></root>)");
    const std::string b = File("b.xml", R"(<root><window id="4" class="1"/></root>)");
    WndtoolResult r = Run({"check", a, b});
    EXPECT_EQ(r.status, 1);
    // The comparison fixes the order too: the missing template and the duplicate come first, then
    // the findings on the windows by id. Window 3 appears twice, because without its template its
    // class stays 0. Window 4 of the first file takes class 1 from template 50 and has no finding
    // of its own.
    EXPECT_EQ(r.out, a + ": 3: missing template 77\n" + b + ": 4: warning: duplicate id\n" + a +
                         ": 1: missing child 99\n" + a + ": 2: unknown kind 200\n" + a + ": 3: unknown kind 0\n");
    // Alone, the second file has no duplicate: ids are compared across the files of one run.
    r = Run({"check", b});
    EXPECT_EQ(r.status, 0);
    const std::string dup = File("dup.xml", R"(<root><window id="4" class="1"/><window id="4" class="1"/></root>)");
    r = Run({"check", dup});
    EXPECT_EQ(r.status, 0) << "warnings alone";
    EXPECT_EQ(r.out, dup + ": 4: warning: duplicate id\n");
    EXPECT_EQ(Run({"check", File("bad.xml", "<root><window")}).status, 2);
    EXPECT_EQ(Run({"check", dir_.path() + "/absent.xml"}).status, 2);
    // This file alone gives status 1, so the 2 shows that the unknown charset stops the check
    // before its findings count.
    EXPECT_EQ(Run({"check", "--charset", "klingon", a}).status, 2);
    EXPECT_EQ(Run({"frobnicate"}).status, 2);
}

TEST_F(WndtoolTest, CheckReadsTheWindowListsOfTheDefineFile) {
    const std::string res = File("res.xml", R"(<root><window id="1" class="1"><child>2</child></window></root>)");
    const std::string text = File("text.xml", R"(<root><window id="1" title="x"/></root>)");
    // The text list names window 1 again, with a title and no class. The expected output has
    // neither a duplicate nor an unknown kind for it, so entries under windowtext must not be
    // checked as window definitions.
    const std::string define = File("define.xml", "<root><window><load>" + res + "</load></window><windowtext><load>" +
                                                      text + "</load></windowtext></root>");
    WndtoolResult r = Run({"check", "--define", define});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, res + ": 1: missing child 2\n");
    // A missing define file is accepted, unlike a missing window file named on the command line,
    // which gives 2.
    r = Run({"check", "--define", dir_.path() + "/none.xml"});
    EXPECT_EQ(r.status, 0) << "no define file: no lists";
}

TEST_F(WndtoolTest, ListPrintsEveryDefinitionWithItsClassByAscendingId) {
    const std::string res = File("res.xml", R"(<root>
      <template id="900" class="5" style="1"/>
      <window id="30" class="9"/><window id="4" class="2"/><window id="17" derive="900"/></root>)");
    const std::string more = File("more.xml", R"(<root><window id="12" class="3"/></root>)");
    const WndtoolResult r = Run({"list", res, more});
    EXPECT_EQ(r.status, 0);
    // The ids are ordered as numbers across both files; ordered as text, 12 would come before 4.
    EXPECT_EQ(r.out, "4 2\n12 3\n17 5\n30 9\n") << "templates are not windows; a derived window has its template's class";
    EXPECT_EQ(Run({"list", dir_.path() + "/none.xml"}).status, 2);
}

TEST_F(WndtoolTest, CheckReportsHandlersThatNoScriptDefines) {
    // Run in the content folder: the script beside the resource file is found by its name.
    testing_support::ScopedChdir cd(dir_.path());
    // The script defines OnOk but not OnGone, so window 10 fails on OnClose alone and window 11
    // passes, although it uses OnOk for a different event.
    File("ui.lua", "function OnOk(h, id, p1, p2) return 1 end\n");
    File("res.xml", R"(<root>
      <window id="10" class="1" OnCommand="OnOk" OnClose="OnGone"/>
      <window id="11" class="1" OnMoveIn="OnOk"/>
      <script file="ui.lua"/></root>)");
    // The tool inherits the changed working folder, so a bare file name is enough here and is also
    // what the message starts with.
    WndtoolResult r = Run({"check", "res.xml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "res.xml: 10: handler OnClose OnGone is not defined\n");
    // Inside the tool's state the sandbox holds: no file or system access, and the window library
    // works on the tool's windows (checked from the script through a handler it must define).
    File("probe.lua", "if dofile or loadfile or io or os then error('sandbox open') end\n"
                      "if not window.isexist(window.create(20)) then error('no window library') end\n"
                      "function OnProbe() end\n");
    File("probe.xml", R"(<root><window id="20" class="1" OnCommand="OnProbe"/><script file="probe.lua"/></root>)");
    // Either error call in the probe would turn into a finding, so status 0 with empty output
    // shows that both conditions held and that OnProbe was found.
    r = Run({"check", "probe.xml"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    // A script that fails is a finding, and its functions are then missing.
    File("broken.lua", "function OnLate() end\nerror('stop here')\n");
    File("broken.xml", R"(<root><window id="30" class="1" OnCommand="OnLate"/><script file="broken.lua"/></root>)");
    r = Run({"check", "broken.xml"});
    EXPECT_EQ(r.status, 1);
    // Only parts of the message are compared, because the text around them comes from the Lua
    // error and not from this test.
    EXPECT_NE(r.out.find("broken.lua: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("stop here"), std::string::npos) << r.out;
}

TEST_F(WndtoolTest, DrawShowsBackgroundsChildrenAndOrder) {
    // Windows 1 (red) and 2 (blue) overlap at x 40 to 49, y 20 to 39, which lets a pixel there
    // show the drawing order. Window 3 is the child of 1 and belongs at (10 + 5, 10 + 6).
    const std::string file = File("draw.xml", R"(<root>
      <window id="1" class="1" style="1" range="10,10,40,30" bcolor="1"><child>3</child></window>
      <window id="2" class="1" style="1" range="40,20,40,30" bcolor="2"/>
      <window id="3" class="1" style="1" range="5,6,10,10" bcolor="3"/>
      <window id="4" class="1" style="1" range="100,10,20,20" bcolor="4"/>
      <window id="12456" class="1" style="1" range="100,50,20,20" bcolor="1"/>
      <color id="1" normal="255,0,0"/>
      <color id="2" normal="0,0,255,255"/>
      <color id="3" normal="0,255,0"/>
      <color id="4" normal="255,255,255,0"/>
    </root>)");
    const std::string png = dir_.path() + "/out.png";
    WndtoolResult r = Run({"draw", "--out", png, "--size", "160x90", file});
    ASSERT_EQ(r.status, 0);
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(testing_support::ReadRgb565Png(png, &px, &w, &h));
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 90);
    // Reads one RGB565 pixel: 0xF800 is full red, 0x07E0 full green, 0x001F full blue and 0 black.
    // It captures px and w by reference, so after a later read it looks at the new picture.
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x]; };
    EXPECT_EQ(at(12, 12), 0xF800) << "solid red";
    EXPECT_EQ(at(15, 16), 0x07E0) << "the child at its parent's position plus its own";
    // One pixel left of the child the parent's red still shows, which fixes the child's left edge
    // at 15.
    EXPECT_EQ(at(14, 16), 0xF800);
    EXPECT_EQ(at(45, 25), 0x001F) << "the later top-level window lies above the earlier";
    EXPECT_EQ(at(105, 15), 0) << "alpha 0 draws nothing";
    EXPECT_EQ(at(105, 55), 0) << "12456 starts hidden";
    EXPECT_EQ(at(5, 5), 0);
    // --id chooses the windows and their order; an id that makes no window is only reported.
    r = Run({"draw", "--out", png, "--size", "160x90", "--id", "2", "--id", "1", "--id", "555", file});
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(testing_support::ReadRgb565Png(png, &px, &w, &h));
    EXPECT_EQ(at(45, 25), 0xF800);
    EXPECT_EQ(at(105, 55), 0);
    // The earlier picture has to go first; otherwise the check below would find the old file and
    // could not tell whether the failing run wrote one.
    std::filesystem::remove(png);
    r = Run({"draw", "--out", png, File("bad.xml", "<root")});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(std::filesystem::exists(png));
    // Without --size the picture has the default 1280 x 720.
    r = Run({"draw", "--out", png, file});
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(testing_support::ReadRgb565Png(png, &px, &w, &h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
}

TEST_F(WndtoolTest, CheckNamesMissingIconsAndFramesThatDoNotLoad) {
    if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
    icon_test::IconFolder folder;
    ASSERT_TRUE(icon_test::MakeIconBoxes(folder.dir.path(), {{"wnd\\a.shp", 4, 4, 0xFF0000}}));
    // Window 2 also names an absent icon, 66 as puzzle3, but has no style, and the expected output
    // leaves it out. For window 1, with style 0x80, the absent puzzle icon 6 is a finding.
    const std::string file = File("icons.xml", R"(<root>
      <window id="1" class="1" icon="5" style="0x80" puzzle2="6" puzzle9="7"/>
      <window id="2" class="1" icon="8" puzzle3="66"/>
      <icon id="5" dir="wnd" normal="a gone"/>
      <icon id="7" dir="wnd" normal="a"/></root>)");
    WndtoolResult r = Run({"check", file});
    EXPECT_EQ(r.status, 1);
    // The frames of icon 5 are "a" and "gone"; "a" has a shape file, so the second alone is named.
    // Findings on icons come before those on windows.
    EXPECT_EQ(r.out, file + ": icon 5: frame shape wnd\\gone does not load\n" + file + ": 1: missing icon 6 (puzzle2)\n" +
                         file + ": 2: missing icon 8 (icon)\n");
}

TEST_F(WndtoolTest, DrawShowsMainIconsAndFramesAndFinishesFramesWithoutShapes) {
    if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
    icon_test::IconFolder folder;
    // Each shape has its own colour, so a single pixel tells which piece was drawn there.
    ASSERT_TRUE(icon_test::MakeIconBoxes(folder.dir.path(), {{"wnd\\corner.shp", 4, 4, 0xFF0000},
                                                             {"wnd\\edge.shp", 2, 2, 0x00FF00},
                                                             {"wnd\\main.shp", 5, 3, 0x0000FF}}));
    // Window 1 has every piece and a main icon; window 2's centre and edges have no shapes
    // (a missing file, an icon without frames), which must not keep its frame from ending;
    // window 3 has only the main icon.
    const std::string file = File("frames.xml", R"(<root>
      <window id="1" class="1" style="0x81" range="10,10,40,30" icon="3" puzzle1="1" puzzle2="2" puzzle3="1"
              puzzle4="2" puzzle5="2" puzzle6="1" puzzle7="2" puzzle8="1" puzzle9="2"/>
      <window id="2" class="1" style="0x91" range="70,10,40,30" puzzle1="1" puzzle2="4" puzzle3="1"
              puzzle4="5" puzzle5="4" puzzle6="1" puzzle7="5" puzzle8="1" puzzle9="4"/>
      <window id="3" class="1" style="1" range="120,10,30,30" icon="3"/>
      <icon id="1" dir="wnd" normal="corner"/>
      <icon id="2" dir="wnd" normal="edge"/>
      <icon id="3" dir="wnd" normal="main" pos="5,6"/>
      <icon id="4" dir="wnd" normal="gone"/>
      <icon id="5" dir="wnd"/></root>)");
    const std::string png = dir_.path() + "/frames.png";
    // The frames must finish: the tool runs under a time limit (timeout's status 124).
    std::string out;
    // Calls RunTool directly because Run would put the tool first, and here timeout must be the
    // program started. A frame that never ends then fails the status check and does not block the
    // test run.
    const int status = RunTool({"timeout", "120", tool_, "draw", "--out", png, "--size", "160x60", file}, &out);
    ASSERT_EQ(status, 0);
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(testing_support::ReadRgb565Png(png, &px, &w, &h));
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x]; };
    EXPECT_EQ(at(10, 10), 0xF800) << "corner";
    // Window 1 covers x 10 to 49 and y 10 to 39, so this is its last pixel: the far corner piece
    // must end flush with the window.
    EXPECT_EQ(at(49, 39), 0xF800) << "corner";
    EXPECT_EQ(at(20, 10), 0x07E0) << "top edge";
    // The edge shape is 2 x 2, so green this far inside means that it fills the centre area and is
    // not drawn just once at its start.
    EXPECT_EQ(at(25, 25), 0x07E0) << "centre, over the main icon";
    EXPECT_EQ(at(70, 10), 0xF800) << "corners show without the rest";
    EXPECT_EQ(at(109, 39), 0xF800);
    // Window 2 has no background colour and its centre icon has no shape, so the middle stays
    // black.
    EXPECT_EQ(at(90, 25), 0);
    // 120 + 5 = 125 and 10 + 6 = 16. The shape is 5 x 3, so (129, 18) below is its last pixel and
    // x 130 lies just outside.
    EXPECT_EQ(at(125, 16), 0x001F) << "main icon at its offset";
    EXPECT_EQ(at(129, 18), 0x001F);
    EXPECT_EQ(at(130, 18), 0);
}

// Rows of the picture inside [x0, x1) x [y0, y1) that show something, grouped into runs (text
// lines), and the leftmost and rightmost lit columns.
struct WndtoolInk {
    int lines = 0;
    // The start values lie outside any picture, so the first lit pixel replaces both. An area with
    // nothing lit keeps them, so look at lines before using the columns.
    int minX = 1 << 30, maxX = -1;
};
// The right and bottom bounds are exclusive, and the area must lie inside the picture, because the
// pixels are indexed without a check.
WndtoolInk WndtoolInkIn(const std::vector<uint16_t>& px, int w, int x0, int y0, int x1, int y1) {
    WndtoolInk ink;
    bool previous = false;
    for (int y = y0; y < y1; ++y) {
        bool lit = false;
        for (int x = x0; x < x1; ++x) {
            if (px[static_cast<size_t>(y) * w + x] == 0) continue;
            lit = true;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
        }
        // A run is counted at its first lit row: lit, lit, dark, lit makes 2. Text lines that
        // touch would count as one, and a fully dark row within a line would split it.
        if (lit && !previous) ++ink.lines;
        previous = lit;
    }
    return ink;
}

TEST_F(WndtoolTest, DrawShowsTextControlsInTheFontSlotsOfTheDefineFile) {
    // Slot 0 gets 7-pixel English and 14-pixel Chinese cells, so a Chinese character takes two
    // columns where a Latin letter takes one.
    const std::string define = File("define.xml",
                                    "<define><font id=\"0\" englishfont=\"DejaVu Sans\" englishtype=\"8\""
                                    " englishwidth=\"7\" englishheight=\"14\" englishfontsize=\"12\""
                                    " chinesefont=\"WenQuanYi Micro Hei\" chinesetype=\"8\" chinesewidth=\"14\""
                                    " chineseheight=\"14\" chinesefontsize=\"13\"/></define>");
    const std::string file = File("text.xml", R"(<root>
      <window id="1" class="4" style="1" range="10,10,200,60" fcolor="1" lines="3" words="10" title="alpha bravo charl"/>
      <window id="2" class="4" style="1" range="220,10,200,60" fcolor="1" lines="3" title="alpha bravo charl"/>
      <window id="3" class="4" style="1" range="10,80,200,60" fcolor="1" lines="3" words="10" title="一二三四五六七八"/>
      <window id="4" class="2" style="1" range="10,150,200,20" fcolor="1" workrange="20,0,160,20" title="Text"/>
      <window id="5" class="2" style="0x80001" range="10,180,200,20" fcolor="1" workrange="20,0,160,20" title="Text"/>
      <window id="6" class="2" style="0x10001" range="10,210,200,20" fcolor="1" workrange="20,0,160,20" title="Text"/>
      <color id="1" normal="255,255,255,255"/>
    </root>)");
    const std::string png = dir_.path() + "/text.png";
    WndtoolResult r = Run({"draw", "--out", png, "--size", "440x240", "--define", define, "--charset", "big5", file});
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(testing_support::ReadRgb565Png(png, &px, &w, &h));
    // "alpha bravo" needs 11 columns and the limit is 10, so each word moves to a line of its own.
    EXPECT_EQ(WndtoolInkIn(px, w, 10, 10, 210, 70).lines, 3) << "three words at 10 columns a line";
    // 17 letters and spaces at 7 pixels are 119, which fits the width of 200.
    EXPECT_EQ(WndtoolInkIn(px, w, 220, 10, 420, 70).lines, 1) << "no limit";
    // 10 columns hold five characters of two columns, which leaves three for the second line.
    EXPECT_EQ(WndtoolInkIn(px, w, 10, 80, 210, 140).lines, 2) << "eight double-width characters, five a line";
    const WndtoolInk leftInk = WndtoolInkIn(px, w, 10, 150, 210, 170);
    const WndtoolInk rightInk = WndtoolInkIn(px, w, 10, 180, 210, 200);
    const WndtoolInk centreInk = WndtoolInkIn(px, w, 10, 210, 210, 230);
    // These must be fatal: without ink the columns below would still be the start values and say
    // nothing about the alignment.
    ASSERT_EQ(leftInk.lines, 1);
    ASSERT_EQ(rightInk.lines, 1);
    ASSERT_EQ(centreInk.lines, 1);
    // The work range is x 30 to 189.
    EXPECT_NEAR(leftInk.minX, 30, 2);
    EXPECT_NEAR(rightInk.maxX, 189, 3);
    // The middle of the work range is 30 + 80 = 110, compared with the middle of the ink.
    EXPECT_NEAR((centreInk.minX + centreInk.maxX) / 2.0, 30 + 160 / 2.0, 2.5);
    // Equal ink widths show that the alignment moves the text without cutting or stretching it.
    EXPECT_EQ(leftInk.maxX - leftInk.minX, rightInk.maxX - rightInk.minX) << "the same text";
}

}  // namespace

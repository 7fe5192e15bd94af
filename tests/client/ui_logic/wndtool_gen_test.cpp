// wndtool gen: window definitions from a compact description. The output is read back by
// Python's XML parser (well-formed, escaped, every element and child list as described) and by
// the toolkit (the slot controls open at their grid places); faults in a description name their
// line and write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::WriteFile;

// The tool's exit status and its merged output. With both streams in one string, comparing `out`
// exactly also shows that nothing else was printed on either stream.
struct GenResult {
    int status;
    std::string out;  // stdout and stderr together
};

class WndtoolGen : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so an unbuilt tool is reported as such and not as
    // a wrong status from the shell.
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(tool_)) << "build the wndtool target"; }
    // wndtool gen over the description (a file of the test's folder), stderr folded into out.
    GenResult Gen(const std::string& description, const std::vector<std::string>& extra = {}) {
        WriteFile(dir_ / "windows.desc", description);
        // `sh -c` gives the words after the command the names $0, $1, $2 and so on: the tool is
        // $0, the description $1, the extra arguments follow from $2. `exec` replaces the shell,
        // so the status is the tool's own.
        std::string command = "exec \"$0\" gen";
        // The extra arguments come before the description on the tool's command line. {"--out", X}
        // gives `exec "$0" gen "$2" "$3" "$1" 2>&1`; the quotes keep a path with spaces in one
        // piece.
        for (size_t k = 0; k < extra.size(); ++k) command += " \"$" + std::to_string(k + 2) + "\"";
        command += " \"$1\" 2>&1";
        std::vector<std::string> argv = {"sh", "-c", command, tool_, dir_ / "windows.desc"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        GenResult r;
        r.status = RunTool(argv, &r.out);
        return r;
    }
    // gtest builds a new fixture object for each test, so the files written by one test are not
    // found by the next.
    testing_support::TempDir dir_;
    std::string tool_ = std::string(VEYRUN_BINARY_DIR) + "/tools/wndtool/wndtool";
};

// A bag: a grid filled row by row with a step wider than the slots, a column-ordered strip in a
// nested panel, values with spaces, markup characters and the index and id of each control.
constexpr const char* kBag = R"(# the bag
color id=9 normal="255,255,255,255"
window 6000 at=100,80 size=300,260 bcolor=9 OnClose=OnCloseBag
  controls 6001-6007 class=13 at=10,10 size=32,32 step=40,36 grid=3x3 OnDrop=OnDropSlot user="slot {i} of {id}"
window 6100 parent=6000 class=1 style=0x10001 at=200,10 size=80,200
  controls 6101-6104 class=5 size=20,10 grid=2x2 order=columns title="A & <b> \"q\""
)";

// The expected text is worked out from kBag by hand. Slot 6004 has index 3, which starts the
// second row: x stays 10 and y is 10 + 36 = 46. The strip has neither `at` nor `step`, so it
// starts at 0,0 and steps by its size; ordered by columns, 6102 goes below 6101 (0,10) and 6103
// starts the next column (20,0).
TEST_F(WndtoolGen, PythonsXmlParserReadsEveryWindowAsDescribed) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    const GenResult r = Gen(kBag);
    ASSERT_EQ(r.status, 0) << r.out;
    // The file also holds whatever the tool wrote to stderr, so a stray message would make the
    // parse fail.
    WriteFile(dir_ / "bag.xml", r.out);
    std::string summary;
    // The script pops id, class, style and range to print them in a fixed place, with '-' for a
    // missing one, then lists what remains sorted by name. An unexpected attribute therefore shows
    // up, while the order of attributes in the XML does not matter.
    ASSERT_EQ(RunTool({"python3", "-c",
                       "import sys, xml.etree.ElementTree as E\n"
                       "for e in E.parse(sys.argv[1]).getroot():\n"
                       "  a = dict(e.attrib); kids = [c.text for c in e.findall('child')]\n"
                       "  print(e.tag, a.pop('id'), a.pop('class', '-'), a.pop('style', '-'), a.pop('range', '-'),\n"
                       "        sorted(a.items()), kids)\n",
                       dir_ / "bag.xml"},
                      &summary),
              0);
    // Python prints the parsed title in single quotes because it contains double ones. The
    // backslashes of the description and the XML escapes must both be gone by then.
    const std::string quoted = R"([('title', 'A & <b> "q"')] [])";
    EXPECT_EQ(summary,
              "color 9 - - - [('normal', '255,255,255,255')] []\n"
              "window 6000 1 0x1 100,80,300,260 [('OnClose', 'OnCloseBag'), ('bcolor', '9')] "
              "['6001', '6002', '6003', '6004', '6005', '6006', '6007', '6100']\n"
              "window 6001 13 0x1 10,10,32,32 [('OnDrop', 'OnDropSlot'), ('user', 'slot 0 of 6001')] []\n"
              "window 6002 13 0x1 50,10,32,32 [('OnDrop', 'OnDropSlot'), ('user', 'slot 1 of 6002')] []\n"
              "window 6003 13 0x1 90,10,32,32 [('OnDrop', 'OnDropSlot'), ('user', 'slot 2 of 6003')] []\n"
              "window 6004 13 0x1 10,46,32,32 [('OnDrop', 'OnDropSlot'), ('user', 'slot 3 of 6004')] []\n"
              "window 6005 13 0x1 50,46,32,32 [('OnDrop', 'OnDropSlot'), ('user', 'slot 4 of 6005')] []\n"
              "window 6006 13 0x1 90,46,32,32 [('OnDrop', 'OnDropSlot'), ('user', 'slot 5 of 6006')] []\n"
              "window 6007 13 0x1 10,82,32,32 [('OnDrop', 'OnDropSlot'), ('user', 'slot 6 of 6007')] []\n"
              "window 6100 1 0x10001 200,10,80,200 [] ['6101', '6102', '6103', '6104']\n"
              "window 6101 5 0x1 0,0,20,10 " + quoted + "\n"
              "window 6102 5 0x1 0,10,20,10 " + quoted + "\n"
              "window 6103 5 0x1 20,0,20,10 " + quoted + "\n"
              "window 6104 5 0x1 20,10,20,10 " + quoted + "\n");
}

// Child positions in the description are relative to the window, while the toolkit's `left` and
// `top` are compared as screen positions, so the window's own 40,30 is added in each expectation.
TEST_F(WndtoolGen, TheToolkitOpensHundredsOfSlotsAtTheirGridPlaces) {
    // A 20 x 15 grid of 300 slots beside a strip of 12 quick keys.
    const GenResult r = Gen("window 7000 at=40,30 size=700,500\n"
                            "controls 7001-7300 class=13 at=4,6 size=20,20 step=22,24 grid=20x15\n"
                            "controls 7301-7312 class=5 at=460,6 size=30,12 step=0,14 grid=1x12\n");
    ASSERT_EQ(r.status, 0) << r.out;
    ui_harness::UiHarness ui(800, 600);
    // The generated text goes to the toolkit's loader unchanged, so the loader has to accept it as
    // it stands.
    ASSERT_TRUE(ui.LoadXml("gen.xml", r.out));
    CWndBase* window = ui.Wnd().CreateWnd(7000, 0, 0, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->left, 40);
    EXPECT_EQ(window->top, 30);
    for (int i = 0; i < 300; ++i) {
        const CWndBase* slot = ui.Wnd().FindChild(window->handle, 7001 + i);
        ASSERT_NE(slot, nullptr) << i;
        // Index 299 is column 19 of row 14: left is 40 + 4 + 22 * 19 = 462 and top is 30 + 6 + 24
        // * 14 = 372.
        EXPECT_EQ(slot->left, 40 + 4 + 22 * (i % 20)) << i;
        EXPECT_EQ(slot->top, 30 + 6 + 24 * (i / 20)) << i;
        // The width stays 20 although the step is 22; the two pixels between slots belong to
        // neither.
        EXPECT_EQ(slot->Width(), 20) << i;
    }
    // 7312 is index 11 of a one-column strip whose horizontal step is 0, so only `top` moves: 30 +
    // 6 + 154 = 190.
    const CWndBase* lastKey = ui.Wnd().FindChild(window->handle, 7312);
    ASSERT_NE(lastKey, nullptr);
    EXPECT_EQ(lastKey->left, 40 + 460);
    EXPECT_EQ(lastKey->top, 30 + 6 + 14 * 11);
}

TEST_F(WndtoolGen, AFaultNamesItsLineAndWritesNothing) {
    const struct {
        const char* description;
        const char* message;
    } cases[] = {
        {"controls 10-12 class=5 size=1,1", "line 1: controls before any window"},
        {"window 1 size=9,9\n\ncontrols 2-5 class=5 size=1,1 grid=1x3", "line 3: 4 controls do not fit a grid of 1x3"},
        {"window 1 size=9,9\ncontrols 5-3 class=5 size=1,1", "line 2: bad id range \"5-3\""},
        {"window 1 size=9,9\ncontrols 2-3 class=5 size=1,1\ncontrols 3 class=5 size=1,1", "line 3: id 3 defined twice"},
        {"window 1 size=9,9\nwindow 1 size=9,9", "line 2: id 1 defined twice"},
        {"window 1 size=9,9\ncontrols 2 size=1,1", "line 2: class missing"},
        {"window 1 at=3,4", "line 1: size missing"},
        {"window 1 size=9,9 range=0,0,1,1", "line 1: range is written from the statement's id, at and size"},
        {"window 1 size=9,9 title=\"open", "line 1: unterminated quote"},
        {"window 1 size=9,9 size=3,3", "line 1: size given twice"},
        {"window 2 parent=1 size=9,9", "line 1: parent \"1\" is no window above"},
        {"window 0 size=9,9", "line 1: bad window id \"0\""},
        {"window 08 size=9,9", "line 1: bad window id \"08\""},
        {"window 1 size=9,9\ncontrols 2-9 class=5 size=1,1 grid=3x3 order=diagonal",
         "line 2: order is rows or columns, not \"diagonal\""},
        {"window 1 size=9,9 bcolor", "line 1: expected name=value, got \"bcolor\""},
        {"window 1 size=9,9\ncontrols 2-5000 class=5 size=1,1", "line 2: more than 4096 controls in a range"},
    };
    for (const auto& c : cases) {
        // The old content is put back before each case, so a tool that opened or emptied the
        // output file before finding the fault would be caught.
        WriteFile(dir_ / "out.xml", "kept");
        const GenResult r = Gen(c.description, {"--out", dir_ / "out.xml"});
        EXPECT_EQ(r.status, 1) << c.description;
        // The whole output is compared, path and final newline included, so a second message after
        // the first fault would fail too.
        EXPECT_EQ(r.out, dir_ / "windows.desc" + ": " + c.message + "\n") << c.description;
        EXPECT_EQ(ReadFile(dir_ / "out.xml"), "kept") << c.description;
    }
}

// The run without --out is the reference. With --out the tool must print nothing, and the file
// must hold the same bytes.
TEST_F(WndtoolGen, OutWritesWhatStdoutShows) {
    const GenResult shown = Gen(kBag);
    ASSERT_EQ(shown.status, 0) << shown.out;
    const GenResult written = Gen(kBag, {"--out", dir_ / "bag.xml"});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(ReadFile(dir_ / "bag.xml"), shown.out);
}

}  // namespace

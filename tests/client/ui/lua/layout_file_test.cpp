// Window layouts: which file is read, scaling of the default layout, the Lua globals and the
// guards on them, registrations, the written form (checked with Python's ElementTree), saves that
// fail or are killed, backup and restore.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/window_script.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/support/test_support.h"

using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Wraps ready-made window elements in the declaration and root element the tests load. Line ends
// are bare line feeds here, so text compared with a saved file goes through LayoutFileCrLf first.
std::string LayoutFileXml(const std::string& windows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n" + windows + "</root>\n";
}

// The form the layout code writes: every line feed preceded by a carriage return.
std::string LayoutFileCrLf(const std::string& text) {
    // Expects bare line feeds: a text that already has carriage returns would get a second one
    // before each line feed.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The layout rule written once more here: below the first third a coordinate stays, in the middle
// third it moves by half the width gained, above it by the whole.
int64_t LayoutFileScaleReference(int64_t v, int64_t design, int64_t actual) {
    // 64-bit arithmetic, so 3 * v cannot overflow even for INT32_MAX. For v = 600, design 1280 and
    // actual 1920, d is 640 and 3 * v = 1800 lies between 1280 and 2560, so the result is 600 +
    // 320 = 920.
    const int64_t d = actual - design;
    int64_t r = v;
    // Comparing 3 * v with the design avoids rounding the borders when the design is not divisible
    // by three: for 1280, 426 gives 1278 and stays, 427 gives 1281 and moves. Both borders belong
    // to the middle third.
    if (d != 0 && 3 * v >= design) r = 3 * v <= 2 * design ? v + d / 2 : v + d;
    // The floor of 0 also applies to coordinates that were not moved, so -5 becomes 0 on a screen
    // of any size.
    return r < 0 ? 0 : r;
}

// Gives each test an empty working directory with the setting and save folders, a 1280x720 layout
// screen, one window definition and a running window Lua. Layout paths in the tests are relative,
// so they resolve inside that directory.
class LayoutFileTest : public testing::Test {
protected:
    void SetUp() override {
        mkdir((dir / "setting").c_str(), 0755);
        mkdir((dir / "save").c_str(), 0755);
        // mkdir creates one level at a time, so save has to exist before save/cfg.
        mkdir((dir / "save/cfg").c_str(), 0755);
        // Layout registrations and defaults are reached through free functions and are not members
        // of the fixture, so they are emptied before and after each test.
        ClearLayoutState();
        SetLayoutScreenSize(1280, 720);
        // Definition 1 is the window that Open creates. The harness serves this file from memory,
        // so it does not appear in the temporary directory.
        ASSERT_TRUE(h.LoadXml("setting\\layout_windows.xml",
                              "<root><window id=\"1\" class=\"1\" style=\"1\" range=\"0,0,40,20\"/></root>"));
        ASSERT_TRUE(InitWindowLua(&h.Wnd()));
    }
    void TearDown() override {
        // InitWindowLua was given the harness's window manager, so the Lua state is taken down
        // here, while the member h still exists.
        DestroyWindowLua();
        ClearLayoutState();
        SetLayoutScreenSize(0, 0);
    }
    CLuaObj& lua() { return *GetLuaObj(); }
    int Global(const char* name) { return lua().GetGlobalInt(name); }
    // Checks the type rather than the value, for cases where a global must not have been created
    // as a number at all.
    bool IsNumber(const char* name) { return lua().IsGlobalOfType(name, LUA_TNUMBER); }
    void Run(const std::string& code) {
        std::string message;
        // A failed ASSERT returns from this helper alone; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(lua().RunBuffer(code.data(), code.size(), "test", &message)) << message;
    }
    CWndBase* Open(int x, int y) {
        CWndBase* w = h.Wnd().CreateWnd(1, 0, 0, nullptr, 0);
        // ASSERT macros need a void function, so a failed creation is reported here and null is
        // returned; callers check the pointer before using it.
        EXPECT_NE(w, nullptr);
        if (w) w->MoveTo(x, y);
        return w;
    }
    // Name -> (x, y, customs) of the defaults, for comparisons.
    static std::string Dump(const std::map<std::string, LayoutValues>& values) {
        // One line per entry in map order, key and stored name both included, such as
        // "good|good|0|0", so two sets of defaults can be compared as plain strings.
        std::string out;
        for (const auto& [key, v] : values) {
            out += key + "|" + v.name + "|" + std::to_string(v.x) + "|" + std::to_string(v.y);
            for (const auto& [c, value] : v.custom) out += "|" + c + "=" + std::to_string(value);
            out += "\n";
        }
        return out;
    }
    // The order of these members matters: cd is initialised from dir.path(), and since members are
    // destroyed in reverse, the directory object outlives both the changed working directory and
    // the harness.
    TempDir dir;
    ScopedChdir cd{dir.path()};
    ui_harness::UiHarness h;
};

}  // namespace

// Checks a few hand-worked values first, then a grid of 3 designs, 12 values and 9 screen sizes
// against the reference rule, then the borders and limits with fixed numbers.
TEST_F(LayoutFileTest, ScaleLayoutCoordFollowsTheThirds) {
    // Worked values on a 1920-wide screen, one in each third and at the borders.
    EXPECT_EQ(ScaleLayoutCoord(100, 1280, 1920), 100);
    EXPECT_EQ(ScaleLayoutCoord(600, 1280, 1920), 920);
    // 3 * 1000 = 3000 is above 2 * 1280, so the whole gain of 640 is added.
    EXPECT_EQ(ScaleLayoutCoord(1000, 1280, 1920), 1640);
    // The third boundaries (3v = design, 3v = 2 x design and their neighbours), negative values
    // and results, sizes below, equal to and above the design, odd differences.
    const int designs[] = {720, 1280, 1281};
    const int actuals[] = {0, 639, 800, 1279, 1280, 1281, 1366, 1920, 2560};
    for (int design : designs) {
        std::vector<int> values = {-5, 0, 1, design - 1, design, design + 1};
        // The division rounds down, so the neighbours at -1 and +1 are what reach both sides of a
        // border. For 1280 the values are 425, 426, 427 and 852, 853, 854; the rule changes
        // between 426 and 427 and between 853 and 854.
        for (int b : {design, 2 * design})
            for (int delta = -1; delta <= 1; ++delta) values.push_back(b / 3 + delta);
        for (int actual : actuals) {
            for (int v : values)
                EXPECT_EQ(ScaleLayoutCoord(v, design, actual), LayoutFileScaleReference(v, design, actual))
                    << v << " " << design << " " << actual;
        }
    }
    // The gain is 1081 - 720 = 361, an odd number, and its half is 180, so 240 becomes 420.
    EXPECT_EQ(ScaleLayoutCoord(240, 720, 1081), 240 + 361 / 2) << "3v = design is the middle third";
    EXPECT_EQ(ScaleLayoutCoord(480, 720, 1081), 480 + 361 / 2) << "3v = 2 x design is still the middle third";
    // The rule jumps at the border: 480 becomes 660 while 481 becomes 842.
    EXPECT_EQ(ScaleLayoutCoord(481, 720, 1081), 481 + 361);
    EXPECT_EQ(ScaleLayoutCoord(479, 720, 0), 119) << "the half difference truncates toward zero";
    EXPECT_EQ(ScaleLayoutCoord(700, 720, 0), 0) << "a negative result becomes 0";
    // The sum would be INT32_MAX + 1280, which does not fit 32 bits, so the result is held at the
    // maximum. The 64-bit reference has no such cap, which is why this case is checked by itself.
    EXPECT_EQ(ScaleLayoutCoord(INT32_MAX, 1280, 2560), INT32_MAX);
}

// No user file exists and no second name is given, so the load ends at the default file. Each axis
// is scaled by itself: x gains 640 pixels and y gains 360.
TEST_F(LayoutFileTest, TheDefaultFileIsScaledOnABiggerScreen) {
    SetLayoutScreenSize(1920, 1080);
    WriteFile(dir / "setting/1280_720.xml",
              LayoutFileXml("\t<window name=\"A\" x=\"100\" y=\"100\"/>\n\t<window name=\"B\" x=\"600\" y=\"300\"/>\n"
                            "\t<window name=\"C\" x=\"1000\" y=\"700\"/>\n\t<window name=\"D\" y=\"715\"/>\n"));
    LayoutLoadReport report;
    ASSERT_TRUE(LoadLayoutFile(UserLayoutFileName(1920, 1080).c_str(), nullptr, &report));
    EXPECT_EQ(report.file, "setting\\1280_720.xml");
    EXPECT_EQ(Global("A_X"), 100);
    EXPECT_EQ(Global("B_X"), 920);
    EXPECT_EQ(Global("C_X"), 1640);
    EXPECT_EQ(Global("A_Y"), 100);
    // 3 * 300 = 900 lies between 720 and 1440, so half of 360 is added. C's 700 is in the last
    // third and becomes 1060, which is 20 pixels from the bottom and therefore kept.
    EXPECT_EQ(Global("B_Y"), 480);
    EXPECT_EQ(Global("C_Y"), 1060);
    // The edge check works on the scaled value: 715 + 360 = 1075 leaves 5 of 1080 pixels. The
    // unscaled 715 would be nowhere near the edge of this screen.
    EXPECT_EQ(Global("D_Y"), 0) << "715 + 360 is within 9 pixels of the bottom edge";
    // The defaults hold the scaled position, not the 600 written in the file.
    EXPECT_EQ(GetLayoutDefaults().at("B").x, 920);
}

TEST_F(LayoutFileTest, ReadsTheUserFileIntoGlobalsAndDefaults) {
    WriteFile(dir / "save/cfg/vav_1280_720.xml",
              LayoutFileXml("\t<window name=\"WND_MINIMAP\" x=\"1000\" y=\"20\">\n"
                            "\t\t<custom name=\"MINIMAP_ZOOM\" value=\"3\"/>\n\t</window>\n"
                            "\t<window x=\"5\" y=\"5\"/>\n"
                            "\t<window name=\"WND_EDGE\" x=\"1275\" y=\"-4\"/>\n"
                            "\t<window name=\"WND_INSIDE\" x=\"1270\" y=\"710\"/>\n"));
    WriteFile(dir / "setting/1280_720.xml", LayoutFileXml("\t<window name=\"WND_DEFAULT\" x=\"1\" y=\"1\"/>\n"));
    // The first name exists, so the default file written above is not read; the missing
    // WND_DEFAULT entry below confirms it.
    ASSERT_TRUE(LoadLayoutFile("save\\cfg\\vav_1280_720.xml", "save\\cfg\\vav_1920_1080.xml"));
    EXPECT_EQ(Global("WND_MINIMAP_X"), 1000);
    EXPECT_EQ(Global("WND_MINIMAP_Y"), 20);
    EXPECT_EQ(Global("MINIMAP_ZOOM"), 3);
    // 1280 - 1275 leaves 5 pixels, so the coordinate is replaced by 0. WND_INSIDE has 10 pixels
    // left on both axes and keeps its position.
    EXPECT_EQ(Global("WND_EDGE_X"), 0) << "within 9 pixels of the right edge";
    EXPECT_EQ(Global("WND_EDGE_Y"), 0) << "negative";
    EXPECT_EQ(Global("WND_INSIDE_X"), 1270) << "10 pixels from the edge stays";
    EXPECT_EQ(Global("WND_INSIDE_Y"), 710);
    const auto& d = GetLayoutDefaults();
    // The file has four window elements; the one without a name gets no entry.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d.at("WND_MINIMAP").xKey, "WND_MINIMAP_X");
    EXPECT_EQ(d.at("WND_MINIMAP").custom.at("MINIMAP_ZOOM"), 3);
    EXPECT_EQ(d.count("WND_DEFAULT"), 0u);
}

TEST_F(LayoutFileTest, FallsBackToTheSecondFileThenToTheScaledDefault) {
    SetLayoutScreenSize(1920, 1080);
    WriteFile(dir / "save/cfg/vav_1920_1080.xml", LayoutFileXml("\t<window name=\"WND_A\" x=\"640\"/>\n"));
    WriteFile(dir / "setting/1280_720.xml", LayoutFileXml("\t<window name=\"WND_B\" x=\"640\" y=\"700\"/>\n"));
    ASSERT_TRUE(LoadLayoutFile("save\\cfg\\missing.xml", "save\\cfg\\vav_1920_1080.xml"));
    // 640 lies in the middle third and would have become 960 if the scaling had been applied.
    EXPECT_EQ(Global("WND_A_X"), 640) << "a user file is not scaled";
    EXPECT_FALSE(IsNumber("WND_A_Y")) << "an entry without y leaves the global untouched";
    ASSERT_TRUE(LoadLayoutFile(nullptr, nullptr));
    // 3 * 640 = 1920 is between 1280 and 2560, so the same 640 now gains half of 640, because this
    // time it comes from the default file.
    EXPECT_EQ(Global("WND_B_X"), 960);
    EXPECT_EQ(Global("WND_B_Y"), 1060);
    // Loading adds to the defaults instead of replacing them. A test that wants the entries of one
    // file alone has to call ClearLayoutState first.
    EXPECT_EQ(GetLayoutDefaults().size(), 2u) << "entries of earlier files stay";
}

TEST_F(LayoutFileTest, AnEntryWithoutXLeavesTheGlobalUntouched) {
    // A value other than 0 tells an untouched global apart from one that was reset.
    Run("WND_BAG_X = 77");
    WriteFile(dir / "save/cfg/vav_1280_720.xml", LayoutFileXml("\t<window name=\"WND_BAG\" y=\"30\"/>\n"));
    ASSERT_TRUE(LoadLayoutFile("save\\cfg\\vav_1280_720.xml", nullptr));
    EXPECT_EQ(Global("WND_BAG_X"), 77);
    EXPECT_EQ(Global("WND_BAG_Y"), 30);
}

TEST_F(LayoutFileTest, NoFileChangesNothing) {
    Run("KEEP_X = 5");
    EXPECT_FALSE(LoadLayoutFile("save\\cfg\\a.xml", nullptr));
    EXPECT_TRUE(GetLayoutDefaults().empty());
    EXPECT_EQ(Global("KEEP_X"), 5);
}

TEST_F(LayoutFileTest, ALayoutFileCannotReplaceFunctionsOrLibraries) {
    // Sets up the three kinds of existing global a file may meet: a function, a number and a
    // table. A file may change a number or create a new global with a valid identifier as its
    // name; other types and names such as 1abc are refused.
    Run("function OnBagOpen() return 1 end  BAG_ZOOM = 2  WND_TABLE_X = {}");
    WriteFile(dir / "save/cfg/vav_1280_720.xml",
              LayoutFileXml("\t<window name=\"WND_BAG\" x=\"10\" y=\"10\">\n"
                            "\t\t<custom name=\"window\" value=\"1\"/>\n"
                            "\t\t<custom name=\"print\" value=\"2\"/>\n"
                            "\t\t<custom name=\"1abc\" value=\"3\"/>\n"
                            "\t\t<custom name=\"OnBagOpen\" value=\"4\"/>\n"
                            "\t\t<custom name=\"BAG_ZOOM\" value=\"5\"/>\n"
                            "\t\t<custom name=\"_new1\" value=\"6\"/>\n"
                            "\t\t<custom name=\"a-b\" value=\"7\"/>\n"
                            "\t</window>\n"
                            "\t<window name=\"WND_TABLE\" x=\"20\" y=\"20\"/>\n"));
    LayoutLoadReport report;
    ASSERT_TRUE(LoadLayoutFile("save\\cfg\\vav_1280_720.xml", nullptr, &report));
    EXPECT_TRUE(lua().IsGlobalOfType("window", LUA_TTABLE));
    EXPECT_TRUE(lua().IsGlobalOfType("print", LUA_TFUNCTION));
    EXPECT_TRUE(lua().IsGlobalOfType("OnBagOpen", LUA_TFUNCTION));
    EXPECT_FALSE(IsNumber("1abc"));
    EXPECT_FALSE(IsNumber("a-b"));
    EXPECT_EQ(Global("BAG_ZOOM"), 5);
    EXPECT_EQ(Global("_new1"), 6);
    EXPECT_TRUE(lua().IsGlobalOfType("WND_TABLE_X", LUA_TTABLE)) << "a position global that is no number stays";
    EXPECT_EQ(Global("WND_TABLE_Y"), 20);
    // Refused custom names are listed in file order. The skipped position global WND_TABLE_X is
    // not among them; it shows by its absence from report.globals.
    EXPECT_EQ(report.refused, (std::vector<std::string>{"window", "print", "1abc", "OnBagOpen", "a-b"}));
    EXPECT_EQ(report.globals.count("WND_TABLE_X"), 0u);
    // Refused values stay in the defaults, so the file still round-trips.
    EXPECT_EQ(GetLayoutDefaults().at("WND_BAG").custom.size(), 7u);
}

TEST_F(LayoutFileTest, RegistrationsMoveByNameAndStoreClosedPositions) {
    CWndBase* a = Open(100, 50);
    CWndBase* b = Open(300, 60);
    ASSERT_TRUE(a && b);
    // The handles are copied because they are still used after the windows have been destroyed.
    const WndHandle ha = a->handle, hb = b->handle;
    RegisterLayoutWindow(ha, "bag");
    RegisterLayoutCustom(ha, "BAG_ZOOM");
    RegisterLayoutCustom(ha, "BAG_ZOOM");
    // A name belongs to one handle at a time, so registering it again for b moves a's entry,
    // custom names included, rather than adding a second one.
    RegisterLayoutWindow(hb, "bag");
    ASSERT_EQ(GetLayoutRegistrations().size(), 1u);
    const LayoutWindowEntry& entry = GetLayoutRegistrations().at(hb);
    EXPECT_EQ(entry.xKey, "bag_X");
    EXPECT_EQ(entry.custom, (std::set<std::string>{"BAG_ZOOM"})) << "the move keeps the entry whole";
    RegisterLayoutCustom(ha, "OTHER");
    EXPECT_EQ(GetLayoutRegistrations().at(hb).custom.size(), 1u) << "the old handle is no longer registered";
    // The window manager stores a registered window's position when it destroys it.
    b->MoveTo(310, 70);
    h.Wnd().DestroyWnd(hb);
    EXPECT_EQ(Global("bag_X"), 310);
    EXPECT_EQ(Global("bag_Y"), 70);
    // Window a stands at 100, 50, so bag_X would change from 310 to 100 if its old handle still
    // counted as registered.
    h.Wnd().DestroyWnd(ha);
    EXPECT_EQ(Global("bag_X"), 310) << "an unregistered window stores nothing";
    UnregisterLayoutWindow(hb);
    EXPECT_TRUE(GetLayoutRegistrations().empty());
    // Neither handle is registered now, and moving between them must not create an entry.
    MoveLayoutRegistration(ha, hb);
    EXPECT_TRUE(GetLayoutRegistrations().empty());
}

// Covers the sources of a saved position: an open window's own place, and the Lua globals name_X
// and name_Y for a registered handle without a window. The expected file lists the entries by
// name, not by order of registration.
TEST_F(LayoutFileTest, SavesLiveWindowsUnopenedWindowsAndTheMovedRegistration) {
    CWndBase* a = Open(100, 50);
    CWndBase* b = Open(1285, 60);
    // An open window may hang slightly over the edge: b's x of 1285 and this y of 725, both 5
    // pixels past the screen, are saved as they are, while x = 1291, 11 pixels past, is saved as
    // 0.
    CWndBase* c = Open(1291, 725);
    ASSERT_TRUE(a && b && c);
    RegisterLayoutWindow(a->handle, "bag");
    RegisterLayoutWindow(b->handle, "bag");  // later saves take B's position
    RegisterLayoutWindow(c->handle, "far");
    RegisterLayoutWindow(c->handle + (1u << 13), "never");  // registered, never opened
    Run("never_X = 400 never_Y = 1275");
    RegisterLayoutWindow(0x1FFF, "edge");
    // Positions taken from globals follow the stricter edge rule: 1280 - 1271 and 720 - 711 are
    // both exactly 9, so both become 0. The 10 pixels of WND_INSIDE in the reading test are the
    // nearest distance that stays.
    Run("edge_X = 1271 edge_Y = 711");
    ASSERT_TRUE(SaveLayoutFile("save\\cfg\\vav_1280_720.xml"));
    EXPECT_EQ(ReadFile(dir / "save/cfg/vav_1280_720.xml"),
              LayoutFileCrLf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
                             "\t<window name=\"bag\" x=\"1285\" y=\"60\"/>\n"
                             "\t<window name=\"edge\" x=\"0\" y=\"0\"/>\n"
                             "\t<window name=\"far\" x=\"0\" y=\"725\"/>\n"
                             "\t<window name=\"never\" x=\"400\" y=\"0\"/>\n"
                             "</root>\n"));
}

TEST_F(LayoutFileTest, WritesTheExactFormReadByElementTree) {
    WriteFile(dir / "save/cfg/in.xml",
              LayoutFileXml("\t<window name=\"WND_B\" x=\"1\" y=\"2\"/>\n"
                            "\t<window name=\"WND_A\" x=\"10\" y=\"20\">\n"
                            "\t\t<custom name=\"Zoom\" value=\"3\"/>\n"
                            "\t\t<custom name=\"A_B\" value=\"-5\"/>\n\t</window>\n"));
    ASSERT_TRUE(LoadLayoutFile("save\\cfg\\in.xml", nullptr));
    // Names that need escaping and a Big5 name (its second character's trail byte is '\').
    const std::string big5 = "\xAD\x49\xA5\x5D\xB3\x5C";
    const std::vector<std::string> names = {"q\"uote", "a&b", "<lt>", "line\nfeed", "tab\tcr\r", big5, "Z'"};
    // No windows are opened for these handles and no globals are set for the names, so positions
    // and custom values are written as 0.
    WndHandle handle = 0x100;
    for (const std::string& name : names) {
        RegisterLayoutWindow(handle, name.c_str());
        RegisterLayoutCustom(handle, (name + "_c").c_str());
        ++handle;
    }
    // Names are sorted by byte value, so the one starting with '<' comes first and the two loaded
    // entries follow; the remaining names sort after them. Custom names are sorted too: A_B comes
    // before Zoom although the input had them the other way round.
    const std::string expectedStart = LayoutFileCrLf(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
        "\t<window name=\"&lt;lt&gt;\" x=\"0\" y=\"0\">\n"
        "\t\t<custom name=\"&lt;lt&gt;_c\" value=\"0\"/>\n\t</window>\n"
        "\t<window name=\"WND_A\" x=\"10\" y=\"20\">\n"
        "\t\t<custom name=\"A_B\" value=\"-5\"/>\n"
        "\t\t<custom name=\"Zoom\" value=\"3\"/>\n\t</window>\n"
        "\t<window name=\"WND_B\" x=\"1\" y=\"2\"/>\n");
    ASSERT_TRUE(SaveLayoutFile("save\\cfg\\out.xml"));
    const std::string written = ReadFile(dir / "save/cfg/out.xml");
    EXPECT_EQ(written.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(written.find("\t<window name=\"\xE8\x83\x8C\xE5\x8C\x85\xE8\xA8\xB1\" x=\"0\" y=\"0\">\r\n"), std::string::npos)
        << "Big5 names are written as UTF-8";
    // An XML parser turns a raw line feed or tab inside an attribute into a space, so these
    // characters must be written as references for the name to survive reading.
    EXPECT_NE(written.find("name=\"line&#xA;feed\""), std::string::npos);
    EXPECT_NE(written.find("name=\"tab&#x9;cr&#xD;\""), std::string::npos);
    EXPECT_NE(written.find("name=\"q&quot;uote\""), std::string::npos);

    if (testing_support::HavePythonModule("xml.etree.ElementTree")) {
        std::string out;
        // The script prints names with unicode_escape, which keeps the output plain ASCII whatever
        // the locale, and int() makes it fail on a coordinate or value that is not a whole number.
        ASSERT_EQ(RunTool({"python3", "-c",
                           "import sys, xml.etree.ElementTree as ET\n"
                           "def e(s): return s.encode('unicode_escape').decode()\n"
                           "for w in ET.parse(sys.argv[1]).getroot():\n"
                           "    items = [w.tag, e(w.get('name')), str(int(w.get('x'))), str(int(w.get('y')))]\n"
                           "    items += [e(c.get('name')) + '=' + str(int(c.get('value'))) for c in w]\n"
                           "    print('|'.join(items))\n",
                           dir / "save/cfg/out.xml"},
                          &out),
                  0);
        EXPECT_EQ(out,
                  "window|<lt>|0|0|<lt>_c=0\n"
                  "window|WND_A|10|20|A_B=-5|Zoom=3\n"
                  "window|WND_B|1|2\n"
                  "window|Z'|0|0|Z'_c=0\n"
                  "window|a&b|0|0|a&b_c=0\n"
                  "window|line\\nfeed|0|0|line\\nfeed_c=0\n"
                  "window|q\"uote|0|0|q\"uote_c=0\n"
                  "window|tab\\tcr\\r|0|0|tab\\tcr\\r_c=0\n"
                  "window|\\u80cc\\u5305\\u8a31|0|0|\\u80cc\\u5305\\u8a31_c=0\n");
    }
    // Read back: the same defaults.
    const std::string before = Dump(GetLayoutDefaults());
    // Without this the earlier entries would still be there, and the comparison would pass even if
    // the load brought back nothing.
    ClearLayoutState();
    ASSERT_TRUE(LoadLayoutFile("save\\cfg\\out.xml", nullptr));
    EXPECT_EQ(Dump(GetLayoutDefaults()), before);
    // The names are looked up by their original bytes, so the Big5 name must have been converted
    // back from UTF-8 while loading.
    for (const std::string& name : names) EXPECT_EQ(GetLayoutDefaults().count(name), 1u) << name;
}

TEST_F(LayoutFileTest, ANameThatCannotBeWrittenIsLeftOutAndTheRestStaysReadable) {
    RegisterLayoutWindow(1, "good");
    // XML 1.0 cannot hold the character 0x01, not even as a reference, so escaping does not help
    // here. The hexadecimal escape ends before the n because n is not a hexadecimal digit.
    RegisterLayoutWindow(2, "bad\x01name");
    bool complete = true;
    SaveLayoutFile(nullptr);  // refreshes the defaults, writes nothing
    const std::string text = ComposeLayoutText(&complete);
    EXPECT_FALSE(complete);
    ASSERT_TRUE(SaveLayoutFile("save\\cfg\\vav_1280_720.xml"));
    ClearLayoutState();
    ASSERT_TRUE(LoadLayoutFile("save\\cfg\\vav_1280_720.xml", nullptr));
    EXPECT_EQ(Dump(GetLayoutDefaults()), "good|good|0|0\n");
    // The saved file holds exactly the composed text, so a left-out name makes the text incomplete
    // but does not make the save fail.
    EXPECT_EQ(text, ReadFile(dir / "save/cfg/vav_1280_720.xml"));
}

TEST_F(LayoutFileTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const std::string path = dir / "save/cfg/vav_1280_720.xml";
    const std::string old = LayoutFileCrLf(LayoutFileXml("\t<window name=\"old\" x=\"1\" y=\"1\"/>\n"));
    WriteFile(path, old);
    // Forty entries of about 40 bytes give some 1600 bytes, well over the 256-byte limit set
    // below, so the write has to break off part way.
    for (int i = 0; i < 40; ++i) RegisterLayoutWindow(static_cast<WndHandle>(i + 1), ("window_" + std::to_string(i)).c_str());
    EXPECT_FALSE(SaveLayoutFile("save\\missing\\vav_1280_720.xml")) << "a folder that does not exist";
    // The write fails part way: the child may write at most 256 bytes into any file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Crossing the file size limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write returns an error that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256, 256};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Exit code 0 stands for the expected failure. _exit skips the exit handlers and buffered
        // output that the child copied from the test process.
        _exit(SaveLayoutFile("save\\cfg\\vav_1280_720.xml") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reports the failure";
    EXPECT_EQ(ReadFile(path), old);
    std::vector<std::string> files;
    // Lists the whole folder, so a leftover temporary file shows up under whatever name it was
    // given.
    for (const auto& e : std::filesystem::directory_iterator(dir / "save/cfg")) files.push_back(e.path().filename());
    EXPECT_EQ(files, (std::vector<std::string>{"vav_1280_720.xml"}));
}

TEST_F(LayoutFileTest, ASaveKilledAtRandomPointsLeavesTheOldOrTheNewFileWhole) {
    const std::string path = dir / "save/cfg/vav_1280_720.xml";
    // Two layouts of a few kilobytes each, written alternately by the child.
    std::string first, second;
    for (int i = 0; i < 120; ++i) {
        first += "\t<window name=\"first_" + std::to_string(i) + "\" x=\"1\" y=\"2\"/>\n";
        second += "\t<window name=\"second_" + std::to_string(i) + "\" x=\"3\" y=\"4\"/>\n";
    }
    WriteFile(dir / "save/cfg/first.xml", LayoutFileXml(first));
    WriteFile(dir / "save/cfg/second.xml", LayoutFileXml(second));
    // Loads add up, so the state is cleared before each file; otherwise b would hold both sets of
    // windows and match no file the child writes.
    ClearLayoutState();
    ASSERT_TRUE(LoadLayoutFile("save\\cfg\\first.xml", nullptr));
    const std::string a = ComposeLayoutText();
    ClearLayoutState();
    ASSERT_TRUE(LoadLayoutFile("save\\cfg\\second.xml", nullptr));
    const std::string b = ComposeLayoutText();
    // The target exists before the first round, so a kill at any moment has a whole old file to
    // leave behind.
    ASSERT_TRUE(SaveLayoutFile("save\\cfg\\vav_1280_720.xml"));
    // The fixed seed repeats the same sequence of delays, although the point a kill hits still
    // depends on scheduling.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // The loop has no normal end: the child alternates the two layouts until it is killed,
            // starting with first.xml at n = 0.
            for (int n = 0;; ++n) {
                ClearLayoutState();
                LoadLayoutFile(n % 2 ? "save\\cfg\\second.xml" : "save\\cfg\\first.xml", nullptr);
                SaveLayoutFile("save\\cfg\\vav_1280_720.xml");
                // One byte after the first complete save tells the parent that the loop is
                // running, so the kill lands among later saves and not in the start-up.
                if (n == 0 && write(ready[1], "r", 1) != 1) _exit(2);
            }
        }
        // With the parent's own write end closed, the read below returns 0 if the child dies
        // early, instead of waiting forever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        usleep(std::uniform_int_distribution<int>(0, 3000)(random));
        kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone before the file is read and before the next
        // round starts another writer.
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        const std::string now = ReadFile(path);
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
}

TEST_F(LayoutFileTest, ResetMovesOpenWindowsAndSetsTheGlobalsOfClosedOnes) {
    CWndBase* open = Open(5, 5);
    ASSERT_NE(open, nullptr);
    RegisterLayoutWindow(open->handle, "open");
    RegisterLayoutCustom(open->handle, "OPEN_ZOOM");
    // No window was created for this handle, so the entry stands for a closed window whose
    // position lives in closed_X and closed_Y.
    RegisterLayoutWindow(0x1FFE, "closed");
    RegisterLayoutCustom(0x1FFE, "CLOSED_ZOOM");
    RegisterLayoutWindow(0x1FFD, "unknown");
    Run("unknown_X = 9 CLOSED_ZOOM = 8");
    WriteFile(dir / "save/cfg/vav_1280_720.xml",
              LayoutFileXml("\t<window name=\"open\" x=\"200\" y=\"100\">\n"
                            "\t\t<custom name=\"OPEN_ZOOM\" value=\"4\"/>\n\t</window>\n"
                            "\t<window name=\"closed\" x=\"300\" y=\"150\"/>\n"));
    // Loads the file, then applies it to each registration: an open window is moved, a closed one
    // has its globals set, and custom globals are set in both cases.
    ResetLayout("save\\cfg\\vav_1280_720.xml", nullptr);
    EXPECT_EQ(open->left, 200);
    EXPECT_EQ(open->top, 100);
    EXPECT_EQ(Global("OPEN_ZOOM"), 4);
    EXPECT_EQ(Global("closed_X"), 300);
    EXPECT_EQ(Global("CLOSED_ZOOM"), 0) << "a custom value the layout does not know";
    // unknown_X was 9 and the file has no such window, so the reset overwrites it with 0 instead
    // of leaving the old value.
    EXPECT_EQ(Global("unknown_X"), 0);
    EXPECT_EQ(GetLayoutDefaults().count("unknown"), 1u) << "an unknown name gets an entry with 0, 0";
}

TEST_F(LayoutFileTest, BackupAndRestoreBringBackOpenAndClosedWindows) {
    CWndBase* open = Open(40, 30);
    ASSERT_NE(open, nullptr);
    RegisterLayoutWindow(open->handle, "open");
    RegisterLayoutCustom(open->handle, "OPEN_ZOOM");
    RegisterLayoutWindow(0x1FFE, "closed");
    RegisterLayoutCustom(0x1FFE, "CLOSED_ZOOM");
    Run("closed_X = 500 closed_Y = 400 OPEN_ZOOM = 2 CLOSED_ZOOM = 3");
    // Takes the open window's position from the window itself (40, 30), the closed one's from its
    // globals (500, 400), and the custom values of both from Lua.
    BackupLayout();
    RegisterLayoutWindow(0x1FFD, "later");  // never backed up
    RegisterLayoutCustom(0x1FFD, "LATER_ZOOM");
    open->MoveTo(600, 300);
    // Every saved value is changed, so each expectation below can hold only if the restore wrote
    // it back.
    Run("closed_X = 1 closed_Y = 2 OPEN_ZOOM = 7 CLOSED_ZOOM = 8 later_X = 9 later_Y = 9 LATER_ZOOM = 9");
    RestoreLayout();
    EXPECT_EQ(open->left, 40);
    EXPECT_EQ(open->top, 30);
    EXPECT_EQ(Global("closed_X"), 500);
    EXPECT_EQ(Global("closed_Y"), 400);
    EXPECT_EQ(Global("OPEN_ZOOM"), 2);
    EXPECT_EQ(Global("CLOSED_ZOOM"), 3);
    // A window registered after the backup has no saved values, so the restore sets its position
    // and custom globals to 0 rather than keeping the 9s.
    EXPECT_EQ(Global("later_X"), 0);
    EXPECT_EQ(Global("later_Y"), 0);
    EXPECT_EQ(Global("LATER_ZOOM"), 0);
    // The restore neither empties the backup nor adds the later window to it.
    EXPECT_EQ(GetLayoutBackup().size(), 2u);
}

TEST_F(LayoutFileTest, TheScreenSizeFollowsTheHostUnlessSet) {
    // Zero for both sides drops the fixed size, so the two getters ask the host; its real size is
    // unknown here and can only be checked to be positive.
    SetLayoutScreenSize(0, 0);
    EXPECT_GT(LayoutScreenWidth(), 0);
    EXPECT_GT(LayoutScreenHeight(), 0);
    SetLayoutScreenSize(1366, 768);
    EXPECT_EQ(LayoutScreenWidth(), 1366);
    EXPECT_EQ(UserLayoutFileName(1366, 768), "save\\cfg\\vav_1366_768.xml");
}

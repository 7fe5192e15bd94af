// "wndtool layout": the window layout the client would load for a screen size, and the file it
// would save from it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs the built tool as a child process in a temporary folder and compares its exit status and
// exact output. Each test first writes the layout files it needs, then passes options through Run,
// which puts the tool path and the "layout" word in front. Relative names such as
// "setting/1280_720.xml" resolve because the child starts in the folder that cd_ made current.
class WndtoolLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(tool_)) << "build the wndtool target";
        mkdir((dir_ / "setting").c_str(), 0755);
    }
    int Run(std::vector<std::string> args, std::string* out) {
        args.insert(args.begin(), {tool_, "layout"});
        return RunTool(args, out);
    }
    TempDir dir_;
    ScopedChdir cd_{dir_.path()};
    std::string tool_ = testing_support::BuiltTool("wndtool");
};

}  // namespace

TEST_F(WndtoolLayoutTest, ShowsTheScaledDefaultAndTheRefusedCustoms) {
    WriteFile(dir_ / "setting/1280_720.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
              "\t<window name=\"C\" x=\"1000\" y=\"700\"/>\n"
              "\t<window name=\"A\" x=\"100\" y=\"100\">\n"
              "\t\t<custom name=\"print\" value=\"5\"/>\n\t\t<custom name=\"ZOOM\" value=\"2\"/>\n\t</window>\n"
              "\t<window name=\"B\" x=\"600\" y=\"300\"/>\n</root>\n");
    std::string out;
    // The screen is 640 wider and 360 higher than 1280x720. A stays at 100,100, B moves by half
    // the difference (600+320, 300+180) and C by all of it (1000+640, 700+360).
    EXPECT_EQ(Run({"--size", "1920x1080"}, &out), 0);
    EXPECT_EQ(out, "A_X = 100\nA_Y = 100\nB_X = 920\nB_Y = 480\nC_X = 1640\nC_Y = 1060\nZOOM = 2\nrefused print\n");
    // The defaults as the client saves them (nothing registered: every entry as loaded).
    out.clear();
    // With no --size the positions come back unscaled. Windows are written in name order and
    // "ZOOM" sorts before "print" by byte value; the custom refused above is still saved.
    EXPECT_EQ(Run({"--out", dir_ / "out.xml"}, &out), 0);
    EXPECT_EQ(ReadFile(dir_ / "out.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n"
              "\t<window name=\"A\" x=\"100\" y=\"100\">\r\n"
              "\t\t<custom name=\"ZOOM\" value=\"2\"/>\r\n\t\t<custom name=\"print\" value=\"5\"/>\r\n\t</window>\r\n"
              "\t<window name=\"B\" x=\"600\" y=\"300\"/>\r\n"
              "\t<window name=\"C\" x=\"1000\" y=\"700\"/>\r\n</root>\r\n");
}

TEST_F(WndtoolLayoutTest, TheUserFileComesFirstThenTheFallbackAndNamesUseTheCharset) {
    mkdir((dir_ / "save").c_str(), 0755);
    mkdir((dir_ / "save/cfg").c_str(), 0755);
    WriteFile(dir_ / "setting/1280_720.xml", "<root><window name=\"D\" x=\"1\" y=\"1\"/></root>");
    WriteFile(dir_ / "save/cfg/fallback.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><window name=\"\xE8\x83\x8C\xE5\x8C\x85\" x=\"5\"/></root>");
    std::string out;
    // The user file does not exist yet, so the fallback is read and window D of the setting folder
    // stays out. The UTF-8 name is printed in Big5, and without a y there is no _Y line.
    EXPECT_EQ(Run({"--charset", "big5", "--user", "save\\cfg\\vav_1280_720.xml", "--fallback", "save\\cfg\\fallback.xml"},
                  &out),
              0);
    EXPECT_EQ(out, "\xAD\x49\xA5\x5D_X = 5\n");
    // Once the user file exists, the fallback's window no longer appears. The y of 1275 is
    // expected to come out as 0, not as written.
    WriteFile(dir_ / "save/cfg/vav_1280_720.xml", "<root><window name=\"U\" y=\"1275\"/></root>");
    out.clear();
    EXPECT_EQ(Run({"--user", "save\\cfg\\vav_1280_720.xml", "--fallback", "save\\cfg\\fallback.xml"}, &out), 0);
    EXPECT_EQ(out, "U_Y = 0\n");
}

TEST_F(WndtoolLayoutTest, NoLayoutFileIsStatusOne) {
    std::string out;
    // SetUp made the setting folder but put nothing in it, so there is no default to fall back on
    // either.
    EXPECT_EQ(Run({"--user", "none.xml"}, &out), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(Run({"stray"}, &out), 2) << "layout takes no file arguments";
}

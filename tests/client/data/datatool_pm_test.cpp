// datatool pm: a parameterised message read from a file and shown against the game folder's
// strings and tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs datatool's pm command on a small game folder and compares the text it prints with the
// expected message. SetUp writes the XML tables and two JSON documents into a temporary folder
// that belongs to one test, and skips the test when python3 is absent, because Run starts the tool
// through Python. Run joins stdout, the last stderr line and the exit status with bars, so one
// string comparison covers all three.
class DatatoolPmTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HaveTool("python3")) GTEST_SKIP();
        ASSERT_TRUE(std::filesystem::exists(tool_)) << "build the datatool target";
        std::filesystem::create_directories(dir_ / "game/setting");
        // The paths inside the XML use backslashes, while the files themselves are created under
        // forward slashes.
        WriteFile(dir_ / "game/setting/system_global.xml",
                  R"(<root><string><load>setting\msg.xml</load><sheet>setting\sheet.xml</sheet></string>)"
                  R"(<item load="setting\item.xml"/></root>)");
        WriteFile(dir_ / "game/setting/msg.xml", R"(<root><string id="7" text="You got %s"/></root>)");
        // Item 2 gets its name through sheet id 1140000002, that is 1140000000 plus the item id.
        WriteFile(dir_ / "game/setting/sheet.xml", R"(<root><sheetstring id="1140000002" text2="Sword"/></root>)");
        WriteFile(dir_ / "game/setting/item.xml", R"(<root><item id="2" type="2"/></root>)");
        WriteFile(dir_ / "game/setting/fuse.xml", "<root/>");
        WriteFile(dir_ / "game/setting/worldboss.xml", "<root/>");
        WriteFile(dir_ / "game/setting/battlepass.xml", "<root/>");
        WriteFile(dir_ / "game/setting/shop.xml", "<root/>");
        WriteFile(dir_ / "game/setting/rewardcondition.xml", "<root/>");
        WriteFile(dir_ / "doc.json",
                  R"({"header": "pm", "type": 2, "contentId": 7, "params": [{"index": 0, "type": 1, "value": "ITEMNAME$_ID$2/+3"}]})");
        WriteFile(dir_ / "bad.json", R"({"header": "pm", "type": 2, "contentId": "7"})");
    }
    // stdout | the last line of stderr | status, through Python so that both streams are seen
    // (stderr also holds the loads' progress texts).
    std::string Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"python3", "-c",
                                   "import subprocess,sys; p=subprocess.run(sys.argv[1:],capture_output=True);"
                                   "e=p.stderr.decode('latin-1').splitlines() or [''];"
                                   "sys.stdout.write(p.stdout.decode('latin-1')+'|'+e[-1]+'|'+str(p.returncode))",
                                   tool_});
        std::string out;
        // This status is Python's own. The tool's status is the last field of the text, so a
        // failing datatool still gives 0 here.
        EXPECT_EQ(RunTool(args, &out), 0);
        return out;
    }
    TempDir dir_;
    std::string tool_ = std::string(VEYRUN_BINARY_DIR) + "/tools/datatool/datatool";
};

TEST_F(DatatoolPmTest, PrintsTheDisplayTextCutToTheSize) {
    // stdout and the status (stderr holds only the loads' texts here).
    auto shown = [this](std::vector<std::string> args) {
        std::string r = Run(std::move(args));
        // Keeps the text before the first bar and everything from the last bar on, which drops the
        // stderr field between them.
        return r.substr(0, r.find('|')) + r.substr(r.rfind('|'));
    };
    EXPECT_EQ(shown({"pm", dir_ / "game", dir_ / "doc.json"}), "You got Sword+3\n|0");
    // The size counts one byte beyond the visible text: 6 leaves the five characters "You g", and
    // 0 leaves an empty line.
    EXPECT_EQ(shown({"pm", dir_ / "game", dir_ / "doc.json", "6"}), "You g\n|0");
    EXPECT_EQ(shown({"pm", dir_ / "game", dir_ / "doc.json", "0"}), "\n|0");
}

TEST_F(DatatoolPmTest, NullDocumentExitsOne) {
    // In bad.json contentId is the string "7", not a number. The parse error goes to stdout, and
    // "null" is the last line on stderr.
    EXPECT_EQ(Run({"pm", dir_ / "game", dir_ / "bad.json"}),
              "JSON parse error: Value is not convertible to Int.\n|null|1");
}

}  // namespace

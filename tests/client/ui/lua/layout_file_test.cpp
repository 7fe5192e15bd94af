// Window layout files: which file is read, scaling of the default layout, Lua globals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "tests/support/test_support.h"

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class LayoutTest : public testing::Test {
protected:
    void SetUp() override {
        mkdir((dir / "setting").c_str(), 0755);
        mkdir((dir / "save").c_str(), 0755);
        mkdir((dir / "save/cfg").c_str(), 0755);
        ClearLayoutDefaults();
        SetLayoutScreenSize(1280, 720);
        ASSERT_TRUE(InitWindowLua(nullptr));
    }
    void TearDown() override {
        DestroyWindowLua();
        ClearLayoutDefaults();
        SetLayoutScreenSize(1280, 720);
    }
    static std::string Layout(const std::string& windows) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n" + windows + "</root>\n";
    }
    int Global(const char* name) { return GetLuaObj()->GetGlobalInt(name); }
    TempDir dir;
    ScopedChdir cd{dir.path()};
};

}  // namespace

TEST_F(LayoutTest, ScaleLayoutCoordByThirds) {
    struct {
        int v, design, actual, expected;
    } const cases[] = {
        {100, 1280, 1920, 100},   // first third unchanged
        {640, 1280, 1920, 960},   // middle third: half the difference
        {1200, 1280, 1920, 1840}, // last third: the whole difference
        {1200, 1280, 1280, 1200}, // same size
        {1000, 1280, 800, 520},   // smaller screen
        {1270, 1280, 0, 0},       // never negative
    };
    for (const auto& c : cases) EXPECT_EQ(ScaleLayoutCoord(c.v, c.design, c.actual), c.expected) << c.v << " " << c.actual;
}

TEST_F(LayoutTest, ReadsTheUserFileIntoGlobalsAndDefaults) {
    WriteFile(dir / "save/cfg/vav_1280_720.xml",
              Layout("\t<window name=\"WND_MINIMAP\" x=\"1000\" y=\"20\">\n"
                     "\t\t<custom name=\"MINIMAP_ZOOM\" value=\"3\"/>\n\t</window>\n"
                     "\t<window x=\"5\" y=\"5\"/>\n"
                     "\t<window name=\"WND_EDGE\" x=\"1275\" y=\"-4\"/>\n"));
    WriteFile(dir / "setting/1280_720.xml", Layout("\t<window name=\"WND_DEFAULT\" x=\"1\" y=\"1\"/>\n"));
    ASSERT_TRUE(LoadWindowLayoutFile("save\\cfg\\vav_1280_720.xml", "save\\cfg\\vav_1920_1080.xml"));
    EXPECT_EQ(Global("WND_MINIMAP_X"), 1000);
    EXPECT_EQ(Global("WND_MINIMAP_Y"), 20);
    EXPECT_EQ(Global("MINIMAP_ZOOM"), 3);
    EXPECT_EQ(Global("WND_EDGE_X"), 0) << "within 9 pixels of the right edge";
    EXPECT_EQ(Global("WND_EDGE_Y"), 0) << "negative";
    const auto& d = GetLayoutDefaults();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d.at("WND_MINIMAP").xKey, "WND_MINIMAP_X");
    EXPECT_EQ(d.at("WND_MINIMAP").custom.at("MINIMAP_ZOOM"), 3);
    EXPECT_EQ(d.count("WND_DEFAULT"), 0u);
}

TEST_F(LayoutTest, FallsBackToTheSecondFileThenToTheScaledDefault) {
    SetLayoutScreenSize(1920, 1080);
    WriteFile(dir / "save/cfg/vav_1920_1080.xml", Layout("\t<window name=\"WND_A\" x=\"640\"/>\n"));
    WriteFile(dir / "setting/1280_720.xml", Layout("\t<window name=\"WND_B\" x=\"640\" y=\"700\"/>\n"));
    ASSERT_TRUE(LoadWindowLayoutFile("save\\cfg\\missing.xml", "save\\cfg\\vav_1920_1080.xml"));
    EXPECT_EQ(Global("WND_A_X"), 640) << "a user file is not scaled";
    EXPECT_EQ(Global("WND_A_Y"), 0);
    ASSERT_TRUE(LoadWindowLayoutFile(nullptr, nullptr));
    EXPECT_EQ(Global("WND_B_X"), 960);
    EXPECT_EQ(Global("WND_B_Y"), 1060);
    EXPECT_EQ(GetLayoutDefaults().size(), 2u) << "entries of earlier files stay";
}

TEST_F(LayoutTest, NoFileChangesNothing) {
    EXPECT_FALSE(LoadWindowLayoutFile("save\\cfg\\a.xml", nullptr));
    EXPECT_TRUE(GetLayoutDefaults().empty());
}

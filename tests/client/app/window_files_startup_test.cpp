// The start-up reads the real window files: the demo's window list and its resource file from the
// demo archives, and a resource or text file that does not parse stops start-up with its line and
// name (loose files of the game folder come before the archives, so a copy can replace one).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/app/gameWnd.h"
#include "client/ui/wnd/wnd_manager.h"
#include "platform/video/dxvideo.h"
#include "tests/client/app/app_test_support.h"

namespace {

using app_test::DemoCopy;
using app_test::InProcessClient;

class WindowFilesStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
    }
    void Loose(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(game_ / name).parent_path());
        testing_support::WriteFile(game_ / name, text);
    }
    DemoCopy game_;
};

TEST_F(WindowFilesStartupTest, TheDemoWindowListAndResourceFileAreRead) {
    InProcessClient client(game_.path());
    ASSERT_TRUE(client.Start()) << GetDxErrorText();
    // The list as Python's XML reader finds it in the demo's source file, one name a line.
    std::string listed;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import sys, xml.etree.ElementTree as T\n"
                                        "for e in T.parse(sys.argv[1]).getroot().findall('window/load'): print(e.text)",
                                        testing_support::SourceDir() + "/content/demo/setting/system_global.xml"},
                                       &listed),
              0);
    std::string read;
    for (const std::string& name : client.wnd->windowFiles_) read += name + "\n";
    EXPECT_EQ(read, listed);
    EXPECT_NE(listed.find("setting\\window_demo.xml\n"), std::string::npos) << listed;
    ASSERT_NE(client.wnd->wndManager_, nullptr);
    const auto& defs = client.wnd->wndManager_->Definitions();
    ASSERT_EQ(defs.count(9200), 1u);
    ASSERT_EQ(defs.count(9201), 1u);
    ASSERT_EQ(defs.count(9202), 1u);
    // The panel derives kind and colour from its template and keeps its own range and title.
    const WndDefinition& panel = defs.at(9200);
    EXPECT_EQ(panel.kind, 1);
    EXPECT_EQ(panel.bcolor, 9000);
    EXPECT_EQ(panel.x, 440);
    EXPECT_EQ(panel.width, 400);
    EXPECT_STREQ(panel.title, "Demo");
    EXPECT_EQ(panel.children, (std::vector<int32_t>{9202, 9201}));
    ColorSet* half = client.wnd->wndManager_->GetColorSet(9002);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->entry[0].a, 128);
    // The definitions make windows: the panel with its two children.
    CWndBase* wnd = client.wnd->wndManager_->CreateWnd(9200, 0, 0, nullptr, 0);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->children.size(), 2u);
    client.wnd->wndManager_->DestroyAllWindows();
}

TEST_F(WindowFilesStartupTest, AResourceFileThatDoesNotParseStopsWithLine1179) {
    Loose("setting/window_demo.xml", "<root><window id=\"1\"");
    InProcessClient client(game_.path());
    EXPECT_FALSE(client.Start());
    const std::string text = GetDxErrorText();
    EXPECT_NE(text.find("Line=1179"), std::string::npos) << text;
    EXPECT_NE(text.find("setting\\window_demo.xml"), std::string::npos) << text;
}

TEST_F(WindowFilesStartupTest, ATextFileThatDoesNotParseStopsWithLine1196) {
    // The demo's define file with a text-override list (read as a loose file before the archive's).
    std::string define = testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/setting/system_global.xml");
    const std::string list = "</window>";
    const size_t at = define.find(list);
    ASSERT_NE(at, std::string::npos);
    define.insert(at + list.size(), "\n  <windowtext>\n    <load>setting\\window_text.xml</load>\n  </windowtext>");
    Loose("setting/system_global.xml", define);
    Loose("setting/window_text.xml", "<root><window id=\"9200\" title=");
    InProcessClient client(game_.path());
    EXPECT_FALSE(client.Start());
    const std::string text = GetDxErrorText();
    EXPECT_NE(text.find("Line=1196"), std::string::npos) << text;
    EXPECT_NE(text.find("setting\\window_text.xml"), std::string::npos) << text;
}

}  // namespace

// The mall layout file check: the first "load" value of the define file's "malllayout" element,
// cut to 127 bytes, names the layout file; and its registration with the master data loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/table/data_log.h"
#include "client/social/mall/mall_layout.h"
#include "tests/support/data_loaders.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

class MallLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir_ / "mall"); }
    void TearDown() override {
        test_loaders::SetMallLayoutLoader(nullptr);
        test_loaders::SetBattlePassLoader(nullptr);
        FreeXmlDefine();
    }
    TempDir dir_;
    testing_support::ScopedChdir cd_{dir_.path()};
};

TEST_F(MallLayoutTest, ResultsByDefineFileElementAndLayoutFile) {
    const std::string longName = "mall\\" + std::string(130, 'a') + ".xml";  // cut to 127 bytes
    struct Case {
        const char* what;
        std::string define;  // empty: no define file
        bool layoutThere;
        bool result;
    } cases[] = {
        {"no define file", "", false, true},
        {"no element", "<root/>", false, true},
        {"element without load", "<root><malllayout/></root>", false, true},
        {"attribute, file there", R"(<root><malllayout load="mall\layout.xml"/></root>)", true, true},
        {"attribute, file missing", R"(<root><malllayout load="mall\gone.xml"/></root>)", false, false},
        {"child element, file there", R"(<root><malllayout><load>mall\layout.xml</load></malllayout></root>)", true, true},
        {"first child missing, second there",
         R"(<root><malllayout><load>mall\gone.xml</load><load>mall\layout.xml</load></malllayout></root>)", true, false},
        {"attribute before child", R"(<root><malllayout load="mall\gone.xml"><load>mall\layout.xml</load></malllayout></root>)",
         true, false},
        {"second element ignored",
         R"(<root><malllayout load="mall\layout.xml"/><malllayout load="mall\gone.xml"/></root>)", true, true},
        {"long name cut", "<root><malllayout load=\"" + longName + "\"/></root>", false, true},
    };
    WriteFile(dir_ / "mall/layout.xml", "<root/>");
    // The 127-byte cut of the long name is a file that exists.
    WriteFile(dir_ / ("mall/" + longName.substr(5, 127 - 5)), "<root/>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir_ / "sys.xml");
        if (!c.define.empty()) WriteFile(dir_ / "sys.xml", c.define);
        EXPECT_EQ(LoadMallLayout("sys.xml"), c.result);
    }
}

TEST_F(MallLayoutTest, TheRegisteredLoaderRunsAsStep39AndItsResultIsIgnored) {
    std::filesystem::create_directories(dir_ / "setting");
    for (const char* f : {"fuse.xml", "worldboss.xml", "shop.xml", "rewardcondition.xml"})
        WriteFile(dir_ / (std::string("setting/") + f), "<root/>");
    WriteFile(dir_ / "sys.xml", R"(<root><malllayout load="mall\gone.xml"/></root>)");
    test_loaders::SetBattlePassLoader([] { return true; });
    // Unregistered: the step fails and the load goes on.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadXmlDefine("sys.xml"));
    auto stepOf = [](const char* work) {
        for (const LoadTraceEntry& e : LastLoadTrace())
            if (e.work == work) return e.result;
        return StepResult::Ok;
    };
    EXPECT_EQ(stepOf("LoadMallLayout"), StepResult::Failed);
    RegisterMallLayoutLoader();
    EXPECT_TRUE(LoadXmlDefine("sys.xml"));
    EXPECT_EQ(stepOf("LoadMallLayout"), StepResult::Failed);
    EXPECT_EQ(LastLoadTrace().back().work, "CheckLoadedTables");
    WriteFile(dir_ / "mall/gone.xml", "<root/>");
    EXPECT_TRUE(LoadXmlDefine("sys.xml"));
    EXPECT_EQ(stepOf("LoadMallLayout"), StepResult::Ok);
    testing::internal::GetCapturedStdout();
}

}  // namespace

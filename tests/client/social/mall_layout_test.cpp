// The item mall's layout: the define file's "malllayout" element naming the layout file, the
// tabs, pages and special pages read from it, the getters' answers outside the layout, and the
// loader's registration with the master data loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/social/mall/mall_layout.h"
#include "tests/support/data_loaders.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// The layout under test is process-wide state read through free functions, so the fixture resets
// it before and after each test. Files are written into a temporary directory that is also the
// working directory, which lets the tests pass bare relative names to the loaders.
class MallLayoutTest : public ::testing::Test {
protected:
    // The layout files give captions as text ids, so the string table must be loaded before a
    // caption can be read.
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "mall");
        ResetMallLayout();
        CreateStringArena();
        std::string strings = "<root>";
        // Ids 100 to 139 cover the captions that should resolve, id 110 reading "T110". Ids 998
        // and 999 stay outside the range for the unknown-text case.
        for (int id = 100; id < 140; ++id)
            strings += "<string id=\"" + std::to_string(id) + "\" text=\"T" + std::to_string(id) + "\"/>";
        WriteFile(dir_ / "strings.xml", strings + "</root>");
        ASSERT_TRUE(LoadStringFile("strings.xml", 2));
    }
    // Both loader hooks are cleared so that a registration made by one test can't reach the next.
    void TearDown() override {
        test_loaders::SetMallLayoutLoader(nullptr);
        test_loaders::SetBattlePassLoader(nullptr);
        FreeXmlDefine();
        FreeStringTables();
        ResetMallLayout();
    }
    // The layout as one line: "tab caption:page caption/type,...|..." then "#house,pd,help,my".
    static std::string Shape() {
        // Built only from the public getters, so one string comparison checks counts, captions,
        // types and special pages together. One tab with pages 110 (type 7) and 111 (no type) and
        // no special pages gives "T100:T110/7,T111/0#-1,-1,-1,-1".
        std::string out;
        for (int t = 0; t < GetMallTabCount(); ++t) {
            out += std::string(t ? "|" : "") + GetMallTabTitle(t) + ":";
            for (int p = 0; p < GetMallTabPageCount(t); ++p)
                out += std::string(p ? "," : "") + GetMallPageTitle(t, p) + "/" + std::to_string(GetMallPageType(t, p));
        }
        out += "#";
        for (int k = 0; k < 4; ++k) out += (k ? "," : "") + std::to_string(GetMallLayoutPage(k));
        return out;
    }
    // The order of these two members matters: cd_ is initialized from dir_.path(), and being
    // declared last it is destroyed first, before the directory object.
    TempDir dir_;
    testing_support::ScopedChdir cd_{dir_.path()};
};

// Reading stops at the first main or sub without a title, so later titled entries are dropped too.
// A page without a type reads 0, while an unset special page reads -1, which keeps it apart from a
// real page 0.
TEST_F(MallLayoutTest, TabsPagesAndSpecialPagesFromTheFile) {
    struct Case {
        const char* what;
        const char* layout;
        const char* shape;
    } cases[] = {
        {"two tabs, pages with and without type",
         R"(<main title="100"><sub title="110" type="7"/><sub title="111"/></main><main title="101"><sub title="112" type="-3"/></main>)"
         R"(<page house="4" pd="2" help="9" my="1"/>)",
         "T100:T110/7,T111/0|T101:T112/-3#4,2,9,1"},
        {"a main without title ends the tabs",
         R"(<main title="100"/><main><sub title="110"/></main><main title="102"><sub title="111"/></main>)",
         "T100:#-1,-1,-1,-1"},
        {"a sub without title ends the pages",
         R"(<main title="100"><sub title="110"/><sub type="3"/><sub title="111"/></main>)", "T100:T110/0#-1,-1,-1,-1"},
        {"page sets only what it names", R"(<main title="100"/><page pd="5"/>)", "T100:#-1,5,-1,-1"},
        {"no main at all", R"(<page house="0"/>)", "#0,-1,-1,-1"},
        {"an unknown text id gives an empty caption", R"(<main title="999"><sub title="998"/></main>)", ":/0#-1,-1,-1,-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsing alone would not be enough between cases, because special pages the next file
        // doesn't name keep their values.
        ResetMallLayout();
        WriteFile(dir_ / "layout.xml", std::string("<root>") + c.layout + "</root>");
        EXPECT_TRUE(ParseMallLayout("layout.xml"));
        EXPECT_EQ(Shape(), c.shape);
    }
}

// The tabs are replaced as a whole, but the special pages are merged: b.xml names only pd, so
// 3,4,5,6 becomes 3,8,5,6.
TEST_F(MallLayoutTest, ASecondLayoutClearsTheTabsAndKeepsUnsetSpecialPages) {
    WriteFile(dir_ / "a.xml", R"(<root><main title="100"><sub title="110"/><sub title="111"/></main><main title="101"/>)"
                              R"(<page house="3" pd="4" help="5" my="6"/></root>)");
    WriteFile(dir_ / "b.xml", R"(<root><main title="102"/><page pd="8"/></root>)");
    ASSERT_TRUE(ParseMallLayout("a.xml"));
    ASSERT_TRUE(ParseMallLayout("b.xml"));
    EXPECT_EQ(Shape(), "T102:#3,8,5,6");
    // A layout file that cannot be opened still clears the tabs.
    EXPECT_FALSE(ParseMallLayout("gone.xml"));
    EXPECT_EQ(Shape(), "#3,8,5,6");
}

// The file exceeds both limits, with 17 tabs of 20 pages. The surplus is dropped without failing
// the parse, and the first fifteen of each are kept in file order.
TEST_F(MallLayoutTest, AtMostFifteenTabsOfFifteenPagesAreStored) {
    std::string xml = "<root>";
    for (int t = 0; t < 17; ++t) {
        xml += "<main title=\"" + std::to_string(100 + t) + "\">";
        // Caption and type both follow the page number, so the last stored page, 14, must read
        // "T124" (110 + 14) with type 14.
        for (int p = 0; p < 20; ++p) xml += "<sub title=\"" + std::to_string(110 + p) + "\" type=\"" + std::to_string(p) + "\"/>";
        xml += "</main>";
    }
    WriteFile(dir_ / "big.xml", xml + "</root>");
    ASSERT_TRUE(ParseMallLayout("big.xml"));
    ASSERT_EQ(GetMallTabCount(), 15);
    EXPECT_STREQ(GetMallTabTitle(14), "T114");
    for (int t = 0; t < 15; ++t) EXPECT_EQ(GetMallTabPageCount(t), 15) << t;
    EXPECT_STREQ(GetMallPageTitle(14, 14), "T124");
    EXPECT_EQ(GetMallPageType(14, 14), 14);
    EXPECT_STREQ(GetMallPageTitle(14, 15), "");
    EXPECT_EQ(GetMallTabPageCount(15), 0);
}

// With one tab of one page, {1, 0} and {0, 1} are the first indexes past the end. The extremes of
// int check that the range tests hold for both signs.
TEST_F(MallLayoutTest, QuestionsOutsideTheLayoutAnswerNothing) {
    WriteFile(dir_ / "layout.xml", R"(<root><main title="100"><sub title="110" type="4"/></main></root>)");
    ASSERT_TRUE(ParseMallLayout("layout.xml"));
    struct Case {
        int tab, page;
    } cases[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-2147483647 - 1, 0}, {0, 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tab) + "," + std::to_string(c.page));
        EXPECT_STREQ(GetMallPageTitle(c.tab, c.page), "");
        EXPECT_EQ(GetMallPageType(c.tab, c.page), 0);
    }
    EXPECT_STREQ(GetMallTabTitle(-1), "");
    EXPECT_EQ(GetMallTabPageCount(-1), 0);
    EXPECT_STREQ(GetMallTabTitle(0), "T100");
    // Valid special page indexes are 0 to 3, so 4 is the first one outside.
    for (int index : {-1, 4, 1000}) EXPECT_EQ(GetMallLayoutPage(index), -1) << index;
}

// A define file that is absent or names no layout counts as success and leaves the layout empty.
// The result is false only when a name is given but its layout isn't loaded.
TEST_F(MallLayoutTest, TheDefineFileNamesTheLayoutFile) {
    const std::string longName = "mall\\" + std::string(195, 'a') + ".xml";  // 200 bytes
    struct Case {
        const char* what;
        std::string define;  // empty: no define file
        bool result;
        const char* shape;
    } cases[] = {
        {"no define file", "", true, "#-1,-1,-1,-1"},
        {"no element", "<root/>", true, "#-1,-1,-1,-1"},
        {"element without load", "<root><malllayout/></root>", true, "#-1,-1,-1,-1"},
        {"empty load", R"(<root><malllayout load=""/></root>)", true, "#-1,-1,-1,-1"},
        {"attribute, file there", R"(<root><malllayout load="mall\layout.xml"/></root>)", true, "T100:#2,-1,-1,-1"},
        {"attribute, file missing", R"(<root><malllayout load="mall\gone.xml"/></root>)", false, "#-1,-1,-1,-1"},
        {"child element, file there", R"(<root><malllayout><load>mall\layout.xml</load></malllayout></root>)", true,
         "T100:#2,-1,-1,-1"},
        {"second element ignored",
         R"(<root><malllayout load="mall\layout.xml"/><malllayout load="mall\gone.xml"/></root>)", true, "T100:#2,-1,-1,-1"},
        {"a 200-byte name is not loaded", "<root><malllayout load=\"" + longName + "\"/></root>", false, "#-1,-1,-1,-1"},
    };
    WriteFile(dir_ / "mall/layout.xml", R"(<root><main title="100"/><page house="2"/></root>)");
    // Both the long name and its 127-byte cut name files that exist.
    WriteFile(dir_ / ("mall/" + longName.substr(5)), R"(<root><main title="101"/></root>)");
    // The prefix "mall\" takes 5 of the 127 bytes, leaving 122 for the file name. The two
    // long-named files carry different captions, T101 and T102, so loading either one would show
    // in the shape.
    WriteFile(dir_ / ("mall/" + longName.substr(5, 127 - 5)), R"(<root><main title="102"/></root>)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMallLayout();
        // The previous case's define file has to go, or the case with an empty define would still
        // find one.
        std::filesystem::remove(dir_ / "sys.xml");
        if (!c.define.empty()) WriteFile(dir_ / "sys.xml", c.define);
        EXPECT_EQ(LoadMallLayout("sys.xml"), c.result);
        EXPECT_EQ(Shape(), c.shape);
    }
}

// The same define file is loaded three times: without a registered loader, with the loader but no
// layout file, and with both. LoadXmlDefine returns true each time, so the step's outcome is
// visible only in the load trace.
TEST_F(MallLayoutTest, TheRegisteredLoaderRunsAsStep39AndItsResultIsIgnored) {
    std::filesystem::create_directories(dir_ / "setting");
    for (const char* f : {"fuse.xml", "worldboss.xml", "shop.xml", "rewardcondition.xml"})
        WriteFile(dir_ / (std::string("setting/") + f), "<root/>");
    WriteFile(dir_ / "sys.xml", R"(<root><malllayout load="mall\gone.xml"/></root>)");
    test_loaders::SetBattlePassLoader([] { return true; });
    // Unregistered: the step fails and the load goes on.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadXmlDefine("sys.xml"));
    // Gives the result of the first trace entry with that name. A name not in the trace reads as
    // Ok, so the two Failed expectations also show that the step was reached.
    auto stepOf = [](const char* work) {
        for (const LoadTraceEntry& e : LastLoadTrace())
            if (e.work == work) return e.result;
        return StepResult::Ok;
    };
    EXPECT_EQ(stepOf("LoadMallLayout"), StepResult::Failed);
    RegisterMallLayoutLoader();
    EXPECT_TRUE(LoadXmlDefine("sys.xml"));
    EXPECT_EQ(stepOf("LoadMallLayout"), StepResult::Failed);
    // The last trace entry is a different step, which shows that the load went on after the layout
    // step failed.
    EXPECT_EQ(LastLoadTrace().back().work, "CheckLoadedTables");
    // Only the missing layout file is added; the define file and the registration stay the same,
    // so the change to Ok comes from this file.
    WriteFile(dir_ / "mall/gone.xml", R"(<root><main title="103"/></root>)");
    EXPECT_TRUE(LoadXmlDefine("sys.xml"));
    EXPECT_EQ(stepOf("LoadMallLayout"), StepResult::Ok);
    // Ends the capture begun before the first load and discards its text. GoogleTest allows one
    // stdout capture at a time, so leaving it open would break a later one.
    testing::internal::GetCapturedStdout();
}

}  // namespace

// The mall window shows the layout: the tab buttons with the tabs' captions, the page buttons of
// the chosen tab (only for more than one page), the control of tab 9, the special pages as Lua
// globals and the chosen page's kind as the mall's current page kind.
#include <gtest/gtest.h>

#include <string>

#include "client/social/mall/mall_layout.h"
#include "client/ui/wnd/wnd_static.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace mall_tabs_test {

std::string MallWindows() {
    std::string children, controls;
    auto add = [&](int id) {
        children += "<child>" + std::to_string(id) + "</child>";
        controls += "<window id=\"" + std::to_string(id) + "\" class=\"2\" style=\"1\" range=\"0,0,40,16\"/>";
    };
    for (int id = 12411; id <= 12421; ++id) add(id);
    for (int id = 12431; id <= 12437; ++id) add(id);
    return "<window id=\"12400\" class=\"1\" style=\"1\" range=\"0,0,600,400\">" + children + "</window>" + controls;
}

class MallTabs : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMallLayout();
        ASSERT_TRUE(f_.LoadWindows(MallWindows()));
        ASSERT_TRUE(f_.LoadStrings({{500, "Hot"}, {501, "Wear"}, {502, "Home"}, {510, "New"}, {511, "Sale"}, {512, "Rides"}}));
        // Tab 0 has one page, tab 1 three; tab 2 two pages.
        f_.WriteFile("layout.xml", R"(<root><main title="500"><sub title="510" type="31"/></main>)"
                                   R"(<main title="501"><sub title="510" type="11"/><sub title="511" type="12"/><sub title="512" type="13"/></main>)"
                                   R"(<main title="502"><sub title="511" type="21"/><sub title="512"/></main>)"
                                   R"(<page house="2" pd="1" help="7" my="8"/></root>)");
        ASSERT_TRUE(ParseMallLayout("layout.xml"));
        mall_ = f_.Open(12400, "WND_MALL");
        ASSERT_NE(mall_, nullptr);
    }
    void TearDown() override { ResetMallLayout(); }
    CWndBase* Child(int id) { return f_.ui().Wnd().FindChild(mall_->handle, id); }
    // The shown buttons of a range with their captions: "Hot,Wear,Home".
    std::string Shown(int first, int last) {
        std::string out;
        for (int id = first; id <= last; ++id) {
            CWndBase* c = Child(id);
            if (!c || !c->visible) continue;
            auto* s = dynamic_cast<CWndStatic*>(c);
            out += (out.empty() ? "" : ",") + std::string(s && s->GetText() ? s->GetText() : "?");
        }
        return out;
    }
    stage_test::FeatureFixture f_;
    CWndBase* mall_ = nullptr;
};

TEST_F(MallTabs, OpeningShowsTheTabsThePagesOfTheTabAndTheSpecialPages) {
    ASSERT_TRUE(f_.Run("MallMainPage = 1 MallSubPage = 2 game.inititemmall()"));
    EXPECT_EQ(Shown(12411, 12421), "Hot,Wear,Home");
    EXPECT_EQ(Shown(12431, 12436), "New,Sale,Rides");
    EXPECT_FALSE(Child(12437)->visible);
    EXPECT_EQ(f_.Text("MALL_PAGE_HOUSE .. ',' .. MALL_PAGE_PD .. ',' .. MALL_PAGE_HELP .. ',' .. MALL_PAGE_MY"), "2,1,7,8");
    EXPECT_EQ(f_.stage().Mall().CurrentPageKind(), 13);
}

TEST_F(MallTabs, ChoosingAPageShowsItsTabsPagesAndKind) {
    ASSERT_TRUE(f_.Run("MallMainPage = 1 MallSubPage = 0 game.inititemmall()"));
    struct Case {
        int main, sub;
        const char* pages;
        bool tabNine;
        int kind;
    } cases[] = {
        {0, 0, "", false, 31},             // one page: no page buttons
        {2, 1, "Sale,Rides", false, 0},   // a page without type
        {1, 0, "New,Sale,Rides", false, 11},
        {9, 0, "", true, 0},               // beyond the layout: nothing, control 12437 shown
        {-1, 0, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.main) + "/" + std::to_string(c.sub));
        ASSERT_TRUE(f_.Run("game.setmallpage(" + std::to_string(c.main) + ", " + std::to_string(c.sub) + ")"));
        EXPECT_EQ(Shown(12431, 12436), c.pages);
        EXPECT_EQ(Child(12437)->visible != 0, c.tabNine);
        EXPECT_EQ(f_.stage().Mall().CurrentPageKind(), c.kind);
        // The tabs stay as the opening showed them.
        EXPECT_EQ(Shown(12411, 12421), "Hot,Wear,Home");
    }
}

TEST_F(MallTabs, WithoutALayoutNoTabIsShownAndTheMainPageIsTheKind) {
    ResetMallLayout();
    ASSERT_TRUE(f_.Run("MallMainPage = 5 MallSubPage = 0 game.inititemmall()"));
    EXPECT_EQ(Shown(12411, 12421), "");
    EXPECT_EQ(Shown(12431, 12436), "");
    EXPECT_EQ(f_.Text("tostring(MALL_PAGE_HOUSE) .. ',' .. tostring(MALL_PAGE_MY)"), "-1,-1");
    EXPECT_EQ(f_.stage().Mall().CurrentPageKind(), 5);
}

}  // namespace mall_tabs_test

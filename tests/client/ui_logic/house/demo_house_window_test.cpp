// The demo's house information window with its own window file and script: the house button's
// function opens it filled from the house values (rank line, bonus, the reached grade rows), the
// second press closes it.
#include <gtest/gtest.h>

#include <string>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace demo_house_window_test {

namespace ts = testing_support;
using window_logic_test::WindowLogicHarness;

// Returns what lies between the root tags, since LoadWindows is given bare window elements
// elsewhere too. The 6 is the length of "<root>": with the tag at 40 and the closing one at 100,
// 54 characters are taken from 46 on.
std::string DemoWindows() {
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/setting/window_house.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    EXPECT_TRUE(open != std::string::npos && close != std::string::npos);
    return xml.substr(open + 6, close - open - 6);
}

}  // namespace demo_house_window_test



TEST(DemoHouseWindow, TheHouseButtonShowsTheHouseValuesAndClosesAgain) {
    window_logic_test::WindowLogicHarness h;
    ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
    ASSERT_TRUE(h.LoadWindows(demo_house_window_test::DemoWindows()));
    ASSERT_TRUE(h.Run(testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/script/house.lua")));
    h.UseText(2524, {"%d"});
    h.UseText(2505, {"%d"});
    ASSERT_TRUE(h.Run("OnClickCreateHouseInfoWnd()"));
    // The script keeps the new window's handle in this global, so the test finds the window as the
    // script itself would.
    CWndBase* wnd = h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_HOUSEINFO")));
    ASSERT_NE(wnd, nullptr);
    HouseInfo info;
    info.values.rank = 7;
    info.values.grade = 2;
    info.values.score = 640;
    // The values arrive after the window is open, so this update has to refresh controls that
    // already exist.
    GetStageWindowUi().UpdateHouseInfo(info);
    auto* rank = dynamic_cast<CWndStatic*>(h.Child(wnd, 27624));
    auto* bonus = dynamic_cast<CWndStatic*>(h.Child(wnd, 27625));
    auto* score = dynamic_cast<CWndStatic*>(h.Child(wnd, 27009));
    ASSERT_TRUE(rank && bonus && score);
    EXPECT_EQ(rank->ShownText(), "T2524[7]");
    EXPECT_EQ(bonus->ShownText(), "T2505[30]");
    EXPECT_EQ(score->ShownText(), "640");
    auto* grades = dynamic_cast<CWndList*>(h.Child(wnd, 27028));
    ASSERT_NE(grades, nullptr);
    ASSERT_EQ(grades->GetItemCount(), 15);
    // Rows count from 0, so grade 2 reaches as far as row 1, and row 2 is the first one left
    // unchecked.
    EXPECT_TRUE(grades->GetItem(1)->checked);
    EXPECT_FALSE(grades->GetItem(2)->checked);
    // The handle is saved first, because the second press destroys the window and wnd must not be
    // used after it. The global returning to 0 is what lets a further press open the window again.
    const unsigned handle = wnd->handle;
    ASSERT_TRUE(h.Run("OnClickCreateHouseInfoWnd()"));
    EXPECT_EQ(h.ui().Wnd().GetWnd(WndHandle(handle)), nullptr);
    EXPECT_EQ(GetLua().GetGlobalInt("WND_HOUSEINFO"), 0);
}

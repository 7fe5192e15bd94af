// Rows of the "game" library whose bodies live in the feature libraries: a function registered
// by name before the stage proc is made answers the marked row in Lua; a registered name that
// marks no row is refused with a trace and never runs, also when it names a row of the window
// logic.
#include <gtest/gtest.h>

#include <string>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui_logic/lua/game_library.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "engine/util/client_utils.h"
#include "tests/client/stage/support/stage_harness.h"

namespace {

int refusedRuns = 0;
uint32_t SuppliedSum(LuaNum a, LuaNum b) { return a + b; }
int Refused(lua_State*) {
    ++refusedRuns;
    return 0;
}

class FeatureRowsTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterUiLogicLinks();
        ASSERT_TRUE(InitWindowLua(&luaWnd_));
    }
    void TearDown() override {
        RegisterStageUi(nullptr);
        DestroyWindowLua();
    }
    bool Lua(const std::string& code) { return GetLuaObj()->RunBuffer(code.data(), code.size(), "test"); }
    CWndManagerEx luaWnd_;
};

bool TracedWithText(uint32_t from, const std::string& name, const std::string& text) {
    for (const stage_test::TraceEvent& e : stage_test::TracesSince(from))
        if (e.name == name && e.data && text == reinterpret_cast<const char*>(e.data)) return true;
    return false;
}

}  // namespace

TEST_F(FeatureRowsTest, AMarkedRowRegisteredBeforeTheProcIsCalledFromLua) {
    ScopedRowFunction supplied("roulettestart", LuaFn<&SuppliedSum>);
    const uint32_t from = GetTraceRing().Counter();
    stage_test::StageHarness h;
    ASSERT_TRUE(Lua("sum = game.roulettestart(2, 40)"));
    EXPECT_EQ(GetLua().GetGlobalInt("sum"), 42);
    EXPECT_FALSE(Lua("game.roulettestart(2)")) << "the supplied row keeps the binder's argument check";
    EXPECT_FALSE(TracedWithText(from, "NotBuiltRow", "roulettestart"));
    EXPECT_FALSE(TracedWithText(from, "RowNotAccepted", "roulettestart"));
}

TEST_F(FeatureRowsTest, ARegisteredNameThatMarksNoRowIsRefusedWithATraceAndNeverRuns) {
    ScopedRowFunction unknown("feature_rows_test_no_such_row", &Refused);
    ScopedRowFunction windowRow("netcommand", &Refused);
    ScopedRowFunction systemRow("isfullscreen", &Refused);
    const uint32_t from = GetTraceRing().Counter();
    refusedRuns = 0;
    stage_test::StageHarness h;
    for (const char* name : {"feature_rows_test_no_such_row", "netcommand", "isfullscreen"})
        EXPECT_TRUE(TracedWithText(from, "RowNotAccepted", name)) << name;
    ASSERT_TRUE(Lua("game.netcommand(1) system.isfullscreen() "
                    "missing = game.feature_rows_test_no_such_row == nil"));
    EXPECT_EQ(refusedRuns, 0);
    EXPECT_TRUE(GetLua().GetGlobalBool("missing"));
}

TEST_F(FeatureRowsTest, AMarkedRowNobodySuppliedDoesNothingAndIsTracedOnce) {
    stage_test::StageHarness h;
    const uint32_t from = GetTraceRing().Counter();
    ASSERT_TRUE(Lua("a, b = game.toggleitemlockmode(1, 2) game.toggleitemlockmode()"));
    EXPECT_TRUE(Lua("assert(a == nil and b == nil)"));
    int traces = 0;
    for (const stage_test::TraceEvent& e : stage_test::TracesSince(from))
        traces += e.name == "NotBuiltRow" && e.data && std::string(reinterpret_cast<const char*>(e.data)) == "toggleitemlockmode";
    EXPECT_EQ(traces, 1);
}

TEST(FeatureRowMarks, TheRowsOfTheFeatureLibrariesAreMarkedAndTheWindowLogicsAreNot) {
    struct Case {
        const char* name;
        bool marked;
    } cases[] = {
        {"setrobotisrun", true},      // the auto-play robot
        {"isdef", true},
        {"getrobotvar_int", true},
        {"roulettestart", true},      // roulette, mini games, collections, activity board, offers
        {"initgame04", true},
        {"TimeLimitBuyDoBuy", true},
        {"requestcloseitemlock", true},
        {"TopUp", true},              // store purchases, translation, world bosses, guild applications
        {"OnTranslate", true},
        {"WorldBossOpen", true},
        {"GuildApplyReviewReply", true},
        {"gvgshopconfirmbuy", true},
        {"mallfitting", true},
        {"netcommand", false},        // built in the window logic
        {"logout", false},
        {"putdragdata", false},
        {"friendwnd", false},         // window logic over the social answers
        {"isfullscreen", false},      // "system"
        {"", false},
        {"ROULETTESTART", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFeatureRow(c.name), c.marked) << c.name;
}

// Rows of the "game" library whose bodies live in the feature libraries: a function registered
// by name before the stage proc is made answers the marked row in Lua; a registered name that
// marks no row is refused with a trace and never runs, also when it names a row of the window
// logic.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui_logic/lua/game_library.h"
#include "engine/util/client_utils.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

int refusedRuns = 0;
uint32_t SuppliedSum(LuaNum a, LuaNum b) { return a + b; }
int Refused(lua_State*) {
    ++refusedRuns;
    return 0;
}

using stage_test::FeatureFixture;

bool TracedWithText(uint32_t from, const std::string& name, const std::string& text) {
    for (const stage_test::TraceEvent& e : stage_test::TracesSince(from))
        if (e.name == name && e.data && text == reinterpret_cast<const char*>(e.data)) return true;
    return false;
}

}  // namespace

TEST(FeatureRows, AMarkedRowRegisteredBeforeTheProcIsCalledFromLua) {
    ScopedRowFunction supplied("roulettestart", LuaFn<&SuppliedSum>);
    const uint32_t from = GetTraceRing().Counter();
    FeatureFixture f;
    EXPECT_EQ(f.Number("game.roulettestart(2, 40)"), 42);
    EXPECT_EQ(f.Text("select(2, pcall(game.roulettestart, 2))"),
              "bad argument #2 to '?' (Not enough parameters)")
        << "the supplied row keeps the binder's argument check";
    EXPECT_FALSE(TracedWithText(from, "NotBuiltRow", "roulettestart"));
    EXPECT_FALSE(TracedWithText(from, "RowNotAccepted", "roulettestart"));
}

TEST(FeatureRows, ARegisteredNameThatMarksNoRowIsRefusedWithATraceAndNeverRuns) {
    ScopedRowFunction unknown("feature_rows_test_no_such_row", &Refused);
    ScopedRowFunction windowRow("netcommand", &Refused);
    ScopedRowFunction systemRow("isfullscreen", &Refused);
    const uint32_t from = GetTraceRing().Counter();
    refusedRuns = 0;
    FeatureFixture f;
    for (const char* name : {"feature_rows_test_no_such_row", "netcommand", "isfullscreen"})
        EXPECT_TRUE(TracedWithText(from, "RowNotAccepted", name)) << name;
    ASSERT_TRUE(f.Run("game.netcommand(1) system.isfullscreen()"));
    EXPECT_TRUE(f.True("game.feature_rows_test_no_such_row == nil"));
    EXPECT_EQ(refusedRuns, 0);
    EXPECT_EQ(f.Requests().size(), 1u) << "game.netcommand stays the window logic's";
}

TEST(FeatureRows, AMarkedRowNobodySuppliedDoesNothingAndIsTracedOnce) {
    // A marked row that no library supplies yet, looked for once the libraries have registered
    // theirs.
    FeatureFixture f;
    static constexpr struct {
        const char* name;
        std::string_view kind;
    } kRows[] = {
#define GAME_ROW(name, ...) {#name, #__VA_ARGS__},
#define SYSTEM_ROW(name, ...)
#include "client/ui_logic/lua/game_rows.def"
#undef SYSTEM_ROW
#undef GAME_ROW
    };
    std::string row;
    for (const auto& r : kRows)
        if (r.kind == "FeatureRow" && IsFeatureRow(r.name) && !FindRowFunction(r.name)) {
            row = r.name;
            break;
        }
    // Every marked row supplied: the first one stands for a row nobody supplied, its function
    // withdrawn for the test.
    std::optional<ScopedRowFunction> withdrawn;
    for (const auto& r : kRows)
        if (row.empty() && r.kind == "FeatureRow" && IsFeatureRow(r.name)) {
            row = r.name;
            withdrawn.emplace(r.name, nullptr);
        }
    ASSERT_FALSE(row.empty());
    ASSERT_EQ(FindRowFunction(row.c_str()), nullptr);
    const uint32_t from = GetTraceRing().Counter();
    ASSERT_TRUE(f.Run("a, b = game." + row + "(1, 2) game." + row + "()"));
    EXPECT_TRUE(f.True("a == nil and b == nil"));
    int traces = 0;
    for (const stage_test::TraceEvent& e : stage_test::TracesSince(from))
        traces += e.name == "NotBuiltRow" && e.data && std::string(reinterpret_cast<const char*>(e.data)) == row;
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
        {"roulettestart", true},      // roulette, collections, activity board, offers
        {"TimeLimitBuyDoBuy", true},
        {"TopUp", false},             // the top-up page goes through the window toolkit's store service
        {"OnTranslate", true},        // translation, world bosses, guild applications
        {"WorldBossOpen", true},
        {"GuildApplyReviewReply", true},
        {"gvgshopconfirmbuy", true},
        {"mallfitting", true},
        {"netcommand", false},        // built in the window logic
        {"logout", false},
        {"putdragdata", false},
        {"requestcloseitemlock", false},  // the item lock mode through the records' seam
        {"friendwnd", false},         // window logic over the social answers
        {"initgame04", false},        // the mini-game rows over the running game's interface
        {"isfullscreen", false},      // "system"
        {"", false},
        {"ROULETTESTART", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFeatureRow(c.name), c.marked) << c.name;
}

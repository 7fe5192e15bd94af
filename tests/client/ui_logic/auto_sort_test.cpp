// The bag auto-sort wait through the stage's own calls: ready at once without a running sort,
// exactly 60,000 ms after a sort began (also across the 32-bit tick count's wrap), and the reset
// that the in-game frame makes, which ends the request and refreshes the sort button in Lua.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace auto_sort_test {

using window_logic_test::WindowLogicHarness;

struct WaitCase {
    uint64_t startMs;
    uint64_t elapsedMs;
    bool ready;
};

TEST(AutoSortWait, ReadyExactlyOnceSixtySecondsHavePassed) {
    const WaitCase cases[] = {
        {5000, 0, false},
        {5000, 59999, false},
        {5000, 60000, true},
        {5000, 3600000, true},
        {0xFFFFFFFFull - 100, 59999, false},  // the tick count wraps during the wait
        {0xFFFFFFFFull - 100, 60000, true},
    };
    WindowLogicHarness h;
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startMs << " + " << c.elapsedMs);
        h.ui().Clock().SetMonotonic(c.startMs);
        GetStageWindowUi().StartAutoSort();
        h.ui().Clock().SetMonotonic(c.startMs + c.elapsedMs);
        EXPECT_EQ(CStageProc::IsAutoSortReady(), c.ready);
    }
}

TEST(AutoSortWait, NoRunningSortIsReadyAndResetEndsTheRequest) {
    WindowLogicHarness h;
    h.ui().Clock().SetMonotonic(1000);
    CStageProc& proc = h.stage();
    EXPECT_TRUE(CStageProc::IsAutoSortReady());

    GetStageWindowUi().StartAutoSort();
    proc.autoSortRequested = true;
    EXPECT_FALSE(CStageProc::IsAutoSortReady());
    h.ForgetRecordedCalls();
    CStageProc::ResetAutoSort();
    EXPECT_FALSE(proc.autoSortRequested);
    EXPECT_FALSE(proc.autoSortRunning);
    EXPECT_TRUE(CStageProc::IsAutoSortReady());
    EXPECT_EQ(h.RecordedCalls(), std::vector<std::string>{"UpdateAutoSortItemButton()"});
}

}  // namespace auto_sort_test

// The Lua state's re-creation, cursor state and window-loading flags.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/window_loading.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/clock.h"
#include "engine/util/client_utils.h"

// Exercises the replaceable Lua state behind the window manager and the flags that hold or stop
// window loading. A reload must give a state without the old global, still tied to the same
// manager. The flags are reached through free functions, so each loading test sets the value it
// starts from.
TEST(WndManager, ReloadScriptsMakesAFreshLuaState) {
    CWndManagerEx wnd;
    ASSERT_TRUE(InitWindowLua(&wnd));
    GetLuaObj()->SetGlobalInt("OLD", 1);
    wnd.ReloadScripts();
    ASSERT_NE(GetLuaObj(), nullptr);
    EXPECT_EQ(GetLuaObj()->GetGlobalInt("OLD"), 0);
    EXPECT_EQ(GetLuaWindowManager(), &wnd);
    DestroyWindowLua();
}

TEST(WindowLoading, WaitSleepsInHalfSecondStepsUntilTheFlagClears) {
    ManualClock clock;
    SetClockSource(&clock);
    SetLoadingFlag(false);
    WaitWindowLoading();
    EXPECT_EQ(clock.MonotonicMilliseconds(), 0u);
    // Another thread clears the flag; the wait sleeps through the manual clock meanwhile.
    SetLoadingFlag(true);
    EXPECT_TRUE(IsWindowLoading());
    std::atomic<bool> started{false};
    std::thread loader([&] {
        while (!started.load()) std::this_thread::yield();
        SetLoadingFlag(false);
    });
    started = true;
    WaitWindowLoading();
    loader.join();
    EXPECT_FALSE(IsWindowLoading());
    // The loader may clear the flag before the wait first looks or after several sleeps, so the
    // total is open; 0, 500 and 1500 all leave remainder 0.
    EXPECT_EQ(clock.MonotonicMilliseconds() % 500, 0u);
    SetClockSource(nullptr);
}

TEST(WindowLoading, LoadStopRequest) {
    ClearWindowLoadStop();
    EXPECT_FALSE(IsWindowLoadStopRequested());
    RequestWindowLoadStop();
    EXPECT_TRUE(IsWindowLoadStopRequested());
    ClearWindowLoadStop();
}

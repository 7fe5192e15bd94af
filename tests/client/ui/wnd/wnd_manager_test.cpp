// The message box record, the Lua state's re-creation, cursor state and window-loading flags.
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

namespace {

struct Answer : IMBNotify {
    int result = -1, user = 0, user2 = 0, calls = 0;
    void OnMsgBoxResult(int r, int u, int u2) override {
        result = r;
        user = u;
        user2 = u2;
        ++calls;
    }
};

}  // namespace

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

TEST(WndManager, MessageBoxRecordsWritesStderrAndAnswersOnce) {
    CWndManagerEx wnd;
    Answer answer;
    testing::internal::CaptureStderr();
    wnd.MessageBox("Connection lost.", 1, 7, 9, &answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Connection lost.\n");
    const auto& box = wnd.LastMessageBox();
    EXPECT_TRUE(box.open);
    EXPECT_EQ(box.text, "Connection lost.");
    EXPECT_EQ(box.buttonKind, 1);
    EXPECT_EQ(box.userValue, 7);
    EXPECT_EQ(box.userValue2, 9);
    EXPECT_EQ(box.notify, &answer);
    EXPECT_EQ(box.count, 1);
    wnd.AnswerMessageBox(2);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.result, 2);
    EXPECT_EQ(answer.user, 7);
    EXPECT_EQ(answer.user2, 9);
    EXPECT_FALSE(wnd.LastMessageBox().open);
    wnd.AnswerMessageBox(0);
    EXPECT_EQ(answer.calls, 1) << "a closed box answers nothing";
    testing::internal::CaptureStderr();
    wnd.MessageBox(nullptr, 0, 0, 0, nullptr);
    testing::internal::GetCapturedStderr();
    wnd.AnswerMessageBox(0);  // no receiver: nothing to call
    EXPECT_EQ(wnd.LastMessageBox().count, 2);
}

TEST(WndManager, MessageBoxLayoutIds) {
    SetMsgBoxLayoutIds(10004, 10005, 10006, 10007, 10006, 10007);
    const MsgBoxLayoutIds& ids = GetMsgBoxLayoutIds();
    EXPECT_EQ(ids.box, 10004);
    EXPECT_EQ(ids.text, 10005);
    EXPECT_EQ(ids.buttonA1, 10006);
    EXPECT_EQ(ids.buttonA2, 10007);
    EXPECT_EQ(ids.buttonB1, 10006);
    EXPECT_EQ(ids.buttonB2, 10007);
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

// The translation tasks: an answer reaches the task that waits for it once, and an answer for a
// task nobody waits for (never sent, or answered already) is written to the debug output by its
// id and success alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/social/translate/translate_controller.h"

namespace {
// The debug output is read once, before any test runs.
const bool kTranslateAnswerDebugOutput = (setenv("VEYRUN_DEBUG", "1", 1), true);
}  // namespace

TEST(TranslateController, AnswersReachTheirPendingTaskOnceAndUnknownOnesAreLogged) {
    TranslateController controller(4);
    controller.AddPendingTask(0x100000002ull);
    controller.AddPendingTask(9);
    struct Case {
        uint64_t task;
        const char* text;
        bool success;
        bool taken;
        std::string log;
    };
    const Case cases[] = {
        {0x100000002ull, "hola", true, true, ""},
        {0x100000002ull, "again", true, false, "[Translate] Received response for unknown taskID=4294967298, success=1\n"},
        {77, "secret words", false, false, "[Translate] Received response for unknown taskID=77, success=0\n"},
        {9, "", false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        testing::internal::CaptureStderr();
        EXPECT_EQ(controller.OnTranslateResult(c.task, c.text, c.success), c.taken);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    }
    std::string text = "?";
    bool success = false;
    EXPECT_FALSE(controller.IsPending(0x100000002ull)) << "answered";
    ASSERT_TRUE(controller.TakeResult(0x100000002ull, &text, &success));
    EXPECT_EQ(text, "hola") << "the first answer, not the late one";
    EXPECT_TRUE(success);
    EXPECT_FALSE(controller.TakeResult(0x100000002ull, &text, &success)) << "taken once";
    ASSERT_TRUE(controller.TakeResult(9, &text, &success));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(success);
    EXPECT_FALSE(controller.TakeResult(77, &text, &success));
}

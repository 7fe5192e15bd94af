// The client's seam lists: each list's recording double records its calls with their arguments
// and answers the row's neutral value unless the test set another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/seam_doubles.h"

using seam_test::SeamAnswers;
using seam_test::SeamCall;
using seam_test::SeamCalls;

TEST(SeamLists, RecordingDoublesRecordTheCallAndAnswerTheNeutralValue) {
    SeamCalls().clear();
    SeamAnswers().clear();
    seam_test::RecordingStageLink stage;
    seam_test::RecordingProgressionLink progression;
    seam_test::RecordingUiHost host;
    seam_test::RecordingUiSocialServices social;
    seam_test::RecordingShellSocialLinks words;
    stage.SendChat("hello");
    EXPECT_EQ(stage.WatchedServerIdAt(0), 0u);
    EXPECT_TRUE(progression.QuestSideAllowed(12)) << "the row's neutral answer";
    EXPECT_STREQ(progression.RobotString(3), "");
    EXPECT_EQ(host.CommandKeyDevice(), -1);
    SeamAnswers()["ScreenWidth"] = 1280;
    EXPECT_EQ(host.ScreenWidth(), 1280) << "the answer the test set";
    char text[] = "text";
    EXPECT_FALSE(words.FilterBannedWords(text, true, false));
    social.Translate(WndHandle{7}, WndHandle{9});
    const std::vector<SeamCall> expected = {
        {"SendChat", {"hello"}},
        {"WatchedServerIdAt", {"0"}},
        {"WatchedServerId", {}},
        {"QuestSideAllowed", {"12"}},
        {"RobotString", {"3"}},
        {"CommandKeyDevice", {}},
        {"ScreenWidth", {}},
        {"FilterBannedWords", {"ptr", "true", "false"}},
        {"Translate", {"7", "9"}},
    };
    EXPECT_EQ(SeamCalls(), expected);
    SeamCalls().clear();
    SeamAnswers().clear();
}

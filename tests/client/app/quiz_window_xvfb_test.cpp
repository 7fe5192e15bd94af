// The demo's quiz on a private Xvfb: once the local server starts a quiz round (its "quiz"
// command: the join window, then the quiz window with its first question), the quiz window shows
// the question's number of seconds left as two gold digit pictures on their dark plates at the
// right of its title line; none show in the town before.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class QuizWindowXvfb : public app_test::XvfbProgram {};

TEST_F(QuizWindowXvfb, TheQuestionNumberShowsAsDigitPictures) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    const app_test::Rect quiz = app_test::DemoWindowRange("window_quiz.xml", 24753);
    const app_test::Rect tens = app_test::DemoWindowRange("window_quiz.xml", 24784);
    const app_test::Rect ones = app_test::DemoWindowRange("window_quiz.xml", 24785);
    ASSERT_GT(quiz.w * tens.w * ones.w, 0);
    // Each digit picture: its dark plate and its gold strokes.
    const app_test::Colour plate{40, 30, 70, 6}, gold{250, 210, 90, 12};
    std::vector<std::pair<app_test::Rect, app_test::Colour>> groups;
    for (const app_test::Rect& d : {tens, ones}) {
        const app_test::Rect at{quiz.x + d.x, quiz.y + d.y, d.w, d.h};
        groups.push_back({at, plate});
        groups.push_back({at, gold});
    }
    std::vector<double> shares;
    const std::string town = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
    ASSERT_FALSE(town.empty()) << Err();
    ASSERT_EQ(shares.size(), groups.size());
    EXPECT_LT(shares[1] + shares[3], 0.05) << "no digits in the town";

    std::ofstream(commands, std::ios::app) << "quiz\n";
    const std::string shot = ShootUntil(
        groups,
        [](const std::vector<double>& s) { return s[0] > 0.4 && s[1] > 0.05 && s[2] > 0.4 && s[3] > 0.05; }, &shares);
    if (!shot.empty()) Keep(shot, "stage-quiz-digits-screenshot.png");
    ASSERT_FALSE(shot.empty()) << Err();
    ASSERT_EQ(shares.size(), groups.size());
    EXPECT_GT(shares[0], 0.4) << "the tens digit's plate";
    EXPECT_GT(shares[1], 0.05) << "the tens digit's strokes";
    EXPECT_GT(shares[2], 0.4) << "the ones digit's plate";
    EXPECT_GT(shares[3], 0.05) << "the ones digit's strokes";
}

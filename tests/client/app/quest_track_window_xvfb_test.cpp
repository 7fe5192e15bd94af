// The demo's quest-track window on a private Xvfb: nothing stands at the right edge of the screen
// in the town; once the local server hands out the demo's two quests (its "quest all" command),
// both are followed and the track window shows at the right edge with each quest's title and
// current step, one quest under the other.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace quest_track_window_xvfb_test {

namespace ts = testing_support;

// The pixels of `picture` inside the box that differ from `other` and the box around them
// (png_diff.py); false while either picture cannot be read.
struct Difference {
    int count = -1, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
bool Differing(const std::string& picture, const std::string& other, const app_test::Rect& box, Difference* d) {
    std::string out;
    if (ts::RunPythonScript({"python3", ts::SourceDir() + "/tests/client/app/png_diff.py", picture, other, "--box",
                             std::to_string(box.x), std::to_string(box.y), std::to_string(box.w), std::to_string(box.h)},
                            &out) != 0)
        return false;
    return std::sscanf(out.c_str(), "%d %d %d %d %d", &d->count, &d->x0, &d->y0, &d->x1, &d->y1) == 5;
}

}  // namespace quest_track_window_xvfb_test

using namespace quest_track_window_xvfb_test;

class QuestTrackWindowXvfb : public app_test::XvfbProgram {};

TEST_F(QuestTrackWindowXvfb, TwoFollowedQuestsShowTheTrackWindowAtTheScreensRightEdge) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600", "--walk-interval", "3600"})) return;
    // The track window is made 200 wide at the right edge, 120 from the top (script\quest.lua),
    // then sized to its lines and kept at the edge.
    const app_test::Rect edge{screenWidth_ - 260, 110, 260, 140};
    const app_test::Colour text{236, 244, 220, 40};
    const std::string town = Shoot();
    ASSERT_FALSE(town.empty()) << Err();

    std::ofstream(commands, std::ios::app) << "quest all\n";
    Difference d;
    std::string shot;
    ts::WaitUntil(
        [&] {
            shot = Shoot();
            return !shot.empty() && Differing(shot, town, edge, &d) && d.count > 400 && d.y1 - d.y0 > 40;
        },
        std::chrono::seconds(90));
    if (!shot.empty()) Keep(shot, "stage-quest-track-screenshot.png");
    ASSERT_FALSE(shot.empty()) << Err();
    EXPECT_GT(d.count, 400) << "the track window over the town\n" << Err() << server_.Log();
    EXPECT_GE(d.x1, screenWidth_ - 2) << "it reaches the right edge";
    EXPECT_GT(d.y1 - d.y0, 40) << "two quests' lines, one under the other";
    EXPECT_NE(server_.Log().find("\"turn\": \"all\""), std::string::npos) << server_.Log();
    EXPECT_EQ(StopClient(), 0) << Err();
}

// The test stage in the running program on a private Xvfb ("-teststage" with the demo's debug
// setting): the test character stands on the test map 999 and is drawn there. The test map is
// grass as wide as the screen, so the view's x is 0 and the character stands in screen column
// 400; Print Screen (PNG) shows many pixels that are not grass-green (red at least green:
// png_warm.py) around that column, and none in a stretch of grass to its left. The console's
// "exportcharimg", typed into its line, writes the picture of the character's area, which holds
// the figure too, and "exportimg" the items' icons as the icon window draws them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace test_stage_xvfb_test {

namespace ts = testing_support;

// The character's column and a stretch of grass to its left, above the console line.
constexpr app_test::Rect kAroundCharacter = {352, 0, 96, 680}, kGrass = {100, 0, 96, 680};

// The pixels of the rectangle whose red is at least their green; -1 while the picture is missing
// or still being written.
int WarmPixels(const std::string& shot, const app_test::Rect& r) {
    std::vector<std::string> args = {"python3", ts::SourceDir() + "/tests/client/app/png_warm.py", shot};
    for (int v : {r.x, r.y, r.w, r.h}) args.push_back(std::to_string(v));
    std::string out;
    if (ts::RunPythonScript(args, &out) != 0) return -1;
    return std::atoi(out.c_str());
}

}  // namespace test_stage_xvfb_test

using namespace test_stage_xvfb_test;

class TestStageXvfb : public app_test::XvfbProgram {};

TEST_F(TestStageXvfb, TheTestCharacterIsDrawnOnTheTestMap) {
    if (!ts::HaveTool("xwininfo")) GTEST_SKIP() << "no xwininfo";
    capturePng_ = true;
    if (!Start({"-teststage"})) return;
    ASSERT_TRUE(WaitForLine("stage enter map 999\n")) << Err();
    ASSERT_TRUE(ts::WaitUntil([&] { return !(title_ = app_test::ClientWindowTitle(xvfb_.display())).empty(); })) << Err();
    // The character's figure: a few hundred pixels of skin, cloth and hair (a pointer over the
    // map brings less than a hundred).
    int figure = -1, grass = -1;
    std::string last;
    EXPECT_TRUE(ts::WaitUntil(
        [&] {
            last = Shoot();
            figure = last.empty() ? -1 : WarmPixels(last, kAroundCharacter);
            grass = last.empty() ? -1 : WarmPixels(last, kGrass);
            return figure > 400;
        },
        std::chrono::seconds(90)))
        << figure;
    EXPECT_EQ(grass, 0);
    EXPECT_EQ(StopClient(), 0) << Err();
    if (!last.empty()) Keep(last, "test-stage-screenshot.png");
}

TEST_F(TestStageXvfb, TheConsolesExportCommandsWriteTheCharactersAreaAndTheItemIcons) {
    if (!ts::HaveTool("xwininfo")) GTEST_SKIP() << "no xwininfo";
    capturePng_ = true;
    if (!Start({"-teststage"})) return;
    ASSERT_TRUE(WaitForLine("stage enter map 999\n")) << Err();
    ASSERT_TRUE(ts::WaitUntil([&] { return !(title_ = app_test::ClientWindowTitle(xvfb_.display())).empty(); })) << Err();
    // The character is drawn (a shot shows it) before the line is typed.
    ASSERT_TRUE(ts::WaitUntil([&] {
        const std::string shot = Shoot();
        return !shot.empty() && WarmPixels(shot, kAroundCharacter) > 400;
    }, std::chrono::seconds(90)));
    const std::string picture = Game("export/char/char00001.png");
    int figure = -1;
    const bool written = ts::WaitUntil(
        [&] {
            // The console line (window 61, centred at the bottom) takes the focus by a click.
            Click(640, 702);
            Press({"e", "x", "p", "o", "r", "t", "c", "h", "a", "r", "i", "m", "g", "Return"});
            return ts::WaitUntil(
                [&] {
                    PictureStats stats;
                    if (!ReadStats(picture, &stats)) return false;
                    figure = WarmPixels(picture, {0, 0, stats.width, stats.height});
                    return true;
                },
                std::chrono::seconds(20));
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(written) << Err();
    // The area around the character, the figure in it: skin, cloth and hair.
    EXPECT_GT(figure, 300);
    // "exportimg": each item's icon drawn in the icon window 20089 (32 x 32), item 2001's among them.
    const std::string icon = Game("export/item/item02001.png");
    PictureStats iconStats;
    const bool iconWritten = ts::WaitUntil(
        [&] {
            Click(640, 702);
            Press({"e", "x", "p", "o", "r", "t", "i", "m", "g", "Return"});
            return ts::WaitUntil([&] { return ReadStats(icon, &iconStats); }, std::chrono::seconds(30));
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(iconWritten) << Err();
    EXPECT_EQ(iconStats.width, 32);
    EXPECT_EQ(iconStats.height, 32);
    // The sword of the demo's pictures (pictures.py): a light blade and a brown hilt on the window.
    std::vector<double> shares;
    ASSERT_TRUE(app_test::ReadTintShares(icon, {{{0, 0, 32, 32}, {220, 225, 235, 8}}, {{0, 0, 32, 32}, {170, 120, 60, 8}}},
                                         &shares));
    EXPECT_GT(shares[0], 0.05) << "the blade";
    EXPECT_GT(shares[1], 0.02) << "the hilt";
    Keep(icon, "test-stage-export-item02001.png");
    EXPECT_EQ(StopClient(), 0) << Err();
    Keep(picture, "test-stage-export-char.png");
}

// The test stage in the running program on a private Xvfb ("-teststage" with the demo's debug
// setting): the test character stands on the test map 999 and is drawn there. The test map is
// grass as wide as the screen, so the view's x is 0 and the character stands in screen column
// 400; Print Screen (PNG) shows many pixels that are not grass-green (red at least green:
// png_warm.py) around that column, and none in a stretch of grass to its left. The console's
// "exportcharimg", typed into its line, writes the picture of the character's area, which holds
// the figure too, "exportimg" the items' icons as the icon window draws them and the NPCs'
// figures, and "exportobdimg" an object's figure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

    // The same command draws each NPC's figure (the NPC table's "pic") on its own: the guard (NPC
    // 3, a monster by its id) in his blue robe with his face above it, on black.
    const std::string guard = Game("export/mon/mon00003.png");
    PictureStats guardStats;
    ASSERT_TRUE(ts::WaitUntil([&] { return ReadStats(guard, &guardStats); }, std::chrono::seconds(60))) << Err();
    EXPECT_GE(guardStats.width, 40);
    EXPECT_GE(guardStats.height, 64);
    const app_test::Rect whole = {0, 0, guardStats.width, guardStats.height};
    ASSERT_TRUE(app_test::ReadTintShares(guard, {{whole, {70, 100, 170, 8}}, {whole, {236, 200, 168, 8}}, {whole, {0, 0, 0, 4}}},
                                         &shares));
    EXPECT_GT(shares[0], 0.01) << "the robe";
    EXPECT_GT(shares[1], 0.005) << "the face";
    EXPECT_GT(shares[2], 0.2) << "nothing else drawn";
    Keep(guard, "test-stage-export-mon00003.png");

    // Then each ride item's mount (item 2401, the ride number 1400 of the character pictures): a
    // brown horse on black.
    const std::string ride = Game("export/ride/ride02401.png");
    PictureStats rideStats;
    ASSERT_TRUE(ts::WaitUntil([&] { return ReadStats(ride, &rideStats); }, std::chrono::seconds(60))) << Err();
    const app_test::Rect rideWhole = {0, 0, rideStats.width, rideStats.height};
    ASSERT_TRUE(app_test::ReadTintShares(ride, {{rideWhole, {150, 110, 70, 8}}, {rideWhole, {0, 0, 0, 4}}}, &shares));
    EXPECT_GT(shares[0], 0.005) << "the horse";
    EXPECT_GT(shares[1], 0.2) << "nothing else drawn";
    Keep(ride, "test-stage-export-ride02401.png");

    // "exportobdimg 6101 6101": the haystack object's figure with a black margin, straw-yellow.
    const std::string hay = Game("export/obd/obd06101.png");
    PictureStats hayStats;
    const bool hayWritten = ts::WaitUntil(
        [&] {
            Click(640, 702);
            Press({"e", "x", "p", "o", "r", "t", "o", "b", "d", "i", "m", "g", "space", "6", "1", "0", "1", "space", "6", "1",
                   "0", "1", "Return"});
            return ts::WaitUntil([&] { return ReadStats(hay, &hayStats); }, std::chrono::seconds(30));
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(hayWritten) << Err();
    // 56 x 44 pictures with 10 pixels of margin on each side.
    EXPECT_EQ(hayStats.width, 76);
    EXPECT_EQ(hayStats.height, 64);
    ASSERT_TRUE(app_test::ReadTintShares(hay, {{{0, 0, 76, 64}, {222, 190, 90, 8}}, {{0, 0, 76, 10}, {0, 0, 0, 4}}},
                                         &shares));
    EXPECT_GT(shares[0], 0.2) << "the straw";
    EXPECT_EQ(shares[1], 1.0) << "the margin above it";
    Keep(hay, "test-stage-export-obd06101.png");
    // Nothing else of the range was asked for.
    EXPECT_FALSE(std::filesystem::exists(Game("export/obd/obd06002.png")));
    EXPECT_EQ(StopClient(), 0) << Err();
    Keep(picture, "test-stage-export-char.png");
}

// The demo's table games on a private Xvfb: the local server's other player offers a game (its
// "game" command for the stone game, "game 4" for the flipping stones); the offer shows above
// the own character with its Play button, which accepts it; the game's window opens 300 pixels
// left of the screen's right edge, 100 from the top, with its board, and a click on the board is
// the own move: the server answers it with the stones both players placed, which the board
// shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

namespace {

// The offer's Play button: a blue found nowhere else on the screen (window_party.xml, 80 x 18),
// one the screen's 16-bit colours show as it is.
constexpr app_test::Colour kPlayButton = {24, 140, 216, 4};
constexpr int kPlayWidth = 80, kPlayHeight = 18;
// The game window's place on the 1280-wide screen (no saved layout): its boards' corners
// (window_minigame.xml: the stone game's 240-pixel board at (30, 44), the flipping stones'
// 216-pixel board at (42, 44) of the window).
constexpr int kWindowX = 1280 - 300, kWindowY = 100;
constexpr int kStoneBoardX = kWindowX + 30, kStoneBoardY = kWindowY + 44;
constexpr int kFlipBoardX = kWindowX + 42, kFlipBoardY = kWindowY + 44;
// The pieces' colours (pictures.py): the dark and light stones, the last move's red mark, the
// boards' grounds (the screen's 16-bit colours lose the low bits).
constexpr app_test::Colour kDark = {24, 24, 28, 14}, kLight = {244, 244, 236, 14}, kMark = {230, 40, 40, 20};
constexpr app_test::Colour kStoneGround = {206, 164, 96, 10}, kFlipGround = {36, 120, 64, 10};

// The moves' requests as the server logs them (one JSON line each, keys sorted).
const std::string kStoneMove = "\"sub_command\": 20", kFlipMove = "\"sub_command\": 32";

// The first line of the server's log holding `needle`, "" when none does.
std::string LoggedLine(const std::string& log, const std::string& needle) {
    const size_t at = log.find(needle);
    if (at == std::string::npos) return "";
    const size_t from = log.rfind('\n', at), to = log.find('\n', at);
    return log.substr(from == std::string::npos ? 0 : from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
}

struct ColourBox {
    int count = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The pixels of a picture near a colour and the box around them (png_colour_box.py).
bool ReadColourBox(const std::string& path, const app_test::Colour& c, ColourBox* box) {
    std::string out;
    if (ts::RunPythonScript({"python3", ts::SourceDir() + "/tests/client/app/png_colour_box.py", path, std::to_string(c.r),
                     std::to_string(c.g), std::to_string(c.b), std::to_string(c.tolerance)},
                    &out) != 0)
        return false;
    return std::sscanf(out.c_str(), "%d %d %d %d %d", &box->count, &box->x0, &box->y0, &box->x1, &box->y1) == 5;
}

// The middle of a stone game cell (column, row) on the screen: the stone's inner part there is
// x + 4 .. x + 13 of the cell, the last move's mark x + 6 .. x + 11.
app_test::Rect StoneCell(int column, int row, int dx, int dy, int w, int h) {
    return {kStoneBoardX + 16 * column + dx, kStoneBoardY + 16 * row + dy, w, h};
}

// The middle 8 x 8 of a flipping-stones cell.
app_test::Rect FlipCell(int column, int row) { return {kFlipBoardX + 27 * column + 10, kFlipBoardY + 27 * row + 10, 8, 8}; }

}  // namespace

class TableGameWindowXvfb : public app_test::XvfbProgram {
protected:
    // Sends the command that makes the other player offer a game, waits for the offer's Play
    // button and clicks it until the board's ground shows in `board`.
    void AcceptOffer(const std::string& commands, const std::string& command, const app_test::Rect& board,
                     const app_test::Colour& ground) {
        ColourBox before;
        const std::string town = Shoot([&](const std::string& path) { return ReadColourBox(path, kPlayButton, &before); });
        ASSERT_FALSE(town.empty()) << Err();
        EXPECT_EQ(before.count, 0) << "the Play button's blue is nowhere before the offer";

        std::ofstream(commands, std::ios::app) << command << "\n";
        ColourBox play;
        std::string shot;
        const bool offered = ts::WaitUntil(
            [&] {
                shot = Shoot([&](const std::string& path) { return ReadColourBox(path, kPlayButton, &play); });
                return !shot.empty() && play.count >= kPlayWidth * kPlayHeight * 3 / 4 &&
                       play.x1 - play.x0 + 1 <= kPlayWidth + 2 && play.y1 - play.y0 + 1 <= kPlayHeight + 2;
            },
            std::chrono::seconds(90));
        if (!shot.empty()) Keep(shot, "stage-table-game-offer-screenshot.png");
        ASSERT_TRUE(offered) << "the offer's Play button: " << play.count << " pixels in " << play.x0 << "," << play.y0
                             << " .. " << play.x1 << "," << play.y1 << "\n"
                             << server_.Log() << Err();

        // Play, again while the board does not show (a loaded program may miss a click; the
        // offer waits 30 seconds, and an accepted offer takes no second answer).
        const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {{board, ground}};
        std::vector<double> shares;
        bool clicked = false;
        shot = ShootUntil(groups, [](const std::vector<double>& s) { return s[0] > 0.5; }, &shares, [&] {
            if (!clicked || server_.Log().find("\"step\": \"started\"") == std::string::npos) {
                Click((play.x0 + play.x1) / 2, (play.y0 + play.y1) / 2);
                clicked = true;
            }
        });
        ASSERT_FALSE(shares.empty());
        ASSERT_GT(shares[0], 0.5) << "the game's board\n" << Err() << server_.Log();
    }

    // Clicks at (x, y) until the groups' shares pass `done`, again only while the server has
    // not logged the move (`sent`): a second move before the answer would be out of turn. The
    // last picture.
    std::string PlayUntil(int x, int y, const std::string& sent,
                          const std::vector<std::pair<app_test::Rect, app_test::Colour>>& groups,
                          const std::function<bool(const std::vector<double>&)>& done, std::vector<double>* shares) {
        return ShootUntil(groups, done, shares, [&] {
            if (server_.Log().find(sent) == std::string::npos) Click(x, y);
        });
    }
};

TEST_F(TableGameWindowXvfb, AStoneOnTheBoardIsAnsweredByTheOtherPlayersStone) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    ASSERT_NO_FATAL_FAILURE(AcceptOffer(commands, "game", {kStoneBoardX + 2, kStoneBoardY + 2, 4, 4}, kStoneGround));

    // The own stone (dark, player 1) on the cell (7, 7); the other player answers on the bottom
    // row's first free cell (0, 14) with a light stone that carries the last move's mark.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {
        {StoneCell(7, 7, 6, 6, 6, 6), kDark},
        {StoneCell(0, 14, 4, 7, 2, 4), kLight},
        {StoneCell(0, 14, 6, 6, 6, 6), kMark},
        {StoneCell(7, 7, 6, 6, 6, 6), kMark},
    };
    std::vector<double> shares;
    const std::string shot = PlayUntil(kStoneBoardX + 16 * 7 + 8, kStoneBoardY + 16 * 7 + 8, kStoneMove, groups,
                                       [](const std::vector<double>& s) { return s[0] > 0.9 && s[1] > 0.9 && s[2] > 0.9; },
                                       &shares);
    Keep(shot, "stage-stone-game-screenshot.png");
    ASSERT_EQ(shares.size(), groups.size());
    EXPECT_GT(shares[0], 0.9) << "the own stone\n" << server_.Log();
    EXPECT_GT(shares[1], 0.9) << "the other player's stone";
    EXPECT_GT(shares[2], 0.9) << "the last move's mark on the other player's stone";
    EXPECT_LT(shares[3], 0.1) << "the mark has left the own stone";
    const std::string log = server_.Log();
    const std::string move = LoggedLine(log, kStoneMove);
    EXPECT_NE(move.find("\"column\": 7,"), std::string::npos) << log;
    EXPECT_NE(move.find("\"row\": 7,"), std::string::npos) << log;
    EXPECT_EQ(log.find("violation"), std::string::npos) << log;
    EXPECT_EQ(StopClient(), 0) << Err();
}

TEST_F(TableGameWindowXvfb, TheFlippingStonesBoardStartsWithFourStonesAndAMoveFlipsOne) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    ASSERT_NO_FATAL_FAILURE(AcceptOffer(commands, "game 4", {kFlipBoardX + 6, kFlipBoardY + 6, 14, 14}, kFlipGround));

    // The four starting stones: dark on (3, 3) and (4, 4), light on (4, 3) and (3, 4).
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> start = {
        {FlipCell(3, 3), kDark}, {FlipCell(4, 4), kDark}, {FlipCell(4, 3), kLight}, {FlipCell(3, 4), kLight}};
    std::vector<double> shares;
    std::string shot = ShootUntil(start, [](const std::vector<double>& s) { return s[0] > 0.9 && s[1] > 0.9 && s[2] > 0.9 && s[3] > 0.9; },
                                  &shares);
    Keep(shot, "stage-flipping-stones-start-screenshot.png");
    ASSERT_EQ(shares.size(), start.size());
    for (size_t i = 0; i < start.size(); ++i) EXPECT_GT(shares[i], 0.9) << "starting stone " << i << "\n" << Err();

    // The own move (5, 3) encloses the light stone on (4, 3), which turns dark; the other player
    // answers with the first cell (by column, then row) that encloses: (3, 2), turning (3, 3)
    // light.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> after = {
        {FlipCell(5, 3), kDark}, {FlipCell(4, 3), kDark}, {FlipCell(3, 2), kLight}, {FlipCell(3, 3), kLight}};
    shot = PlayUntil(kFlipBoardX + 27 * 5 + 13, kFlipBoardY + 27 * 3 + 13, kFlipMove, after,
                     [](const std::vector<double>& s) { return s[0] > 0.9 && s[1] > 0.9 && s[2] > 0.9 && s[3] > 0.9; },
                     &shares);
    Keep(shot, "stage-flipping-stones-screenshot.png");
    ASSERT_EQ(shares.size(), after.size());
    EXPECT_GT(shares[0], 0.9) << "the own stone\n" << server_.Log();
    EXPECT_GT(shares[1], 0.9) << "the enclosed stone turned";
    EXPECT_GT(shares[2], 0.9) << "the other player's stone";
    EXPECT_GT(shares[3], 0.9) << "the stone his move turned";
    const std::string log = server_.Log();
    const std::string move = LoggedLine(log, kFlipMove);
    EXPECT_NE(move.find("\"column\": 5,"), std::string::npos) << log;
    EXPECT_NE(move.find("\"row\": 3,"), std::string::npos) << log;
    EXPECT_EQ(log.find("violation"), std::string::npos) << log;
    EXPECT_EQ(StopClient(), 0) << Err();
}

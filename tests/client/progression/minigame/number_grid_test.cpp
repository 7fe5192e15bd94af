// The number grid (kind 2) through the stage proc's message 31, its window and the "game" rows:
// arranging by clicks and by the seeded random draw, taking back and clearing, sending the grid,
// calling numbers, the called marks and the line markers of rows, columns and diagonals, the
// end, and the local server's decoder over the requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "client/progression/minigame/number_grid.h"
#include "engine/core/engine.h"
#include "tests/client/progression/minigame/mini_game_fixture.h"

namespace number_grid_test {

using namespace mini_game_fixture;

class NumberGrid : public TableGames {
protected:
    CMiniGame02& Grid() { return *static_cast<CMiniGame02*>(Game()); }
    void Click(int x, int y) { Grid().OnMouse(Grid().windowHandle, x, y, 0, kLeftPress); }
    // A cell's centre in window pixels.
    void ClickCell(int cell) { Click(cell % 5 * 38 + 19, cell / 5 * 38 + 19); }
    // Started and arranging: numbers 1 to 25 in cell order when `fill`.
    void Arrange(bool fill) {
        Start(2);
        Step(31);
        if (fill)
            for (int cell = 0; cell < 25; ++cell) ClickCell(cell);
    }
    void Called(uint32_t caller, int number, int c1 = 0, int c2 = 0) {
        Step(33, "\"caller\": " + std::to_string(caller) + ", \"number\": " + std::to_string(number) +
                     ", \"counter1\": " + std::to_string(c1) + ", \"counter2\": " + std::to_string(c2));
    }
    int Count(int32_t objectId) {
        int n = 0;
        for (const MiniGamePicture& p : Game()->Pictures()) n += p.objectId == objectId ? 1 : 0;
        return n;
    }
    std::string MarkedCells() {
        std::string out;
        for (int c = 0; c < 25; ++c)
            if (Grid().LineMarker(c)) {
                int pictures = 0;
                for (const MiniGamePicture& p : Game()->Pictures())
                    pictures += p.objectId == 64243 && p.x == c % 5 * 38 + 18 && p.y == c / 5 * 38 + 18 ? 1 : 0;
                out += (out.empty() ? "" : " ") + std::to_string(c) + (pictures == 1 ? "" : "x" + std::to_string(pictures));
            }
        return out;
    }
};

// Arranging: a click places the next number on an empty cell (38-pixel cells, 0 to 189); the
// number picture, status and start button follow the count; after 25 nothing more is placed.
TEST_F(NumberGrid, ClicksArrangeTheNumbers) {
    Arrange(false);
    EXPECT_EQ(Grid().state(), CMiniGame02::kArranging);
    EXPECT_EQ(TextOf(1102), "Aster");
    EXPECT_EQ(TextOf(1103), "Wren");
    EXPECT_EQ(TextOf(1114), "T1009[1]");
    EXPECT_EQ(IconOf(1120), 1121);
    EXPECT_TRUE(Enabled(1110) && Enabled(1111) && Enabled(1112));
    EXPECT_FALSE(Enabled(1113));
    struct Case {
        const char* what;
        int x, y;
        int cell;  // -1: nothing placed
    } cases[] = {
        {"x 190 is off the grid", 190, 0, -1}, {"y 190 is off the grid", 0, 190, -1}, {"x -1", -1, 5, -1},
        {"x 189 is column 4", 189, 0, 4},      {"37 is column 0, 38 column 1", 37, 38, 5},
        {"a taken cell", 188, 10, -1},         {"the last cell", 189, 189, 24},
    };
    int next = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::array<int32_t, 25> before = Grid().grid();
        Click(c.x, c.y);
        std::array<int32_t, 25> expected = before;
        if (c.cell >= 0) expected[size_t(c.cell)] = next++;
        EXPECT_EQ(Grid().grid(), expected);
        EXPECT_EQ(Grid().numberCounter(), next);
    }
    EXPECT_EQ(Pictures(), "64211@170,18 64212@18,56 64213@170,170");
    EXPECT_EQ(TextOf(1114), "T1009[4]");
    EXPECT_EQ(IconOf(1120), 1124);
    // Right presses and held buttons place nothing.
    Grid().OnMouse(Grid().windowHandle, 60, 60, 0, 1);
    Grid().OnMouse(Grid().windowHandle, 60, 60, 0, 0x80000002u);
    EXPECT_EQ(Grid().numberCounter(), 4);

    for (int cell = 0; cell < 25; ++cell) ClickCell(cell);
    EXPECT_EQ(Grid().numberCounter(), 26);
    EXPECT_EQ(TextOf(1114), "T1012");
    EXPECT_EQ(IconOf(1120), 1145) << "the picture stays at 25";
    EXPECT_TRUE(Enabled(1113));
    const std::array<int32_t, 25> full = Grid().grid();
    std::set<int32_t> numbers(full.begin(), full.end());
    EXPECT_EQ(numbers.size(), 25u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 25);
    EXPECT_EQ(Game()->Pictures().size(), 25u);
}

// The arranging rows: taking back the last number, clearing, the seeded random grid, and
// sending, which only a complete grid in state 1 does (its request passes the local server's
// decoder, which checks each number 1 to 25 once).
TEST_F(NumberGrid, TheArrangingRowsAndTheSentGrid) {
    Arrange(false);
    ASSERT_TRUE(f.Run("game.setnumback() game.sendstart()"));
    EXPECT_EQ(Grid().numberCounter(), 1) << "nothing to take back";
    ClickCell(7);
    ClickCell(3);
    ASSERT_TRUE(f.Run("game.sendstart()"));
    EXPECT_TRUE(f.Requests().empty()) << "two numbers are no grid";
    ASSERT_TRUE(f.Run("game.setnumback()"));
    EXPECT_EQ(Grid().numberCounter(), 2);
    EXPECT_EQ(Grid().grid()[3], 0);
    EXPECT_EQ(Grid().grid()[7], 1);
    EXPECT_EQ(Pictures(), "64211@94,56");
    EXPECT_EQ(TextOf(1114), "T1009[2]");
    ASSERT_TRUE(f.Run("game.numclearall()"));
    EXPECT_EQ(Grid().numberCounter(), 1);
    EXPECT_EQ(Grid().grid(), (std::array<int32_t, 25>{}));
    EXPECT_EQ(Pictures(), "");

    for (uint32_t seed : {1u, 77u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        RandomSeed(seed);
        ASSERT_TRUE(f.Run("game.autoselectnum()"));
        std::array<int32_t, 25> sorted = Grid().grid();
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 25; ++i) EXPECT_EQ(sorted[size_t(i)], i + 1);
        EXPECT_EQ(Grid().numberCounter(), 26);
        EXPECT_EQ(Game()->Pictures().size(), 25u) << "the pictures of the earlier grid are gone";
        // Numbers 1 to 15 come from RandomRange(25) draws, again while the cell is taken.
        RandomSeed(seed);
        std::array<int32_t, 25> model{};
        for (int n = 1; n <= 15; ++n) {
            int cell = RandomRange(25);
            while (model[size_t(cell)]) cell = RandomRange(25);
            model[size_t(cell)] = n;
        }
        for (int cell = 0; cell < 25; ++cell)
            if (model[size_t(cell)] <= 15 && model[size_t(cell)] > 0) EXPECT_EQ(Grid().grid()[size_t(cell)], model[size_t(cell)]);
    }
    ASSERT_TRUE(f.Run("game.sendstart()"));
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("\"command\": \"send grid\""), std::string::npos) << sent[0];
    EXPECT_EQ(TextOf(1114), "T1010");
    for (int c = 1110; c <= 1113; ++c) EXPECT_FALSE(Enabled(c)) << c;
    // Once calling begins, the arranging rows do nothing.
    Step(32, "\"caller\": 1002");
    const std::array<int32_t, 25> grid = Grid().grid();
    ASSERT_TRUE(f.Run("game.numclearall() game.autoselectnum() game.setnumback() game.sendstart()"));
    EXPECT_EQ(Grid().grid(), grid);
    EXPECT_TRUE(f.Requests().empty());
}

// Calling: on this client's call a click on an uncalled number sends it (the mark waits for the
// server); the server's calls flag numbers 1 to 25 only, mark the cell and set the counters.
TEST_F(NumberGrid, CallsMarkNumbersAndSetTheCounters) {
    Arrange(true);
    Step(32, "\"caller\": 1002");
    EXPECT_EQ(TextOf(1114), "T1003");
    ClickCell(0);
    EXPECT_TRUE(f.Requests().empty()) << "not this client's call";
    Called(kOwnId, 9, 0, 0);
    EXPECT_TRUE(Grid().Called(9));
    EXPECT_EQ(TextOf(1114), "T1011");
    EXPECT_EQ(IconOf(1120), 1129);
    EXPECT_EQ(IconOf(1118), 0) << "counters of 0 leave the pictures";
    EXPECT_EQ(Count(64242), 1);
    ClickCell(8);  // number 9
    EXPECT_TRUE(f.Requests().empty()) << "9 was called";
    ClickCell(12);  // number 13
    EXPECT_EQ(Sent(), std::vector<std::string>{R"({"cell": 12, "command": "call number", "number": 13, "sub_command": 31})"});
    EXPECT_TRUE(Grid().Called(13));
    EXPECT_EQ(Count(64242), 1) << "the mark comes with the server's answer";
    Called(kOtherId, 13, 1, 2);
    EXPECT_EQ(Count(64242), 2);
    EXPECT_EQ(IconOf(1118), 1111);
    EXPECT_EQ(IconOf(1119), 1112);
    EXPECT_EQ(Grid().caller(), kOtherId);
    for (int number : {0, 26, -5}) {
        SCOPED_TRACE(number);
        Called(kOwnId, number);
        EXPECT_EQ(Count(64242), 2);
        EXPECT_FALSE(Grid().Called(number));
        EXPECT_EQ(Grid().lastCalled(), number);
    }
    std::vector<uint8_t> cut = stage_test::EncodeServerMessage(
        31, R"({"step": 33, "caller": 1002, "number": 1, "counter1": 0, "counter2": 0})");
    cut.pop_back();
    f.Receive(cut);
    EXPECT_FALSE(Grid().Called(1)) << "a short call is dropped";
}

// Line markers: every complete line through the called cell, each cell once however often a
// line is found again; the centre completes both diagonals, its row and its column at once.
TEST_F(NumberGrid, CompleteLinesGetOneMarkerPerCell) {
    Arrange(true);  // number n on cell n - 1
    Step(32, "\"caller\": 1001");
    struct Call {
        int number;
        const char* marked;
    } calls[] = {
        {1, ""}, {2, ""}, {3, ""}, {4, ""},
        {5, "0 1 2 3 4"},                                  // row 0
        {5, "0 1 2 3 4"},                                  // called twice: markers replaced
        {7, "0 1 2 3 4"}, {19, "0 1 2 3 4"}, {25, "0 1 2 3 4"},
        {9, "0 1 2 3 4"}, {17, "0 1 2 3 4"}, {21, "0 1 2 3 4"},
        {11, "0 1 2 3 4"}, {12, "0 1 2 3 4"}, {14, "0 1 2 3 4"}, {15, "0 1 2 3 4"},
        {18, "0 1 2 3 4"}, {23, "0 1 2 3 4"}, {8, "0 1 2 3 4"},
        // The centre (13) completes diagonal 0-24, diagonal 20-4, row 10-14 and column 2-22.
        {13, "0 1 2 3 4 6 7 8 10 11 12 13 14 16 17 18 20 22 24"},
        {13, "0 1 2 3 4 6 7 8 10 11 12 13 14 16 17 18 20 22 24"},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.number);
        Called(kOtherId, c.number);
        EXPECT_EQ(MarkedCells(), c.marked);
    }
    EXPECT_EQ(Count(64243), 19);
}

// The end: a draw, a win and a loss with their controls, displays and status; a result other
// than 1 or 2 names no winner.
TEST_F(NumberGrid, TheEndShowsItsResult) {
    struct Case {
        const char* what;
        int result;
        std::vector<int> shown;
        const char* status;
        std::vector<std::pair<int, const char*>> displays;
    } cases[] = {
        {"drawn", 3, {1121, 1122, 1127, 1128}, "T1006", {{1106, "07"}, {1109, "07"}, {1107, "40"}, {1105, "40"}}},
        {"this client won", 1, {1123, 1124, 1127, 1128}, "T1004", {{1104, "40"}, {1108, "40"}, {1107, ""}}},
        {"the other won", 2, {1125, 1126, 1127, 1128}, "T1005", {{1107, "40"}, {1105, "40"}, {1104, ""}}},
        {"result 5 names nobody", 5, {1125, 1126, 1127, 1128}, "T1005", {{1107, "40"}, {1105, "40"}}},
        {"result -1 names nobody", -1, {1125, 1126, 1127, 1128}, "T1005", {{1107, "40"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrange(true);
        ASSERT_TRUE(f.Run("game.initgame()"));
        EXPECT_EQ(Grid().state(), CMiniGame02::kIdle);
        EXPECT_EQ(Pictures(), "");
        EXPECT_EQ(TextOf(1114), "T1001");
        for (int id = 1121; id <= 1128; ++id) EXPECT_FALSE(Shown(id)) << id;
        Step(34, "\"result\": " + std::to_string(c.result) + ", \"value\": 40, \"draw_value\": 7");
        EXPECT_EQ(Grid().state(), CMiniGame02::kOver);
        std::vector<int> shown;
        for (int id = 1121; id <= 1128; ++id)
            if (Shown(id)) shown.push_back(id);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(TextOf(1114), c.status);
        for (const auto& [id, text] : c.displays) EXPECT_EQ(TextOf(id), text) << id;
        Step(4);
    }
}

}  // namespace number_grid_test

// The click on the map walks the own character: the path, the walking script "R010" (the demo's,
// assembled by tools/kibra-asm) sending request 4, checked by the local server's decoder, and the
// walk-target marker; the straight walkable line over walls and the grid's edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/wnd/ui_input.h"
#include "client/world/chars/player_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/path/check_path.h"
#include "client/world/path/path_astar.h"
#include "client/world/path/path_buffers.h"
#include "client/world/script/world_natives.h"
#include "engine/script/script.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace stage_walk_test {

namespace ts = testing_support;
constexpr uint32_t kOwnId = 20001;
constexpr int kCell = 32;

// The left button pressed in the ticks the test chooses.
class ClickInput : public UiInput {
public:
    bool pressed = false;
    bool MouseIsPressed(int button) override { return button == 0 && pressed; }
    bool MouseIsDown(int button) override { return button == 0 && pressed; }
};

// A 20 x 15 cell map with the own character at cell (2, 2) and the demo's walking script.
class StageWalk : public testing::Test {
protected:
    void SetUp() override {
        ts::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 6\n");
        ASSERT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        ASSERT_EQ(ts::RunTool({"python3", ts::SourceDir() + "/tools/kibra-asm/kibra_asm.py", "-o", dir_ / "walk.so",
                               ts::SourceDir() + "/content/demo/script/walk.kasm"}),
                  0);
        ScriptInit();
        const std::string bytes = ts::ReadFile(dir_ / "walk.so");
        script_ = ScriptLoadMemoryAt(bytes.data(), bytes.size(), "walk.so", -1);
        ASSERT_GE(script_, 0);
        ASSERT_TRUE(sprites.Init());
        RegisterWorldNatives(&sprites);
        proc().spriteManager_ = &sprites;
        proc().stage = std::make_unique<CStage>();
        proc().stage->CreateEmpty(20 * kCell, 15 * kCell);
        SetCurrentCheckPath(proc().stage.get());
        InitPathBuffers();
        proc().autoWalk = std::make_unique<CPathAStar>();
        for (int row = 0; row < proc().stage->Rows(); ++row) proc().autoWalkRows.push_back(proc().stage->CellRow(row));
        proc().autoWalk->SetMap(proc().autoWalkRows.data(), proc().stage->Columns(), proc().stage->Rows());
        proc().autoWalk->SetMode(3);
        own = proc().GetOrCreatePlayerObject(kOwnId, true);
        ASSERT_NE(own, nullptr);
        sprites.mainPlayer = own->handle;
        proc().SetObjectCell(own, 2, 2, true);
        previousInput_ = SetUiInput(&input);
    }
    void TearDown() override {
        SetUiInput(previousInput_);
        SetCurrentCheckPath(nullptr);
        proc().autoWalk.reset();
        proc().autoWalkRows.clear();
        proc().stage.reset();
        proc().spriteManager_ = nullptr;
        sprites.DeleteAll();
        RegisterWorldNatives(nullptr);
        ScriptResetNatives();
        ScriptShutdown();
        FreeAllThings();
    }
    CStageProc& proc() { return h.stage(); }
    // Clicks the map point (map pixels) through the screen point the view shows it at.
    int ClickAt(int mapX, int mapY) {
        const MapView v = proc().stage->View();
        input.pressed = true;
        const int cursor = proc().OnStageClick(mapX - v.viewX, v.mapHeight - v.viewY - 1 + v.verticalOffset - mapY);
        input.pressed = false;
        ScriptTickAll();
        return cursor;
    }
    std::string Decoded(const stage_test::RequestCapture& capture) {
        std::string lines;
        for (const std::vector<uint8_t>& f : capture.frames())
            lines += std::to_string(f[2] | f[3] << 8) + " " + ts::Hex(std::string(f.begin(), f.end())) + "\n";
        std::string decoded;
        EXPECT_EQ(ts::RunPythonScript({"python3", ts::SourceDir() + "/tools/loginserver/loginserver.py", "--decode-requests"},
                              &decoded, lines),
                  0);
        return decoded;
    }

    ts::TempDir dir_;
    stage_test::StageHarness h;
    CSpriteManager sprites;
    ClickInput input;
    CSprite* own = nullptr;
    int script_ = -1;
    UiInput* previousInput_ = nullptr;
};

TEST_F(StageWalk, AClickOnAFreeCellSendsThePathEndingThereAndMarksIt) {
    stage_test::RequestCapture capture;
    const int targetX = 8 * kCell + 10, targetY = 3 * kCell + 20;
    EXPECT_EQ(ClickAt(targetX, targetY), 1);
    ASSERT_EQ(capture.frames().size(), 1u);
    EXPECT_EQ(capture.frames()[0][2], 4) << "the walking script sends request 4";
    const std::string decoded = Decoded(capture);
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
    const size_t points = decoded.find(R"("points": [)");
    ASSERT_NE(points, std::string::npos) << decoded;
    // The last point lies in the clicked cell.
    const size_t last = decoded.rfind('[', decoded.find("]]", points));
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(decoded.c_str() + last, "[%d, %d]", &x, &y), 2) << decoded;
    EXPECT_EQ(x / kCell, 8) << decoded;
    EXPECT_EQ(y / kCell, 3) << decoded;
    CSprite* marker = sprites.GetObject(proc().walkTargetMarker);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->x >> 16, targetX);
    EXPECT_EQ(marker->y >> 16, targetY);
    auto* player = dynamic_cast<CPlayerObject*>(own);
    ASSERT_NE(player, nullptr);
    ASSERT_FALSE(player->waypoints.empty());
    EXPECT_EQ(player->waypoints.back().x, targetX);
    // The character sets out at once and arrives in the clicked cell.
    ASSERT_TRUE(ts::WaitUntil([&] {
        sprites.UpdateAll();
        return (own->x >> 16) / kCell == 8 && (own->y >> 16) / kCell == 3;
    }));
}

TEST_F(StageWalk, AClickIntoTheOwnCellStartsNoWalk) {
    stage_test::RequestCapture capture;
    ClickAt(2 * kCell + 3, 2 * kCell + 30);
    EXPECT_TRUE(capture.frames().empty());
    EXPECT_EQ(proc().walkTargetMarker, 0u);
}

TEST_F(StageWalk, NoClickWithoutACharacterOrWhenDead) {
    stage_test::RequestCapture capture;
    own->AsCharObject()->specialPose = 7;
    EXPECT_EQ(ClickAt(8 * kCell, 8 * kCell), 1);
    EXPECT_TRUE(capture.frames().empty());
    sprites.mainPlayer = 0;
    EXPECT_EQ(ClickAt(8 * kCell, 8 * kCell), 1);
    EXPECT_TRUE(capture.frames().empty());
}

// The hover cursor of the ground: a blocked cell 11, a special cell 18.
TEST_F(StageWalk, TheGroundsCursor) {
    proc().stage->SetCellFlags(9, 9, 1, 0);
    proc().stage->SetCellFlags(10, 9, 8, 0);
    proc().cursorMode = 1;  // an armed action: nothing walks
    EXPECT_EQ(ClickAt(9 * kCell + 1, 9 * kCell + 1), 11);
    EXPECT_EQ(ClickAt(10 * kCell + 1, 9 * kCell + 1), 18);
    EXPECT_EQ(ClickAt(11 * kCell + 1, 9 * kCell + 1), 1);
}

TEST_F(StageWalk, TheWalkableLineStopsAtTheLastFreeCell) {
    for (int row = 0; row < 15; ++row) proc().stage->SetCellFlags(10, row, row % 2 ? 1 : 2, 0);
    struct Case {
        int c0, r0, c1, r1;
        bool open;
        int lastC, lastR;
    };
    const Case cases[] = {
        {2, 2, 8, 5, true, 8, 5},          // free all the way
        {2, 2, 15, 2, false, 9, 2},        // through the wall: stops before it
        {9, 7, 12, 7, false, 9, 7},        // the wall's other flag
        {2, 2, 25, 2, false, 9, 2},        // beyond the grid
        {-5, 3, 2, 3, false, -5, 3},       // from outside: no free cell at all
        {19, 14, 19, 14, true, 19, 14},    // the corner cell alone
        {19, 14, 20, 14, false, 19, 14},   // one step past the corner
        {0, 0, 2147483647, -2147483647 - 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        int x = -99, y = -99;
        EXPECT_EQ(proc().TraceWalkableLine(c.c0, c.r0, c.c1, c.r1, &x, &y), c.open) << c.c0 << "," << c.r0;
        if (c.open || c.c0 >= 0) {
            EXPECT_EQ(x, c.lastC) << c.c0 << "," << c.r0 << " to " << c.c1 << "," << c.r1;
            EXPECT_EQ(y, c.lastR) << c.c0 << "," << c.r0 << " to " << c.c1 << "," << c.r1;
        }
    }
}

// A character that stays in its cell for six steps makes the walk search anew; the third time in
// a row the walk gives up with 6. Each search hands a leg to the walking script (request 4).
TEST_F(StageWalk, AStuckCharacterSearchesAnewTwiceThenGivesUp) {
    stage_test::RequestCapture capture;
    std::vector<int> results;
    for (int step = 0; step < 40; ++step) {
        results.push_back(proc().AutoWalkStep(10, 2, 0));
        ScriptTickAll();
        if (results.back() != 0) break;
    }
    ASSERT_EQ(results.size(), 21u);
    EXPECT_EQ(results.back(), 6);
    EXPECT_EQ(capture.frames().size(), 3u) << "one leg a search";
    EXPECT_FALSE(proc().walking.active);
    EXPECT_EQ(proc().walking.retries, 0);
    EXPECT_EQ(proc().AutoWalkStep(10, 2, 1), 3) << "mode 1 stops";
}

// The legs: further waypoints join the first while they lie within 1200 x 1000 pixels of the
// character, at most five; waypoints 1300 pixels apart go one at a time.
TEST_F(StageWalk, LegsTakeTheWaypointsWithinReach) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> waypoints;
        int points;
    };
    const int ox = own->x >> 16, oy = own->y >> 16;
    const Case cases[] = {
        {"1300 apart", {{ox + 1300, oy}, {ox + 2600, oy}}, 1},
        {"near", {{ox + 100, oy}, {ox + 200, oy}, {ox + 1200, oy - 1000}}, 3},
        {"at most five", {{ox + 1, oy}, {ox + 2, oy}, {ox + 3, oy}, {ox + 4, oy}, {ox + 5, oy}, {ox + 6, oy}}, 5},
        {"too far up", {{ox + 10, oy}, {ox + 20, oy + 1001}}, 1},
    };
    for (const Case& c : cases) {
        stage_test::RequestCapture capture;
        proc().walking.Reset();
        proc().walking.active = true;
        proc().walking.waypoints = c.waypoints;
        EXPECT_EQ(proc().AutoWalkStep(30, 2, 0), 0) << c.what;
        ScriptTickAll();
        ASSERT_EQ(capture.frames().size(), 1u) << c.what;
        EXPECT_EQ(capture.frames()[0][8], c.points) << c.what << ": the count byte of request 4";
        EXPECT_EQ(proc().walking.next, size_t(c.points)) << c.what;
    }
}

TEST_F(StageWalk, NoPathStopsWithTwo) {
    for (int row = 0; row < 15; ++row) proc().stage->SetCellFlags(12, row, 1, 0);
    EXPECT_EQ(proc().AutoWalkStep(16, 2, 0), 2);
    EXPECT_FALSE(proc().walking.active);
}

// The pad's stick as the stage reads it: one angle reported (or none), binding 3 held or not.
class StickInput : public CommandKeyInput {
public:
    bool Down(int) override { return false; }
    bool Pressed(int) override { return false; }
    bool CancelPressed() override { return false; }
    bool PadDown(int binding) override { return binding == 3 && actHeld; }
    bool PadStick(float* angle) override {
        if (!reported) return false;
        *angle = value;
        return true;
    }
    bool reported = true, actHeld = false;
    float value = 0;
};

// The stick walks the own character 192 pixels where it points (0 degrees right, 90 up; map y
// grows upwards), or as far as the last free cell before a wall or the map's edge, and not at all
// when that cell is its own; a stick come to rest stops the walk. The own character stands in the
// centre of cell (2, 2), pixel (80, 80); column 12 is a wall.
TEST_F(StageWalk, TheStickWalksTheCharacterWhereItPointsAndStopsBeforeAWall) {
    for (int row = 0; row < 15; ++row) proc().stage->SetCellFlags(12, row, 1, 0);
    struct Case {
        const char* what;
        int fromColumn, fromRow;
        float angle;
        bool walks;
        int toX, toY;  // map pixels of the walk's end
    };
    const Case cases[] = {
        {"right", 2, 2, 0.0f, true, 80 + 192, 80},
        {"up", 2, 2, 90.0f, true, 80, 80 + 192},
        {"up and right", 2, 2, 45.0f, true, 80 + 136, 80 + 136},
        {"left to the map's edge: the centre of column 0", 2, 2, 180.0f, true, 16, 80},
        {"right into the wall: the centre of column 11", 8, 5, 0.0f, true, 11 * kCell + 16, 5 * kCell + 16},
        {"right beside the wall: no free cell ahead", 11, 5, 0.0f, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        proc().SetObjectCell(own, c.fromColumn, c.fromRow, true);
        auto* player = dynamic_cast<CPlayerObject*>(own);
        ASSERT_NE(player, nullptr);
        player->StopMove(true);
        player->ClearWaypoints();
        proc().cursorMode = 4;
        StickInput stick;
        stick.value = c.angle;
        proc().RunPadMovement(stick);
        if (!c.walks) {
            EXPECT_TRUE(player->waypoints.empty());
            continue;
        }
        EXPECT_EQ(proc().cursorMode, 0) << "the walk clears the cursor mode";
        ASSERT_FALSE(player->waypoints.empty());
        EXPECT_EQ(player->waypoints.back().x, c.toX);
        EXPECT_EQ(player->waypoints.back().y, c.toY);
        EXPECT_EQ(proc().walkTargetMarker, 0u) << "the pad's walk shows no marker";
    }
    // The walk to the wall's edge goes on until the character stands in column 11.
    ASSERT_TRUE(ts::WaitUntil([&] {
        sprites.UpdateAll();
        return (own->x >> 16) / kCell == 11 && (own->y >> 16) / kCell == 5;
    }));
    // Walking again, then the stick at rest: the character stops where it is.
    proc().SetObjectCell(own, 2, 2, true);
    StickInput stick;
    proc().RunPadMovement(stick);
    sprites.UpdateAll();
    ASSERT_NE(own->AsCharObject()->moveSpeed, 0);
    stick.value = -360.0f;
    proc().RunPadMovement(stick);
    EXPECT_EQ(own->AsCharObject()->moveSpeed, 0);
    // No report from the stick, or a dead character: nothing moves.
    stick.reported = false;
    proc().RunPadMovement(stick);
    EXPECT_EQ(own->AsCharObject()->moveSpeed, 0);
    stick.reported = true;
    stick.value = 0.0f;
    own->AsCharObject()->specialPose = 7;
    proc().RunPadMovement(stick);
    sprites.UpdateAll();
    EXPECT_EQ(own->AsCharObject()->moveSpeed, 0);
}

}  // namespace stage_walk_test

// The walk to the supply NPC on a worldkit map of town stage 3 (cell 32) with an NPC placement
// and the waypoint path the table names: the choice of the NPC's cell, the three regimes of the
// walk (far along the waypoints, near by a relative walk, adjacent starting "R011" for the NPCs
// on the target cell) and another stage, where no NPC is wanted.
#include <fstream>

#include "client/data/tables/npc_tables.h"
#include "client/world/objects/placed_objects.h"
#include "gfx/things/things_manager.h"
#include "tests/client/world/fixtures/object_files.h"
#include "tests/client/world/map/map_test_support.h"
#include "tests/client/world/script/autoplay_fixture.h"
#include "tests/support/test_support.h"

using namespace autoplay_test;

namespace {

// 60 x 60 open cells; the smith's placement at cell (40, 10) (map y counted from the bottom:
// stored y = 1920 - 1 - map y); path 3 of stage 3 leads from (10, 50) over (25, 30) to (38, 12).
const char* kTownDesc = R"([map]
cell = 32
[legend]
. 1 0 0
[grid]
)";
std::string TownDescription() {
    std::string d = kTownDesc;
    for (int r = 0; r < 60; ++r) d += std::string(60, '.') + "\n";
    auto storedY = [](int row) { return std::to_string(1920 - 1 - (row * 32 + 16)); };
    d += "[entries]\nobject=1700 x=" + std::to_string(40 * 32 + 16) + " y=" + storedY(10) + " record=1642\n";
    d += "[path 3]\nopen = 1\npoints = " + std::to_string(10 * 32 + 16) + "," + storedY(50) + " " + std::to_string(25 * 32 + 16) +
         "," + storedY(30) + " " + std::to_string(38 * 32 + 16) + "," + storedY(12) + "\n";
    return d;
}

class AutoPlayWalk : public AutoPlayTest {
protected:
    void SetUp() override {
        AutoPlayTest::SetUp();
        chdir_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        shell.screenWidth = 640, shell.screenHeight = 480;
        ASSERT_EQ(world_test::LoadFixtureDefinitions(dir_ / "objects.def", "[OBJECT]\nSequence = 1700\nProcess = 0x80000202\n"), 0);
        {
            std::ofstream f(dir_ / "town.desc");
            f << TownDescription();
        }
        ASSERT_EQ(map_test::Worldkit({"map", dir_ / "town.desc", "-o", dir_ / "town.mpc"}), 0);
        ASSERT_EQ(map_test::Worldkit({"tiles", testing_support::SourceDir() + "/tests/client/world/terrain/terrain64_tiles.desc", "-o",
                                      dir_ / "tiles"}),
                  0);
        SetCurrentCheckPath(nullptr);
        stage_ = std::make_unique<CStage>();
        ASSERT_TRUE(stage_->LoadFiles((dir_ / "town.mpc").c_str(), (dir_ / "tiles/t64.icn").c_str(), nullptr, 3));
        SetCurrentCheckPath(stage_.get());
        kNpcTable.store->Allocate(static_cast<size_t>(kNpcTable.max));
        auto* npc = static_cast<NpcDefine*>(kNpcTable.store->NewRecord());
        npc->name = "Smith";
        kNpcTable.store->Place(1642, npc);
    }
    void TearDown() override {
        kNpcTable.store->Release();
        AutoPlayTest::TearDown();
        FreeAllThings();
        chdir_.reset();
    }
    // The walk's destination: the waypoint the last relative walk added.
    std::pair<int, int> LastWaypointCell() {
        if (own->waypoints.empty()) return {-1, -1};
        return {own->waypoints.back().x / 32, own->waypoints.back().y / 32};
    }

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
};

// "R011" reports the server id it was started with.
const char* kR011 = "func R011 4\n PUSHL -5\n CALLN 1000, 1, 0\n RET 4\n";

}  // namespace

TEST_F(AutoPlayWalk, TheThreeRegimesOfTheWalkToTheSmith) {
    EXPECT_EQ(RunInt(Call(379, {I(1)}, 1)), 1) << "the smith's placement is found by name";

    // Far: along path 3. The first waypoint is (10, 50); standing on it, the next one (25, 30).
    PlaceOn(own, 5, 55);
    own->ClearWaypoints();
    EXPECT_EQ(RunInt(Call(378, {I(1)}, 1)), 0);
    EXPECT_EQ(LastWaypointCell(), (std::pair<int, int>{10, 50}));
    PlaceOn(own, 11, 51);
    own->ClearWaypoints();
    EXPECT_EQ(RunInt(Call(378, {I(1)}, 1)), 0);
    EXPECT_EQ(LastWaypointCell(), (std::pair<int, int>{25, 30}));

    // Near (under 20 cells on both axes): flag 0 answers 1; flag 1 walks to the target cell.
    PlaceOn(own, 30, 20);
    own->ClearWaypoints();
    EXPECT_EQ(RunInt(Call(378, {I(0)}, 1)), 1);
    EXPECT_TRUE(own->waypoints.empty());
    EXPECT_EQ(RunInt(Call(378, {I(1)}, 1)), 0);
    EXPECT_EQ(LastWaypointCell(), (std::pair<int, int>{40, 10}));

    // Adjacent: "R011" for the NPCs with the wanted id standing on the target cell.
    CCharObject* smith = Monster(40, 10, 7001, true, "Smith");
    CCharObject* other = Monster(41, 10, 7002, true, "Smith");
    smith->tableId = 1642, other->tableId = 1642;
    PlaceOn(own, 41, 11);
    Run(Call(378, {I(1)}, 1), kR011);
    ScriptTickAll();  // the started instance runs
    const auto& r = reported;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].word, 1);
    EXPECT_EQ(r[1].word, 7001) << "only the one on the target cell";
}

TEST_F(AutoPlayWalk, OtherKindsKeepTheNpcAndOtherStagesWantNone) {
    EXPECT_EQ(RunInt(Call(379, {I(1)}, 1) + Call(379, {I(9)}, 1)), 1) << "another kind keeps the wanted id";
    EXPECT_EQ(RunInt(Call(379, {I(2)}, 1)), 0) << "Npc 1638 has no record here";
    stage_ = std::make_unique<CStage>();
    stage_->CreateEmpty(40 * 32, 40 * 32, 7);
    SetCurrentCheckPath(stage_.get());
    EXPECT_EQ(RunInt(Call(379, {I(1)}, 1)), 0) << "stage 7 has no supply NPCs";
    Monster(0, 0, 7001, true, "Smith")->tableId = 0;
    PlaceOn(own, 1, 1);
    Run(Call(378, {I(1)}, 1), kR011);
    ScriptTickAll();
    const auto& r = reported;
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].word, 1) << "standing near the cleared target cell, nothing wanted, nothing started";
}

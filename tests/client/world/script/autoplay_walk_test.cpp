// The walk to the supply NPC on a worldkit map of town stage 3 (cell 32) with an NPC placement
// and the waypoint path the table names: the choice of the NPC's cell, the three regimes of the
// walk (far along the waypoints, near by a relative walk, adjacent starting "R011" for the NPCs
// on the target cell) and another stage, where no NPC is wanted.
#include <fstream>

#include <algorithm>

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

class AutoPlayWalk : public AutoPlayWindowTest {
protected:
    void SetUp() override {
        AutoPlayWindowTest::SetUp();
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
        tables.Npc(1642).name = "Smith";
    }
    void TearDown() override {
        AutoPlayWindowTest::TearDown();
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

namespace {

// A small auto-play routine: while the potions last it fights around its post (411, then 412 on
// the target); when they run short (371 answers 0) it chooses the smith (379, once a trip), walks
// to him (378) and buys at his sale window (373 step 2, then step 3).
const char* kRobotRoutine = R"(func Robot 0
 LOCALS 2
loop:
 CALLN 371, 0, 1
 JZ supply
 CALLN 411, 0, 1
 POPL 1
 PUSHL 1
 JZ next
 PUSHL 1
 PUSHI 0
 CALLN 412, 2, 1
 POP
 JMP next
supply:
 PUSHL 2
 JNZ walk
 PUSHI 1
 CALLN 379, 1, 1
 POP
 PUSHI 1
 POPL 2
walk:
 PUSHI 1
 CALLN 378, 1, 1
 JZ next
 PUSHI 2
 CALLN 373, 1, 1
 JZ next
 PUSHI 3
 CALLN 373, 1, 1
 POP
 PUSHI 0
 POPL 2
next:
 PUSHI 1
 WAIT
 JMP loop
 RET 0
func R011 4
 PUSHL -5
 CALLN 1000, 1, 0
 RET 4
)";

}  // namespace

// The routine runs for 300 ticks against the town with the fake links standing in for the
// server: a walk request moves the own character to its end, a waypoint is reached at two cells a
// tick, three attacks fell a monster, request 11 opens the sale window and request 39 hands over
// what it buys. The potions are used up once the post is cleared.
TEST_F(AutoPlayWalk, ARoutineFightsAroundItsPostThenWalksToTheSmithAndBuys) {
    const int post = 12 * 32 + 16, postY = 50 * 32 + 16;
    SetInt("AF_INT_ORGPOSX", 1, post);
    SetInt("AF_INT_ORGPOSY", 2, postY);
    SetInt("AF_INT_AUTOFIGHTRANGE", 3, 8);
    SetBool("AS_BOL_ISBUYITEM", 4, true);
    SetInts("AS_INTLIST_TOBUYID", 5, {501});
    SetInts("AS_INTLIST_TOBUYNUM", 6, {3});
    GetLuaObj()->SetGlobalInt("ENABLE_SUPPLYPROCESS", 1);
    links.safe[0] = 1;
    tables.NamedItem(1, "Gold");
    tables.NamedItem(501, "Potion", 30);
    SetMoney(1000);
    Put(25, 501, 3);
    PlaceOn(own, 12, 50);
    // Three enemies inside the post's range, one outside it and a friend beside the post.
    CCharObject* wolves[] = {Monster(14, 50, 501), Monster(14, 46, 502), Monster(18, 56, 503)};
    CCharObject* far = Monster(30, 50, 504);
    Monster(11, 50, 505, true, "Guard");
    CCharObject* smith = Monster(40, 10, 7001, true, "Smith");
    smith->tableId = 1642;

    const std::string bytes = script_test::Assemble(kRobotRoutine);
    ASSERT_EQ(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "robot.so", 0), 0);
    ASSERT_NE(ScriptStart(nullptr, "Robot"), ScriptHandle{});

    std::vector<int> attacks, talks;  // server ids R011 was started with, once per change
    std::vector<std::pair<int, int>> waypointCells;
    std::map<int, int> hits;
    size_t walksSeen = 0, requestsSeen = 0;
    int consumedAt = -1, boughtAt = -1;
    for (int tick = 0; tick < 300; ++tick) {
        reported.clear();
        ScriptTickAll();
        for (const auto& r : reported) {
            std::vector<int>& seq = r.word == 7001 ? talks : attacks;
            if (seq.empty() || seq.back() != r.word) seq.push_back(r.word);
            if (r.word >= 501 && r.word <= 505 && ++hits[r.word] == 3)
                for (CCharObject* w : wolves)
                    if (w->serverId == r.word) w->specialPose = 7;  // felled
        }
        // The server carries out the walk requests at once.
        for (; walksSeen < links.walks.size(); ++walksSeen) {
            const auto& w = links.walks[walksSeen];
            if (w.handle == own->handle) own->SetPosition(w.toX * kFix, w.toY * kFix);
        }
        // The walks toward a waypoint: two cells a tick on each axis.
        if (!own->waypoints.empty()) {
            const PathPoint to = own->waypoints.back();
            const std::pair<int, int> cell{to.x / 32, to.y / 32};
            if (waypointCells.empty() || waypointCells.back() != cell) waypointCells.push_back(cell);
            const int x = own->x / kFix, y = own->y / kFix;
            own->SetPosition((x + std::clamp(to.x - x, -64, 64)) * kFix, (y + std::clamp(to.y - y, -64, 64)) * kFix);
            if (own->x / kFix == to.x && own->y / kFix == to.y) own->ClearWaypoints();
        }
        for (; requestsSeen < links.requests.size(); ++requestsSeen) {
            const auto& r = links.requests[requestsSeen];
            if (r.id == 11) Open("WND_NPCSALE");
            if (r.id == 39) {
                Put(25, 501, 3);
                boughtAt = tick;
            }
        }
        if (consumedAt < 0 && std::all_of(std::begin(wolves), std::end(wolves), [](CCharObject* w) { return w->specialPose == 7; })) {
            own->items.GetAt(25)->header.count = 0;  // the potions were drunk in the fight
            consumedAt = tick;
        }
    }

    EXPECT_EQ(attacks, (std::vector<int>{501, 502, 503})) << "nearest first, never the far one or the friend";
    EXPECT_EQ(hits.count(504), 0u);
    // Every walk request of the fight ends next to one of the three.
    ASSERT_GE(links.walks.size(), 2u);
    for (const auto& w : links.walks) {
        EXPECT_EQ(w.handle, own->handle);
        EXPECT_TRUE(std::any_of(std::begin(wolves), std::end(wolves), [&](const CCharObject* m) {
            return std::abs(w.toX / 32 - m->x / kFix / 32) <= 1 && std::abs(w.toY / 32 - m->y / kFix / 32) <= 1;
        })) << w.toX << "," << w.toY;
    }
    EXPECT_NE(far->specialPose, 7);
    ASSERT_GE(consumedAt, 0);
    ASSERT_GT(boughtAt, consumedAt);
    // Along path 3 of the town, then to the smith's cell.
    EXPECT_EQ(waypointCells, (std::vector<std::pair<int, int>>{{10, 50}, {25, 30}, {38, 12}, {40, 10}}));
    EXPECT_EQ(talks, std::vector<int>{7001});
    // Request 11 until the sale window opened, then one purchase of the three missing potions.
    const auto buys = Requests(39);
    ASSERT_EQ(buys.size(), 1u);
    EXPECT_EQ(AsText(buys[0].body), StructPack("III", "1, 501, 3"));
    ASSERT_FALSE(Requests(11).empty());
    EXPECT_EQ(AsText(Requests(11)[0].body), StructPack("B", "10"));
    EXPECT_EQ(links.requests.back().id, 39) << "nothing is asked after the purchase";
    EXPECT_EQ(links.destroyed, std::vector<std::string>{"WND_NPCSALE"});
    EXPECT_EQ(own->CountBagItem(501), 3);
}

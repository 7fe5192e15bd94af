// Characters in motion on an empty map with blocked cells: walking speeds and the run animation,
// the end of a path, the weapon's range rule, the cell squares, the approach cell and the cone
// and beam tests against Python models of the rules, motions with the special pose, and the
// steps without a stage or far off the map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/tables/magic_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/player_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/path/check_path.h"
#include "client/world/path/path_buffers.h"
#include "engine/core/engine.h"
#include "engine/script/script.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/client/world/fixtures/object_files.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Must match the Sequence number written out in MotionDefinitions, since Place makes its
// characters from that definition.
constexpr int32_t kWalker = 1700;
// One pixel in the 16.16 fixed-point positions of the objects: a pixel is multiplied by this on
// the way in and read back with >> 16.
constexpr int32_t kFix = 0x10000;

// Builds the definitions text for two objects, the walker 1700 and the mount 1710. The walker gets
// the same eight entries for every action name, so a test can tell the actions apart by name but
// not by picture. The mount has no "Att2", "Sht" or "Sit", which the mount tests use to see what a
// missing action does.
std::string MotionDefinitions() {
    std::string sprites;
    for (const char* a : {"Wait", "Run", "Att", "Att2", "Att3", "Sht", "Cast", "Hurt", "Dead", "Sit", "Work"})
        sprites += std::string("Sprite = ") + a + " W00* #4 W10* W00* W10* W00* W10* W00* W10*\n";
    // The mount: its attack's second entry carries frame command 1 (back to "Wait").
    const std::string mount = "[OBJECT]\nSequence = 1710\nDirectory = chr\n"
                              "Sprite = Wait W00* #3 W10*\nSprite = Run W00* W10*\nSprite = Att W00* #2 W10* @1 W00* SCROVER\n"
                              "Sprite = Hurt W10* #5 W00*\nSprite = Cast W10*\nSprite = Work W10*\n";
    // The walker's sprite lines have to follow its own header and come before the mount's
    // [OBJECT], because they belong to the block they stand in.
    return "[OBJECT]\nSequence = 1700\nDirectory = chr\nProcess = 0x80000202\n" + sprites + mount;
}

// A 20 x 15 cell map (cell size 32) with a character standing on it.
class CharMotion : public ::testing::Test {
protected:
    // The order matters: the working directory changes first because the shape folder is given as
    // a relative path, and the definitions are loaded before a character is created from them.
    // GoogleTest calls TearDown after a skip too, so TearDown also has to cope with a stage that
    // was not made.
    void SetUp() override {
        if (!world_test::HaveFixturePictures()) GTEST_SKIP() << "python3 with PIL missing";
        chdir_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        InitShapeSystem("shape");
        SetNullShapeName("nullshp.shp");
        ASSERT_TRUE(world_test::MakeFixtureShapes(dir_.path(), {{"chr\\W00", 8, 8, 0xFF0000, 4, 8}, {"chr\\W10", 8, 8, 0x00FF00, 4, 8}}));
        ASSERT_EQ(world_test::LoadFixtureDefinitions(dir_ / "objects.def", MotionDefinitions()), 0);
        stage_ = std::make_unique<CStage>();
        // 640 x 480 pixels at 32 pixels a cell gives the 20 columns and 15 rows that the Python
        // models below have written into them.
        stage_->CreateEmpty(640, 480);
        SetCurrentCheckPath(stage_.get());
        InitPathBuffers();
        ASSERT_TRUE(m.Init());
        ResetCharWalkState();
    }
    void TearDown() override {
        m.DeleteAll();
        // The path check was given a bare pointer to the stage, so it is taken back before the
        // stage is freed.
        SetCurrentCheckPath(nullptr);
        stage_.reset();
        FreeAllThings();
        ShutdownShapes();
        SetNullShapeName("");
        chdir_.reset();
    }
    // Places a character at a point given in pixels. The code is written over whatever class the
    // definition gave, so one definition serves monsters, players and pets alike. Returns null if
    // the created object is not a character.
    CCharObject* Place(int x, int y, ClassCode code = 0x80000202) {
        // The own character's class row makes the player object; the others take the OBJECT's.
        auto* c = dynamic_cast<CCharObject*>(code == 0x1102 ? m.CreateBareObject(code, 0, x * kFix, y * kFix, 0, 0)
                                                             : m.CreateObject(kWalker, 0, x * kFix, y * kFix, 0, 0));
        // A bare object has no definition yet; it needs the walker's actions before a test can
        // play them.
        if (c && code == 0x1102) c->ChangeThing(kWalker, false);
        if (c) {
            c->classCode = code;
            // One cell wide, the size that the range and approach checks count with; the approach
            // test sets its own value.
            c->occupation = 1;
            c->items.Reset(640);
        }
        return c;
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the stage, the
    // manager and the directory change that use it.
    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
    std::unique_ptr<CStage> stage_;
    CSpriteManager m;
};

// Speed percent and factor → pixels a tick and the run animation's frame delay.
TEST_F(CharMotion, WalkingSpeedAndRunDelay) {
    // The step is 4 pixels times percent / 100 times the factor: 150 percent gives 6, and 100
    // percent with factor 2 gives 8. The delay follows the percent alone, so that last case keeps
    // the 7 of plain 100 percent. At 0 percent the walk still counts as started, yet a tick moves
    // it by less than a hundredth of a pixel.
    struct Case {
        int percent;
        float factor;
        int step, delay;
    } const cases[] = {{100, 1.0f, 4, 7}, {150, 1.0f, 6, 6}, {50, 1.0f, 2, 9}, {100, 2.0f, 8, 7}, {400, 1.0f, 16, 1}, {0, 1.0f, 0, 10}};
    ASSERT_NE(cases[0].step, 0);
    for (const Case& k : cases) {
        CCharObject* c = Place(48, 48);
        ASSERT_NE(c, nullptr);
        c->walkSpeed = k.percent;
        c->speedFactor = k.factor;
        c->WalkToPoint(560, 48);
        ASSERT_NE(c->moveSpeed, 0) << k.percent;
        const int32_t x0 = c->x, y0 = c->y;
        c->Update();
        // The distance covered by a single tick, taken from both axes and turned from fixed point
        // into pixels.
        const double moved = std::hypot(static_cast<double>(c->x - x0), static_cast<double>(c->y - y0)) / kFix;
        EXPECT_NEAR(moved, k.step, 0.01) << k.percent << " " << k.factor;
        EXPECT_STREQ(c->actionName, "Run");
        EXPECT_EQ(c->frameTimeOverride, k.delay) << k.percent;
        // The next case places its character on the same point, so this one is removed and the
        // manager run once before that.
        m.DeleteObject(c->handle);
        m.UpdateAll();
    }
}

TEST_F(CharMotion, APathThatRunsOutStopsPlaysWaitAndClearsThePendingAction) {
    CCharObject* c = Place(48, 48);
    c->WalkToPoint(144, 48);
    // Set after the walk has begun, so that the zero checked below must come from the end of the
    // path and not from its start.
    c->pendingKind = 3;
    // The count bounds the loop: a walk that fails to stop ends in a failed check instead of a
    // hanging test.
    for (int i = 0; i < 100 && c->moveSpeed != 0; ++i) c->Update();
    EXPECT_EQ(c->moveSpeed, 0);
    EXPECT_STREQ(c->actionName, "Wait");
    EXPECT_EQ(c->pendingKind, 0);
    // Pixel 144 lies in column 4 and pixel 48 in row 1. The occupied mark has to travel along, so
    // the target cell is taken and the starting cell (1, 1) is free again.
    EXPECT_EQ((c->x >> 16) / 32, 4);
    EXPECT_EQ((c->y >> 16) / 32, 1);
    EXPECT_TRUE(stage_->IsOccupied(4, 1));
    EXPECT_FALSE(stage_->IsOccupied(1, 1));
}

// Huge percents, huge and NaN factors: every walk ends on its goal (or stays), nothing undefined.
TEST_F(CharMotion, ExtremeSpeedsStillArrive) {
    // The first three cases are fast walks and must reach column 17 (560 / 32). INT32_MAX percent
    // times 1e30 is far beyond what an integer holds, so the speed has to be limited before it is
    // converted. The NaN and negative cases only have to stay between the start and the goal.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int percent;
        float factor;
    } const cases[] = {{401, 1.0f}, {100000, 1.0f}, {INT32_MAX, 1e30f}, {100, nan}, {-50, 1.0f}, {100, -1.0f}, {INT32_MIN, 1.0f}};
    for (const Case& k : cases) {
        CCharObject* c = Place(48, 48);
        c->walkSpeed = k.percent;
        c->speedFactor = k.factor;
        c->WalkToPoint(560, 48);
        for (int i = 0; i < 400 && c->moveSpeed != 0; ++i) c->Update();
        // Fast walks arrive; the slowest step (what a zero, negative or NaN speed becomes)
        // leaves the character where it stood.
        if (k.percent > 400) {
            EXPECT_EQ(c->moveSpeed, 0);
            EXPECT_EQ((c->x >> 16) / 32, 17) << k.percent;
        }
        // The start is pixel 48, with one pixel of slack for rounding; the upper bound catches a
        // fast step that would shoot past the goal.
        EXPECT_GE(c->x >> 16, 47);
        EXPECT_LE(c->x >> 16, 560);
        m.DeleteObject(c->handle);
        m.UpdateAll();
    }
}

TEST_F(CharMotion, CellSquares) {
    // Two squares given by cell and side length, and the range between them. Diagonal neighbours
    // are in range 1. Two squares of side 2 are in range 1 at cells 0 and 2 but not at 0 and 3. A
    // negative range still accepts the same cell. INT32_MAX minus INT32_MIN is 4294967295, which
    // would wrap to -1 in 32 bits and look near, so the difference needs a wider type.
    struct Case {
        int ax, ay, as, bx, by, bs, range;
        bool in;
    } const cases[] = {
        {0, 0, 1, 100, 100, 1, 0, true},   {0, 0, 1, 1, 0, 1, 1, true},   {0, 0, 1, 1, 1, 1, 1, true},
        {0, 0, 1, 2, 0, 1, 1, false},      {0, 0, 1, 2, 0, 1, 2, true},   {0, 0, 1, -1, -1, 1, 1, true},
        {0, 0, 1, -2, 0, 1, 1, false},     {0, 0, 2, 3, 0, 2, 1, false}, {0, 0, 2, 2, 0, 2, 1, true},   {0, 0, 1, 0, 0, 1, -5, true},
        {INT32_MIN, 0, 1, INT32_MAX, 0, 1, INT32_MAX, false}, {0, 0, 1, INT32_MAX, 0, 1, INT32_MAX, true},              {-1000, -1000, 1, 30000, 30000, 1, 1, false},
    };
    for (const Case& k : cases) EXPECT_EQ(InRange(k.ax, k.ay, k.as, k.bx, k.by, k.bs, k.range), k.in) << k.bx << "," << k.by << " r" << k.range;
}

TEST_F(CharMotion, AnAttackWithACrossbowAndNoBoltsShowsTheTextAndDoesNothingElse) {
    ItemTableFixture items;
    // Item types 15 and 16 are the two that need something in the off hand; they differ here in
    // the text they show, 579 for item 500 and 580 for item 501.
    items.AddItem(500, 15).attack_range = 6;
    items.AddItem(501, 16).attack_range = 6;
    world_test::RecordingStage link;
    CCharObject* own = Place(48, 48, 0x1102);
    CCharObject* foe = Place(400, 48);
    for (int weapon : {500, 501}) {
        link.systemTexts.clear();
        ASSERT_TRUE(own->SetItemSlot(ItemSlot::kWeapon, weapon));
        // Cleared before the call, so the zero afterwards shows that the refused attack left no
        // action waiting.
        own->pendingKind = 0;
        EXPECT_FALSE(own->MoveToTarget(foe->handle, 3));
        EXPECT_EQ(link.systemTexts, std::vector<int>{weapon == 500 ? 579 : 580});
        EXPECT_TRUE(link.walks.empty());
        EXPECT_EQ(own->pendingKind, 0);
        EXPECT_EQ(own->targetHandle, 0u);
    }
    // With something in slot 4 the weapon's range counts: far away the character walks.
    ASSERT_TRUE(own->SetItemSlot(ItemSlot::kOffHand, 501));
    // The target stands in column 12 (400 / 32) and the character in column 1, so 11 cells lie
    // between them against a range of 6. The call counts as successful while the character is
    // still walking, and the pending kind 3 remembers the attack for the arrival.
    EXPECT_TRUE(own->MoveToTarget(foe->handle, 3));
    ASSERT_EQ(link.walks.size(), 1u);
    EXPECT_EQ(own->actionRange, 6);
    EXPECT_EQ(own->pendingKind, 3);
}

// Motions: the body's action and frame delay for the kinds and the special-pose rules.
TEST_F(CharMotion, MotionsAndTheSpecialPose) {
    // Kinds 1, 5 and 8 start from pose 8 and must clear it. Kind 7, sitting down, sets 8, and kind
    // 10 goes idle without ending the pose.
    struct Case {
        int kind;
        uint8_t poseBefore;
        const char* action;
        int delay;
        uint8_t poseAfter;
    } const cases[] = {
        {0, 0, "Att", 0, 0},  {1, 8, "Att2", 3, 0}, {2, 0, "Att3", 0, 0}, {3, 0, "Sht", 5, 0},
        {5, 8, "Hurt", 0, 0}, {6, 0, "Dead", 0, 0}, {7, 0, "Sit", 0, 8},  {8, 8, "Work", 2, 0},
        {10, 8, "Wait", 0, 8},
    };
    for (const Case& k : cases) {
        CCharObject* c = Place(48, 48);
        c->SetAction("Wait", 1, 1, 0);
        c->specialPose = k.poseBefore;
        c->PlayMotion(200, 48, k.kind, k.delay, 1);
        EXPECT_STREQ(c->actionName, k.action) << k.kind;
        EXPECT_EQ(c->frameTimeOverride, k.delay) << k.kind;
        EXPECT_EQ(c->specialPose, k.poseAfter) << k.kind;
        EXPECT_EQ(c->facing, 0) << k.kind;  // faces +x
        m.DeleteObject(c->handle);
        m.UpdateAll();
    }
    // Pose 7 blocks hurt and idle.
    CCharObject* c = Place(48, 48);
    c->SetAction("Att", 1, 1, 0);
    // While the pose is 7, neither call may replace "Att". Once it is 0 again, the same hurt call
    // goes through.
    c->specialPose = 7;
    c->PlayHurt(3);
    c->ResetToWait();
    EXPECT_STREQ(c->actionName, "Att");
    c->specialPose = 0;
    c->PlayHurt(3);
    EXPECT_STREQ(c->actionName, "Hurt");
    c->attackDelay = 9;
    // PlayAttack counts from 1 where PlayMotion counts from 0: attack 4 plays the "Sht" that
    // motion 3 plays. It has no delay argument for it and takes the character's attackDelay, here
    // 9.
    c->PlayAttack(4, 0, 0);
    EXPECT_STREQ(c->actionName, "Sht");
    EXPECT_EQ(c->frameTimeOverride, 9);
    c->PlayDead(false);
    EXPECT_STREQ(c->actionName, "Dead");
}

// The approach cell over random maps, sizes, ranges and positions against a Python model of the
// search (nearest cell, and with a seeded generator the k-th usable cell).
TEST_F(CharMotion, ApproachCellAgainstPython) {
    std::ostringstream cases;
    uint32_t seed = 12345;
    // A small generator with a fixed seed, so every run tests the same 300 cases and a failure can
    // be repeated. The low 8 bits are dropped because they repeat after a short cycle in this kind
    // of generator.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    struct Run {
        int own, ox, oy, px, py, b, a, random;
        uint32_t rseed;
        bool got;
        int x, y;
    };
    std::vector<Run> runs;
    std::string blocked;
    for (int i = 0; i < 300; ++i) {
        // SetCellFlags takes the bits to set and then the bits to clear. Wiping bits 1 and 2
        // everywhere keeps the blocked cells of the previous case out of this one.
        for (int r = 0; r < stage_->Rows(); ++r)
            for (int col = 0; col < stage_->Columns(); ++col) stage_->SetCellFlags(col, r, 0, 3);
        blocked.clear();
        // The same cell may be drawn twice, so up to 60 cells end up blocked. The Python side
        // reads them into a set, where repeats fall together too.
        for (int j = 0; j < 60; ++j) {
            const int col = next(20), r = next(15);
            stage_->SetCellFlags(col, r, 1, 0);
            blocked += std::to_string(col) + "," + std::to_string(r) + ";";
        }
        Run run{};
        run.own = 1 + next(2);
        run.ox = next(640), run.oy = next(480);
        // From -30 to 669 across and -30 to 509 down, so some target points lie just outside the
        // 640 x 480 map.
        run.px = next(700) - 30, run.py = next(540) - 30;
        run.b = 1 + next(4), run.a = next(5) - 1;
        run.random = next(2);
        run.rseed = seed;
        CCharObject* c = Place(run.ox, run.oy);
        c->occupation = run.own;
        // The character's cell is marked occupied but not added to the blocked list: the model
        // expects the search to ignore who stands on a cell.
        stage_->SetOccupied(run.ox, run.oy, 1);
        // Seeded directly before the search, because the model works out the first number drawn
        // after this seed. Another draw in between would make the two pick different cells.
        RandomSeed(run.rseed);
        int x = run.px, y = run.py;
        // The point goes in as the target and comes out as the result. It is written on failure as
        // well: the model then expects the target moved to its cell's middle, so x 40 becomes 40 -
        // 8 + 15 = 47.
        run.got = c->FindApproachCell(&x, &y, run.b, run.a, run.random != 0);
        run.x = x, run.y = y;
        stage_->ClearOccupied(run.ox, run.oy, 1);
        m.DeleteObject(c->handle);
        m.UpdateAll();
        cases << blocked << " " << run.own << " " << run.ox << " " << run.oy << " " << run.px << " " << run.py << " " << run.b
              << " " << run.a << " " << run.random << " " << run.rseed << "\n";
        runs.push_back(run);
    }
    testing_support::WriteFile("cases.txt", cases.str());
    // The model walks the border of a square around the target, from the largest y down and from
    // left to right. With own, b and a all 1 and the target at 40, 40 the middle is 47, the border
    // runs from 15 to 79, and its eight cells are candidates. The nearest one wins, the first on a
    // tie. The random way takes the k-th usable cell, with k below (96 * 2 + 4) / 32 = 6. Borders
    // that cross over, as small a values can cause, give no cell.
    const std::string script = R"(
import sys
def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q
for line in open('cases.txt'):
    parts = line.split()
    blocked = set(tuple(map(int, p.split(','))) for p in parts[0].split(';') if p)
    own, ox, oy, px, py, b, a, rnd, rseed = map(int, parts[1:])
    c, cols, rows = 32, 20, 15
    drawn = ((rseed * 214013 + 2531011) % 2**32) & 0x7FFFFFFF
    sx = px - px % c + (c // 2 - 1)
    sy = py + c // 2 - py % c - 1
    o = (own + 1) // 2
    l = c * o + (c if own % 2 == 0 else 0)
    t = c * (tdiv(b, 2) - (1 if b % 2 == 0 else 0))
    u = c * (a - 1)
    left = sx - c * (a + tdiv(b, 2) + o - 1); right = sx + t + l + u
    top = sy + u + c * o + c * tdiv(b, 2); bottom = sy - t - l - u
    res = (0, sx, sy)
    if right >= left and top >= bottom:
        w = tdiv((right + top - bottom - left - c) * 2 + 4, c)
        k = drawn % w if w >= 1 else 0
        num, best = 0, 0x7FFF0000
        found = None
        Y = top
        while Y >= bottom and found is None:
            X = left
            while X <= right:
                if Y in (top, bottom) or X in (left, right):
                    col, row = X // c, Y // c
                    if 0 <= col < cols and 0 <= row < rows and (col, row) not in blocked:
                        if rnd:
                            if w < 1 or num == k or num == w - 1:
                                found = (X, Y); break
                            num += 1
                        else:
                            d = (X - ox) ** 2 + (Y - oy) ** 2
                            if d < best:
                                best = d; res = (1, X, Y)
                X += c
            Y -= c
        if rnd:
            res = (1, found[0], found[1]) if found else (0, sx, sy)
    print(*res)
)";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &out), 0);
    std::istringstream in(out);
    int taken = 0;
    for (const Run& run : runs) {
        int got = 0, x = 0, y = 0;
        // The script prints one line for each case in the order they were written, so the results
        // pair up by position.
        ASSERT_TRUE(in >> got >> x >> y);
        EXPECT_EQ(run.got, got != 0) << run.px << "," << run.py << " b" << run.b << " a" << run.a << " r" << run.random;
        EXPECT_EQ(run.x, x) << run.px << "," << run.py << " b" << run.b << " a" << run.a << " r" << run.random;
        EXPECT_EQ(run.y, y) << run.px << "," << run.py << " b" << run.b << " a" << run.a << " r" << run.random;
        taken += got;
    }
    // Guards the comparison itself: if both sides answered "no cell" nearly everywhere, the checks
    // above would pass without testing the search.
    EXPECT_GT(taken, 100);
}

// Cone and beam over a grid of points around several origins and directions, against Python's
// math.atan2 evaluation of the rules; a second call with the same inputs answers the same.
TEST(CharAreaTests, ConeAndBeamAgainstPython) {
    // An origin, a point that gives the direction, and the two sizes. The fourth shape has both
    // points the same and so no direction, the fifth has width 0, and the last has an odd width,
    // whose half 150.5 is cut to 150 for the beam.
    struct Shape {
        int x0, y0, x1, y1, depth, width;
    } const shapes[] = {{0, 0, 100, 0, 100, 60}, {50, 50, 50, 150, 80, 120}, {-30, 20, -130, -80, 200, 10},
                        {10, 10, 10, 10, 50, 50},  {0, 0, 100, 0, 100, 0},    {5, -5, -95, 0, 300, 301}};
    std::ostringstream cases;
    std::vector<std::pair<bool, bool>> got;
    for (const Shape& s : shapes)
        for (int py = -150; py <= 150; py += 15)
            for (int px = -150; px <= 150; px += 15) {
                const bool cone = CCharObject::IsInCone(s.x0, s.y0, s.x1, s.y1, s.depth, s.width, px, py);
                const bool beam = CCharObject::IsInBeam(s.x0, s.y0, s.x1, s.y1, s.depth, s.width, px, py);
                EXPECT_EQ(cone, CCharObject::IsInCone(s.x0, s.y0, s.x1, s.y1, s.depth, s.width, px, py));
                EXPECT_EQ(beam, CCharObject::IsInBeam(s.x0, s.y0, s.x1, s.y1, s.depth, s.width, px, py));
                got.push_back({cone, beam});
                cases << s.x0 << " " << s.y0 << " " << s.x1 << " " << s.y1 << " " << s.depth << " " << s.width << " " << px
                      << " " << py << "\n";
            }
    // In the model the cone is an angle with no far end: depth 100 and width 60 give atan(30 /
    // 100), about 16.7 degrees to each side, so the point (150, 15) at 5.7 degrees is inside
    // although it lies beyond 100. The beam ignores the depth altogether. It measures the angle to
    // the point from both ends of the width, here (0, -30) and (0, 30), and each must fall in an
    // arc of 100 degrees on its inner side. An arc leaves out its starting angle and includes its
    // end.
    const std::string script = R"(
import math, sys
def deg(y, x): return math.degrees(math.atan2(y, x))
def fold_half(a):
    while a > 180: a -= 360
    while a <= -180: a += 360
    return a
def in_arc(v, a, b):
    d, span = (v - a) % 360, (b - a) % 360
    return 0 < d <= span
for line in sys.stdin:
    x0, y0, x1, y1, depth, width, px, py = map(int, line.split())
    half = deg(width / 2, depth)
    cone = False
    if half != 0:
        a, d0 = deg(py - y0, px - x0) % 360, deg(y1 - y0, x1 - x0) % 360
        d = abs(a - d0)
        if d > 180: d = 360 - d
        cone = d <= half
    th = deg(y1 - y0, x1 - x0)
    hw = int(width / 2)
    s1 = (x0 + hw * math.cos(math.radians(th - 90)), y0 + hw * math.sin(math.radians(th - 90)))
    s2 = (x0 + hw * math.cos(math.radians(th + 90)), y0 + hw * math.sin(math.radians(th + 90)))
    U, V = deg(py - s1[1], px - s1[0]), deg(py - s2[1], px - s2[0])
    beam = in_arc(U, th, fold_half(th + 100)) and in_arc(V, fold_half(th - 100), th)
    print(int(cone), int(beam))
)";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &out, cases.str()), 0);
    std::istringstream in(out);
    int inside = 0;
    for (const auto& [cone, beam] : got) {
        int c = 0, b = 0;
        ASSERT_TRUE(in >> c >> b);
        EXPECT_EQ(cone, c != 0);
        EXPECT_EQ(beam, b != 0);
        inside += c + b;
    }
    // Cone hits and beam hits are added up over the 2646 points, so a version that answers
    // "outside" everywhere could not pass.
    EXPECT_GT(inside, 200);
}

// Without a stage, with a failed load (cell size 0) and far off the map: walking, approaching,
// targeting and working give their neutral answers.
TEST_F(CharMotion, NoStageAndFarObjectsRunClean) {
    world_test::RecordingStage link;
    CCharObject* own = Place(0, 0, 0x1102);
    CCharObject* far = Place(0, 0);
    // Cell -1000 lies far left of and above the map; the other character goes as far off on the
    // opposite side.
    own->SetPosition(-1000 * kFix, -1000 * kFix);
    far->SetPosition(30000 * kFix, 30000 * kFix);
    // Round 0 runs with the empty map, round 1 with the stage gone, and round 2 with a stage that
    // was constructed but given no map.
    for (int round = 0; round < 3; ++round) {
        if (round == 1) stage_.reset();
        if (round == 2) {
            stage_ = std::make_unique<CStage>();
            SetCurrentCheckPath(stage_.get());
        }
        int x = -1000, y = -1000;
        // Sizes of 2 to the 30th times a 32 pixel cell need 36 bits, so the corner sums must not
        // be done in 32. The results are not looked at; these calls have to return without a crash
        // or an endless search.
        own->FindApproachCell(&x, &y, 1 << 30, 1 << 30, true);
        own->FindApproachCell(&x, &y, INT32_MAX, INT32_MAX, false);
        // With the map the expected value is a second call's answer, so this checks that the
        // search repeats itself. Without a usable map the answer has to be 0.
        EXPECT_EQ(own->FindPathTo(30000, 30000), round == 0 ? own->FindPathTo(30000, 30000) : 0);
        for (int kind = 1; kind <= 5; ++kind) own->MoveToTarget(far->handle, kind);
        own->actionRange = INT32_MAX;
        own->MagicAtPoint(-1000, -1000, true);
        own->MagicAtPoint(INT32_MAX, INT32_MIN, true);
        own->TryWorkAtCell(INT32_MAX, INT32_MIN, far->handle);
        own->TryWorkAtCell(30000, 30000, 0);
        for (int i = 0; i < 5; ++i) own->Update();
    }
}

}  // namespace

namespace {

// Fills the global magic table for one test: the room is allocated on construction and released on
// destruction, so the records do not reach the next test. Copying is deleted because a second
// owner would release the table twice.
class MagicStore {
public:
    MagicStore() { kMagicTable.store->Allocate(static_cast<size_t>(kMagicTable.max)); }
    ~MagicStore() { kMagicTable.store->Release(); }
    MagicStore(const MagicStore&) = delete;
    MagicStore& operator=(const MagicStore&) = delete;
    // Stores a record under its id and returns it, so a test can set further fields. The reference
    // is good only while this object lives.
    MagicDefine& Add(int id, uint32_t flags, int group, int strength) {
        auto* d = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
        d->flag = flags, d->group = group, d->magic_level = strength;
        kMagicTable.store->Place(id, d);
        return *d;
    }
};

// Side kinds: the own character is of kind 1, which the default rules make hostile to kind 6.
TEST_F(CharMotion, TargetFilter) {
    world_test::RecordingStage link;
    CCharObject* own = Place(100, 100, 0x1102);
    own->side = 1;
    auto make = [&](ClassCode code, uint32_t side, int32_t tableId) {
        CCharObject* c = Place(200, 100, code);
        c->side = side;
        c->tableId = tableId;
        return c;
    };
    CCharObject* monster = make(0x80000202, 6, 1);
    CCharObject* friendly = make(0x80000202, 1, 2);
    CCharObject* keeper = make(0x80000202, 1, 9850);
    CCharObject* summoned = make(0x80010202, 6, 3);
    CCharObject* player = make(0x80000102, 1, 0);
    CCharObject* pet = make(0x80000202, 6, 4);
    // The pet is of the hostile side 6, but its server id is the one the stage names as the own
    // pet. That must outweigh the side, so it counts as friendly in the cases below.
    pet->serverId = 77;
    link.ownPetServerId = 77;
    // Flag 1 asks for an enemy, and without it a friend is wanted. 0x1000 turns away players and
    // the own character, 0x2000 the friendly monster, 0x4000 the monster and 0x8000 the summoned
    // one. The keeper with table id 9850 is refused either way, and so is a null target.
    struct Case {
        uint32_t flags;
        const CCharObject* other;
        bool expected;
    } const cases[] = {
        {1, monster, true},         {0, monster, false},   {0, friendly, true},     {0, keeper, false},
        {1, keeper, false},         {0x2000, friendly, false}, {0x4001, monster, false}, {0x8001, summoned, false},
        {0x1, summoned, true},      {0x1000, player, false}, {0x1000, friendly, true}, {0x1000, own, false},
        {0, own, true},             {1, pet, false},       {0, pet, true},          {1, nullptr, false},
    };
    for (const Case& k : cases) EXPECT_EQ(own->CanTarget(k.flags, k.other), k.expected) << std::hex << k.flags;
    std::snprintf(pet->ownerName, sizeof pet->ownerName, "%s", "me");
    std::snprintf(own->name, sizeof own->name, "%s", "me");
    // With the server id no longer matching, the owner's name alone has to keep the pet from being
    // an enemy.
    link.ownPetServerId = 0;
    EXPECT_FALSE(own->IsEnemyOf(pet));
}

TEST_F(CharMotion, MagicChecksOverStatusesAndStates) {
    MagicStore magics;
    magics.Add(1, 0, 0, 0);
    magics.Add(2, 2, 0, 0);
    magics.Add(3, 8, 0, 0);
    magics.Add(4, 0x800, 5, 0);
    magics.Add(5, 0, 7, 3);
    magics.Add(6, 1, 7, 3);
    magics.Add(7, 0, 7, 4);
    magics.Add(8, 0, 5, 0);
    CCharObject* own = Place(100, 100, 0x80000202);
    CCharObject* target = Place(200, 100);
    // State bit 2 stops magics without flag 2, and bit 4 stops those with it. Status 1 stops magic
    // 1; status 8 stops magic 4, which has flag 0x800 and shares group 5 with magic 8. Flag 8
    // refuses a target that already carries the same magic. Within group 7 a stronger state on the
    // target blocks: 5 (strength 3) fails against 7 (strength 4), while 7 passes against 5. At
    // equal strength 6 fails against 5, but 5 passes against 6. Magic 99 has no record and fails.
    struct Case {
        int magic;
        uint32_t stateWord1;
        std::vector<int32_t> status, targetStates;
        bool onTarget, expected;
    } const cases[] = {
        {1, 0, {}, {}, true, true},       {99, 0, {}, {}, true, false},    {1, 2, {}, {}, false, false},
        {1, 4, {}, {}, false, true},      {2, 4, {}, {}, false, false},    {2, 2, {}, {}, false, true},
        {1, 0, {1}, {}, false, false},    {4, 0, {8}, {}, false, false},   {1, 0, {8}, {}, false, true},
        {3, 0, {}, {3}, true, false},     {1, 0, {}, {1}, true, true},     {5, 0, {}, {7}, true, false},
        {5, 0, {}, {6}, true, true},      {6, 0, {}, {5}, true, false},    {7, 0, {}, {5}, true, true},
        {6, 0, {}, {7}, true, false},     {5, 0, {}, {7}, false, true},
    };
    for (const Case& k : cases) {
        own->stateWord1 = k.stateWord1;
        own->statusSet = std::set<int32_t>(k.status.begin(), k.status.end());
        target->stateMap.clear();
        // The keys are the ids of the magics working on the target, which is how a state is
        // matched to its group and strength.
        for (int32_t s : k.targetStates) target->stateMap[s] = 0;
        EXPECT_EQ(own->CanUseMagic(k.magic, k.onTarget ? target->handle : 0, 0), k.expected) << k.magic;
    }
    // A target's state of the same group does not block a magic on the character itself.
    own->stateMap[7] = 0;
    own->statusSet.clear();
    EXPECT_TRUE(own->CanUseMagic(5, own->handle, 0));
    ItemTableFixture items;
    items.AddItem(600, 1).magic = 5;
    items.AddItem(601, 1);
    target->stateMap.clear();
    target->stateMap[7] = 0;
    // Item 601 carries no magic, so nothing can block it. Item 600 carries magic 5 and meets the
    // stronger 7 on the target, but passes without a target. Item 602 is not in the table and is
    // refused.
    EXPECT_TRUE(own->CanUseItemMagic(601, target->handle));
    EXPECT_FALSE(own->CanUseItemMagic(600, target->handle));
    EXPECT_TRUE(own->CanUseItemMagic(600, 0));
    EXPECT_FALSE(own->CanUseItemMagic(602, 0));
}

// Closing in: acting at once in range with a free line, walking to the approach cell otherwise.
TEST_F(CharMotion, MoveToTargetByKind) {
    world_test::RecordingStage link;
    MagicStore magics;
    magics.Add(30, 3, 0, 0).target = 1;  // repeats
    ItemTableFixture items;
    items.AddItem(700, 9).attack_range = 3;
    auto* own = dynamic_cast<CPlayerObject*>(Place(400, 400, 0x1102));
    ASSERT_NE(own, nullptr);
    // The character stands in column 12. These three are 1, 2 and 13 columns away, and the last,
    // at pixel 800, is to the right of the map's edge.
    CCharObject* near = Place(432, 400);
    CCharObject* two = Place(464, 400);
    CCharObject* far = Place(800, 400);
    CCharObject* guard = Place(464, 432, 0x80020202);
    CCharObject* follower = Place(432, 432, 0x80000102);
    follower->stateWord2 = 0x40;
    // Kind 1 reaches one cell, kind 5 two, and the guard's class can be spoken to from two cells
    // as well. While walking, kind 3 answers true but kinds 1 and 2 answer false, so the result
    // does not tell whether the action has happened. The follower with state bit 0x40 is refused
    // without a walk.
    struct Case {
        const CCharObject* target;
        int kind;
        bool result;
        bool walked;
        int queued;  // the own queue's current kind afterwards
    } const cases[] = {
        {near, 1, true, false, 0},  {two, 1, false, true, 0},  {two, 5, true, false, 0}, {guard, 1, true, false, 0},
        {far, 2, false, true, 0},   {far, 3, true, true, 0},   {near, 3, true, false, 1}, {follower, 1, false, false, 0},
    };
    for (const Case& k : cases) {
        link.walks.clear();
        // The queue outlives a call, so an attack queued by one case would otherwise show up in
        // the next.
        own->ClearActions();
        EXPECT_EQ(own->MoveToTarget(k.target->handle, k.kind), k.result) << k.target->x / kFix << " kind " << k.kind;
        EXPECT_EQ(!link.walks.empty(), k.walked) << k.target->x / kFix << " kind " << k.kind;
        EXPECT_EQ(own->current.kind, k.queued) << k.target->x / kFix << " kind " << k.kind;
        if (k.walked) {
            // The walk goes to a free cell next to the target.
            const int cx = link.walks[0].toX / 32, cy = link.walks[0].toY / 32;
            EXPECT_LE(std::abs(cx - (k.target->x >> 16) / 32), 1 + (k.kind == 5 ? 1 : 0));
            EXPECT_LE(std::abs(cy - (k.target->y >> 16) / 32), 1);
            EXPECT_EQ(own->pendingKind, k.kind);
        }
    }
    // The follower's case ran after the attack on this one; being refused, it must not have taken
    // over the current target.
    EXPECT_EQ(link.currentTarget, near->handle);
    // The weapon's range: three cells reach the target two cells away.
    ASSERT_TRUE(own->SetItemSlot(ItemSlot::kWeapon, 700));
    link.walks.clear();
    EXPECT_TRUE(own->MoveToTarget(two->handle, 3));
    EXPECT_TRUE(link.walks.empty());
    EXPECT_EQ(own->current.kind, 1);
    // A repeating magic queues the attack action; another kind on table id 708 keeps the queue.
    own->ClearActions();
    // For kind 4 these two fields are the input: the range in cells and the magic's id, which is
    // looked up to see whether it repeats.
    own->actionRange = 1, own->actionValue = 30;
    EXPECT_TRUE(own->MoveToTarget(near->handle, 4));
    EXPECT_EQ(own->current.kind, 1);
    near->tableId = 708;
    own->SetAction(4, near->handle, 0);
    EXPECT_TRUE(own->MoveToTarget(near->handle, 1));
    EXPECT_EQ(own->current.kind, 4);
    near->tableId = 0;
    EXPECT_TRUE(own->MoveToTarget(near->handle, 1));
    EXPECT_EQ(own->current.kind, 0);
    // A blocked line: the attack shows text 738 and fails.
    link.lineOpen = false;
    own->pendingKind = 3;
    own->targetHandle = near->handle;
    // The pending fields are set by hand, as a walk would leave them on arrival. The failed attack
    // also has to clear them, so it is not tried again.
    EXPECT_FALSE(own->DoPendingAction());
    EXPECT_EQ(link.systemTexts, std::vector<int>{738});
    EXPECT_EQ(own->pendingKind, 0);
    // A refused interaction clears the queue.
    link.lineOpen = true;
    near->status = 1;
    link.refuseInteraction = true;
    // The queued attack is on another character, which shows that a refusal empties the queue
    // whatever it holds. The call itself still answers true, because the pending action has been
    // dealt with.
    own->SetAction(1, far->handle, 0);
    own->pendingKind = 1;
    own->targetHandle = near->handle;
    EXPECT_TRUE(own->DoPendingAction());
    EXPECT_EQ(own->current.kind, 0);
    EXPECT_EQ(link.refusalAsked, std::vector<uint32_t>{near->handle});
}

// Working: the cells stepped from the point toward the character against a Python Bresenham
// line; near a work spot the requests 12 and 45 go out.
TEST_F(CharMotion, WorkAtACell) {
    world_test::RecordingStage link;
    CCharObject* own = Place(48, 48, 0x1102);
    std::ostringstream cases;
    std::vector<std::vector<int>> got;
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int i = 0; i < 200; ++i) {
        for (int r = 0; r < stage_->Rows(); ++r)
            for (int col = 0; col < stage_->Columns(); ++col) stage_->SetCellFlags(col, r, 0, 0xF);
        std::string blocked;
        for (int j = 0; j < 150; ++j) {
            const int col = next(20), r = next(15);
            // Sets bit 1 or bit 2; either of them closes the cell for this search.
            stage_->SetCellFlags(col, r, 1 + next(2), 0);
            blocked += std::to_string(col) + "," + std::to_string(r) + ";";
        }
        const int ox = next(640), oy = next(480), px = next(700) - 30, py = next(540) - 30;
        own->SetPosition(ox * kFix, oy * kFix);
        // Markers outside the map. Where no cell is found the outputs are not compared, and zeros
        // take their place to match what the script prints.
        int cx = -99, cy = -99;
        const bool found = own->FindFirstOpenOnLine(px, py, &cx, &cy);
        got.push_back({found, found ? cx : 0, found ? cy : 0});
        cases << blocked << " " << ox << " " << oy << " " << px << " " << py << "\n";
    }
    // The model steps from the point's cell to the character's and takes the first cell that is on
    // the map and open. From (300, 48) to (48, 48) it goes from (9, 1) toward (1, 1). Cells off
    // the map are stepped over, so a point outside can still succeed. The character's own cell
    // ends the walk and is not tested, so a click on it finds nothing.
    const std::string script = R"(
import sys
for line in sys.stdin:
    parts = line.split()
    blocked = set(tuple(map(int, p.split(','))) for p in parts[0].split(';') if p)
    ox, oy, px, py = map(int, parts[1:])
    x0, y0, x1, y1 = px // 32, py // 32, ox // 32, oy // 32
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    res = (0, 0, 0)
    while not (x0 == x1 and y0 == y1):
        if 0 <= x0 < 20 and 0 <= y0 < 15 and (x0, y0) not in blocked:
            res = (1, x0, y0); break
        e2 = 2 * err
        if e2 >= dy: err += dy; x0 += sx
        if e2 <= dx: err += dx; y0 += sy
    print(*res)
)";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &out, cases.str()), 0);
    std::istringstream in(out);
    for (const auto& g : got) {
        int f = 0, x = 0, y = 0;
        ASSERT_TRUE(in >> f >> x >> y);
        EXPECT_EQ(g, (std::vector<int>{f, x, y}));
    }
    // A cell with flag 2 next to the character: work starts at once, facing the cell.
    for (int r = 0; r < stage_->Rows(); ++r)
        for (int col = 0; col < stage_->Columns(); ++col) stage_->SetCellFlags(col, r, 0, 0xF);
    own->SetPosition(48 * kFix, 48 * kFix);
    EXPECT_FALSE(own->IsNearWorkSpot(0, 0, 0));
    // Bit 8 on cell (2, 2) marks the work spot; it touches the character's cell (1, 1) at a
    // corner, which is near enough.
    stage_->SetCellFlags(2, 2, 8, 0);
    EXPECT_TRUE(own->IsNearWorkSpot(0, 0, 0));
    EXPECT_TRUE(own->TryWorkAtCell(300, 48, 0));
    ASSERT_EQ(link.commands.size(), 2u);
    EXPECT_EQ(link.commands[0], (std::vector<int>{12, 0, 0}));  // facing +x: sector 0
    // The request carries the cell of the point asked for, 300 / 32 = 9 and 48 / 32 = 1, and not
    // the marked cell beside the character.
    EXPECT_EQ(link.commands[1], (std::vector<int>{45, 9, 1}));
    // The mark is removed so that the next checks depend on the work object alone.
    stage_->SetCellFlags(2, 2, 0, 8);
    // A work object (kind value 18) two cells away counts as well; farther away it does not.
    CCharObject* spot = Place(112, 48);
    spot->scriptValues[0] = 18;
    EXPECT_TRUE(own->IsNearWorkSpot(0, 0, spot->handle));
    // Column 4 is three cells from the character's column 1, one more than the limit; at pixel 112
    // the object was in column 3.
    spot->SetPosition(144 * kFix, 48 * kFix);
    EXPECT_FALSE(own->IsNearWorkSpot(0, 0, spot->handle));
    // Otherwise the character walks to the first open cell on the line.
    link.walks.clear();
    // With neither a mark nor an object near, the answer is false and a walk starts. The map is
    // open, so the first cell on the line is the one holding the point itself, column 9.
    EXPECT_FALSE(own->TryWorkAtCell(300, 48, 0));
    ASSERT_EQ(link.walks.size(), 1u);
    EXPECT_EQ(link.walks[0].toX / 32, 9);
}

}  // namespace

namespace {

// What the recording script's natives saw: the function's number, its owner value and arguments.
struct ScriptCall {
    int native;
    void* owner;
    std::vector<int32_t> args;
};
// Natives are plain functions and cannot carry a test's own data, so they record here. The test
// empties the list before it starts scripts.
std::vector<ScriptCall> g_scriptCalls;

// The number is a template argument, so each registered native is a function of its own and knows
// which one it is without being told.
template <int N>
void RecordNative(ScriptNativeCall& call) {
    ScriptCall c{N, ScriptGetUserData(), {}};
    for (int i = 0; i < call.Count(); ++i) c.args.push_back(call.Int(i));
    g_scriptCalls.push_back(c);
}

// The client scripts the characters start, assembled at test time: each hands its arguments to
// a native of its own.
std::string RecordingScripts() {
    std::string src;
    // Writes one function that pushes its arguments in order and calls its native. With 4
    // arguments the pushed locals are -5, -4, -3 and -2.
    auto func = [&src](const char* name, int argc, int native) {
        src += std::string("func ") + name + " " + std::to_string(argc) + "\n";
        // Argument i sits at local index i - argc - 1 below the frame.
        for (int i = 0; i < argc; ++i) src += " PUSHL " + std::to_string(i - argc - 1) + "\n";
        src += " CALLN " + std::to_string(native) + ", " + std::to_string(argc) + ", 0\n RET " + std::to_string(argc) + "\n";
    };
    func("magic007", 5, 1);
    func("effect003", 4, 2);
    func("R011", 4, 3);
    func("R012", 4, 4);
    return src;
}

TEST_F(CharMotion, ScriptsOfMotionsAndActions) {
    std::string bytes;
    // The assembler reads the source from its standard input and writes the program to its output,
    // which is loaded from memory below.
    ASSERT_EQ(testing_support::RunTool({"python3", testing_support::SourceDir() + "/tools/kibra-asm/kibra_asm.py", "-"},
                                       &bytes, RecordingScripts()),
              0);
    ScriptInit();
    // Clears natives left by other tests before the four recorders are put in; the same call at
    // the end keeps these from staying behind.
    ScriptResetNatives();
    ScriptRegisterNative(1, RecordNative<1>);
    ScriptRegisterNative(2, RecordNative<2>);
    ScriptRegisterNative(3, RecordNative<3>);
    ScriptRegisterNative(4, RecordNative<4>);
    ASSERT_GE(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "chars.so", -1), 0);
    g_scriptCalls.clear();
    world_test::RecordingStage link;
    CCharObject* own = Place(400, 400, 0x1102);
    CCharObject* foe = Place(432, 400);
    foe->serverId = 4242;
    // The owner value is the character's handle stored in a pointer, not an address, so it may be
    // compared but not followed.
    auto self = [](const CCharObject* c) { return reinterpret_cast<void*>(static_cast<uintptr_t>(c->handle)); };
    const int32_t h = static_cast<int32_t>(own->handle);
    // Kind 4 starts the script named "magic" and the last argument in three digits, so 7 calls
    // magic007; kind 9 does the same with "effect".
    own->PlayMotion(500, 420, 4, 0, 7);
    own->PlayMotion(500, 420, 9, 0, 3);
    own->MoveToTarget(foe->handle, 3);
    own->actionRange = 1, own->actionValue = 55;
    own->MoveToTarget(foe->handle, 4);
    // The point at pixel 480 is in column 15 and the character in column 12, so a range of 3 just
    // reaches it.
    own->actionRange = 3;
    own->MagicAtPoint(480, 400, false);
    ScriptTickAll();
    // Five starts give five records, in the order the scripts were started.
    ASSERT_EQ(g_scriptCalls.size(), 5u);
    EXPECT_EQ(g_scriptCalls[0].native, 1);
    EXPECT_EQ(g_scriptCalls[0].owner, self(own));
    EXPECT_EQ(g_scriptCalls[0].args, (std::vector<int32_t>{h, 0, 500, 420, 90}));
    EXPECT_EQ(g_scriptCalls[1].native, 2);
    EXPECT_EQ(g_scriptCalls[1].owner, self(own));
    EXPECT_EQ(g_scriptCalls[1].args, (std::vector<int32_t>{h, 0, 500, 420}));
    EXPECT_EQ(g_scriptCalls[2].native, 3);
    EXPECT_EQ(g_scriptCalls[2].owner, nullptr);
    // The attack script gets the target's server id, not its local handle, and runs without an
    // owner.
    EXPECT_EQ(g_scriptCalls[2].args, (std::vector<int32_t>{4242, 0, 0, 0}));
    EXPECT_EQ(g_scriptCalls[3].native, 4);
    EXPECT_EQ(g_scriptCalls[3].args, (std::vector<int32_t>{55, 4242, 0, 0}));
    EXPECT_EQ(g_scriptCalls[4].native, 4);
    // Aimed at the ground there is no target, so the id is 0 and the cell follows: 480 / 32 = 15
    // and 400 / 32 = 12.
    EXPECT_EQ(g_scriptCalls[4].args, (std::vector<int32_t>{55, 0, 15, 12}));
    // "Cast" plays after its script; the effect has no action of its name, so "Cast" stays.
    EXPECT_STREQ(own->actionName, "Cast");
    ScriptShutdown();
    ScriptResetNatives();
}

// The same arrangement as MagicStore for the Doll table: the records last as long as this object,
// and copying is ruled out so the table is released once.
class DollStore {
public:
    DollStore() { kDollTable.store->Allocate(static_cast<size_t>(kDollTable.max)); }
    ~DollStore() { kDollTable.store->Release(); }
    DollStore(const DollStore&) = delete;
    DollStore& operator=(const DollStore&) = delete;
    DollDefine& Add(int id, uint32_t flags, int mainhand, int offhand) {
        auto* d = static_cast<DollDefine*>(kDollTable.store->NewRecord());
        d->flag = flags, d->mainhand = mainhand, d->offhand = offhand;
        kDollTable.store->Place(id, d);
        return *d;
    }
};

// The attack motion by the weapon's item type and the costume Doll records.
TEST_F(CharMotion, WeaponAttackMotion) {
    ItemTableFixture items;
    DollStore dolls;
    // The item id is 100 plus its type, so weapon 113 in the cases is of type 13 and 163 of type
    // 63.
    for (uint32_t type : {9u, 10u, 11u, 12u, 63u, 13u, 14u, 15u, 16u, 20u}) items.AddItem(100 + static_cast<int>(type), type);
    dolls.Add(1, 0x2000, 0, 0);
    dolls.Add(2, 4 | 8, 1, 0);
    dolls.Add(3, 4 | 8, 0, 1);
    dolls.Add(4, 4 | 8, 0, 0);
    dolls.Add(5, 4, 0, 0);
    dolls.Add(6, 0, 0, 0);
    // Items 201 to 206 point through their outlook at Doll records 1 to 6.
    for (int d = 1; d <= 6; ++d) items.AddItem(200 + d, 46).outlook = static_cast<uint32_t>(d);
    // Types 9 and 63 swing "Att", 13 and 14 "Att2", 15 and 16 shoot, and 20 has no motion. For the
    // own character a costume comes before the weapon: 201 on the body forces "Att", and a costume
    // weapon goes by its record's hands, 202 giving "Att2", 203 "Sht" and 204 nothing. For other
    // players the costume body slot has no effect, and the same records are read from the weapon
    // slot and slot 2 instead.
    struct Case {
        ClassCode code;
        int weapon, costumeBody, costumeWeapon, slot2;
        const char* motion;  // "-" for none: the action stays "Wait"
    } const cases[] = {
        {0x1102, 0, 0, 0, 0, "Att"},          {0x1102, 109, 0, 0, 0, "Att"},      {0x1102, 163, 0, 0, 0, "Att"},
        {0x1102, 113, 0, 0, 0, "Att2"},       {0x1102, 114, 0, 0, 0, "Att2"},     {0x1102, 115, 0, 0, 0, "Sht"},
        {0x1102, 116, 0, 0, 0, "Sht"},        {0x1102, 120, 0, 0, 0, "Wait"},     {0x1102, 113, 201, 0, 0, "Att"},
        {0x1102, 113, 0, 202, 0, "Att2"},     {0x1102, 109, 0, 203, 0, "Sht"},    {0x1102, 109, 0, 204, 0, "Wait"},
        {0x1102, 113, 0, 205, 0, "Att"},      {0x1102, 113, 0, 206, 0, "Wait"},   {0x80000102, 114, 0, 0, 0, "Att2"},
        {0x80000102, 202, 0, 0, 0, "Att2"},   {0x80000102, 203, 0, 0, 0, "Sht"},  {0x80000102, 115, 0, 0, 201, "Att"},
        {0x80000102, 113, 201, 0, 0, "Att2"},
    };
    for (const Case& k : cases) {
        CCharObject* c = Place(100, 100, k.code);
        c->SetAction("Wait", 1, 1, 0);
        if (k.weapon) c->SetItemSlot(ItemSlot::kWeapon, k.weapon);
        if (k.costumeBody) c->SetItemSlot(ItemSlot::kCostumeBody, k.costumeBody);
        if (k.costumeWeapon) c->SetItemSlot(ItemSlot::kCostumeWeapon, k.costumeWeapon);
        if (k.slot2) c->SetItemSlot(2, k.slot2);
        c->PlayWeaponAttack(5);
        EXPECT_STREQ(c->actionName, k.motion) << std::hex << k.code << std::dec << " " << k.weapon << " " << k.costumeWeapon;
        // The delay is checked only where a motion was played; with none the character keeps its
        // earlier one.
        if (std::string(k.motion) != "Wait") { EXPECT_EQ(c->frameTimeOverride, 5); }
        m.DeleteObject(c->handle);
        m.UpdateAll();
    }
}

// The ride id from the mount item: a Doll record's ride values, another item's look ids, and the
// own character's costume mount.
TEST_F(CharMotion, RideFromTheMountItem) {
    ItemTableFixture items;
    DollStore dolls;
    dolls.Add(10, 0, 0, 0).ride = 31;
    DollDefine& both = dolls.Add(11, 0, 0, 0);
    // The record has both values, and the robot's 33 must win over the ride's 32.
    both.ride = 32, both.robot = 33;
    dolls.Add(12, 0x80, 0, 0).ride = 34;
    dolls.Add(13, 0x100, 0, 0).ride = 35;
    items.AddItem(300, 46).outlook = 10;
    items.AddItem(301, 46).outlook = 11;
    ItemDefine& horse = items.AddItem(302, 25);
    horse.outlook = 40, horse.shine = 41;
    items.AddItem(303, 24).outlook = 42;
    items.AddItem(304, 46).outlook = 12;
    items.AddItem(305, 46).outlook = 13;
    items.AddItem(306, 46).outlook = 999;
    // Items of type 46 take the ride from their Doll record; the others give outlook and shine, so
    // 302 yields 40 and 41. A costume applies only if its flag fits the real mount: 0x80 goes with
    // type 25 and 0x100 with type 24, so costume 305 changes mount 303 but not 302. Status bit 27,
    // a missing record, a monster's class or no mount leave both values as they were.
    struct Case {
        ClassCode code;
        int mount, costume;
        uint32_t status;
        int rideId, rideValue;
    } const cases[] = {
        {0x80000102, 300, 0, 0, 31, 0}, {0x80000102, 301, 0, 0, 33, 0}, {0x80000102, 302, 0, 0, 40, 41},
        {0x1102, 302, 304, 0, 34, 0},   {0x1102, 302, 305, 0, 40, 41},  {0x1102, 303, 305, 0, 35, 0},
        {0x1102, 303, 0, 1u << 27, 7, 8}, {0x80000102, 306, 0, 0, 7, 8}, {0x80000202, 300, 0, 0, 7, 8},
        {0x80000102, 0, 0, 0, 7, 8},
    };
    for (const Case& k : cases) {
        CCharObject* c = Place(100, 100, k.code);
        // Values that no item here gives, so an untouched ride can be told from one that was set
        // to 0.
        c->rideId = 7, c->rideValue = 8;
        c->status = k.status;
        if (k.mount) c->SetItemSlot(ItemSlot::kMount, k.mount);
        if (k.costume) c->SetItemSlot(ItemSlot::kCostumeMount, k.costume);
        c->ResetToIdle(false);
        EXPECT_EQ(c->rideId, k.rideId) << std::hex << k.code << std::dec << " " << k.mount << " " << k.costume;
        EXPECT_EQ(c->rideValue, k.rideValue) << k.mount;
        EXPECT_STREQ(c->actionName, "Wait");
        // Sitting down always ends the ride, whatever the mount item says.
        c->ResetToIdle(true);
        EXPECT_EQ(c->rideId, 0);
        EXPECT_STREQ(c->actionName, "Sit");
        m.DeleteObject(c->handle);
        m.UpdateAll();
    }
}

}  // namespace

namespace {

// The mount layer plays its own entries: the motion's mount action by pose, the countdown that
// steps its entries, and a frame command of the mount's entry.
TEST_F(CharMotion, MountLayerActions) {
    // Makes a character with a mount layer in the given pose. Body and mount both start on "Wait",
    // so a changed name shows which of the two a motion reached.
    auto rider = [&](int32_t pose) {
        CCharObject* c = Place(100, 100);
        c->EnableDollLayers(true);
        c->rideId = 1;
        c->pose = pose;
        EXPECT_TRUE(c->SetLayer(kLayerMount, 1710, 0));
        c->SetAction("Wait", 1, 1, 0);
        c->SetMountAction("Wait", true, 0);
        return c;
    };
    // Riding, the motion goes to the body; as a robot it goes to the mount; standing, both play
    // it. The last case asks for "Sht", which the mount does not have, so it stays on "Wait".
    struct Case {
        int32_t pose;
        int kind;
        const char* body;
        const char* mount;
    } const cases[] = {
        {kCharRide, 5, "Hurt", "Wait"}, {kCharRobot, 5, "Wait", "Hurt"}, {kCharStand, 5, "Hurt", "Hurt"},
        {kCharRide, 4, "Cast", "Wait"}, {kCharRobot, 8, "Wait", "Work"}, {kCharRobot, 3, "Wait", "Wait"},
    };
    for (const Case& k : cases) {
        CCharObject* c = rider(k.pose);
        c->PlayMotion(200, 100, k.kind, 0, 1);
        EXPECT_STREQ(c->actionName, k.body) << k.pose << " " << k.kind;
        EXPECT_STREQ(c->mountAction, k.mount) << k.pose << " " << k.kind;
        m.DeleteObject(c->handle);
        m.UpdateAll();
    }
    // Riding, the mount steps its attack on its own countdown; the command of its second entry
    // brings body and mount back to "Wait".
    CCharObject* c = rider(kCharRide);
    c->attackDelay = 0;
    c->PlayAttack(1, 0, 0);
    EXPECT_STREQ(c->actionName, "Att");
    EXPECT_STREQ(c->mountAction, "Wait");
    ASSERT_TRUE(c->SetMountAction("Att", true, 0));
    const ThingFrameEntry* first = c->PrimaryLayer(kLayerMount)->entry;
    // The first entry of the mount's "Att" lasts 2 steps. The first step leaves 1 and the same
    // picture, the second moves on to the next entry, whose command resets both names.
    EXPECT_EQ(c->mountCountdown, 2);
    c->StepMountAction();
    EXPECT_EQ(c->PrimaryLayer(kLayerMount)->entry, first);
    c->StepMountAction();
    EXPECT_NE(c->PrimaryLayer(kLayerMount)->entry, first);
    EXPECT_STREQ(c->actionName, "Wait");
    EXPECT_STREQ(c->mountAction, "Wait");
    // Frozen, nothing steps.
    c->SetMountAction("Att", true, 4);
    c->spriteFlags |= kSpritePaused;
    for (int i = 0; i < 10; ++i) c->StepMountAction();
    EXPECT_EQ(c->mountCountdown, 4);
    // The name is kept to 15 bytes.
    EXPECT_FALSE(c->SetMountAction("AVeryLongActionNameIndeed", true, 0));
    EXPECT_STREQ(c->mountAction, "Att");
}

}  // namespace

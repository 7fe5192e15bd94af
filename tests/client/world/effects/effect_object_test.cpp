// Effect and magic objects: direction frames against a Python computation of the formula and the
// tables, the flight-step tests, walls, hits once and shared ignore lists, pass through, homing
// (lost target, the turn at e = 180, the budget), the hit script's owner and arguments, and far
// distances, huge speeds and NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_shape_files.h"
#include "client/world/effects/effect_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/script/script.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/things/things_manager.h"
#include "tests/client/world/fixtures/object_files.h"
#include "tests/client/world/fakes/scoped_sprite_class.h"
#include "tests/support/test_support.h"

namespace {

constexpr ClassCode kTestVictimClass = 0x80020202;  // a character kind: in the manager's character list
constexpr int kCell = 32;

int32_t Fixed(double pixels) { return static_cast<int32_t>(pixels * 65536.0); }

constexpr const char* kDirectionModel = R"PY(
tables = {
    2: ([0, 0], [-1, 1]),
    4: ([1, 0, 1, 2], [-1, 1, 1, 1]),
    8: ([2, 1, 0, 1, 2, 3, 4, 3], [-1, -1, 1, 1, 1, 1, 1, -1]),
    16: ([4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5], [-1 if s < 4 or s > 12 else 1 for s in range(16)]),
    32: ([8 - s for s in range(9)] + [s - 8 for s in range(9, 25)] + [40 - s for s in range(25, 32)],
         [-1 if s < 8 or s > 24 else 1 for s in range(32)]),
}
for n in (0, 1, 2, 4, 5, 8, 16, 32):
    for a in range(256):
        if n in tables:
            s = ((a + 128 // n) % 256) * n // 256
            print(n, a, 1, tables[n][0][s], tables[n][1][s])
        else:
            print(n, a, 0, 0, 0)
)PY";

TEST(EffectDirections, EveryFacingEqualsThePythonModel) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kDirectionModel}, &out), 0);
    std::istringstream lines(out);
    int n, a, valid, frame, mirror, count = 0;
    while (lines >> n >> a >> valid >> frame >> mirror) {
        const EffectDirection d = EffectDirectionOf(a << 16, n);
        EXPECT_EQ(d.valid, valid != 0) << n << " " << a;
        if (d.valid) {
            EXPECT_EQ(d.frame, frame) << n << " " << a;
            EXPECT_EQ(d.mirror, mirror) << n << " " << a;
        }
        ++count;
    }
    EXPECT_EQ(count, 8 * 256);
    // Facing 0 with 8 directions: frame 2, mirrored.
    EXPECT_EQ(EffectDirectionOf(0, 8).frame, 2);
    EXPECT_EQ(EffectDirectionOf(0, 8).mirror, -1);
}

TEST(EffectConversions, SaturatedInt32) {
    EXPECT_EQ(SaturatedInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(SaturatedInt32(1e30), INT32_MAX);
    EXPECT_EQ(SaturatedInt32(-1e30), INT32_MIN);
    EXPECT_EQ(SaturatedInt32(-2.9), -2);
    EXPECT_EQ(SaturatedInt32(7.99), 7);
}

class Spells : public ::testing::Test {
protected:
    // Made a plain server object for these tests; the program's own class is back afterwards.
    ScopedSpriteClass victimClass_{kTestVictimClass, [] { return std::unique_ptr<CSprite>(std::make_unique<CNetObject>()); }};

    void SetUp() override {
        stage_ = std::make_unique<CStage>();
        stage_->CreateEmpty(20 * kCell, 20 * kCell);
        ASSERT_TRUE(m.Init());
    }
    void TearDown() override {
        m.DeleteAll();
        stage_.reset();
    }
    CMagicObject* Spell(double x, double y) {
        auto* s = dynamic_cast<CMagicObject*>(m.CreateBareObject(kMagicObjectCode, 0, Fixed(x), Fixed(y), 0, 0));
        if (s) s->size1 = Fixed(4), s->size2 = Fixed(10), s->size3 = Fixed(10);
        return s;
    }
    CSprite* Victim(double x, double y) {
        CSprite* v = m.CreateBareObject(kTestVictimClass, 0, Fixed(x), Fixed(y), 0, 0);
        if (v) v->size1 = Fixed(8), v->size2 = Fixed(20), v->size3 = Fixed(0);
        return v;
    }
    void Block(int column, int row, int bits = 1) { stage_->SetCellFlags(column, row, bits, 0); }

    std::unique_ptr<CStage> stage_;
    CSpriteManager m;
};

TEST_F(Spells, FlightStepTests) {
    Block(6, 5);
    Block(5, 7, 2);
    const struct {
        const char* what;
        int oc, orow, c, r;
        bool free, strict;
    } cases[] = {
        {"open straight step", 2, 2, 3, 2, true, true},
        {"into the blocked cell", 5, 4, 6, 5, false, false},
        {"diagonal past a blocked side (new column, old row)", 5, 5, 6, 6, false, false},
        {"diagonal past a blocked side (old column, new row)", 6, 4, 7, 5, false, false},
        {"bit 1 blocks only the strict test", 5, 6, 5, 7, true, false},
        {"outside the grid", 0, 0, -1, 0, false, false},
        {"from outside the grid", 20, 3, 19, 3, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stage_->IsFlightStepFree(c.oc, c.orow, c.c, c.r), c.free) << c.what;
        EXPECT_EQ(stage_->IsFlightStepFreeStrict(c.oc, c.orow, c.c, c.r), c.strict) << c.what;
    }
}

TEST_F(Spells, AWallStopsTheSpellOnceAndForAll) {
    Block(6, 6);  // the side cell (new column, old row) of a diagonal step from (5, 6) to (6, 7)
    CMagicObject* s = Spell(5 * kCell + 30, 6 * kCell + 30);
    ASSERT_NE(s, nullptr);
    s->vx = Fixed(4), s->vy = Fixed(4);
    const int32_t x0 = s->x, y0 = s->y;
    s->Update();
    EXPECT_TRUE(s->stopped);
    EXPECT_EQ(s->x, x0);
    EXPECT_EQ(s->y, y0);
    EXPECT_EQ(s->vx, 0);
    EXPECT_EQ(s->vy, 0);
    // Once stopped no wall is tested again: moved by hand it passes the blocked cell.
    s->vx = Fixed(8);
    for (int i = 0; i < 4; ++i) s->Update();
    EXPECT_GT(s->x, x0 + Fixed(20));
}

TEST_F(Spells, HitsAnObjectOnceAndSharedListsIgnoreEachOthersVictims) {
    CSprite* v = Victim(100, 100);
    CMagicObject* a = Spell(90, 100);
    CMagicObject* b = Spell(95, 100);
    ASSERT_TRUE(v && a && b);
    a->hitAny = 1, b->hitAny = 1;
    int hits = 0;
    for (int tick = 0; tick < 10; ++tick)
        if (a->TestOverlap(v)) ++hits;
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(a->IgnoreList()->Contains(v->handle));
    EXPECT_EQ(a->IgnoreList()->entries.at(v->handle), 0);
    // b takes a's list: a's victim is b's too.
    b->ShareIgnoreList(a->handle);
    EXPECT_EQ(b->IgnoreList(), a->IgnoreList());
    EXPECT_EQ(a->IgnoreListHolders(), 2);
    EXPECT_EQ(b->TestOverlap(v), nullptr);
    // With itself, twice with the same partner: nothing changes.
    b->ShareIgnoreList(b->handle);
    b->ShareIgnoreList(a->handle);
    EXPECT_EQ(a->IgnoreListHolders(), 2);
    // The partner deleted: the list lives on with b.
    m.DeleteObject(a->handle);
    EXPECT_EQ(b->IgnoreListHolders(), 1);
    EXPECT_TRUE(b->IgnoreList()->Contains(v->handle));
}

TEST_F(Spells, ACountdownEntryLeavesAndTheObjectCanBeHitAgain) {
    CSprite* v = Victim(100, 100);
    CMagicObject* s = Spell(100, 100);
    ASSERT_TRUE(v && s);
    s->IgnoreList()->Add(v->handle, 3);
    EXPECT_EQ(s->TestOverlap(v), nullptr);
    s->IgnoreList()->CountDown();  // 3 -> 2
    s->IgnoreList()->CountDown();  // 2 -> 1
    EXPECT_TRUE(s->IgnoreList()->Contains(v->handle));
    s->IgnoreList()->CountDown();  // 1 -> gone
    EXPECT_FALSE(s->IgnoreList()->Contains(v->handle));
    EXPECT_EQ(s->TestOverlap(v), v);
}

TEST_F(Spells, HeightsDecideTheOverlap) {
    CSprite* v = Victim(100, 100);
    CMagicObject* s = Spell(100, 100);
    ASSERT_TRUE(v && s);
    // The victim spans z - 0 .. z + 20, the spell z - 10 .. z + 10: they meet unless the victim's
    // bottom is above the spell's top or its top below the spell's bottom.
    const struct {
        double victimZ, spellZ;
        bool hit;
    } cases[] = {{0, 0, true}, {11, 0, false}, {10, 0, true}, {0, 31, false}, {0, 30, true}, {-100, 0, false}};
    for (const auto& c : cases) {
        s->IgnoreList()->entries.clear();
        v->z = Fixed(c.victimZ), s->z = Fixed(c.spellZ);
        EXPECT_EQ(s->TestOverlap(v) != nullptr, c.hit) << c.victimZ << " " << c.spellZ;
    }
    // Far apart (40,000 pixels) and huge or NaN speeds: no hit, no undefined conversion.
    v->z = s->z = 0;
    v->x = Fixed(30000), s->x = -Fixed(10000);
    s->IgnoreList()->entries.clear();
    EXPECT_EQ(s->TestOverlap(v), nullptr);
    s->target = v->handle;
    s->StartHoming(4, 8, INT32_MAX, 10, 0, 0);
    s->speed = std::numeric_limits<float>::quiet_NaN();
    s->Steer();
    s->speed = 1e30f;
    s->turnRate = std::numeric_limits<float>::quiet_NaN();
    s->Steer();
    for (int i = 0; i < 3; ++i) s->Update();
}

TEST_F(Spells, PassThroughStandsAtTheHitOtherwiseOneStepBack) {
    for (bool through : {false, true}) {
        CSprite* v = Victim(200, 100);
        CMagicObject* s = Spell(180, 100);
        ASSERT_TRUE(v && s);
        s->target = v->handle;
        s->passThrough = through;
        s->vx = Fixed(10);
        s->Update();  // 190: overlaps (distance 10 < 12)
        EXPECT_EQ(s->x, through ? Fixed(190) : Fixed(180)) << through;
        m.DeleteObject(v->handle);
        m.DeleteObject(s->handle);
    }
}

TEST_F(Spells, HomingWithoutATargetAndTheTurnAtOneEighty) {
    CSprite* v = Victim(400, 100);
    CMagicObject* s = Spell(100, 100);
    ASSERT_TRUE(v && s);
    s->target = v->handle;
    // Facing 128 (180 degrees): the target lies directly behind.
    s->StartHoming(1, static_cast<int32_t>(8.0 / 360.0 * 256.0 * 1.0) + 0, Fixed(2), 50, 128 << 16, 0);
    s->turnRate = 8.0f;
    ASSERT_NEAR(s->heading, 180.0, 1e-4);
    s->Steer();  // desired 0, diff -180: e = 180, turns 8 the other way (heading + 8)
    EXPECT_NEAR(s->heading, 188.0, 1e-4);
    EXPECT_EQ(s->homingBudget, 49);
    // The target vanishes: the spell flies straight and homing ends at the next steering step.
    const int32_t vx = s->vx, vy = s->vy;
    m.DeleteObject(v->handle);
    s->homingCountdown = 1;
    s->Update();
    EXPECT_FALSE(s->homing);
    EXPECT_EQ(s->vx, vx);
    EXPECT_EQ(s->vy, vy);
}

// The sprite manager refuses an effect (class code 0x802 after masking) while fewer than 512 slots
// are free in a table of more than 4096 slots; a refused creation answers null and leaves the table
// as it was (no slot, no serial taken). Spells and other kinds are made as always.
TEST(EffectRefusal, EffectsAreRefusedOnlyWhenTheTableIsNearlyFull) {
    const struct {
        const char* what;
        int filled;
        ClassCode code;
        bool made;
    } cases[] = {
        {"4096 slots, none free: the table grows first", 4096, kEffectObjectCode, true},
        {"5120 slots, 512 free", 4608, kEffectObjectCode, true},
        {"5120 slots, 511 free", 4609, kEffectObjectCode, false},
        {"a code masked to the effect's", 4609, 0x10802, false},
        {"a spell", 4609, kMagicObjectCode, true},
        {"a plain map object", 4609, 2, true},
    };
    for (const auto& c : cases) {
        CSpriteManager sm;
        ASSERT_TRUE(sm.Init());
        for (int i = 0; i < c.filled; ++i) ASSERT_NE(sm.CreateBareObject(2, 0, 0, 0, 0, 0), nullptr);
        const int highest = sm.HighestSlot(), free = sm.FreeSlotCount();
        CSprite* o = sm.CreateBareObject(c.code, 0, 0, 0, 0, 0);
        EXPECT_EQ(o != nullptr, c.made) << c.what;
        if (o) continue;
        EXPECT_EQ(sm.HighestSlot(), highest) << c.what;
        EXPECT_EQ(sm.FreeSlotCount(), free) << c.what;
        // The next object takes the serial the refused effect would have had.
        const CSprite* next = sm.CreateBareObject(2, 0, 0, 0, 0, 0);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->handle >> 16, static_cast<ObjectHandle>(c.filled + 1)) << c.what;
    }
}

// The same through OBJECT definitions: a refused effect makes none of its linked objects, a plain
// object whose linked child is an effect is made without it, and once slots are free again the
// effect is made.
TEST(EffectRefusal, RefusedDefinitionsMakeNothingElse) {
    testing_support::TempDir dir;
    ASSERT_GE(world_test::LoadFixtureDefinitions(dir.path() + "/fx.def",
                                                 "[OBJECT]\nSequence = 9801\nProcess = 0x802\nDirectory = fx\n"
                                                 "Sprite = Wait SPARK0\n"
                                                 "[OBJECT]\nSequence = 9802\nProcess = 2\nChild = 9801\n"
                                                 "Directory = fx\nSprite = Wait POST0\n"
                                                 "[OBJECT]\nSequence = 9803\nProcess = 0x802\nChild = 9802\n"
                                                 "Directory = fx\nSprite = Wait AURA0\n"),
              0);
    {
        CSpriteManager sm;
        ASSERT_TRUE(sm.Init());
        std::vector<ObjectHandle> fillers;
        for (int i = 0; i < 4609; ++i) fillers.push_back(sm.CreateBareObject(2, 0, 0, 0, 0, 0)->handle);
        const int used = sm.GetUsedCount();
        EXPECT_EQ(sm.CreateObject(9801, 0, 0, 0, 0, 0), nullptr);
        EXPECT_EQ(sm.CreateObject(9803, 0, 0, 0, 0, 0), nullptr);
        EXPECT_EQ(sm.GetUsedCount(), used);
        CSprite* post = sm.CreateObject(9802, 0, 0, 0, 0, 0);
        ASSERT_NE(post, nullptr);
        EXPECT_TRUE(post->children.empty());
        EXPECT_EQ(sm.GetUsedCount(), used + 1);
        sm.DeleteObject(fillers[0]);
        sm.DeleteObject(fillers[1]);
        ASSERT_EQ(sm.FreeSlotCount(), 512);
        CSprite* spark = sm.CreateObject(9801, 0, 0, 0, 0, 0);
        ASSERT_NE(spark, nullptr);
        EXPECT_NE(dynamic_cast<CEffectObject*>(spark), nullptr);
    }
    FreeAllThings();
}

constexpr const char* kHomingModel = R"PY(
import math, struct
f32 = lambda v: struct.unpack('<f', struct.pack('<f', v))[0]
def sat(v):
    if v != v: return 0
    return max(-2**31, min(2**31 - 1, int(v)))
def circle(i):
    a = i * 0.07
    return int((300 + 120 * math.cos(a)) * 65536), int((200 + 120 * math.sin(a)) * 65536)
sx, sy = 100 * 65536, 100 * 65536
S, T, B = 3 * 65536, 6, 120
tx, ty = circle(0)
angle = math.atan2(ty - sy, tx - sx)
speed = f32(S / 65536)
vx, vy = sat(math.cos(angle) * speed * 65536), sat(math.sin(angle) * speed * 65536)
heading = math.degrees(angle)
if heading < 0: heading += 360
heading = f32(heading)
turn = f32(T / 256 * 360)
facing = ((int(heading) * 256 // 360) & 0xFF) << 16
budget, homing = B, 1
print(0, repr(heading), vx, vy, facing, budget, homing)
for i in range(1, 201):
    tx, ty = circle(i)
    if budget <= 0:
        homing = 0
    else:
        desired = math.degrees(math.atan2(ty - sy, tx - sx))
        if desired < 0: desired += 360
        diff = desired - heading
        e = abs(diff)
        if e > 5.75: budget -= 1
        nxt = desired
        if e > turn:
            if e < 180:
                nxt = heading + turn if diff > 0 else heading - turn
                nxt = math.fmod(nxt, 360)
                if nxt < 0: nxt += 360
            elif 360 - e > turn:
                nxt = heading - turn if diff > 0 else heading + turn
                nxt = math.fmod(nxt, 360)
                if nxt < 0: nxt += 360
        r = math.radians(nxt)
        vx, vy = sat(math.cos(r) * speed * 65536), sat(math.sin(r) * speed * 65536)
        if nxt < 0: nxt += 360
        heading = f32(nxt)
        facing = ((int(heading) * 256 // 360) & 0xFF) << 16
    print(i, repr(heading), vx, vy, facing, budget, homing)
)PY";

// A spell aiming at a target that moves on a circle and steering toward it for 200 steps gives
// the headings, velocities, facings and budget of a Python model (double precision, the stored
// heading, turn rate and speed as floats).
TEST_F(Spells, HomingFollowsThePythonModel) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kHomingModel}, &out), 0);
    CSprite* t = Victim(0, 0);
    CMagicObject* s = Spell(100, 100);
    ASSERT_TRUE(t && s);
    auto place = [&](int i) {
        const double a = i * 0.07;
        t->x = static_cast<int32_t>((300 + 120 * std::cos(a)) * 65536);
        t->y = static_cast<int32_t>((200 + 120 * std::sin(a)) * 65536);
    };
    place(0);
    s->target = t->handle;
    s->AimAtTarget(1, 6, 3 * 65536, 120);
    std::istringstream lines(out);
    int i, vx, vy, facing, budget, homing, rows = 0;
    double heading;
    while (lines >> i >> heading >> vx >> vy >> facing >> budget >> homing) {
        if (i > 0) {
            place(i);
            s->Steer();
        }
        EXPECT_NEAR(s->heading, heading, 1e-3) << i;
        EXPECT_NEAR(s->vx, vx, 1) << i;
        EXPECT_NEAR(s->vy, vy, 1) << i;
        EXPECT_EQ(s->facing, facing) << i;
        EXPECT_EQ(s->homingBudget, budget) << i;
        EXPECT_EQ(s->homing != 0, homing != 0) << i;
        ++rows;
    }
    EXPECT_EQ(rows, 201);
}

// The hit script starts with the spell's handle as the instance's owner value and the arguments
// (spell, hit value, victim); the victim is then ignored for good.
TEST_F(Spells, TheHitScriptRunsOwnedByTheSpell) {
    static void* owner;
    static int32_t args[3];
    static int calls;
    owner = nullptr, calls = 0;
    std::string bytes;
    ASSERT_EQ(testing_support::RunTool({"python3", testing_support::SourceDir() + "/tools/kibra-asm/kibra_asm.py", "-"},
                                       &bytes, "func onhit 3\n PUSHL -4\n PUSHL -3\n PUSHL -2\n CALLN 1, 3, 0\n RET 0\n"),
              0);
    ScriptInit();
    ScriptResetNatives();
    ScriptRegisterNative(1, [](ScriptNativeCall& call) {
        owner = ScriptGetUserData();
        for (int k = 0; k < 3; ++k) args[k] = call.Int(k);
        ++calls;
    });
    ASSERT_GE(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "spells.so", -1), 0);
    CSprite* v = Victim(100, 100);
    CMagicObject* s = Spell(96, 100);
    ASSERT_TRUE(v && s);
    s->target = v->handle;
    s->hitValue = 77;
    s->SetHitScript("onhit");
    s->Update();
    s->Update();  // still overlapping: no second hit
    ScriptTickAll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(static_cast<ObjectHandle>(reinterpret_cast<uintptr_t>(owner)), s->handle);
    EXPECT_EQ(args[0], static_cast<int32_t>(s->handle));
    EXPECT_EQ(args[1], 77);
    EXPECT_EQ(args[2], static_cast<int32_t>(v->handle));
    EXPECT_EQ(s->IgnoreList()->entries.at(v->handle), 0);
    ScriptShutdown();
    ScriptResetNatives();
}

}  // namespace

namespace {

// Each row of the draw choice, checked on the draw list's recorded command against the same
// call made directly: op, position, scale (the mirror sign in x), depth mode 1 against the map y,
// the level set around the translucent forms and reset after; the light at the base point or the
// raised one.
class EffectDraws : public ::testing::Test {
protected:
    void SetUp() override {
        cd_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        std::filesystem::create_directories("shape");
        const std::vector<uint8_t> frame = bench_shapes::SolidFrame(10, 10, 0x44, false);
        testing_support::WriteFile("shape/fx.shp", std::string(frame.begin(), frame.end()));
        ASSERT_EQ(StartRenderer(), 1);
        SetScreenSize(640, 480);
        InitShapeSystem("shape");
        stage_ = std::make_unique<CStage>();
        stage_->CreateEmpty(640, 640);
        ASSERT_TRUE(m.Init());
        shape_ = LoadLocalShape("fx");
        ASSERT_NE(shape_, nullptr);
    }
    void TearDown() override {
        m.DeleteAll();
        stage_.reset();
        ResetDrawList();
        ShutdownShapes();
        ShutdownRenderer();
        cd_.reset();
    }
    CEffectObject* Effect(uint32_t flags) {
        auto* e = dynamic_cast<CEffectObject*>(m.CreateBareObject(kEffectObjectCode, 0, 100 << 16, 500 << 16, 0, 0));
        if (!e) return nullptr;
        e->spriteFlags = flags;
        e->currentShape = shape_;
        e->drawLayer = kLayer;
        e->opacity = 9;
        e->tintColour = 0x1234;
        e->scaleX = 0x18000;
        return e;
    }
    static constexpr int kLayer = 3000;

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> cd_;
    std::unique_ptr<CStage> stage_;
    CSpriteManager m;
    ShapeHandle* shape_ = nullptr;
};

TEST_F(EffectDraws, EveryRowOfTheDrawChoice) {
    using Call = void (*)(int x, int y, ShapeHandle* s, int layer, int sx, int sy, int mapY);
    const struct Row {
        const char* what;
        uint32_t flags;
        Call expected;
        bool level;
    } rows[] = {
        {"displaced", 0x80, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeDisplacedScaledZ(x, y, s, l, sx, sy, 3, 1, my); }, false},
        {"displaced, translucent", 0x82, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeDisplacedScaledZ(x, y, s, l, sx, sy, 3, 1, my); }, false},
        {"additive", 0x04, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeAdditiveScaledZ(x, y, s, l, sx, sy, 1, my); }, false},
        {"additive, translucent", 0x06, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeAdditiveScaledZ(x, y, s, l, sx, sy, 1, my); }, true},
        {"additive wins over alpha", 0x05, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeAdditiveScaledZ(x, y, s, l, sx, sy, 1, my); }, false},
        {"subtractive", 0x08, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeSubtractiveScaledZ(x, y, s, l, sx, sy, 1, my); }, false},
        {"subtractive, translucent", 0x0A, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeSubtractiveScaledZ(x, y, s, l, sx, sy, 1, my); }, true},
        {"tinted", 0x40, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeTintedScaledZ(x, y, s, l, sx, sy, 0x1234, 1, my); }, false},
        {"tinted, translucent", 0x42, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeTintedScaledZ(x, y, s, l, sx, sy, 0x1234, 1, my); }, true},
        {"alpha", 0x01, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeAlphaScaledZ(x, y, s, l, sx, sy, 1, my); }, false},
        {"alpha, translucent", 0x03, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeAlphaTranslucentScaledZ(x, y, s, l, sx, sy, 9, 1, my); }, false},
        {"plain", 0x00, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeScaledZ(x, y, s, l, sx, sy, 1, my); }, false},
        {"plain, translucent", 0x02, [](int x, int y, ShapeHandle* s, int l, int sx, int sy, int my) { DrawShapeTranslucentScaledZ(x, y, s, l, sx, sy, 9, 1, my); }, false},
    };
    const MapView v = CurrentMapView();
    const int sx = 100 - v.viewX, drawY = v.mapHeight - 500 - 1 - v.viewY + v.verticalOffset;
    for (int mirror : {1, -1}) {
        for (const Row& r : rows) {
            CEffectObject* e = Effect(r.flags);
            ASSERT_NE(e, nullptr);
            e->mirrorSign = mirror;
            ResetDrawList();
            e->Draw();
            EXPECT_EQ(g_render.level, -1) << r.what;
            const DrawCommand* got = GetLayerCommand(kLayer, 0);
            ASSERT_NE(got, nullptr) << r.what;
            const DrawCommand drawn = *got;
            ResetDrawList();
            if (r.level) SetDrawLevel(9);
            r.expected(sx, drawY, shape_, kLayer, mirror * 0x18000, 0x10000, 500);
            SetDrawLevel(-1);
            const DrawCommand* want = GetLayerCommand(kLayer, 0);
            ASSERT_NE(want, nullptr) << r.what;
            EXPECT_EQ(drawn.opcode, want->opcode) << r.what;
            EXPECT_EQ(drawn.x, want->x) << r.what;
            EXPECT_EQ(drawn.y, want->y) << r.what;
            EXPECT_EQ(drawn.scaleX, want->scaleX) << r.what;
            EXPECT_EQ(drawn.scaleY, want->scaleY) << r.what;
            EXPECT_EQ(drawn.param, want->param) << r.what;
            EXPECT_EQ(drawn.depth, 500) << r.what;
            EXPECT_EQ(drawn.depthMode, 1) << r.what;
            EXPECT_EQ(drawn.level, want->level) << r.what;
            m.DeleteObject(e->handle);
        }
    }
    // Layer 0 takes the map y's layer, clamped; off screen nothing is drawn.
    CEffectObject* e = Effect(0);
    e->drawLayer = 0;
    ResetDrawList();
    e->Draw();
    const int layer = std::clamp(v.viewBottom - 500 + 3163, 2075, 3963);
    EXPECT_NE(GetLayerCommand(layer, 0), nullptr);
    ResetDrawList();
    e->x = 5000 << 16;
    e->Draw();
    EXPECT_EQ(GetRecordedCount(), 0);
}

TEST_F(EffectDraws, TheLightAtTheBasePointOrRaised) {
    m.ambientLevel = 0;
    m.Clear();
    CEffectObject* e = Effect(0);
    e->lightId = 1;
    e->lightIntensity = 0x120;  // the low byte (0x20) is the intensity
    e->z = 64 << 16;
    const MapView v = CurrentMapView();
    const int sx = 100 - v.viewX, baseY = v.mapHeight - 500 - 1 - v.viewY, raised = baseY + v.verticalOffset - 64;
    e->Draw();
    EXPECT_GT(m.Cell(sx / 16, baseY / 16), 0);
    EXPECT_EQ(m.Cell(sx / 16, raised / 16), 0);
    m.Clear();
    e->lightFollowsHeight = 1;
    e->Draw();
    EXPECT_EQ(m.Cell(sx / 16, baseY / 16), 0);
    EXPECT_GT(m.Cell(sx / 16, raised / 16), 0);
}

// A composite picture covers its parts: it is drawn while any part meets the screen, whether its
// draw point does or not, each part's frame flipped about the part's own point when mirrored; and
// it is picked where a part is, nowhere else.
TEST_F(EffectDraws, ACompositePictureIsDrawnAndPickedByItsParts) {
    const CompositePart parts[] = {{-150, 0, shape_, 0}, {200, -30, shape_, 0}};
    const CompositeParts list{2, parts};
    ShapeHandle composite;
    composite.flags = kShapeComposite;
    composite.parts = &list;
    composite.state = kShapeReady;
    const CompositePart outer[] = {{0, 0, &composite, 0}};  // nested once more
    const CompositeParts outerList{1, outer};
    ShapeHandle nested = composite;
    nested.parts = &outerList;
    const MapView v = CurrentMapView();
    const struct Case {
        int sx;  // screen x of the draw point
        int mirror;
        bool drawn;
    } cases[] = {
        {700, 1, true},    // the first part at 550 on screen, the point off it
        {-100, 1, true},   // the second part at 100
        {900, 1, false},   {-250, 1, false},
        {-205, 1, true},   // the second part at -5..4
        {-205, -1, false}, // mirrored about its point: -14..-5
        {795, -1, true},   // the first part mirrored: 636..645
        {795, 1, false},   // not mirrored: 645..654
        {320, 1, true},
    };
    for (ShapeHandle* picture : {&composite, &nested})
        for (const Case& c : cases) {
            CEffectObject* e = Effect(0);
            ASSERT_NE(e, nullptr);
            e->currentShape = picture;
            e->mirrorSign = c.mirror;
            e->x = (c.sx + v.viewX) << 16;
            ResetDrawList();
            e->Draw();
            EXPECT_EQ(GetRecordedCount() > 0, c.drawn) << c.sx << " mirror " << c.mirror;
            m.DeleteObject(e->handle);
        }
    ResetDrawList();
    // Picking in map pixels around the point (300, 500): each part is 10 x 10 from its offset.
    const struct Pick {
        int x, y;
        bool mirrored, hit;
    } picks[] = {
        {155, 495, false, true},  {300, 500, false, false}, {505, 525, false, true},
        {505, 535, false, false}, {145, 495, true, true},   {155, 495, true, false},
        {495, 525, true, true},
    };
    for (ShapeHandle* picture : {&composite, &nested}) {
        CEffectObject* e = Effect(0);
        e->currentShape = picture;
        e->x = 300 << 16;
        for (const Pick& p : picks) {
            e->spriteFlags = p.mirrored ? uint32_t{kSpriteMirrored} : 0u;
            EXPECT_EQ(e->HitTest(p.x, p.y), p.hit) << p.x << "," << p.y << " mirrored " << p.mirrored;
        }
        m.DeleteObject(e->handle);
    }
}

// A picture that could not be loaded (no frame, not even the null shape's) is not on screen: the
// effect records nothing and adds no light, where its loaded picture lights the map.
TEST_F(EffectDraws, APictureWithoutAFrameNeitherDrawsNorLights) {
    m.ambientLevel = 0;
    m.Clear();
    ShapeHandle blank;
    blank.state = kShapeFixedSubstitute;
    CEffectObject* e = Effect(0);
    e->lightId = 1;
    e->lightIntensity = 0x20;
    e->currentShape = &blank;
    const MapView v = CurrentMapView();
    const int sx = 100 - v.viewX, baseY = v.mapHeight - 500 - 1 - v.viewY;
    ResetDrawList();
    e->Draw();
    EXPECT_EQ(GetRecordedCount(), 0);
    EXPECT_EQ(m.Cell(sx / 16, baseY / 16), 0);
    e->currentShape = shape_;
    e->Draw();
    EXPECT_GT(GetRecordedCount(), 0);
    EXPECT_GT(m.Cell(sx / 16, baseY / 16), 0);
}

}  // namespace

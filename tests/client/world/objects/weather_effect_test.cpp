// The weather effect: seeding and stepping against a Python model of the rules and of the C
// runtime's generator, the wrapped drawing, petal drift and frames, the controller driving the
// registered effect, the faults that must draw nothing, and golden pictures of each weather.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/world/objects/sf_effect.h"
#include "engine/core/engine.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_frame.h"
#include "tests/client/world/fixtures/golden.h"
#include "tests/support/fixture_cache.h"
#include "tests/support/test_support.h"

using testing_support::RunTool;
using testing_support::TempDir;

namespace {

// Reaches the protected arrays, to place particles where a test needs them.
struct ProbeEffect : CSFEffect {
    using CEffect::particles_;
};

std::string ModelScript() { return testing_support::SourceDir() + "/tests/client/world/objects/weather_model.py"; }

// The state line the model prints: count, then x y speed drift timer frame per particle.
std::string StateLine(const CSFEffect& e) {
    std::ostringstream out;
    out << e.Count();
    // The timer and the frame are printed only for petals and as 0 for rain and snow, so each
    // particle has six fields whatever its kind and the text can be compared as a whole line.
    const bool petals = e.Kind() == CSFEffect::kPetals;
    for (int i = 0; i < e.Count(); ++i) {
        const size_t k = static_cast<size_t>(i);
        out << ' ' << e.Particles()[k].x << ' ' << e.Particles()[k].y << ' ' << e.Speeds()[k] << ' ' << e.Drifts()[k]
            << ' ' << (petals ? e.Timers()[k] : 0) << ' ' << (petals ? e.Frames()[k] : 0);
    }
    return out.str();
}

// The commands recorded on the weather layer this frame.
std::vector<const DrawCommand*> WeatherCommands() {
    // The size reached so far is the next index to ask for, so the walk ends at the first null and
    // the commands keep the order in which they were recorded.
    std::vector<const DrawCommand*> out;
    while (const DrawCommand* c = GetLayerCommand(kWeatherLayer, static_cast<int>(out.size()))) out.push_back(c);
    return out;
}

// A renderer and, when asked, a shape folder holding the six weather sprites made by shapetool.
class WeatherTest : public ::testing::Test {
protected:
    // The tests compute their expected positions with 320 and 240 as literals, so a change of the
    // size here has to be carried into them.
    void SetUp() override {
        ASSERT_EQ(StartRenderer(), 1);
        SetScreenSize(320, 240);
        SetClipRect(0, 0, 320, 240);
    }
    // The draw list is emptied first because its commands refer to frames of the shapes shut down
    // below. Clearing the factory keeps an effect registered by one test from reaching the next.
    void TearDown() override {
        ResetDrawList();
        SetWeatherEffectFactory(nullptr);
        ShutdownShapes();
        ShutdownRenderer();
    }
    // One script run draws a PNG for each name into the temporary folder, then shapetool encodes
    // each PNG to shape/<name>.shp. The change of directory has to come before InitShapeSystem,
    // since the folder it is given is relative. A test that skips this call runs without a shape
    // system of its own.
    void MakeSprites() {
        const char* names[] = {"SF_RainDrop1", "SF_RainDrop", "SF_RainDrop2", "SF_SnowBall", "SF_SPetal04", "SF_SPetal03"};
        std::vector<std::string> argv = {"python3", testing_support::SourceDir() + "/tests/client/world/objects/weather_pictures.py",
                                         dir.path()};
        for (const char* n : names) argv.push_back(n);
        ASSERT_EQ(RunTool(argv), 0);
        const std::string shapetool = std::string(VEYRUN_BINARY_DIR) + "/tools/shapetool/shapetool";
        std::filesystem::create_directories(dir / "shape");
        for (const char* n : names) {
            const std::string shp = dir / ("shape/" + std::string(n) + ".shp"), png = dir / (std::string(n) + ".png");
            ASSERT_EQ(testing_support::RunToolCached({shapetool, "encode", shp, png}, shp, {png}), 0) << n;
        }
        chdir = std::make_unique<testing_support::ScopedChdir>(dir.path());
        InitShapeSystem("shape");
    }
    // Declared before chdir and therefore destroyed after it, so the folder outlives the scope
    // that made it the working directory.
    TempDir dir;
    std::unique_ptr<testing_support::ScopedChdir> chdir;
};

struct KindCase {
    int kind, variant;
};
// Only rain (kind 0) has variants to tell apart; snow is kind 1 and petals are kind 2.
const KindCase kKinds[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}};

// Five kinds with four counts give 20 cases. Each adds one request line for the model and two
// lines to got: the state after seeding and the state after 1000 steps. The model runs once at the
// end on all requests, so its answers must come in the same order, two lines to a case.
TEST_F(WeatherTest, SeedingAndAThousandStepsEqualThePythonModel) {
    std::string request, expected;
    std::vector<std::string> got;
    uint32_t seed = 11;
    for (const KindCase& c : kKinds)
        for (int count : {0, 1, 97, 256}) {
            // Gives each case another random stream: 11 becomes 80, then 563, and so on. Unsigned
            // arithmetic lets the product wrap without harm.
            seed = seed * 7 + 3;
            request += std::to_string(seed) + " " + std::to_string(c.kind) + " " + std::to_string(c.variant) + " " +
                       std::to_string(count) + " 1000\n";
            // Init draws the starting values from this generator, so the seed has to be set just
            // before it; a random number taken in between would shift all the values that follow.
            CrtRandSeed(seed);
            CSFEffect e;
            e.Init(c.kind, c.variant, count);
            got.push_back(StateLine(e));
            for (int t = 0; t < 1000; ++t) e.SetParams(t * 3, -t * 5, 0);  // the view never moves particles
            got.push_back(StateLine(e));
        }
    ASSERT_EQ(RunTool({"python3", ModelScript()}, &expected, request), 0);
    std::istringstream lines(expected);
    for (size_t i = 0; i < got.size(); ++i) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(got[i], line) << "case " << i / 2 << (i % 2 ? " after the steps" : " after seeding");
    }
}

TEST_F(WeatherTest, ParticlesLeavingOneSideReenterOnTheOtherWhileTheViewMoves) {
    MakeSprites();
    for (const KindCase& c : kKinds) {
        CrtRandSeed(5);
        CSFEffect e;
        e.Init(c.kind, c.variant, 64);
        int viewX = 0, viewY = 0, wrapsX = 0, wrapsY = 0;
        // -1 stands for no earlier position. Screen positions are never negative, so the first
        // tick can't be counted as a wrap.
        std::vector<int> lastX(64, -1), lastY(64, -1);
        for (int t = 0; t < 400; ++t) {
            // Over the first 100 ticks the view runs to -500, then back up by 700, so negative
            // views and both directions are covered.
            viewX += (t / 100 % 2) ? 7 : -5;  // the camera moves both ways
            viewY += (t / 50 % 2) ? 3 : -2;
            e.SetParams(viewX, viewY, 0);
            ResetDrawList();
            e.DrawFrame();
            const std::vector<const DrawCommand*> cmds = WeatherCommands();
            ASSERT_EQ(cmds.size(), 64u);
            for (size_t i = 0; i < cmds.size(); ++i) {
                const WeatherParticle& p = e.Particles()[i];
                // Repeats the drawing rule in unsigned arithmetic, where the difference wraps
                // modulo 2^32 before the remainder is taken. A particle 7 left of the view gives
                // 4294967289 % 320 = 249; a signed remainder would give -7, and adding 320 to that
                // would give 313, so neither can replace this.
                const int sx = static_cast<int>((static_cast<uint32_t>(p.x) - static_cast<uint32_t>(viewX)) % 320u);
                const int sy = static_cast<int>((static_cast<uint32_t>(p.y) - static_cast<uint32_t>(viewY)) % 240u);
                ASSERT_EQ(cmds[i]->x, sx);
                ASSERT_EQ(cmds[i]->y, sy);
                ASSERT_TRUE(sx >= 0 && sx < 320 && sy >= 0 && sy < 240);
                // A jump of more than half the screen in one tick is a wrap to the other side.
                if (lastX[i] >= 0 && std::abs(sx - lastX[i]) > 160) ++wrapsX;
                if (lastY[i] >= 0 && std::abs(sy - lastY[i]) > 120) ++wrapsY;
                lastX[i] = sx, lastY[i] = sy;
            }
        }
        // Without a wrap on both axes the position checks above would pass without ever having
        // tried the case the test is about.
        EXPECT_GT(wrapsX, 0) << c.kind << "/" << c.variant;
        EXPECT_GT(wrapsY, 0) << c.kind << "/" << c.variant;
    }
}

TEST_F(WeatherTest, PetalDriftTurnsWhenItsTimerFallsBackAndFramesFollowTimerAndDrift) {
    MakeSprites();
    CrtRandSeed(77);
    CSFEffect e;
    e.Init(CSFEffect::kPetals, 0, 128);
    ASSERT_NE(e.Shape(), nullptr);
    ASSERT_NE(e.SecondShape(), nullptr);
    int turns = 0, frame2 = 0, frame1 = 0;
    for (int t = 0; t < 1500; ++t) {
        // Copies, not references: SetParams changes the arrays in place, and the checks below need
        // the values from before the step.
        const std::vector<int32_t> drifts = e.Drifts(), timers = e.Timers();
        e.SetParams(0, 0, 0);
        ResetDrawList();
        e.DrawFrame();
        const std::vector<const DrawCommand*> cmds = WeatherCommands();
        ASSERT_EQ(cmds.size(), 128u);
        for (size_t i = 0; i < 128; ++i) {
            const int32_t timer = e.Timers()[i], drift = e.Drifts()[i];
            // A timer of 0 after a step means that it fell back in that step, and the drift must
            // then have changed sign. On other steps the timer grows by one and the drift stays.
            if (timer == 0) {
                EXPECT_EQ(drift, -drifts[i]);
                // A drift of 0 is its own negative, so it passes the check but doesn't count as a
                // turn.
                if (drift != 0) ++turns;
            } else {
                EXPECT_EQ(timer, timers[i] + 1);
                EXPECT_EQ(drift, drifts[i]);
            }
            // The values after the step decide: timer 40 with drift 2 gives frame 1, while timer
            // 101 with drift 2, or any timer with drift 0, gives frame 2. Frame 1 is drawn with
            // the first shape and frame 2 with the second.
            const int frame = (timer > 100 || drift <= 0) ? 2 : 1;
            ASSERT_EQ(e.Frames()[i], frame);
            ShapeHandle* shape = frame == 2 ? e.SecondShape() : e.Shape();
            ASSERT_EQ(cmds[i]->frame, shape->frame) << "particle " << i;
            ++(frame == 2 ? frame2 : frame1);
        }
    }
    // Of the 192000 particle draws (1500 ticks of 128), enough must fall on each side to show that
    // both frames and the turning were really exercised.
    EXPECT_GT(turns, 50);
    EXPECT_GT(frame1, 1000);
    EXPECT_GT(frame2, 1000);
}

TEST_F(WeatherTest, ReinitialisingDiscardsEveryPositionAndSeedsNewOnes) {
    CrtRandSeed(3);
    CSFEffect e;
    e.Init(CSFEffect::kSnow, 0, 64);
    for (int t = 0; t < 50; ++t) e.SetParams(0, 0, 0);
    CrtRandSeed(9);
    e.Init(CSFEffect::kSnow, 0, 128);
    // The Init above has used up numbers from the generator, so the same seed is set again to give
    // both objects the same stream. Equal state lines then show that nothing of the 50 earlier
    // steps survives.
    CrtRandSeed(9);
    CSFEffect fresh;
    fresh.Init(CSFEffect::kSnow, 0, 128);
    EXPECT_EQ(StateLine(e), StateLine(fresh));
    // Going from 128 particles down to 16 must shrink the arrays too, not just the count.
    e.Init(CSFEffect::kRain, 2, 16);
    EXPECT_EQ(e.Count(), 16);
    EXPECT_TRUE(e.Timers().size() == 16u && e.Particles().size() == 16u);
}

// What must draw and step nothing, without a sanitizer finding.
TEST_F(WeatherTest, EmptyScreensMissingSpritesUnknownKindsAndCountZeroDrawNothing) {
    MakeSprites();
    CrtRandSeed(1);
    CSFEffect e;
    e.Init(CSFEffect::kRain, 0, 0);
    e.SetParams(1, 2, 0);
    e.DrawFrame();
    EXPECT_EQ(GetRecordedCount(), 0);

    e.Init(7, 7, 256);  // a kind the rules do not know
    EXPECT_EQ(e.Count(), 0);
    e.SetParams(1, 2, 0);
    e.DrawFrame();
    EXPECT_EQ(GetRecordedCount(), 0);

    e.Init(CSFEffect::kRain, 1, 32);
    // Positions are wrapped by a remainder of the screen size, so a zero on either axis would be a
    // division by zero. The list is not reset between sizes; the count simply has to stay at 0.
    for (auto size : {std::pair{0, 0}, std::pair{320, 0}, std::pair{0, 240}, std::pair{-5, 240}}) {
        SetScreenSize(size.first, size.second);
        e.SetParams(3, 4, 0);
        e.DrawFrame();
        EXPECT_EQ(GetRecordedCount(), 0) << size.first << "x" << size.second;
    }
    // No new Init here: the 32 particles have outlasted the unusable sizes, and the effect goes by
    // the current screen size again.
    SetScreenSize(320, 240);
    e.DrawFrame();
    EXPECT_EQ(GetRecordedCount(), 32);
    EXPECT_EQ(e.ScreenWidth(), 320);

    ResetDrawList();
    ShutdownShapes();  // no shape cache: every sprite stays null
    for (const KindCase& c : kKinds) {
        e.Init(c.kind, c.variant, 16);
        EXPECT_EQ(e.Shape(), nullptr);
        e.SetParams(0, 0, 0);
        e.DrawFrame();
    }
    EXPECT_EQ(GetRecordedCount(), 0);
}

TEST_F(WeatherTest, CoordinatesWrapPastTwoToTheThirtyFirst) {
    MakeSprites();
    for (const KindCase& c : kKinds) {
        CrtRandSeed(2);
        ProbeEffect e;
        e.Init(c.kind, c.variant, 8);
        for (size_t i = 0; i < 8; ++i) {
            // Puts the particles a few units from the ends of the int range, with y at the top for
            // even indices and at the bottom for odd ones, while the view starts at the opposite
            // ends. Both the steps and the subtraction of the view therefore cross the 32-bit
            // limit.
            e.particles_[i] = {INT_MAX - 3, i % 2 ? INT_MIN + 2 : INT_MAX - 1, 0};
        }
        for (int t = 0; t < 40; ++t) {
            e.SetParams(INT_MIN + t, INT_MAX - t, 0);
            ResetDrawList();
            e.DrawFrame();
            for (const DrawCommand* cmd : WeatherCommands()) ASSERT_TRUE(cmd->x >= 0 && cmd->x < 320 && cmd->y >= 0 && cmd->y < 240);
        }
        // Particle 0 starts at INT_MAX - 1 and rain adds to y, so within the 40 steps it must have
        // wrapped to the negative end.
        if (c.kind == CSFEffect::kRain) {
            EXPECT_LT(e.Particles()[0].y, 0);  // went past INT_MAX
        }
    }
}

TEST_F(WeatherTest, ControllerGivesTheTableKindsSpritesCountsAndRamps) {
    MakeSprites();
    // Has to precede Start, because the controller gets its effect from what is registered; the
    // cast below then reaches the members that its interface lacks.
    RegisterSFEffect();
    struct Row {
        int weather, kind, variant;
        const char* sprite;
    } rows[] = {{1, 0, 0, "SHAPE\\SF_RAINDROP1.SHP"}, {2, 0, 1, "SHAPE\\SF_RAINDROP.SHP"}, {3, 0, 2, "SHAPE\\SF_RAINDROP2.SHP"},
                {4, 1, 0, "SHAPE\\SF_SNOWBALL.SHP"},  {5, 2, 0, "SHAPE\\SF_SPETAL04.SHP"}};
    for (const Row& row : rows)
        for (int intensity : {1, 2, 3}) {
            CWeatherControl weather;
            weather.Start(row.weather, intensity, 0, 0);
            auto* e = dynamic_cast<CSFEffect*>(weather.Effect());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->Kind(), row.kind);
            EXPECT_EQ(e->Count(), intensity == 1 ? 32 : intensity == 2 ? 128 : 256);
            ASSERT_NE(e->Shape(), nullptr);
            EXPECT_EQ(e->Shape()->state, kShapeReady);
            EXPECT_STREQ(e->Shape()->name, row.sprite) << row.weather;
            if (row.kind == 0) {  // the variant shows in the rain's drift range
                const int lowest = row.variant == 2 ? 4 : 0, highest = row.variant == 0 ? 1 : row.variant == 1 ? 3 : 10;
                int least = INT_MAX, most = INT_MIN;
                for (int32_t d : e->Drifts()) least = std::min(least, d), most = std::max(most, d);
                EXPECT_GE(least, lowest);
                EXPECT_LE(most, highest);
                // Only with 256 particles are both ends of the range expected to turn up; 32 or
                // 128 may miss one, so they are only held to the limits.
                if (intensity == 3) {
                    EXPECT_TRUE(least == lowest && most == highest) << row.weather;
                }
            }
            if (row.kind == 2) {
                EXPECT_STREQ(e->SecondShape()->name, "SHAPE\\SF_SPETAL03.SHP");
            }
        }

    CWeatherControl weather;
    // With a ramp of 32 the effect starts at 16 particles and gains 32 at each 600th Update, the
    // only one to return true. The counts run 48, 80 and so on to 240 after seven steps; the
    // eighth would give 272 and is held at 256.
    weather.Start(4, 3, 32, 0);
    auto* e = dynamic_cast<CSFEffect*>(weather.Effect());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Count(), 16);
    for (int step = 1; step <= 8; ++step) {
        for (int t = 1; t < 600; ++t) ASSERT_FALSE(weather.Update(10, 20, 0));
        EXPECT_TRUE(weather.Update(10, 20, 0));
        EXPECT_EQ(weather.Effect(), e);  // the same object, re-initialised
        EXPECT_EQ(e->Count(), std::min(16 + 32 * step, 256));
    }
    EXPECT_EQ(e->ViewX(), 10);
    EXPECT_EQ(e->ViewY(), 20);
    weather.Effect()->DrawFrame();  // reached through the controller's interface
    EXPECT_EQ(GetRecordedCount(), 256);
    weather.Start(0, 0, 0, 0);
    EXPECT_EQ(weather.Effect(), nullptr);

    weather.Start(7, 3, 0, 0);  // above 5: an effect that holds and draws nothing
    ASSERT_NE(weather.Effect(), nullptr);
    // The 256 commands of the snow drawn above are still recorded and would hide whether this
    // effect adds any.
    ResetDrawList();
    weather.Update(0, 0, 0);
    weather.Effect()->DrawFrame();
    EXPECT_EQ(GetRecordedCount(), 0);
}

// Each weather at full strength after 120 ticks over a background of coloured bands.
TEST_F(WeatherTest, GoldenPictureOfEachWeather) {
    MakeSprites();
    RegisterSFEffect();
    for (int kind = 1; kind <= 5; ++kind) {
        // Seeded again for each kind and before Start, which places the particles, so no picture
        // depends on those drawn before it.
        CrtRandSeed(2024);
        CWeatherControl weather;
        weather.Start(kind, 3, 0, 0);
        for (int t = 0; t < 120; ++t) weather.Update(t * 2, t, 0);
        ResetDrawList();
        // Eight bands of 30 rows fill the 240 rows, with colour factors running from 2 to 23 in
        // steps of 3. They are recorded after the reset and before the weather.
        for (int band = 0; band < 8; ++band) FillRect(0, band * 30, 320, 30, static_cast<uint32_t>(0x0841 * (band * 3 + 2)), 10);
        ASSERT_NE(weather.Effect(), nullptr);
        weather.Effect()->DrawFrame();
        std::vector<uint16_t> frame(320 * 240, 0);
        // The row length is given in bytes: 320 pixels of two bytes each.
        RenderToBuffer(frame.data(), 320 * 2);
        EXPECT_TRUE(world_test::MatchesGolden("weather_" + std::to_string(kind), frame, 320, 240)) << kind;
    }
}

}  // namespace

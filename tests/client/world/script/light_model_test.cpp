// The light animation started by a script, tick by tick, against a Python model of the integer
// formula (delay first, then from + (to - from) x count / ticks truncated toward zero, ending at
// "to"; 0 ticks end at once at "to").
#include <climits>
#include <sstream>

#include "client/world/objects/map_object.h"
#include "tests/client/world/script/native_fixture.h"
#include "tests/support/test_support.h"

using namespace native_test;

namespace {

// Each input line holds from, to, ticks, delay and the number of ticks to print, and gives one
// output line with the value after each tick. Python's // rounds down, hence trunc_div: from 200
// to -100 in 7 ticks, the first step is -300 / 7 = -42 and gives 158, not 157. Python integers do
// not overflow, so the model stays exact at the 32-bit limits.
constexpr const char* kLightModel = R"PY(
import sys
def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q
for line in sys.stdin:
    f, t, ticks, delay, n = map(int, line.split())
    out, running, count, value = [], f >= 0, 0, f
    for _ in range(n):
        if running:
            if delay > 0:
                delay -= 1
            elif ticks <= 0:
                value, running = t, False
            else:
                count += 1
                value = f + trunc_div((t - f) * count, ticks)
                if count >= ticks:
                    value, running = t, False
        out.append(value)
    print(' '.join(map(str, out)))
)PY";

struct LightCase {
    int32_t from, to, ticks, delay;
};

}  // namespace

TEST(LightAnimationModel, IntensitiesTickByTickEqualThePythonModel) {
    // The cases cover rising and falling values, zero and negative tick counts, equal ends, a
    // negative start that never runs, and differences whose product with the count leaves 32 bits.
    // With 1000 ticks the step 12 / 1000 is still 0, so that light stays at 1.
    const LightCase cases[] = {{30, 7, 4, 2},  {0, 255, 3, 0},       {200, -100, 7, 1}, {5, 99, 0, 0},
                               {5, 99, -4, 2}, {0, INT32_MAX, 3, 0}, {10, 10, 5, 3},    {INT32_MAX, INT32_MIN, 6, 0},
                               {1, 2, 1000, 0}, {-5, 40, 3, 0}};
    // The longest case that finishes takes 8 ticks (1 of delay and 7 steps, or 3 and 5), so 12
    // also show the value at rest.
    constexpr int kTicks = 12;
    std::ostringstream input;
    for (const LightCase& c : cases) input << c.from << ' ' << c.to << ' ' << c.ticks << ' ' << c.delay << ' ' << kTicks << '\n';
    std::string modelOut;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kLightModel}, &modelOut, input.str()), 0);
    std::istringstream model(modelOut);

    // This is a plain TEST without the fixture, so the engine and the natives are set up here by
    // hand. The reporting native is not registered, which is why the scripts below call 266 with
    // result kind 0.
    NativeTest::reported.clear();
    ScriptInit();
    ScriptResetNatives();
    CSpriteManager sprites;
    ASSERT_TRUE(sprites.Init());
    RegisterWorldNatives(&sprites);
    auto* light = dynamic_cast<CMapObject*>(sprites.CreateBareObject(0x2, 0, 0, 0, 0, 0));
    ASSERT_NE(light, nullptr);
    // All cases use the same light, so 266 must also restart the count and the delay: the
    // 1000-tick case is still running when the last one begins.
    for (const LightCase& c : cases) {
        const std::string bytes = script_test::Assemble(
            "func T 0\n" + Call(266, {I(light->handle), I(c.from), I(c.to), I(c.ticks), I(c.delay)}, 0) + " RET 0\n");
        ScriptUnloadFile(0);
        ASSERT_EQ(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "light.so", 0), 0);
        ASSERT_NE(ScriptStart(nullptr, "T"), ScriptHandle{});
        // The script tick only starts the animation; the updates are then made directly on the
        // light, so the first recorded value is that of the first update.
        ScriptTickAll();
        std::string seen;
        for (int t = 0; t < kTicks; ++t) {
            light->Update();
            seen += (t ? " " : "") + std::to_string(light->lightIntensity);
        }
        std::string expected;
        std::getline(model, expected);
        EXPECT_EQ(seen, expected) << c.from << " -> " << c.to << " in " << c.ticks << " after " << c.delay;
    }
    ScriptShutdown();
    ScriptResetNatives();
    // The natives are detached from the manager before it goes out of scope with this test.
    RegisterWorldNatives(nullptr);
    ScriptResetNatives();
    sprites.DeleteAll();
}

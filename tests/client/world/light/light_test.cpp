// The light map: built-in stamps, clipping and saturation of AddLight, the darkening pass it
// records, a Python model of the stamp rules, the largest view and a golden frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/world/light/light.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/client/world/fixtures/golden.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kLayer = 3964;

class LightPass : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartRenderer(), 1); }
    void TearDown() override {
        ResetDrawList();
        ShutdownRenderer();
    }
};

// Stamp n's value at (column, row).
int StampAt(const CLight& l, int id, int column, int row) {
    const CLight::Stamp& s = l.Stamps().at(id);
    return s.bytes[static_cast<size_t>(row) * s.width + column];
}

TEST(Light, ConstructionAndBuiltInStamps) {
    CLight l;
    EXPECT_EQ(l.ambientLevel, 50);
    EXPECT_EQ(l.drawLayer, 0);
    EXPECT_EQ(l.gridWidth, 52);
    EXPECT_EQ(l.gridHeight, 40);
    EXPECT_EQ(l.Stride(), 122);
    EXPECT_EQ(l.Rows(), 80);
    ASSERT_EQ(l.Stamps().size(), 22u);
    for (int n = 1; n <= 22; ++n) {
        const CLight::Stamp& s = l.Stamps().at(n);
        EXPECT_EQ(s.width, 4 * n - 3);
        EXPECT_EQ(s.height, 2 * n - 1);
        EXPECT_EQ(StampAt(l, n, s.width / 2, s.height / 2), 255) << n;
        if (n >= 3) { EXPECT_LT(StampAt(l, n, 0, 0), 30) << n; }  // falls off to near 0 at the rim
    }
    EXPECT_EQ(l.Stamps().at(1).bytes, std::vector<uint8_t>{255});
    EXPECT_EQ(l.Stamps().at(2).bytes,
              (std::vector<uint8_t>{58, 94, 128, 94, 58, 116, 187, 255, 187, 116, 58, 94, 128, 94, 58}));
    const std::vector<uint8_t>& s3 = l.Stamps().at(3).bytes;
    EXPECT_EQ(std::vector<uint8_t>(s3.begin(), s3.begin() + 9), (std::vector<uint8_t>{8, 21, 47, 69, 76, 69, 47, 22, 5}));
    EXPECT_EQ(std::vector<uint8_t>(s3.begin() + 18, s3.begin() + 27),
              (std::vector<uint8_t>{76, 106, 164, 229, 255, 229, 164, 106, 66}));
    EXPECT_EQ(std::vector<uint8_t>(s3.begin() + 36, s3.end()), std::vector<uint8_t>(s3.begin(), s3.begin() + 9));
}

TEST(Light, ViewSizeGivesTheGrid) {
    CLight l;
    l.SetViewSize(1280, 720);
    EXPECT_EQ(l.gridWidth, 82);
    EXPECT_EQ(l.gridHeight, 47);
    EXPECT_EQ(l.Stride(), 122);
    l.SetViewSize(1920, 1248);
    EXPECT_EQ(l.gridWidth, 122);
    EXPECT_EQ(l.gridHeight, 80);
    EXPECT_EQ(l.Stride(), 123);  // one corner column beyond the grid
    EXPECT_EQ(l.Rows(), 81);
}

TEST(Light, StampTwoOnLevelEightSaturatesTheCentre) {
    CLight l;
    l.ambientLevel = 8;
    l.Clear();
    l.AddLight(10 * 16 + 8, 10 * 16 + 8, 2, 32);
    EXPECT_EQ(l.Cell(10, 10), 255);
    for (auto [c, r] : {std::pair{8, 9}, {12, 9}, {8, 11}, {12, 11}}) EXPECT_EQ(l.Cell(c, r), 66);
    EXPECT_EQ(l.Cell(7, 10), 8);
    EXPECT_EQ(l.Cell(13, 10), 8);
}

TEST(Light, StampClippedAtTheGridOrigin) {
    CLight l;
    l.ambientLevel = 0;
    l.Clear();
    l.AddLight(0, 0, 3, 32);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c) {
            const int expected = (c <= 4 && r <= 2) ? StampAt(l, 3, c + 4, r + 2) : 0;
            EXPECT_EQ(l.Cell(c, r), expected) << c << "," << r;
        }
}

// Held lights (the object pass) give the same map as lights stamped at once, in the same order
// (negative intensities do not commute with the clamp), with the grid of the moment each was
// added; a read of the map stamps them first; Clear drops what the frame before held.
TEST(Light, HeldLightsGiveTheSameMap) {
    const struct {
        int x, y, id, intensity;
    } lights[] = {{170, 170, 3, 40}, {200, 150, 2, -300}, {180, 160, 4, 90}, {5, 700, 5, 20}, {160, 160, 1, 200}};
    CLight direct, held;
    for (CLight* l : {&direct, &held}) {
        l->ambientLevel = 30;
        l->Clear();
    }
    held.HoldLights(true);
    for (const auto& a : lights) {
        direct.AddLight(a.x, a.y, a.id, a.intensity);
        held.AddLight(a.x, a.y, a.id, a.intensity);
    }
    EXPECT_EQ(held.Cell(10, 10), direct.Cell(10, 10));  // a read mid-pass stamps the held ones
    held.AddLight(170, 170, 3, 40);
    direct.AddLight(170, 170, 3, 40);
    held.HoldLights(false);
    for (int r = 0; r < direct.Rows(); ++r)
        for (int c = 0; c < direct.Stride(); ++c) ASSERT_EQ(held.Cell(c, r), direct.Cell(c, r)) << c << "," << r;
    held.HoldLights(true);
    held.AddLight(170, 170, 3, 40);
    held.Clear();
    held.HoldLights(false);
    EXPECT_EQ(held.Cell(10, 10), 30);
}

TEST(Light, HalfIntensityHalvesEveryValue) {
    CLight l;
    l.ambientLevel = 0;
    l.Clear();
    l.AddLight(5 * 16, 5 * 16, 2, 16);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(l.Cell(3 + c, 4 + r), StampAt(l, 2, c, r) >> 1);
}

TEST(Light, RefusedStampsAndTheDisabledMap) {
    CLight l;
    l.ambientLevel = 0;
    l.Clear();
    l.AddLight(100, 100, 0, 32);
    l.AddLight(100, 100, 23, 32);
    l.AddLight(100, 100, -1, 32);
    l.AddLight(-16 * 100, 100, 5, 32);
    l.AddLight(16 * 100, 100, 5, 32);
    for (int r = 0; r < l.gridHeight; ++r)
        for (int c = 0; c < l.gridWidth; ++c) ASSERT_EQ(l.Cell(c, r), 0);
    l.ambientLevel = 255;
    l.Clear();
    EXPECT_EQ(l.disabled, 1);
    l.AddLight(100, 100, 2, 32);
    EXPECT_EQ(l.Cell(6, 6), 255);
}

TEST_F(LightPass, AmbientFullRecordsNoPass) {
    CLight l;
    l.drawLayer = kLayer;
    l.ambientLevel = 255;
    l.Clear();
    l.Apply(100, 100);
    EXPECT_EQ(GetLayerCommand(kLayer, 0), nullptr);
}

TEST_F(LightPass, ApplyRecordsTheGridWithRemaindersOfTheOperandsSign) {
    struct Case {
        int x, y, cx, cy;
    };
    for (const Case& c : {Case{100, 37, 4 - 16, 5 - 16}, Case{-100, -37, -4 - 16, -5 - 16}, Case{32, 0, -16, -16}}) {
        CLight l;
        l.drawLayer = kLayer;
        l.SetViewSize(1280, 720);
        l.Clear();
        l.Apply(c.x, c.y);
        const DrawCommand* cmd = GetLayerCommand(kLayer, 0);
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->opcode & 0xFF, 34u);
        EXPECT_EQ(cmd->x, c.cx);
        EXPECT_EQ(cmd->y, c.cy);
        EXPECT_EQ(cmd->scaleX, 82);
        EXPECT_EQ(cmd->scaleY, 47);
        EXPECT_EQ(cmd->pitch, 122);
        EXPECT_EQ(cmd->frame, l.LightMap());
        ResetDrawList();
    }
}

// The largest screen: stamps at the right and bottom edges stay inside the map, the pass covers
// the whole view and its flush reads only the map (ASan).
TEST_F(LightPass, LargestViewTakesStampsAtItsEdges) {
    SetScreenSize(2048, 1600);
    CLight l;
    l.drawLayer = kLayer;
    l.SetViewSize(2048, 1600);
    EXPECT_EQ(l.gridWidth, 130);
    EXPECT_EQ(l.gridHeight, 102);
    l.ambientLevel = 30;
    l.Clear();
    for (int id = 1; id <= 22; ++id) {
        l.AddLight(2047, 1599, id, 32);
        l.AddLight(2047, id * 70, id, 32);
        l.AddLight(id * 90, 1599 + 16 * 2, id, 32);
    }
    EXPECT_GT(l.Cell(129, 101), 30);
    EXPECT_EQ(l.Cell(130, 101), 30);  // the corner column keeps the ambient level
    l.Apply(5, 7);
    const DrawCommand* cmd = GetLayerCommand(kLayer, 0);
    ASSERT_NE(cmd, nullptr);
    EXPECT_LE(cmd->x, 0);
    EXPECT_LE(cmd->y, 0);
    EXPECT_GE(cmd->x + 16 * cmd->scaleX, 2048);
    EXPECT_GE(cmd->y + 16 * cmd->scaleY, 1600);
    EXPECT_EQ(cmd->pitch, l.Stride());
    std::vector<uint16_t> frame(2048 * 1600, 0xFFFF);
    RenderToBuffer(frame.data(), 2048 * 2);
    EXPECT_NE(frame[0], 0xFFFF);  // darkened far from the stamps
    // Without stamps every corner of the view is darkened.
    l.Clear();
    l.Apply(0, 0);
    std::fill(frame.begin(), frame.end(), 0xFFFF);
    RenderToBuffer(frame.data(), 2048 * 2);
    for (size_t i : {size_t{0}, size_t{2047}, size_t{2048} * 1599, size_t{2048} * 1600 - 1}) EXPECT_NE(frame[i], 0xFFFF) << i;
}

// The Python model of the rules, fed the same calls: the stamps it uses are passed to it.
const char* kModel = R"PY(
import sys, json
d = json.load(sys.stdin)
stamps = {int(k): v for k, v in d["stamps"].items()}
gw, gh, stride = d["gw"], d["gh"], d["stride"]
grid = [0] * (stride * d["rows"])
disabled = False
def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q
for call in d["calls"]:
    if call[0] == "clear":
        grid = [d["ambient"]] * len(grid)
        disabled = d["ambient"] == 255
        continue
    _, x, y, sid, inten = call
    if disabled or sid <= 0 or sid > len(stamps) or sid not in stamps:
        continue
    w, h, b = stamps[sid]
    left = tdiv(x, 16) - w // 2
    top = tdiv(y, 16) - h // 2
    if left >= gw or top >= gh or left + w < 0 or top + h < 0:
        continue
    for r in range(h):
        for c in range(w):
            gx, gy = left + c, top + r
            if 0 <= gx < gw and 0 <= gy < gh:
                i = gy * stride + gx
                grid[i] = min(255, grid[i] + ((b[r * w + c] * inten) >> 5))
print(" ".join(str(v) for v in grid))
)PY";

TEST(Light, MapEqualsAPythonModelOfTheRules) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    CLight l;
    // Stamps whose bytes the test defines, beside the built-in stamps 1 and 2.
    std::mt19937 rng(99);
    for (int id = 3; id <= 22; ++id) {
        const int w = 1 + static_cast<int>(rng() % 9), h = 1 + static_cast<int>(rng() % 7);
        std::vector<uint8_t> bytes(static_cast<size_t>(w) * h);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        l.AddStamp(id, w, h, bytes.data());
    }
    l.SetViewSize(640, 480);
    l.ambientLevel = 20;
    std::ostringstream calls;
    calls << "[[\"clear\"]";
    l.Clear();
    for (int i = 0; i < 300; ++i) {
        const int x = static_cast<int>(rng() % 800) - 80, y = static_cast<int>(rng() % 640) - 80;
        const int id = static_cast<int>(rng() % 25) - 1, intensity = static_cast<int>(rng() % 40);
        l.AddLight(x, y, id, intensity);
        calls << ",[\"add\"," << x << "," << y << "," << id << "," << intensity << "]";
    }
    calls << "]";
    std::ostringstream in;
    in << "{\"gw\":" << l.gridWidth << ",\"gh\":" << l.gridHeight << ",\"stride\":" << l.Stride()
       << ",\"rows\":" << l.Rows() << ",\"ambient\":20,\"calls\":" << calls.str() << ",\"stamps\":{";
    bool first = true;
    for (const auto& [id, s] : l.Stamps()) {
        in << (first ? "" : ",") << "\"" << id << "\":[" << s.width << "," << s.height << ",[";
        for (size_t i = 0; i < s.bytes.size(); ++i) in << (i ? "," : "") << int(s.bytes[i]);
        in << "]]";
        first = false;
    }
    in << "}}";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kModel}, &out, in.str()), 0);
    std::istringstream values(out);
    std::vector<int> model;
    for (int v; values >> v;) model.push_back(v);
    ASSERT_EQ(model.size(), static_cast<size_t>(l.Stride()) * l.Rows());
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(l.LightMap()[i], model[i]) << "cell " << i;
}

TEST_F(LightPass, GoldenFrameOfThreeLights) {
    SetScreenSize(1280, 720);
    CLight l;
    l.drawLayer = kLayer;
    l.SetViewSize(1280, 720);
    l.ambientLevel = 50;
    l.Clear();
    l.AddLight(300, 250, 5, 32);
    l.AddLight(800, 400, 7, 24);
    l.AddLight(1100, 150, 3, 16);
    // A dark flat colour that the two light levels the ambient level dithers between map to the
    // same pixel, so only the pools show dither (and the expected picture stays small).
    FillRect(0, 0, 1280, 720, 0x2104, 1);
    l.Apply(8, 12);
    std::vector<uint16_t> frame(1280 * 720, 0);
    RenderToBuffer(frame.data(), 1280 * 2);
    EXPECT_TRUE(world_test::MatchesGolden("light_three_stamps", frame, 1280, 720));
}

}  // namespace

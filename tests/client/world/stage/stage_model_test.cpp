// FindFreeCellNear and IsLineFree against a Python model of their descriptions, over worldkit maps
// with walls, random flags, occupations, radii and 16.16 segments.
#include <gtest/gtest.h>
#include <json/json.h>

#include <random>
#include <string>

#include "client/world/map/stage.h"
#include "gfx/render/render_state.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/client/world/map/map_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::TempDir;

Json::Value StageModelRun(const Json::Value& query) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    std::string out;
    const std::string model = testing_support::SourceDir() + "/tests/client/world/stage/stage_model.py";
    EXPECT_EQ(testing_support::RunTool({"python3", model}, &out, Json::writeString(w, query)), 0);
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    EXPECT_TRUE(reader->parse(out.data(), out.data() + out.size(), &v, &errors)) << errors;
    return v;
}

class StageModelTest : public ::testing::TestWithParam<const char*> {
protected:
    // A worldkit grid map of the kind loaded into the stage, with random extra flag bits.
    void Open(int seed) {
        shell.screenWidth = 640, shell.screenHeight = 480;
        const std::string map = dir / "g.mpc";
        ASSERT_EQ(map_test::Worldkit({"grid", "--kind", GetParam(), "--size", "40x30", "--seed", std::to_string(seed),
                                      "-o", map}),
                  0);
        ASSERT_EQ(map_test::Worldkit({"tiles", testing_support::SourceDir() + "/tests/client/world/terrain/terrain64_tiles.desc",
                                      "-o", dir / "tiles"}),
                  0);
        ASSERT_TRUE(stage.LoadFiles(map.c_str(), (dir / "tiles/t64.icn").c_str(), nullptr, 1));
        rng.seed(static_cast<unsigned>(seed));
        for (int i = 0; i < 120; ++i) stage.SetCellFlags(Pick(0, 39), Pick(0, 29), 2, 0);
        for (int i = 0; i < 200; ++i) stage.SetOccupied(Pick(0, 40 * 32 - 1), Pick(0, 30 * 32 - 1), 1);
    }
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    Json::Value Grid() {
        Json::Value q;
        q["columns"] = stage.Columns();
        q["rows"] = stage.Rows();
        q["cell"] = stage.CellSize();
        for (int r = 0; r < stage.Rows(); ++r)
            for (int c = 0; c < stage.Columns(); ++c) {
                q["flags"].append(stage.GetCellFlags(c, r));
                q["occupied"].append(stage.IsOccupied(c, r) ? 1 : 0);
            }
        return q;
    }

    world_test::RecordingShell shell;
    TempDir dir;
    CStage stage;
    std::mt19937 rng;
};

TEST_P(StageModelTest, FindFreeCellNearEqualsTheModel) {
    for (int seed = 1; seed <= 3; ++seed) {
        Open(seed);
        Json::Value q = Grid();
        struct Query {
            int c, r, radius, mask;
        };
        std::vector<Query> queries;
        for (int i = 0; i < 300; ++i)
            queries.push_back({Pick(-3, 42), Pick(-3, 32), Pick(0, 6), Pick(0, 3)});
        queries.push_back({20, 15, 200, 3});
        queries.push_back({-30, -30, 120, 3});
        queries.push_back({70, 50, 95, 1});
        queries.push_back({-100, -100, 5, 0});
        for (const Query& k : queries) {
            Json::Value row;
            for (int v : {k.c, k.r, k.radius, k.mask}) row.append(v);
            q["free"].append(row);
        }
        Json::Value want = StageModelRun(q);
        ASSERT_EQ(want["free"].size(), queries.size());
        for (size_t i = 0; i < queries.size(); ++i) {
            int c = queries[i].c, r = queries[i].r;
            const bool found = stage.FindFreeCellNear(&c, &r, queries[i].radius, 0, queries[i].mask);
            const Json::Value& w = want["free"][static_cast<int>(i)];
            EXPECT_EQ(found, w[0].asInt() == 1) << i;
            if (found) {
                EXPECT_EQ(std::pair(c, r), std::pair(w[1].asInt(), w[2].asInt())) << i;
            }
        }
    }
}

TEST_P(StageModelTest, IsLineFreeEqualsTheModelAndPassesOnlyAllowedSteps) {
    for (int seed = 4; seed <= 6; ++seed) {
        Open(seed);
        Json::Value q = Grid();
        struct Segment {
            int32_t x0, y0, x1, y1;
            int mask;
        };
        std::vector<Segment> segments;
        auto coord = [&](int cells) {
            return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(-(1 << 16), int64_t{cells * 32} << 16)(rng));
        };
        for (int i = 0; i < 300; ++i) segments.push_back({coord(40), coord(30), coord(40), coord(30), Pick(0, 3)});
        // Axis-aligned, equal and extreme segments.
        segments.push_back({coord(40), 100 << 16, coord(40), 100 << 16, 1});
        segments.push_back({100 << 16, coord(30), 100 << 16, coord(30), 1});
        segments.push_back({50 << 16, 50 << 16, 50 << 16, 50 << 16, 3});
        segments.push_back({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0});
        segments.push_back({INT32_MAX, 0, INT32_MIN, 0, 0});
        for (const Segment& s : segments) {
            Json::Value row;
            for (int64_t v : {int64_t{s.x0}, int64_t{s.y0}, int64_t{s.x1}, int64_t{s.y1}, int64_t{s.mask}})
                row.append(static_cast<Json::Int64>(v));
            q["lines"].append(row);
        }
        Json::Value want = StageModelRun(q);
        ASSERT_EQ(want["lines"].size(), segments.size());
        int freeCount = 0, blockedCount = 0;
        for (size_t i = 0; i < segments.size(); ++i) {
            const Segment& s = segments[i];
            const int got = stage.IsLineFree(s.x0, s.y0, s.x1, s.y1, 0, s.mask);
            const Json::Value& w = want["lines"][static_cast<int>(i)];
            EXPECT_EQ(got, w[0].asInt()) << i;
            (got ? freeCount : blockedCount)++;
            if (!got) continue;
            const Json::Value& cells = w[1];
            for (Json::ArrayIndex k = 1; k < cells.size(); ++k) {
                const int c0 = cells[k - 1][0].asInt(), r0 = cells[k - 1][1].asInt();
                const int c1 = cells[k][0].asInt(), r1 = cells[k][1].asInt();
                EXPECT_EQ(stage.CanStep(c0, r0, c1 - c0, r1 - r0, 0, s.mask), 1) << i << " step " << k;
            }
        }
        EXPECT_GT(freeCount, 10);
        EXPECT_GT(blockedCount, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, StageModelTest, ::testing::Values("rooms", "maze", "random"));

}  // namespace

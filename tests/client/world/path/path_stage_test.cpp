// The walking path on the stage's own cell tests, over a table of random maps: the waypoints of
// smoothed and step-by-step paths, the straight-line tests and the occupation bits, each reduced
// to a digest and compared with the digest recorded for the same seeds. Any change in what the
// search or the stage answers (a faster flood or line walk must find the very same waypoints)
// shows as a different digest.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>

#include "client/world/map/stage.h"
#include "client/world/path/bpath.h"
#include "client/world/path/check_path.h"
#include "client/world/path/path_buffers.h"

namespace {

struct StagePathDigest {
    uint64_t h = 1469598103934665603ull;
    void Add(int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<uint64_t>(v >> (i * 8)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
};

struct StagePathMap {
    int columns, rows, blocked;
    unsigned seed;
    uint64_t paths, lines, occupation;
};

// A pixel coordinate in 16.16, now and then outside the map (left of or below it, or past it).
int32_t StagePathPixel(std::mt19937& rng, int extent) {
    const int pick = static_cast<int>(rng() % 16);
    int v = static_cast<int>(rng() % static_cast<unsigned>(extent));
    if (pick == 0) v = -static_cast<int>(rng() % 200) - 1;
    if (pick == 1) v = extent + static_cast<int>(rng() % 200);
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 16) + static_cast<int32_t>(rng() % 65536);
}

void StagePathDigests(const StagePathMap& m, uint64_t* paths, uint64_t* lines, uint64_t* occupation) {
    CStage stage;
    stage.CreateEmpty(m.columns * 32, m.rows * 32);
    std::mt19937 rng(m.seed);
    for (int i = 0; i < m.blocked; ++i) {
        // Walls of a few cells as well as single cells, with both mask bits in use.
        const int c = static_cast<int>(rng() % static_cast<unsigned>(m.columns)), r = static_cast<int>(rng() % static_cast<unsigned>(m.rows));
        const int length = static_cast<int>(rng() % 6) + 1, bit = rng() % 5 == 0 ? 2 : 1;
        const bool across = rng() % 2 == 0;
        for (int k = 0; k < length; ++k) stage.SetCellFlags(across ? c + k : c, across ? r : r + k, bit, 0);
    }
    SetCurrentCheckPath(&stage);
    const int width = m.columns * 32, height = m.rows * 32;
    StagePathDigest p, l, o;
    CBPath path;
    int found = 0, free = 0;
    for (int i = 0; i < 300; ++i) {
        const int32_t sx = StagePathPixel(rng, width), sy = StagePathPixel(rng, height);
        // Goals mostly within the flood window, some beyond it.
        const int reach = rng() % 8 == 0 ? 3000 : 900;
        const int32_t gx = sx + static_cast<int32_t>((static_cast<int>(rng() % static_cast<unsigned>(2 * reach)) - reach) * 65536);
        const int32_t gy = sy + static_cast<int32_t>((static_cast<int>(rng() % static_cast<unsigned>(2 * reach)) - reach) * 65536);
        const int placement = static_cast<int>(rng() % 2), mask = rng() % 3 == 0 ? 3 : 1;
        for (const bool smooth : {true, false}) {
            const int n = path.FindPath(sx, sy, gx, gy, smooth, placement, mask);
            p.Add(n);
            found += n > 1;
            for (const PathPoint& w : path.Waypoints()) {
                p.Add(w.x);
                p.Add(w.y);
            }
        }
        p.Add(path.CanReach(sx, sy, gx, gy, placement, mask) ? 1 : 0);
        const int line = stage.IsLineFree(sx, sy, gx, gy, placement, mask);
        free += line;
        l.Add(line);
        l.Add(stage.IsLineFree(gx, gy, sx, sy, placement, 1));
        l.Add(stage.PixelToCell(sx));
        l.Add(stage.PixelToCell(gy));
        const int x = sx >> 16, y = sy >> 16;
        if (rng() % 3 == 0)
            stage.ClearOccupied(x, y, 1);
        else
            stage.SetOccupied(x, y, 1);
        o.Add(stage.GetCellByte(x, y));
    }
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c) o.Add(stage.IsOccupied(c, r) ? 1 : 0);
    SetCurrentCheckPath(nullptr);
    // The table is only worth its digests when paths of several waypoints and both answers of
    // the line test occur.
    EXPECT_GT(found, 30) << m.seed;
    EXPECT_GT(free, 2) << m.seed;
    EXPECT_LT(free, 290) << m.seed;
    *paths = p.h, *lines = l.h, *occupation = o.h;
}

TEST(PathOnStage, WaypointsLinesAndOccupationMatchTheRecordedDigests) {
    InitPathBuffers();
    const StagePathMap maps[] = {
        {40, 30, 0, 1, 0x1f94dbe561498c11ull, 0xb057cef2f6618d7eull, 0x1d71c1530db0f783ull},
        {200, 200, 2000, 7, 0x01b83d81c06f8bacull, 0x16cce8b2d5b53879ull, 0x85cc54f0a24b3322ull},
        {121, 67, 500, 3, 0x4bc200ba68ea9617ull, 0x8d0222f579735899ull, 0xf6d5ad16b2c96e62ull},
        {64, 48, 220, 5, 0xc44bea8b607cbff1ull, 0x2e3f575bba9cdb35ull, 0x8dae914a598ff962ull},
        {9, 300, 120, 11, 0xf9f160f5a9761b29ull, 0x7370fb895cb8e766ull, 0x73cbb46fa3f33783ull},
    };
    for (const StagePathMap& m : maps) {
        uint64_t paths = 0, lines = 0, occupation = 0;
        StagePathDigests(m, &paths, &lines, &occupation);
        EXPECT_EQ(paths, m.paths) << m.seed;
        EXPECT_EQ(lines, m.lines) << m.seed;
        EXPECT_EQ(occupation, m.occupation) << m.seed;
    }
}

}  // namespace

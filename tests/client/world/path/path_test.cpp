// The walking path (flood, traces) and the A* search on plain grids, with networkx as the
// outside reference for path lengths.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/world/path/bpath.h"
#include "client/world/path/path_astar.h"
#include "client/world/path/path_buffers.h"
#include "tests/client/world/path/grid_check_path.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::TempDir;

// Installs the grid as the current stage's cell tests for the fixture's lifetime.
class PathGridTest : public ::testing::Test {
protected:
    void SetUp() override { InitPathBuffers(); }
    void TearDown() override { SetCurrentCheckPath(nullptr); }
    void Use(GridCheckPath& grid) { SetCurrentCheckPath(&grid); }
};

int PathFindCells(CBPath& path, int sc, int sr, int gc, int gr, bool smooth) {
    return path.FindPath(GridCheckPath::Centre(sc), GridCheckPath::Centre(sr), GridCheckPath::Centre(gc),
                         GridCheckPath::Centre(gr), smooth, 1, 3);
}

// The waypoint of a cell with placement 1.
PathPoint PathCellPoint(int c, int r) { return {(c * 32 + 16) << 16, (r * 32 + 15) << 16}; }

bool PathSamePoint(const PathPoint& a, const PathPoint& b) { return a.x == b.x && a.y == b.y; }

std::string PathGridToText(GridCheckPath& g) {
    std::ostringstream out;
    out << g.columns() << " " << g.rows() << "\n";
    for (int r = 0; r < g.rows(); ++r) {
        for (int c = 0; c < g.columns(); ++c) out << (g.Blocked(c, r, 1) ? 1 : 0) << " ";
        out << "\n";
    }
    return out.str();
}

// A walkable straight line between consecutive smoothed waypoints, starting at the start.
void ExpectSmoothChain(GridCheckPath& g, const CBPath& path, int32_t sx, int32_t sy) {
    int32_t x = sx, y = sy;
    for (auto it = path.Waypoints().rbegin(); it != path.Waypoints().rend(); ++it) {
        EXPECT_EQ(g.IsLineFree(it->x, it->y, x, y, 1, 3), 1);
        x = it->x;
        y = it->y;
    }
}

TEST_F(PathGridTest, WalkingPathEdgeCases) {
    GridCheckPath g(200, 100);
    g.Block(52, 50);
    g.Occupy(48, 50);
    Use(g);
    struct Case {
        const char* what;
        int gc, gr;
        bool smooth;
        int count;
    } cases[] = {
        {"goal on the start cell", 50, 50, true, 0},
        {"61 columns away", 111, 50, true, 0},
        {"34 rows away", 50, 84, true, 0},
        {"60 columns and 33 rows away", 110, 83, false, 60},
        {"blocked goal", 52, 50, true, 0},
        {"occupied goal", 48, 50, true, 0},
        {"neighbouring goal", 51, 51, true, 1},
        {"neighbouring goal, steps", 50, 49, false, 1},
        {"clear straight line", 50, 70, true, 1},
    };
    for (const Case& c : cases) {
        CBPath path;
        EXPECT_EQ(PathFindCells(path, 50, 50, c.gc, c.gr, c.smooth), c.count) << c.what;
        EXPECT_EQ(path.Waypoints().size(), static_cast<size_t>(c.count)) << c.what;
        if (c.count == 1) { EXPECT_TRUE(PathSamePoint(path.Waypoints().front(), PathCellPoint(c.gc, c.gr))) << c.what; }
    }
    SetCurrentCheckPath(nullptr);
    CBPath path;
    EXPECT_EQ(PathFindCells(path, 50, 50, 51, 50, true), 0) << "no stage";
    EXPECT_FALSE(path.CanReach(0, 0, 1 << 21, 0, 1, 3));
}

TEST_F(PathGridTest, QueueOperations) {
    CBPath path;
    int32_t x = 7, y = 8;
    EXPECT_EQ(path.PopNext(x, y), 0);
    EXPECT_EQ(x, 7);
    path.PushBack(1, 2);
    path.PushFront(3, 4);
    EXPECT_EQ(path.PopNext(x, y), 2);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(path.PopNext(x, y), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(path.Placement(), 1);
    EXPECT_EQ(path.BlockingMask(), 0);
}

TEST_F(PathGridTest, TraceTakesFloodOrderAndNeverCutsABlockedCorner) {
    // Goal (12, 11) from (10, 10): cells (11, 10) and (11, 11) both have distance 1; (+1, 0) comes
    // before (+1, +1) in flood order, so the step-by-step trace steps back onto (11, 11)?
    // From the goal the flood-order neighbours with distance 1 are (11, 11) [(-1, 0)] and
    // (11, 10) [(-1, -1)]: (-1, 0) comes first.
    GridCheckPath open(30, 30);
    Use(open);
    CBPath path;
    ASSERT_EQ(PathFindCells(path, 10, 10, 12, 11, false), 2);
    EXPECT_TRUE(PathSamePoint(path.Waypoints().back(), PathCellPoint(11, 11)));

    // Blocked corner: from (10, 10) to (12, 12) with (11, 12) blocked; the goal's first neighbour in
    // flood order with distance 1 is ... (11, 11) via (-1, -1); the step (11,11)->(12,12) needs
    // (11, 12) and (12, 11): refused, so the trace must take another cell.
    GridCheckPath corner(30, 30);
    corner.Block(11, 12);
    corner.Block(10, 11);
    Use(corner);
    CBPath steps;
    const int n = PathFindCells(steps, 10, 10, 12, 12, false);
    ASSERT_GT(n, 0);
    int c = 10, r = 10;
    for (auto it = steps.Waypoints().rbegin(); it != steps.Waypoints().rend(); ++it) {
        const int nc = corner.PixelToCell(it->x), nr = corner.PixelToCell(it->y);
        EXPECT_EQ(corner.CanStep(c, r, nc - c, nr - r, 1, 3), 1) << nc << "," << nr;
        c = nc;
        r = nr;
    }
    EXPECT_EQ(c, 12);
    EXPECT_EQ(r, 12);
}

TEST_F(PathGridTest, SmoothedPathAroundAWallStartsAtTheNearestVisibleRecordedCell) {
    GridCheckPath g(40, 40);
    for (int r = 5; r <= 15; ++r) g.Block(20, r);
    Use(g);
    CBPath path;
    const int n = PathFindCells(path, 15, 10, 25, 10, true);
    ASSERT_GE(n, 2);
    ExpectSmoothChain(g, path, GridCheckPath::Centre(15), GridCheckPath::Centre(10));
    EXPECT_TRUE(PathSamePoint(path.Waypoints().front(), PathCellPoint(25, 10)));
    // The back waypoint is visible from the start, and no recorded cell nearer the goal is.
    CBPath steps;
    ASSERT_GT(PathFindCells(steps, 15, 10, 25, 10, false), 0);
    const PathPoint first = path.Waypoints().back();
    bool seen = false;
    for (const PathPoint& p : steps.Waypoints()) {  // goal first
        if (PathSamePoint(p, first)) {
            seen = true;
            break;
        }
        EXPECT_EQ(g.IsLineFree(p.x, p.y, GridCheckPath::Centre(15), GridCheckPath::Centre(10), 1, 3), 0);
    }
    EXPECT_TRUE(seen);
}

TEST_F(PathGridTest, LongMazePathIsAChainOfFreeLines) {
    // A serpentine inside the window: walls every other row, open at alternating ends.
    GridCheckPath g(61, 34);
    for (int r = 1; r < 34; r += 2)
        for (int c = 0; c < 61; ++c)
            if ((r / 2) % 2 == 0 ? c != 60 : c != 0) g.Block(c, r);
    Use(g);
    CBPath steps;
    const int n = PathFindCells(steps, 0, 0, 0, 32, false);
    ASSERT_GT(n, 600);
    CBPath path;
    ASSERT_GT(PathFindCells(path, 0, 0, 0, 32, true), 0);
    ExpectSmoothChain(g, path, GridCheckPath::Centre(0), GridCheckPath::Centre(0));
    EXPECT_TRUE(PathSamePoint(path.Waypoints().front(), PathCellPoint(0, 32)));
}

TEST(PathAStar, DiagonalCornerTieOrderAndGoalListedTwice) {
    auto a = std::make_unique<CPathAStar>();
    TempDir dir;
    GridCheckPath g(10, 10);
    g.Block(5, 4);
    testing_support::WriteFile(dir / "g.txt", PathGridToText(g));
    ASSERT_TRUE(ReadPathGridFile(*a, (dir / "g.txt").c_str()));
    // Straight line walkable: the goal first, then the trace from the goal.
    const int n = a->Search(1, 1, 7, 1);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(a->GetPointX(0), 7);
    EXPECT_EQ(a->GetPointX(1), 7);
    EXPECT_EQ(a->GetPointX(2), 1);
    EXPECT_EQ(a->GetPointX(99), 0);
    EXPECT_FALSE(a->IsPointSkipped(-1));
    // Past the blocked corner (5, 4): from (4, 4)... a diagonal (4,5)->(5,4) is blocked anyway;
    // (4, 3) -> (5, 4)? blocked cell. Check (4,4)->(5,5) is never taken: its side (5, 4) is blocked.
    ASSERT_GT(a->Search(4, 4, 6, 6), 0);
    // Every consecutive pair of result cells closer than one step apart must not cross (5, 4).
    for (int i = 0; i + 1 < a->PointCount(); ++i) {
        EXPECT_TRUE(a->IsLineWalkable(a->GetPointX(i), a->GetPointY(i), a->GetPointX(i + 1), a->GetPointY(i + 1)));
    }
    EXPECT_FALSE(a->IsLineWalkable(4, 4, 5, 5));
    EXPECT_NE(a->Mark(5, 5), 0);
}

TEST(PathAStar, EqualSumsExpandInOpeningOrder) {
    auto a = std::make_unique<CPathAStar>();
    TempDir dir;
    GridCheckPath g(5, 5);
    testing_support::WriteFile(dir / "g.txt", PathGridToText(g));
    ASSERT_TRUE(ReadPathGridFile(*a, (dir / "g.txt").c_str()));
    // Goal (2, 3) from (2, 2): the first expansion opens (3,2) g100 h450, (1,2) g100 h450,
    // (2,1) g100 h600, (2,3) g100 h0. The goal is best; with the goal far the straight
    // neighbours (3,2) and (1,2) tie and (3, 2), opened first, is closed first.
    ASSERT_GT(a->Search(0, 2, 4, 2), 0);
    EXPECT_EQ(a->Mark(1, 2), 3);
    EXPECT_EQ(a->GetPointX(0), 4);
}

// One blocked cell between start and goal: the start's first expansion opens three straight
// neighbours with the same g + h (100 + 3 x 150). The older of equal sums is expanded first, and
// the goal keeps the parent that opened it first, so the side of the path shows which of the
// tied neighbours was expanded first: the first opened in direction order 0 (+1, 0), 1 (-1, 0),
// 2 (0, -1), 3 (0, +1) that can lead on. Expanding the newest first would take the other side.
struct PathTieCase {
    const char* name;
    int sc, sr, gc, gr, blockC, blockR;
    bool byColumn;  // the path's side shows in its columns (else in its rows)
    int side, otherSide;
};

const PathTieCase kPathTieCases[] = {
    // Ties (3,2) d0, (1,2) d1, (2,1) d2: (3,2) leads on.
    {"down past the block", 2, 2, 2, 4, 2, 3, true, 3, 1},
    // Ties (3,4) d0, (1,4) d1, (2,5) d3: (3,4) leads on.
    {"up past the block", 2, 4, 2, 2, 2, 3, true, 3, 1},
    // Ties (1,2) d1, (2,1) d2, (2,3) d3: (1,2) leads away, (2,1) leads on.
    {"right past the block", 2, 2, 4, 2, 3, 2, false, 1, 3},
    // Ties (5,2) d0, (4,1) d2, (4,3) d3: (5,2) leads away, (4,1) leads on.
    {"left past the block", 4, 2, 2, 2, 3, 2, false, 1, 3},
};

TEST(PathAStar, EqualSumsExpandTheOlderFirst) {
    for (const PathTieCase& t : kPathTieCases) {
        SCOPED_TRACE(t.name);
        auto a = std::make_unique<CPathAStar>();
        TempDir dir;
        GridCheckPath g(7, 7);
        g.Block(t.blockC, t.blockR);
        testing_support::WriteFile(dir / "g.txt", PathGridToText(g));
        ASSERT_TRUE(ReadPathGridFile(*a, (dir / "g.txt").c_str()));
        const int n = a->Search(t.sc, t.sr, t.gc, t.gr);
        ASSERT_GT(n, 2);
        EXPECT_EQ(a->GetPointX(0), t.gc);
        EXPECT_EQ(a->GetPointY(0), t.gr);
        EXPECT_EQ(a->GetPointX(n - 1), t.sc);
        EXPECT_EQ(a->GetPointY(n - 1), t.sr);
        bool onSide = false;
        for (int i = 0; i < n; ++i) {
            const int v = t.byColumn ? a->GetPointX(i) : a->GetPointY(i);
            onSide = onSide || v == t.side;
            EXPECT_NE(v, t.otherSide) << "point " << i;
        }
        EXPECT_TRUE(onSide);
    }
}

TEST(PathAStar, WrappedSearchNumberMatchesAFreshObject) {
    auto a = std::make_unique<CPathAStar>();
    auto fresh = std::make_unique<CPathAStar>();
    TempDir dir;
    GridCheckPath g(40, 40);
    for (int r = 0; r < 35; ++r) g.Block(20, r);
    testing_support::WriteFile(dir / "g.txt", PathGridToText(g));
    ASSERT_TRUE(ReadPathGridFile(*a, (dir / "g.txt").c_str()));
    ASSERT_TRUE(ReadPathGridFile(*fresh, (dir / "g.txt").c_str()));
    const int want = fresh->Search(5, 5, 35, 5);
    ASSERT_GT(want, 0);
    a->SetSearchNumberForTest(29996);
    a->Search(35, 5, 5, 5);  // number 29997, explores the same cells
    for (int i = 0; i < 3; ++i) a->Search(1, 1, 2, 1);
    EXPECT_EQ(a->SearchNumber(), 30000);
    a->Search(1, 1, 2, 1);  // wraps
    EXPECT_EQ(a->SearchNumber(), 1);
    a->SetSearchNumberForTest(29996);  // the explored cells' number comes round again
    EXPECT_EQ(a->Search(5, 5, 35, 5), want);
    for (int i = 0; i < want; ++i) {
        EXPECT_EQ(a->GetPointX(i), fresh->GetPointX(i));
        EXPECT_EQ(a->GetPointY(i), fresh->GetPointY(i));
        EXPECT_EQ(a->IsPointSkipped(i), fresh->IsPointSkipped(i));
    }
}

TEST(PathAStar, ReadPathGridFileRefusesBadFiles) {
    TempDir dir;
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"501 10\n", false}, {"-1 5\n", false}, {"3 2\n0 0 0\n0 0\n", false}, {"0 5\n", false},
                 {"", false}, {"3 2\n0 1 0\n0 0 0\n", true}};
    for (const Case& c : cases) {
        auto a = std::make_unique<CPathAStar>();
        testing_support::WriteFile(dir / "g.txt", c.text);
        EXPECT_EQ(ReadPathGridFile(*a, (dir / "g.txt").c_str()), c.ok) << c.text;
        EXPECT_EQ(a->Columns(), c.ok ? 3 : 500) << c.text;
        if (c.ok) {
            EXPECT_FALSE(a->IsWalkable(1, 0));
            EXPECT_TRUE(a->IsWalkable(1, 1));
            EXPECT_FALSE(a->IsWalkable(3, 1));
        }
    }
    auto a = std::make_unique<CPathAStar>();
    EXPECT_FALSE(ReadPathGridFile(*a, (dir / "missing.txt").c_str()));
}

// networkx on worldkit grids.
TEST_F(PathGridTest, LengthsMatchNetworkx) {
    if (!testing_support::HavePythonModule("networkx")) GTEST_SKIP() << "python3-networkx missing";
    TempDir dir;
    struct Kind {
        const char* kind;
        const char* density;
        const char* size;
    } kinds[] = {{"random", "0.1", "150x90"}, {"random", "0.25", "150x90"}, {"random", "0.4", "150x90"},
                 {"maze", "0", "151x91"}, {"rooms", "0", "150x90"}};
    double worst = 1.0;
    for (const Kind& k : kinds) {
        const std::string txt = dir / "g.txt";
        ASSERT_EQ(testing_support::RunTool({"python3", testing_support::SourceDir() + "/tools/worldkit/worldkit.py",
                                            "grid", "--kind", k.kind, "--size", k.size, "--density", k.density,
                                            "--seed", "7", "-o", dir / "g.mpc", "--text", txt}),
                  0);
        GridCheckPath g(1, 1);
        ASSERT_TRUE(GridCheckPath::FromText(testing_support::ReadFile(txt), g));
        Use(g);
        auto a = std::make_unique<CPathAStar>();
        ASSERT_TRUE(ReadPathGridFile(*a, txt.c_str()));
        // Starts on open cells, goals spread over the window and the map.
        uint32_t seed = 12345;
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
        };
        struct Query {
            bool flood;
            int sc, sr, gc, gr;
        };
        std::vector<Query> queries;
        std::string input = txt + "\n";
        for (int s = 0; s < 2; ++s) {
            int sc, sr;
            do {
                sc = next(g.columns());
                sr = next(g.rows());
            } while (g.Blocked(sc, sr, 1));
            for (int q = 0; q < 20; ++q) {
                int gc, gr;
                do {
                    gc = sc - 60 + next(121);
                    gr = sr - 33 + next(67);
                } while (!g.Inside(gc, gr) || g.Blocked(gc, gr, 1) || (gc == sc && gr == sr));
                queries.push_back({true, sc, sr, gc, gr});
                int ac, ar;
                do {
                    ac = next(g.columns());
                    ar = next(g.rows());
                } while (g.Blocked(ac, ar, 1) || (ac == sc && ar == sr));
                queries.push_back({false, sc, sr, ac, ar});
            }
        }
        for (const Query& q : queries)
            input += std::string(q.flood ? "flood " : "astar ") + std::to_string(q.sc) + " " + std::to_string(q.sr) +
                     " " + std::to_string(q.gc) + " " + std::to_string(q.gr) + "\n";
        std::string out;
        ASSERT_EQ(testing_support::RunTool({"python3", testing_support::SourceDir() +
                                                           "/tests/client/world/path/path_reference.py"},
                                           &out, input),
                  0);
        std::istringstream lines(out);
        for (const Query& q : queries) {
            long want = -2;
            lines >> want;
            if (q.flood) {
                CBPath steps, smooth;
                const int n = PathFindCells(steps, q.sc, q.sr, q.gc, q.gr, false);
                EXPECT_EQ(n, want < 0 ? 0 : want) << k.kind << " " << q.sc << "," << q.sr << " -> " << q.gc << "," << q.gr;
                EXPECT_EQ(steps.CanReach(GridCheckPath::Centre(q.sc), GridCheckPath::Centre(q.sr),
                                         GridCheckPath::Centre(q.gc), GridCheckPath::Centre(q.gr), 1, 3),
                          want >= 0);
                const int m = PathFindCells(smooth, q.sc, q.sr, q.gc, q.gr, true);
                EXPECT_EQ(m > 0, want > 0);
                ExpectSmoothChain(g, smooth, GridCheckPath::Centre(q.sc), GridCheckPath::Centre(q.sr));
            } else {
                const int n = a->Search(q.sc, q.sr, q.gc, q.gr);
                // The caps may give up and a trace of more than 500 points stops short of the
                // start; the bench counts how often. Only whole paths are costed.
                if (!a->Found() || a->GetPointX(n - 1) != q.sc || a->GetPointY(n - 1) != q.sr) continue;
                ASSERT_GE(want, 0);
                // Cost of the traced path: from the start (last point) to the goal (first traced).
                const int first = n >= 2 && a->GetPointX(0) == a->GetPointX(1) && a->GetPointY(0) == a->GetPointY(1) ? 1 : 0;
                long cost = 0;
                for (int i = n - 1; i > first; --i) {
                    const int dc = std::abs(a->GetPointX(i) - a->GetPointX(i - 1));
                    const int dr = std::abs(a->GetPointY(i) - a->GetPointY(i - 1));
                    cost += 140L * std::min(dc, dr) + 100L * (std::max(dc, dr) - std::min(dc, dr));
                }
                EXPECT_GE(cost, want);
                if (want > 0) worst = std::max(worst, static_cast<double>(cost) / want);
                int last = n - 1;
                for (int i = n - 2; i >= 0; --i) {
                    if (a->IsPointSkipped(i)) continue;
                    EXPECT_TRUE(a->IsLineWalkable(a->GetPointX(last), a->GetPointY(last), a->GetPointX(i), a->GetPointY(i)));
                    last = i;
                }
            }
        }
    }
    RecordProperty("worst_astar_cost_ratio", std::to_string(worst));
    std::printf("worst A* cost ratio against networkx: %.3f\n", worst);
}

}  // namespace

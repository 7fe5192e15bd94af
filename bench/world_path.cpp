// The walking path's flood beside a textbook breadth-first search (std::deque, same window, same
// step rule), and the A* search beside a textbook A* (binary heap, 100 / 140 costs, octile
// heuristic, no caps) on 500 x 500 maps, on the same grids and start and goal pairs. Counters:
// "x textbook" time ratios, cost ratio of the A* over the optimum (mean and worst) and the
// number of searches each gives up on.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <queue>
#include <string>
#include <vector>
#include <unistd.h>

#include "client/world/path/bpath.h"
#include "client/world/path/path_astar.h"
#include "client/world/path/path_buffers.h"
#include "tests/client/world/path/grid_check_path.h"

namespace {

// Generates grids with start and goal pairs from a seeded generator and runs the client's searches
// and the textbook ones over them. Each benchmark builds a grid on first use per map and keeps it,
// so its variants see the same cells and pairs. The flood reads the grid through a global check
// path that has to be set before the search, while the A* object loads the same cells from a
// temporary text file. After its timed loop the A* benchmark goes over the pairs once more to
// compare path costs with the textbook result.
struct BenchGrid {
    GridCheckPath grid{1, 1};
    std::unique_ptr<CPathAStar> astar = std::make_unique<CPathAStar>();
    std::vector<std::array<int, 4>> pairs;
};

uint32_t benchSeed = 99;
// Needs n above zero and returns 0 to n - 1. The low 8 bits are dropped because they repeat
// quickly in this kind of generator. From seed 15 the next state is 3667839132, shifted 14327496,
// so BenchNext(100) gives 96.
int BenchNext(int n) {
    benchSeed = benchSeed * 1103515245u + 12345u;
    return static_cast<int>((benchSeed >> 8) % static_cast<uint32_t>(n));
}

// kind 0: random obstacles at the density; 1: a lattice of corridors (walls every other row and
// column with random gaps); 2: a perfect maze (depth-first on the odd cells, one corridor
// between any two cells, so far pairs have long winding paths).
BenchGrid& MakeBenchGrid(int columns, int rows, int kind, int densityPercent, bool far) {
    // Holds the grids by pointer, so references handed out stay valid when the vector grows.
    static std::vector<std::unique_ptr<BenchGrid>> made;
    auto g = std::make_unique<BenchGrid>();
    g->grid = GridCheckPath(columns, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (kind == 0 && BenchNext(100) < densityPercent) g->grid.Block(c, r);
            // Cells with two even coordinates stay open and those with two odd ones are blocked;
            // the cells between are open with a chance of 60 in 100. So (0,0) is open, (1,1) is
            // blocked and (1,0) is decided by a draw.
            if (kind == 1 && (r % 2 == 1 || c % 2 == 1) && !(r % 2 == 1 && c % 2 == 1 ? false : BenchNext(100) < 60))
                g->grid.Block(c, r);
            if (kind == 2) g->grid.Block(c, r);
        }
    if (kind == 2) {
        // Cells (2i, 2j) are rooms; carving opens the wall cell between two rooms.
        const int rc = (columns + 1) / 2, rr = (rows + 1) / 2;
        std::vector<uint8_t> seen(static_cast<size_t>(rc) * rr, 0);
        std::vector<std::pair<int, int>> stack{{0, 0}};
        seen[0] = 1;
        g->grid.Flags(0, 0) = 0;
        static const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        while (!stack.empty()) {
            const auto [x, y] = stack.back();
            int options[4], n = 0;
            for (int d = 0; d < 4; ++d) {
                const int nx = x + dirs[d][0], ny = y + dirs[d][1];
                if (nx >= 0 && ny >= 0 && nx < rc && ny < rr && !seen[static_cast<size_t>(ny) * rc + nx]) options[n++] = d;
            }
            // A dead end: step back to the previous room. The stack only empties once each room
            // has been reached, and a room is opened from one neighbour only, so no loops arise.
            if (n == 0) {
                stack.pop_back();
                continue;
            }
            const int d = options[BenchNext(n)];
            const int nx = x + dirs[d][0], ny = y + dirs[d][1];
            seen[static_cast<size_t>(ny) * rc + nx] = 1;
            // From room (3,2) to the right this opens the wall cell (7,4), and the next line opens
            // the room cell (8,4).
            g->grid.Flags(x * 2 + dirs[d][0], y * 2 + dirs[d][1]) = 0;
            g->grid.Flags(nx * 2, ny * 2) = 0;
            stack.push_back({nx, ny});
        }
    }
    std::string text = std::to_string(columns) + " " + std::to_string(rows) + "\n";
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) text += g->grid.Blocked(c, r, 1) ? "1 " : "0 ";
    // mkstemp overwrites the six X characters in place, so the array must be writable and then
    // holds the real name.
    char name[] = "/tmp/world_path_bench_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
        (void)!write(fd, text.data(), text.size());
        close(fd);
        ReadPathGridFile(*g->astar, name);
        unlink(name);
    }
    // Pairs are drawn until 64 have two different open ends, so the grid needs at least two open
    // cells. Whether a route joins them is not checked.
    while (g->pairs.size() < 64) {
        const int sc = BenchNext(columns), sr = BenchNext(rows);
        // Near goals lie within 60 columns and 33 rows of the start, cut off at the map's edge:
        // start column 10 with a draw of 0 gives -50, so 0.
        const int gc = far ? BenchNext(columns) : std::clamp(sc - 60 + BenchNext(121), 0, columns - 1);
        const int gr = far ? BenchNext(rows) : std::clamp(sr - 33 + BenchNext(67), 0, rows - 1);
        if (g->grid.Blocked(sc, sr, 1) || g->grid.Blocked(gc, gr, 1) || (sc == gc && sr == gr)) continue;
        g->pairs.push_back({sc, sr, gc, gr});
    }
    made.push_back(std::move(g));
    return *made.back();
}

// Searches in offsets from the start (a, b) and returns the number of steps to (c, d), or 0 when
// the window holds no route. Cells are reached in order of distance, so the first arrival at the
// goal is already the shortest.
int TextbookBfs(GridCheckPath& g, int a, int b, int c, int d) {
    static std::vector<uint16_t> dist(kFloodCells);
    std::fill(dist.begin(), dist.end(), kFloodUnset);
    std::deque<std::pair<int, int>> q;
    q.push_back({0, 0});
    dist[FloodIndex(0, 0)] = 0;
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop_front();
        for (int k = 0; k < 8; ++k) {
            const int nx = x + kFloodOrderDx[k], ny = y + kFloodOrderDy[k];
            if (std::abs(nx) > kFloodHalfColumns || std::abs(ny) > kFloodHalfRows) continue;
            if (dist[FloodIndex(nx, ny)] != kFloodUnset) continue;
            if (g.CanStep(a + x, b + y, kFloodOrderDx[k], kFloodOrderDy[k], 1, 3) != 1) continue;
            dist[FloodIndex(nx, ny)] = static_cast<uint16_t>(dist[FloodIndex(x, y)] + 1);
            if (a + nx == c && b + ny == d) return dist[FloodIndex(nx, ny)];
            q.push_back({nx, ny});
        }
    }
    return 0;
}

// Returns the cheapest cost, or -1 when the goal cannot be reached.
long TextbookAStar(GridCheckPath& g, int sc, int sr, int gc, int gr) {
    const int cols = g.columns(), rows = g.rows();
    static std::vector<int> best;
    best.assign(static_cast<size_t>(cols) * rows, -1);
    using Item = std::pair<long, int>;  // f, cell
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    static std::vector<long> gcost;
    gcost.assign(static_cast<size_t>(cols) * rows, -1);
    // For 5 columns and 2 rows this gives 500 + 80 = 580, the same as two diagonal and three
    // straight steps. It does not exceed the real cost, so the goal's cost is final when it is
    // popped.
    auto h = [&](int c, int r) {
        const int dc = std::abs(c - gc), dr = std::abs(r - gr);
        return 100L * std::max(dc, dr) + 40L * std::min(dc, dr);
    };
    gcost[static_cast<size_t>(sr) * cols + sc] = 0;
    open.push({h(sc, sr), sr * cols + sc});
    while (!open.empty()) {
        auto [f, cell] = open.top();
        open.pop();
        const int c = cell % cols, r = cell / cols;
        const long gv = gcost[static_cast<size_t>(cell)];
        // An improved cell is pushed again while its old entry stays in the heap; the old f no
        // longer matches the current cost and is skipped here.
        if (f != gv + h(c, r)) continue;
        if (c == gc && r == gr) return gv;
        for (int k = 0; k < 8; ++k) {
            const int dx = kAStarDirDx[k], dy = kAStarDirDy[k];
            if (g.CanStep(c, r, dx, dy, 1, 3) != 1) continue;
            const int nc = c + dx, nr = r + dy;
            const long ng = gv + (dx && dy ? 140 : 100);
            long& slot = gcost[static_cast<size_t>(nr) * cols + nc];
            if (slot >= 0 && slot <= ng) continue;
            slot = ng;
            open.push({ng + h(nc, nr), nr * cols + nc});
        }
    }
    return -1;
}

// The last point must be the start; otherwise, or with no path, the result is -1. A segment may
// span several cells: 5 columns and 2 rows cost 2 * 140 + 3 * 100 = 580.
long AStarPathCost(const CPathAStar& a, int sc, int sr) {
    const int n = a.PointCount();
    if (!const_cast<CPathAStar&>(a).Found() || n == 0 || a.GetPointX(n - 1) != sc || a.GetPointY(n - 1) != sr) return -1;
    long cost = 0;
    for (int i = n - 1; i > 0; --i) {
        const int dc = std::abs(a.GetPointX(i) - a.GetPointX(i - 1)), dr = std::abs(a.GetPointY(i) - a.GetPointY(i - 1));
        cost += 140L * std::min(dc, dr) + 100L * (std::max(dc, dr) - std::min(dc, dr));
    }
    return cost;
}

void BM_Flood(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));  // 0 steps, 1 smoothed, 2 textbook
    static BenchGrid* grids[5] = {};
    const int map = static_cast<int>(state.range(1));  // 10, 25, 40: random density; 0: lattice; 1: maze
    const int slot = map == 10 ? 0 : map == 25 ? 1 : map == 40 ? 2 : map == 0 ? 3 : 4;
    // Matters only when the grid is built below; seeding per map makes the grid the same whichever
    // runs come first.
    benchSeed = 5 + map;
    if (!grids[slot]) grids[slot] = &MakeBenchGrid(300, 200, map == 0 ? 1 : map == 1 ? 2 : 0, map, false);
    BenchGrid& g = *grids[slot];
    InitPathBuffers();
    // FindPath takes no grid, so it gets this one through the global pointer, cleared again after
    // the loop.
    SetCurrentCheckPath(&g.grid);
    CBPath path;
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = g.pairs[i++ % g.pairs.size()];
        if (which == 2)
            benchmark::DoNotOptimize(TextbookBfs(g.grid, p[0], p[1], p[2], p[3]));
        else
            benchmark::DoNotOptimize(path.FindPath(GridCheckPath::Centre(p[0]), GridCheckPath::Centre(p[1]),
                                                   GridCheckPath::Centre(p[2]), GridCheckPath::Centre(p[3]), which == 1, 1, 3));
    }
    SetCurrentCheckPath(nullptr);
}
BENCHMARK(BM_Flood)->ArgNames({"kind", "map"})->ArgsProduct({{0, 1, 2}, {10, 25, 40, 0, 1}});

void BM_AStar(benchmark::State& state) {
    const bool textbook = state.range(0) == 1;
    const int map = static_cast<int>(state.range(1));  // 10, 25, 40: random density; 0: lattice; 1: maze
    static BenchGrid* grids[5] = {};
    const int slot = map == 10 ? 0 : map == 25 ? 1 : map == 40 ? 2 : map == 0 ? 3 : 4;
    benchSeed = 11 + map;
    if (!grids[slot]) grids[slot] = &MakeBenchGrid(500, 500, map == 0 ? 1 : map == 1 ? 2 : 0, map, true);
    BenchGrid& g = *grids[slot];
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = g.pairs[i++ % g.pairs.size()];
        if (textbook)
            benchmark::DoNotOptimize(TextbookAStar(g.grid, p[0], p[1], p[2], p[3]));
        else
            benchmark::DoNotOptimize(g.astar->Search(p[0], p[1], p[2], p[3]));
    }
    // Quality over the pairs, once.
    double sum = 0, worst = 0;
    int costed = 0, gaveUp = 0, unreachable = 0;
    for (const auto& p : g.pairs) {
        const long opt = TextbookAStar(g.grid, p[0], p[1], p[2], p[3]);
        // Pairs without a route are set aside first, so gave_up counts only searches that missed
        // an existing one.
        if (opt < 0) {
            ++unreachable;
            continue;
        }
        g.astar->Search(p[0], p[1], p[2], p[3]);
        const long cost = AStarPathCost(*g.astar, p[0], p[1]);
        if (cost < 0) {
            ++gaveUp;
            continue;
        }
        const double ratio = opt > 0 ? static_cast<double>(cost) / opt : 1.0;
        sum += ratio;
        worst = std::max(worst, ratio);
        ++costed;
    }
    state.counters["cost_ratio_mean"] = costed ? sum / costed : 0;
    state.counters["cost_ratio_worst"] = worst;
    // The quality pass runs the client's A* in both variants, so the textbook rows show its cost
    // ratios too; only this counter is zeroed there.
    state.counters["gave_up"] = textbook ? 0 : gaveUp;
    state.counters["unreachable"] = unreachable;
    state.counters["pairs"] = static_cast<double>(g.pairs.size());
}
BENCHMARK(BM_AStar)->ArgNames({"textbook", "map"})->ArgsProduct({{0, 1}, {10, 25, 40, 0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

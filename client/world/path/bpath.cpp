// Walking path: flood fill in the shared window, step-by-step and smoothed traces.
#include "client/world/path/bpath.h"

#include <cstddef>
#include <vector>

#include "client/world/path/check_path.h"
#include "client/world/path/path_buffers.h"

namespace {
// The window has 121 x 67 = 8107 cells and the distance falls by one each round, so a trace over a
// finished flood ends well below this cap.
constexpr int kSmoothRounds = 30000;
// Entry d of both arrays forms one step. Straight steps come before diagonals, and among equally
// short routes the first match in this order wins.
constexpr int kOrderDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kOrderDy[8] = {0, 1, 0, -1, 1, 1, -1, -1};
}  // namespace

const int kFloodOrderDx[8] = {kOrderDx[0], kOrderDx[1], kOrderDx[2], kOrderDx[3], kOrderDx[4], kOrderDx[5], kOrderDx[6], kOrderDx[7]};
const int kFloodOrderDy[8] = {kOrderDy[0], kOrderDy[1], kOrderDy[2], kOrderDy[3], kOrderDy[4], kOrderDy[5], kOrderDy[6], kOrderDy[7]};

// The shift to 16.16 goes through uint32_t because shifting a negative signed value left is
// undefined before C++20. Pixel 100 becomes 6553600.
PathPoint CBPath::CellPoint(int column, int row) const {
    ICheckPath* check = CurrentCheckPath();
    return {static_cast<int32_t>(static_cast<uint32_t>(check->CellToPixelMin(column, placement_)) << 16),
            static_cast<int32_t>(static_cast<uint32_t>(check->CellToPixelMax(row, placement_)) << 16)};
}

// Breadth-first search with a ring queue of offsets from the start cell. The distances stay in the
// shared window for the trace, which must run before another flood overwrites them. A goal equal
// to the start is never reported, so callers reject it first.
bool CBPath::Flood(int a, int b, int gx, int gy) {
    ICheckPath* check = CurrentCheckPath();
    FloodQueueEntry* queue = FloodQueue();
    uint16_t* distance = FloodDistances();
    if (!check || !queue || !distance) return false;
    ClearFloodDistances();
    queue[0] = {0, 0};
    int head = 0, tail = 1;
    distance[kFloodCentre] = 0;
    for (int round = 0; round < kFloodCells; ++round) {
        // An empty queue means that all cells reachable inside the window were expanded without
        // meeting the goal.
        if (head == tail) return false;
        const FloodQueueEntry cur = queue[head];
        head = head + 1 >= kFloodCells ? 0 : head + 1;
        const int at = FloodIndex(cur.dx, cur.dy);
        const uint16_t h = distance[at];
        // A cell away from the window's rim has all eight neighbours inside it.
        const bool inner = cur.dx > -kFloodHalfColumns && cur.dx < kFloodHalfColumns && cur.dy > -kFloodHalfRows && cur.dy < kFloodHalfRows;
        // Unrolled, so that each step's offsets are constants.
#pragma GCC unroll 8
        for (int d = 0; d < 8; ++d) {
            const int nx = cur.dx + kOrderDx[d], ny = cur.dy + kOrderDy[d];
            if (!inner && (nx < -kFloodHalfColumns || nx > kFloodHalfColumns || ny < -kFloodHalfRows || ny > kFloodHalfRows)) continue;
            uint16_t& next = distance[at + kOrderDx[d] + kOrderDy[d] * kFloodColumns];
            // The first visit comes over the fewest steps, so a later one must not replace it.
            // This also queues a cell at most once.
            if (next != kFloodUnset) continue;
            if (check->CanStep(a + cur.dx, b + cur.dy, kOrderDx[d], kOrderDy[d], placement_, mask_) != 1) continue;
            next = static_cast<uint16_t>(h + 1);
            queue[tail] = {nx, ny};
            tail = tail + 1 >= kFloodCells ? 0 : tail + 1;
            // A full ring has head equal to tail just like an empty one, so the two could not be
            // told apart from here on.
            if (tail == head) return false;
            // Stopping on discovery is enough: the goal's distance is already written, and the
            // trace needs only smaller ones.
            if (nx == gx && ny == gy) return true;
        }
    }
    return false;
}

// x and y change only on success. A reached cell was entered from a neighbour one step nearer the
// start, so a match exists while the map still gives the answers it gave the flood.
bool CBPath::StepBack(int a, int b, int& x, int& y, int e) {
    ICheckPath* check = CurrentCheckPath();
    const uint16_t* distance = FloodDistances();
    if (!distance) return false;
    for (int d = 0; d < 8; ++d) {
        const int nx = x + kFloodOrderDx[d], ny = y + kFloodOrderDy[d];
        if (nx < -kFloodHalfColumns || nx > kFloodHalfColumns || ny < -kFloodHalfRows || ny > kFloodHalfRows) continue;
        if (distance[FloodIndex(nx, ny)] != e - 1) continue;
        // The flood only ever took allowed steps; a trace that cut a blocked corner would not.
        if (check->CanStep(a + nx, b + ny, x - nx, y - ny, placement_, mask_) != 1) continue;
        x = nx;
        y = ny;
        return true;
    }
    return false;
}

// Walks from the goal to the start and appends each cell, so the first step ends up at the back,
// where PopNext takes it. With distance 3 it stores the goal, then the cells at distance 2 and 1;
// the start cell is left out.
void CBPath::TraceSteps(int a, int b, int gx, int gy) {
    int x = gx, y = gy;
    int e = GetFloodDistance(FloodIndex(x, y));
    while (e != 0) {
        const int cx = x, cy = y;
        if (!StepBack(a, b, x, y, e)) {
            // A partial trace would not connect to the start, so it is dropped and FindPath
            // returns 0.
            waypoints_.clear();
            return;
        }
        waypoints_.push_back(CellPoint(a + cx, b + cy));
        --e;
    }
}

void CBPath::TraceSmoothed(int a, int b, int gx, int gy) {
    ICheckPath* check = CurrentCheckPath();
    int x = gx, y = gy;
    int e = GetFloodDistance(FloodIndex(x, y));
    // The whole trace back to the start is recorded (at most the window's cell count), so the
    // first waypoint is always a cell the start can see.
    std::vector<PathPoint> cells;
    cells.reserve(static_cast<size_t>(e > 0 ? e : 1));
    int rounds = 0;
    while (e != 0) {
        if (++rounds > kSmoothRounds) {
            waypoints_.clear();
            return;
        }
        // These points hold map cells, not pixels. Index 0 is the goal and the last index is the
        // cell next to the start.
        cells.push_back({a + x, b + y});
        if (!StepBack(a, b, x, y, e)) {
            waypoints_.clear();
            return;
        }
        --e;
    }
    if (cells.size() <= 1) {
        const PathPoint goal = CellPoint(a + gx, b + gy);
        waypoints_.push_back(goal);
        return;
    }
    // The first line is tested from the exact start pixel, not from its cell's point.
    PathPoint current{startX_, startY_};
    size_t n = cells.size();
    while (n > 0) {
        // The fallback is the next cell of the trace, so each round advances by at least one cell
        // even when no line is free.
        size_t j = n - 1;
        PathPoint chosen = CellPoint(cells[j].x, cells[j].y);
        // Scanning from the goal end finds the farthest cell in a straight line from the current
        // point.
        for (size_t i = 0; i < n; ++i) {
            const PathPoint p = CellPoint(cells[i].x, cells[i].y);
            if (check->IsLineFree(p.x, p.y, current.x, current.y, placement_, mask_) == 1) {
                j = i;
                chosen = p;
                break;
            }
        }
        waypoints_.push_front(chosen);
        current = chosen;
        // Drops the chosen cell and those before it. With 5 cells, choosing index 2 leaves 0 and
        // 1; choosing 0 then ends the loop at the goal.
        n = j;
    }
}

int CBPath::FindPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, bool smooth, int placement, int mask) {
    ICheckPath* check = CurrentCheckPath();
    if (!check) return 0;
    waypoints_.clear();
    placement_ = placement;
    mask_ = mask;
    startX_ = startX;
    startY_ = startY;
    const int a = check->PixelToCell(startX), b = check->PixelToCell(startY);
    const int c = check->PixelToCell(goalX), d = check->PixelToCell(goalY);
    if (check->IsCellFree(c, d, placement, mask, 1) != 1) return 0;
    if (a == c && b == d) return 0;
    // The 64-bit difference cannot overflow, so the window test below also holds for far apart
    // cells.
    const int64_t gx = static_cast<int64_t>(c) - a, gy = static_cast<int64_t>(d) - b;
    if (gx > kFloodHalfColumns || gx < -kFloodHalfColumns || gy > kFloodHalfRows || gy < -kFloodHalfRows) return 0;
    if (!Flood(a, b, static_cast<int>(gx), static_cast<int>(gy))) return 0;
    if (smooth)
        TraceSmoothed(a, b, static_cast<int>(gx), static_cast<int>(gy));
    else
        TraceSteps(a, b, static_cast<int>(gx), static_cast<int>(gy));
    return static_cast<int>(waypoints_.size());
}

// Leaves the waypoints alone but replaces the stored placement and mask and overwrites the shared
// distances. A goal in the start's own cell answers false.
bool CBPath::CanReach(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, int placement, int mask) {
    ICheckPath* check = CurrentCheckPath();
    if (!check) return false;
    placement_ = placement;
    mask_ = mask;
    const int a = check->PixelToCell(startX), b = check->PixelToCell(startY);
    const int c = check->PixelToCell(goalX), d = check->PixelToCell(goalY);
    if (check->IsCellFree(c, d, placement, mask, 1) != 1) return false;
    if (a == c && b == d) return false;
    const int64_t gx = static_cast<int64_t>(c) - a, gy = static_cast<int64_t>(d) - b;
    if (gx > kFloodHalfColumns || gx < -kFloodHalfColumns || gy > kFloodHalfRows || gy < -kFloodHalfRows) return false;
    return Flood(a, b, static_cast<int>(gx), static_cast<int>(gy));
}

// A result of 1 means that the point just taken was the last one.
int CBPath::PopNext(int32_t& x, int32_t& y) {
    const int count = static_cast<int>(waypoints_.size());
    if (count == 0) return 0;
    x = waypoints_.back().x;
    y = waypoints_.back().y;
    waypoints_.pop_back();
    return count;
}

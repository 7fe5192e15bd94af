// A* search with a sorted fixed open list, a mark grid and a search number that tells the
// node records of the current search from stale ones.
#include "client/world/path/path_astar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "client/world/map/map_data.h"
#include "engine/timing/engine_math.h"

// Indices 0 to 3 are straight and 4 to 7 diagonal. ExpandBest picks the step cost and Search the
// step length by this split, so the order must keep it.
const int kAStarDirDx[8] = {1, -1, 0, 0, 1, -1, 1, -1};
const int kAStarDirDy[8] = {0, 0, -1, 1, -1, -1, 1, 1};

namespace {
constexpr int kStraightCost = 100;
constexpr int kDiagonalCost = 140;
// Exceeds the cost of a straight step, so the search leans towards the goal and may settle for a
// route that is not the cheapest.
constexpr int kHeuristicWeight = 150;
constexpr int kLineSteps = 1000;
}  // namespace

// make_unique zeroes both arrays, and cost 0 means walkable, so the grid starts without obstacles.
CPathFind::CPathFind()
    : cost_(std::make_unique<int32_t[]>(kPathGridCells)), marks_(std::make_unique<int32_t[]>(kPathGridCells)) {}

CPathFind::~CPathFind() = default;

int CPathFind::Search(int, int, int, int) { return 0; }

// Besides values loaded from a grid file, a search writes 1 for blocked by the stage, 2 for
// opened, 3 for expanded, 4 for the goal when reached and 6 to 9 along the found path.
int32_t CPathFind::Mark(int column, int row) const {
    if (column < 0 || column >= kPathGridSide || row < 0 || row >= kPathGridSide) return 0;
    return marks_[GridIndex(column, row)];
}

// Outside the grid this answers 0, the same as a walkable cell, so the result alone does not prove
// that a cell can be entered.
int32_t CPathFind::Cost(int column, int row) const {
    if (column < 0 || column >= kPathGridSide || row < 0 || row >= kPathGridSide) return 0;
    return cost_[GridIndex(column, row)];
}

CPathAStar::CPathAStar() : nodes_(std::make_unique<Node[]>(kPathGridCells)) {
    // Column and row are set once here, and searches rely on them without writing them again.
    for (int r = 0; r < kPathGridSide; ++r)
        for (int c = 0; c < kPathGridSide; ++c) nodes_[GridIndex(c, r)] = Node{c, r, 0, 0, 0, 0, 0, nullptr, 0};
}

CPathAStar::~CPathAStar() = default;

// Keeps only the pointer, so the rows must outlive the searches that use them. Null rows switch
// IsWalkable back to the cost grid and leave the grid size as it was.
void CPathAStar::SetMap(const MapCell* const* rows, int columns, int rows_count) {
    stageRows_ = rows;
    stageColumns_ = rows ? columns : 0;
    stageRows_Count_ = rows ? rows_count : 0;
    // The node and mark arrays hold 500 x 500 cells; a larger stage is searched in that corner.
    if (rows) {
        columns_ = columns < 0 ? 0 : (columns > kPathGridSide ? kPathGridSide : columns);
        rows_ = rows_count < 0 ? 0 : (rows_count > kPathGridSide ? kPathGridSide : rows_count);
    }
}

// With a stage, a cell is blocked by any flag bit in mask_; without one, by a nonzero cost. The
// stage branch also marks blocked cells, so mere line tests leave marks too.
bool CPathAStar::IsWalkable(int column, int row) {
    if (!InGrid(column, row)) return false;
    if (stageRows_) {
        if (column >= stageColumns_ || row >= stageRows_Count_ || !stageRows_[row]) return false;
        if (stageRows_[row][column].flags & mask_) {
            SetMark(column, row, 1);
            return false;
        }
        return true;
    }
    return cost_[GridIndex(column, row)] == 0;
}

// rx and ry are the distances still to go; the longer axis moves one cell per step and the other
// by the slope. From (0,0) to (4,2) it visits (1,1), (2,1), (3,2) and (4,2). The start cell is not
// tested, and a line of zero length is free.
bool CPathAStar::IsLineWalkable(int c0, int r0, int c1, int r1) {
    const float dx = static_cast<float>(std::abs(c1 - c0)), dy = static_cast<float>(std::abs(r1 - r0));
    float rx = dx, ry = dy;
    const int sx = c1 >= c0 ? 1 : -1, sy = r1 >= r0 ? 1 : -1;
    const float dyPerDx = dx != 0 ? dy / dx : 0, dxPerDy = dy != 0 ? dx / dy : 0;
    int lastC = c0, lastR = r0;
    for (int step = 0; (rx > 0 || ry > 0) && step < kLineSteps; ++step) {
        if (rx > ry) {
            rx -= 1;
            if (ry > 0) ry -= dyPerDx;
        } else {
            ry -= 1;
            if (rx > 0) rx -= dxPerDy;
        }
        // Rounding in the slope can overshoot, and a negative remainder would put the cell past
        // the end.
        if (rx < 0) rx = 0;
        if (ry < 0) ry = 0;
        const float tx = dx - rx, ty = dy - ry;
        const int ix = static_cast<int>(tx - std::floor(tx) >= 0.5f ? std::ceil(tx) : std::floor(tx));
        const int iy = static_cast<int>(ty - std::floor(ty) >= 0.5f ? std::ceil(ty) : std::floor(ty));
        const int c = c0 + sx * ix, r = r0 + sy * iy;
        if (!IsWalkable(c, r)) return false;
        // A diagonal move needs both side cells free, the same rule ExpandBest applies, so a line
        // cannot cut a corner.
        if (c != lastC && r != lastR && (!IsWalkable(c, lastR) || !IsWalkable(lastC, r))) return false;
        lastC = c;
        lastR = r;
    }
    return rx == 0 && ry == 0;
}

void CPathAStar::OpenNode(int column, int row, int cost, Node* parent, int direction) {
    if (!InGrid(column, row)) return;
    Node& n = nodes_[GridIndex(column, row)];
    if (n.search == searchNumber_ && n.open) {
        if (parent && n.g > parent->g) n.g = parent->g + cost;
        return;
    }
    // An expanded cell is never opened again within the same search.
    if (n.search == searchNumber_ && n.closed) return;
    if (!IsWalkable(column, row)) return;
    if (openCount_ >= kAStarOpenMax) return;
    // The stamp makes this record part of the current search; until then its flags and costs are
    // leftovers.
    n.search = searchNumber_;
    n.open = 1;
    n.closed = 0;
    if (parent) {
        n.g = parent->g + cost;
        // A goal 3 columns and 2 rows away gives 5 * 150 = 750.
        n.h = (std::abs(goalColumn_ - column) + std::abs(goalRow_ - row)) * kHeuristicWeight;
    } else {
        n.g = n.h = 0;
    }
    n.direction = direction;
    n.parent = parent;
    const int f = n.g + n.h;
    // Inserts before the first entry with a larger f, so equal ones keep their order of arrival. A
    // new 500 in 300, 500, 800 goes to index 2.
    int at = 0;
    while (at < openCount_ && open_[at]->g + open_[at]->h <= f) ++at;
    for (int i = openCount_; i > at; --i) open_[i] = open_[i - 1];
    open_[at] = &n;
    ++openCount_;
    SetMark(column, row, 2);
}

// Needs a non-empty open list. The goal counts as found when it is taken from the front, not when
// it is first opened.
void CPathAStar::ExpandBest() {
    Node* best = open_[0];
    best->open = 0;
    best->closed = 1;
    ++expansions_;
    SetMark(best->column, best->row, 3);
    if (best->column == goalColumn_ && best->row == goalRow_) {
        SetMark(best->column, best->row, 4);
        found_ = true;
        return;
    }
    // The front entry is removed before the neighbours are opened, because OpenNode inserts into
    // the same array.
    for (int i = 1; i < openCount_; ++i) open_[i - 1] = open_[i];
    --openCount_;
    const int c = best->column, r = best->row;
    for (int d = 0; d < 4; ++d) OpenNode(c + kAStarDirDx[d], r + kAStarDirDy[d], kStraightCost, best, d);
    for (int d = 4; d < 8; ++d) {
        const int nc = c + kAStarDirDx[d], nr = r + kAStarDirDy[d];
        if (IsWalkable(nc, r) && IsWalkable(c, nr)) OpenNode(nc, nr, kDiagonalCost, best, d);
    }
}

int CPathAStar::Search(int startColumn, int startRow, int goalColumn, int goalRow) {
    if (++searchNumber_ > kAStarSearchNumberMax) {
        // Numbers would repeat: a node last touched one cycle earlier would count as part of
        // this search. Forget every node once per cycle and go on from 1.
        for (int i = 0; i < kPathGridCells; ++i) nodes_[i].search = 0;
        searchNumber_ = 1;
    }
    count_ = 0;
    found_ = false;
    openCount_ = 0;
    expansions_ = 0;
    startColumn_ = startColumn;
    startRow_ = startRow;
    goalColumn_ = goalColumn;
    goalRow_ = goalRow;
    // A free direct line stores the goal as the first point, so the result is at least 1 even if
    // the search below fails. The search still runs and adds its points after it.
    if (IsLineWalkable(startColumn, startRow, goalColumn, goalRow)) {
        resultColumn_[0] = goalColumn;
        resultRow_[0] = goalRow;
        resultSkip_[0] = 0;
        count_ = 1;
    }
    // The null parent ends the walk back from the goal. A blocked start is not opened, so the loop
    // below does not run.
    OpenNode(startColumn, startRow, 0, nullptr, 0);
    while (openCount_ > 0 && openCount_ < kAStarOpenLimit && !found_ && expansions_ < kAStarExpansionLimit) ExpandBest();
    if (found_) {
        float x = 0;
        int f = -1;
        for (Node* n = &nodes_[GridIndex(goalColumn, goalRow)]; n && count_ < kPathResultMax; n = n->parent) {
            // A node's direction is the step that entered it, so a change marks a corner. Long
            // runs also get a point once x passes 30: after 31 straight steps or 22 diagonal ones
            // (22 * 1.4 = 30.8).
            if (!n->parent || n->direction != f || x > 30) {
                const bool isGoal = n->column == goalColumn && n->row == goalRow;
                SetMark(n->column, n->row, isGoal ? 9 : (x > 30 ? 7 : 8));
                resultColumn_[count_] = n->column;
                resultRow_[count_] = n->row;
                resultSkip_[count_] = 0;
                ++count_;
                f = n->direction;
                x = 0;
            } else if (x > 5) {
                SetMark(n->column, n->row, 6);
            }
            x += f >= 4 ? 1.4f : 1.0f;
        }
        // Goes from the start end towards the goal and links each kept point to the one nearest
        // the goal that is at most 6 columns and 5 rows away (36 < 38, 25 < 30) over a free line.
        // Points between are only flagged: they stay in the arrays and in the returned count, so
        // readers must check resultSkip_.
        for (int k = count_ - 1; k >= 0; --k) {
            if (resultSkip_[k] == 1) continue;
            for (int m = 0; m <= k - 2; ++m) {
                const int dc = resultColumn_[k] - resultColumn_[m], dr = resultRow_[k] - resultRow_[m];
                if (dc * dc < 38 && dr * dr < 30 &&
                    IsLineWalkable(resultColumn_[k], resultRow_[k], resultColumn_[m], resultRow_[m])) {
                    for (int s = m + 1; s < k; ++s) resultSkip_[s] = 1;
                    break;
                }
            }
        }
    }
    return count_;
}

// Expects the column and row counts, then the values row by row. They are read into a temporary
// first, so a short or malformed file leaves the finder unchanged.
bool ReadPathGridFile(CPathFind& finder, const char* fileName) {
    FILE* file = std::fopen(fileName, "r");
    if (!file) {
        DebugPrint("open file error\n");
        return false;
    }
    int columns = 0, rows = 0;
    bool ok = std::fscanf(file, "%d %d", &columns, &rows) == 2 && columns >= 1 && columns <= kPathGridSide &&
              rows >= 1 && rows <= kPathGridSide;
    std::vector<int32_t> values;
    if (ok) {
        values.resize(static_cast<size_t>(columns) * rows);
        for (auto& v : values) {
            int value = 0;
            if (std::fscanf(file, "%d", &value) != 1) {
                ok = false;
                break;
            }
            v = value;
        }
    }
    std::fclose(file);
    if (!ok) return false;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // The file is packed at its own width: with 4 columns, cell (1,2) is value 2 * 4 + 1 =
            // 9. Grid cells beyond the file's size keep their old contents.
            const int32_t v = values[static_cast<size_t>(r) * columns + c];
            finder.cost_[CPathFind::GridIndex(c, r)] = v;
            finder.marks_[CPathFind::GridIndex(c, r)] = v;
        }
    finder.columns_ = columns;
    finder.rows_ = rows;
    return true;
}

// Character movement: the per-tick update, walking along the path at the character's speed,
// paths to a point and the free cell next to a target from which to act.
#include <algorithm>
#include <cmath>

#include "client/world/chars/char_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/fixed_convert.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/engine.h"
#include "engine/script/script.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kWalkMask = 3;
constexpr int kStuckCheckTicks = 600;
constexpr int kFreeCellRadius = 10;
constexpr int64_t kFarDistance = 0x7FFF0000;

// The own character's stuck check counts down process-wide.
int g_stuckCountdown = kStuckCheckTicks;

// The current stage when it has cells to convert pixels into (a failed load has cell size 0).
CStage* CellStage() {
    CStage* s = GetCurrentStage();
    return s && s->CellSize() > 0 ? s : nullptr;
}

}  // namespace

void ResetCharWalkState() { g_stuckCountdown = kStuckCheckTicks; }

int32_t CCharObject::WalkStepSpeed() const {
    const int32_t speed = ToFixed16(static_cast<double>(walkSpeed) * 4.0 / 100.0 * static_cast<double>(speedFactor));
    // Zero, negative and NaN speeds would never reach the waypoint: the slowest step instead.
    return speed > 0 ? speed : 1;
}

void CCharObject::Update() {
    StepPath();
    StepMountAction();
    CStage* stage = GetCurrentStage();
    if (stage) {
        const CStage::CellSpot old = stage->SpotAt(x >> 16, y >> 16);
        old.Vacate(occupation);
        // Most ticks end on the same cell: its layer is fetched while the sprite moves.
        if (old.cell) __builtin_prefetch(old.cell);
    }
    CNetObject::Update();
    // The new cell is found once for its occupation bit and its layer.
    CStage::CellSpot spot;
    if (stage) {
        spot = stage->SpotAt(x >> 16, y >> 16);
        spot.Occupy(occupation);
    }
    // Without a running timer the pass over the slots would change nothing. A timer's callback
    // may move the character: the layer is then the one under its new place.
    if (FreeCount() < Capacity()) {
        Tick();
        if (stage) spot = stage->SpotAt(x >> 16, y >> 16);
    }
    if (!parent && stage) {
        // Setting the same layer again changes nothing unless children take it over too.
        const int layer = spot.Layer();
        if (layer != layerValue || !children.empty()) SetLayer(layer);
    }
    if (manager && handle != 0 && manager->mainPlayer == handle) manager->spaceValue = layerValue;
    if (headTextCountdown > 0) --headTextCountdown;
    if (stateWord1 & kState1Trail) {
        if (trailCounter <= 0) {
            ++trailCounter;
        } else {
            if (pairC == 1 || pairC == 2)
                if (StageLink* link = GetStageLink()) link->LeaveTrailMark(pairC, x >> 16, y >> 16);
            trailCounter = 1;
        }
    }
}

bool CCharObject::BeginStep(int32_t wx, int32_t wy) {
    const int32_t speed = WalkStepSpeed();
    moveSpeed = speed;
    // The first step never passes the waypoint: a step longer than the way left is cut to it,
    // so the sprite's arrival test still sees the waypoint reached.
    const double dx = static_cast<double>(wx) - x, dy = static_cast<double>(wy) - y;
    const double way = std::ceil(std::sqrt(dx * dx + dy * dy));
    const int32_t step = way < speed ? std::max<int32_t>(1, SaturateToInt32(way)) : speed;
    if (!MoveTo(wx, wy, step)) return false;
    PlayRun();
    return true;
}

void CCharObject::StepPath() {
    if (moveSpeed != 0) {
        if (updateFlags & kUpdateMoving) return;
        int32_t wx = 0, wy = 0;
        if (PopNext(wx, wy) == 0) {
            StopMove(true);
            ZeroActionCountdown();
            pendingKind = 0;
            return;
        }
        BeginStep(wx, wy);
        return;
    }
    if (!manager || handle == 0 || manager->mainPlayer != handle) return;
    if (--g_stuckCountdown >= 0) return;
    g_stuckCountdown = kStuckCheckTicks;
    CStage* stage = GetCurrentStage();
    if (!stage) return;
    const int px = x >> 16, py = y >> 16;
    if (!stage->IsCellFree(static_cast<int>(FloorDivide(px, 32)), static_cast<int>(FloorDivide(py, 32)), PlacementValue(),
                           kWalkMask, 0))
        ScriptStart(nullptr, "R010", {px, py, 0});
}

int CCharObject::FindPathTo(int px, int py) {
    CStage* stage = CellStage();
    if (!stage) return 0;
    const int c = stage->CellSize();
    const int ox = x >> 16, oy = y >> 16;
    stage->ClearOccupied(ox, oy, occupation);
    int64_t gx = px, gy = py;
    int column = static_cast<int>(std::clamp<int64_t>(FloorDivide(px, c), INT32_MIN, INT32_MAX));
    int row = static_cast<int>(std::clamp<int64_t>(FloorDivide(py, c), INT32_MIN, INT32_MAX));
    if (!stage->IsCellFree(column, row, PlacementValue(), kWalkMask, 1) &&
        stage->FindFreeCellNear(&column, &row, kFreeCellRadius, PlacementValue(), kWalkMask)) {
        gx = stage->CellToPixelMin(column, PlacementValue());
        gy = stage->CellToPixelMax(row, PlacementValue());
    }
    const int n = FindPath(x, y, PixelToFixed(gx), PixelToFixed(gy), true, PlacementValue(), kWalkMask);
    stage->SetOccupied(ox, oy, occupation);
    return n;
}

bool CCharObject::StartNextStep() {
    int32_t wx = 0, wy = 0;
    if (PopNext(wx, wy) == 0) return false;
    return BeginStep(wx, wy);
}

void CCharObject::WalkToPoint(int px, int py) {
    if (FindPathTo(px, py) > 0) StartNextStep();
}

void CCharObject::WalkToPointThenAct(int px, int py) {
    WalkToPoint(px, py);
    SetPendingCell(px, py);
}

void CCharObject::SetPendingCell(int px, int py) {
    pendingKind = 1;
    pendingCellX = px;
    pendingCellY = py;
}

void CCharObject::StopMove(bool refresh) {
    moveSpeed = 0;
    if (refresh) ResetToWait();
    ClearPath();
    vx = vy = vz = 0;
    stepsPerTick = 0;
    // A stopped sprite no longer heads for its move target (else the next walk would wait for it).
    updateFlags &= ~static_cast<uint32_t>(kUpdateMoving);
}

void CCharObject::StopAndReport() {
    if (moveSpeed != 0) StopMove(true);
    if (!reportFacing) return;
    if (StageLink* link = GetStageLink())
        link->SendCommand7(CharDirectionOf(facing, currentFrame ? currentFrame->frameCount : 0).index);
}

bool CCharObject::FindApproachCell(int* px, int* py, int targetSize, int range, bool random) {
    if (!px || !py) return false;
    // One value is drawn on every call with random set.
    const int drawn = random ? Random() : 0;
    CStage* stage = CellStage();
    if (!stage) return false;
    const int64_t c = stage->CellSize();
    auto mod = [c](int64_t v) { return v - FloorDivide(v, c) * c; };
    // 1. Snap to the cell grid and the cell centre line.
    const int64_t sx = *px - mod(*px) + ((PlacementValue() & 1) ? c / 2 - 1 : 0);
    const int64_t sy = int64_t{*py} + c / 2 - mod(*py) - 1;
    *px = static_cast<int>(std::clamp<int64_t>(sx, INT32_MIN, INT32_MAX));
    *py = static_cast<int>(std::clamp<int64_t>(sy, INT32_MIN, INT32_MAX));
    // 2. The search rectangle.
    const int64_t own = CellSpan(), b = targetSize, a = range;
    const int64_t o = (own + 1) / 2;
    const int64_t l = c * o + (own % 2 == 0 ? c : 0);
    const int64_t t = c * (b / 2 - (b % 2 == 0 ? 1 : 0));
    const int64_t u = c * (a - 1);
    const int64_t left = sx - c * (a + b / 2 + o - 1), right = sx + t + l + u;
    const int64_t top = sy + u + c * o + c * (b / 2), bottom = sy - t - l - u;
    if (right < left || top < bottom) return false;
    // 4. The random pick: the k-th usable position or the last number.
    const int64_t w = ((right + top - bottom - left - c) * 2 + 4) / c;
    const int64_t k = w >= 1 ? drawn % w : 0;
    // 3. Only border positions inside the grid can be usable; the others are skipped.
    const int ox = x >> 16, oy = y >> 16;
    stage->ClearOccupied(ox, oy, occupation);
    const int64_t rows = (top - bottom) / c, columns = (right - left) / c;
    const int64_t topRow = FloorDivide(top, c), leftColumn = FloorDivide(left, c);
    const int64_t firstK = std::max<int64_t>(0, topRow - (stage->Rows() - 1)), lastK = std::min(rows, topRow);
    const int64_t firstJ = std::max<int64_t>(0, -leftColumn), lastJ = std::min<int64_t>(columns, stage->Columns() - 1 - leftColumn);
    int64_t number = 0, bestDistance = kFarDistance;
    bool taken = false;
    int64_t takenX = 0, takenY = 0;
    auto visit = [&](int64_t kk, int64_t jj) {
        const int64_t cx = left + jj * c, cy = top - kk * c;
        if (!stage->IsCellFree(static_cast<int>(leftColumn + jj), static_cast<int>(topRow - kk), PlacementValue(), kWalkMask, 1))
            return false;
        if (random) {
            if (w < 1 || number == k || number == w - 1) {
                taken = true, takenX = cx, takenY = cy;
                return true;
            }
            ++number;
            return false;
        }
        const int64_t d = (cx - ox) * (cx - ox) + (cy - oy) * (cy - oy);
        if (d < bestDistance) bestDistance = d, taken = true, takenX = cx, takenY = cy;
        return false;
    };
    bool done = false;
    for (int64_t kk = firstK; kk <= lastK && !done && firstJ <= lastJ; ++kk) {
        if (kk == 0 || kk == rows) {
            for (int64_t jj = firstJ; jj <= lastJ && !done; ++jj) done = visit(kk, jj);
        } else {
            if (firstJ == 0) done = visit(kk, 0);
            if (!done && lastJ == columns && columns != 0) done = visit(kk, columns);
        }
    }
    stage->SetOccupied(ox, oy, occupation);
    if (!taken) return false;
    *px = static_cast<int>(takenX);
    *py = static_cast<int>(takenY);
    return true;
}

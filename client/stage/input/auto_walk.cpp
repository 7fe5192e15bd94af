// The automatic walk: the path over the stage's cell grid, handed to the walking script "R010"
// a few waypoints at a time, with the stuck check and its retries.
#include <cstdlib>

#include "client/stage/stage_proc.h"
#include "client/world/chars/player_object.h"
#include "client/world/map/stage.h"
#include "client/world/path/path_astar.h"
#include "client/world/script/world_natives.h"
#include "engine/script/script.h"

namespace {
// Walks the own character along a grid path, one step per call. The first call searches the path
// and turns it into pixel waypoints. Later calls compare the character's cell with the last
// waypoint handed out, and start a new leg once it is reached. Progress lives in `walking` between
// calls, so a changed target is not looked at until that state is reset.
constexpr int kAutoWalking = 0, kNoPath = 2, kStopped = 3, kArrived = 5, kStuck = 6;
constexpr int kStuckStepLimit = 5;
constexpr int kRetriesBeforeStuck = 2;
constexpr int kMaxLegPoints = 5;
constexpr int64_t kLegReachX = 1200, kLegReachY = 1000;

// Rounds down for negative pixels too: with size 32, pixel -1 gives cell -1, where plain division
// would give 0.
int64_t CellOfPixel(int64_t v, int64_t size) { return v >= 0 ? v / size : -((-v + size - 1) / size); }
}  // namespace

int CStageProc::AutoWalkStep(int targetColumn, int targetRow, int mode) {
    auto* own = dynamic_cast<CPlayerObject*>(OwnCharacter());
    if (!own || mode == 1 || !stage || stage->CellSize() <= 0) {
        walking.Reset();
        return kStopped;
    }
    const int64_t cs = stage->CellSize();
    const int64_t ownX = own->x >> 16, ownY = own->y >> 16;
    const int64_t ownColumn = CellOfPixel(ownX, cs), ownRow = CellOfPixel(ownY, cs);
    if (!walking.active) {
        walking.Reset();
        if (autoWalk) autoWalk->Search(int(ownColumn), int(ownRow), targetColumn, targetRow);
        if (autoWalk && autoWalk->Found()) {
            // The path's points are taken from the last index to the first, and each becomes its
            // cell's centre: column 10 with 32-pixel cells gives x 336.
            for (int i = autoWalk->PointCount() - 1; i >= 0; --i)
                if (!autoWalk->IsPointSkipped(i))
                    walking.waypoints.push_back({int32_t(autoWalk->GetPointX(i) * cs + cs / 2),
                                                 int32_t(autoWalk->GetPointY(i) * cs + cs / 2)});
        }
        walking.active = true;
        walking.lastColumn = ownColumn;
        walking.lastRow = ownRow;
    }
    if (walking.waypoints.empty()) {
        own->StopMove(true);
        walking.Reset();
        return kNoPath;
    }
    if (walking.next > walking.waypoints.size()) return kArrived;
    if (walking.begun) {
        // Counts calls, not time: the sixth call in a row without a cell change exceeds the limit.
        if (ownColumn == walking.lastColumn && ownRow == walking.lastRow) ++walking.stuckSteps;
        else walking.stuckSteps = 0;
        walking.lastColumn = ownColumn;
        walking.lastRow = ownRow;
        if (walking.stuckSteps > kStuckStepLimit) {
            walking.Reset();
            // The retry count is used after Reset, so it has to survive it. Two stalls each lead
            // to a new search from the current cell, the third returns kStuck.
            if (walking.retries >= kRetriesBeforeStuck) {
                walking.retries = 0;
                return kStuck;
            }
            ++walking.retries;
            return kAutoWalking;
        }
    }
    bool reached = walking.next == 0;
    if (!reached) {
        const auto& [wx, wy] = walking.waypoints[walking.next - 1];
        reached = CellOfPixel(wx, cs) == ownColumn && CellOfPixel(wy, cs) == ownRow;
    }
    if (!reached) return kAutoWalking;
    if (walking.next >= walking.waypoints.size()) {
        walking.Reset();
        walking.retries = 0;
        return kArrived;
    }
    own->ClearActions();
    MovePoint* moves = WorldMoveList();
    int taken = 0;
    while (walking.next < walking.waypoints.size() && taken < kMaxLegPoints) {
        const auto& [wx, wy] = walking.waypoints[walking.next];
        // The first point is taken however far it is, so a leg is never empty.
        if (taken > 0 && (std::llabs(wx - ownX) > kLegReachX || std::llabs(wy - ownY) > kLegReachY)) break;
        moves[taken++] = {uint16_t(wx), uint16_t(wy)};
        ++walking.next;
    }
    // `next` already points past the leg, so its last point is one back.
    const auto& [lx, ly] = walking.waypoints[walking.next - 1];
    own->AddWaypoint(lx, ly);
    walking.begun = true;
    ScriptStart(nullptr, "R010", {int32_t(ownX), int32_t(ownY), taken});
    return kAutoWalking;
}

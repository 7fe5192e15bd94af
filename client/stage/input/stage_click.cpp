// The click on the map and the walk of the own character to a point: the path, the walking
// script "R010" that sends it (request 4), the walk-target marker; the straight walkable line.
#include <algorithm>
#include <cstdlib>

#include "client/stage/stage_proc.h"
#include "client/ui/wnd/ui_input.h"
#include "client/world/chars/player_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/world_natives.h"
#include "engine/script/script.h"

namespace {
constexpr int kMoveMouseButton = 0;
constexpr int kDeadPose = 7;
// The cell flags that block walking.
constexpr int kBlockingCellFlags = 1 | 2;
// Hover cursors of the ground: a special cell (flag 8) and a blocked cell (flags 1, 2).
constexpr int kCursorNormal = 1;
constexpr int kCursorBlockedCell = 11;
constexpr int kCursorSpecialCell = 18;

int64_t FloorDiv(int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }
}  // namespace

int CStageProc::OnStageClick(int x, int y) {
    CSprite* own = OwnCharacter();
    auto* ownChar = own ? own->AsCharObject() : nullptr;
    if (!ownChar || ownChar->specialPose == kDeadPose || !stage) return kCursorNormal;
    const MapView view = stage->View();
    const int mapX = x + view.viewX;
    const int mapY = view.mapHeight - view.viewY - 1 + view.verticalOffset - y;
    int hover = kCursorNormal;
    const int cs = stage->CellSize();
    if (cs > 0) {
        const int flags = stage->GetCellFlags(int(FloorDiv(mapX, cs)), int(FloorDiv(mapY, cs)));
        if (flags & 8) hover = kCursorSpecialCell;
        else if (flags & kBlockingCellFlags) hover = kCursorBlockedCell;
    }
    if (Input().MouseIsPressed(kMoveMouseButton)) {
        if (auto* player = dynamic_cast<CPlayerObject*>(own)) player->ClearActions();
        stuckWalkTicks = 0;
        // A pending cursor action waits for its own click handling; the ground click walks.
        if (cursorMode == 0) WalkTo(own, own->x >> 16, own->y >> 16, mapX, mapY, false);
    }
    return hover;
}

void CStageProc::WalkTo(CSprite* object, int x, int y, int targetX, int targetY, bool quiet) {
    CCharObject* walker = object ? object->AsCharObject() : nullptr;
    if (!walker || !stage) return;
    const int cs = stage->CellSize();
    if (cs > 0 && FloorDiv(x, cs) == FloorDiv(targetX, cs) && FloorDiv(y, cs) == FloorDiv(targetY, cs)) return;
    auto* player = dynamic_cast<CPlayerObject*>(object);
    if (!player) {
        walker->WalkToPoint(targetX, targetY);
        return;
    }
    PathPoint16 points[CPlayerObject::kMaxPathPoints];
    const int n = player->GetPathPoints(targetX, targetY, points);
    if (n <= 0) {
        player->StopMove(true);
        return;
    }
    MovePoint* moves = WorldMoveList();
    for (int i = 0; i < n; ++i) moves[i] = {points[i].x, points[i].y};
    player->AddWaypoint(targetX, targetY);
    // The character sets out along the points at once; the server's move answer confirms the end.
    for (int i = 0; i < n; ++i) player->PushBack(int32_t(points[i].x) << 16, int32_t(points[i].y) << 16);
    player->StartNextStep();
    ScriptStart(nullptr, "R010", {x, y, n});
    if (!quiet) SetWalkTargetMarker(true, targetX, targetY);
}

bool CStageProc::TraceWalkableLine(int column0, int row0, int column1, int row1, int* cellX, int* cellY) const {
    auto freeCell = [this](int64_t c, int64_t r) {
        if (!stage || c < 0 || r < 0 || c >= stage->Columns() || r >= stage->Rows()) return false;
        return (stage->GetCellFlags(int(c), int(r)) & kBlockingCellFlags) == 0;
    };
    int64_t c = column0, r = row0;
    const int64_t dc = std::llabs(int64_t{column1} - column0), dr = -std::llabs(int64_t{row1} - row0);
    const int sc = column0 < column1 ? 1 : -1, sr = row0 < row1 ? 1 : -1;
    int64_t error = dc + dr;
    int64_t lastC = column0, lastR = row0;
    bool open = true;
    for (;;) {
        if (!freeCell(c, r)) {
            open = false;
            break;
        }
        lastC = c;
        lastR = r;
        if (c == column1 && r == row1) break;
        const int64_t e2 = 2 * error;
        if (e2 >= dr) {
            error += dr;
            c += sc;
        }
        if (e2 <= dc) {
            error += dc;
            r += sr;
        }
    }
    if (cellX) *cellX = int(lastC);
    if (cellY) *cellY = int(lastR);
    return open;
}

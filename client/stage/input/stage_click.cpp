// The click on the map and the walk of the own character to a point: the path, the walking
// script "R010" that sends it (request 4), the walk-target marker; the straight walkable line.
#include <algorithm>
#include <cstdlib>

#include "client/stage/stage_proc.h"
#include "client/ui/wnd/ui_input.h"
#include "client/world/chars/player_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/world_natives.h"
#include "engine/script/script.h"
#include "engine/timing/engine_math.h"

namespace {
constexpr int kMoveMouseButton = 0;
constexpr int kMenuMouseButton = 1;
constexpr int kDeadPose = 7;
// The cell flags that block walking.
constexpr int kBlockingCellFlags = 1 | 2;
constexpr int kCursorNormal = 1;
// Bindings read by the click: 3 the quick-key modifier, 5 turns in place; the pad's 3, 27, 28.
constexpr int kBindingQuickKey = 3, kBindingTurn = 5;
constexpr int kPadBindings[] = {3, 28, 27};
// The own character's action kinds that the click sets.
constexpr int kActAttack = 1, kActMouseWalk = 2, kActFollow = 3, kActApproach = 4;
// The pending magic kind of an attack started by a click.
constexpr int kPendingAttackMagic = 3;
// Every sixth repeat of the held move button also sets the walk as the character's action.
constexpr int kRepeatsPerWalkAction = 6;

int64_t FloorDiv(int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }
}  // namespace

int CStageProc::OnStageClick(int x, int y) {
    GameWindowKeys keys;
    return OnStageClick(x, y, keys);
}

int CStageProc::OnStageClick(int x, int y, CommandKeyInput& keys) {
    CSprite* own = OwnCharacter();
    auto* ownChar = own ? own->AsCharObject() : nullptr;
    if (!ownChar || ownChar->specialPose == kDeadPose || !stage) {
        hoverTarget = 0;
        return kCursorNormal;
    }
    const MapView view = stage->View();
    const int mapX = x + view.viewX;
    const int mapY = view.mapHeight - view.viewY - 1 + view.verticalOffset - y;
    int kind = 0, hover = kCursorNormal;
    CSprite* picked = PickAt(&kind, &hover, mapX, mapY);
    if (!hoverSuspended) UpdateHoverPlate(picked ? picked->handle : 0);
    hoverTarget = picked ? picked->handle : 0;
    if (!partyHpBarsMade) {
        partyHpBarsMade = true;
        if (party_.HpBarsOption()) ShowPartyHpBars(true);
    }

    bool menu = Input().MouseIsPressed(kMenuMouseButton);
    bool move = Input().MouseIsPressed(kMoveMouseButton);
    const bool quickKey = keys.Down(kBindingQuickKey);
    bool padHeld = false;
    for (int binding : kPadBindings) padHeld = padHeld || keys.PadDown(binding);
    if (padHeld) {
        if (cursorMode != 0) {
            move = padPick = true;
        } else if (picked && picked->IsKindOf(0x80000004)) {
            // Static objects, houses and furniture open their menus.
            if (!move) menu = true;
            padPick = true;
        } else if (picked && !HasHoverWnd()) {
            move = padPick = true;
        }
    }
    auto* player = dynamic_cast<CPlayerObject*>(own);
    if (move) {
        if (player) player->ClearActions();
        stuckWalkTicks = 0;
        if (keys.Down(kBindingTurn)) {
            ownChar->FacePoint(int32_t(mapX) * 65536, int32_t(mapY) * 65536);
            worldLink_.SendCommand12((ownChar->FacingWithHalfSector() >> 16) / 32);
        } else if (cursorMode != 0) {
            RunCursorAction(ownChar, picked, mapX, mapY);
        } else if (picked && objectActionsAllowed && (kind != kPickFriendly || quickKey)) {
            if (kind == kPickFriendly) {
                if (player) player->SetAction(kActFollow, picked->handle, 0);
            } else if (kind == kPickEnemy) {
                if (player) player->SetPendingMagic(kPendingAttackMagic, picked->handle, 0, 0, 0);
                if (ownChar->MoveToTarget(picked->handle, kind) && player) player->SetAction(kActAttack, picked->handle, 0);
                UpdateNpcInfoWnd(picked->handle);
            } else if (!ownChar->MoveToTarget(picked->handle, kind) && player) {
                // The walk toward the object started: the approach action finishes it on arrival.
                player->SetAction(kActApproach, picked->handle, 0);
            }
        } else if (player && player->stunCounter != 0) {
            player->SetNextAction(kActMouseWalk, mapX, mapY, 0);
        } else {
            WalkTo(own, own->x >> 16, own->y >> 16, mapX, mapY, false);
        }
    } else if (menu) {
        // Another player: its chat options and the target window. Houses, farm plots and
        // furniture: their menus (the window side checks the map and the object).
        if (picked && picked->IsKindOf(0x80000102)) {
            OpenChatOptionForChar(picked->handle, false);
            UpdateNpcInfoWnd(picked->handle);
        } else if (picked && picked->IsKindOf(class_code::kHouse)) {
            GetStageUi().OpenHouseObjMenu(picked->handle);
        } else if (picked && picked->IsKindOf(class_code::kFarmPlot)) {
            GetStageUi().OpenFarmControl(picked->handle, x, y);
        } else if (picked && picked->IsKindOf(class_code::kStatic)) {
            GetStageUi().OpenFurnitureMenu(picked->handle);
        }
    } else if (Input().MouseIsRepeat(kMoveMouseButton) && cursorMode == 0 && player &&
               player->current.kind != kActMouseWalk) {
        // Held: walk toward the mouse unless the character already does so by itself (its own
        // mouse-walk action walks there, so the stage does not walk it a second time).
        WalkTo(own, own->x >> 16, own->y >> 16, mapX, mapY, true);
        if (++stuckWalkTicks % kRepeatsPerWalkAction == 0) player->SetActionAt(kActMouseWalk, mapX, mapY, 0);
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
    if (!quiet) {
        SetWalkTargetMarker(true, targetX, targetY);
        DebugPrint("stage walk to %d,%d\n", targetX, targetY);
    }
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

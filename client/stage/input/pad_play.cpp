// Game-pad play on the map: the stick walks the own character and binding 3 acts on the current
// target (the target cycles are input/pad_targets).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/world/chars/player_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/render_state.h"

namespace {
constexpr int kPadDeadPose = 7;
// Binding 3 acts on the current target.
constexpr int kPadActBinding = 3;
// The stick walks this many pixels ahead of the own character.
constexpr double kPadWalkPixels = 192.0;
constexpr float kPadStickAtRest = -360.0f;
// The approach kinds of MoveToTarget and the action kinds set with them.
constexpr int kPadApproachMagic = 3, kPadApproachTalk = 2;
constexpr int kPadActAttack = 1, kPadActMouseWalk = 2, kPadActApproach = 4;
constexpr int kPadPendingAttackMagic = 3;
constexpr uint32_t kPadOtherPlayerClass = 0x80000102;

int64_t PadCellOf(int64_t pixel, int64_t cell) { return pixel >= 0 ? pixel / cell : -((-pixel + cell - 1) / cell); }
}  // namespace

void CStageProc::UpdatePadMovement() {
    GameWindowKeys keys;
    RunPadMovement(keys);
}

void CStageProc::RunPadMovement(CommandKeyInput& keys) {
    CSprite* own = OwnCharacter();
    CCharObject* ch = own ? own->AsCharObject() : nullptr;
    if (!ch || ch->specialPose == kPadDeadPose || !stage) return;
    auto* player = dynamic_cast<CPlayerObject*>(own);
    if (keys.PadDown(kPadActBinding)) {
        CSprite* target = spriteManager_ ? spriteManager_->GetObject(currentTarget) : nullptr;
        if (target && target != own) {
            if (PickLivingEnemy(own, target)) {
                if (player) player->SetPendingMagic(kPadPendingAttackMagic, target->handle, 0, 0, 0);
                if (ch->MoveToTarget(target->handle, kPadApproachMagic) && player)
                    player->SetAction(kPadActAttack, target->handle, 0);
            } else if (target->IsKindOf(kPadOtherPlayerClass)) {
                OpenChatOptionForChar(target->handle, false);
            } else if (!ch->MoveToTarget(target->handle, kPadApproachTalk) && player) {
                // The walk toward the object started: the approach action finishes it on arrival.
                player->SetAction(kPadActApproach, target->handle, 0);
            }
        }
    }
    float angle = 0;
    if (!keys.PadStick(&angle)) return;
    if (angle == kPadStickAtRest) {
        ch->StopMove(true);
        return;
    }
    cursorMode = 0;
    if (player) player->ClearActions();
    // The stick's angle counts anticlockwise from the right with up at 90 degrees, and map y grows
    // upwards: the walk goes where the stick points.
    const double radians = double(angle) * M_PI / 180.0;
    const int ownX = own->x >> 16, ownY = own->y >> 16;
    int targetX = ownX + int(std::lround(kPadWalkPixels * std::cos(radians)));
    int targetY = ownY + int(std::lround(kPadWalkPixels * std::sin(radians)));
    const int cell = stage->CellSize();
    if (cell <= 0) return;
    const int ownColumn = int(PadCellOf(ownX, cell)), ownRow = int(PadCellOf(ownY, cell));
    int freeColumn = ownColumn, freeRow = ownRow;
    if (!TraceWalkableLine(ownColumn, ownRow, int(PadCellOf(targetX, cell)), int(PadCellOf(targetY, cell)), &freeColumn,
                           &freeRow)) {
        // Blocked: as far as the last free cell on the line, the centre of that cell.
        if (std::abs(freeColumn - ownColumn) < 1 && std::abs(freeRow - ownRow) < 1) return;
        targetX = freeColumn * cell + cell / 2;
        targetY = freeRow * cell + cell / 2;
    }
    if (ch->rideId != 0 && player) player->SetActionAt(kPadActMouseWalk, targetX, targetY, 0);
    else WalkTo(own, ownX, ownY, targetX, targetY, true);
}

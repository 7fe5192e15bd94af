// Game-pad play on the map: the stick walks the own character, binding 3 acts on the current
// target, and the target cycles step through the objects on screen from left to right.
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
// The visible band inside the game area that the target cycles look at (pixels from its edges).
constexpr int kCycleMarginLeft = 32, kCycleMarginRight = 33, kCycleMarginBottom = 2, kCycleMarginTop = 97;
constexpr size_t kCycleCandidatesMax = 256;
// The remembered target of each cycling kind (CStageProc::padTargets).
enum PadCycleKind : size_t { kCycleEnemy, kCycleObject, kCycleParty, kCycleFriend };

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

void CStageProc::CycleTarget(int direction, ObjectHandle& remembered, bool (*filter)(CSprite*, CSprite*),
                             std::span<const ObjectHandle> candidates) {
    CSprite* own = OwnCharacter();
    if (!own || !spriteManager_ || !stage || !filter) return;
    const MapView view = stage->View();
    const int64_t left = int64_t(view.viewX) + kCycleMarginLeft;
    const int64_t right = int64_t(g_render.screenWidth) + view.viewX - kCycleMarginRight;
    const int64_t bottom = int64_t(view.mapHeight) - view.viewY - g_render.screenHeight - kCycleMarginBottom;
    const int64_t top = int64_t(view.mapHeight) - view.viewY - kCycleMarginTop;
    auto visible = [&](const CSprite* o) {
        const int64_t x = o->x >> 16, y = o->y >> 16;
        return x >= left && x <= right && y >= bottom && y <= top;
    };
    // The current target that passes becomes the remembered one; a remembered one gone or off
    // screen is forgotten and the own character is the reference.
    if (CSprite* current = spriteManager_->GetObject(currentTarget); current && filter(own, current))
        remembered = currentTarget;
    const CSprite* reference = spriteManager_->GetObject(remembered);
    if (!reference || !visible(reference)) {
        remembered = 0;
        reference = own;
    }
    const int64_t referenceX = reference->x >> 16;
    struct Candidate {
        ObjectHandle handle;
        int64_t order;
    };
    std::vector<Candidate> found;
    auto consider = [&](ObjectHandle handle) {
        if (found.size() >= kCycleCandidatesMax) return;
        CSprite* o = spriteManager_->GetObject(handle);
        if (!o || !filter(own, o) || !visible(o)) return;
        for (const Candidate& c : found)
            if (c.handle == handle) return;
        found.push_back({handle, (o->x >> 16) - referenceX});
    };
    if (candidates.empty()) {
        for (const auto& [serverId, handle] : spriteManager_->ServerIds()) {
            (void)serverId;
            consider(handle);
        }
    } else {
        for (ObjectHandle handle : candidates) consider(handle);
    }
    if (found.empty()) return;
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
    const int n = int(found.size());
    int at = -1;
    for (int i = 0; i < n && remembered; ++i)
        if (found[size_t(i)].handle == remembered) at = i;
    int next = 0;
    if (at >= 0) {
        next = direction >= 0 ? at + 1 : at - 1;
    } else {
        // From the own character's place: the first one right of it, or the last one left of it.
        const int firstRight = int(std::count_if(found.begin(), found.end(), [](const Candidate& c) { return c.order < 0; }));
        next = direction >= 0 ? firstRight : firstRight - 1;
    }
    next = (next % n + n) % n;
    remembered = found[size_t(next)].handle;
    currentTarget = remembered;
    UpdateNpcInfoWnd(remembered);
}

void CStageProc::CycleEnemyTarget(int direction) { CycleTarget(direction, padTargets[kCycleEnemy], PickLivingEnemy); }

void CStageProc::CycleObjectTarget(int direction) {
    CycleTarget(direction, padTargets[kCycleObject], PickNonEnemyNpcOrObject);
}

void CStageProc::CyclePartyTarget(int direction) {
    CSprite* own = OwnCharacter();
    if (!own || !spriteManager_) return;
    std::vector<ObjectHandle> set = {own->handle};
    if (currentTarget) set.push_back(currentTarget);
    for (const StagePartyMember& member : party_.PartyMembers())
        if (member.present)
            if (ObjectHandle h = spriteManager_->FindHandleByServerId(member.serverId)) set.push_back(h);
    CycleTarget(direction, padTargets[kCycleParty], PickAny, set);
}

void CStageProc::CycleFriendTarget(int direction) {
    CycleTarget(direction, padTargets[kCycleFriend], PickFriendlyPlayer);
}

// The auto-play natives that act: magic and item use, the net commands, the death and object
// windows' answers, following a player and talking to an object.
#include "client/world/script/autoplay_shared.h"

#include "client/world/links/world_links.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/script/world_natives.h"
#include "client/ui/wnd/game_services.h"

namespace autoplay {

// ---- Magic, items and commands ----

int32_t NativeUseMagic(int32_t magicId, int32_t a, int32_t b) {
    CPlayerObject* own = OwnPlayer();
    // Magic id 0, or an id already present in the own character's statusSet, answers 0 without a
    // cast, so repeated calls do nothing while that entry stays.
    if (!own || magicId == 0 || own->statusSet.count(magicId)) return 0;
    return own->UseMagic(magicId, own->handle, a, b) ? 1 : 0;
}
int32_t NativeUseMagicOnSelf(int32_t magicId) { return NativeUseMagic(magicId, 0, 0); }

// An answer of 0 does not prove that nothing was cast: UseMagic runs first, and a missing stage
// link, a cell size of 0 or a blocked line to the target turns the answer into 0 afterwards.
int32_t NativeUseMagicOnTarget(CSprite* target, int32_t magicId) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || magicId == 0 || own->statusSet.count(magicId)) return 0;
    if (!own->UseMagic(magicId, target->handle, Pixel(target->x), Pixel(target->y))) return 0;
    const int cell = StageCellSize();
    if (!stage || cell <= 0) return 0;
    // Positions are 16.16 fixed point: an x of 6553600 is pixel 100, which is column 3 when a cell
    // is 32 pixels wide.
    const Cell a = CellOf(own, cell), b = CellOf(target, cell);
    int cx = 0, cy = 0;
    // Only the yes or no of the trace counts here; the cell written to cx and cy is dropped.
    return stage->TraceWalkableLine(a.column, a.row, b.column, b.row, &cx, &cy) ? 1 : 0;
}

int32_t NativeUseItemOnSelf(int32_t itemId) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage) return 0;
    const CItem* item = own->FindBagItemById(itemId);
    if (!item || !own->CanUseItemMagic(itemId, own->handle)) return 0;
    // The refusals return above, so the robot's item-used value is set only when a use request
    // follows.
    MarkItemUsed();
    stage->UseCharItem(item->header.slot);
    return 1;
}

int32_t NativeUseItemOnTarget(uint32_t target, int32_t itemId) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage) return 0;
    const CItem* item = own->FindBagItemById(itemId);
    if (!item || !own->CanUseItemMagic(itemId, target)) return 0;
    MarkItemUsed();
    // Unlike the use on oneself, this request carries the target handle beside the bag slot.
    stage->SendUseItem(item->header.slot, target);
    return 1;
}

void NativeSendSitCommand(int32_t value) {
    StageLink* stage = GetStageLink();
    if (stage && OwnPlayer()) stage->SendNetCommand(value != 1 ? 5 : 4, 0);
}
void NativeSendObjectCommand(CNetObject* o) {
    // The object's server id goes out, not its client handle.
    if (StageLink* stage = GetStageLink()) stage->SendNetCommand(12, o->serverId);
}
void NativeSendNetCommand(int32_t command, int32_t value) {
    if (StageLink* stage = GetStageLink()) stage->SendNetCommand(command, value);
}

int32_t NativeDeadOption(int32_t choice) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage || !IsDead(own) || !WindowOpen("WND_DEAD_OPTION")) return 0;
    // The window goes before the choice is looked at, so a choice other than 0 or 1 also closes
    // it, sends nothing and answers 0.
    UiWindowLogic().DestroyWndByName("WND_DEAD_OPTION");
    if (choice == 0) {
        stage->SendNetCommand(3, 0);
        stage->ShowSystemTextById(793);
        return 3;
    }
    if (choice == 1) {
        stage->SendNetCommand(2, 0);
        return 1;
    }
    return 0;
}

int32_t NativeAnswerObjectWindow(int32_t choice) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage || IsDead(own) || !(own->status & (1u << 27))) return 0;
    if (!stage->GetObjectAttachedWnd(1, own->handle)) return 0;
    stage->DetachObjectWnd(1, own->handle);
    // NativeDeadOption sends the same command 2 with value 0; here choice 1 sends 1 and every
    // other choice sends 2.
    stage->SendNetCommand(2, choice == 1 ? 1 : 2);
    return 1;
}

void NativeFollowPlayer(CSprite* o) {
    CPlayerObject* own = OwnPlayer();
    if (!own) return;
    if (o->handle == own->handle) own->ClearActions();
    if (IsPlayerCharacter(o)) own->SetAction(3, o->handle, 0);
}

int32_t NativeUseBestItem(int32_t slot) {
    StageLink* stage = GetStageLink();
    if (!stage) return 0;
    // A slot given by the script is used as it is and leaves the item-used value alone; slot 0
    // stands for the stage's pending item and sets that value.
    if (slot != 0) {
        stage->UseCharItem(slot);
        return slot;
    }
    const int pending = stage->GetPendingItem();
    MarkItemUsed();
    stage->UseCharItem(pending);
    return pending;
}

int32_t NativeAddAutoLog(const char* text) {
    StageLink* stage = GetStageLink();
    return stage && stage->AddAutoHistoryLog(text) ? 1 : 0;
}

void NativeTalkTo(CSprite* o) {
    StageLink* stage = GetStageLink();
    CPlayerObject* own = OwnPlayer();
    if (!stage || !own) return;
    stage->ClearStageFlag();
    if (o->scriptValues[0] == 4) {
        // The work is tried at once at the object's pixel position; only when that fails is action
        // 7 set for the same position. Objects with another first script value get action 4 with
        // their handle.
        if (!own->TryWorkAtCell(Pixel(o->x), Pixel(o->y), o->handle)) own->SetActionAt(7, Pixel(o->x), Pixel(o->y), 0);
        return;
    }
    own->SetAction(4, o->handle, 0);
}

}  // namespace autoplay

// The fuse window's checks in the stage: which own item may lie in which fuse slot, whether the
// four slots may be fused, the fuse rate, a bag item dropped on a fuse slot and the emptied
// window. The slots themselves belong to the window side (stage_ui_ops.def's fuse rows).
#pragma once
#include "client/ui/wnd/wnd_handle.h"

class CItem;
class CStageProc;
struct DragRecord;

namespace fuse_slots {
// Fuse slot n is shown in control 15004 + n: 0 the main item, 1 the fuse stone, 2 the additive,
// 3 the second item.
constexpr int kFirstControl = 15004;
constexpr int kCount = 4;
}  // namespace fuse_slots

// Whether the item may lie in the fuse slot of the slot control (15004 to 15007); a refusal
// shows its text as a system line. False without a text for another control, no own character,
// an item without its record or a pet without its pet record.
bool CheckFuseSlotItem(CStageProc& proc, int slotControlId, const CItem* item);
// game.fuseconfirm: whether the four fuse slots may be fused (a refusal shows its text). A
// slot whose item has left the bag counts as empty.
bool ConfirmFuse(CStageProc& proc);
// game.fusedrop: a carried item (slot 20 to 169) dragged onto a fuse slot control goes into that
// fuse slot when it passes CheckFuseSlotItem; the fuse result and control 15008 of WND_FUSE are
// emptied and the fuse slots shown again.
void DropOnFuseSlot(CStageProc& proc, const DragRecord& record, WndHandle slotControl);
// game.fusecalcprop: with items in slots 0 and 1, the window's control shows text 2721 with the
// fuse rate.
void ShowFuseRate(CStageProc& proc, WndHandle window, int controlId);
// game.fuseclearwnditem: the four fuse slots and the result emptied, and the text and picture of
// the window's controls 15004 to 15007.
void ClearFuseWnd(CStageProc& proc, WndHandle window);

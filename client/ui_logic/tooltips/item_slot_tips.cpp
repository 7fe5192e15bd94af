// The tooltips of item-slot controls: the tooltip of the item the slot shows; an empty
// equipment slot names the slot.

#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui_logic/items/slot_index.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/ui_logic/tooltips/tooltip_members.h"

namespace {

constexpr int kOwnContainerKind = 1, kBankContainerKind = 2;

// The container of a slot kind (the mall storage has none here).
CItems* SlotKindContainer(CStageProc& proc, int kind) {
    if (kind == kOwnContainerKind) return &proc.ownItems;
    if (kind == kBankContainerKind) return &proc.bankItems;
    return nullptr;
}

// The name text of an empty equipment slot, 0 for a slot without one.
int EmptyEquipSlotText(int slot) {
    static constexpr struct {
        int slot, text;
    } kEmptySlotTexts[] = {{1, 540},  {2, 541},  {3, 542},  {11, 542}, {4, 543},   {12, 543},  {5, 544},
                           {6, 545},  {7, 546},  {8, 547},  {9, 547},  {10, 548},  {250, 1789}, {633, 2730}};
    for (const auto& row : kEmptySlotTexts)
        if (row.slot == slot) return row.text;
    return 0;
}

// The item a slot control shows, with its container's slot.
const CItem* SlotControlItem(CStageProc& proc, CWndBase& wnd, int* slot) {
    const StageWindowUi& side = GetStageWindowUi();
    const int id = static_cast<int>(wnd.definitionId);
    *slot = CtrlIdToSlotIndex(id, SlotPages{side.bagPage, side.mallPage});
    CItems* container = SlotKindContainer(proc, GetSlotKindByCtrlId(id));
    return container && *slot >= 0 ? container->GetAt(*slot) : nullptr;
}

}  // namespace

void TipItemSlot(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    int slot = -1;
    if (const CItem* item = SlotControlItem(proc, *wnd, &slot)) BuildItemTooltip(wnd, TooltipSidePanel(wnd), item, false, false, false);
}

void TipEquipSlot(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    int slot = -1;
    if (const CItem* item = SlotControlItem(proc, *wnd, &slot)) {
        BuildItemTooltip(wnd, TooltipSidePanel(wnd), item, false, false, false);
        return;
    }
    wnd->SetTooltipText("");
    if (const int text = EmptyEquipSlotText(slot)) wnd->AddTooltipLine(GetMsgString(text));
}

// Slot controls filled with a magic's or an item's icon: greyed when the own character cannot
// use it or has none, highlighted for the item waiting for a target, with its tooltip bound.
#include <cstdint>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"

namespace {

constexpr int kSlotMagic = 1, kSlotItemById = 2, kSlotItemBySerial = 4;
constexpr uint32_t kHighlightAttrib = 0x10;

// A control that is not a CWndStatic is left as it is.
void ClearText(CWndBase& wnd) {
    if (auto* text = dynamic_cast<CWndStatic*>(&wnd)) text->SetText("");
}

// The item slots the own character's bag searches: the carried items, the bag pages and the
// extra bag.
int32_t CountInBag(const CItems& items, int itemId) {
    int32_t total = 0;
    items.SumCount(ItemSlot::kCarryFirst, ItemSlot::kBagLast, itemId, &total);
    items.SumCount(ItemSlot::kMoreBagFirst, ItemSlot::kMoreBagLast, itemId, &total);
    return total;
}

// The extra bag is searched only when the carried items and bag pages lack the serial; null means
// neither range has it.
CItem* FindInBag(const CItems& items, uint64_t serial) {
    if (CItem* item = items.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial)) return item;
    return items.FindBySerial(ItemSlot::kMoreBagFirst, ItemSlot::kMoreBagLast, serial);
}

}  // namespace

// The control's appdata packs the kind in the top byte and the id in the low 24 bits: 0x02000123
// is kind 2, id 291. No serial fits in there, so both halves are passed as 0.
bool CStageProc::SetSlotIconFromData(WndHandle control) {
    const CWndBase* wnd = wndManager_ ? wndManager_->GetWnd(control) : nullptr;
    if (!wnd) return false;
    return SetSlotIcon(control, int(wnd->appdata >> 24), int(wnd->appdata & 0xFFFFFF), 0, 0);
}

// Clears icon, text and value first, since SetSlotIcon leaves the old icon in place for an item id
// without a record.
bool CStageProc::SetSlotIconReset(WndHandle control, int kind, int id, uint32_t serialLow, uint32_t serialHigh) {
    if (CWndBase* wnd = wndManager_ ? wndManager_->GetWnd(control) : nullptr) {
        wnd->SetIcon(0, nullptr);
        ClearText(*wnd);
        if (auto* text = dynamic_cast<CWndStatic*>(wnd)) text->value = 0;
    }
    return SetSlotIcon(control, kind, id, serialLow, serialHigh);
}

// The result is true for a magic or an item by id, even when no record is found. An item by serial
// gives false even when its icon was set, so false does not mean an empty slot.
bool CStageProc::SetSlotIcon(WndHandle control, int kind, int id, uint32_t serialLow, uint32_t serialHigh) {
    auto* own = dynamic_cast<CCharObject*>(OwnCharacter());
    CWndBase* wnd = wndManager_ ? wndManager_->GetWnd(control) : nullptr;
    if (!own || !wnd) return false;
    bool result = false;
    switch (kind) {
    case kSlotMagic: {
        ClearText(*wnd);
        const MagicDefine* magic = datas::GetMagicData(id);
        wnd->SetIcon(magic ? int(magic->icon) : 0, nullptr);
        if (magic) {
            GreySlotIcon(*wnd, !own->CanUseMagic(id, 0, 0));
            BindMagicTooltip(wnd->definitionId);
        }
        result = true;
        break;
    }
    case kSlotItemById: {
        const int32_t count = CountInBag(ownItems, id);
        if (auto* text = dynamic_cast<CWndStatic*>(wnd)) text->value = uint32_t(count);
        const ItemDefine* item = datas::GetItemData(id);
        if (item) {
            wnd->SetIcon(int(item->icon), item);
            // A count of 0 greys the icon without asking the character.
            GreySlotIcon(*wnd, count == 0 || !own->CanUseItemMagic(id, own->handle));
            BindItemTooltip(wnd->definitionId);
        }
        result = true;
        break;
    }
    case kSlotItemBySerial: {
        // The high half is widened before the shift, as shifting 32 bits by 32 is undefined. High
        // 1 and low 2 give 0x100000002.
        CItem* item = FindInBag(ownItems, uint64_t{serialHigh} << 32 | serialLow);
        if (!item || !item->define) {
            ClearText(*wnd);
            wnd->SetIcon(0, nullptr);
            break;
        }
        wnd->SetIcon(int(item->define->icon), item->define);
        if (wnd->mainIcon) {
            wnd->mainIcon->xScale = wnd->mainIcon->yScale = kSlotItemScale;
            wnd->mainIcon->attrib |= kIconAttribScale;
        }
        // A negative pendingItemSlot means that no item waits for a target. The waiting item is
        // highlighted and skips the grey test.
        if (pendingItemSlot >= 0 && item->header.slot == pendingItemSlot) {
            if (wnd->mainIcon) wnd->mainIcon->attrib |= kHighlightAttrib;
        } else {
            GreySlotIcon(*wnd, item->header.count < 1 || !own->CanUseItemMagic(item->header.itemId, own->handle));
        }
        BindItemTooltip(wnd->definitionId);
        break;
    }
    default:
        ClearText(*wnd);
        wnd->SetIcon(0, nullptr);
        break;
    }
    // The control under the mouse shows its new tooltip at once.
    if (wndManager_->hoverWnd == wnd) wndManager_->OpenTooltip(wnd);
    return result;
}

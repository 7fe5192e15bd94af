// The quick-command bar, the quick emotes and their "game" rows.
#include "client/ui_logic/quick/quick_bars.h"

#include "client/app/settings/shell_settings.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/lua/item_drag.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/maps/map_marks.h"

namespace quick_bars {
namespace {

using Entry = CharacterArea::QuickCommandEntry;
// The kind decides how an entry's two words are read: magic, item-by-id and emote entries keep an
// id in `first`, while an item-by-serial entry spreads a 64-bit serial over `first` and `second`.
constexpr uint8_t kEntryEmpty = 0, kEntryMagic = 1, kEntryItemById = 2, kEntryEmote = 3,
                  kEntryItemBySerial = CharacterArea::kQuickItemBySerial;
constexpr int32_t kEmoteIconScale = 81920;
// Icon attributes of the pet that is out: translucent and scaled.
constexpr uint32_t kActivePetAttrib = kIconAttribTranslucent | kIconAttribScale;
// Tested against the item definition's `flag` in DropQuickKey; an item without this bit cannot be
// put on a quick key.
constexpr uint32_t kQuickKeyItemFlag = 0x40000000u;
// Type 82 is refused on the bar even when its flag bit is set; type 23 is stored by serial instead
// of by item id.
constexpr int kNoQuickKeyItemType = 82, kPetItemType = 23;

// Callers convert page and slot to size_t to index the table, where a negative number would become
// a huge index, so this test has to come first.
bool InTable(int page, int slot) {
    return page >= 0 && page < CharacterArea::kQuickCommandPages && slot >= 0 && slot < CharacterArea::kQuickCommandsPerPage;
}
bool InEmoteSlots(int slot) { return slot >= 0 && slot < kQuickEmoteSlots; }
// `first` is the low half and `second` the high half: first 5 and second 1 give 0x100000005. The
// widening to 64 bits must precede the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t SerialOf(const Entry& e) { return uint64_t{e.second} << 32 | e.first; }

// Works on the icon the control holds now and does nothing without one, so it has to be called
// after the icon is set. The factors and the scale attribute are set together.
void ScaleIcon(CWndBase& wnd, int32_t scale) {
    if (!wnd.mainIcon) return;
    wnd.mainIcon->xScale = wnd.mainIcon->yScale = scale;
    wnd.mainIcon->attrib |= kIconAttribScale;
}
// No picture, text or held count (a slot's entry may change kind).
void ClearSlotControl(CWndBase& wnd) {
    // Only a static control has a text and a count; for another kind of control just the picture
    // is removed.
    if (auto* text = dynamic_cast<CWndStatic*>(&wnd)) {
        text->SetText("");
        text->value = 0;
    }
    wnd.SetIcon(0, nullptr);
}
// The quick-key item of an entry by serial: the own item in the bag, slots 20 to 169.
const CItem* BagItemBySerial(CStageProc& proc, uint64_t serial) {
    return proc.ownItems.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial);
}
// The page on show lives in a Lua global, not in this code, and comes back without a range check;
// users pass it through InTable or an equal test before indexing.
int CurrentPage() { return GetLua().GetGlobalInt("QUICK_COMMAND_PAGE"); }
CWndManagerEx* Windows(CStageProc& proc) { return proc.wndManager_; }

// The icon a dragged quick key shows (0: the entry shows none and is not dragged).
int EntryIcon(CStageProc& proc, const Entry& e) {
    // An id without a table record, a serial that is not in the bag, or a missing own character
    // all give 0, and DragQuickKey then starts no drag.
    switch (e.kind) {
        case kEntryMagic: {
            const MagicDefine* magic = datas::GetMagicData(int(e.first));
            return magic ? int(magic->icon) : 0;
        }
        case kEntryItemById: {
            const ItemDefine* item = datas::GetItemData(int(e.first));
            return item ? int(item->icon) : 0;
        }
        case kEntryEmote: return proc.progression().EmoteIconId(int(e.first));
        case kEntryItemBySerial: {
            auto* own = dynamic_cast<CCharObject*>(proc.OwnCharacter());
            const CItem* item = own ? own->FindBagItemBySerial(SerialOf(e)) : nullptr;
            return item && item->define ? int(item->define->icon) : 0;
        }
        default: return 0;
    }
}

}  // namespace

// Redraws one control from one table entry. It is not purely a drawing step: an entry whose item
// is gone is emptied on the way, which changes the table.
void SetQuickCommandSlot(CStageProc& proc, WndHandle control, int page, int slot) {
    CWndManagerEx* windows = Windows(proc);
    CWndBase* wnd = windows ? windows->GetWnd(control) : nullptr;
    if (!wnd || !InTable(page, slot)) return;
    // Taken as a copy, because the by-serial case below may rewrite this very table entry through
    // SetQuickCommand.
    const Entry e = proc.Character().QuickCommands()[size_t(page)][size_t(slot)];
    switch (e.kind) {
        case kEntryMagic:
        case kEntryItemById:
            proc.SetSlotIconReset(control, e.kind, int(e.first), 0, 0);
            ScaleIcon(*wnd, kSlotItemScale);
            break;
        case kEntryEmote:
            // The control may still carry the text and count of an item shown before, and SetIcon
            // is only given a picture, so both are cleared first.
            ClearSlotControl(*wnd);
            wnd->SetIcon(proc.progression().EmoteIconId(int(e.first)), nullptr);
            ScaleIcon(*wnd, kEmoteIconScale);
            break;
        case kEntryItemBySerial: {
            const CItem* item = BagItemBySerial(proc, SerialOf(e));
            if (!item) {
                ClearSlotControl(*wnd);
                // The item left the bag: the entry empties itself and the server learns it.
                proc.SetQuickCommand(page, slot, kEntryEmpty, 0, true);
                break;
            }
            // Here the id is 0 and the two serial halves identify the item, the reverse of the
            // magic and item-by-id call above.
            proc.SetSlotIconReset(control, e.kind, 0, e.first, e.second);
            // A serial names one single item, so the held count is always 1.
            if (auto* text = dynamic_cast<CWndStatic*>(wnd)) text->value = 1;
            // Compares item pointers, so only the key of the very pet that is out gets the look,
            // not that of another pet with the same item id.
            if (item == proc.GetActivePetItem() && wnd->mainIcon) {
                UngreySlotIcon(*wnd);
                wnd->mainIcon->attrib |= kActivePetAttrib;
            }
            break;
        }
        default: ClearSlotControl(*wnd); break;
    }
}

// Full set-up of a bar page: besides redrawing, it resets each control's drop settings, which
// UpdateQuickCommandWnd leaves alone. Slots without a control in the window are skipped.
void ResetQuickCommandSlots(CStageProc& proc, WndHandle window, int page) {
    CWndManagerEx* windows = Windows(proc);
    if (!windows || !windows->GetWnd(window) || page < 0 || page >= CharacterArea::kQuickCommandPages) return;
    for (int slot = 0; slot < CharacterArea::kQuickCommandsPerPage; ++slot) {
        CWndBase* control = windows->FindChild(window, kFirstSlotControl + slot);
        if (!control) continue;
        control->dropType = -1;
        control->dropSet = 0;
        control->acceptOwnDrops = 1;
        SetQuickCommandSlot(proc, control->handle, page, slot);
    }
}

void UpdateQuickCommandWnd(CStageProc& proc) {
    CWndManagerEx* windows = Windows(proc);
    CWndBase* bar = windows ? maps::WindowOfGlobal(windows, "WND_QUICK_COMMAND") : nullptr;
    if (!bar) return;
    // Handle and page are read once before the loop, so every slot is drawn from the same page and
    // the bar pointer is not used again after SetQuickCommandSlot has run.
    const WndHandle barHandle = bar->handle;
    const int page = CurrentPage();
    for (int slot = 0; slot < CharacterArea::kQuickCommandsPerPage; ++slot)
        if (CWndBase* control = windows->FindChild(barHandle, kFirstSlotControl + slot))
            SetQuickCommandSlot(proc, control->handle, page, slot);
}

void UpdateQuickEmotes(CStageProc& proc) {
    CWndManagerEx* windows = Windows(proc);
    CWndBase* emotion = windows ? maps::WindowOfGlobal(windows, "WND_EMOTION") : nullptr;
    if (!emotion) return;
    for (int slot = 0; slot < kQuickEmoteSlots; ++slot) {
        CWndBase* control = windows->FindChild(emotion->handle, kFirstEmoteControl + slot);
        if (!control) continue;
        // A negative emote marks an empty slot, which gets icon 0.
        const int emote = proc.progression().GetQuickEmote(slot);
        control->SetIcon(emote < 0 ? 0 : proc.progression().EmoteIconId(emote), nullptr);
    }
}

// Stores the emote first and stops if the slot is out of range or the store refuses it. Without
// `send` only the stored value changes: neither the window nor the server is told.
bool SetQuickEmoteSlot(CStageProc& proc, int slot, int emote, bool send) {
    // The id is narrowed to a signed byte, so 255 is stored as -1, the empty mark.
    if (!InEmoteSlots(slot) || !proc.progression().SetQuickEmote(slot, int(int8_t(uint8_t(emote))))) return false;
    if (!send) return true;
    UpdateQuickEmotes(proc);
    // Slot in the high half, emote in the low 16 bits: slot 2 with emote 5 sends 0x20005, and
    // clearing slot 2 (-1) sends 0x2FFFF.
    SendNetCommand(kStoreQuickEmoteCommand, uint32_t(slot) << 16 | (uint32_t(emote) & 0xFFFF));
    return true;
}

}  // namespace quick_bars


// The drag record carries the emote id itself, unlike DragQuickEmote, whose record carries the
// slot number; DropEmote tells them apart by the drag type.
void DragEmote(LuaNum window, LuaNum control, LuaInt emote, QuickDragSlot slot) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || !slot) return;
    GetStageWindowUi().StartDrag(*slot.object, {window, quick_bars::kEmoteDrag, 0xFFFFFFFFu, control, uint32_t(emote.value)});
    BeginItemDrag(proc->progression().EmoteIconId(emote));
}

void DragQuickEmote(LuaNum window, LuaNum control, LuaInt quickSlot, QuickDragSlot slot) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || !slot || quickSlot < 0 || quickSlot >= quick_bars::kQuickEmoteSlots) return;
    const int emote = proc->progression().GetQuickEmote(quickSlot);
    // An empty slot has nothing to drag.
    if (emote < 0) return;
    GetStageWindowUi().StartDrag(*slot.object, {window, quick_bars::kQuickEmoteDrag, 0, control, uint32_t(quickSlot.value)});
    BeginItemDrag(proc->progression().EmoteIconId(emote));
}

void DropEmote(LuaNum control, QuickDragRecord record) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || !record) return;
    // Control ids of the emote slots run on from kFirstEmoteControl, so the difference is the slot
    // number; controls outside that run are ignored.
    const int slot = int(control.value) - quick_bars::kFirstEmoteControl;
    if (slot < 0 || slot >= quick_bars::kQuickEmoteSlots) return;
    int emote = -1;
    if (record->type == quick_bars::kEmoteDrag) {
        emote = int(record->value);
    } else if (record->type == quick_bars::kQuickEmoteDrag && record->value < uint32_t(quick_bars::kQuickEmoteSlots)) {
        // The emote is looked up at drop time from the source slot. That slot is not cleared, so
        // dragging between slots copies the emote.
        emote = proc->progression().GetQuickEmote(int(record->value));
        if (emote < 0) return;
    } else {
        return;
    }
    quick_bars::SetQuickEmoteSlot(*proc, slot, emote, true);
}

void DropQuickEmoteOutside(QuickDragRecord record) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || !record || record->type != quick_bars::kQuickEmoteDrag || record->value >= uint32_t(quick_bars::kQuickEmoteSlots)) return;
    // Dropping a quick emote outside empties its slot: -1 is the empty mark, and the server is
    // told.
    quick_bars::SetQuickEmoteSlot(*proc, int(record->value), -1, true);
}

void PlayQuickEmote(LuaInt quickSlot) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || quickSlot < 0 || quickSlot >= quick_bars::kQuickEmoteSlots) return;
    const int emote = proc->progression().GetQuickEmote(quickSlot);
    if (emote >= 0) SendNetCommand(quick_bars::kPlayEmoteCommand, uint32_t(emote));
}

void InitEmoteWnd() {
    if (CurrentStageProc) quick_bars::UpdateQuickEmotes(*CurrentStageProc);
}

// Takes the page from the caller rather than from the Lua global, and does the full reset, drop
// settings included.
void InitQuickKeyWnd(LuaNum window, LuaInt page) {
    if (CurrentStageProc) quick_bars::ResetQuickCommandSlots(*CurrentStageProc, WndHandle(window.value), page);
}

void DragQuickKey(LuaNum window, LuaNum control, LuaInt slot, QuickDragSlot dragSlot) {
    CStageProc* proc = CurrentStageProc;
    // While the quick keys are locked no drag starts.
    if (!proc || !dragSlot || GetQuickKeyLock()) return;
    const int page = quick_bars::CurrentPage();
    if (!quick_bars::InTable(page, slot)) return;
    const quick_bars::Entry& e = proc->Character().QuickCommands()[size_t(page)][size_t(slot.value)];
    if (e.kind == quick_bars::kEntryEmpty) return;
    const int icon = quick_bars::EntryIcon(*proc, e);
    // Entries that can show no picture, such as a serial whose item has left the bag, are not
    // dragged.
    if (icon == 0) return;
    GetStageWindowUi().StartDrag(*dragSlot.object,
                                 {window, quick_bars::kQuickKeyDrag, 0, control, uint32_t(page) << 16 | uint32_t(slot.value)});
    BeginItemDrag(icon);
}

// The drag type decides what the record's value means: an item position, an emote id, a magic id,
// or a packed page and slot. Other types change nothing.
void DropQuickKey(LuaInt page, LuaInt slot, QuickDragRecord record) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || !record || !quick_bars::InTable(page, slot)) return;
    switch (record->type) {
        case quick_bars::kItemDrag: {
            // The low 16 bits of the value are the item's position among the own items.
            const CItem* item = proc->ownItems.GetAt(int(record->value & 0xFFFF));
            if (!item || !item->define || !(uint32_t(item->define->flag) & quick_bars::kQuickKeyItemFlag) ||
                item->ItemType() == quick_bars::kNoQuickKeyItemType)
                return;
            // A pet is bound by serial, split into low and high halves, so the key stays with this
            // one pet; other items are bound by id and so stand for any item of that kind.
            if (item->ItemType() == quick_bars::kPetItemType)
                proc->SetQuickCommandItem(page, slot, uint32_t(item->header.serial), uint32_t(item->header.serial >> 32),
                                          true);
            else
                proc->SetQuickCommand(page, slot, quick_bars::kEntryItemById, uint32_t(item->header.itemId), true);
            break;
        }
        case quick_bars::kEmoteDrag: proc->SetQuickCommand(page, slot, quick_bars::kEntryEmote, record->value, true); break;
        case quick_bars::kMagicDrag: proc->SetQuickCommand(page, slot, quick_bars::kEntryMagic, record->value, true); break;
        case quick_bars::kQuickKeyDrag: {
            // Undoes the packing of DragQuickKey: 0x10003 is page 1, slot 3. Both parts are
            // checked before they index the table.
            const int fromPage = int(record->value >> 16), fromSlot = int(record->value & 0xFFFF);
            if (!quick_bars::InTable(fromPage, fromSlot)) return;
            // The two entries trade places, so a drop on a filled key loses nothing and a drop on
            // an empty key is a move. Both positions changed, hence the two sends that follow.
            std::swap(proc->Character().QuickCommands()[size_t(fromPage)][size_t(fromSlot)], proc->Character().QuickCommands()[size_t(page)][size_t(slot)]);
            proc->SendQuickKey(fromPage, fromSlot);
            proc->SendQuickKey(page, slot);
            CWndManagerEx* windows = quick_bars::Windows(*proc);
            // The swap writes the table directly, so the bar is redrawn here, using the page of
            // the drop.
            if (CWndBase* bar = windows ? maps::WindowOfGlobal(windows, "WND_QUICK_COMMAND") : nullptr)
                quick_bars::ResetQuickCommandSlots(*proc, bar->handle, page);
            break;
        }
        default: break;
    }
}

void DropQuickKeyOutside(LuaInt page, QuickDragRecord record) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || !record || record->type != quick_bars::kQuickKeyDrag) return;
    const int slot = int(record->value & 0xFFFF);
    if (!quick_bars::InTable(page, slot)) return;
    // Emptying the key leaves the item, magic or emote itself untouched; only the table entry
    // goes.
    proc->SetQuickCommand(page, slot, quick_bars::kEntryEmpty, 0, true);
}

void UseQuickKey(LuaInt page, LuaInt slot) {
    CStageProc* proc = CurrentStageProc;
    // UseQuickCommand takes the slot before the page, the other way round from InTable and
    // SetQuickCommand.
    if (proc && quick_bars::InTable(page, slot)) proc->UseQuickCommand(slot, page, false);
}

// ---- the window side's rows ----

void StageWindowUi::ResetQuickCommandSlots(int page) {
    CStageProc* proc = CurrentStageProc;
    CWndManagerEx* windows = proc ? proc->wndManager_ : nullptr;
    CWndBase* bar = windows ? maps::WindowOfGlobal(windows, "WND_QUICK_COMMAND") : nullptr;
    // The bar shows one page at a time, so a reset for a page that is not on show is dropped;
    // drawing it would put another page's entries on the visible controls.
    if (bar && page == quick_bars::CurrentPage()) quick_bars::ResetQuickCommandSlots(*proc, bar->handle, page);
}

void StageWindowUi::UpdateQuickCommandWnd() {
    if (CurrentStageProc) quick_bars::UpdateQuickCommandWnd(*CurrentStageProc);
}

void StageWindowUi::UpdateQuickEmotes() {
    if (CurrentStageProc) quick_bars::UpdateQuickEmotes(*CurrentStageProc);
}

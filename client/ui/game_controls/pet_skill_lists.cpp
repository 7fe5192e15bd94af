// The pet, skill, assist and pet-equipment lists.
#include "client/ui/game_controls/pet_skill_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/pet_inlay.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/game_controls/list_row_draw.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/own_character_services.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"

namespace {

// Paints list rows from the record behind each row's data pointer, and maintains the records of
// the assist list. A DrawItem call resolves a display state, then lays background, icon and texts
// in an order that decides what covers what. For assist entries, SetEntry validates and stores a
// record, Refresh later recomputes its count and disabled mark, and DrawItem shows what those two
// left there. The bar, percentage and slot-effect functions keep no state, so drawing calls them
// afresh for each row. Lists that override FreeItemData own their records and delete them there.
std::string PsFormat(const char* format, std::initializer_list<FormatArg> args) {
    return FormatCheckedArgs(format ? format : "", std::span<const FormatArg>(args.begin(), args.size()));
}

// The length is bounded by the array, so a text that fills the whole field without a terminator is
// still read within its limits.
std::string PsOwnText(const ListItem* item) { return std::string(item->text, strnlen(item->text, sizeof item->text)); }


}  // namespace

// ---- shared rules ----

int64_t SkillBarWidth(uint32_t exp, uint32_t expMax) {
    // An experience of 50 out of 200 gives 50 * 89 / 200 = 22 pixels, rounded down. The product
    // needs 64 bits: from an experience of about 48.3 million on, 89 times the value no longer
    // fits in 32.
    return expMax == 0 ? 0 : static_cast<int64_t>(uint64_t{exp} * 89u / expMax);
}

// The text is at least seven characters long, padded on the left, so 1 of 3 gives " 33.33%" and a
// full bar "100.00%".
std::string SkillPercentText(uint32_t exp, uint32_t expMax) {
    const float ratio = expMax == 0 ? 0.0f : static_cast<float>(exp) / static_cast<float>(expMax);
    const float percent = ratio * 100.0f;
    char text[64];
    std::snprintf(text, sizeof text, "%6.2f%%", static_cast<double>(percent));
    return text;
}

// Codes without a case of their own share the fallback text 3259, so a caller gets a text id for
// whatever code the table holds.
int GetPetInlayAttrTextId(int code) {
    switch (code) {
        case 3: return 3260;
        case 8: return 520;
        case 10: return 521;
        case 11: return 522;
        case 12: return 523;
        case 13: return 524;
        case 14: return 525;
        case 70: return 3418;
        case 80: return 3419;
        case 90: return 3420;
        case 100: return 3421;
        default: return 3259;
    }
}

// Both outputs are cleared before any check, which is why a failed call leaves them empty. Success
// does not promise an effects text: an entry without bonuses returns true with that text still
// empty.
bool FormatPetSlotEffect(int effectId, std::string* slotText, std::string* effectsText) {
    slotText->clear();
    effectsText->clear();
    const auto& table = PetSlotEffectTable();
    // The sign is tested first because a negative id cast to size_t would become a huge number. An
    // id within the range can still be absent from the map, so the lookup below is checked as
    // well.
    if (effectId <= 0 || static_cast<size_t>(effectId) > table.size()) return false;
    const auto it = table.find(effectId);
    if (it == table.end()) return false;
    const PetSlotEffect& e = it->second;
    *slotText = PsFormat(GetMsgString(3416), {GetMsgString(GetPetInlayAttrTextId(e.SlotAttrib)), e.SlotOpenCount});
    // Bonuses are joined by commas in the container's order, with no comma before the first. Codes
    // 70, 80, 90 and 100 get a percent sign appended after their formatted value; the other codes
    // show the plain text.
    for (const auto& [code, value] : e.bonuses) {
        if (!effectsText->empty()) *effectsText += ",";
        *effectsText += PsFormat(GetMsgString(3415), {GetMsgString(GetPetInlayAttrTextId(code)), value});
        if (code == 70 || code == 80 || code == 90 || code == 100) *effectsText += "%";
    }
    return true;
}

// The cast picks out lists that hold SaleRow records. The stored quantity is returned as it
// stands, so a row holding -1, which CWndEquipPetUseList draws without a quantity, gives -1 and
// not 0.
int32_t GetSelItemUserData(const CWndList& list) {
    const auto* sale = dynamic_cast<const CWndSaleRowList*>(&list);
    const SaleRow* row = sale ? sale->RowAt(list.GetSelIndex()) : nullptr;
    return row ? row->quantity : 0;
}

// ---- pets and skills ----

CWndPetList::~CWndPetList() { ReleaseExtra(0); }
// The stored pointer is untyped, so this cast must name the very type that was allocated for the
// row. The destructor calls ReleaseExtra itself because virtual calls made from a base destructor
// would no longer reach this override.
void CWndPetList::FreeItemData(void* data) { delete static_cast<PetListRow*>(data); }

void CWndPetList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    const int s = list_row::DisplayStateInCheckLists(*this, item);
    // The cell edges are inclusive, hence the + 1: l = 10 and r = 109 make 100 pixels. The
    // subtraction is done in 64 bits and then clamped, so extreme coordinates cannot overflow. The
    // matching call with true follows after the content.
    list_row::Fill(*this, false, l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), s);
    item->icon.Draw(l, t, plane, 0, 0);
    const int c = list_row::StateColour(*this, s);
    list_row::Text(*this, PsOwnText(item), int64_t{l} + 44, int64_t{t} + 7, c);
    // A row without a record still shows its icon and name; just the value line is left out.
    if (const auto* pet = static_cast<const PetListRow*>(item->data))
        list_row::Text(*this, PsFormat(GetMsgString(959), {pet->value}), int64_t{l} + 44, int64_t{t} + 19, c);
    list_row::Fill(*this, true, l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), s);
}

CWndSkillList::~CWndSkillList() { ReleaseExtra(0); }
void CWndSkillList::FreeItemData(void* data) { delete static_cast<SkillListRow*>(data); }

void CWndSkillList::PostCreate() {
    CWndList::PostCreate();
    // The slot is filled after the base class has finished its own creation step. DrawItem tests
    // barIcon, so without the icon a row loses its bar and percentage but keeps its name and
    // level.
    SetIconSlot(barIcon, kBarIcon);
}

// Text is drawn in the colour of state 0 whatever the row's state. The state matters here just for
// the background of a pressed row in a check list.
void CWndSkillList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    const int s = list_row::DisplayStateInCheckLists(*this, item);
    item->icon.Draw(l, t, plane, 0, 0);
    const auto* k = static_cast<const SkillListRow*>(item->data);
    const int c = list_row::StateColour(*this, 0);
    if (k && barIcon) {
        // The bar starts at l + 138 when appdata is 0 and at l + 127 otherwise. The percentage
        // text hangs on barX and so moves along with it.
        const int64_t barX = int64_t{l} + 127 + (appdata == 0 ? 11 : 0), barY = int64_t{t} + 12;
        const int64_t width = SkillBarWidth(k->exp, k->expMax);
        if (width > 0) {
            Painter().PushClipRect();
            // The bar is filled by clipping, not scaling: the icon is drawn at full size and the
            // clip rectangle lets through the first width pixels. The push and pop must stay
            // paired, or the narrow clip would apply to whatever is painted next.
            Painter().SetClipRect(ClampToInt32(barX), ClampToInt32(barY), ClampToInt32(width), 11);
            barIcon->Draw(ClampToInt32(barX), ClampToInt32(barY), plane, barIcon->GetWidth(), barIcon->GetHeight());
            Painter().PopClipRect();
        }
        list_row::Text(*this, SkillPercentText(k->exp, k->expMax), barX + 23, barY, c);
    }
    // This background comes after the icon and bar but before the name and level, so those two
    // texts stay on top of it.
    if (IsCheckList() && s == kWndStateDown) FillBackground(l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), s);
    list_row::Text(*this, PsOwnText(item), int64_t{l} + 46, int64_t{t} + 12, c);
    if (k) {
        list_row::Text(*this, "LV", int64_t{l} + 80, int64_t{t} + 12, c);
        list_row::Text(*this, PsFormat("%d", {k->level}), int64_t{l} + 96, int64_t{t} + 12, c);
    }
}

// Works from the item's own text and icon and never touches the row's data pointer.
void CWndSkillList2::DrawItem(int l, int t, int, int, int, ListItem* item, bool) {
    if (!item) return;
    const int s = list_row::DisplayStateInCheckLists(*this, item);
    item->icon.Draw(l, ClampToInt32(int64_t{t} + 1), plane, 0, 0);
    const std::string text = PsOwnText(item);
    const int c = list_row::StateColour(*this, 0);
    if (!text.empty())
        Painter().DrawTextBox(text.c_str(), ClampToInt32(int64_t{l} + 42), t, plane, c, WndTextShadow(c), 22, 3, 1);
    // Drawn last so that the mark lies over the icon and text of a highlighted row.
    if (IsCheckList() && list_row::Highlighted(s) && checkIcon) checkIcon->Draw(l, t, plane, checkIcon->GetWidth(), checkIcon->GetHeight());
}

// ---- assist ----

CWndAssistList::CWndAssistList() {
    // Loads the four consecutive texts 1951 to 1954. The limit of 63 leaves room for a terminator
    // in each 64-byte label.
    for (int i = 0; i < 4; ++i) CopyCharsN(labels[i], GetMsgString(1951 + i), 63);
}
CWndAssistList::~CWndAssistList() { ReleaseExtra(0); }
void CWndAssistList::FreeItemData(void* data) { delete static_cast<AssistRow*>(data); }

// Searches from the last row up, so if two rows held the same pair the lower one on screen would
// be found. Rows without a record are passed over.
int CWndAssistList::FindEntry(int kind, int id) const {
    for (int row = GetItemCount() - 1; row >= 0; --row) {
        const auto* a = static_cast<const AssistRow*>(GetItemData(row));
        if (a && a->kind == kind && a->id == id) return row;
    }
    return -1;
}

// The kind, id and index are checked before the list is touched. Both the append and the overwrite
// path end by selecting the row and scrolling it into view.
int CWndAssistList::SetEntry(int kind, int id, int flags, int index) {
    if (!UiHasOwnCharacter()) return -2;
    int icon = 0, count = 0;
    if (kind == 1) {
        const MagicDefine* magic = datas::GetMagicData(id);
        // A magic with bit 0x80 in its flag cannot become an assist entry.
        if (!magic || (magic->flag & 0x80)) return -2;
        icon = static_cast<int>(magic->icon);
    } else if (kind == 2) {
        const ItemDefine* item = datas::GetItemData(id);
        if (!item) return -2;
        icon = static_cast<int>(item->icon);
        count = UiCountBagItem(id);
    } else {
        return -2;
    }
    int row = index;
    if (index == -1) {
        row = FindEntry(kind, id);
    } else if (index < 0 || index >= GetItemCount() || !GetItemData(index)) {
        return -2;  // an index that names no row
    }
    // The record starts with disabled at 0, so an overwritten entry appears enabled until the next
    // Refresh tests it again.
    const AssistRow fields{kind, id, count, flags, 0};
    int result = index >= 0 ? index : row;
    if (row < 0) {
        // The row number is taken before AddItem because the new row goes to the end: with three
        // rows present it is 3. The method still returns -1, which tells the caller that a row was
        // added.
        row = GetItemCount();
        if (!AddItem(kListItemText, "", icon)) return -2;
        auto* rec = new AssistRow(fields);
        // The list owns the record once SetItemData succeeds. On failure both the record and the
        // half-made row are removed, leaving the list as it was.
        if (!SetItemData(row, rec)) {
            delete rec;
            DeleteItem(row);
            return -2;
        }
        result = -1;
    } else {
        *static_cast<AssistRow*>(GetItemData(row)) = fields;
        SetItem(row, kListItemText, "", icon);
    }
    SetSel(row, true, true);
    EnsureSelVisible();
    return result;
}

// Updates the records in place and removes no rows, so an item that has run out stays listed with
// a count of 0.
void CWndAssistList::Refresh() {
    if (!UiHasOwnCharacter()) return;
    UiOwnCharacterServices* s = GetUiService<UiOwnCharacterServices>();
    for (int row = GetItemCount() - 1; row >= 0; --row) {
        auto* a = static_cast<AssistRow*>(GetItemData(row));
        if (!a) continue;
        // Reset first, so an entry that has become usable again loses its mark. Without the
        // service no check is made and the entries stay enabled, while item counts are still
        // updated.
        a->disabled = 0;
        if (a->kind == 1 && s && !s->CanUseMagic(a->id)) a->disabled = 1;
        if (a->kind == 2) {
            if (s && !s->CanUseItemMagic(a->id)) a->disabled = 1;
            a->count = UiCountBagItem(a->id);
        }
    }
    RefreshScrollRange();
}

void CWndAssistList::DrawSwitchIcon(int x, int y, int n, bool on, bool disabled) {
    const uint32_t attrib = disabled ? static_cast<uint32_t>(kIconAttribLevel) : 0u;
    // The mask keeps the index inside the four-icon table; 5, for example, selects icon 1.
    DrawTableIcon(manager, kSwitchIcons[n & 3], x, y, plane, attrib);
    if (on) DrawTableIcon(manager, kMarkIcon, x, y, plane, attrib);
}

void CWndAssistList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool firstCell) {
    if (!item) return;
    const int s = list_row::DisplayStateInCheckLists(*this, item);
    const auto back = [&](bool after) {
        list_row::Fill(*this, after, l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), s);
        // The check mark goes in the same pass as the background-last flag names, so of the two
        // back calls exactly one can draw it, and just for the first cell.
        if ((backgroundLast != 0) == after && firstCell && IsCheckList() && checkIcon)
            checkIcon->Draw(l, t, plane, checkIcon->GetWidth(), checkIcon->GetHeight());
    };
    back(false);
    const auto* a = static_cast<const AssistRow*>(item->data);
    // The attribute is stored in the item and outlives this call, so the enabled case has to clear
    // the bit explicitly; otherwise an entry once disabled would keep that look.
    const bool disabled = a && a->disabled;
    if (disabled)
        item->icon.attrib |= kIconAttribLevel;
    else
        item->icon.attrib &= ~static_cast<uint32_t>(kIconAttribLevel);
    item->icon.Draw(ClampToInt32(int64_t{l} + 1), t, plane, 0, 0);
    if (a) {
        const int64_t cellH = int64_t{b} - t + 1;
        // Places the switches around the middle of the cell: with t = 100 and a height of 32 this
        // is 100 + 15 - 6 = 109.
        const int y = ClampToInt32(int64_t{t} + (cellH - 1) / 2 - 6);
        // Switch n is read from bit 4 * n and drawn 16 pixels further right each time. Flags of
        // 0x101 turn on switches 0 and 2, at l + 47 and l + 79.
        for (int n = 0; n < 4; ++n)
            DrawSwitchIcon(ClampToInt32(int64_t{l} + 47 + 16 * n), y, n, (a->flags >> (4 * n)) & 1, disabled);
        if (a->kind == 2) {
            const std::string count = PsFormat("%d", {a->count});
            Painter().GetFont();
            Painter().SetFont(3);
            // The measured width is subtracted so that the count ends at l + 36 however many
            // digits it has; a text 18 pixels wide starts at l + 18.
            list_row::Text(*this, count, int64_t{l} + 36 - GetTextWidth(count.c_str(), false), int64_t{t} + cellH - lineHeight + 1,
                   list_row::StateColour(*this, s));
            Painter().PopFont();
        }
    }
    back(true);
}

// ---- pet-equipment item lists ----

bool CWndEquipPetUseList::Navigate(int code, int notify, int direct) {
    // Keys that StepQuantity accepts go no further; the rest fall through to the ordinary list
    // navigation.
    return StepQuantity(code) || CWndList::Navigate(code, notify, direct);
}

// Texts are built just for items with the text flag. If the item name cannot be formatted, name
// stays empty and the row shows its icon and background alone.
void CWndEquipPetUseList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    const auto* row = item ? static_cast<const SaleRow*>(item->data) : nullptr;
    if (!row) return;
    const int s = list_row::DisplayState(item);
    std::string name, count, label, quantity;
    if (item->flags & kListItemText) {
        char buffer[160] = {};
        if (datas::FormatItemName(row->itemId, buffer, sizeof buffer, 0)) name = buffer;
        count = PsFormat("%d", {row->count});
        // A quantity of -1 means there is none to show. The comma operator puts both assignments
        // under the same condition, so label and quantity are set together.
        if (row->quantity != -1) label = GetMsgString(3429), quantity = PsFormat("%d", {row->quantity});
    }
    list_row::Fill(*this, false, l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), s);
    if (const ItemDefine* def = datas::GetItemData(row->itemId)) DrawTableIcon(manager, static_cast<int>(def->icon), l, t, plane);
    if (!name.empty() && !count.empty()) {
        const int c = list_row::StateColour(*this, s);
        Painter().GetFont();
        Painter().SetFont(1);
        list_row::Text(*this, name, int64_t{l} + 44, int64_t{t} + 7, c);
        if (row->quantity != -1) list_row::Text(*this, label, int64_t{r} + 1 - 109, int64_t{t} + 19, c);
        Painter().PopFont();
        list_row::Text(*this, count, int64_t{l} + ItemCountOffset(row->count, false), int64_t{t} + 26, c);
        if (row->quantity != -1)
            list_row::Text(*this, quantity, int64_t{l} + 94 + (label.empty() ? 0 : GetTextWidth(label.c_str(), false)),
                   int64_t{t} + 20, c);
    }
    list_row::Fill(*this, true, l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), s);
}

void CWndEquipPetUseCList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    // DrawOneLineRow is given the item unchecked, so rows lacking a record are dropped here.
    if (!item || !item->data) return;
    DrawOneLineRow(l, t, r, b, item, {.price = false, .quantityAlways = true});
}

// ---- slot effects ----

CWndEPNewAchieveList::~CWndEPNewAchieveList() { ReleaseExtra(0); }
void CWndEPNewAchieveList::FreeItemData(void* data) { delete static_cast<EPAchieveRow*>(data); }

void CWndEPNewAchieveList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    const int s = list_row::DisplayStateKeepingHover(item);
    const auto* e = static_cast<const EPAchieveRow*>(item->data);
    std::string slot, effects;
    // The result can be ignored because failure leaves both texts empty, and the test below then
    // skips the drawing while the background passes still run.
    if (e) FormatPetSlotEffect(e->effectId, &slot, &effects);
    const int64_t y = int64_t{t} + (int64_t{b} - t + 1 - 1 - GetWideFontHeight()) / 2;
    list_row::Fill(*this, false, l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), s);
    if (!slot.empty() && !effects.empty()) {
        // The order of the tests is the priority: hover wins over a reached effect, and a reached
        // effect wins over a pressed row. A row that is none of these takes the last colour.
        const int c = s == kWndStateFocus ? 0x4838 : e->reached ? 0xFFFF : s == kWndStateDown ? list_row::StateColour(*this, 2) : 0x8410;
        list_row::Text(*this, slot, int64_t{l} + 5, y, c);
        list_row::Text(*this, effects, int64_t{l} + 246, y, c);
    }
    list_row::Fill(*this, true, l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), s);
}

// Item tooltips: the lines of an item's tooltip in their fixed order of sections (name and header
// lines, durability and expiry, the stat block, kind-specific sections, sockets, description) and
// the comparison with the worn item in the second tooltip. Every text is a display text by id
// formatted through the checked formatter; names are arguments, never formats.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "client/ui/lua/lua_bind.h"

class CItem;
class CWndBase;
struct ItemDefine;

// One signed entry per stat index: the item's attribute words, the fixed advancement of its
// record (when asked) and the refine pairs of equipment.
constexpr int kItemBonusEntries = 82;
using ItemBonusVector = std::array<int32_t, kItemBonusEntries>;
ItemBonusVector BuildItemBonusVector(const CItem& item, bool fixedAdvancement);

// The stat-line formatters: base b, bonus x, the label's text and the marker flag. No line for
// b = x = 0; the third text (L, sign x, |x|) for b = 0; the second (L, sign b, |b|) for x = 0;
// else the first (L, sign b+x, |b+x|, |b|, sign x, |x|); text 563 appended with the marker.
// The texts are 601/602/603, 976/977/978 and 723/724/725.
bool FormatStatLine601(std::string& out, int base, int bonus, int label, bool marker);
bool FormatStatLine976(std::string& out, int base, int bonus, int label, bool marker);
bool FormatStatLine723(std::string& out, int base, int bonus, int label, bool marker);
using StatLineFormatter = bool (*)(std::string& out, int base, int bonus, int label, bool marker);
// Runs the formatter; a line it made goes to the window through AddColouredTooltipLine.
void AddStatLine(CWndBase* window, StatLineFormatter formatter, int base, int bonus, int label, bool marker,
                 const char* colourPrefix);

// Without a prefix the line as it is; with one, the line's own colour codes ("/c#" and six
// characters, "/c$" and one, "/c*", either case of c) removed and prefix + line + "/c*" added.
void AddColouredTooltipLine(CWndBase* window, const std::string& line, const char* colourPrefix);
// The line with colour codes removed.
std::string StripColourCodes(const std::string& line);
// Appends a non-empty text, with " / " before it when separated and the line is not empty.
void AppendTooltipPiece(std::string& line, const std::string& piece, bool separated);
// A requirement the player does not meet: text 1602 with the text as its argument.
std::string WrapTipText(const std::string& text);

// The display name coloured by the record's quality (1 to 6; any other quality plain).
std::string QualityColouredName(int quality, const std::string& name);
// The name text of an item type in the header (types 9 to 17 and 63), 0 for other types.
int ItemTypeTextId(int type);
// The name of a furniture kind, 0 for a kind without one.
int FurnitureKindTextId(int kind);
// The tooltip gets the line of the item type's name (nothing for a type without one).
void TipEquipSlotName(CWndBase* tooltip, const CItem& item);

// The item tooltip into `window` (a control whose first tooltip gets the lines, or a tooltip
// window itself) and its side panel (null: the tooltip itself takes the side panel's lines).
// Without the compare or keep flag the windows are cleared first; without the compare flag the
// worn item's comparison follows in the control's second tooltip. 0 when nothing was built.
int BuildItemTooltip(CWndBase* window, CWndBase* sidePanel, const CItem* item, bool fixedAdvancement, bool compare,
                     bool keep);
// The tooltip of an item id: a temporary item bound to the record (its attribute words from the
// record's fixed advancement when the record has flag 0x20000); an id without a record shows
// nothing.
void SetItemTooltipById(CWndBase* window, CWndBase* sidePanel, int itemId, bool fixedAdvancement, bool compare,
                        bool keep);
// Whether the own character wears a counterpart to compare the item with.
bool HasComparableWorn(const CItem& item);
// The comparison with the worn item in the window's second tooltip and its side panel; true
// when a worn item was shown.
bool AddItemComparison(CWndBase* window, const CItem& item);

// The worn-item comparison of a two-slot doll (doll record kind 4, worn in slots 244 and 245):
// for the item itself worn in one of the slots, text 1081 and the other slot's doll; otherwise the
// doll of the first filled slot (245, then 244; 244 first while the other-doll preference is set)
// and, with both slots filled, text 1082 (preference clear) or 1083 (set) after it. Other items:
// text 1081 and the worn item of their equipment slot when it is not the item itself. True when a
// worn doll was shown.
bool AddEquippedCompareTooltip(CWndBase* window, const CItem& item);

// The game's tooltip settings: item ids shown after names, the worn-item comparison, and the
// comparison's own preference that shows the doll of slot 244 before the one of 245.
//
// The project's decision on the other-doll preference: it is the comparison flag that switching
// the comparison off resets. With both doll slots filled the comparison key steps through what a
// player wants to see: the first press with the comparison on shows the other worn doll (the
// preference set, text 1083 instead of 1082), the next press switches the comparison off (the
// preference reset), the next one on again with the first doll. `keyPending` is set by the key
// while it asks the shown tooltip again: a two-slot comparison with both slots filled and the
// preference clear takes the press; a press nobody took turns the comparison setting over.
struct ItemTooltipSettings {
    bool showIds = false;
    bool compare = true;
    bool otherDollFirst = false;
    bool keyPending = false;
};
ItemTooltipSettings& TooltipSettings();

// The side panel (the effect tooltip window) of a control, null without one.
CWndBase* TooltipSidePanel(CWndBase* window);

// game.setitemtooltip(window, item id) and game.setitemtooltip2(window, serial as decimal text):
// the tooltip of the id, or of the own item with that serial.
void SetItemTooltipRow(LuaInt window, LuaInt itemId);
void SetItemTooltip2Row(LuaInt window, LuaSerial serial);

// The own character's item slots under the mouse: game.dragcharitem (a drag, a split, a refusal,
// or the dragged item taken as the target of a tool item picked before), game.dropcharitem (which
// request moves the item, or why not), game.usecharitem (where a used item goes), the small checks
// they share, the answer of the item-use confirmation and the cursor-mode rows.
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_manager.h"

class CItem;
struct ItemDefine;

using CharItemDragSlot = LuaRef<ScriptRefKind::DragState, CWndManagerEx::DragState>;
using CharItemDragRecord = LuaRef<ScriptRefKind::DragRecord, DragRecord>;

// ---- the item facts these rows read (one place for their record bytes) ----
namespace char_item {
// The flag byte: bit 0 soul-bound, bit 2 locked by the player.
bool IsSoulBound(const CItem& item);
bool IsLocked(const CItem& item);
// The character the item is bound to (record bytes 52 to 55; 0: nobody) and the binds left
// (byte 56).
uint32_t BoundOwnerId(const CItem& item);
int BindCount(const CItem& item);
// Makes the item soul-bound to the character (a temporary item shown as the own one).
void BindToOwner(CItem& item, uint32_t ownerId);
// The socket grade (the socket count, at most 5) and the refine grade (below 15).
int FirstGrade(const CItem& item);
int SecondGrade(const CItem& item);
// The definition's level, its level bound (negative: the highest allowed level) and its two
// range values; 0 without a definition.
int Level(const CItem& item);
int LevelBound(const CItem& item);
int RangeValue(const CItem& item, int which);
// The stack flag of a definition.
constexpr uint32_t kStackFlag = 0x10000000u;
}  // namespace char_item

// game.dragcharitem(source control, its id, -, drag slot). Words 0, 1 and 3 of the drag record are
// the control, kind 1 and the control id; word 2 the item's flags and word 4 its slot. A tool item
// waiting for a target (cursor modes 10 to 31) takes the dragged item as its target: at once
// (mode 10), after a confirmation (window 23600 or 23604 with the record of the window side), or
// a system line says why not; the cursor mode and the waiting slot end. Without a targeting mode:
// a refusal (trade offer 375, fuse 2699, the recycler's slots silently, the stall lists 376, the
// salon preview 2142), a stack split (the split modifier held on slots 20 to 169: 4281 for a
// bound item, 4310 for a locked one, else Lua CreateSplitItemWnd(control, count)), or the drag
// with the item's icon. A missing control, slot or item ends the row silently.
void DragCharItem(LuaNum source, LuaNum sourceId, LuaNum unused, CharItemDragSlot slot);

// game.dropcharitem(-, target id, -, drag record): the top when the drop was handled or passed
// on, nothing when refused. Moves go out as the slot command (out-id 18) or, with a split count
// in the record's high half, net command 11; a bank item as out-id 57. The record's words come
// from scripts too: a source control that is no slot control, or a slot that is empty, does
// nothing.
LuaPushed DropCharItem(lua_State* L, LuaNum unused, LuaNum targetId, LuaNum unused2, CharItemDragRecord record);

// game.usecharitem(slot, ask to bind, window): a worn item goes to the bag; the furniture
// recycler, the open bank (net command 17), house storage (kind 58) take theirs; then the
// item's own use (windows 27640, 28146 and 28170 for kinds 62 and 68 to 71) or the use
// confirmation (kinds 45, 55, 82 and six item ids), else the stage's item use.
void UseCharItemRow(LuaInt slot, LuaOpt<LuaNum> askBind, LuaOpt<LuaNum> window);

// Whether the own character may use the item of the slot now (the reason shown otherwise): the
// pet equipment against the summoned pet's item, other items against the own level, and the life
// skills the definition names.
bool CanUseItem(int slot);
// True when the item at slot is soul-bound to nobody yet: Lua CreateBindItemConfirmWnd asks (or,
// without binds left, text 689); the caller stops.
bool AskBindItem(int operation, int slot, int target);
// False, after text 4310, for a locked item going into bank kind 1.
bool CheckItemMovable(int bankKind, const CItem* item);

// game.setsplititemnum(n): the drag of n of the stack named by the drag record (its split count in
// the slot word's high half when n is below the count, the whole stack when equal).
void SetSplitItemNum(LuaInt count);
// game.useitem2itemconfirm(button): the confirmation the button sits in answers; a window without
// a record (destroyed, forged, another window) does nothing.
void UseItem2ItemConfirm(LuaNum button);
// game.setcursormode(mode) and game.getcursormode().
void SetCursorModeRow(LuaInt mode);
int GetCursorModeRow();

// The quick-command bar (WND_QUICK_COMMAND, slots 211 to 222 showing page QUICK_COMMAND_PAGE of
// the stage's quick-command table) and the four quick emotes (WND_EMOTION, 3003 to 3006): what
// their slots show, and the "game" rows that drag emotes, magic and quick keys onto them, clear
// them and use them. Indexes from scripts and drag records are checked before any table is
// touched: pages 0 to 3, quick slots 0 to 11, quick-emote slots 0 to 3; anything else does
// nothing and sends nothing.
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_manager.h"

class CStageProc;

namespace quick_bars {

inline constexpr int kFirstSlotControl = 211;
inline constexpr int kFirstEmoteControl = 3003;
inline constexpr int kQuickEmoteSlots = 4;
// The drag-record kinds these rows make and take.
inline constexpr uint32_t kQuickEmoteDrag = 0, kItemDrag = 1, kEmoteDrag = 2, kMagicDrag = 3, kQuickKeyDrag = 4;
// The generic commands: play an emote (1), store a quick emote (6).
inline constexpr int kPlayEmoteCommand = 1, kStoreQuickEmoteCommand = 6;

// One slot control from quick-command entry (page, slot): a magic's or an item's icon scaled to
// 54613/65536 with the cannot-use mark, an item's count held by value, an emote's icon scaled to
// 81920/65536, a bag item by serial (the value 1, translucent when it is the pet that is out) or,
// when that item left the bag, nothing and the entry cleared (out-id 68). Nothing for a control
// that does not exist or an entry outside the table.
void SetQuickCommandSlot(CStageProc& proc, WndHandle control, int page, int slot);
// Slots 211 to 222 of the window take the drop filter (any drag, no flags, own drops allowed)
// and show entries 0 to 11 of the page; nothing for a page outside 0 to 3 or a missing window.
void ResetQuickCommandSlots(CStageProc& proc, WndHandle window, int page);
// The bar's slots from the page QUICK_COMMAND_PAGE (no filters set).
void UpdateQuickCommandWnd(CStageProc& proc);
// Slots 3003 to 3006 of WND_EMOTION show the icons of quick emotes 0 to 3 (none when empty).
void UpdateQuickEmotes(CStageProc& proc);
// Quick-emote slot 0 to 3 takes the emote (a signed byte; -1 empties it); with send the buttons
// are refreshed and generic command 6 carries slot << 16 | emote & 0xFFFF. False, and nothing
// changed or sent, for another slot.
bool SetQuickEmoteSlot(CStageProc& proc, int slot, int emote, bool send);

}  // namespace quick_bars

using QuickDragSlot = LuaRef<ScriptRefKind::DragState, CWndManagerEx::DragState>;
using QuickDragRecord = LuaRef<ScriptRefKind::DragRecord, DragRecord>;

// game.dragemot(window, control id, emote, drag slot): the record {window, 2, -1, control, emote}
// and the emote's icon on the cursor.
void DragEmote(LuaNum window, LuaNum control, LuaInt emote, QuickDragSlot slot);
// game.dragquickemot(window, control id, quick slot, drag slot): an empty slot does nothing; else
// the record {window, 0, 0, control, quick slot} and the slot's emote icon.
void DragQuickEmote(LuaNum window, LuaNum control, LuaInt quickSlot, QuickDragSlot slot);
// game.dropemot(control id, record): quick slot control - 3003 takes a dragged emote (kind 2: its
// word 4) or the emote of a dragged quick emote (kind 0: the slot in word 4), and is sent.
void DropEmote(LuaNum control, QuickDragRecord record);
// game.dropxquickemot(record): a quick emote dragged off its slot (kind 0) empties that slot.
void DropQuickEmoteOutside(QuickDragRecord record);
// game.quickemot(quick slot): the slot's emote played (generic command 1); nothing when empty.
void PlayQuickEmote(LuaInt quickSlot);
// game.initemotwnd: the quick-emote buttons.
void InitEmoteWnd();
// game.initquickkeywnd(window, page).
void InitQuickKeyWnd(LuaNum window, LuaInt page);
// game.dragquickkey(window, control id, slot, drag slot): nothing while quick keys are locked or
// for an empty entry of the page QUICK_COMMAND_PAGE; else the record {window, 4, 0, control,
// page << 16 | slot} and the entry's icon (a bag item by serial that is gone: no drag).
void DragQuickKey(LuaNum window, LuaNum control, LuaInt slot, QuickDragSlot dragSlot);
// game.dropquickkey(page, slot, record): an own item with the quick-key flag (not kind 82; a pet,
// kind 23, by serial), an emote, a magic, or another quick key (the two entries swapped, both
// sent, the bar refilled).
void DropQuickKey(LuaInt page, LuaInt slot, QuickDragRecord record);
// game.dropxquickkey(page, record): a quick key dragged off the bar (kind 4) is cleared.
void DropQuickKeyOutside(LuaInt page, QuickDragRecord record);
// game.usequickkey(page, slot): the entry used as a click on the bar.
void UseQuickKey(LuaInt page, LuaInt slot);

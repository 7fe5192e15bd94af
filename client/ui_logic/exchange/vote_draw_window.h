// The vote-draw window on the window side: the window opened for the vote-draw message, its list
// of prize rows, the ticks and the weight they add, and the two steps of the draw (the check
// with its confirmation window, then the request).
#pragma once
#include <cstdint>
#include <span>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/wnd_handle.h"

// The window whose definition id is the Lua global WND_VT_DLG, made once (nothing while
// WND_VT_DRAW names a live window) with the stage's window notify; its handle in WND_VT_DRAW,
// registered for the layout, placed at (WND_VT_DRAW_X, WND_VT_DRAW_Y) when both are 0 or more,
// else at (120, 100). With the own character the money control (WND_VT_MONEY_STATIC) follows
// the money, the weight bar (WND_VT_CARRYBOUND_STATIC) the weight limit and shows the carried
// weight, and the five tick controls from WND_VT_CHECK_START are hidden.
void OpenVoteDrawWindow();
// The list (WND_VT_LIST) refilled from the whole vote-draw message (u16 count at 2, records of 42
// bytes from 4): one unticked row per record, no row selected. The tick controls of the visible
// rows that exist are shown unticked.
void FillVoteDrawList(std::span<const uint8_t> message);
// game.OnSetVtDrawValue(window, fromCheck, checkControl): a tick control (fromCheck) sets the
// tick of the row it shows, which must exist; otherwise the selected row's tick flips. The tick
// control mirrors it, the row is selected, and the weight bar shows the carried weight plus what
// the ticked rows weigh (colour 21001 past the limit, else 21005).
void GameOnSetVtDrawValue(LuaNum window, bool fromCheck, LuaInt checkControl);
// game.OnVtDrawListItem(window): the ticked rows checked against the bag's free slots and the
// weight limit (refusals 4291, 1611, 1612, 758), then the confirmation window 13609 under the
// vote-draw window (once), its list holding each item id once with its counts summed.
void GameOnVtDrawListItem(LuaNum window);
// game.OnVtDrawConfirm(window): the ticked rows of the list sent (out-id 369), with the own
// character.
void GameOnVtDrawConfirm(LuaNum window);

// The vote-draw list's item tooltip: while the list shows a prize picture's tooltip, its text is
// made anew as the item tooltip of that item id (with the record's fixed advancement) and the
// tooltip windows are placed beside (x, y). Nothing for a handle that names no list or for item id
// 0 or below.
void RefreshVoteDrawTip(WndHandle list, int itemId, int x, int y);
// The list asks the window side for the tooltip while the game's window libraries are
// registered.
void AttachVoteDrawServices();
void DetachVoteDrawServices();

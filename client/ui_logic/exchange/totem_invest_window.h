// The totem investment window (WND_BUILDTOTEM) on the window side: the bag items the guild totem
// takes, in units of 200, the amount editor with its totals, and the investment's two steps.
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"

// game.toteminvestwnd: the Lua function "CreateTotemBuildWnd" with the stage's window-event
// table; in WND_BUILDTOTEM the weight bar 24322 follows the carried weight, the list 24311 holds
// one row per bag item (slots 20 to 169) with a totem-investment record and a count of 200 or
// more (units = count / 200), the first row selected and shown in the amount editor.
void OpenTotemInvestWindow();
// game.setinvestvalue(window, rowClicked): a row click sets the editor's limit to the row's
// units and toggles its amount between 0 and 1 (an amount above 1 stays; the first click after
// a refill only shows it); otherwise the scroll bar's position becomes the amount. The money
// total (24324) and the contribution (24325) are summed in 64 bits. An empty list shows "0" and
// disables the editor.
void UpdateInvestTotals(uint32_t window, bool rowClicked);
void GameSetInvestValue(LuaNum window, bool rowClicked);
// game.toteminvest(window): with chosen rows, the confirmation window 24350 under
// WND_BUILDTOTEM with the money (24354), the contribution (24355) and the chosen rows (list
// 24352); without, text 421.
void GameTotemInvest(LuaNum window);
// game.toteminvestconfirm(window): the rows of list 24352 sent (out-id 303), WND_BUILDTOTEM
// closed.
void GameTotemInvestConfirm(LuaNum window);

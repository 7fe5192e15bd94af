// The NPC shop on the window side: the shop window opened for a shop id with its goods, and the
// rows of the "game" library that buy from it (the first step and the confirmation, which the
// stage's shop area checks and sends).
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"

// The shop window (13401) of a shop record: nothing while WND_NPCSALE names a live window; made
// with the stage's window notify, its handle in WND_NPCSALE, placed at (WND_NPCSALE_X,
// WND_NPCSALE_Y) when both are 0 or more, else at (120, 100); its goods list 13411 holds one row
// per good of the record (count 0, the item's price, the shop discount applied unless the item's
// definition carries the no-discount flag), the first row selected.
void OpenNpcShopWindow(int shopId);
// The shop window's totals (game.setbuyvalue): a row click toggles the selected good's chosen
// count between 0 and 1 (a count above 1 stays) and the count field and its scroll bar show it;
// otherwise the selected good takes the scroll bar's position as its count. Then the list's
// price and weight totals. An empty list shows 0 with the count field and scroll bar disabled.
void UpdateNpcShopTotals(uint32_t shopWindow, bool rowClicked);
void GameSetBuyValue(LuaNum shopWindow, bool rowClicked);
// game.npcsalebuy(shop window) and game.npcsalebuyconfirm(confirmation window).
void GameNpcSaleBuy(LuaNum shopWindow);
void GameNpcSaleBuyConfirm(LuaNum confirmWindow);
// game.repairone and game.repairall.
void GameRepairOne();
void GameRepairAll();

// The NPC shop and the repair window on the window side: the shop window opened for a shop id
// with its goods and the own items it buys, the repair list, and the rows of the "game" library
// that buy, sell and repair (the first steps and the confirmations, which the stage's shop area
// checks and sends).
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"

// The shop window (13401) of a shop record: nothing while WND_NPCSALE names a live window; the
// voice of kind 2 of the NPC last talked to plays; made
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
// The goods list (13411) of the open shop refilled for the shop of the last OpenNpcShopWindow:
// goods without a price are left out; while NPCSALE_LEARN_SCROLL_ONLY is 1, so are learn scrolls
// (type 18) of a magic already learned or needing a skill not learned. Prices are lowered by the
// own character's rank unless the good forbids it. The first row selected.
void UpdateNpcShopBuyList();
void GameUpdateNpcSaleItemWnd();
// The sell list (13431) of a shop window refilled from the own bag (slots 20 to 169): every item
// that is not locked and sells for at least 1, a stackable good at the price of its stack's
// share of the type's stack limit. The chosen amounts, the scroll position and the selected item
// stay across a refill; an open sale confirmation holding an item now locked closes.
void UpdateNpcShopSellList(uint32_t shopWindow);
// The sell list's amount (game.setsellvalue): a row click chooses the whole row when nothing is
// chosen, nothing when all is chosen and keeps any other amount (the first click after a refill
// only shows the amount); otherwise the scroll bar's position becomes the amount. Then the totals.
void UpdateNpcShopSellAmount(uint32_t shopWindow, bool rowClicked);
void GameSetSellValue(LuaNum shopWindow, bool rowClicked);
// game.npcsalesell(shop window) and game.npcsalesellconfirm(confirmation window).
void GameNpcSaleSell(LuaNum shopWindow);
void GameNpcSaleSellConfirm(LuaNum confirmWindow);
// game.npcsalebuyex / game.npcsalesellex (window, row): that row of the goods or the sell list
// selected unless it is disabled.
void GameNpcSaleBuyEx(LuaNum window, LuaInt row);
void GameNpcSaleSellEx(LuaNum window, LuaInt row);
// The repair window's list refilled: every damaged item of the carried slots, the bag and the
// equipment (in that order) with its repair cost (nothing while the window's user value says the
// repair is free), the first row selected and the repair buttons enabled while rows exist, and
// the total cost. Nothing while WND_REPAIR is closed.
void UpdateRepairWindowList();
// game.npcsalebuy(shop window) and game.npcsalebuyconfirm(confirmation window).
void GameNpcSaleBuy(LuaNum shopWindow);
void GameNpcSaleBuyConfirm(LuaNum confirmWindow);
// game.repairone, game.repairall and game.repairclose (generic command 34 while the repair
// window is open).
void GameRepairOne();
void GameRepairAll();
void GameRepairClose();

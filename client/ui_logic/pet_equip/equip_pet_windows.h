// The equipment-pet (pet inlay) windows on the window side: the unlock table of WND_EQUIP_PET_NEW,
// the level check before an equipment pet is fed, the list of bag items that feed it with the
// amount editor that stops at the required amount, the list of chosen items and its request.
#pragma once
#include <cstdint>
#include <span>

#include "client/ui/game_controls/shop_rows.h"
#include "client/ui/lua/lua_bind.h"

// The amount the pending equipment-pet operation needs, and the level it requires (the
// equipment-pet data sets them; both 0 until then).
void SetEquipPetRequiredAmount(int amount);
void SetEquipPetRequiredLevel(int level);

// game.refreshEquipPetUnlockInfo: controls 17351 + k show text 3426 with step k's reward number
// and 17301 + k text 3610 with its required level (k = 0 to 39), those that exist.
void RefreshEquipPetUnlockInfo();
LuaTop GameRefreshEquipPetUnlockInfo();
// game.equipPetCheckLevel: with the own character at the required level, the Lua function
// "OpenUseEquipPetNew"; below it, text 4000.
bool CheckEquipPetLevel();
LuaTop GameEquipPetCheckLevel();
// game.setEquipPetItemEx(window, row): that row of list 17262 selected unless it is disabled.
void GameSetEquipPetItemEx(LuaNum window, LuaInt row);
// game.equipPetItemUpdate: list 17262 of WND_EQUIP_PET_NEW_LIST refilled with the bag items
// (slots 20 to 169) that feed an equipment pet (use formula 32, param1 0), each keeping the
// amount chosen for its serial; the selection kept (the last row when the list got shorter);
// then the amount editor.
void UpdateEquipPetItemList();
LuaTop GameEquipPetItemUpdate();
// game.setEquipItemValue(window, rowClicked): the amount editor of list 17262 (edit 17259,
// scroll 17260): a row's limit is the smaller of its count and what the required amount still
// lacks plus its own amount; a click on an unchosen row chooses as much as fits. 17299 shows the
// chosen sum; the confirm control 17264 shows once the sum is the required amount.
void SetEquipItemValue(uint32_t window, bool rowClicked);
void GameSetEquipItemValue(LuaNum window, bool rowClicked);
// game.equipPetUseOpenItemCheck(window): the rows with an amount of 1 or more copied into list
// 17266 of window 17265 under WND_EQUIP_PET_NEW_LIST (made once); none: text 421.
LuaTop GameEquipPetUseOpenItemCheck(LuaNum window);
// game.equipPetUseOpenConfirm(window): the rows of list 17266 sent (out-id 349), then
// WND_EQUIP_PET_NEW_LIST closed.
LuaTop GameEquipPetUseOpenConfirm(LuaNum window);
// game.dropEquipPetItem(window): the drop warning of an equipment-pet slot window; a number
// that names no window does nothing.
void GameDropEquipPetItem(LuaNum window);

// The equipment-pet use (out-id 349): u32 n at 2, then one 14-byte entry per row from 6: two
// zero bytes, the row's bag slot, its item id and its amount (three zeros for an amount of 0 or
// less). n counts the entries. A list whose body overruns the length word is not sent.
bool SendEquipPetUse(std::span<const SaleRow* const> rows);

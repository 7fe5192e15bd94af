// The equipment-pet (pet inlay) windows on the window side: the unlock table of WND_EQUIP_PET_NEW,
// the level check before an equipment pet is fed, the list of bag items that feed it with the
// amount editor that stops at the required amount, the list of chosen items and its request.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>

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

// ---- the inlay slots (module 3) ----

// The name of an inlay attribute kind (the attribute labels; "" for another kind).
std::string InlayAttribName(int kind);
// WND_EQUIP_PET_NEW's slot texts: for up to 8 entries {kind, amount}, controls 18702 + n and
// 18736 + n the kind's name and 18722 + n amount x scale / 40 (in 64 bits); controls 18712 + n the
// eight values in colour 2330.
void ShowEquipPetSlots(int scale, std::span<const std::pair<int, int32_t>> entries, std::span<const int32_t, 8> values);
// WND_EQUIP_PET_NEW's controls 18751 to 18762: the twelve values, the 9th to 12th with "%".
void ShowEquipPetAchieve(std::span<const int32_t, 12> values);
// List 19004 of WND_EQUIP_PET_NEW: one row per slot effect of the pet-inlay settings, numbered
// from 1, holding {number, unlocked}.
void UpdateEquipPetAchieveList();
// The check windows the server's slot-setting answer opens (slot 1 to 40 names inlay slot
// slot - 1): the attribute check (17280: text 3423), the value check (17284 the slot's attribute
// name, 17285 its value with "%", 17286 text 3430, green) and the full check (columns 17292 to
// 17294, a line per attribute kind 1, 3, 8, 10 to 14, the slot's kind green). Without module 3 the
// windows open with the slot's attribute and value taken as 0.
void CreateEquipPetAttribCheck();
void CreateEquipPetValueCheck(int slot);
void CreateEquipPetAllCheck(int slot);

// game.getEquipPetSlot: with module 3 its open slot count (the step index) is answered, that
// step's reward number becomes the required amount and its level the required level (a count
// past the 40 steps keeps them), and the slot texts are refilled; without it nothing is pushed.
LuaPushed GameGetEquipPetSlot(lua_State* L);
// game.getEquipPetSlotAttrib(slot), game.getEquipPetSlotValue(slot): the slot's attribute or
// value (0 outside 0..39); without module 3 the top.
LuaPushed GameGetEquipPetSlotAttrib(lua_State* L, LuaInt slot);
LuaPushed GameGetEquipPetSlotValue(lua_State* L, LuaInt slot);
// game.showAchieveEquipPetNew: with module 3 the effect list and the achievement values.
LuaTop GameShowAchieveEquipPetNew();
// game.showEquipPetNewPetName: the names of the equipment pets' items.
LuaTop GameShowEquipPetNewPetName();

// The smaller rows of "game" on the own character's items: slot and bind queries, item facts for
// scripts, the generic item requests, direct use, the shout item, the item lock mode's button and
// questions, and the fuse window's cancel, pet-transfer test and attribute texts.
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"

// game.destroyitemslot(control id [, slot]): the slot given (low 16 bits; a negative one counts
// as absent) or the control's; kind 1 sends the item command with the item's id, another kind
// (255 for a control outside every slot range) net command 19.
void DestroyItemSlot(lua_State* L, LuaInt controlId, LuaOpt<LuaInt> slot);
// game.getitemicon(item id): the record's icon, 0 without one.
uint32_t GetItemIcon(LuaInt itemId);
// game.setitemqualityframebyproto(item slot, item id): with exactly these two arguments, the item
// slot's quality frame of the record's quality (none for an id below 1 or without a record).
void SetItemQualityFrameByProto(lua_State* L, LuaNum window, LuaInt itemId);
// game.changeitemslot(a, b): the slot command (out-id 18).
void ChangeItemSlot(LuaNum first, LuaNum second);
// game.issoulbounditem, game.getitembindcount and game.getitembindid (slot): the own item's bind
// facts; an empty slot is not bound, has 0 binds and owner 0.
bool IsSoulBoundItem(LuaInt slot);
int GetItemBindCount(LuaInt slot);
uint32_t GetItemBindId(LuaInt slot);
// game.useitemsupershout(button): the shout of the shout item whose id the button's window keeps
// as its user value, with the text of its control 23802 after the own sex value; a text with "%"
// is refused with text 3490.
void UseItemSuperShout(LuaNum button);
// game.useitem2target(slot, target), game.useitem(slot) and game.useexppaper(slot, target): the
// own item used (out-id 46 or 306).
void UseItemOnTarget(LuaInt slot, LuaNum target);
void UseItemRow(LuaInt slot);
// game.getcharitem(slot): the own item as ItemData (nil for a negative or empty slot).
LuaPushed GetCharItem(lua_State* L, LuaInt slot);
// game.finditemslot(serial): the carried or bag slot of the own item with that serial, or -1.
int FindItemSlot(LuaSerial serial);
// game.sendChangeSlotSetting(): the pet-inlay slot setting request; the answer is the top.
LuaTop SendChangeSlotSettingRow();
// game.toggleitemlockmode(), game.requestcloseitemlock(close package) and game.itemlockblocked():
// the item lock mode's button, whether it lets its window close, and whether it is busy.
void ToggleItemLockMode();
bool RequestCloseItemLock(LuaNum closePackage);
bool ItemLockBlocked();
// game.fusecancelitem(control id): the fuse slot of a control of WND_FUSE emptied (its control's
// text and picture too; the main and second item's also empty the attribute texts).
void FuseCancelItem(LuaInt controlId);
// game.fuseispettrans(): 1 when fuse slot 1 holds a pet-transfer stone (items 16074 and 74158),
// else 0 with text 2703 or 2724.
int FuseIsPetTrans();
// game.fuseclearpetattrib(): the attribute texts of WND_FUSE emptied.
void FuseClearPetAttrib();

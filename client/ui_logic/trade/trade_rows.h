// The player trade's rows of the "game" library: the invitation cursor, the answers to an
// invitation, items and money into the own offer, the lock, the conclusion and the cancel, each
// forwarded to the stage's trade requests (client/stage/trade) after the window's own checks.
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/drag_record.h"

// The most money one offer may hold.
constexpr uint32_t kTradeMoneyCap = 2000000000u;

void TradeInvite();
void TradeInviteEx(LuaNum characterId);
void TradeInviteOk(LuaNum invitation);
void TradeReject(LuaNum invitation);
void TradeClose();
void TradeSetOk();
void TradeTrade();
// An item dragged from the bag onto an own trade slot (the handle's control): nothing while the
// own offer is locked, for a drag of another kind, for a split stack (slot word above 0xFFFF) or
// while the split modifier (command key slot 5) is held.
void TradeDrop(LuaNum target, LuaRef<ScriptRefKind::DragRecord, DragRecord> record);
// The amount from the money window: nothing while the own offer is locked, and nothing for an
// amount below 0 or above the own money (capped at kTradeMoneyCap), which would go out as another
// unsigned sum; a non-zero amount disables the money button.
void TradeMoneyOk(LuaWhole amount);
// The money window (3131) under the trade window, centred on it: its edit shows 0 and takes at
// most the own money capped at kTradeMoneyCap, its scroll bar ranges from 0 to that; nothing while
// the own offer is locked.
void TradeMoney();

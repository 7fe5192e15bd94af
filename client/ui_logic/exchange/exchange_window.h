// The item-exchange window (WND_EXCHANGE) on the window side: the rows of the current exchange
// group in their table order, the chosen count, the records the server sends of exchanges
// already made, and the "game" rows of the exchange check and its confirmation.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "client/ui/lua/lua_bind.h"

struct ExchangeDefine;

// The exchange ids of a group in the order the window lists them: ids from 1 upward while
// records exist; a record with a sort key of 1 or more at its key, the others from 10,000 in
// table order; a later record with the key of an earlier one replaces it.
std::vector<int32_t> ExchangeRowOrder(int group, const ExchangeDefine* (*record)(int id));

// The group whose exchanges the window lists: the stage's open exchange (0 without a stage).
int CurrentExchangeGroup();

// The exchange list 27702 of WND_EXCHANGE refilled: the bag's materials counted again, one row
// per exchange of the current group, each material marked as held or missing. With init the
// choice starts empty, the weight bar 27708 follows the carried weight and 27729 shows "0"; then
// 27729 shows the chosen count.
void UpdateExchangeWindow(bool init);
// 27729 of WND_EXCHANGE shows the value.
void SetExchangeCount(int value);
// The server's records of exchanges already made ({exchange id, count made}) kept by the list,
// then the window refilled; with the own character and the window open.
struct ExchangeUsedRecord {
    int32_t exchangeId = 0;
    int32_t used = 0;
};
void AddExchangeRows(std::span<const ExchangeUsedRecord> records);

// The exchange list answers the window logic while the game world runs (its refill and its bag
// walk); attached when the proc is made, detached when it goes.
void AttachExchangeServices();
void DetachExchangeServices();

// game.exchangeitemtooltip(a, b) reads its two arguments only; game.checkexitem runs the
// exchange check of the list (its confirmation window, or text 377); game.exchangeconfirm sends
// the choice (out-id 328 per chosen exchange).
void GameExchangeItemTooltip(LuaNum a, LuaNum b);
void GameCheckExItem();
void GameExchangeConfirm();

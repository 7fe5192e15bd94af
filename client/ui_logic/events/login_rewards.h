// The monthly login reward's rows of the "game" library: the login-gift records (ids 1 to 10)
// and the month's name. The days logged and the day states come from the login-reward module
// (its own rows).
#pragma once
#include <string>

#include "client/ui/lua/lua_bind.h"

namespace login_rewards {
// game.getloginrewardcount(id): the gift's count, 0 without a record.
int GiftCount(LuaInt id);
// game.getloginrewarditem(id, i) and game.getloginrewarditemnum(id, i): the gift's item id and
// item count i (0 to 2), 0 without a record or outside them.
int GiftItem(LuaInt id, LuaInt i);
int GiftItemCount(LuaInt id, LuaInt i);
// game.getmonthstring: text 3244 + the month (0 to 11) of the local wall clock.
std::string MonthText();
}  // namespace login_rewards

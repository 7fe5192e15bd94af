// The text rows of the "game" library: texts of the string table by id (with the map-variant
// forms of the three-variant maps), a text's length and the "mm:ss" clock text. They need no
// stage proc; without one the current map is none (its letter "A").
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "client/ui/lua/lua_bind.h"

// The letter of a variant of the three-variant maps (41/141/241 and their floors): for k = 0 the
// letter of the map itself ("B" for 141 to 144, "C" for 241 to 244, "A" otherwise); for other k
// the other variants of maps 41, 141 and 241 (k = 1 the first other, else the second); "A" for
// every other map.
char GetMapVariantLetter(uint32_t mapId, int k);

// game.getstring(id [, s1 [, s2]]): the text formatted with the script's texts; with the id alone
// the plain text or, for the ids of the map-variant texts, the text with the letter (and number)
// of a variant. With more than three arguments nothing is formatted and the top is answered.
LuaPushed GetString(lua_State* L, LuaInt id, LuaOpt<std::string_view> first, LuaOpt<std::string_view> second);
// game.getstrlen(text): its length in bytes.
int32_t GetStrLen(std::string_view text);
// game.timestring(a, b): "%02d:%02d".
std::string TimeString(LuaInt a, LuaInt b);

// The roulette's prize log: one SQLite 3 file of every prize the player won, one row a prize,
// opened and closed for each prize written and for each listing; a write-ahead log keeps the
// disk flushes to its checkpoints. Failures are lines on standard output; the game goes on
// without the row.
#pragma once
#include <cstdint>
#include <vector>

#include "client/progression/roulette/roulette.h"
#include "client/ui/game_controls/event_quest_lists.h"

// The table as the log has always been made.
inline constexpr const char* kRouletteLogTable =
    "CREATE TABLE IF NOT EXISTS RouletteLog (ID integer PRIMARY KEY AUTOINCREMENT, PlayerID TEXT NOT NULL, "
    "RouletteIdx TEXT NOT NULL, ResultTime integer, PrizeItemID integer, PrizeCount integer, TokenID integer, "
    "TokenCount integer)";

// Appends the prize of the player (the table made first when missing). The player id and the
// result time are stored as unsigned 32-bit numbers, the roulette id and the rest as signed ones.
// False after the failure line.
bool SaveRoulettePrize(const char* path, uint32_t playerId, const RouletteLogEntry& entry);
// The newest 100 prizes of the player on the roulette, oldest first, into rows (emptied first).
// False after the failure line (a log without the table fails: the first save makes it).
bool LoadRoulettePrizes(const char* path, uint32_t playerId, uint32_t rouletteId, std::vector<RouletteLogRow>* rows);

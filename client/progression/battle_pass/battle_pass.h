// The battle pass data as far as the data load needs it: the battle pass file must be there.
// Its tables come with the battle pass features.
#pragma once

inline constexpr const char* kBattlePassFile = "setting\\battlepass.xml";

// Opens "setting\battlepass.xml" and closes it again; false (and "LoadBattlePassData Err, No
// File" on the data loaders' standard output) when it cannot be opened.
bool LoadBattlePassData();

// Registers LoadBattlePassData with the master data loader.
void RegisterBattlePassLoader();

// The battle pass state of the own character. Held by the stage proc for its life; the season,
// tasks and window come with the battle pass features.
class CBattlePass {};

// The "game" rows of the battle pass window, supplied through the row registry.
#pragma once

// Registers game.BattlePassChangePage (page: the page shown, not forced), game.BattlePassAction
// (kind 1 to 4) and game.BattlePassOpen (page: the window's fixed parts and the page), each doing
// nothing without a stage proc.
void RegisterBattlePassRows();

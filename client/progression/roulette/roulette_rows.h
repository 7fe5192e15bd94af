// The "game" rows of the roulette window, supplied through the row registry.
#pragma once

// Registers game.rouletteclose (the window closed: the roulette forgets everything) and
// game.roulettestart (type: the start button pressed), each doing nothing without a stage proc.
void RegisterRouletteRows();

// The farm rows of the "game" library: entering the farm map, watering, fertilising and
// harvesting with the farm value of the plot clicked last (house_edit_state.h), and the farm
// help window.
#pragma once
#include <cstdint>

// game.enterfarmmap: out-id 332, no payload.
void GameEnterFarmMap();
// game.farmwater, game.farmfertilize, game.farmharvest: with the own character, the request
// (out-id 333, 334 or 335) with the own farm value, then Lua CreateFarmControl, and WND_FARM
// destroyed when it is open; nothing without the own character.
void GameFarmWater();
void GameFarmFertilize();
void GameFarmHarvest();
// game.farmhelp: Lua CreateFarmHelpWnd; control 24747 of WND_FARM_HELP shows texts 3164 to 3168.
void GameFarmHelp();

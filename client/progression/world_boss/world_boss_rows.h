// The world-boss window's "game" row over the stage proc's world-boss list.
#pragma once

// game.WorldBossOpen: the countdowns, the window's list and the mini-map icon refreshed.
void RegisterWorldBossRows();

// The house pet radio's "game" rows over the furniture store.
#pragma once

// game.sethousepetradio(n, value) and game.gethousepetradio(n) (a negative value reads 0).
void RegisterHouseRows();

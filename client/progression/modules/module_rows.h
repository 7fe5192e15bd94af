// The "game" rows whose bodies read the reward and star-card modules, supplied through the row
// registry.
#pragma once

// Registers game.getlogindaysthismonth (the login-reward module's days, 1 without the module)
// and game.cangetreward (a day's state, 0 without the module); of the star-card module
// game.getStarPower, game.showMainStarCard (handle), game.showTempSlot (handle) and
// game.autoGetStarCard (each doing nothing without the module).
void RegisterModuleRows();

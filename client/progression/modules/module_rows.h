// The "game" rows whose bodies read the reward modules, supplied through the row registry.
#pragma once

// Registers game.getlogindaysthismonth (the login-reward module's days, 1 without the module)
// and game.cangetreward (a day's state, 0 without the module).
void RegisterModuleRows();

// Registers the factories of the procs that client/app itself holds (logo, loading, login,
// character, relogin, subset) with the proc manager; the program calls it before the game
// window starts.
#pragma once

void RegisterPreGameProcs();

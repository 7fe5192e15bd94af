// Checks and prints the master loader runs over loaded tables: the first Prestige records on
// stdout, the arrow and ammunition item flags (a failure stops the load), the roulette prize
// counts (reported only). Their notes go to the diagnostic sink.
#pragma once

void PrintPrestigeTable();
bool CheckArrowItemFlags();
bool CheckRoulettePrizes();

// The master loader's steps.
bool PrintPrestigeTableStep(const char* systemFile);
bool CheckArrowItemFlagsStep(const char* systemFile);
bool CheckRoulettePrizesStep(const char* systemFile);

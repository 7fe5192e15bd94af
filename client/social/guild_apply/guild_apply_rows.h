// The guild-application rows of "game": the application window (only without a guild) and the
// review window (only in a guild).
#pragma once

void RegisterGuildApplyRows();

// The treasure-map rows of the "game" library: the quest window's treasure-map pages fill their
// panels from the records the stage keeps (message 298).
#pragma once

// game.inittreasuremap: the normal map's panel.
void InitTreasureMap();
// game.initspectreasuremap: the special map's panel.
void InitSpecialTreasureMap();
// game.initspectreasuremapex: the two extended special maps' panels, the first, then the second.
void InitSpecialTreasureMapEx();

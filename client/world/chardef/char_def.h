// The paper-doll drawing order of "setting\chardef.xml": for each pose (stand, ride, robot) and
// direction group (back, back-left, left, front-left, front) the layer drawn at each of twelve
// positions. Read once per run; process-wide.
#pragma once
#include <cstdint>

constexpr int kCharDefPoses = 3;
constexpr int kCharDefGroups = 5;
constexpr int kCharDefPositions = 12;
// A position whose file value names no layer (outside 0..11): it draws and hits nothing.
constexpr int32_t kCharDefNoLayer = -1;

struct CharDefOrderTable {
    int32_t order[kCharDefPoses][kCharDefGroups][kCharDefPositions] = {};
    bool loaded = false;
};

// The one order table (all 0 until the file is read).
const CharDefOrderTable& CharDefOrder();
// The layer drawn at a position: 0..11, or kCharDefNoLayer; 0 for a pose, group or position
// outside the table.
int CharDefLayerAt(int pose, int group, int position);

// Reads the file; later calls do nothing once it was read. A file that cannot be opened leaves
// the table as it is and the loaded flag clear (the next call tries again). True when read.
bool LoadCharDef();
bool IsCharDefLoaded();
void ResetCharDef();  // tests: the table back to zeros, the flag clear

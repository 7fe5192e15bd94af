// The shared flood buffers of the walking path search: a distance window of 121 x 67 cells
// centred on the search's start cell and a ring queue of cell offsets. One set serves every
// walking path on the window thread; made at start-up, freed at exit.
#pragma once

#include <cstdint>

constexpr int kFloodHalfColumns = 60;
constexpr int kFloodHalfRows = 33;
constexpr int kFloodColumns = 2 * kFloodHalfColumns + 1;  // 121
constexpr int kFloodCells = kFloodColumns * (2 * kFloodHalfRows + 1);  // 8107
constexpr int kFloodCentre = kFloodCells / 2;  // 4053
constexpr uint16_t kFloodUnset = 0xFFFF;

struct FloodQueueEntry {
    int32_t dx, dy;
};

// Always succeeds; a second call keeps the buffers.
void InitPathBuffers();
void FreePathBuffers();
bool ArePathBuffersReady();

// Window index of a cell offset: dx + dy * 121 + 4053.
inline int FloodIndex(int dx, int dy) { return dx + dy * kFloodColumns + kFloodCentre; }
// 0xFFFF outside 0..8106 or without buffers.
uint16_t GetFloodDistance(int index);
// Refused (false) outside 0..8106 or without buffers.
bool SetFloodDistance(int index, uint16_t value);
void ClearFloodDistances();
// The ring queue (null without buffers); kFloodCells entries.
FloodQueueEntry* FloodQueue();
// The distance window itself (null without buffers); kFloodCells entries, for the flood's inner
// loop, which stays inside the window by its own bounds.
uint16_t* FloodDistances();

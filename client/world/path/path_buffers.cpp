// The shared flood buffers and the current stage's cell tests.
#include "client/world/path/path_buffers.h"

#include <cstring>
#include <memory>

#include "client/world/path/check_path.h"

namespace {
std::unique_ptr<uint16_t[]> floodDistances;
std::unique_ptr<FloodQueueEntry[]> floodQueue;
ICheckPath* currentCheckPath = nullptr;
}  // namespace

void InitPathBuffers() {
    if (!floodDistances) floodDistances = std::make_unique<uint16_t[]>(kFloodCells);
    if (!floodQueue) floodQueue = std::make_unique<FloodQueueEntry[]>(kFloodCells);
    ClearFloodDistances();
}

void FreePathBuffers() {
    floodDistances.reset();
    floodQueue.reset();
}

bool ArePathBuffersReady() { return floodDistances && floodQueue; }

uint16_t GetFloodDistance(int index) {
    if (!floodDistances || index < 0 || index >= kFloodCells) return kFloodUnset;
    return floodDistances[index];
}

bool SetFloodDistance(int index, uint16_t value) {
    if (!floodDistances || index < 0 || index >= kFloodCells) return false;
    floodDistances[index] = value;
    return true;
}

void ClearFloodDistances() {
    // kFloodUnset is all ones in every byte: one memset, which the compiler never makes of a
    // 16-bit fill.
    static_assert(kFloodUnset == 0xFFFF);
    if (floodDistances) std::memset(floodDistances.get(), 0xFF, sizeof(uint16_t) * kFloodCells);
}

FloodQueueEntry* FloodQueue() { return floodQueue.get(); }

uint16_t* FloodDistances() { return floodDistances.get(); }

void SetCurrentCheckPath(ICheckPath* check) { currentCheckPath = check; }
ICheckPath* CurrentCheckPath() { return currentCheckPath; }

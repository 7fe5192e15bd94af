// The capsule queue and the start of its opening script.
#include "client/progression/trade/twist_egg_queue.h"

#include <algorithm>
#include <cstdint>

#include "engine/script/script.h"

bool CTwistEggQueue::Enqueue(uint64_t serial) {
    if (serial == 0 || std::find(queue.begin(), queue.end(), serial) != queue.end()) return false;
    queue.push_back(serial);
    return true;
}

void CTwistEggQueue::Start(uint32_t ownHandle) {
    if (running) return;
    running = true;
    // The script runs for the own character: its user value is the handle, never an address.
    ScriptStart(reinterpret_cast<void*>(static_cast<uintptr_t>(ownHandle)), "UseTwistEgg");
}

uint64_t CTwistEggQueue::TakeNext() {
    if (queue.empty()) return 0;
    const uint64_t serial = queue.front();
    queue.pop_front();
    return serial;
}

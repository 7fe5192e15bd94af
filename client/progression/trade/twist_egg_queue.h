// The capsule queue: capsule items the player uses wait here, first in first out, and the script
// "UseTwistEgg" opens them one after another, asking for the next serial and saying when it ends.
#pragma once
#include <cstdint>
#include <deque>

class CTwistEggQueue {
public:
    void Init() {
        queue.clear();
        running = false;
    }
    // False when the serial (not 0) is queued already.
    bool Enqueue(uint64_t serial);
    // Starts "UseTwistEgg" for the own character unless it runs.
    void Start(uint32_t ownHandle);
    bool HasWaiting() const { return !queue.empty(); }
    // The first serial taken off (0: none waits).
    uint64_t TakeNext();
    // The script has ended.
    void End() { running = false; }
    bool IsRunning() const { return running; }

private:
    std::deque<uint64_t> queue;
    bool running = false;
};

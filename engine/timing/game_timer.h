// Countdown timers measured in logic ticks, a fixed number per owner. The procs that talk to
// servers and the character objects on the map derive from CGameTimer and interpret the callback
// value themselves (an index into their own table of handlers, never an address cut to 32 bits).
#pragma once
#include <cstdint>
#include <vector>

using GameTimerId = uint32_t;  // serial << 16 | slot; 0 = no timer
using GameTimerValue = uintptr_t;

class CGameTimer {
public:
    explicit CGameTimer(int capacity);
    virtual ~CGameTimer();
    CGameTimer(const CGameTimer&) = delete;
    CGameTimer& operator=(const CGameTimer&) = delete;

    // The new timer's id; 0 when no slot is free, the period is 0 or less, or the callback is 0.
    // The timer first fires on the period-th Tick after this call, then every period ticks.
    GameTimerId AddTimer(int period, GameTimerValue callback, GameTimerValue arg1 = 0, GameTimerValue arg2 = 0,
                         GameTimerValue arg3 = 0, GameTimerValue arg4 = 0);
    // Removes the timer only while its slot still holds exactly this id.
    void RemoveTimer(GameTimerId id);
    bool IsTimerActive(GameTimerId id) const;
    // Counts every timer down by one tick and fires those that run out, in slot order. Callbacks
    // may add, remove and clear timers (their own included).
    void Tick();
    void Clear();

    int Capacity() const { return capacity_; }
    int FreeCount() const { return freeCount_; }

protected:
    // Non-zero keeps the timer running, zero ends it.
    virtual int OnTimer(GameTimerValue callback, GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3,
                        GameTimerValue arg4) = 0;

private:
    struct Timer {
        GameTimerId id = 0;  // 0: the slot is empty
        uint16_t period = 0;
        uint16_t remaining = 0;
        GameTimerValue callback = 0;
        GameTimerValue args[4] = {};
    };
    uint16_t LowestEmptySlot() const;

    int capacity_;
    uint16_t serial_ = 1;
    uint16_t nextFree_ = 1;
    int freeCount_;
    std::vector<Timer> slots_;  // capacity + 1; slot 0 is never used
};

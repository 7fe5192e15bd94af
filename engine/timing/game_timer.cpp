// Tick-counted timers in a fixed slot table; ids carry a serial so a reused slot never answers
// for an old id.
#include "engine/timing/game_timer.h"

#include <algorithm>

CGameTimer::CGameTimer(int capacity)
    : capacity_(std::clamp(capacity, 0, 0xFFFF)), freeCount_(capacity_), slots_(static_cast<size_t>(capacity_) + 1) {}

CGameTimer::~CGameTimer() { Clear(); }

uint16_t CGameTimer::LowestEmptySlot() const {
    for (int slot = 1; slot <= capacity_; ++slot)
        if (slots_[static_cast<size_t>(slot)].id == 0) return static_cast<uint16_t>(slot);
    return 0;
}

GameTimerId CGameTimer::AddTimer(int period, GameTimerValue callback, GameTimerValue arg1, GameTimerValue arg2,
                                 GameTimerValue arg3, GameTimerValue arg4) {
    if (freeCount_ == 0 || period <= 0 || callback == 0) return 0;
    uint16_t slot = nextFree_;
    if (slot == 0 || slot > capacity_ || slots_[slot].id != 0) slot = LowestEmptySlot();
    if (slot == 0) return 0;
    const GameTimerId id = static_cast<GameTimerId>(serial_) << 16 | slot;
    Timer& t = slots_[slot];
    t.id = id;
    t.period = t.remaining = static_cast<uint16_t>(period);
    t.callback = callback;
    t.args[0] = arg1, t.args[1] = arg2, t.args[2] = arg3, t.args[3] = arg4;
    serial_ = serial_ == 0xFFFF ? 1 : static_cast<uint16_t>(serial_ + 1);
    --freeCount_;
    nextFree_ = LowestEmptySlot();
    return id;
}

void CGameTimer::RemoveTimer(GameTimerId id) {
    const uint32_t slot = id & 0xFFFF;
    if (slot == 0 || slot > static_cast<uint32_t>(capacity_)) return;
    Timer& t = slots_[slot];
    if (t.id != id) return;
    t = Timer{};
    ++freeCount_;
}

bool CGameTimer::IsTimerActive(GameTimerId id) const {
    const uint32_t slot = id & 0xFFFF;
    return id != 0 && slot != 0 && slot <= static_cast<uint32_t>(capacity_) && slots_[slot].id == id;
}

void CGameTimer::Tick() {
    // The table is indexed afresh after every callback: a callback may have emptied, reused or
    // cleared any slot, its own included.
    for (int slot = 1; slot <= capacity_; ++slot) {
        Timer& t = slots_[static_cast<size_t>(slot)];
        if (t.id == 0) continue;
        if (--t.remaining != 0) continue;
        const Timer fired = t;
        const int keep = OnTimer(fired.callback, fired.args[0], fired.args[1], fired.args[2], fired.args[3]);
        Timer& now = slots_[static_cast<size_t>(slot)];
        if (now.id != fired.id) continue;  // removed (or replaced) by the callback
        if (keep)
            now.remaining = now.period;
        else
            RemoveTimer(fired.id);
    }
}

void CGameTimer::Clear() {
    std::fill(slots_.begin(), slots_.end(), Timer{});
    freeCount_ = capacity_;
    nextFree_ = 1;
}

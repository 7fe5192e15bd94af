// The wall clock of a countdown that the in-game update runs by whole seconds (the farm plots,
// the quiz, the final tower).
#pragma once
#include <cstdint>

struct CountdownClock {
    bool started = false;
    int64_t last = 0;
};

// The elapsed whole seconds of a countdown's clock: 0 on the first call (which only stores the
// clock) and while the clock has not advanced, 1 when it went backwards.
inline int64_t CountdownElapsed(CountdownClock& clock, int64_t now) {
    if (!clock.started) {
        clock = {true, now};
        return 0;
    }
    const int64_t last = clock.last;
    clock.last = now;
    if (now < last) return 1;
    return now - last;
}

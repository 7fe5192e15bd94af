// The calling thread's CPU time as a std::chrono clock: a bench whose sides all run on its own
// thread times them by it, so that a loaded machine's waits for a core stay out of every side.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};

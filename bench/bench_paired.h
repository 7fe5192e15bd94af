// Two sides of a comparison timed in turn within every iteration (the order alternates, so
// neither side always runs on a warm cache): reports each side's mean time in microseconds as
// `<name>_us` and `ratio` = first side / second side. Register the case with UseManualTime().
// Also a frame's drawing beside a copy of the frame buffer, the toolkit's usual reference.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

// `Clock` may be the thread's CPU time (bench_thread_clock.h), which keeps a loaded machine's waits
// for a core out.
template <typename Clock = std::chrono::steady_clock, typename A, typename B>
void Paired(benchmark::State& state, A a, B b, const char* aName, const char* bName) {
    double ta = 0, tb = 0;
    bool flip = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (flip) b(); else a();
        const auto t1 = Clock::now();
        if (flip) a(); else b();
        const auto t2 = Clock::now();
        const double first = std::chrono::duration<double>(t1 - t0).count();
        const double second = std::chrono::duration<double>(t2 - t1).count();
        ta += flip ? second : first;
        tb += flip ? first : second;
        flip = !flip;
        state.SetIterationTime(first + second);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters[std::string(aName) + "_us"] = ta / n * 1e6;
    state.counters[std::string(bName) + "_us"] = tb / n * 1e6;
    state.counters["ratio"] = tb > 0 ? ta / tb : 0.0;
}

// A frame's drawing (recorded by `draw`, then flushed into `frame`, `width` pixels a row) beside
// a memcpy of the whole frame buffer.
template <typename Draw>
void DrawBesideFrameCopy(benchmark::State& state, std::vector<uint16_t>& frame, int width, Draw draw) {
    std::vector<uint16_t> copy(frame.size());
    Paired(
        state,
        [&] {
            ResetDrawList();
            draw();
            RenderToBuffer(frame.data(), width * 2);
        },
        [&] {
            std::memcpy(copy.data(), frame.data(), frame.size() * 2);
            benchmark::DoNotOptimize(copy.data());
        },
        "draw", "memcpy");
}

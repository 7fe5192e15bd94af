// Reading and dispatching 100,000 recorded server messages (message 19 with 8 records, message 5,
// message 29 with 4 records) through the stage proc's receive operation into handlers that
// decode every field through the reader, beside a memcpy of each message into a buffer of its
// own (the least the network library's delivery costs). Reports ns a message and the ratio.
// bench-link: client_stage
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_manager.h"

namespace {

// Volatile makes each read and write of the sum observable, so the optimiser cannot drop the
// decoding that feeds it.
volatile uint64_t g_sink = 0;

struct Values {
    uint64_t sum = 0;
};

// Expects the object id at byte 2, the record count at byte 6 and 5-byte records from byte 7: a
// one-byte code, then a four-byte value. The first lambda writes only to `v`; the shared sum
// changes in the second.
void Attributes(CStageProc&, StageMessage message) {
    DecodeThenApply<Values>(
        message,
        [](MsgReader& r, Values& v) {
            v.sum = r.u32(2, "object");
            RecordRange range = r.records(7, r.u8(6, "count"), 5, "records");
            for (size_t k = 0; k < range.count; ++k) v.sum += r.u8(range.at(k), "code") + r.u32(range.at(k) + 1, "value");
        },
        [](const Values& v) { g_sink = g_sink + v.sum; });
}

void Events(CStageProc&, StageMessage message) {
    DecodeThenApply<Values>(
        message,
        [](MsgReader& r, Values& v) {
            v.sum = r.u32(2, "object");
            // Records here are 9 bytes, a code and two four-byte values, so 4 of them end at 7 + 4
            // * 9 = 43, the length `Recorded` builds.
            RecordRange range = r.records(7, r.u8(6, "count"), 9, "records");
            for (size_t k = 0; k < range.count; ++k)
                v.sum += r.u8(range.at(k), "code") + r.u32(range.at(k) + 1, "a") + r.u32(range.at(k) + 5, "b");
        },
        [](const Values& v) { g_sink = g_sink + v.sum; });
}

// A fixed layout without records: the last field starts at byte 22 and takes two bytes, which
// gives the 24 passed at registration.
void Move(CStageProc&, StageMessage message) {
    DecodeThenApply<Values>(
        message,
        [](MsgReader& r, Values& v) {
            v.sum = r.u32(2, "object") + r.u32(6, "x") + r.u32(10, "y") + r.u32(14, "to x") + r.u32(18, "to y") +
                    r.u16(22, "speed");
        },
        [](const Values& v) { g_sink = g_sink + v.sum; });
}

// Cycles through the three kinds, so neighbouring messages go to different handlers. The fill is
// the low byte of `i`, which varies the field values from message to message.
std::vector<std::vector<uint8_t>> Recorded() {
    std::vector<std::vector<uint8_t>> messages;
    for (int i = 0; i < 100000; ++i) {
        std::vector<uint8_t> m;
        switch (i % 3) {
        // The header bytes must be set after `assign`, which overwrites the whole buffer. The
        // count in byte 6 has to match the records allocated: 7 + 5 * 8 = 47 bytes.
        case 0: m.assign(7 + 5 * 8, uint8_t(i)); m[0] = 19; m[1] = 0; m[6] = 8; break;
        case 1: m.assign(24, uint8_t(i)); m[0] = 5; m[1] = 0; break;
        default: m.assign(7 + 9 * 4, uint8_t(i)); m[0] = 29; m[1] = 0; m[6] = 4; break;
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

struct Harness {
    Harness() {
        RegisterMessageHandler(19, Attributes, 7);
        RegisterMessageHandler(5, Move, 24);
        RegisterMessageHandler(29, Events, 7);
        manager.wndManager_ = &wnd;
        proc = std::make_unique<CStageProc>(&manager);
        proc->wndManager_ = &wnd;
    }
    // Members are destroyed in reverse order, so `proc` goes first, while the window manager and
    // proc manager it points to still exist.
    CWndManagerEx wnd;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
};

void BM_DispatchBesideCopy(benchmark::State& state) {
    static Harness harness;
    static const std::vector<std::vector<uint8_t>> messages = Recorded();
    // Must hold the longest message, now 47 bytes, because the memcpy below checks no bounds.
    std::vector<uint8_t> copy(64);
    double dispatch = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& m : messages) harness.proc->OnReceive(1, m.data(), int(m.size()));
        auto t1 = std::chrono::steady_clock::now();
        for (const auto& m : messages) {
            std::memcpy(copy.data(), m.data(), m.size());
            // These two calls force every copy to really reach memory; otherwise the compiler
            // could drop copies that the next one overwrites.
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        auto t2 = std::chrono::steady_clock::now();
        dispatch += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
    }
    // Messages handled over all passes. For example, 0.005 s for one pass of 100,000 gives 1e9 *
    // 0.005 / 100,000 = 50 ns.
    double n = double(state.iterations()) * double(messages.size());
    state.counters["dispatch_ns"] = n > 0 ? 1e9 * dispatch / n : 0;
    state.counters["memcpy_ns"] = n > 0 ? 1e9 * reference / n : 0;
    state.counters["ratio"] = reference > 0 ? dispatch / reference : 0;
}
BENCHMARK(BM_DispatchBesideCopy)->Unit(benchmark::kMillisecond);

}  // namespace

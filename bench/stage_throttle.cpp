// The effect throttle's cost. `Allow` while the throttle is active, over a mix of kinds and keys
// (200 cells, 200 objects, the sound kind) with the tick count moving on, beside an
// std::unordered_map find over the same keys in the same run (the aim: at most 2 times the find).
// And 10,000 damage messages (11) on 50 monsters of a crowded fight through the stage proc's
// receive operation while the throttle is active (numbers capped per cell, sounds and collision
// scripts budgeted), beside a copy of each message into a buffer of its own: ns a message and the
// ratio.
// bench-link: client_stage
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_stage_proc.h"
#include "bench/bench_temp_folder.h"
#include "bench/bench_thread_clock.h"
#include "client/app/procs/proc_manager.h"
#include "client/stage/combat/effect_throttle.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kCalls = 100000, kKeys = 200;

// The calls' kinds and keys: kind 1 on cell keys (x << 16 | y), kind 2 on object handles, kinds
// 0 and 3 on one key each, mixed as a fight mixes them.
struct Call {
    int kind;
    uint32_t key;
};
std::vector<Call> Calls() {
    std::vector<Call> calls;
    uint32_t seed = 12345;
    for (int i = 0; i < kCalls; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int kind = int(seed >> 30);
        const uint32_t n = (seed >> 8) % kKeys;
        const uint32_t key = kind == 1 ? (n % 20) << 16 | (n / 20) : kind == 2 ? 0x10000u + n : 0;
        calls.push_back({kind, key});
    }
    return calls;
}

void BM_AllowBesideMapFind(benchmark::State& state) {
    static const std::vector<Call> calls = Calls();
    CEffectThrottle throttle;
    throttle.SampleLoad(0, CEffectThrottle::kActiveAt);
    std::unordered_map<uint32_t, uint32_t> map;
    for (const Call& c : calls) map[c.key] = c.key;
    uint32_t now = 1;
    uint64_t allowed = 0, found = 0;
    Paired<ThreadCpuClock>(
        state,
        [&] {
            for (const Call& c : calls) {
                allowed += throttle.Allow(c.kind, c.key, now);
                ++now;  // one call a millisecond: the budgets refill and the keys' intervals pass
            }
        },
        [&] {
            for (const Call& c : calls) {
                const auto it = map.find(c.key);
                found += it != map.end() ? it->second : 0;
            }
            benchmark::DoNotOptimize(found);
        },
        "allow", "find");
    benchmark::DoNotOptimize(allowed);
    if (!throttle.IsHighLoad()) state.SkipWithError("the throttle is not active");
}
BENCHMARK(BM_AllowBesideMapFind)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kMonsters = 50, kMessages = 10000;
constexpr uint32_t kFirstMonster = 11001;

struct Fight {
    CWndManagerEx wnd;
    CSpriteManager sprites;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
    std::vector<std::vector<uint8_t>> messages;

    Fight() {
        EnterBenchTempFolder();
        FILE* f = std::fopen("fight.def", "w");
        if (!f) std::abort();
        std::fputs("[OBJECT]\nSequence = 5101\nProcess = 0x80000202\n", f);
        std::fclose(f);
        if (LoadThingsFile("fight.def") < 0) std::abort();
        sprites.Init();
        sprites.spaceValue = 0;
        proc = MakeBenchStageProc(wnd, sprites, manager);
        // A crowded fight: the script VM runs more instances than the throttle's switch-on count.
        proc->Combat().SetInstanceCounter([] { return CEffectThrottle::kActiveAt; });
        for (int i = 0; i < kMonsters; ++i) {
            CSprite* o = proc->GetOrCreateObject(kFirstMonster + uint32_t(i), 5101);
            if (!o) std::abort();
            proc->SetObjectCell(o, 10 + i % 10, 10 + i / 10, true);
        }
        // Damage of every kind but the unknown ones: misses, hits, criticals, heals, attributes.
        for (int i = 0; i < kMessages; ++i) {
            std::vector<uint8_t> m(13, 0);
            const uint32_t id = kFirstMonster + uint32_t(i % kMonsters);
            const uint32_t amount = 5 + uint32_t(i % 40);
            m[0] = 11;
            std::memcpy(&m[2], &id, 4);
            m[6] = uint8_t(i % 10);
            std::memcpy(&m[7], &amount, 4);
            messages.push_back(std::move(m));
        }
    }
};

void BM_DamageMessagesBesideCopy(benchmark::State& state) {
    static Fight fight;
    std::vector<uint8_t> copy(64);
    Paired<ThreadCpuClock>(
        state,
        [&] {
            for (const auto& m : fight.messages) fight.proc->OnReceive(1, m.data(), int(m.size()));
        },
        [&] {
            for (const auto& m : fight.messages) {
                std::memcpy(copy.data(), m.data(), m.size());
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            }
        },
        "damage", "memcpy");
    state.counters["damage_ns_per_message"] = state.counters["damage_us"] * 1000.0 / kMessages;
    if (!fight.proc->Combat().throttle().IsHighLoad()) state.SkipWithError("the throttle is not active");
}
BENCHMARK(BM_DamageMessagesBesideCopy)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

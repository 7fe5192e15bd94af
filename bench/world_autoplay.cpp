// The auto-play robot's searches over a crowded field: NativeCollectEnemies (410) and
// NativeAutoFightFindTarget (411) called through the VM over 2,000 server objects (500 of them
// enemies), each beside the same enemy filter followed by a std::partial_sort of the same squared
// cell distances, in the same run. Goal: within 1.5x of the reference.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_script_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/player_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "engine/script/script_opcodes.h"

namespace {

using bench_script::FloatBits;
using bench_script::FunctionFile;

constexpr int kCell = 32, kSide = 100;  // cells
constexpr int kObjects = 2000, kEnemies = 500, kRange = 60;

// The robot's settings: range and post from the store, through the Lua globals of their names.
class BenchProgression : public RobotStore {
public:
    int RobotInt(int id) override { return id == 1 || id == 2 ? kSide / 2 * kCell : id == 3 ? kRange : 0; }
};

// A stage proc that sends nothing.
class BenchStage : public StageLink {
public:
    void SendRequest(uint16_t, std::span<const uint8_t>) override {}
};

struct Field {
    CStage stage;
    CSpriteManager sprites;
    BenchProgression progression;
    BenchStage stageLink;
    CPlayerObject* own = nullptr;
    std::vector<uint8_t> collect, find;
    Field() {
        stage.CreateEmpty(kSide * kCell, kSide * kCell);
        bench_script::StartWorldScripts(sprites);
        InitWindowLua(nullptr);
        GetLuaObj()->SetGlobalInt("AF_INT_ORGPOSX", 1);
        GetLuaObj()->SetGlobalInt("AF_INT_ORGPOSY", 2);
        GetLuaObj()->SetGlobalInt("AF_INT_AUTOFIGHTRANGE", 3);
        SetRobotStore(&progression);
        SetStageLink(&stageLink);
        own = dynamic_cast<CPlayerObject*>(sprites.CreateBareObject(0x1102, 0, 0, 0, 0, 0));
        own->pairA = 1;
        own->SetPosition((kSide / 2 * kCell) << 16, (kSide / 2 * kCell) << 16);
        sprites.mainPlayer = own->handle;
        uint32_t seed = 12345;
        auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        for (int i = 0; i < kObjects; ++i) {
            auto* c = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x80000002, 0, 0, 0, 0, 0));
            c->pairA = i % (kObjects / kEnemies) == 0 ? 2 : 0;
            c->SetPosition(static_cast<int32_t>((next() % (kSide * kCell)) << 16), static_cast<int32_t>((next() % (kSide * kCell)) << 16));
            c->SetServerId(1000 + i);
        }
        const float post = kSide / 2 * kCell;
        collect = FunctionFile("collect", {kOpPUSHI, FloatBits(post), kOpPUSHI, FloatBits(post), kOpPUSHI, kRange, kOpPUSHI, 0, kOpCALLN, 410,
                                 4u | 1u << 16, kOpPOP, kOpRET, 0});
        find = FunctionFile("find", {kOpCALLN, 411, 0u | 1u << 16, kOpPOP, kOpRET, 0});
        ScriptLoadMemoryAt(collect.data(), collect.size(), "collect", 0);
        ScriptLoadMemoryAt(find.data(), find.size(), "find", 1);
    }
};
Field& TheField() {
    static Field f;
    return f;
}

void RunFunction(const char* name) {
    ScriptStart(nullptr, name);
    ScriptTickAll();
}

// The reference: the same filter over the server ids, then the nearest 80 by a partial sort.
void Reference(Field& f) {
    struct Found {
        int64_t d2;
        uint32_t handle;
    };
    static std::vector<Found> found;
    found.clear();
    const int32_t ox = (f.own->x >> 16) / kCell, oy = (f.own->y >> 16) / kCell;
    for (const auto& [id, handle] : f.sprites.ServerIds()) {
        (void)id;
        auto* c = dynamic_cast<CCharObject*>(f.sprites.GetObject(handle));
        if (!c || c == f.own || found.size() >= 80) continue;
        const int64_t dx = (c->x >> 16) / kCell - ox, dy = (c->y >> 16) / kCell - oy;
        if (dx > kRange || dx < -kRange || dy > kRange || dy < -kRange || !f.own->IsEnemyOf(c)) continue;
        found.push_back({dx * dx + dy * dy, handle});
    }
    std::partial_sort(found.begin(), found.end(), found.end(), [](const Found& a, const Found& b) { return a.d2 < b.d2; });
    benchmark::DoNotOptimize(found.data());
}

void CollectEnemies(benchmark::State& state) {
    Field& f = TheField();
    Paired(state, [&] { RunFunction("collect"); }, [&] { Reference(f); }, "collect", "reference");
}
void AutoFightFindTarget(benchmark::State& state) {
    Field& f = TheField();
    Paired(state, [&] { RunFunction("find"); }, [&] { Reference(f); }, "find", "reference");
}

}  // namespace

BENCHMARK(CollectEnemies)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(AutoFightFindTarget)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// Spells among characters: 500 spells with "hit any" stepping one tick each among 200 characters
// (the sprite manager's object walk, the overlap and height tests, the ignore lists, the wall
// tests), beside a brute-force loop of the same distance and height tests over the same
// positions in the same run.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_paired.h"
#include "client/world/effects/effect_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"

namespace {

constexpr int kSpells = 500, kCharacters = 200;
constexpr ClassCode kBenchCharacterClass = 0x80020202;  // in the manager's character list

struct Start {
    int32_t x, y, z, vx, vy;
};

struct SpellScene {
    std::unique_ptr<CStage> stage;
    CSpriteManager manager;
    std::vector<CMagicObject*> spells;
    std::vector<CSprite*> characters;
    std::vector<Start> starts;

    SpellScene() {
        RegisterSpriteClass(kBenchCharacterClass, [] { return std::unique_ptr<CSprite>(std::make_unique<CNetObject>()); });
        stage = std::make_unique<CStage>();
        stage->CreateEmpty(2048, 2048);
        if (!manager.Init()) std::abort();
        std::mt19937 rng(11);
        for (int i = 0; i < kCharacters; ++i) {
            CSprite* c = manager.CreateBareObject(kBenchCharacterClass, 0, static_cast<int32_t>(100 + rng() % 1800) << 16,
                                                  static_cast<int32_t>(100 + rng() % 1800) << 16, 0, 0);
            if (!c) std::abort();
            c->size1 = 12 << 16, c->size2 = 40 << 16, c->size3 = 0;
            characters.push_back(c);
        }
        for (int i = 0; i < kSpells; ++i) {
            auto* s = dynamic_cast<CMagicObject*>(manager.CreateBareObject(kMagicObjectCode, 0, 0, 0, 0, 0));
            if (!s) std::abort();
            s->size1 = 6 << 16, s->size2 = 10 << 16, s->size3 = 10 << 16;
            s->hitAny = 1;
            const double a = (rng() % 360) * 3.14159265358979 / 180.0;
            starts.push_back({static_cast<int32_t>(100 + rng() % 1800) << 16, static_cast<int32_t>(100 + rng() % 1800) << 16,
                              static_cast<int32_t>(rng() % 20) << 16, static_cast<int32_t>(std::cos(a) * 8 * 65536),
                              static_cast<int32_t>(std::sin(a) * 8 * 65536)});
            spells.push_back(s);
        }
    }
    void Reset() {
        for (size_t i = 0; i < spells.size(); ++i) {
            CMagicObject* s = spells[i];
            const Start& st = starts[i];
            s->x = st.x, s->y = st.y, s->z = st.z, s->vx = st.vx, s->vy = st.vy;
            s->stopped = 0;
            s->IgnoreList()->entries.clear();
        }
    }
};

SpellScene& TheSpellScene() {
    static SpellScene scene;
    return scene;
}

// The same tests written plainly: each spell's step, then the characters in order until the
// first within both radii and the height window.
int BruteForce(const SpellScene& s) {
    int hits = 0;
    for (size_t i = 0; i < s.spells.size(); ++i) {
        const CMagicObject* m = s.spells[i];
        const Start& st = s.starts[i];
        const double x = static_cast<double>(st.x) + st.vx, y = static_cast<double>(st.y) + st.vy;
        for (const CSprite* c : s.characters) {
            const double dx = (c->x - x) / 65536.0, dy = (c->y - y) / 65536.0;
            const int64_t d = SaturatedInt32(std::sqrt(dx * dx + dy * dy) * 65536.0);
            if (d >= int64_t{m->size1} + c->size1) continue;
            if (int64_t{c->z} - c->size3 > int64_t{st.z} + m->size2 || int64_t{c->z} + c->size2 < int64_t{st.z} - m->size3)
                continue;
            ++hits;
            break;
        }
    }
    return hits;
}

void BM_SpellsBesideBruteForce(benchmark::State& state) {
    SpellScene& s = TheSpellScene();
    int hits = 0;
    Paired(
        state,
        [&] {
            s.Reset();
            for (CMagicObject* m : s.spells) m->Update();
        },
        [&] {
            s.Reset();
            hits = BruteForce(s);
            benchmark::DoNotOptimize(hits);
        },
        "spells", "brute_force");
    state.counters["hits"] = hits;
}
BENCHMARK(BM_SpellsBesideBruteForce)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

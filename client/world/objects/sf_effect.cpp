// Rain, snow and petals: seeding, the per-tick step and the wrapped drawing. Every random number
// comes from the C runtime's generator (0..32767), drawn in the order the rules name them; a value
// needed only under a condition is drawn only when the condition holds.
#include "client/world/objects/sf_effect.h"

#include <array>
#include <exception>
#include <memory>

#include "engine/core/engine.h"
#include "gfx/render/draw_list.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"

namespace {
int R() { return CrtRand(); }

// x mod d by multiplication (Lemire's fastmod), exact for every 32-bit x and d > 0: the
// weather takes every particle's position modulo the screen size, every frame.
struct FastMod {
    uint64_t m;
    uint32_t d;
    explicit FastMod(uint32_t divisor) : m(~uint64_t{0} / divisor + 1), d(divisor) {}
    uint32_t operator()(uint32_t x) const {
        const uint64_t low = m * x;
        return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * d) >> 64);
    }
};

// The petals' step takes a random number modulo 250 - timer (50..250 while the timer runs
// 0..200); the reciprocals of those divisors, so the step needs no division.
constexpr int kPetalDivisorMin = 50, kPetalDivisorMax = 250;
const std::array<uint64_t, kPetalDivisorMax + 1>& PetalReciprocals() {
    static const std::array<uint64_t, kPetalDivisorMax + 1> table = [] {
        std::array<uint64_t, kPetalDivisorMax + 1> t{};
        for (int d = kPetalDivisorMin; d <= kPetalDivisorMax; ++d) t[static_cast<size_t>(d)] = ~uint64_t{0} / static_cast<uint64_t>(d) + 1;
        return t;
    }();
    return table;
}
}  // namespace

CSFEffect::~CSFEffect() { CSFEffect::Free(); }

void CSFEffect::Free() {
    CEffect::Free();
    std::vector<int32_t>().swap(timers_);
    std::vector<int32_t>().swap(frames_);
}

void CSFEffect::Init(int kind, int variant, int count) {
    CEffect::Init(kind, variant, count);
    if (kind < kRain || kind > kPetals) {
        Free();
        shape_ = shape2_ = nullptr;
        return;
    }
    try {
        timers_.resize(static_cast<size_t>(count_));
        frames_.resize(static_cast<size_t>(count_));
    } catch (const std::exception&) {
        Free();
    }
    shape2_ = nullptr;
    if (kind == kRain) shape_ = LoadLocalShape(variant == 0 ? "SF_RainDrop1" : variant == 1 ? "SF_RainDrop" : "SF_RainDrop2");
    else if (kind == kSnow) shape_ = LoadLocalShape("SF_SnowBall");
    else {
        shape_ = LoadLocalShape("SF_SPetal04");
        shape2_ = LoadLocalShape("SF_SPetal03");
    }
    for (int i = 0; i < count_; ++i) {
        WeatherParticle& p = particles_[static_cast<size_t>(i)];
        int32_t& speed = speeds_[static_cast<size_t>(i)];
        int32_t& drift = drifts_[static_cast<size_t>(i)];
        p.x = R();
        p.y = R();
        if (kind == kRain) {
            speed = R() % 10 + 10;
            drift = variant == 0 ? R() % 2 : variant == 2 ? R() % 7 + 4 : R() % 4;
        } else if (kind == kSnow) {
            speed = R() % 3 + 1;
            drift = R() % 2;
        } else {
            speed = R() % 3;
            drift = speed == 0 ? (R() % 2 != 0 ? 1 : -1) : 0;
            timers_[static_cast<size_t>(i)] = R() % 200;
            frames_[static_cast<size_t>(i)] = R() % 2 + 1;
        }
    }
}

void CSFEffect::SetParams(int x, int y, int z) {
    CEffect::SetParams(x, y, z);
    if (kind_ == kPetals) {
        StepPetals();
        return;
    }
    for (int i = 0; i < count_; ++i) {
        WeatherParticle& p = particles_[static_cast<size_t>(i)];
        p.y = WrapAdd(p.y, speeds_[static_cast<size_t>(i)]);
        p.x = WrapAdd(p.x, drifts_[static_cast<size_t>(i)]);
    }
}

void CSFEffect::StepPetals() {
    const std::array<uint64_t, kPetalDivisorMax + 1>& reciprocal = PetalReciprocals();
    // The generator's state in a local for the loop, handed back after it (the same numbers).
    uint32_t seed = CrtRandGetSeed();
    // The rules' conditions are random per petal, so they are computed as values rather than
    // branched on (a mispredicted branch costs more than the whole step).
    for (int i = 0; i < count_; ++i) {
        const size_t k = static_cast<size_t>(i);
        WeatherParticle& p = particles_[k];
        int32_t timer = timers_[k];
        int32_t drift = drifts_[k];
        bool counting = false;
        if (timer <= 200) {
            const int64_t d = int64_t{250} - timer;
            const uint32_t r = static_cast<uint32_t>(CrtRandNext(seed));
            // r is a multiple of d exactly when r times d's reciprocal wraps below the reciprocal.
            if (d >= kPetalDivisorMin && d <= kPetalDivisorMax) counting = reciprocal[static_cast<size_t>(d)] * r >= reciprocal[static_cast<size_t>(d)];
            else counting = r % d != 0;  // a timer below 0 (never seeded so)
        }
        timer = counting ? timer + 1 : 0;
        drift = timer == 0 ? -drift : drift;
        const bool even = timer % 2 == 0;
        const int32_t sway = (drift == 0 && timer % 3 == 0) ? ((i & 1) ? 1 : -1) : 0;
        p.x = WrapAdd(p.x, (even ? drift : 0) + sway);
        const int32_t speed = speeds_[k];
        p.y = WrapAdd(p.y, ((speed == 0 || speed == 1) && !even) ? 0 : 1);
        frames_[k] = (timer > 100 || drift <= 0) ? 2 : 1;
        timers_[k] = timer;
        drifts_[k] = drift;
    }
    CrtRandSeed(seed);
}

namespace {

// A particle sprite resolved once a frame: a plain shape's loaded frame goes straight to the
// recorder its drawing call uses (what the call does, without finding the frame again for each
// of 256 particles); a composite shape goes through the call itself.
struct ParticleSprite {
    ShapeHandle* shape = nullptr;
    const ShapeFrame* frame = nullptr;
    bool direct = false;
};

ParticleSprite ResolveSprite(ShapeHandle* shape) {
    if (!shape || (shape->flags & kShapeComposite)) return {shape, nullptr, false};
    EnsureShapeLoaded(shape);
    return {shape, shape->frame, true};
}

template <void (*Record)(int, int, const ShapeFrame*, int), void (*Call)(int, int, ShapeHandle*, int)>
void DrawParticle(const ParticleSprite& sprite, int x, int y) {
    if (sprite.direct) {
        if (sprite.frame) Record(x, y, sprite.frame, kWeatherLayer);
    } else if (sprite.shape) {
        Call(x, y, sprite.shape, kWeatherLayer);
    }
}

}  // namespace

void CSFEffect::DrawFrame() {
    if (count_ == 0 || !LoadScreenSize()) return;
    const FastMod w(static_cast<uint32_t>(screenWidth_)), h(static_cast<uint32_t>(screenHeight_));
    const uint32_t vx = static_cast<uint32_t>(viewX_), vy = static_cast<uint32_t>(viewY_);
    if (kind_ == kPetals) {
        const ParticleSprite first = ResolveSprite(shape_), second = ResolveSprite(shape2_);
        for (int i = 0; i < count_; ++i) {
            const WeatherParticle& p = particles_[static_cast<size_t>(i)];
            DrawParticle<&RecordFrames, &DrawShape>(frames_[static_cast<size_t>(i)] == 2 ? second : first,
                                                    static_cast<int>(w(static_cast<uint32_t>(p.x) - vx)),
                                                    static_cast<int>(h(static_cast<uint32_t>(p.y) - vy)));
        }
        return;
    }
    const ParticleSprite sprite = ResolveSprite(shape_);
    if (!sprite.shape) return;
    for (const WeatherParticle& p : particles_)
        DrawParticle<&RecordFramesAdditive, &DrawShapeAdditive>(sprite, static_cast<int>(w(static_cast<uint32_t>(p.x) - vx)),
                                                                static_cast<int>(h(static_cast<uint32_t>(p.y) - vy)));
}

void RegisterSFEffect() {
    SetWeatherEffectFactory([]() -> std::unique_ptr<CWeatherEffect> { return std::make_unique<CSFEffect>(); });
}

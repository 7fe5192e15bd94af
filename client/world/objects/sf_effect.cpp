// Rain, snow and petals: seeding, the per-tick step and the wrapped drawing. Every random number
// comes from the C runtime's generator (0..32767), drawn in the order the rules name them; a value
// needed only under a condition is drawn only when the condition holds.
#include "client/world/objects/sf_effect.h"

#include <memory>
#include <exception>

#include "engine/core/engine.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"

namespace {
int R() { return CrtRand(); }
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
    for (int i = 0; i < count_; ++i) {
        const size_t k = static_cast<size_t>(i);
        WeatherParticle& p = particles_[k];
        int32_t& timer = timers_[k];
        int32_t& drift = drifts_[k];
        if (timer <= 200 && R() % (250 - timer) != 0) ++timer;
        else timer = 0;
        if (timer == 0) drift = -drift;
        if (timer % 2 == 0) p.x = WrapAdd(p.x, drift);
        if (drift == 0 && timer % 3 == 0) p.x = WrapAdd(p.x, (i & 1) ? 1 : -1);
        if (!((speeds_[k] == 0 || speeds_[k] == 1) && timer % 2 != 0)) p.y = WrapAdd(p.y, 1);
        frames_[k] = (timer > 100 || drift <= 0) ? 2 : 1;
    }
}

void CSFEffect::DrawFrame() {
    if (count_ == 0 || !LoadScreenSize()) return;
    const uint32_t w = static_cast<uint32_t>(screenWidth_), h = static_cast<uint32_t>(screenHeight_);
    const uint32_t vx = static_cast<uint32_t>(viewX_), vy = static_cast<uint32_t>(viewY_);
    if (kind_ == kPetals) {
        for (int i = 0; i < count_; ++i) {
            const WeatherParticle& p = particles_[static_cast<size_t>(i)];
            ShapeHandle* shape = frames_[static_cast<size_t>(i)] == 2 ? shape2_ : shape_;
            if (!shape) continue;
            DrawShape(static_cast<int>((static_cast<uint32_t>(p.x) - vx) % w),
                      static_cast<int>((static_cast<uint32_t>(p.y) - vy) % h), shape, kWeatherLayer);
        }
        return;
    }
    if (!shape_) return;
    for (const WeatherParticle& p : particles_)
        DrawShapeAdditive(static_cast<int>((static_cast<uint32_t>(p.x) - vx) % w),
                          static_cast<int>((static_cast<uint32_t>(p.y) - vy) % h), shape_, kWeatherLayer);
}

void RegisterSFEffect() {
    SetWeatherEffectFactory([]() -> std::unique_ptr<CWeatherEffect> { return std::make_unique<CSFEffect>(); });
}

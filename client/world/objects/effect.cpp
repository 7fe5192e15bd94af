// The particle effect base: arrays, the stored view and the screen size.
#include "client/world/objects/effect.h"

#include <exception>

#include "gfx/render/render_state.h"

CEffect::~CEffect() { CEffect::Free(); }

void CEffect::Init(int kind, int /*variant*/, int count) {
    Free();
    kind_ = kind;
    count_ = count < 0 ? 0 : count;
    try {
        particles_.resize(static_cast<size_t>(count_));
        speeds_.resize(static_cast<size_t>(count_));
        drifts_.resize(static_cast<size_t>(count_));
    } catch (const std::exception&) {
        Free();
    }
}

void CEffect::SetParams(int x, int y, int z) {
    viewX_ = x;
    viewY_ = y;
    viewZ_ = z;
}

void CEffect::Free() {
    // Released, not only cleared: a later, smaller weather keeps no memory of a larger one.
    std::vector<WeatherParticle>().swap(particles_);
    std::vector<int32_t>().swap(speeds_);
    std::vector<int32_t>().swap(drifts_);
    count_ = 0;
}

bool CEffect::LoadScreenSize() {
    screenWidth_ = g_render.screenWidth;
    screenHeight_ = g_render.screenHeight;
    return screenWidth_ > 0 && screenHeight_ > 0;
}

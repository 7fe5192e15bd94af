// The base of the screen-space particle effects that the weather controller drives: particles in
// a wrap-around space around the view origin, their speeds and drifts, and the particle sprite.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/util/weather_control.h"

struct ShapeHandle;

struct WeatherParticle {
    int32_t x = 0, y = 0, z = 0;
};

// Draw layer of every weather particle.
constexpr int kWeatherLayer = 3998;

class CEffect : public CWeatherEffect {
public:
    CEffect() = default;
    ~CEffect() override;
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // Frees the old arrays, stores kind and count and allocates particles, speeds and drifts
    // (a negative count counts as 0). A failed allocation leaves no particles (count 0).
    void Init(int kind, int variant, int count) override;
    void DrawFrame() override {}
    virtual void SetKind(int value) { enabled_ = value; }
    // Stores the view; subclasses then advance every particle by one tick.
    void SetParams(int x, int y, int z) override;
    virtual void Free();

    // What the stage sets after starting a weather; DrawFrame reloads it from the renderer.
    void SetScreenSize(int width, int height) { screenWidth_ = width, screenHeight_ = height; }

    int Kind() const { return kind_; }
    int Enabled() const { return enabled_; }
    ShapeHandle* Shape() const { return shape_; }
    int ViewX() const { return viewX_; }
    int ViewY() const { return viewY_; }
    int ViewZ() const { return viewZ_; }
    int Count() const { return count_; }
    const std::vector<WeatherParticle>& Particles() const { return particles_; }
    const std::vector<int32_t>& Speeds() const { return speeds_; }
    const std::vector<int32_t>& Drifts() const { return drifts_; }
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }

protected:
    // Particle coordinates keep growing or shrinking; they wrap as 32-bit values.
    static int32_t WrapAdd(int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    }
    // Loads the renderer's screen size; false while it has no area (nothing can be drawn).
    bool LoadScreenSize();

    int kind_ = 0;
    int enabled_ = 1;
    ShapeHandle* shape_ = nullptr;  // belongs to the shape cache
    int viewX_ = 0, viewY_ = 0, viewZ_ = 0;
    std::vector<WeatherParticle> particles_;
    std::vector<int32_t> speeds_;
    std::vector<int32_t> drifts_;
    int count_ = 0;
    int screenWidth_ = 640, screenHeight_ = 480;
};

// The weather effect the game uses: rain in three strengths, snow and falling petals, drawn as a
// screen-space layer that scrolls with the view and wraps around the screen.
#pragma once
#include "client/world/objects/effect.h"

class CSFEffect : public CEffect {
public:
    enum EffectKind { kRain = 0, kSnow = 1, kPetals = 2 };

    CSFEffect() = default;
    ~CSFEffect() override;

    // Kinds 0 rain, 1 snow, 2 petals; another kind holds no particles and does nothing.
    void Init(int kind, int variant, int count) override;
    // Records one command per particle on the weather layer (nothing while the renderer's
    // screen has no area, nothing for a particle whose sprite is missing).
    void DrawFrame() override;
    // Stores the view and advances every particle by one tick.
    void SetParams(int x, int y, int z) override;
    void Free() override;

    const std::vector<int32_t>& Timers() const { return timers_; }
    const std::vector<int32_t>& Frames() const { return frames_; }
    ShapeHandle* SecondShape() const { return shape2_; }

protected:
    std::vector<int32_t> timers_;  // petals only
    std::vector<int32_t> frames_;  // petals only: 1 or 2
    ShapeHandle* shape2_ = nullptr;  // the frame-2 petal sprite
    [[maybe_unused]] int32_t spare_ = 0;  // stays 0

private:
    void StepPetals();
};

// Makes weather controllers create CSFEffect (called once at start-up).
void RegisterSFEffect();

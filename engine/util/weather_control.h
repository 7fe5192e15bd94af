// The controller of the stage's weather particle effect (petals, snow, rain): starts and stops
// it and ramps its particle count in timed steps. The effect itself belongs to the world
// subsystem, which registers how to make one; the engine only sees this interface.
#pragma once
#include <memory>

// The particle effect the controller drives.
class CWeatherEffect {
public:
    virtual ~CWeatherEffect() = default;
    // Sets the effect up; called again whenever the particle count changes.
    virtual void Init(int kind, int variant, int count) = 0;
    // One logic tick with the view origin the caller gives (the stage passes the camera's view
    // origin and 0).
    virtual void SetParams(int x, int y, int z) = 0;
    // Records the draw commands of the frame; reached through CWeatherControl::Effect().
    virtual void DrawFrame() {}
};

using WeatherEffectFactory = std::unique_ptr<CWeatherEffect> (*)();
// The factory that new controllers use (the world registers its effect at start-up).
void SetWeatherEffectFactory(WeatherEffectFactory factory);
WeatherEffectFactory GetWeatherEffectFactory();

class CWeatherControl {
public:
    static constexpr int kRampInterval = 600;  // updates between two ramp steps

    // Without a factory (none registered) no effect is made and the controller does nothing.
    explicit CWeatherControl(WeatherEffectFactory factory = GetWeatherEffectFactory());
    ~CWeatherControl();
    CWeatherControl(const CWeatherControl&) = delete;
    CWeatherControl& operator=(const CWeatherControl&) = delete;

    // Kind 0 stops the weather. Density 1, 2, 3: at most 32, 128, 256 particles. With a step
    // the count ramps up from 16 every 600 updates; seconds > 0 stop it (fading) after that time.
    void Start(int kind, int density, int step, int seconds);
    // With fade the count ramps down by 32 a step and the effect stays; otherwise it is deleted.
    void Stop(bool fade);
    // One update (a logic tick), handing the view origin and z to the effect's step; true when
    // the particle count changed.
    bool Update(int x, int y, int z);

    CWeatherEffect* Effect() const { return effect_.get(); }
    int Kind() const { return kind_; }
    int Maximum() const { return maximum_; }
    int Count() const { return count_; }
    int Step() const { return step_; }
    int Countdown() const { return countdown_; }

private:
    void SetUpEffect();

    WeatherEffectFactory factory_;
    std::unique_ptr<CWeatherEffect> effect_;
    int kind_ = 0;
    int maximum_ = 32;
    int count_ = 32;
    int step_ = 0;
    int rampTimer_ = 0;
    int countdown_ = -1;
};

// The map area of the game world: the map change (message 12, handed to the proc, which leaves
// the map and enters the next), the stage information and environment (20, 21) with the map
// value, the hour of day in light and tint, the screen effect (weather) and the region override.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "client/stage/map/stage_daylight.h"
#include "client/stage/net/msg_reader.h"

class CSpriteManager;
class CStage;
class CWeatherControl;
struct MapChangeRecord;

class MapArea {
public:
    // What the map area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CSpriteManager* Sprites() = 0;
        // The stage of the map entered (null: none) and its full map id.
        virtual const CStage* CurrentStage() = 0;
        virtual uint32_t CurrentMapId() = 0;
        // The area music chosen again (it keeps playing when it is the same).
        virtual void PlayAreaMusic() = 0;
        // The proc leaves the map for the one message 12 names.
        virtual void ChangeMap(const MapChangeRecord& change) = 0;
    };

    explicit MapArea(Context& context);
    ~MapArea();

    // The message handlers (stage_messages.def, area Map).
    void OnMapChange(StageMessage message);
    void OnStageInfo(StageMessage message);
    void OnEnvironmentChange(StageMessage message);

    // The hour of day (-1: the current one) in light and tint, faded over 120 ticks or at once.
    void SetDayHour(int hour, bool fade);
    // One tick of the light's fade and of a temporary light change's hold.
    void StepLightFade();
    // A temporary light of a colour code for the hold's ticks; 255.
    int StartLightChange(int64_t holdTicks, int colourCode);
    // The weather's particle count changed by effectValue to fadeValue: the light fades toward
    // a darker hour while it thickens and back while it thins.
    void OnScreenFadeLight(int effectValue, int fadeValue);
    // Starts (kind 1 to 3) or stops (0) the screen effect, and steps it with the view's origin.
    void StartScreenEffect(int kind, int value);
    void StepScreenEffect();

    // Region -1 turns the override off (with lightFromStage, the light value becomes the map's
    // Stage record's); another region turns it on from its entry of the region table. False
    // (nothing changed) for a region without an entry.
    bool ApplyRegion(int32_t region, bool lightFromStage);
    // The override on for a region with its name (at most 32 bytes, whole characters), music
    // file and light value (-1: no darkening).
    void SetRegionOverride(int32_t region, const char* name, std::string music, int light);
    bool HasRegionOverride() const { return regionOverride_; }
    const char* GetRegionMusicName() const { return regionMusic_.c_str(); }
    const char* RegionName() const { return regionName_; }
    int32_t RegionId() const { return regionId_; }

    // The Stage record's fixed light of the map entered (-1: none); the map entry sets it.
    int StageLight() const { return stageLight_; }
    void SetStageLight(int light) { stageLight_ = light; }
    int DayHour() const { return dayHour_; }
    // Whether the last hour change faded (message 21 kind 1 when the new hour follows).
    bool DayHourFaded() const { return dayHourFaded_; }
    int LightLevel() const { return lightLevel_; }
    const DayLightState& DayLight() const { return dayLight_; }
    DayLightState& DayLight() { return dayLight_; }
    // Messages 20 and 21: the stage's map value and the screen effect.
    uint32_t MapValue() const { return mapValue_; }
    int ScreenEffectKind() const { return screenEffectKind_; }
    int ScreenEffectValue() const { return screenEffectValue_; }
    // The screen effect's particles (null until the first effect).
    CWeatherControl* Weather() const { return weather_.get(); }

private:
    void SetLightLevel(int level);
    void SetHourTint(const HourLight& values);
    void StartLightFade(const HourLight& from, const HourLight& to, int toHour);

    Context& context_;
    uint32_t mapValue_ = 0;
    int screenEffectKind_ = 0, screenEffectValue_ = 0;
    std::unique_ptr<CWeatherControl> weather_;
    int32_t regionId_ = -1;
    // While the override is on, the region's name, music file and light value (-1: none)
    // replace the map's own.
    bool regionOverride_ = false;
    char regionName_[33] = {};
    std::string regionMusic_;
    int regionLight_ = -1;
    int stageLight_ = -1;
    DayLightState dayLight_;
    int dayHour_ = 12;
    bool dayHourFaded_ = false;
    int lightLevel_ = 255;
};

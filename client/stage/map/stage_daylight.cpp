// The hour of day in light and tint, the temporary light change and the light's reaction to the
// screen effect (weather_), which the stage proc starts, steps and draws.
#include "client/stage/map/stage_daylight.h"

#include <algorithm>
#include <climits>

#include "client/stage/map/map_area.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/weather_control.h"
#include "gfx/blit/colour_tables.h"

namespace {

// Turns the hour of day into a sprite light level and a tint, at once or as a fade. StartLightFade
// only records source, target and step count in dayLight_; StepLightFade must then run once a tick
// to move the light. A temporary light change fades in, holds and fades back to the hour, and the
// screen effect's particle count asks for darker hours through OnScreenFadeLight. They share one
// fade, so a new one replaces the one running.
constexpr int32_t Fixed(int v) { return int32_t(v) * 65536; }
constexpr HourLight Row(int red, int green, int blue, int light) {
    return HourLight{Fixed(red), Fixed(green), Fixed(blue), Fixed(light)};
}
constexpr HourLight kNight0 = Row(0, 0, 8, 64), kNight2 = Row(0, 0, 8, 96), kDawn4 = Row(0, 0, 8, 128),
                    kDawn6 = Row(0, 0, 8, 192), kMorning = Row(0, 0, 0, 224), kDay = Row(0, 0, 0, 255),
                    kEvening = Row(7, 3, 1, 208), kDusk = Row(0, 0, 8, 192), kNight20 = Row(0, 0, 8, 128),
                    kNight22 = Row(0, 0, 8, 96);
// Indexed by the hour: 7 is kMorning, 8 to 16 kDay, 17 and 18 kEvening, 19 kDusk.
constexpr std::array<HourLight, 24> kHourTable = {
    kNight0,  kNight0,  kNight2, kNight2, kDawn4, kDawn4, kDawn6, kMorning, kDay,     kDay,     kDay,     kDay,
    kDay,     kDay,     kDay,    kDay,    kDay,   kEvening, kEvening, kDusk, kNight20, kNight20, kNight22, kNight22,
};

// The second modulo brings negative hours into range: -1 gives 23, which the hour before midnight
// relies on.
int Mod24(int64_t hour) { return int((hour % 24 + 24) % 24); }

int32_t FadeValue(int32_t source, int32_t target, int stepsLeft) {
    // The quotient is cut toward zero, as the integer division of the design does.
    const int64_t part = int64_t(stepsLeft) * (int64_t(target) - source) / kLightFadeSteps;
    // With 120 steps left this is the source, with 0 exactly the target. Light 224 to 255 with 60
    // left gives 239.5, shown as 239.
    return int32_t(std::clamp<int64_t>(int64_t(target) - part, INT32_MIN, INT32_MAX));
}

}  // namespace

const HourLight& HourRow(int hour) { return kHourTable[size_t(Mod24(hour))]; }

HourLight FadeValues(const HourLight& source, const HourLight& target, int stepsLeft) {
    return HourLight{FadeValue(source.red, target.red, stepsLeft), FadeValue(source.green, target.green, stepsLeft),
                     FadeValue(source.blue, target.blue, stepsLeft), FadeValue(source.light, target.light, stepsLeft)};
}

HourLight ColourCodeLight(int code) {
    // Negated in 64 bits because the lowest int has no positive counterpart.
    const int64_t c = code < 0 ? -int64_t(code) : code;
    // Code 1234 gives red 8, green 16, blue 24 and light 128.
    const int units = int(c % 10), tens = int(c / 10 % 10), hundreds = int(c / 100 % 10), thousands = int(c / 1000 % 10);
    return Row(thousands * 8, hundreds * 8, tens * 8, units < 8 ? units * 32 : 255);
}

void MapArea::SetLightLevel(int level) {
    lightLevel_ = std::clamp(level, 0, 255);
    if (CSpriteManager* sprites = context_.Sprites()) sprites->ambientLevel = uint8_t(lightLevel_);
}

void MapArea::SetHourTint(const HourLight& values) {
    dayLight_.tintRed = values.red >> 16;
    dayLight_.tintGreen = values.green >> 16;
    dayLight_.tintBlue = values.blue >> 16;
    ++dayLight_.tintChanges;
    SetLightTint(dayLight_.tintRed, dayLight_.tintGreen, dayLight_.tintBlue, 0, kTintLevels);
}

void MapArea::StartLightFade(const HourLight& from, const HourLight& to, int toHour) {
    dayLight_.source = from;
    dayLight_.target = to;
    dayLight_.targetHour = toHour;
    dayLight_.fadeSteps = kLightFadeSteps;
}

void MapArea::SetDayHour(int hour, bool fade) {
    const int showWeather = GetLua().GetGlobalInt("ShowWeather");
    const int next = hour == -1 ? dayHour_ : Mod24(hour);
    dayHourFaded_ = fade;
    // Only the hour is remembered here. The light catches up when ApplyRegion turns the override
    // off or StepLightFade ends the hold.
    if (regionOverride_ || dayLight_.holdTicks > 0) {
        dayHour_ = next;
        return;
    }
    if (stageLight_ != -1 || showWeather != 0) {
        // A fixed light (its low byte; none: no darkening) and no tint.
        dayLight_.fadeSteps = 0;
        SetLightLevel(stageLight_ == -1 ? 255 : (stageLight_ & 0xFF));
    } else if (fade) {
        // The fade starts from the row of the hour before, not from the light shown: hour 17 fades
        // from kDay to kEvening.
        dayLight_.sourceHour = Mod24(int64_t(next) - 1);
        StartLightFade(HourRow(next - 1), HourRow(next), next);
    } else {
        dayLight_.fadeSteps = 0;
        const HourLight& row = HourRow(next);
        SetHourTint(row);
        SetLightLevel(row.light >> 16);
        // current must match the light shown, because a later weather fade starts from it.
        dayLight_.source = dayLight_.target = dayLight_.current = row;
        dayLight_.sourceHour = dayLight_.targetHour = next;
    }
    dayHour_ = next;
}

void MapArea::StepLightFade() {
    if (dayLight_.fadeSteps > 0) {
        --dayLight_.fadeSteps;
        const HourLight now = FadeValues(dayLight_.source, dayLight_.target, dayLight_.fadeSteps);
        dayLight_.current = now;
        SetLightLevel(now.light >> 16);
        // A fade between equal colours, such as hour 7 to 8, moves the light only and spares the
        // tint tables a rebuild each tick.
        if (dayLight_.source.red != dayLight_.target.red || dayLight_.source.green != dayLight_.target.green ||
            dayLight_.source.blue != dayLight_.target.blue)
            SetHourTint(now);
    }
    // The hold runs from StartLightChange and includes the fade in: of 300 ticks, 120 fade and 180
    // stay at the full temporary light.
    if (dayLight_.holdTicks > 0 && --dayLight_.holdTicks == 0) {
        if (stageLight_ != -1) StartLightFade(dayLight_.temporary, Row(0, 0, 0, stageLight_ & 0xFF), dayHour_);
        else StartLightFade(dayLight_.temporary, HourRow(dayHour_), dayHour_);
    }
}

int MapArea::StartLightChange(int64_t holdTicks, int colourCode) {
    dayLight_.holdTicks = int(std::clamp<int64_t>(holdTicks, 0, INT32_MAX));
    dayLight_.temporary = ColourCodeLight(colourCode);
    StartLightFade(HourRow(dayHour_), dayLight_.temporary, dayHour_);
    return 255;
}

void MapArea::OnScreenFadeLight(int effectValue, int fadeValue) {
    // The weather_ darkens the hour's light only: not a region's, a fixed one or a temporary one.
    if (regionOverride_ || stageLight_ != -1 || dayLight_.holdTicks > 0) return;
    // These ranges make the weather only darken: hours 4 to 21 have light 128 or more against 96
    // at hour 22, and hours 6 to 19 have 192 or more against 128 at hour 20.
    const bool day4to21 = dayHour_ >= 4 && dayHour_ <= 21, day6to19 = dayHour_ >= 6 && dayHour_ <= 19;
    int hour = -1;
    // At hour 12, a count growing past 32 aims at hour 20 and past 128 at hour 22; shrinking below
    // 128 aims at 20 again and below 32 at 12.
    if (effectValue > 0) {
        if (fadeValue > 128 && day4to21) hour = 22;
        else if (fadeValue > 32 && day6to19) hour = 20;
    } else if (effectValue < 0) {
        if (fadeValue < 32 && day6to19) hour = dayHour_;
        else if (fadeValue < 128 && day4to21) hour = 20;
    }
    // The count can change every tick; without this check the fade to the same hour would restart
    // each time.
    if (hour < 0 || dayLight_.targetHour == hour) return;
    dayLight_.sourceHour = dayLight_.targetHour;
    StartLightFade(dayLight_.current, HourRow(hour), hour);
}

void MapArea::StartScreenEffect(int kind, int value) {
    if (!weather_) weather_ = std::make_unique<CWeatherControl>();
    if (kind == 0) weather_->Stop(false);
    else weather_->Start(kind, value, 0, -1);
}

void MapArea::StepScreenEffect() {
    const CStage* stage = context_.CurrentStage();
    if (!weather_ || !stage) return;
    // Taken before Update, so the difference tells whether the effect thickens or thins.
    const int before = weather_->Count();
    if (weather_->Update(stage->ViewX(), stage->ViewY(), 0)) OnScreenFadeLight(weather_->Count() - before, weather_->Count());
}

// The hour of day in light and tint: the hour table (24 rows of 16.16 values), the fade between
// two rows over 120 ticks, and the temporary light change of a colour code.
#pragma once
#include <array>
#include <cstdint>

// One row of the hour table, each value 16.16: the tint's red, green and blue and the light level.
struct HourLight {
    int32_t red = 0, green = 0, blue = 0, light = 0;
    bool operator==(const HourLight&) const = default;
};

constexpr int kLightFadeSteps = 120;
// The level count of the tint tables the hour's tint rebuilds.
constexpr int kTintLevels = 32;

// The row of an hour; any integer is taken modulo 24.
const HourLight& HourRow(int hour);
// The values of a fade with `stepsLeft` steps left: target - steps x (target - source) / 120 for
// each value (16.16, 64-bit, the quotient cut toward zero).
HourLight FadeValues(const HourLight& source, const HourLight& target, int stepsLeft);
// The values of a temporary light change's colour code: its decimal digits (units, tens,
// hundreds, thousands) give light = units x 32 (units below 8, else 255), blue = tens x 8,
// green = hundreds x 8, red = thousands x 8.
HourLight ColourCodeLight(int code);

// The light state of the stage proc.
struct DayLightState {
    int sourceHour = 12, targetHour = 12;
    int fadeSteps = 0;
    HourLight source{}, target{}, current{};
    // The temporary light change: ticks left of its hold and its values.
    int holdTicks = 0;
    HourLight temporary{};
    // The tint last set (whole values) and how often it was set.
    int tintRed = 0, tintGreen = 0, tintBlue = 0;
    int tintChanges = 0;
};

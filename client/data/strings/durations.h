// Durations as display texts: days, hours, minutes and seconds, each part a text of the string
// tables (629 to 632) shown only when it is not 0.
#pragma once
#include <cstdint>
#include <string>

// Whole seconds; 0 or less gives the seconds text with 0.
std::string FormatDuration(int64_t seconds);
// Milliseconds, the seconds as a fraction of tenths (text 767); below one tenth the seconds text
// with 0.
std::string FormatDurationTenths(int64_t milliseconds);

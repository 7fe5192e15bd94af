// Small support functions of the data loaders and the game code: compact date-time texts
// ("YYMMDDhhmm", local time of the process time zone, "now" from the injectable clock) and
// the column count of the boxed table prints.
#pragma once
#include <cstdint>

// The local time of a text of exactly 10 digits YYMMDDhhmm (year 2000 + YY, month 1..12, day
// 1..31, hour 0..23, minute 0..59) in seconds; 0 for any other text.
int64_t CompactDateTimeSeconds(const char* text);
// 1 when the time has been reached, -1 when it lies in the future, 0 when the text is not
// exactly 10 digits of a valid date and time.
int ParseCompactDateTime(const char* text);
// False unless both texts are 10 characters long; then true when the start is still in the
// future, else true exactly when the end is a valid time that has been reached.
bool IsOutsideTimeWindow(const char* start, const char* end);
// Display columns of a text: double-byte code page steps (a byte of 0x80 or more starts a
// two-byte character) or, with utf8 set, 1 per ASCII byte and 2 per multi-byte sequence.
int CountTextColumns(const char* text, bool utf8);

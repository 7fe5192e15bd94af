// Compact date-time texts and the text column count.
#include "client/data/loader/load_support.h"

#include <cstring>

#include "engine/core/clock.h"
#include "engine/util/time_format.h"

// Turns ten-digit date texts into seconds, compares them with the clock and counts the display
// columns of a text. IsOutsideTimeWindow builds on ParseCompactDateTime, which builds on
// CompactDateTimeSeconds, where 0 marks an unusable text.
int64_t CompactDateTimeSeconds(const char* text) {
    if (!text || std::strlen(text) != 10) return 0;
    int v[5];
    for (int i = 0; i < 5; ++i) {
        char a = text[2 * i], b = text[2 * i + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
        // "2503071530" gives 25, 3, 7, 15 and 30: 7 March 2025, 15:30.
        v[i] = (a - '0') * 10 + (b - '0');
    }
    int year = 2000 + v[0], month = v[1], day = v[2], hour = v[3], minute = v[4];
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return 0;
    return MakeLocalTime(year, month, day, hour, minute, 0);
}

int ParseCompactDateTime(const char* text) {
    if (!text || std::strlen(text) != 10) return 0;
    int64_t when = CompactDateTimeSeconds(text);
    if (when == 0) return 0;
    return ClockWallSeconds() >= when ? 1 : -1;
}

bool IsOutsideTimeWindow(const char* start, const char* end) {
    if (!start || !end || std::strlen(start) != 10 || std::strlen(end) != 10) return false;
    // Ten characters that form no valid date yield 0, so such a start or end sets no limit.
    if (ParseCompactDateTime(start) == -1) return true;
    return ParseCompactDateTime(end) == 1;
}

int CountTextColumns(const char* text, bool utf8) {
    if (!text) return 0;
    int count = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char b = *p;
        if (!utf8) {
            // A lead byte steps over its trail byte, unless the text ends there.
            int step = b >= 0x80 && p[1] ? 2 : 1;
            count += step;
            p += step;
            continue;
        }
        int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // A stray continuation byte or one from 0xF8 up counts as one column.
        if (length == 0) {
            count += 1;
            ++p;
            continue;
        }
        count += length == 1 ? 1 : 2;
        // Stopping at the terminator keeps a cut-off sequence from running past the text.
        for (int i = 0; i < length && *p; ++i) ++p;
    }
    return count;
}

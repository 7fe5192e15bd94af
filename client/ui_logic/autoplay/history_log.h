// The auto-play robot's history log: each entry stamped with the local date and time, cut into
// short lines by whole characters, and shown in the list of the history window WND_AUTOHISTORYLOG
// (its newest 300 lines).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kHistoryLogLines = 300;

// "%02d/%02d %02d:%02d:%02d" (month, day, hour, minute, second) of the wall-clock second in the
// local time zone.
std::string AutoHistoryStamp(int64_t wallSeconds);

// The lines of one entry: a text of at most 50 display columns (double-width characters count
// two) is the one line "<stamp>><text>"; a wider one is cut into pieces, each the longest run of
// whole characters narrower than 50 columns and at most 100 bytes, at most 299 of them: the first
// line "<stamp>><piece>", the others the piece after 15 blanks.
std::vector<std::string> AutoHistoryLines(const std::string& stamp, const char* text);

// The entry stamped with the clock's wall time goes to the history window's list: false for a
// null text, or when WND_AUTOHISTORYLOG names a window that is gone or has no list control (the
// control whose id HISTORY_LOG_LIST_RES_ID holds); true otherwise. The list keeps its newest 300
// rows and shows the last.
bool AddAutoHistoryLog(const char* text);

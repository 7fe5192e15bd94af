// Durations as display texts.
#include "client/data/strings/durations.h"

#include "client/data/strings/msg_format.h"

namespace {
// The four ids must stay consecutive and in this order, since FormatDuration reaches them as
// kDaysText + k.
constexpr int kDaysText = 629, kHoursText = 630, kMinutesText = 631, kSecondsText = 632;
constexpr int kTenthsText = 767;
}  // namespace

std::string FormatDuration(int64_t seconds) {
    if (seconds <= 0) return MsgStringF(kSecondsText, 0);
    // For 90061 seconds the parts are 1, 1, 1 and 1; for 7200 they are 0, 2, 0 and 0, so just the
    // hours text appears.
    const int64_t parts[4] = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60};
    std::string out;
    for (int k = 0; k < 4; ++k)
        if (parts[k] != 0) out += MsgStringF(kDaysText + k, parts[k]);
    return out;
}

std::string FormatDurationTenths(int64_t milliseconds) {
    const int64_t tenths = milliseconds / 100;
    if (tenths <= 0) return MsgStringF(kSecondsText, 0);
    // A day has 864000 tenths and an hour 36000. 61250 ms gives 612 tenths: 1 minute and 12 tenths
    // left, shown as 1.2.
    const int64_t days = milliseconds / 86400000, hours = tenths % 864000 / 36000, minutes = tenths % 36000 / 600;
    const int64_t secondTenths = tenths % 600;
    std::string out;
    if (days) out += MsgStringF(kDaysText, days);
    if (hours) out += MsgStringF(kHoursText, hours);
    if (minutes) out += MsgStringF(kMinutesText, minutes);
    if (secondTenths) out += MsgStringF(kTenthsText, double(secondTenths) / 10);
    return out;
}

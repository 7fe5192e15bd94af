// The small-windows area's handler of message 314 and the flag points it keeps for the maps;
// the farm plots' countdowns.
#include "client/stage/small_windows/small_windows_area.h"

#include <algorithm>

#include "client/stage/net/map_mark_messages.h"
#include "client/stage/net/message_table.h"

void SmallWindowsArea::OnStageCounters(StageMessage message) {
    // All five values are replaced together; a point sent as -1, -1 is stored like any other.
    DecodeThenApply<StageCountersRecord>(message, DecodeStageCounters, [this](const StageCountersRecord& m) {
        stageValue_ = m.stageValue;
        markerA_ = {m.ax, m.ay};
        markerB_ = {m.bx, m.by};
    });
}

bool SmallWindowsArea::FlagPoint(int index, int* x, int* y) const {
    // On false the outputs stay untouched; true can still deliver -1, -1, so callers must check
    // the coordinates too.
    if (index < 0 || index > 1 || !x || !y) return false;
    const std::array<int, 2>& point = index == 0 ? markerA_ : markerB_;
    *x = point[0];
    *y = point[1];
    return true;
}

void SmallWindowsArea::ForgetFlagPoints() {
    stageValue_ = 0;
    markerA_ = {-1, -1};
    markerB_ = {-1, -1};
}

void SmallWindowsArea::CountDownFarmPlots(int64_t nowSeconds) {
    const int64_t elapsed = CountdownElapsed(farmClock_, nowSeconds);
    // A negative elapsed would lengthen the countdowns when subtracted below.
    if (elapsed <= 0) return;
    for (FarmPlot& plot : farmPlots_) {
        if (plot.item == 0) continue;
        // Widened to signed 64 bits so overshoot clamps instead of wrapping: 5 left minus 8
        // elapsed is -3, stored as 0.
        for (uint32_t* countdown : {&plot.ripenSeconds, &plot.secondSeconds})
            if (*countdown) *countdown = uint32_t(std::max<int64_t>(0, int64_t{*countdown} - elapsed));
    }
}

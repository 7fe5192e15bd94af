// The small-windows area's handler of message 314 and the flag points it keeps for the maps.
#include "client/stage/small_windows/small_windows_area.h"

#include "client/stage/net/map_mark_messages.h"
#include "client/stage/net/message_table.h"

void SmallWindowsArea::OnStageCounters(StageMessage message) {
    DecodeThenApply<StageCountersRecord>(message, DecodeStageCounters, [this](const StageCountersRecord& m) {
        stageValue_ = m.stageValue;
        markerA_ = {m.ax, m.ay};
        markerB_ = {m.bx, m.by};
    });
}

bool SmallWindowsArea::FlagPoint(int index, int* x, int* y) const {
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

// The small-windows area of the game world: the flag-point stage and its two points that message
// 314 gives and the mini map and the large map mark.
#pragma once
#include <array>

#include "client/stage/net/msg_reader.h"

class SmallWindowsArea {
public:
    // The message handlers (stage_messages.def, area SmallWindows).
    void OnStageCounters(StageMessage message);

    // The flag-point stage (0: none) and point 0 or 1 (x, y in map pixels, -1: no point); false
    // for another index or a null output.
    int FlagPointStage() const { return stageValue_; }
    bool FlagPoint(int index, int* x, int* y) const;
    // Entering a map forgets the flag points.
    void ForgetFlagPoints();

private:
    int stageValue_ = 0;
    std::array<int, 2> markerA_{-1, -1}, markerB_{-1, -1};
};

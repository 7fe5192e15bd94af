// What the proc answers for the mall area and what the world reads of the mall through the proc.
#include "client/stage/stage_proc.h"
#include "engine/core/clock.h"

void CStageProc::AreaLinks::MallPageShown() { proc_.mallRefreshTime = ClockWallSeconds(); }

bool CStageProc::WorldLink::GetMallBagEntry(int index, StageMallBagEntry* out) {
    if (!out || index < 0 || index >= kMallBagSize) return false;
    const MallBagEntryRecord& entry = proc_.mall_.GetMallBagEntry(index);
    out->key = int32_t(entry.key);
    out->itemId = int32_t(entry.itemId);
    out->count = entry.count;
    return true;
}

// The display name, the NPC position table and the point lists of a map entry.
#include "client/stage/stage_places.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The stages whose display name carries an instance letter or number, and the two that switch
// the map overlays off.
struct DisplayNameRow {
    int first, last;
    const char* letter;
    bool number;    // followed by the instance number + 1
    bool overlays;
};
constexpr DisplayNameRow kDisplayNames[] = {
    {41, 41, "A", false, true},   {42, 44, "A", true, true},    {63, 66, "", true, true},
    {141, 141, "B", false, true}, {142, 144, "B", true, true},  {241, 241, "C", false, true},
    {242, 244, "C", true, true},  {51, 51, "", false, false},   {57, 57, "", false, false},
};

}  // namespace

StageDisplayName MakeStageDisplayName(int stageNumber, int instance, const char* recordName) {
    StageDisplayName out;
    out.text = recordName ? recordName : "";
    for (const DisplayNameRow& row : kDisplayNames) {
        if (stageNumber < row.first || stageNumber > row.last) continue;
        out.text += row.letter;
        if (row.number) out.text += std::to_string(int64_t(instance) + 1);
        out.overlays = row.overlays;
        break;
    }
    return out;
}

int StagePlaces::ListOfMatIndex(int index) {
    if (index >= 20 && index <= 23) return index - 20;
    if (index == 0) return 4;
    if (index == 255) return 5;
    return -1;
}

bool StagePlaces::AddPoint(int list, const StagePoint& point) {
    if (list < 0 || list >= kStagePointLists) return false;
    std::vector<StagePoint>& points = lists_[size_t(list)];
    for (const StagePoint& p : points) {
        int64_t dx = std::llabs(int64_t(p.cellX) - point.cellX), dy = std::llabs(int64_t(p.cellY) - point.cellY);
        if (std::max(dx, dy) <= kStagePointSpacing) return false;
    }
    points.push_back(point);
    return true;
}

const StageCell* StagePlaces::FindNpc(const std::string& name) const {
    auto it = npcs_.find(name);
    return it == npcs_.end() ? nullptr : &it->second;
}

void StagePlaces::Clear() {
    for (auto& list : lists_) list.clear();
    npcs_.clear();
}

int32_t CellCentreFixed(int64_t cell, int cellSize) {
    // |cell| < 2^32 and |cell size| < 2^31: the product stays inside 64 bits; the pixels are
    // clamped to what 16.16 holds before the shift.
    const int64_t pixels = cell * cellSize + cellSize / 2;
    return int32_t(std::clamp<int64_t>(pixels, -32768, 32767) * 65536);
}

bool HourFollows(int present, int next) { return next == (present + 1) % 24; }

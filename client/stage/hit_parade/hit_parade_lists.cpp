// The hit parade's ranking lists and the rows of a ranking page.
#include "client/stage/hit_parade/hit_parade_lists.h"


namespace {
// Maps a ranking's type, row and column to one flat list and turns that list into ranked rows.
// Rows relies on Index to refuse coordinates outside the table, and on IsPlacementRanking to
// choose between ranks by position and ranks by D.
constexpr size_t kPlacementD = 3, kPlacementE = 4;  // D and E among the values A to F
}  // namespace

int HitParadeLists::Index(int64_t type, int64_t row, int64_t column) {
    if (type < 0 || type >= kTypes || row < 0 || row >= kRows || column < 0 || column >= kColumns) return -1;
    return int(type * kRows * kColumns + row * kColumns + column);
}

bool HitParadeLists::IsPlacementRanking(int type) {
    return (type >= 18 && type <= 23) || type == 35 || (type >= 41 && type <= 48);
}

std::vector<RankedEntry> HitParadeLists::Rows(int type, int row, int column) const {
    std::vector<RankedEntry> rows;
    const int index = Index(type, row, column);
    if (index < 0) return rows;
    const bool placement = IsPlacementRanking(type);
    for (const RankingEntry& e : lists_[size_t(index)]) {
        RankedEntry r;
        r.entry = e;
        if (placement) {
            const uint32_t d = e.values[kPlacementD];
            if (e.value == 0 || e.values[kPlacementE] != 0 || d < 1 || d > uint32_t(kPlacements)) continue;
            // D 1 gives rank 31 and D 32 gives rank 0.
            r.rank = kPlacements - int32_t(d);
        } else {
            // Ranks count from zero: the first row of column 2 gets 40.
            r.rank = int32_t(rows.size()) + column * 20;
        }
        rows.push_back(r);
    }
    return rows;
}

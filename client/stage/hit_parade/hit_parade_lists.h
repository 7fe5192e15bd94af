// The hit parade's rankings as the stage keeps them: one list per (ranking type, row, column) and
// the two house rankings, and the rows a ranking window lists for a page (the placement rankings
// list only placed entries, by place).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct RankingEntry {
    static constexpr size_t kValues = 6;  // A to F
    uint32_t key = 0, value = 0;
    char name[33] = {};
    uint32_t values[kValues] = {};
};

struct HouseRankingEntry {
    uint32_t key = 0;
    char name[33] = {};
    uint32_t first = 0, second = 0;
};

// One row of a ranking window's list: its rank number and a copy of the entry (the list control
// makes its own row data from it, owned by the row).
struct RankedEntry {
    int32_t rank = 0;
    RankingEntry entry;
};

class HitParadeLists {
public:
    static constexpr int kTypes = 63, kRows = 5, kColumns = 5;
    static constexpr int kRankingLists = kTypes * kRows * kColumns;  // 1575; the houses follow
    static constexpr int kHouseLists = 2;
    // Placement rankings list entries with D from 1 to 32 and E equal to 0, ranked 32 - D.
    static constexpr int kPlacements = 32;

    // The list index of (type, row, column): type x 25 + row x 5 + column; -1 outside the table.
    static int Index(int64_t type, int64_t row, int64_t column);
    static bool IsPlacementRanking(int type);

    // The list of an index (0 to 1574).
    const std::vector<RankingEntry>& List(int index) const { return lists_[size_t(index)]; }
    std::vector<RankingEntry>& List(int index) { return lists_[size_t(index)]; }

    // The rows a window lists for (type, row, column): every entry with the count listed before
    // it + column x 20 as its rank, or for a placement ranking the placed entries with 32 - D.
    std::vector<RankedEntry> Rows(int type, int row, int column) const;

private:
    std::array<std::vector<RankingEntry>, kRankingLists> lists_;
};

// The hit-parade windows: the ranking window (WND_HITPARADEWIN) made with the window-event binder
// and its list of a page's ranked rows, and the house ranking window (WND_HITPARADE_HOUSE): its
// lists' columns, the house ranking of a type and page, and the house score list of a page.
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/hit_parade/hit_parade_lists.h"
#include "client/ui/game_controls/ranking_lists.h"

namespace hit_parade_windows {

// The house rankings come in the row that ranking pages fill; a house's score is the entry's value.
inline constexpr int kHouseRankingRow = 4;
inline constexpr int kHouseScoreRankingType = 33;
inline constexpr int kRanksPerPage = 20, kHouseRankingPages = 5;
inline uint64_t HouseScoreOf(const RankingEntry& entry) { return entry.value; }

// The row record of the ranking list for a ranked entry of a ranking type: the rank and name, A
// and B as the two shown values, the entry's value as the main value and C as the class.
HitParadeRow RankingRowOf(const RankedEntry& ranked, int type);

void CreateHitParadeWin();
void FillHitParadeList(unsigned window, int subWindow, const std::vector<RankedEntry>& rows, int type);
void SetupHitParadeHouseLists();
void UpdateHitParadeHouseList();
void UpdateHouseScoreList();

}  // namespace hit_parade_windows

// The sums behind the windows where the player picks items with an amount (the vote draw, the
// totem investment): what a choice weighs, how many bag slots it needs and what it costs, and
// the requests that carry the choice. Everything here is free of windows, so the same code
// serves the windows, the tests and the fuzz target.
#pragma once
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "client/ui/game_controls/check_vote_lists.h"
#include "client/ui/game_controls/shop_rows.h"

// Refusals of a vote draw (system texts, kind 7).
constexpr int kDrawNothingText = 4291, kDrawTooHeavyText = 1611, kDrawNoSlotsText = 1612, kDrawUnknownItemText = 758;

// What drawing the ticked rows of the vote-draw list needs: 0 and the sums, or the refusal's
// text id. The confirmation lists each item id once, its counts summed, in ascending id order.
struct VoteDrawNeed {
    int refusal = 0;
    int64_t weight = 0;
    int64_t slots = 0;
    std::vector<std::pair<int32_t, int64_t>> items;
};
// Every pair with an item id and a count above 0 counts: a missing item record or a stack limit
// of 0 refuses with 758; no pair at all with 4291; a weight the character cannot carry
// (maximum below current + weight) with 1611; fewer free slots than needed with 1612. Weights
// and slots are summed in 64 bits.
VoteDrawNeed CheckVoteDraw(std::span<const VtDrawRow* const> ticked, int64_t freeSlots, int64_t currentWeight,
                           int64_t maximumWeight);

// The draw confirmation (out-id 369): u16 n at 2, then per row its five pairs and its value (42
// bytes). A list whose body does not fit the length word is not sent (traced by the writer).
bool SendVoteDrawConfirm(std::span<const VtDrawRow* const> rows);

// The totals of the totem investment over the rows with an amount above 0: the money (amount x
// unit price) and the contribution (amount x the item's unit value), both in 64 bits.
struct InvestTotals {
    uint64_t money = 0;
    int64_t contribution = 0;
    int chosenRows = 0;
};
// unitValue(itemId) answers the contribution of one unit of an item.
InvestTotals SumInvestRows(std::span<const SaleRow* const> rows, int64_t (*unitValue)(int32_t itemId));

// The totem investment (out-id 303): u32 n at 2, then {u32 serial low, u32 serial high, u32
// amount} for each row with an amount above 0, in row order. Nothing is sent without such a row.
bool SendTotemInvest(std::span<const SaleRow* const> rows);

// The sums and requests of the item-picking windows.
#include "client/ui_logic/exchange/pick_lists.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/request_writer.h"
#include "engine/util/saturate.h"

namespace {

// Works out what a set of picked rows weighs, costs and needs in bag slots, and writes the two
// requests that carry such a set. Nothing is kept between calls, and null rows are accepted
// throughout. Checking and sending are separate steps: SendVoteDrawConfirm repeats none of the
// tests of CheckVoteDraw, so the caller runs the check first.
constexpr int kPlVoteDrawConfirmOutId = 369;
constexpr int kPlTotemInvestOutId = 303;
// An entry is five pairs of 8 bytes plus 2 bytes for the value, 42 in all; entries follow the u16
// count at 2.
constexpr int kPlVoteDrawEntryBytes = 42, kPlVoteDrawEntriesAt = 4;
// An entry is an 8-byte serial plus a 4-byte amount; entries follow the u32 count at 2.
constexpr int kPlInvestEntryBytes = 12, kPlInvestEntriesAt = 6;
// Items whose definition carries this bit stack up to the limit of their type.
constexpr uint32_t kPlStackableFlag = 1u << 28;

}  // namespace

namespace {

// Starts from a fresh result, so a refusal never carries half-made sums.
VoteDrawNeed PlRefused(int text) {
    VoteDrawNeed need;
    need.refusal = text;
    return need;
}

}  // namespace

VoteDrawNeed CheckVoteDraw(std::span<const VtDrawRow* const> ticked, int64_t freeSlots, int64_t currentWeight,
                           int64_t maximumWeight) {
    VoteDrawNeed need;
    std::map<int32_t, int64_t> summed;
    bool anyPair = false;
    for (const VtDrawRow* row : ticked) {
        if (!row) continue;
        for (const VtDrawRow::Item& pair : row->items) {
            if (pair.id == 0 || pair.count <= 0) continue;
            anyPair = true;
            const ItemDefine* record = datas::GetItemData(pair.id);
            if (!record) return PlRefused(kDrawUnknownItemText);
            // An item without the stack flag takes one slot per piece.
            int64_t limit = 1;
            if ((uint32_t(record->flag) & kPlStackableFlag) != 0) {
                limit = GetItemTypeStackLimit(int(record->type));
                // A type without a stack limit cannot be placed: refused, never divided by.
                if (limit <= 0) return PlRefused(kDrawUnknownItemText);
            }
            // Rounds up: 250 pieces with a limit of 100 give (250 + 99) / 100 = 3 slots. Each pair
            // is rounded by itself, so two pairs of 50 of the same item need 2 slots.
            need.slots += (int64_t{pair.count} + limit - 1) / limit;
            need.weight = SaturatingAdd(need.weight, SaturatingMul(int64_t{record->weight}, pair.count));
            summed[pair.id] += pair.count;
        }
    }
    if (!anyPair) return PlRefused(kDrawNothingText);
    // Weight is tested before slots, so a draw that fails both shows the weight text. A weight
    // exactly at the maximum passes.
    if (maximumWeight < SaturatingAdd(currentWeight, need.weight)) return PlRefused(kDrawTooHeavyText);
    if (freeSlots < need.slots) return PlRefused(kDrawNoSlotsText);
    need.items.assign(summed.begin(), summed.end());
    return need;
}

bool SendVoteDrawConfirm(std::span<const VtDrawRow* const> rows) {
    const int64_t n = int64_t(rows.size());
    RequestWriter writer(kPlVoteDrawConfirmOutId, kPlVoteDrawEntriesAt + kPlVoteDrawEntryBytes * n);
    if (!writer.ok()) return SendRequest(writer);  // traced, nothing sent
    writer.u16(2, uint32_t(n));
    size_t at = kPlVoteDrawEntriesAt;
    // A null row is written as zeros rather than skipped, which keeps the entries in step with the
    // count written above.
    for (const VtDrawRow* row : rows) {
        for (int i = 0; i < 5; ++i) {
            writer.u32(at + 8 * size_t(i), uint32_t(row ? row->items[i].id : 0));
            writer.u32(at + 8 * size_t(i) + 4, uint32_t(row ? row->items[i].count : 0));
        }
        writer.u16(at + 40, row ? row->value : 0);
        at += kPlVoteDrawEntryBytes;
    }
    return SendRequest(writer);
}

InvestTotals SumInvestRows(std::span<const SaleRow* const> rows, int64_t (*unitValue)(int32_t itemId)) {
    InvestTotals totals;
    for (const SaleRow* row : rows) {
        if (!row || row->quantity < 1) continue;
        ++totals.chosenRows;
        // The price is the record's unsigned unit price: the product stays exact in 64 bits.
        // Sums past 64 bits stay at the largest value rather than wrapping round.
        const uint64_t money = uint64_t(uint32_t(row->price)) * uint64_t(row->quantity);
        if (__builtin_add_overflow(totals.money, money, &totals.money)) totals.money = UINT64_MAX;
        // Clamped to 32 bits so that the product with a 32-bit quantity cannot overflow 64 bits.
        const int64_t unit = unitValue ? std::clamp<int64_t>(unitValue(row->itemId), INT32_MIN, INT32_MAX) : 0;
        // The quantity is at least 1 here, so the sign of the unit value tells which end the sum
        // ran past.
        if (__builtin_add_overflow(totals.contribution, unit * row->quantity, &totals.contribution))
            totals.contribution = unit < 0 ? INT64_MIN : INT64_MAX;
    }
    return totals;
}

bool SendTotemInvest(std::span<const SaleRow* const> rows) {
    int64_t n = 0;
    // Must choose the same rows as the writing loop below, because the body size and the announced
    // count come from n.
    for (const SaleRow* row : rows) n += row && row->quantity > 0;
    if (n == 0) return false;
    RequestWriter writer(kPlTotemInvestOutId, kPlInvestEntriesAt + kPlInvestEntryBytes * n);
    if (!writer.ok()) return SendRequest(writer);
    writer.u32(2, uint32_t(n));
    size_t at = kPlInvestEntriesAt;
    for (const SaleRow* row : rows) {
        if (!row || row->quantity <= 0) continue;
        writer.u64(at, row->serial);
        writer.u32(at + 8, uint32_t(row->quantity));
        at += kPlInvestEntryBytes;
    }
    return SendRequest(writer);
}

// The counting and price rules of the NPC shop, the stall and the word-prize exchange: list
// totals, the refusals of the buy and sell steps, the stack unit price, the shop discount and how
// often a word record can be exchanged from the bag. Pure functions over plain rows, so that the
// shop windows and the request senders share one copy.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

// The row data of the shop and stall lists, in its field order.
struct TradeRow {
    uint32_t keyLow = 0;   // the item id for a shop's goods, the serial's low word for own items
    uint32_t keyHigh = 0;  // 0 for a shop's goods
    uint32_t itemId = 0;
    int32_t count = 0;     // the chosen count
    int32_t limit = 0;     // stack limit for stackable goods, else 1; an own item's count
    int32_t unitPrice = 0;
};

// Money in 64 bits (saturating), the weight and the number of chosen rows of a list.
struct TradeTotals {
    uint64_t money = 0;
    int64_t weight = 0;
    int chosen = 0;
};

// Rows with a chosen count of at least 1 count; weightOf gives an item's weight per unit.
// With stackLimitCounts set (NPC sales of stackable goods) a stackable row's limit takes the
// place of its count in the weight.
using ItemWeightFn = std::function<int32_t(uint32_t itemId)>;
using ItemStackableFn = std::function<bool(uint32_t itemId)>;
TradeTotals ComputeTradeTotals(std::span<const TradeRow> rows, const ItemWeightFn& weightOf,
                               const ItemStackableFn& stackable = nullptr);

// The refusals; 0 means the step may go on.
constexpr int kTextNothingChosen = 421;
constexpr int kTextTotalTooLarge = 343;
constexpr int kTextNotEnoughMoney = 338;
constexpr int kTextTooHeavy = 377;
constexpr int kTextMoneyWouldOverflow = 766;

// The purchase's first step: 421, 343, 338, 377 in that order.
int CheckPurchase(const TradeTotals& totals, uint32_t money, int64_t load, int64_t maxLoad);
// The purchase's confirmation: 338 when the money is below the total (or the total does not fit
// in 32 bits), then 343 above the limit.
int CheckPurchaseConfirm(uint64_t total, uint32_t money);
// The sale's first step: 421, then 343 when the total or the money plus the total exceeds the
// limit or 32 bits.
int CheckSale(const TradeTotals& totals, uint32_t money);
// The sale's confirmation: 766 when the money plus the total exceeds the limit.
int CheckSaleConfirm(uint64_t total, uint32_t money);

// The unit price shown for a stack of `amount` of a stackable good: amount / stackLimit x
// stackPrice in single precision, cut toward zero (0 for a stack limit below 1).
int32_t StackUnitPrice(int32_t amount, int32_t stackLimit, int32_t stackPrice);

// The repair cost of an item: the worn share of its maximum durability times its price times
// 0.05, in single precision, cut toward zero (0 for a maximum below 1 or an unworn item).
int32_t RepairCost(int32_t durability, int32_t maximum, int32_t price);

// The shop discount: x0.8 from level 13, x0.85 from 10, x0.9 from 7, x0.95 from 3, in single
// precision, rounded up.
int32_t ApplyPriceDiscount(int32_t price, int level);

// A word-prize record: kind 0 (named letters), 1 (distinct letters of a parameter), 2 (any letters
// of a parameter); n letters (1 to 12).
struct WordRecord {
    int kind = 0;
    int32_t param = 0;
    int letterCount = 0;
    uint32_t letters[12] = {};
};
// What the bag holds of one item id, with its item type and parameter (for kinds 1 and 2).
struct BagStack {
    uint32_t itemId = 0;
    int64_t count = 0;
    int itemType = 0;
    int32_t param = 0;
};
constexpr int kWordLetterType = 56;
// How often the record can be exchanged from the bag; 0 for a letter count of 0 or above 12.
int64_t MaxWordExchangeCount(const WordRecord& word, std::span<const BagStack> bag);

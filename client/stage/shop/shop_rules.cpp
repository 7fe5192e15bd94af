// The shop, stall and word-prize counting rules (see shop_rules.h).
#include "client/stage/shop/shop_rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "client/stage/net/request_guards.h"

// Turns trade rows into a money total, a weight and a number of chosen rows, then judges such
// totals against the player's money and load. A check answers 0 to go on, or the text id of the
// first refusal that applies, so the order of its tests decides what the player reads. The price
// formulas work in single precision and return to 32 bits at the end. The word-exchange count
// picks one of three ways of counting by the record's kind. No state is kept between calls.
TradeTotals ComputeTradeTotals(std::span<const TradeRow> rows, const ItemWeightFn& weightOf,
                               const ItemStackableFn& stackable) {
    TradeTotals totals;
    MoneyTotal money;
    for (const TradeRow& row : rows) {
        // Leaving out counts below 1 also keeps a negative count from becoming a huge unsigned
        // factor in the product below.
        if (row.count < 1) continue;
        // A negative price counts as its 32-bit pattern, as the request carries it.
        money.AddProduct(uint32_t(row.unitPrice), uint32_t(row.count));
        const bool byLimit = stackable && stackable(row.itemId);
        // With weight 2, count 3 and limit 100, a stackable row adds 200 to the weight, any other
        // row 6. Without a stackable function the count is used.
        const int64_t units = byLimit ? row.limit : row.count;
        totals.weight += int64_t(weightOf ? weightOf(row.itemId) : 0) * units;
        ++totals.chosen;
    }
    totals.money = money.value();
    return totals;
}

int CheckPurchase(const TradeTotals& totals, uint32_t money, int64_t load, int64_t maxLoad) {
    if (totals.chosen == 0) return kTextNothingChosen;
    if (totals.money > kMoneyLimit) return kTextTotalTooLarge;
    if (money < totals.money) return kTextNotEnoughMoney;
    // A load that exactly reaches the maximum still passes.
    if (load + totals.weight > maxLoad) return kTextTooHeavy;
    return 0;
}

int CheckPurchaseConfirm(uint64_t total, uint32_t money) {
    // Money is tested before the limit here, the reverse of CheckPurchase: a total above both
    // gives 338 here and 343 there.
    if (total > UINT32_MAX || money < total) return kTextNotEnoughMoney;
    if (total > kMoneyLimit) return kTextTotalTooLarge;
    return 0;
}

int CheckSale(const TradeTotals& totals, uint32_t money) {
    if (totals.chosen == 0) return kTextNothingChosen;
    // The total is tested alone first, because a total near the top of 64 bits would wrap to a
    // small sum once the money is added.
    if (totals.money > kMoneyLimit || uint64_t(money) + totals.money > kMoneyLimit)
        return kTextTotalTooLarge;
    return 0;
}

int CheckSaleConfirm(uint64_t total, uint32_t money) {
    if (total > kMoneyLimit || uint64_t(money) + total > kMoneyLimit) return kTextMoneyWouldOverflow;
    return 0;
}

int32_t StackUnitPrice(int32_t amount, int32_t stackLimit, int32_t stackPrice) {
    if (stackLimit < 1) return 0;
    // Dividing as floats keeps the fraction: 25 of a stack of 100 at price 50 gives 12.5, returned
    // as 12.
    const float price = float(amount) / float(stackLimit) * float(stackPrice);
    // Converting a float outside the 32-bit range is undefined in C++, so such a price becomes 0.
    if (!(std::fabs(price) < 2147483648.0f)) return 0;
    return int32_t(price);
}

int32_t RepairCost(int32_t durability, int32_t maximum, int32_t price) {
    if (maximum < 1 || durability >= maximum) return 0;
    // The subtraction is done in 64 bits because a negative durability could overflow 32.
    // Durability 50 of 100 at price 1010 gives 25.25, returned as 25.
    const float cost = float(int64_t{maximum} - durability) / float(maximum) * float(price) * 0.05f;
    if (!(std::fabs(cost) < 2147483648.0f)) return 0;
    return int32_t(cost);
}

int32_t ApplyPriceDiscount(int32_t price, int level) {
    float factor = 1.0f;
    // The highest level is tested first, so the first match is the largest discount. Price 101 at
    // level 10 gives 85.85, rounded up to 86. Below level 3 the price returns without passing
    // through a float, which could round large values.
    if (level >= 13) factor = 0.8f;
    else if (level >= 10) factor = 0.85f;
    else if (level >= 7) factor = 0.9f;
    else if (level >= 3) factor = 0.95f;
    else return price;
    const float product = float(price) * factor;
    const float up = std::ceil(product);
    if (!(std::fabs(up) < 2147483648.0f)) return price;
    return int32_t(up);
}

namespace {

int64_t WordBagCountOf(uint32_t itemId, std::span<const BagStack> bag) {
    int64_t total = 0;
    for (const BagStack& stack : bag)
        if (stack.itemId == itemId && stack.count > 0) total += stack.count;
    return total;
}

bool IsWordLetterOf(const BagStack& stack, const WordRecord& word) {
    return stack.itemType == kWordLetterType && stack.param == word.param && stack.count > 0;
}

// The scarcest letter decides. For letters A, A, B and a bag of five A and three B, A allows 5 / 2
// = 2 and B allows 3, so the result is 2.
int64_t WordNamedLettersCount(const WordRecord& word, std::span<const BagStack> bag) {
    const int n = word.letterCount;
    int64_t best = -1;
    for (int i = 0; i < n; ++i) {
        // The letter counts itself, so the divisor is at least 1.
        const int64_t multiplicity = std::count(word.letters, word.letters + n, word.letters[i]);
        const int64_t times = WordBagCountOf(word.letters[i], bag) / multiplicity;
        if (best < 0 || times < best) best = times;
    }
    return best < 0 ? 0 : best;
}

int64_t WordDistinctLettersCount(const WordRecord& word, std::span<const BagStack> bag) {
    // Once 150 ids are held, new ids are ignored, while further stacks of the held ones still add
    // up.
    constexpr size_t kMostIds = 150;
    std::vector<std::pair<uint32_t, int64_t>> ids;
    for (const BagStack& stack : bag) {
        if (!IsWordLetterOf(stack, word)) continue;
        auto it = std::find_if(ids.begin(), ids.end(), [&](const auto& id) { return id.first == stack.itemId; });
        if (it != ids.end()) it->second += stack.count;
        else if (ids.size() < kMostIds) ids.emplace_back(stack.itemId, stack.count);
    }
    const size_t n = size_t(word.letterCount);
    if (ids.size() < n) return 0;
    // Sorted once, largest first; ties keep their bag order.
    std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Each pass takes one piece from each of the first n ids that still have pieces. Passes that
    // take from the same n ids are made at once: as many as the smallest of those counts.
    int64_t passes = 0;
    // For n = 2 and counts 5, 3, 1, the first round takes 3 from the first two, leaving 2, 0, 1;
    // the next takes 1 from the outer two, so the result is 4. Each round empties at least one id,
    // which ends the loop.
    for (;;) {
        std::vector<size_t> takers;
        for (size_t i = 0; i < ids.size() && takers.size() < n; ++i)
            if (ids[i].second > 0) takers.push_back(i);
        if (takers.size() < n) break;
        int64_t run = ids[takers[0]].second;
        for (size_t i : takers) run = std::min(run, ids[i].second);
        for (size_t i : takers) ids[i].second -= run;
        passes += run;
    }
    return passes;
}

// Letters are pooled whatever their id: seven matching pieces for a three-letter word give 2.
int64_t WordAnyLettersCount(const WordRecord& word, std::span<const BagStack> bag) {
    int64_t total = 0;
    for (const BagStack& stack : bag)
        if (IsWordLetterOf(stack, word)) total += stack.count;
    return total / word.letterCount;
}

}  // namespace

int64_t MaxWordExchangeCount(const WordRecord& word, std::span<const BagStack> bag) {
    // A record without letters (or more than it can hold) is data that cannot be exchanged; the
    // counts below divide by the letter count and walk the letters.
    if (word.letterCount < 1 || word.letterCount > 12) return 0;
    switch (word.kind) {
        case 0: return WordNamedLettersCount(word, bag);
        case 1: return WordDistinctLettersCount(word, bag);
        case 2: return WordAnyLettersCount(word, bag);
        default: return 0;
    }
}

// The shop and stall counting rules: the refusals of the buy and sell steps at the money limit,
// the stack unit price and the shop discount in single precision (against Python's IEEE single
// rounding), and the word-prize exchange counts, including records without letters.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/stage/shop/shop_rules.h"
#include "tests/support/test_support.h"

namespace shop_rules_test {

// Each test puts hand-computed edge cases in a table and loops over them, calling the rule
// functions directly with no stage or window. Trade cases go through rows, then
// ComputeTradeTotals, then a check that yields a text id, with 0 meaning allowed. The price tests
// add a sweep whose expected values come from a Python script's output, and skip that part when
// the tool is absent. The word cases build a record and a bag by hand and compare the exchange
// count.
TradeRow Row(uint32_t item, int32_t count, int32_t price, int32_t limit = 1) {
    return TradeRow{item, 0, item, count, limit, price};
}

// A flat weight makes expected loads easy to derive: three pieces weigh 30, so a load of 970 just
// fits a maximum of 1000 and 971 does not.
int32_t WeightTen(uint32_t) { return 10; }

TEST(ShopTotals, PurchaseRefusalsInOrderAtTheLimit) {
    struct Case {
        std::vector<TradeRow> rows;
        uint32_t money;
        int64_t load, maxLoad;
        int text;
    };
    // The price of -1 counts as unsigned, giving 8589934590. That exceeds both the limit and the
    // money, so expecting the limit text fixes the order: limit before money.
    const Case cases[] = {
        {{Row(1, 0, 100)}, 5000000, 0, 1000, kTextNothingChosen},
        {{Row(1, 2, 1000000000)}, 4000000000u, 0, 1000, 0},                       // exactly the limit
        {{Row(1, 1, 1000000000), Row(2, 1, 1000000001)}, 4000000000u, 0, 1000, kTextTotalTooLarge},
        {{Row(1, 2, -1)}, 4000000000u, 0, 1000, kTextTotalTooLarge},                // 2 x 0xFFFFFFFF
        {{Row(1, 3, 100)}, 299, 0, 1000, kTextNotEnoughMoney},
        {{Row(1, 3, 100), Row(2, 0, 5000)}, 300, 970, 1000, 0},                    // unchosen rows weigh nothing
        {{Row(1, 3, 100)}, 300, 971, 1000, kTextTooHeavy},
    };
    for (const Case& c : cases) {
        const TradeTotals totals = ComputeTradeTotals(c.rows, WeightTen);
        EXPECT_EQ(CheckPurchase(totals, c.money, c.load, c.maxLoad), c.text) << totals.money;
    }
    struct Confirm {
        uint64_t total;
        uint32_t money;
        int text;
    };
    // At this step the money is compared first: the last total breaks the limit too, yet the money
    // text is expected. Cut to 32 bits, that total would be 0 and pass.
    const Confirm confirms[] = {{2000000000, 2000000000, 0},
                                {2000000001, 3000000000u, kTextTotalTooLarge},
                                {300, 299, kTextNotEnoughMoney},
                                {0x100000000ull, 0xFFFFFFFFu, kTextNotEnoughMoney}};
    for (const Confirm& c : confirms) EXPECT_EQ(CheckPurchaseConfirm(c.total, c.money), c.text) << c.total;
}

TEST(ShopTotals, SaleRefusedWhenTheMoneyWouldPassTheLimit) {
    struct Case {
        uint64_t total;
        uint32_t money;
        int first, confirm;
    };
    // The limit applies to money held plus proceeds: 1999999500 + 500 is exactly 2000000000 and
    // passes, one more is refused. Both steps refuse at the same point but with different texts.
    // In the last row a 32-bit sum would wrap to 0.
    const Case cases[] = {
        {500, 1999999500, 0, 0},
        {501, 1999999500, kTextTotalTooLarge, kTextMoneyWouldOverflow},
        {2000000001, 0, kTextTotalTooLarge, kTextMoneyWouldOverflow},
        {1, 0xFFFFFFFFu, kTextTotalTooLarge, kTextMoneyWouldOverflow},  // no 32-bit wrap of the sum
    };
    for (const Case& c : cases) {
        TradeTotals totals;
        totals.money = c.total;
        // The totals are filled by hand here, so the chosen count has to be set along with the
        // money.
        totals.chosen = 1;
        EXPECT_EQ(CheckSale(totals, c.money), c.first) << c.total;
        EXPECT_EQ(CheckSaleConfirm(c.total, c.money), c.confirm) << c.total;
    }
}

// For an item the predicate calls stackable, each count weighs as a full stack: 1 x 50 x 10 + 2 x
// 10 = 520, against 30 without it. Money ignores the limit (250 + 20), and chosen counts rows, not
// pieces.
TEST(ShopTotals, StackableSalesWeighByTheLimit) {
    const std::vector<TradeRow> rows = {Row(7, 1, 250, 50), Row(8, 2, 10, 1)};
    const TradeTotals plain = ComputeTradeTotals(rows, WeightTen);
    const TradeTotals stacked = ComputeTradeTotals(rows, WeightTen, [](uint32_t id) { return id == 7; });
    EXPECT_EQ(plain.weight, 30);
    EXPECT_EQ(stacked.weight, 520);
    EXPECT_EQ(stacked.money, 270u);
    EXPECT_EQ(stacked.chosen, 2);
}

TEST(ShopPrices, StackUnitPrice) {
    struct Case {
        int32_t amount, limit, price, unit;
    };
    // The unit is price x amount / limit with the fraction dropped: 2 of 3 at 1000 gives 666. A
    // limit of 0 gives 0 instead of a division.
    const Case cases[] = {{50, 200, 1000, 250}, {1, 3, 1000, 333}, {2, 3, 1000, 666}, {200, 200, 1000, 1000}, {5, 0, 1000, 0}};
    for (const Case& c : cases) EXPECT_EQ(StackUnitPrice(c.amount, c.limit, c.price), c.unit) << c.amount << "/" << c.limit;
}

TEST(ShopPrices, DiscountMatchesSinglePrecisionEverywhere) {
    EXPECT_EQ(ApplyPriceDiscount(99, 3), 95);
    // This pins the rounding of the product: 0.8 in single precision is slightly above 0.8, so an
    // unrounded product would be just over 80 and round up to 81.
    EXPECT_EQ(ApplyPriceDiscount(100, 13), 80);
    EXPECT_EQ(ApplyPriceDiscount(100, 2), 100);
    // The skip comes after the fixed values, so those are still checked on a machine without
    // Python.
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    // Python rounds each operand and the product to IEEE single precision through struct; it
    // writes the cases with its answers, which the test then recomputes here.
    const std::string model =
        "import struct,math\n"
        "f=lambda x: struct.unpack('<f',struct.pack('<f',x))[0]\n"
        "def d(p,l):\n"
        "  k=0.8 if l>=13 else 0.85 if l>=10 else 0.9 if l>=7 else 0.95 if l>=3 else None\n"
        "  return p if k is None else math.ceil(f(f(p)*f(k)))\n"
        "for l in range(16):\n"
        "  for p in list(range(3001))+[99999,123457,1000003,16777217,99999989,1999999999]:\n"
        "    print(p,l,d(p,l))\n";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", model}, &out), 0);
    std::istringstream lines(out);
    int64_t price = 0, expected = 0;
    int level = 0, cases = 0, wrong = 0;
    while (lines >> price >> level >> expected) {
        ++cases;
        // Every mismatch is counted, but only the first five are printed, so a broken formula does
        // not flood the log.
        if (ApplyPriceDiscount(int32_t(price), level) != expected && ++wrong <= 5)
            ADD_FAILURE() << price << " at level " << level << ": " << ApplyPriceDiscount(int32_t(price), level)
                          << " instead of " << expected;
    }
    // 16 levels times 3001 + 6 prices. Reading stops at the first line that does not parse, so
    // this count catches output that ends early.
    EXPECT_EQ(cases, 16 * 3007);
    EXPECT_EQ(wrong, 0);
}

TEST(ShopPrices, RepairCostMatchesSinglePrecision) {
    // 1/1000 x 100 x 0.05 is 0.005, and the cost is truncated, not rounded up as the discount is.
    EXPECT_EQ(RepairCost(999, 1000, 100), 0) << "1 point of 1000 at price 100";
    EXPECT_EQ(RepairCost(1000, 1000, 100), 0);
    EXPECT_EQ(RepairCost(5, 0, 100), 0) << "no maximum";
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    // Python rounds each operand and each step to IEEE single precision through struct.
    const std::string model =
        "import struct,math\n"
        "f=lambda x: struct.unpack('<f',struct.pack('<f',x))[0]\n"
        "def c(d,m,p):\n"
        "  return int(f(f(f(f(m-d)/f(m))*f(p))*f(0.05)))\n"
        "for m in (1,3,7,100,1000,30000,65535):\n"
        "  for d in sorted({0,1,m//3,m//2,m-1}):\n"
        "    for p in (1,19,100,333,99999,123457,16777217,1999999999):\n"
        "      print(d,m,p,c(d,m,p))\n";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", model}, &out), 0);
    std::istringstream lines(out);
    int64_t durability = 0, maximum = 0, price = 0, expected = 0;
    int cases = 0;
    while (lines >> durability >> maximum >> price >> expected) {
        ++cases;
        EXPECT_EQ(RepairCost(int32_t(durability), int32_t(maximum), int32_t(price)), expected)
            << durability << "/" << maximum << " at " << price;
    }
    // The script's set merges equal durabilities for small maxima, leaving 30 pairs times 8
    // prices, 240 cases. The bound keeps empty or cut output from passing.
    EXPECT_GT(cases, 200);
}

constexpr uint32_t kA = 501, kB = 502, kC = 503, kD = 504;

// letterCount takes the list's full size while at most 12 letters are copied, so a longer list
// would give a count beyond the filled slots.
WordRecord Word(int kind, std::vector<uint32_t> letters, int32_t param = 0) {
    WordRecord word;
    word.kind = kind;
    word.param = param;
    word.letterCount = int(letters.size());
    for (size_t i = 0; i < letters.size() && i < 12; ++i) word.letters[i] = letters[i];
    return word;
}

BagStack Letter(uint32_t id, int64_t count, int32_t param = 9) { return {id, count, kWordLetterType, param}; }

TEST(WordExchange, CountsByKind) {
    struct Case {
        const char* what;
        WordRecord word;
        std::vector<BagStack> bag;
        int64_t count;
    };
    // Kind 0 needs the listed letters with repeats: 5 A and 3 B for A A B give min(5/2, 3) = 2.
    // Kind 2 pools the matching stacks: (4 + 3) / 3 = 2. Kind 1 needs different ids in each
    // exchange: k exchanges fit when the stacks, each capped at k, sum to at least k times the
    // letters. For 5, 5, 2, 1 and three letters, k = 3 gives 9 of 9, while k = 4 gives 11 of 12.
    const Case cases[] = {
        {"A A B with 5 A, 1 B", Word(0, {kA, kA, kB}), {Letter(kA, 5), Letter(kB, 1)}, 1},
        {"A A B with 5 A, 3 B", Word(0, {kA, kA, kB}), {Letter(kA, 5), Letter(kB, 3)}, 2},
        {"A A B, A split over stacks", Word(0, {kA, kA, kB}), {Letter(kA, 3), Letter(kB, 9), Letter(kA, 3)}, 3},
        {"A B without B", Word(0, {kA, kB}), {Letter(kA, 5)}, 0},
        {"any 3 of param 9", Word(2, {0, 0, 0}, 9), {Letter(kA, 4), Letter(kB, 3), Letter(kC, 7, 8)}, 2},
        {"any letters but another type", Word(2, {0}, 9), {{kA, 5, 55, 9}}, 0},
        {"2 distinct of 3 ids", Word(1, {0, 0}, 9), {Letter(kA, 4), Letter(kB, 1), Letter(kC, 1)}, 2},
        {"3 distinct of 4 ids", Word(1, {0, 0, 0}, 9), {Letter(kA, 5), Letter(kB, 5), Letter(kC, 2), Letter(kD, 1)}, 3},
        {"3 distinct of 2 ids", Word(1, {0, 0, 0}, 9), {Letter(kA, 50), Letter(kB, 50)}, 0},
        {"huge stacks end", Word(1, {0, 0}, 9), {Letter(kA, 4000000000), Letter(kB, 4000000000)}, 4000000000},
        {"unknown kind", Word(3, {kA}), {Letter(kA, 5)}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MaxWordExchangeCount(c.word, c.bag), c.count) << c.what;
}

TEST(WordExchange, RecordsWithoutLettersAnswerZero) {
    // The stack with id 0 would match a letter slot holding 0, so the zero answer must come from
    // the letter count, not from a bag lacking that id.
    const std::vector<BagStack> bag = {Letter(kA, 5), Letter(0, 5)};
    for (int kind : {0, 1, 2}) {
        for (int n : {0, 13, -1}) {
            WordRecord word = Word(kind, {}, 9);
            // Set after Word, which derives the count from the list. 13 is one more than the 12
            // letters Word copies, and a count of 0 would need nothing per exchange and so have no
            // natural maximum.
            word.letterCount = n;
            EXPECT_EQ(MaxWordExchangeCount(word, bag), 0) << kind << " " << n;
        }
    }
}

}  // namespace shop_rules_test

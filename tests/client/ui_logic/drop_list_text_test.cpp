// The item lists of drop records: headers by mode and flag, the name column, the counts, the
// chance against the drop's factor (also below 100 and 0), and the merged list's order.
#include <gtest/gtest.h>

#include <string>

#include "client/data/tables/drop_tables.h"
#include "client/ui_logic/text/drop_list_text.h"
#include "engine/charset/charset.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

using window_logic_test::WindowLogicHarness;

namespace {

// One row of a drop record. The fields follow the order of the braces in the tests: item, count,
// probability.
struct Entry {
    int item, count;
    uint32_t prob;
};

// Builds a record without the table. The empty braces start item_count at 0, and it then serves as
// the next free index into the three parallel arrays. num is given separately and need not match
// the number of entries.
DropDefine Drop(int num, uint32_t factor, std::initializer_list<Entry> entries) {
    DropDefine drop{};
    drop.num = num;
    drop.factor = factor;
    for (const Entry& e : entries) {
        drop.item[drop.item_count] = e.item;
        drop.count[drop.item_count] = e.count;
        drop.prob[drop.item_count] = e.prob;
        ++drop.item_count;
    }
    return drop;
}

class DropListTextTest : public testing::Test {
protected:
    void SetUp() override {
        // Under Big5 the bytes A4 40 form one character two columns wide; the cutting and padding
        // expected for item 13 depend on this.
        CharSetSelectByName("big5");
        h_.UseText(3765, {"%d"});
        h_.UseText(3766, {"%d"});
        h_.UseText(3767, {"%d"});
        ItemDefine& apple = h_.AddItemRecord(11, 26);
        apple.prefix = "Red ";
        apple.name = "Apple";
        apple.flag = 0x10000000;  // stackable
        ItemDefine& sword = h_.AddItemRecord(12, 1);
        sword.name = "Sword of the Long Name";
        ItemDefine& wide = h_.AddItemRecord(13, 1);
        wide.name = "\xA4\x40\xA4\x40";  // two double-width characters
    }
    WindowLogicHarness h_{false};
};

}  // namespace

TEST_F(DropListTextTest, HeadersLinesAndChances) {
    const DropDefine drop = Drop(2, 200, {{11, 5, 50}, {12, 1, 1}, {13, 3, 200}});
    // Width 0 gives the header alone, '#' leaves out the chance and '*' the header. Names are cut
    // or padded to the width, and a wide character is not split: at width 3 one fits, followed by
    // a space. With factor 200, a probability of 50 gives 25 percent.
    const struct {
        char mode;
        int width;
        bool flag;
        std::string expected;
    } cases[] = {
        {'a', 0, false, "T3765[2]"},
        {'#', 0, false, "T3766[5]"},  // the stackable apples count 1, the sword 1, the wide item 3
        {'a', 0, true, "T3767[2]"},
        {'*', 0, true, ""},
        {'a', 8, false,
         "T3765[2]\n"
         "Red Appl  *  5   25.00000%\n"
         "Sword of  *  1    0.50000%\n"
         "\xA4\x40\xA4\x40      *  3  100.00000%"},
        {'#', 5, false, "T3766[5]\nRed A  *  5\nSword  *  1\n\xA4\x40\xA4\x40   *  3"},
        {'*', 3, true, "Red  *  5   25.00000%\nSwo  *  1    0.50000%\n\xA4\x40   *  3  100.00000%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropListTextOf(&drop, c.mode, c.width, c.flag), c.expected) << c.mode << c.width << c.flag;
    // The name column never exceeds 50.
    const std::string wide = DropListTextOf(&drop, 'a', 80, false);
    // The name has 22 characters, and 28 spaces fill it to 50 although 80 was asked for.
    EXPECT_NE(wide.find("Sword of the Long Name" + std::string(28, ' ') + "  *  1"), std::string::npos) << wide;
}

TEST_F(DropListTextTest, FactorsBelowAHundredAndZeroGiveChancesWithoutDividingByZero) {
    // The chance is the probability divided by a hundredth of the factor, so factor 10000 gives 1
    // / 100 = 0.01. That hundredth must keep its fraction: in whole numbers it would be 0 for
    // factors 50 and 1.
    const struct {
        uint32_t factor;
        const char* line;
    } cases[] = {
        {50, "Swo  *  1    2.00000%"},    // 1 / 0.5
        {1, "Swo  *  1  100.00000%"},     // 1 / 0.01
        {0, "Swo  *  1    0.00000%"},
        {10000, "Swo  *  1    0.01000%"},
    };
    for (const auto& c : cases) {
        const DropDefine drop = Drop(1, c.factor, {{12, 1, 1}});
        EXPECT_EQ(DropListTextOf(&drop, 'a', 3, false), std::string("T3765[1]\n") + c.line) << c.factor;
    }
}

TEST_F(DropListTextTest, TheMergedListAddsTheSameItemAndCountAndPutsTheLeastLikelyFirst) {
    // Six entries become four lines. Item 11 with count 5 adds up to 30 + 30 = 60, while the same
    // item with count 2 stays apart. Factor 100 makes each chance equal its probability, and the
    // header shows num, 7, not the number of lines.
    const DropDefine drop =
        Drop(7, 100, {{11, 5, 30}, {12, 1, 10}, {11, 5, 30}, {11, 2, 10}, {13, 1, 70}, {12, 1, 0}});
    EXPECT_EQ(DropListTextMergedOf(&drop, 3),
              "T3765[7]\n"
              "Swo  *  1   10.00000%\n"  // 10 + 0, before the equal later entry
              "Red  *  2   10.00000%\n"
              "Red  *  5   60.00000%\n"
              "\xA4\x40   *  1   70.00000%");
}

TEST_F(DropListTextTest, TheTableLookupsAndTheWidestName) {
    EXPECT_EQ(DropListText(0, 'a', 5, false), "");
    EXPECT_EQ(DropListText(-3, 'a', 5, false), "");
    EXPECT_EQ(DropListText(39999, 'a', 5, false), "") << "no such record";
    EXPECT_EQ(DropListTextMerged(0, 5), "");
    // Without a record the width is -1, which cannot be mistaken for the width of a name.
    EXPECT_EQ(MaxDropNameWidth(0), -1);
    EXPECT_EQ(MaxDropNameWidth(39999), -1);
    EXPECT_EQ(DropListTextOf(nullptr, 'a', 5, false), "");
}

// Slot controls to container slots: the published cases, every control id on every bag and mall
// page against Python's reading of the range and formula tables, and the equipment slots.
#include "client/ui_logic/items/slot_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace slot_index_test {

struct SlotCase {
    int ctrlId;
    int bagPage;
    int mallPage;
    int slot;
    int kind;
};

TEST(SlotIndex, ControlIdsGiveTheirSlotAndContainer) {
    const SlotCase cases[] = {
        {3805, 2, 0, 124, 1},   // bag page 2
        {3801, 0, 1, 70, 1},    // the bag ignores the mall page
        {3825, 3, 0, 169, 1},   // last bag slot
        {12510, 0, 1, 53, 1},   // mall page 1
        {12542, 3, 1, 0, 5},    // mall storage, unpaged
        {24871, 0, 0, -1, -1},  // gap between two safes (d = 17)
        {24872, 0, 0, 186, 2},  // first slot of safe 11
        {24868, 0, 0, 185, 2},  // last slot of safe 10
        {25120, 0, 0, 395, 2},  // last slot of safe 24
        {25121, 0, 0, -1, -1},  // past the safes
        {16026, 0, 0, 633, 1},  // pet implant
        {2016, 0, 0, 242, 1},  {2023, 0, 0, 249, 1}, {2015, 0, 0, -1, -1},
        {2215, 0, 0, 115, 2},  {2216, 0, 0, 126, 2}, {2260, 0, 0, 170, 2},
        {3913, 0, 0, 250, 1},  {14999, 0, 0, 450, 1}, {18040, 0, 0, 673, 1},
        {16118, 0, 0, 682, 1}, {19016, 0, 0, 691, 1}, {19160, 0, 0, 741, 1},
        {27016, 0, 0, 451, 1}, {27249, 0, 0, 571, 1}, {0, 0, 0, -1, -1},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.ctrlId);
        EXPECT_EQ(CtrlIdToSlotIndex(c.ctrlId, SlotPages{c.bagPage, c.mallPage}), c.slot);
        EXPECT_EQ(GetSlotKindByCtrlId(c.ctrlId), c.kind);
    }
}

// The mapping computed in Python from the two tables as written for the slot controls: the
// formula per control range (with the safes' 18-id stride) and the container kind per range.
const char* const kPythonMapping = R"PY(
def slot(i, bag, mall):
    rows = [(2016, 2023, lambda i: i - 1774), (2101, 2215, lambda i: i - 2100),
            (2216, 2260, lambda i: i - 2090), (3151, 3200, lambda i: i - 3131),
            (3801, 3825, lambda i: 70 + 25 * bag + (i - 3801)), (3901, 3912, lambda i: i - 3900),
            (3913, 3913, lambda i: 250), (12502, 12526, lambda i: 20 + 25 * mall + (i - 12502)),
            (12542, 12551, lambda i: i - 12542), (14800, 14999, lambda i: i - 14549),
            (16026, 16026, lambda i: 633), (16110, 16118, lambda i: i - 15436),
            (18001, 18040, lambda i: i - 17367), (19016, 19016, lambda i: 691),
            (19111, 19160, lambda i: i - 18419),
            (24854, 25120, lambda i: -1 if (i - 24854) % 18 > 14 else 171 + 15 * ((i - 24854) // 18) + (i - 24854) % 18),
            (27016, 27016, lambda i: 451), (27100, 27199, lambda i: i - 26648),
            (27210, 27219, lambda i: i - 26658), (27240, 27249, lambda i: i - 26678)]
    for lo, hi, f in rows:
        if lo <= i <= hi:
            return f(i)
    return -1

ranges = [(3151, 3200, 1), (3801, 3825, 1), (3901, 3912, 1), (2101, 2215, 2), (12502, 12526, 1),
          (12542, 12551, 5), (2016, 2023, 1), (3913, 3913, 1), (14800, 14899, 1), (14900, 14999, 1),
          (27100, 27199, 1), (27016, 27016, 1), (27210, 27219, 1), (27240, 27249, 1), (2216, 2260, 2)]
ranges += [(24854 + 18 * k, 24868 + 18 * k, 2) for k in range(15)]
ranges += [(16026, 16026, 1), (18001, 18040, 1), (16110, 16118, 1), (19016, 19016, 1), (19111, 19160, 1)]

def kind(i):
    for lo, hi, k in ranges:
        if lo <= i <= hi:
            return k
    return -1

ids = range(30001)
print(' '.join(str(kind(i)) for i in ids))
for bag in range(4):
    for mall in range(2):
        print(' '.join(str(slot(i, bag, mall)) for i in ids))
)PY";

constexpr int kLastCtrlId = 30000;

// The first control id where two lines of values differ, or -1.
int FirstDifference(const std::vector<int>& expected, const std::vector<int>& actual) {
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i] != actual[i]) return static_cast<int>(i);
    }
    return expected.size() == actual.size() ? -1 : static_cast<int>(std::min(expected.size(), actual.size()));
}

TEST(SlotIndex, EveryControlIdOnEveryPageMatchesPython) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kPythonMapping}, &out), 0);
    std::istringstream lines(out);
    std::string line;

    auto parse = [](const std::string& text) {
        std::vector<int> values;
        std::istringstream in(text);
        int v;
        while (in >> v) values.push_back(v);
        return values;
    };

    ASSERT_TRUE(std::getline(lines, line));
    std::vector<int> kinds;
    for (int id = 0; id <= kLastCtrlId; ++id) kinds.push_back(GetSlotKindByCtrlId(id));
    EXPECT_EQ(FirstDifference(parse(line), kinds), -1) << "kinds";

    for (int bag = 0; bag < 4; ++bag) {
        for (int mall = 0; mall < 2; ++mall) {
            ASSERT_TRUE(std::getline(lines, line));
            std::vector<int> slots;
            for (int id = 0; id <= kLastCtrlId; ++id) slots.push_back(CtrlIdToSlotIndex(id, SlotPages{bag, mall}));
            EXPECT_EQ(FirstDifference(parse(line), slots), -1) << "bag page " << bag << ", mall page " << mall;
        }
    }
}

TEST(SlotIndex, AddSlotRangeOrdersItsBounds) {
    std::vector<SlotRange> table;
    AddSlotRange(table, 40, 30, 2, "test", 7);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].first, 30);
    EXPECT_EQ(table[0].last, 40);
    EXPECT_EQ(table[0].kind, 2);
    EXPECT_EQ(table[0].firstSlot, 7);
}

TEST(SlotIndex, EquipmentSlotsAreTheWornOnes) {
    for (int slot = -1; slot <= 800; ++slot) {
        bool worn = (slot >= 1 && slot <= 12) || slot == 250 || slot == 633;
        EXPECT_EQ(IsEquipmentSlotIndex(slot), worn) << slot;
    }
}

}  // namespace slot_index_test

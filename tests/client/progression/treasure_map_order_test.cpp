// The scattered order of a treasure map's piece controls against the same generator and swaps
// computed by Python at test time, for both base orders and seeds across the stored byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "client/progression/treasure_map/treasure_map.h"
#include "tests/support/test_support.h"

namespace {

// Python's own reading of the rule: the linear congruential generator in 32 bits, rand = bits 16
// to 30, ten swaps of position i with rand() % 10.
const char* kPython = R"(
import sys
base = [int(v) for v in sys.argv[1].split(',')]
state = int(sys.argv[2])
for i in range(10):
    state = (state * 214013 + 2531011) & 0xFFFFFFFF
    j = ((state >> 16) & 0x7FFF) % 10
    base[i], base[j] = base[j], base[i]
print(','.join(str(v) for v in base))
)";

std::string Text(const TreasurePieceOrder& order) {
    std::ostringstream out;
    for (size_t i = 0; i < order.size(); ++i) out << (i ? "," : "") << order[i];
    return out.str();
}

}  // namespace

TEST(TreasurePieces, ShuffledOrderMatchesPythonsComputation) {
    for (const TreasurePieceOrder& base : {kNormalTreasurePieces, kExtendedTreasurePieces}) {
        for (uint32_t seed : {0u, 1u, 5u, 77u, 128u, 255u}) {
            std::string expected;
            ASSERT_EQ(testing_support::RunTool({"python3", "-c", kPython, Text(base), std::to_string(seed)}, &expected), 0);
            while (!expected.empty() && expected.back() == '\n') expected.pop_back();
            EXPECT_EQ(Text(ShuffleTreasurePieces(base, seed)), expected) << "seed " << seed << " base " << Text(base);
        }
    }
    // A permutation of the base: every control once.
    TreasurePieceOrder sorted = ShuffleTreasurePieces(kNormalTreasurePieces, 5);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Text(sorted), "0,1,2,3,4,5,6,7,8,9");
}

namespace {
// The shown piece controls of a plan, in the plan's order.
std::string Shown(const TreasurePanelPlan& plan) {
    std::string out;
    for (size_t i = 0; i < plan.pieceControls.size(); ++i)
        if (plan.pieceShown[i]) out += (out.empty() ? "" : ",") + std::to_string(plan.pieceControls[i]);
    return out;
}
}  // namespace

// What each panel shows: found pieces on the controls in the drawn order (the special map: the
// pieces of its mask), the count text, and the picture instead of the pieces once the map is known.
TEST(TreasurePieces, PanelsShowTheFoundPiecesTheCountAndThePictureOnceTheMapIsKnown) {
    const TreasurePieceOrder normal5 = ShuffleTreasurePieces(kNormalTreasurePieces, 5);
    const TreasurePieceOrder extended9 = ShuffleTreasurePieces(kExtendedTreasurePieces, 9);
    auto firstOf = [](const TreasurePieceOrder& order, int base, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(base + order[size_t(i)]);
        return out;
    };
    struct Case {
        TreasureMapState state;
        std::string shown, count;
        int countControl, titleControl, pictureControl;
        bool picture;
    };
    const Case cases[] = {
        {{0, 0, 2, 3, 0, 5}, firstOf(normal5, 12301, 3), " 3/10", 12314, 12312, 12315, false},
        {{0, 0, 2, 10, 0, 5}, firstOf(normal5, 12301, 10), "10/10", 12314, 12312, 12315, false},
        // A count over ten shows ten.
        {{0, 0, 2, 0xFFFFFFFF, 0, 5}, firstOf(normal5, 12301, 10), "10/10", 12314, 12312, 12315, false},
        {{0, 0, 2, 0, 0, 5}, "", " 0/10", 12314, 12312, 12315, false},
        // The special map: bits 0, 2 and 9 (bits above the tenth are not pieces).
        {{1, 0, 2, 0x205 | 0x400, 0, 0}, "12331,12333,12340", " 3/10", 12344, 12342, 12345, false},
        {{3, 0, 2, 2, 0, 9}, firstOf(extended9, 12354, 2), " 2/10", 12368, 12366, 12364, false},
        {{4, 0, 2, 2, 0, 9}, firstOf(extended9, 12376, 2), " 2/10", 12390, 12388, 12386, false},
        // A known map shows its picture, no pieces.
        {{0, 1, 2, 10, 0, 5}, "", "10/10", 12314, 12312, 12315, true},
    };
    for (const Case& c : cases) {
        TreasurePanelPlan plan;
        ASSERT_TRUE(PlanTreasurePanel(c.state, &plan)) << c.state.panelKind;
        EXPECT_EQ(Shown(plan), c.shown) << c.state.panelKind << " pieces " << c.state.pieces;
        EXPECT_EQ(plan.countText, c.count);
        EXPECT_EQ(plan.countControl, c.countControl);
        EXPECT_EQ(plan.titleControl, c.titleControl);
        EXPECT_EQ(plan.pictureControl, c.pictureControl);
        EXPECT_EQ(plan.showPicture, c.picture);
    }
    TreasurePanelPlan plan;
    for (int kind : {2, 5, -1}) EXPECT_FALSE(PlanTreasurePanel({kind, 0, 2, 3, 0, 5}, &plan)) << kind;
}

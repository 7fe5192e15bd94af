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

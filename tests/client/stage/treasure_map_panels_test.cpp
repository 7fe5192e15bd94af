// The treasure-map panels of the quest window that message 298 keeps: the record of each panel
// kind replaces the last one of that kind and fills its panel; kinds without a panel and short
// messages change nothing. Messages come from the local server's encoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"

namespace {

std::string Json(int kind, uint32_t mapId, uint32_t pieces, int seed) {
    return "{\"panel_kind\": " + std::to_string(kind) + ", \"map_id\": " + std::to_string(mapId) +
           ", \"stage_id\": 2, \"pieces\": " + std::to_string(pieces) + ", \"spawn_index\": 7, \"seed\": " +
           std::to_string(seed) + "}";
}

TEST(TreasureMapPanels, EachPanelKindKeepsItsLastRecordAndFillsItsPanel) {
    stage_test::RecordingSeams seams;
    stage_test::StageHarness h;
    const auto messages = stage_test::EncodeServerMessages({
        {298, Json(0, 0, 3, 5)},
        {298, Json(2, 9, 1, 1)},   // no panel of kind 2
        {298, Json(4, 1, 10, 200)},
        {298, Json(0, 1, 10, 6)},  // replaces the first
        {298, Json(7, 1, 1, 1)},   // nor of kind 7
    });
    ASSERT_EQ(messages.size(), 5u);
    for (const auto& m : messages) h.Receive(m);
    // A message cut before the seed is not read at all.
    std::vector<uint8_t> cut = messages[0];
    cut.pop_back();
    h.Receive(cut);

    using Call = stage_test::SeamCall;
    EXPECT_EQ(stage_test::SeamCallsOf("FillTreasureMapPanel"),
              (std::vector<Call>{{"FillTreasureMapPanel", {"0", "0", "2", "3", "7", "5"}},
                                 {"FillTreasureMapPanel", {"4", "1", "2", "10", "7", "200"}},
                                 {"FillTreasureMapPanel", {"0", "1", "2", "10", "7", "6"}}}));
    const auto kept = h.stage().ChatLines().TreasureMapRecord(0);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->mapId, 1u);
    EXPECT_EQ(kept->seed, 6u);
    EXPECT_FALSE(h.stage().ChatLines().TreasureMapRecord(1).has_value());
    EXPECT_FALSE(h.stage().ChatLines().TreasureMapRecord(2).has_value());
    ASSERT_TRUE(h.stage().ChatLines().TreasureMapRecord(4).has_value());
    EXPECT_EQ(h.stage().ChatLines().TreasureMapRecord(4)->pieces, 10u);
}

}  // namespace

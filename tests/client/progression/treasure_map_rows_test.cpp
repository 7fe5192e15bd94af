// The treasure-map rows of the "game" library over the real records: the quest window's pages
// fill their panels from the records message 298 left, also when the window opens after the
// message; the view of a known map gets the treasure's spot from the stage's spawn group (a map
// made by worldkit) and the map's size. Messages come from the local server's encoder.
#include <gtest/gtest.h>

#include <string>

#include "client/data/tables/stage_tables.h"
#include "client/progression/treasure_map/treasure_map.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

using stage_test::EncodeServerMessage;
using stage_test::FeatureFixture;

// A 12 x 10 map of 32-pixel cells (384 x 320 pixels) with one point in spawn group 7 and two in
// group 9.
const char* const kMapDesc = R"([map]
version = 0x10006
cell = 32

[legend]
.  1  0  0    grass

[grid]
............
............
............
............
............
............
............
............
............
............

[spawn 7]
points = 160,200

[spawn 9]
points = 10,20 30,40
)";

// The quest window with the normal panel (pieces 12301.., title 12312, count 12314, picture
// 12315), the special panel (12331.., 12342, 12344, 12345) and both extended panels (12354..,
// 12366, 12368, 12364 and 22 more for the second).
std::string QuestWindows() {
    std::string children, controls;
    auto add = [&](int id, int kind) {
        children += "<child>" + std::to_string(id) + "</child>";
        controls += "<window id=\"" + std::to_string(id) + "\" class=\"" + std::to_string(kind) +
                    "\" style=\"0x10001\" range=\"0,0,40,20\"/>\n";
    };
    for (int first : {12301, 12331, 12354, 12376})
        for (int k = 0; k < 10; ++k) add(first + k, 2);
    for (int id : {12312, 12314, 12342, 12344, 12366, 12368, 12388, 12390}) add(id, 2);
    for (int id : {12315, 12345, 12364, 12386}) add(id, 12);
    return "<window id=\"16800\" class=\"1\" style=\"0x1\" range=\"0,0,400,400\">" + children + "</window>\n" + controls;
}

std::string TreasureRecord(int kind, uint32_t mapId, int stage, uint32_t pieces, uint32_t spawn, int seed) {
    return "{\"panel_kind\": " + std::to_string(kind) + ", \"map_id\": " + std::to_string(mapId) +
           ", \"stage_id\": " + std::to_string(stage) + ", \"pieces\": " + std::to_string(pieces) +
           ", \"spawn_index\": " + std::to_string(spawn) + ", \"seed\": " + std::to_string(seed) + "}";
}

class TreasureMapRows : public ::testing::Test {
protected:
    void SetUp() override {
        f_.WriteFile("spots.desc", kMapDesc);
        const std::string worldkit = testing_support::SourceDir() + "/tools/worldkit/worldkit.py";
        ASSERT_EQ(testing_support::RunTool({"python3", worldkit, "map", "spots.desc", "-o", "map/spots.mpc"}), 0);
        ASSERT_TRUE(f_.LoadTable(kStageTable, LoadStageTable,
                                 R"(<stage id="2" map="map\spots.mpc"/><stage id="3" map="map\missing.mpc"/>)"));
        ASSERT_TRUE(f_.LoadStrings({{722, "No map yet"}}));
        ASSERT_TRUE(f_.LoadWindows(QuestWindows()));
    }
    CWndBase* Control(int id) { return quest_ ? f_.stage().wndManager_->FindChild(quest_->handle, id) : nullptr; }
    std::string TextOf(int id) {
        auto* s = dynamic_cast<CWndStatic*>(Control(id));
        return s && s->GetText() ? s->GetText() : "(none)";
    }
    bool Shown(int id) { return Control(id) && Control(id)->visible; }
    CTreasureMap& View(int slot) { return *f_.progression().treasureMaps[size_t(slot)]; }
    void OpenQuest() {
        quest_ = f_.Open(16800, "WND_QUEST");
        ASSERT_NE(quest_, nullptr);
    }

    FeatureFixture f_;
    CWndBase* quest_ = nullptr;
};

TEST_F(TreasureMapRows, APageOpenedAfterTheMessageShowsItsRecordAndTheSpot) {
    // The record arrives while the quest window is closed: nothing to fill yet.
    f_.Receive(EncodeServerMessage(298, TreasureRecord(0, 1, 2, 4, 7, 5)));
    EXPECT_EQ(View(0).mapWidth(), 0);
    OpenQuest();
    ASSERT_TRUE(f_.Run("game.inittreasuremap()"));
    EXPECT_EQ(TextOf(12314), " 4/10");
    EXPECT_TRUE(Shown(12315));
    for (int k = 0; k < 10; ++k) EXPECT_FALSE(Shown(12301 + k)) << "a known map shows the picture instead of piece " << k;
    auto* picture = dynamic_cast<CWndCustom*>(Control(12315));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->content, &View(0));
    // Group 7's only point (160, 200 from the top) with rows counted from the bottom.
    EXPECT_EQ(View(0).spotX(), 160);
    EXPECT_EQ(View(0).spotY(), 320 - 200 - 1);
    EXPECT_EQ(View(0).mapWidth(), 384);
    EXPECT_EQ(View(0).mapHeight(), 320);
    // The other panels were not touched.
    EXPECT_EQ(TextOf(12344), "");
}

TEST_F(TreasureMapRows, PanelsWithoutARecordShowAnEmptyMapAndTheExtendedRowFillsBoth) {
    OpenQuest();
    f_.Receive(EncodeServerMessage(298, TreasureRecord(4, 0, 2, 3, 7, 5)));
    // Both extended panels: the first has no record yet, the second its three pieces.
    ASSERT_TRUE(f_.Run("game.initspectreasuremap(); game.initspectreasuremapex()"));
    EXPECT_EQ(TextOf(12344), " 0/10");
    EXPECT_EQ(TextOf(12342), "No map yet");
    EXPECT_FALSE(Shown(12345));
    EXPECT_EQ(TextOf(12368), " 0/10");
    EXPECT_EQ(TextOf(12366), "No map yet");
    EXPECT_EQ(TextOf(12390), " 3/10");
    int shown = 0;
    for (int k = 0; k < 10; ++k) shown += Shown(12376 + k);
    EXPECT_EQ(shown, 3);
    EXPECT_FALSE(Shown(12386));
}

// The spot of each stored index: a group of one point, an index naming no group (the point stays
// at the map's corner, the size is kept) and a stage whose map file is missing (nothing known).
TEST_F(TreasureMapRows, TheSpotFollowsTheStagesSpawnGroups) {
    OpenQuest();
    struct Case {
        int stage;
        uint32_t spawn;
        int x, y, width, height;
    } const cases[] = {
        {2, 7, 160, 119, 384, 320},
        {2, 8, 0, 0, 384, 320},
        {2, 0xFFFFFFFFu, 0, 0, 0, 0},
        {3, 7, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        View(0).SetArea(-1, -1, -1, -1);
        f_.Receive(EncodeServerMessage(298, TreasureRecord(0, 1, c.stage, 2, c.spawn, 1)));
        EXPECT_EQ(View(0).spotX(), c.x) << c.stage << " " << c.spawn;
        EXPECT_EQ(View(0).spotY(), c.y) << c.stage << " " << c.spawn;
        EXPECT_EQ(View(0).mapWidth(), c.width) << c.stage << " " << c.spawn;
        EXPECT_EQ(View(0).mapHeight(), c.height) << c.stage << " " << c.spawn;
    }
}

}  // namespace

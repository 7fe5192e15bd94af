// Golden pictures of the two map windows at 1280 x 720: the mini map in the middle of the town
// and at its edge, the stage page with areas, labels and jump points, and a world page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/strings/language.h"
#include "client/ui/lua/lua_obj.h"
#include "tests/client/world/fixtures/golden.h"
#include "tests/client/world/maps/maps_fixture.h"
#include "tests/support/test_support.h"

namespace {

using maps_test::MapsWorld;

std::vector<uint16_t> CropOf(const std::vector<uint16_t>& frame, int x, int y, int w, int h) {
    std::vector<uint16_t> out;
    for (int r = 0; r < h; ++r)
        out.insert(out.end(), frame.begin() + (y + r) * MapsWorld::kWidth + x, frame.begin() + (y + r) * MapsWorld::kWidth + x + w);
    return out;
}

// The town with a party member, players, a monster, NPCs with and without quests, a static
// object, a tracked NPC and flag points; labels and jump points for the stage page.
void Populate(MapsWorld& w) {
    w.link().party = {{true, 11, 1, 22, 16}};
    w.Add(maps::kOtherPlayerCode, 11, 700, 520);
    w.Add(maps::kOtherPlayerCode, 12, 560, 430);
    w.Values(w.Add(maps::kNpcCode, 21, 760, 400)).enemy = true;
    w.Values(w.Add(maps::kNpcCode, 22, 600, 560)).questKind = 9;
    w.Add(maps::kNpcCode, 23, 520, 520);
    w.Add(maps::kStaticObjectCode, 24, 690, 380);
    w.Add(maps::kNpcCode, 25, 400, 300);
    w.link().trackedServerId = 25;
    w.link().flagStage = 1;
    w.link().flagPoints[0][0] = 620, w.link().flagPoints[0][1] = 470;
    w.link().flagPoints[1][0] = 300, w.link().flagPoints[1][1] = 700;
    w.link().namedNpcs = {{12, 12, "Smith", 0}};
    w.link().placeLabels[0] = {{8, 20, "Well", 0}};
    w.link().placeLabels[1] = {{30, 8, "Market", 0}};
    w.link().jumpPoints = {{20, 29, "North Gate", 0}, {20, 29, "Mine", 0}, {38, 15, "East Gate", 0}};
    w.big().selectedLabel = "Market";
}

class MapsGoldenTest : public testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HavePythonModule("PIL")) GTEST_SKIP() << "python3-pil is missing";
        ASSERT_TRUE(w.Build());
        ASSERT_TRUE(w.LoadStage(1));
        w.mini().SetPicture("smap\\town8");
        w.mini().SetTitle("Morningwind");
        w.big().SetStagePicture("smap\\town8");
        w.big().SetTitle("Morningwind");
        Populate(w);
    }
    MapsWorld w;
};

TEST_F(MapsGoldenTest, MiniMapInTheMiddleAndAtAnEdge) {
    w.StageWindow()->Show(false);
    CWndBase* window = w.MiniWindow();
    w.SetOwn(640, 480);
    w.Frame();
    EXPECT_TRUE(world_test::MatchesGolden("minimap_middle", CropOf(w.ui().Pixels(), window->left, window->top, window->Width(), window->Height()),
                                          window->Width(), window->Height()));
    w.SetOwn(40, 900);
    w.Frame();
    EXPECT_TRUE(world_test::MatchesGolden("minimap_edge", CropOf(w.ui().Pixels(), window->left, window->top, window->Width(), window->Height()),
                                          window->Width(), window->Height()));
}

TEST_F(MapsGoldenTest, MiniMapNameAndPositionInChineseAndEnglish) {
    // The town's name in each language with the position on a line of its own: the English name
    // is wider, and nothing of it is drawn over.
    w.StageWindow()->Show(false);
    CWndBase* window = w.MiniWindow();
    w.SetOwn(640, 480);
    const struct {
        int language;
        const char* title;
        const char* golden;
    } cases[] = {{1, "\xB1\xE1\xAD\xB7\xC2\xED", "minimap_chinese"}, {4, "Morningwind", "minimap_english"}};
    for (const auto& c : cases) {
        SetLanguage(c.language);
        w.mini().SetTitle(c.title);
        w.Frame();
        EXPECT_TRUE(world_test::MatchesGolden(c.golden, CropOf(w.ui().Pixels(), window->left, window->top, window->Width(), window->Height()),
                                              window->Width(), window->Height()));
    }
    SetLanguage(1);
}

TEST_F(MapsGoldenTest, StagePageAndWorldPage) {
    w.MiniWindow()->Show(false);
    CWndBase* window = w.StageWindow();
    w.SetOwn(640, 480);
    ASSERT_TRUE(w.ui().RunLua("AF_BOL_ISSHOWAREA = 1 AF_INT_ORGPOSX = 2 AF_INT_ORGPOSY = 3 AF_INT_AUTOFIGHTRANGE = 4 "
                              "AF_INT_ORGMAPID = 5 DATAID_AUTO_GATHER_ISSHOWAREA = 11 DATAID_AUTO_GATHER_ORGPOSX = 12 "
                              "DATAID_AUTO_GATHER_ORGPOSY = 13 DATAID_AUTO_GATHER_RANGE = 14 DATAID_AUTO_GATHER_ORGMAPID = 15"));
    w.progression().trueBools = {1, 11};
    w.progression().ints = {{2, 1000}, {3, 300}, {4, 4}, {5, 1}, {12, 300}, {13, 640}, {14, 3}, {15, 1}};
    w.Frame();
    EXPECT_TRUE(world_test::MatchesGolden("stagemap_stage", CropOf(w.ui().Pixels(), window->left, window->top, window->Width(), window->Height()),
                                          window->Width(), window->Height()));
    w.link().owners = {{1, 5, 1, "Lions"}, {2, 6, 3, "Wolves"}};
    w.big().currentStage = 74;
    w.big().page = 1;
    w.Frame();
    EXPECT_TRUE(world_test::MatchesGolden("stagemap_world", CropOf(w.ui().Pixels(), window->left, window->top, window->Width(), window->Height()),
                                          window->Width(), window->Height()));
}

}  // namespace

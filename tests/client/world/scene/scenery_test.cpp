// The demo town with its scenery in the world test scene: the placed entries as map objects (trees,
// rocks, houses, lamp posts with lights, flowers) drawn in the in-game frame with a townsperson
// hidden behind a tree, a house off the screen's edge casting its shadow onto it, a floating
// number on its backdrop, a speech bubble with a chat line full of format characters, and the
// object under the mouse highlighted; golden pictures of the frame and of the chat line.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/client/world/fixtures/object_files.h"
#include "tests/client/world/scene/world_scene.h"

namespace {

using world_test::WorldScene;

// A 640 x 480 screen over the south of the town, its south-west house just off the screen's left
// edge.
constexpr int kSceneryWidth = 640, kSceneryHeight = 480;
constexpr int kSceneryCameraX = 624, kSceneryCameraY = 330;
constexpr int kPx = 65536;

const std::vector<std::string>& SceneryPictures() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"TREE0",   "TREEs",   "ROCK0",  "ROCKs",  "HOUSE0", "HOUSEs", "LAMP0",
                                      "LAMPs",   "FLOWER0", "BUBBLE0", "ELDER0", "WELL0",  "MISS0",  "PLATES0",
                                      "PLATEL0"};
        for (int row = 0; row < 3; ++row)
            for (int d = 0; d < 10; ++d) n.push_back("NUM" + std::to_string(row) + std::to_string(d) + "0");
        return n;
    }();
    return names;
}

// A townsperson that walks the map (the elder's picture drawn as a map object), and the shared
// pictures of floating numbers: the demo's digits of three rows (OBJECT 30 to 59), its miss
// picture (60) and backdrops (61, 62).
std::string ScenerySceneDefinitions() {
    std::string text = "[OBJECT]\nSequence = 9301\nProcess = 2\nDirectory = demo\nSprite = wait ELDER0\n";
    auto add = [&](int id, const std::string& picture) {
        text += "[OBJECT]\nSequence = " + std::to_string(id) + "\nDirectory = demo\nSprite = wait " + picture + "\n";
    };
    for (int row = 0; row < 3; ++row)
        for (int d = 0; d < 10; ++d) add(30 + 10 * row + d, "NUM" + std::to_string(row) + std::to_string(d) + "0");
    add(60, "MISS0");
    add(61, "PLATES0");
    add(62, "PLATEL0");
    return text;
}

class SceneryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!world_test::HaveFixturePictures()) GTEST_SKIP() << "python3 with PIL missing";
        ASSERT_TRUE(scene.Build(kSceneryWidth, kSceneryHeight));
        ASSERT_TRUE(scene.LoadStage(1));
        ASSERT_TRUE(scene.LoadDemoObjects(SceneryPictures()));
        ASSERT_GE(world_test::LoadFixtureDefinitions(scene.folder() + "/scene.def", ScenerySceneDefinitions()), 0);
        ResetSharedShapes();
        ASSERT_TRUE(scene.sprites().Init());
    }
    WorldScene scene;
};

CSprite* PlacedAt(CSpriteManager& m, int32_t objectId, int x, int y) {
    for (CRoomCell* c = m.drawList.head; c; c = c->drawLinks.next) {
        auto* o = static_cast<CSprite*>(c);
        if (o->objectId == objectId && (o->x >> 16) == x && (o->y >> 16) == y) return o;
    }
    return nullptr;
}

TEST_F(SceneryTest, TheTownWithItsScenery) {
    ASSERT_TRUE(scene.LoadFonts());
    world_test::RecordingStage stageLink;
    CSpriteManager& m = scene.sprites();
    // Every entry of the town with a definition: the townspeople, the wells, the scenery.
    EXPECT_GE(scene.PlaceEntries(), 20);
    CSprite* tree = PlacedAt(m, 6201, 430, 300);
    CSprite* house = PlacedAt(m, 6203, 224, 136);
    CSprite* rock = PlacedAt(m, 6202, 330, 820);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(house, nullptr);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(typeid(*house), typeid(CHouseOut));
    // A townsperson 14 pixels behind the tree: the tree hides the lower part of it.
    CSprite* walker = m.CreateObject(9301, 0, 436 * kPx, 314 * kPx, 0, 0);
    ASSERT_NE(walker, nullptr);
    // A floating number on its large backdrop above the walker, and a speech bubble beside it.
    CHPSprite* number = m.CreateHPSprite(0, 560 * kPx, 330 * kPx, 0);
    ASSERT_NE(number, nullptr);
    number->style = 0x40000000 | 2;
    number->value = -1234;
    number->drawLayer = 4000;
    auto* bubble = dynamic_cast<CSpeechBubble*>(m.CreateObject(6301, 0, 400 * kPx, 400 * kPx, 0, 0));
    ASSERT_NE(bubble, nullptr);
    bubble->ShowText("50%s%n%d", 0x202040, 4001, 0, 34, 0);
    // The object under the mouse: the tree in front of the townsperson glows.
    stageLink.mouseOver = tree->handle;
    scene.sprites().ambientLevel = 120;
    scene.Tick();
    // The house's picture is off the screen's left edge; its shadow reaches onto it.
    scene.Record(kSceneryCameraX, kSceneryCameraY);
    int houseX = 0, houseY = 0;
    house->GetScreenPos(&houseX, &houseY);
    EXPECT_LT(houseX + 72, 0);
    bool houseShadow = false;
    for (int i = 0; const DrawCommand* c = GetLayerCommand(kShadowLayer, i); ++i) houseShadow |= c->x == houseX;
    EXPECT_TRUE(houseShadow);
    ResetDrawList();
    const auto frame = scene.Frame(kSceneryCameraX, kSceneryCameraY);
    // Two parts: the bubble, the number, the glowing tree with the townsperson behind it and a
    // lamp's light; the house's shadow at the left edge.
    EXPECT_TRUE(scene.MatchesGoldenPart("scene-town-scenery", frame, 0, 104, 448, 192));
    EXPECT_TRUE(scene.MatchesGoldenPart("scene-town-house-shadow", frame, 0, 384, 128, 72));
    // Without the mouse over it the tree does not glow.
    stageLink.mouseOver = 0;
    EXPECT_NE(scene.Frame(kSceneryCameraX, kSceneryCameraY), frame);
}

// A chat line with format characters is drawn as it stands (no conversion reads or writes an
// argument): a golden picture of the line on its half-blended background.
TEST_F(SceneryTest, AChatLineIsDrawnLiterally) {
    ASSERT_TRUE(scene.LoadFonts());
    CTextSprite* line = scene.sprites().CreateTextObject(1, 0xFFFF, static_cast<int32_t>(0x80000000u | 0x0010),
                                                          "50%s%n%d", 0, 8 * kPx, 8 * kPx, 0);
    ASSERT_NE(line, nullptr);
    line->backgroundFlag = 1;
    line->drawLayer = 4000;
    const auto frame = scene.Frame(640, 480);
    EXPECT_TRUE(scene.MatchesGoldenPart("scene-chat-line-literal", frame, 0, 0, 96, 32));
    // The same pixels as the text drawn plainly.
    const auto withLine = scene.Crop(frame, 0, 0, 96, 32);
    line->SetText("");
    scene.Record(640, 480);
    const int old = GetFont();
    SetFont(1);
    FillRectHalf(8, 8, ::GetTextWidth("50%s%n%d", false) + 4, GetHalfFontHeight() + 4, 0x0010, 4000);
    ::DrawText("50%s%n%d", 10, 10, 4000, 0xFFFF, 0x7BEF);
    SetFont(old);
    std::vector<uint16_t> plain(static_cast<size_t>(scene.width()) * scene.height());
    RenderToBuffer(plain.data(), scene.width() * 2);
    EXPECT_EQ(scene.Crop(plain, 0, 0, 96, 32), withLine);
}

}  // namespace

// The demo maps' wells and haystacks stand where one can walk up to them: on a cell that neither
// blocks nor is closed to walking (not in the field's lake, not in the town's fountain).
TEST(DemoPlacements, WellsAndHaystacksStandOnOpenGround) {
    if (!world_test::HaveFixturePictures()) GTEST_SKIP() << "python3 with PIL missing";
    WorldScene scene;
    ASSERT_TRUE(scene.Build(320, 240));
    const struct Placement {
        int stage;
        int32_t object;
        const char* what;
    } placements[] = {{1, 6002, "well"}, {2, 6101, "haystack"}};
    for (const Placement& p : placements) {
        ASSERT_TRUE(scene.LoadStage(p.stage)) << p.stage;
        const CStage& stage = scene.stage();
        const int cell = stage.CellSize();
        ASSERT_GT(cell, 0);
        int count = 0;
        for (const MapEntry& e : stage.Entries()) {
            if (e.objectId != p.object) continue;
            ++count;
            EXPECT_EQ(stage.GetCellFlags(e.x / cell, e.y / cell) & 3, 0)
                << p.what << " at " << e.x << "," << e.y << " on stage " << p.stage;
        }
        EXPECT_GT(count, 0) << p.what;
    }
}

// Dressed characters in the world test scene: the demo's characters (bodies of both sexes, hair,
// the six looks, the horse and the robot) described as the map viewer and worldview take them,
// standing in the demo town, worldview drawing the same description as the scene, and characters
// with a state effect, a tint, a head text, an NPC's quest mark and a chat line's speech bubble.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/magic_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/world/fakes/recording_links.h"
#include "gfx/image/png_picture.h"
#include "tests/client/world/scene/world_scene.h"

namespace {

using world_test::WorldScene;

// Around the town's spawn point: both sexes, each of the six looks, riding the horse and the robot,
// facing every way the five stored views and their mirrors give.
const char* kTownCharacters =
    "# the demo's characters near the spawn point\n"
    "at=560,470 sex=0 hair=0 facing=192 look=20127,20263,0,0,0,0,20058,0\n"
    "at=600,470 sex=1 hair=1 haircolour=2 facing=160 look=0,20129,0,0,0,0,0,0\n"
    "at=640,470 sex=1 hair=4 facing=224 look=20127,20264,22001,0,0,0,0,0\n"
    "at=680,470 sex=0 hair=5 facing=0 look=0,20264,22001,0,0,0,20058,0\n"
    "at=720,470 sex=0 hair=6 facing=64\n"
    "at=560,540 sex=0 hair=2 ride=1 facing=128 look=0,20263,0,0,0,0,20058,0\n"
    "at=640,540 sex=1 hair=3 ride=1 facing=96 look=20127,20129,22001,0,0,0,0,0\n"
    "at=720,540 sex=1 hair=5 ride=2 facing=192 look=0,20264,0,0,0,0,0,0\n";

constexpr int kCameraX = 640, kCameraY = 500;

class CharSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HavePythonModule("PIL")) GTEST_SKIP() << "python3 with PIL missing";
        ASSERT_TRUE(scene_.Build());
        ASSERT_TRUE(scene_.LoadStage(1));
        ASSERT_TRUE(scene_.LoadDemoCharacters()) << "build the demo target";
    }
    WorldScene scene_;
};

TEST_F(CharSceneTest, DressedCharactersStandInTheTown) {
    const std::vector<CCharObject*> placed = scene_.PlaceCharacters(kTownCharacters);
    ASSERT_EQ(placed.size(), 8u);
    for (CCharObject* c : placed) {
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->dollLayers());
    }
    EXPECT_EQ(placed[5]->pose, kCharRide);
    EXPECT_EQ(placed[7]->pose, kCharRobot);
    EXPECT_NE(placed[2]->PrimaryLayer(6)->thing, nullptr) << "the sword in the main hand";
    // The shadows are loaded in the first frame and drawn from the second.
    scene_.Tick();
    scene_.Frame(kCameraX, kCameraY);
    scene_.Tick();
    const std::vector<uint16_t> frame = scene_.Frame(kCameraX, kCameraY);
    const int x = scene_.ScreenX(530), y = scene_.ScreenY(640);
    EXPECT_TRUE(scene_.MatchesGoldenPart("scene-town-characters", frame, x, y, 230, 200));
}

TEST_F(CharSceneTest, DescriptionsThatDoNotParsePlaceNothing) {
    EXPECT_TRUE(scene_.PlaceCharacters("at=10,10 sex=2\n").empty());
    EXPECT_TRUE(scene_.PlaceCharacters("sex=1\n").empty()) << "no point";
    EXPECT_TRUE(scene_.PlaceCharacters("at=10,10 look=1,2,3,4,5,6,7,8,9\n").empty()) << "nine looks";
    EXPECT_TRUE(scene_.PlaceCharacters("at=-1,10\n").empty());
    // An OBJECT that makes no character (a tree of the scenery has no definition here).
    const std::vector<CCharObject*> placed = scene_.PlaceCharacters("at=100,100 object=6201\n\n  # nothing\n");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], nullptr);
}

const char* kSamePictures = R"PY(
import sys
from PIL import Image
a, b = Image.open(sys.argv[1]), Image.open(sys.argv[2])
a.load(); b.load()
if a.size != b.size or a.tobytes() != b.tobytes():
    print('differ', a.size, b.size)
    sys.exit(1)
)PY";

TEST_F(CharSceneTest, WorldviewDrawsTheSameCharacters) {
    testing_support::WriteFile(scene_.folder() + "/chars.txt", kTownCharacters);
    const std::string tool = scene_.folder() + "/tool.png", own = scene_.folder() + "/scene.png";
    ASSERT_EQ(testing_support::RunTool({testing_support::BuiltTool("worldview"), scene_.folder() + "/map/town.mpc",
                                        scene_.folder() + "/brush/demo.icn", "--at",
                                        std::to_string(kCameraX) + "," + std::to_string(kCameraY), "--objects", "chars.def",
                                        "--chars", "chars.txt", "-o", tool}),
              0);
    // The tool draws one frame after one tick: the shadows are not drawn yet.
    ASSERT_EQ(scene_.PlaceCharacters(kTownCharacters).size(), 8u);
    scene_.Tick();
    const std::vector<uint16_t> frame = scene_.Frame(kCameraX, kCameraY);
    ASSERT_EQ(SavePngFile(own.c_str(), frame.data(), scene_.width(), scene_.height()), 1);
    std::string out;
    EXPECT_EQ(testing_support::RunTool({"python3", "-c", kSamePictures, tool, own}, &out), 0) << out;
}

// Characters of the town with what floats over them: a steady red tint (state kind 15) and the
// effect emblem of state kind 14, a head text, an NPC with a new quest for the own character, and
// a chat line full of format characters in a speech bubble (drawn as text).
TEST_F(CharSceneTest, StatesHeadTextQuestMarkAndSpeechBubble) {
    ASSERT_TRUE(scene_.LoadFonts());
    testing_support::WriteFile(scene_.folder() + "/npc.def",
                               "[OBJECT]\nSequence = 9990\nProcess = 0x80000202\nDirectory = demo\n"
                               "Sprite = Wait C1100W00* #30 C1100W10*\n");
    ASSERT_GE(LoadThingsFile("npc.def"), 0);
    kMagicTable.store->Allocate(static_cast<size_t>(kMagicTable.max));
    kQuestTable.store->Allocate(static_cast<size_t>(kQuestTable.max));
    for (const auto& [id, kind] : {std::pair<int, uint32_t>{301, 15}, std::pair<int, uint32_t>{302, 14}}) {
        auto* m = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
        m->magic_effect = kind;
        kMagicTable.store->Place(id, m);
    }
    auto* quest = static_cast<QuestDefine*>(kQuestTable.store->NewRecord());
    quest->areaID = 1, quest->beginID = 77, quest->quest_type = 0;
    kQuestTable.store->Place(5, quest);
    world_test::RecordingProgression book;
    const std::vector<CCharObject*> placed = scene_.PlaceCharacters(
        "at=680,470 sex=1 hair=1 facing=192 look=20127,20263,0,0,0,0,20058,0\n"
        "at=740,470 sex=0 hair=3 facing=160 look=0,20129,0,0,0,0,0,0\n"
        "at=580,470 sex=1 hair=4 facing=224 look=0,20264,22001,0,0,0,0,0\n"
        "at=800,470 object=9990 facing=128\n");
    ASSERT_EQ(placed.size(), 4u);
    for (CCharObject* c : placed) ASSERT_NE(c, nullptr);
    CCharObject *own = placed[0], *tinted = placed[1], *talker = placed[2], *npc = placed[3];
    scene_.sprites().mainPlayer = own->handle;
    own->ShowHeadText(681, true, "");
    tinted->SetState(301, 600000);
    tinted->SetState(302, 600000);
    ASSERT_EQ(tinted->tint.kind, 15);
    npc->tableId = 77;
    npc->UpdateQuestMark();
    ASSERT_EQ(npc->questMarkState, 9);
    talker->ShowSpeechBubble("%s%n%d %x%%");
    scene_.Tick();
    scene_.Frame(kCameraX, kCameraY);
    scene_.Tick();
    const std::vector<uint16_t> frame = scene_.Frame(kCameraX, kCameraY);
    EXPECT_TRUE(scene_.MatchesGoldenPart("scene-town-overhead", frame, scene_.ScreenX(490), scene_.ScreenY(600), 340, 150));
    kMagicTable.store->Release();
    kQuestTable.store->Release();
}

}  // namespace

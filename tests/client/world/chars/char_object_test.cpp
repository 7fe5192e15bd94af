// The character object: the class table rows, the facing model against a Python computation of
// the drawing rule, looks to OBJECT ids, the drawing order file, the paper doll on the recorded
// draw commands (order, mirroring, ride height, costume, seat, robot pose, marks one frame late),
// the hit test's bounds, and golden pictures of a dressed character.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/tables/chardef.h"
#include "client/world/chardef/char_def.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/config/ini_store.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/shape/shape_frame.h"
#include "gfx/things/things_manager.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/client/world/fixtures/golden.h"
#include "tests/client/world/fixtures/object_files.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// One map pixel in 16.16 fixed point. Positions are multiplied by it on the way in and shifted
// right by 16 on the way out, so map x 100 is stored as 0x640000. The same number is a scale of
// 1.0, and its negative a mirrored one.
constexpr int32_t kPx = 0x10000;

TEST(CharObjectClasses, EveryCharacterCodeMakesACharacter) {
    CSpriteManager m;
    ASSERT_TRUE(m.Init());
    for (ClassCode code : {0x102u, 0x1102u, 0x80000002u, 0x80000102u, 0x80000202u, 0x80010202u, 0x80020202u}) {
        CSprite* s = m.CreateBareObject(code, 0, 0, 0, 0, 0);
        ASSERT_NE(s, nullptr);
        auto* c = dynamic_cast<CCharObject*>(s);
        ASSERT_NE(c, nullptr) << std::hex << code;
        // The cast and the virtual accessor have to give the same pointer, because code that holds
        // a CSprite may reach the character either way.
        EXPECT_EQ(s->AsCharObject(), c);
        EXPECT_EQ(c->Capacity(), 16);
        EXPECT_EQ(c->walkSpeed, 100);
        EXPECT_EQ(c->mirrorSign, 1);
        EXPECT_STREQ(c->mountAction, "Wait");
        EXPECT_EQ(c->bubbleGroup, -1);
        EXPECT_EQ(c->bubbleObject, -1);
        EXPECT_EQ(c->pendingExtra, -1);
        EXPECT_FLOAT_EQ(c->speedFactor, 1.0f);
        // Paper doll layers start switched off. A test that wants them has to call
        // EnableDollLayers(true) before the rebuild, as Dressed does.
        EXPECT_FALSE(c->dollLayers());
    }
    m.DeleteAll();
}

// The direction index, group and mirror sign of every facing for the counts the drawing knows,
// against the rule computed by Python from the formula and its tables.
TEST(CharObjectFacing, EveryFacingAgainstPython) {
    // Half a sector is added before the shift, so a facing goes to the nearest direction, and the
    // mask wraps the sum around the circle. With n 8, facing 64 gives 0x400000 + 0x100000 =
    // 0x500000, shifted by 21 is index 2, which the table turns into group 0 unmirrored. A count
    // of 0 is taken apart first because it would divide by zero, and counts without a table row (0
    // and 1) use the index as the group with mirror 0.
    const std::string script = R"(
tables = {2: ([0, 0], [-1, 1]), 4: ([1, 0, 1, 2], [-1, 1, 1, 1]),
          8: ([2, 1, 0, 1, 2, 3, 4, 3], [-1, -1, 1, 1, 1, 1, 1, -1]),
          16: ([4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5], [-1] * 4 + [1] * 9 + [-1] * 3),
          32: (list(range(8, 0, -1)) + [0] + list(range(1, 17)) + list(range(15, 8, -1)), [-1] * 8 + [1] * 17 + [-1] * 7)}
shift = {1: 8, 2: 7, 4: 6, 8: 5, 16: 4, 32: 3}
for n in (0, 1, 2, 4, 8, 16, 32):
    for f in range(256):
        word = f << 16
        index = 0 if n == 0 else ((word + 0x800000 // n) & 0xFF0000) >> (16 + shift[n])
        group, mirror = (tables[n][0][index], tables[n][1][index]) if n in tables else (index, 0)
        print(n, f, index, group, mirror)
)";
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &out), 0);
    std::istringstream in(out);
    int n = 0, f = 0, index = 0, group = 0, mirror = 0, lines = 0;
    while (in >> n >> f >> index >> group >> mirror) {
        // The low word 0x1234 is a fraction of a facing step. The script works with a low word of
        // zero, so equal results show that the fraction never tips a facing into the next sector.
        const CharDirection d = CharDirectionOf(f << 16 | 0x1234, n);
        EXPECT_EQ(d.index, index) << n << " " << f;
        EXPECT_EQ(d.group, group) << n << " " << f;
        EXPECT_EQ(d.mirror, mirror) << n << " " << f;
        ++lines;
    }
    // The loop ends quietly at the first line it can't parse, so the count is what proves that the
    // seven direction counts were compared over all 256 facings.
    EXPECT_EQ(lines, 7 * 256);
    // The named cases: 0xF0 with eight directions rounds to index 0, not 7.
    EXPECT_EQ(CharDirectionOf(0xF0 << 16, 8).index, 0);
    EXPECT_EQ(CharDirectionOf(0, 8).group, 2);
    EXPECT_EQ(CharDirectionOf(0, 8).mirror, -1);
    EXPECT_EQ(CharDirectionOf(64 << 16, 8).group, 0);
    EXPECT_EQ(CharDirectionOf(64 << 16, 8).mirror, 1);
    EXPECT_EQ(CharDirectionOf(200 << 16, 8).group, 4);
}

TEST(CharObjectLooks, LookToShapeIdBands) {
    struct Case {
        int32_t look;
        int sex, pose, hand;
        int32_t expected;
    };
    // Rows sit on both sides of a band edge where they can: 24499 gains 48000 and becomes 72499,
    // while 24500 is already in the next band. Inside a band sex and pose add offsets: 264 with
    // sex 1 and pose 1 gains 10000 + 5000 and becomes 15264, but 21999 in pose 2 stays as it is. A
    // look of 0 gives 0 whatever the other arguments are, whereas 32001 loses its own value and
    // keeps the offsets, giving 15000. A negative look is not rejected: -5 with sex 1 is 9995.
    const Case cases[] = {
        {264, 1, 1, 0, 15264},        {22500, 0, 0, 1, 73000},   {27000, 1, 1, 1, 17500},
        {27000, 0, 0, 0, 0},          {0, 1, 1, 1, 0},           {21999, 0, 2, 0, 21999},
        {24499, 0, 0, 0, 72499},      {24500, 1, 0, 0, 100000},  {27001, 0, 1, 0, 119001},
        {29500, 1, 0, 1, 129000},     {29501, 0, 0, 0, 140001},  {32000, 0, 0, 0, 142500},
        {32001, 1, 1, 0, 15000},      {-5, 1, 0, 0, 9995},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookToShapeId(c.look, c.sex, c.pose, c.hand), c.expected) << c.look << " " << c.sex << c.pose << c.hand;
}

// ---- the drawing order file

class CharDefFile : public ::testing::Test {
protected:
    // LoadCharDef takes no path and finds setting/chardef.xml from the working directory, so the
    // test moves into its own folder first. The order table is shared by the whole process, so
    // what an earlier test loaded must be cleared here.
    void SetUp() override {
        chdir_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        ::mkdir("setting", 0755);
        ResetCharDef();
    }
    void TearDown() override {
        ResetCharDef();
        IniClose();
        chdir_.reset();
    }
    // Declared before chdir_ and therefore destroyed after it: the process has left the folder
    // before the folder's own object goes away.
    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
};

// The row is the pose (0 standing, 1 riding, 2 robot) and the column the direction group (0 to 4),
// the same indices as order[pose][group] in the loaded table. Reordering the names would break
// both the tests and the fixture file built from them.
const char* const kOrderNames[3][5] = {{"stand_b", "stand_bl", "stand_l", "stand_fl", "stand_f"},
                                       {"ride_b", "ride_bl", "ride_l", "ride_fl", "ride_f"},
                                       {"robot_b", "robot_bl", "robot_l", "robot_fl", "robot_f"}};

TEST_F(CharDefFile, AllFifteenElementsInOrder) {
    std::string xml = "<?xml version=\"1.0\"?>\n<root>\n";
    for (int p = 0; p < 3; ++p)
        for (int g = 0; g < 5; ++g) {
            xml += std::string("  <") + kOrderNames[p][g];
            // Attributes count from l1 while the table counts from 0. The start value shifts with
            // pose and group, so a row stored in the wrong place shows up: ride_l (pose 1, group
            // 2) begins with l1 = 7.
            for (int i = 0; i < 12; ++i) xml += " l" + std::to_string(i + 1) + "=\"" + std::to_string((i + p * 5 + g) % 12) + "\"";
            xml += "/>\n";
        }
    // A second element of a name is not read.
    xml += "  <stand_b l1=\"7\"/>\n</root>\n";
    testing_support::WriteFile("setting/chardef.xml", xml);
    // Had the second stand_b been read over the first, order[0][0][0] would be 7 instead of 0.
    ASSERT_TRUE(LoadCharDef());
    for (int p = 0; p < 3; ++p)
        for (int g = 0; g < 5; ++g)
            for (int i = 0; i < 12; ++i) EXPECT_EQ(CharDefOrder().order[p][g][i], (i + p * 5 + g) % 12) << p << g << i;
}

// Two kinds of gap are told apart. An attribute that is absent reads as 0, which is a real layer
// index, while a value outside 0 to 11 becomes kCharDefNoLayer.
TEST_F(CharDefFile, MissingPartsAndValuesOutsideTheLayers) {
    testing_support::WriteFile("setting/chardef.xml", "<?xml version=\"1.0\"?>\n<root>\n"
                                                      "  <stand_l l1=\"3\" l3=\"12\" l4=\"-1\" l5=\"99\" l12=\"11\"/>\n"
                                                      "  <ride_f l2=\"8\"/>\n</root>\n");
    ASSERT_TRUE(LoadCharDef());
    // The stand_l row as it should load: l1 is 3, l2 is absent and so 0, then l3 = 12, l4 = -1 and
    // l5 = 99 all fall outside the layers, and l12 = 11 is the highest index still accepted.
    const int32_t want[12] = {3, 0, kCharDefNoLayer, kCharDefNoLayer, kCharDefNoLayer, 0, 0, 0, 0, 0, 0, 11};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(CharDefLayerAt(0, 2, i), want[i]) << i;
    EXPECT_EQ(CharDefLayerAt(1, 4, 1), 8);
    EXPECT_EQ(CharDefLayerAt(2, 0, 0), 0);
    // Bad indices are answered with 0 rather than read past the array. Pose 3, group 5 and
    // position 12 are each one past the end.
    EXPECT_EQ(CharDefLayerAt(3, 0, 0), 0) << "outside the table";
    EXPECT_EQ(CharDefLayerAt(0, 5, 0), 0);
    EXPECT_EQ(CharDefLayerAt(0, 0, 12), 0);
}

// SetUp makes the setting folder but puts no file in it. A failed load must report false and still
// leave a table that can be read.
TEST_F(CharDefFile, AMissingFileLeavesEveryOrderZero) {
    EXPECT_FALSE(LoadCharDef());
    EXPECT_FALSE(IsCharDefLoaded());
    for (int p = 0; p < 3; ++p)
        for (int g = 0; g < 5; ++g)
            for (int i = 0; i < 12; ++i) EXPECT_EQ(CharDefLayerAt(p, g, i), 0);
}

// ---- the paper doll on screen

// Layer OBJECT ids of the fixture's look (a boy, sex 1): slot n's look value 20001 + n gives
// 30001 + n (hand 1 adds 2000, riding 5000).
constexpr int32_t kBody = 1100, kRideBody = 1150, kHair = 1301, kMount = 1400, kRobot = 1410;
// One row drives three things that must agree: the OBJECT text, the picture size and hot spot, and
// the look that Dressed puts in the slot. The hot spot is counted from the picture's top left
// corner to the drawing point, so hotX 5 starts the picture 5 pixels left of the character and
// hotX -6 starts it 6 pixels to the right.
struct LayerFixture {
    int layer;
    int32_t look;      // the look value in its slot (already raised by 20000)
    int slot;
    int hand;
    uint32_t rgb;
    int w, h, hotX, hotY;
};
// Each look of a layer; the secondary look of slot 1 is 20011.
const LayerFixture kLayers[] = {
    {1, 20001, 0, 0, 0xFFCC00, 10, 4, 5, 30}, {3, 20002, 1, 0, 0x33AA33, 12, 14, 6, 24},
    {6, 20003, 2, 0, 0xCCCCCC, 3, 16, -6, 22}, {7, 20004, 3, 1, 0x996633, 4, 10, 8, 20},
    {2, 20005, 4, 0, 0xFF8888, 14, 3, 7, 12},  {4, 20006, 5, 0, 0x553311, 10, 3, 5, 2},
    {5, 20007, 6, 0, 0xAA2222, 16, 18, 8, 24},
};

// Builds the text of the object definitions for the ids the look rules produce. Changing a look
// value or a band rule changes the ids here too, since they come from LookToShapeId and not from
// typed numbers.
std::string FixtureDefinitions() {
    std::string t;
    auto object = [&](int32_t id, const std::string& sprites, const std::string& extra = "") {
        t += "[OBJECT]\nSequence = " + std::to_string(id) + "\nDirectory = chr\n" + extra + sprites;
    };
    // The Process value is the class code, which is what makes CreateObject(kBody) return a
    // CCharObject. The trailing digit of a shape name is the direction group, matching the names
    // B00 to B04 made in FixtureShapes.
    object(kBody, "Sprite = Wait B00* #4 B10*\nSprite = Run B00*\n", "Process = 0x80000102\nFlags = 0x400000\n");
    object(kRideBody, "Sprite = Wait B00* #4 B10*\n");
    object(kHair, "Sprite = Wait H00*\n");
    object(kHair + 50, "Sprite = Wait H00*\n");
    object(kMount, "Sprite = Wait M00*\n");
    object(kRobot, "Sprite = Wait M00*\n");
    // A 100 x 100 and a 128 x 128 body without directions.
    object(900, "Sprite = Wait BIG100\n", "Process = 0x80000202\n");
    object(901, "Sprite = Wait BIG128\n", "Process = 0x80000202\n");
    for (const LayerFixture& l : kLayers) {
        // Standing and riding use different ids for the same look, so both need an object. The
        // robot pose gets none of its own, because pose 2 adds no offset in this band.
        for (int pose = 0; pose < 2; ++pose) {
            const std::string name = "L" + std::to_string(l.layer) + "0*";
            object(LookToShapeId(l.look, 1, pose, l.hand), "Sprite = Wait " + name + "\n");
        }
    }
    // The secondary look has its own picture, so its frame can't be mistaken for the primary one
    // on the same layer.
    object(LookToShapeId(20011, 1, 0, 0), "Sprite = Wait S00*\n");
    object(LookToShapeId(20011, 1, 1, 0), "Sprite = Wait S00*\n");
    return t;
}

std::vector<world_test::FixtureShape> FixtureShapes() {
    std::vector<world_test::FixtureShape> s;
    const uint32_t groupTint[5] = {0x202060, 0x204080, 0x2060A0, 0x4080C0, 0x60A0E0};
    for (int g = 0; g < 5; ++g) {
        // Tall enough that the robot pose's clip leaves the rider's upper part.
        s.push_back({"chr\\B0" + std::to_string(g), 12, 56, groupTint[g], 6, 56});
        // One row shorter and lighter than the first body picture, so the two steps of the Wait
        // animation differ in both size and colour.
        s.push_back({"chr\\B1" + std::to_string(g), 12, 55, groupTint[g] + 0x101010, 6, 55});
        s.push_back({"chr\\H0" + std::to_string(g), 12, 4 + g, 0x663300, 6, 58});
        s.push_back({"chr\\M0" + std::to_string(g), 30, 12, 0x8866AA, 15, 10});
        s.push_back({"chr\\S0" + std::to_string(g), 6, 6, 0x00FFFF, 3, 20});
        // Blue rises by 8 with each group to tell the directions apart. The largest step is 32,
        // and the highest blue in the table is 0xCC, so the sum stays at 0xEC and never carries
        // into green.
        for (const LayerFixture& l : kLayers)
            s.push_back({"chr\\L" + std::to_string(l.layer) + std::to_string(g), l.w, l.h, l.rgb + 0x000008 * g, l.hotX, l.hotY});
    }
    s.push_back({"chr\\BIG100", 100, 100, 0x808080, 50, 100});
    s.push_back({"chr\\BIG128", 128, 128, 0x808080, 64, 128});
    s.push_back({"shadow00", 20, 6, 0x000000, 10, 3});
    s.push_back({"star", 7, 7, 0xFFFF00, 3, 78});
    for (const char* m : {"wnd01\\w078_01", "wnd01\\w078_02", "wnd01\\w078_03", "wnd01\\w078_04", "wnd01\\w104_01",
                          "wnd01\\w104_02", "wnd01\\w104_03"})
        s.push_back({m, 6, 6, 0xFF00FF, 3, 70});
    return s;
}

// A stage order that puts the layers in a different order in each group and pose.
int FixtureOrder(int pose, int group, int i) { return (i * 5 + group + pose * 3) % 12; }

// The numbers repeat the constants above: 1100 is kBody, 1301 kHair, 1400 kMount and 1410 kRobot.
// Ride rows are addressed by rideId counted from 1, since 0 means no mount, and their layer value
// is the pose the tests expect. The two rows for 1410 differ in type alone, which decides when the
// rider is hidden.
std::string FixtureCharDef() {
    std::string x = "<?xml version=\"1.0\"?>\n<root>\n  <boy number=\"1100\"/>\n  <girl number=\"1200\"/>\n"
                    "  <bhair><number>1301</number></bhair>\n"
                    "  <hcolor color=\"1\" param1=\"5\" param2=\"6\" param3=\"7\"/>\n"
                    "  <scolor color=\"1\" param1=\"9\" param2=\"10\" param3=\"11\"/>\n"
                    "  <ride number=\"1400\" height=\"12\" layer=\"1\" type=\"0\"/>\n"
                    "  <ride number=\"1410\" height=\"20\" layer=\"2\" type=\"1\"/>\n"
                    "  <ride number=\"1410\" height=\"20\" layer=\"2\" type=\"3\"/>\n";
    for (int p = 0; p < 3; ++p)
        for (int g = 0; g < 5; ++g) {
            x += std::string("  <") + kOrderNames[p][g];
            // FixtureOrder steps by 5, which shares no factor with 12, so the twelve values name
            // each layer exactly once. Standing in group 4 starts 4, 9, 2, 7.
            for (int i = 0; i < 12; ++i) x += " l" + std::to_string(i + 1) + "=\"" + std::to_string(FixtureOrder(p, g, i)) + "\"";
            x += "/>\n";
        }
    return x + "</root>\n";
}

// A 320 x 240 screen over an empty 640 x 1024 map.
class CharDraw : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest still calls TearDown after a skip or a failed assertion in SetUp, so the
        // clean-up calls have to work when little or nothing was started.
        if (!world_test::HaveFixturePictures()) GTEST_SKIP() << "python3 with PIL missing";
        // The change of folder comes first because the shape folder, the definitions and the
        // setting file are then found by relative paths.
        chdir_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        ASSERT_EQ(StartRenderer(), 1);
        g_render.frameSkip = g_render.flushSuppress = false;
        SetScreenSize(320, 240);
        ::SetClipRect(0, 0, 320, 240);
        InitShapeSystem("shape");
        SetNullShapeName("nullshp.shp");
        ASSERT_TRUE(world_test::MakeFixtureShapes(dir_.path(), FixtureShapes()));
        ASSERT_EQ(world_test::LoadFixtureDefinitions(dir_ / "objects.def", FixtureDefinitions()), 0);
        ::mkdir("setting", 0755);
        testing_support::WriteFile("setting/chardef.xml", FixtureCharDef());
        ResetCharDef();
        // The same file is read twice into separate stores: this call fills the body, hair, colour
        // and ride rows, and LoadCharDef fills the drawing order. They are also cleared
        // separately, by FreeCharDefTables and ResetCharDef.
        LoadCharDefTables("setting/chardef.xml");
        ASSERT_TRUE(LoadCharDef());
        ResetCharObjectCaches();
        ResetSharedShapes();
        stage_ = std::make_unique<CStage>();
        stage_->CreateEmpty(640, 1024);
        ASSERT_TRUE(m.Init());
        ResetDrawList();
    }
    // Clean-up runs from users to owners: the characters go first because their layers point to
    // loaded things, then the stage, the things, the tables and the shapes. The working directory
    // is restored last.
    void TearDown() override {
        m.DeleteAll();
        stage_.reset();
        FreeAllThings();
        FreeCharDefTables();
        ResetCharDef();
        ResetCharObjectCaches();
        IniClose();
        ResetSharedShapes();
        ShutdownShapes();
        SetNullShapeName("");
        ResetDrawList();
        g_render.frameSkip = g_render.flushSuppress = false;
        ShutdownRenderer();
        chdir_.reset();
    }
    // A dressed boy at map (x, y) facing `facing` (0..255).
    CCharObject* Dressed(int x, int y, int facing) {
        // The class comes from the definition's Process value. A failed creation returns null, and
        // the callers assert on that.
        auto* c = dynamic_cast<CCharObject*>(m.CreateObject(kBody, 0, x * kPx, y * kPx, 0, 0));
        if (!c) return nullptr;
        c->SetSex(1);
        c->EnableDollLayers(true);
        CharLook look;
        // Slot 1 alone carries a secondary look, so layer 3 is the one layer where two records are
        // expected.
        for (const LayerFixture& l : kLayers) look.SetSlot(l.slot, l.look, l.slot == 1 ? 20011 : 0);
        c->SetLook(look);
        // Setting the look stores values; the rebuild turns them into shapes on layers, so it must
        // follow SetSex, EnableDollLayers and SetLook. The direction may be changed later without
        // another rebuild.
        c->RebuildLook(CCharObject::kRebuildAll);
        c->SetDirection(facing << 16);
        return c;
    }
    // Map y grows upward and screen y downward. On the 1024 pixel high map, y 900 becomes 1024 -
    // 900 - 1 = 123 plus the stage's vertical offset.
    int ScreenY(int mapY) const { return stage_->MapHeight() - mapY - 1 + stage_->VerticalOffset(); }
    // Collects the commands of one layer in recorded order until the list returns null. The
    // pointers lead into the draw list, so they must not be used after the next ResetDrawList.
    static std::vector<const DrawCommand*> Layer(int layer) {
        std::vector<const DrawCommand*> out;
        for (int i = 0; const DrawCommand* c = GetLayerCommand(layer, i); ++i) out.push_back(c);
        return out;
    }
    // The frame a layer of the character shows for a group.
    static const void* FrameOf(const CharDollLayer* l, int group) {
        // An empty layer has no entry and yields null. An entry with a single frame has no
        // directions, so the group is ignored for it.
        if (!l || !l->entry) return nullptr;
        ShapeHandle* s = GetThingFrameShape(l->entry, l->entry->frameCount > 1 ? group : 0, true);
        return s ? static_cast<const void*>(s->frame) : nullptr;
    }
    // What the draw should record, in order: (layer index, secondary) for every drawn record.
    struct Expected {
        int layer;
        bool secondary;
    };
    // Works out the expected sequence from FixtureOrder and the character's flags instead of
    // asking the loaded table, so a loading error can't hide itself. On each position the primary
    // record comes before the secondary one, the body has no secondary, special pose 8 leaves out
    // layers 6 and 7, and a costume leaves out layer 0.
    std::vector<Expected> ExpectedOrder(CCharObject* c, int pose, int group) {
        std::vector<Expected> out;
        for (int i = 0; i < 12; ++i) {
            const int mIndex = FixtureOrder(pose, group, i);
            if (c->specialPose == 8 && (mIndex == 6 || mIndex == 7)) continue;
            if (c->costume && mIndex == 0) continue;
            if (c->PrimaryLayer(mIndex)->entry) out.push_back({mIndex, false});
            if (mIndex != 0 && c->SecondaryLayer(mIndex)->entry) out.push_back({mIndex, true});
        }
        return out;
    }
    // Draws once into an empty list and compares it, position by position, with ExpectedOrder. The
    // caller passes the pose, group and mirror sign that it expects, so these don't come from the
    // character under test.
    void CheckDraw(CCharObject* c, int pose, int group, int mirror, const std::string& what) {
        ResetDrawList();
        c->Draw();
        const int depth = c->GetDrawLayer(c->y >> 16);
        // Reading just the character's own draw layer keeps the shadow and marks out of the
        // comparison, since they are recorded on kMarkLayer.
        const std::vector<const DrawCommand*> got = Layer(depth);
        const std::vector<Expected> want = ExpectedOrder(c, pose, group);
        // The loop below indexes both lists with one counter, so a difference in size has to stop
        // here. A fatal assertion leaves this helper but not the test, which is why a caller that
        // loops checks HasFatalFailure.
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            const CharDollLayer* l = want[i].secondary ? c->SecondaryLayer(want[i].layer) : c->PrimaryLayer(want[i].layer);
            // A layer with its colour swap on records a copy of the frame made through the palette
            // shift; the others the frame itself.
            if (l->swapOn) {
                EXPECT_NE(got[i]->frame, FrameOf(l, group)) << what << " position " << i << " layer " << want[i].layer;
            } else {
                EXPECT_EQ(got[i]->frame, FrameOf(l, group)) << what << " position " << i << " layer " << want[i].layer;
            }
            EXPECT_EQ(got[i]->scaleX, mirror * kPx) << what << " " << i;
            // The rider is lifted by the ride height while the mount stays on the ground. Smaller
            // screen y is higher, so the height is subtracted.
            const int raise = want[i].layer == kLayerMount ? 0 : c->rideHeight;
            EXPECT_EQ(got[i]->y, ScreenY(c->y >> 16) - raise) << what << " " << i;
            EXPECT_EQ(got[i]->depth, c->y >> 16) << what;
        }
        // Both palette-shift channels are off again after the draw.
        for (const PaletteShiftChannel& ch : g_render.shift) EXPECT_EQ(ch.shift, 0) << what;
    }

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
    std::unique_ptr<CStage> stage_;
    CSpriteManager m;
};

TEST_F(CharDraw, RebuildPlacesEveryLookOnItsLayer) {
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->objectId, kBody);
    for (const LayerFixture& l : kLayers) {
        // Facing 192 is used, yet the ids don't depend on it: sex, pose and hand choose the
        // object, and the direction picks a frame inside it later.
        EXPECT_EQ(c->PrimaryLayer(l.layer)->lookId, LookToShapeId(l.look, 1, 0, l.hand)) << l.layer;
        EXPECT_NE(c->PrimaryLayer(l.layer)->thing, nullptr) << l.layer;
    }
    EXPECT_EQ(c->SecondaryLayer(3)->lookId, LookToShapeId(20011, 1, 0, 0));
    EXPECT_EQ(c->PrimaryLayer(kLayerHair)->lookId, kHair);
    EXPECT_EQ(c->PrimaryLayer(kLayerHair)->swap0, (CharSwapChannel{5, 6, 7})) << "hair colour row 0";
    EXPECT_TRUE(c->PrimaryLayer(kLayerHair)->swapOn);
    EXPECT_EQ(c->PrimaryLayer(kLayerBody)->swap0, (CharSwapChannel{9, 10, 11})) << "skin colour row 0";
    EXPECT_EQ(c->PrimaryLayer(10)->lookId, 0);
    // The layer-3 swap moves slot 1 to layer 10.
    c->layer3Swap = 1;
    c->RebuildLook(CCharObject::kRebuildEquipment);
    // The old layer has to be emptied, not merely the new one filled, or the same item would be
    // drawn twice.
    EXPECT_EQ(c->PrimaryLayer(3)->lookId, 0);
    EXPECT_EQ(c->PrimaryLayer(10)->lookId, LookToShapeId(20002, 1, 0, 0));
    // Head covering 2: no hair; 1: style 12 (no such style in the table: empty).
    c->headCovering = 2;
    c->RebuildLook(CCharObject::kRebuildHair);
    EXPECT_EQ(c->PrimaryLayer(kLayerHair)->lookId, 0);
}

TEST_F(CharDraw, EachPoseAndGroupRecordsTheLayersInTheFileOrder) {
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    struct Case {
        int facing, group, mirror;
    };
    // The eight facings are 32 apart and cover the five groups; groups 1, 2 and 3 appear both
    // plain and mirrored. For 224, (224 + 16) / 32 rounds down to 7, which is group 3 mirrored.
    const Case facings[] = {{0, 2, -1}, {32, 1, -1}, {64, 0, 1}, {96, 1, 1}, {128, 2, 1},
                            {160, 3, 1}, {192, 4, 1}, {224, 3, -1}};
    for (int ride = 0; ride < 3; ++ride) {
        c->rideId = static_cast<uint16_t>(ride);
        c->RebuildLook(CCharObject::kRebuildRide);
        ASSERT_EQ(c->pose, ride) << "ride row " << ride;
        for (const Case& f : facings) {
            c->SetDirection(f.facing << 16);
            // Ride row 2 has type 1, which hides the rider in groups 0 and 1, so ExpectedOrder
            // would list layers that are not drawn.
            if (ride == 2 && (f.group == 0 || f.group == 1)) continue;  // the rider is hidden (below)
            CheckDraw(c, ride, f.group, f.mirror, "ride " + std::to_string(ride) + " facing " + std::to_string(f.facing));
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(CharDraw, RideHeightRaisesEveryLayerButTheMount) {
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    c->rideId = 1;
    c->RebuildLook(CCharObject::kRebuildRide);
    ASSERT_EQ(c->rideHeight, 12);
    ResetDrawList();
    c->Draw();
    const int y = ScreenY(900);
    int mountSeen = 0;
    for (const DrawCommand* cmd : Layer(c->GetDrawLayer(900))) {
        // The mount is recognised by its frame pointer. Group 4 belongs to facing 192, so changing
        // the facing in Dressed's call means changing this number too.
        if (cmd->frame == FrameOf(c->PrimaryLayer(kLayerMount), 4)) {
            EXPECT_EQ(cmd->y, y);
            ++mountSeen;
        } else {
            EXPECT_EQ(cmd->y, y - 12);
        }
    }
    // Without this count the test would also pass if the mount had never been drawn.
    EXPECT_EQ(mountSeen, 1);
}

TEST_F(CharDraw, CostumeHidesTheBodyAndSeatHidesTheHands) {
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    c->costume = 1;
    CheckDraw(c, 0, 4, 1, "costume");
    c->costume = 0;
    c->specialPose = 8;
    CheckDraw(c, 0, 4, 1, "seated");
    // Drawing once more with both flags cleared shows that neither the costume nor the seat leaves
    // anything behind in the character's layers.
    c->specialPose = 0;
    CheckDraw(c, 0, 4, 1, "plain");
    // The hands were drawn again without the seat.
    const std::vector<Expected> all = ExpectedOrder(c, 0, 4);
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Expected& e) { return e.layer == 6; }));
}

TEST_F(CharDraw, RobotPoseHidesOrClipsTheRider) {
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    const void* mountFrame = nullptr;
    struct Case {
        int rideRow, facing;
        bool riderDrawn;
    };
    // Facings 64, 96, 192 and 0 are groups 0, 1, 4 and 2. Row 2 hides the rider in the first two
    // groups, while row 3, with type 3, hides it in both groups tried here.
    const Case cases[] = {{2, 64, false}, {2, 96, false}, {2, 192, true}, {2, 0, true}, {3, 192, false}, {3, 64, false}};
    for (const Case& k : cases) {
        c->rideId = static_cast<uint16_t>(k.rideRow);
        c->RebuildLook(CCharObject::kRebuildRide);
        c->SetDirection(k.facing << 16);
        ResetDrawList();
        c->Draw();
        const int group = CharDirectionOf(k.facing << 16, 8).group;
        mountFrame = FrameOf(c->PrimaryLayer(kLayerMount), group);
        const std::vector<const DrawCommand*> got = Layer(c->GetDrawLayer(900));
        int mounts = 0, riders = 0;
        for (const DrawCommand* cmd : got) {
            if (cmd->frame == mountFrame) {
                ++mounts;
                // The clip belongs to the rider alone; the mount keeps the full screen height of
                // 240.
                EXPECT_EQ(cmd->clipBottom, 240);
            } else {
                ++riders;
                // The clip stops at the rows above y + base - view height / 2 - ride height + 80.
                const int viewH = stage_->ViewHeight();
                EXPECT_EQ(RobotClipBase(), (viewH - 600) / 2 + 173);
                // For an even view height the height cancels out, since (viewH - 600) / 2 - viewH
                // / 2 is -300. The limit is then ScreenY - 300 + 173 - 20 + 80, or 67 rows above
                // the foot line. The body is 56 high and raised by 20, so its top is at 76 and 9
                // rows of it stay visible.
                const int rows = std::min({240, viewH, ScreenY(900) + RobotClipBase() - viewH / 2 - 20 + 80});
                EXPECT_EQ(cmd->clipBottom, rows) << k.facing;
            }
        }
        EXPECT_EQ(mounts, 1) << k.rideRow << " " << k.facing;
        EXPECT_EQ(riders > 0, k.riderDrawn) << k.rideRow << " " << k.facing;
    }
}

TEST_F(CharDraw, RebuildingTheRideWithAnotherPoseRebuildsEveryLayer) {
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->PrimaryLayer(1)->lookId, LookToShapeId(20001, 1, 0, 0));
    c->rideId = 1;
    // Although just the ride flag is passed, the new ride changes the pose, and the pose is part
    // of each look's id. Equipment, hair and body therefore have to be resolved again, or standing
    // pictures would sit on a mount.
    c->RebuildLook(CCharObject::kRebuildRide);
    EXPECT_EQ(c->pose, kCharRide);
    EXPECT_EQ(c->objectId, kRideBody);
    EXPECT_EQ(c->PrimaryLayer(1)->lookId, LookToShapeId(20001, 1, 1, 0)) << "the equipment took the riding ids";
    EXPECT_EQ(c->PrimaryLayer(kLayerHair)->lookId, kHair + 50);
    EXPECT_EQ(c->PrimaryLayer(kLayerMount)->lookId, kMount);
    EXPECT_EQ(c->scaleX, kPx);
    EXPECT_EQ(c->scaleY, kPx);
    // The way back must restore the standing ids and also clear the mount's layer.
    c->rideId = 0;
    c->RebuildLook(CCharObject::kRebuildRide);
    EXPECT_EQ(c->pose, kCharStand);
    EXPECT_EQ(c->PrimaryLayer(1)->lookId, LookToShapeId(20001, 1, 0, 0));
    EXPECT_EQ(c->PrimaryLayer(kLayerMount)->lookId, 0);
}

TEST_F(CharDraw, ShadowAndMarksAreFirstDrawnOneFrameLater) {
    // The recording objects are not handed to the character; the draw reaches them through links.
    // They have to stay alive for as long as the test draws.
    world_test::RecordingShell shell;
    world_test::RecordingStage stage;
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    c->side = 2;
    c->SetMode1Table();
    // An odd value is what brings the camp mark, so 3 works here as 1 would.
    c->pairC = 3;
    ASSERT_TRUE(c->IsMode1());
    ResetDrawList();
    c->Draw();
    EXPECT_TRUE(Layer(CCharObject::kMarkLayer).empty()) << "loaded in the first frame, not drawn";
    ResetDrawList();
    c->Draw();
    // The shadow, the side mark of side 2 and the camp mark of an odd camp.
    EXPECT_EQ(Layer(CCharObject::kMarkLayer).size(), 3u);
    // From here the conditions pile up, and each step removes one command: three, then two without
    // the camp mark, one without the shadow, and none once the character is translucent.
    c->marksOff = 1;
    ResetDrawList();
    c->Draw();
    EXPECT_EQ(Layer(CCharObject::kMarkLayer).size(), 2u) << "no camp mark while the marks are off";
    shell.shadows = false;
    ResetDrawList();
    c->Draw();
    EXPECT_EQ(Layer(CCharObject::kMarkLayer).size(), 1u);
    c->stateWord2 = CCharData::kState2Translucent;
    ResetDrawList();
    c->Draw();
    EXPECT_TRUE(Layer(CCharObject::kMarkLayer).empty());
}

TEST_F(CharDraw, HitBoxBoundsWithoutThePaperDoll) {
    // These two never enable the doll layers, so HitTest works from the single picture and its box
    // instead of the dressed layers.
    auto* c100 = dynamic_cast<CCharObject*>(m.CreateObject(900, 0, 200 * kPx, 500 * kPx, 0, 0));
    auto* c128 = dynamic_cast<CCharObject*>(m.CreateObject(901, 0, 200 * kPx, 500 * kPx, 0, 0));
    ASSERT_NE(c100, nullptr);
    ASSERT_NE(c128, nullptr);
    // Offsets: (-50, -100) for 100 x 100, (-64, -128) for 128 x 128; dx = x - 200, dy = 500 - y.
    struct Case {
        CCharObject* c;
        int dx, dy;
        bool hit;
    };
    // The two sizes follow different edge rules. The 100 x 100 picture includes its far edges, so
    // dx 50 and dy 0 hit, while the 128 x 128 one excludes them: dx 63 hits but 64 does not, and
    // dy 0 misses.
    const Case cases[] = {
        {c100, -50, -100, true}, {c100, 50, 0, true},  {c100, -51, -50, false}, {c100, 51, 0, false},
        {c100, 0, 1, false},     {c100, 0, -101, false}, {c128, 0, -64, true},   {c128, 64, -1, false},
        {c128, 63, -1, true},    {c128, 0, 0, false},
    };
    // dy is a screen offset and map y runs the other way, so it is subtracted: dy -100 asks about
    // map y 600.
    for (const Case& k : cases) EXPECT_EQ(k.c->HitTest(200 + k.dx, 500 - k.dy), k.hit) << k.c->objectId << " " << k.dx << "," << k.dy;
    // A zero scale has to be caught before the point is divided by it.
    c100->scaleY = 0;
    EXPECT_FALSE(c100->HitTest(200, 450)) << "a y scale of 0 hits nothing";
    c100->scaleY = 2 * kPx;
    EXPECT_TRUE(c100->HitTest(200, 600)) << "the point is divided by the y scale: dy -100 -> -50";
    // The picture's columns cover dx -50 to 49, so dx 50 is one past the last. HitTest counts that
    // edge as inside, but the pixel test has no pixel there.
    EXPECT_FALSE(c100->HitTestLayers(200 + 50, 500)) << "the plain pixel test has no inclusive box";
}

// Points are given in map coordinates. (100, 910) is 10 pixels above the feet, inside the 12 x 56
// body; the misses lie 100 pixels below the feet and 60 to the right, beyond any picture the
// character wears.
TEST_F(CharDraw, PaperDollHitsTheDrawnLayers) {
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    c->Draw();
    EXPECT_TRUE(c->HitTest(100, 910)) << "inside the body";
    EXPECT_FALSE(c->HitTest(100, 800));
    EXPECT_FALSE(c->HitTest(160, 910));
}

TEST_F(CharDraw, MissingDefinitionsAndRowsDrawWhatIsThere) {
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    c->SetLookSlot(0, 21500, 31999);  // no OBJECT
    // Slots outside the range must be ignored, for a write there would land in neighbouring
    // memory.
    c->SetLookSlot(9, 1, 1);          // outside the pairs
    c->SetLookSlot(-1, 1, 1);
    // Each of these indexes a table from the setting file and is well past its end. The rebuild
    // has to leave the layer empty or keep the default instead of reading on.
    c->hairStyle = 200;
    c->hairColor = 250;
    c->skinColor = 250;
    c->heightIndex = 99;
    c->rideId = 2000;
    c->RebuildLook(CCharObject::kRebuildAll);
    EXPECT_EQ(c->scaleY, kPx) << "a height without a row keeps 1.0";
    EXPECT_EQ(c->PrimaryLayer(1)->thing, nullptr);
    ResetDrawList();
    c->Draw();
    EXPECT_FALSE(Layer(c->GetDrawLayer(900)).empty());
    // Without any tables at all.
    FreeCharDefTables();
    // With the tables gone there is no row for any index, and sex 7 is outside the two known
    // values. The calls below have no expectations: getting through them without a crash is the
    // result. TearDown frees the tables a second time, so freeing must be repeatable.
    c->sex = 7;
    c->RebuildLook(CCharObject::kRebuildAll);
    c->Draw();
    c->ReloadThing();
    c->Draw();
}

TEST_F(CharDraw, GoldenDressedCharacters) {
    world_test::RecordingShell shell;
    // Eight facings in three rows: standing, riding, in the robot pose; shadow, marks and star.
    std::vector<CCharObject*> all;
    for (int pose = 0; pose < 3; ++pose)
        for (int f = 0; f < 8; ++f) {
            // Columns are 38 pixels apart, from x 24 to 290, inside the 320 pixel screen. The rows
            // at map y 943, 865 and 787 land on screen y 80, 158 and 236 before the vertical
            // offset, leaving room above the feet for mounts and marks.
            CCharObject* c = Dressed(24 + 38 * f, 943 - 78 * pose, f * 32);
            ASSERT_NE(c, nullptr);
            c->rideId = static_cast<uint16_t>(pose);
            c->RebuildLook(CCharObject::kRebuildRide);
            // Sides run through 1 to 4 and the camp value through 0 to 2, so the picture holds
            // each side mark and characters both with and without a camp mark.
            c->side = static_cast<uint32_t>(1 + f % 4);
            c->SetMode1Table();
            c->pairC = static_cast<uint16_t>(f % 3);
            all.push_back(c);
        }
    // Entries 0 to 7 are the standing row, so the tint goes to facing 96 and the star to facing
    // 160.
    all[3]->tint = TintRecord{1, 255, 0, 0, 0, 1};
    all[5]->classCode = 0x1102;
    all[5]->stateMap[CCharObject::kStarState] = 1;
    // Marks are loaded in the first frame and drawn from the second. The list is reset on each
    // pass, so the picture shows the second frame alone.
    for (int frame = 0; frame < 2; ++frame) {
        ResetDrawList();
        m.DrawAll();
    }
    std::vector<uint16_t> pixels(320 * 240, 0);
    // The row length is given in bytes: 320 pixels of two bytes each.
    RenderToBuffer(pixels.data(), 320 * 2);
    EXPECT_TRUE(world_test::MatchesGolden("char-dressed-poses", pixels, 320, 240));
}

}  // namespace

namespace {

TEST_F(CharDraw, HeadTopAndMarkerHeights) {
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    // The body's "wait" frame stands 56 pixels up (y offset -56); layer 3's 24.
    struct Case {
        const char* what;
        uint16_t ride;
        int32_t npcLook;
        uint8_t costume;
        int headTop, marker;
    };
    // Standing, the marker is the head top plus 16: 56 + 16 = 72. Riding adds 12 and 10 to the
    // head top, giving 78 and 94. An NPC look drops the 16. A costume replaces the head top with
    // its wait frame, so the marker is 0 + 24 + 16 = 40, or 52 with the ride height of 12, while
    // the head top itself does not change.
    const Case cases[] = {
        {"standing", 0, 0, 0, 56, 72},
        {"riding: ride height 12 and 10 more", 1, 0, 0, 78, 94},
        {"an NPC look: the head top", 0, 1234, 0, 56, 56},
        {"costume: ride height + 24 + 16", 0, 0, 1, 56, 40},
        {"costume riding", 1, 0, 1, 78, 52},
    };
    for (const Case& k : cases) {
        c->rideId = k.ride;
        c->RebuildLook(CCharObject::kRebuildRide);
        c->npcLook = k.npcLook;
        c->costume = k.costume;
        EXPECT_EQ(c->GetHeadTopOffset(), k.headTop) << k.what;
        EXPECT_EQ(c->GetMarkerHeight(), k.marker) << k.what;
    }
    // A costume whose wait frame would put the marker above 300 pixels takes the head top.
    c->rideHeight = 400;
    // The costume from the last row is still on. Its marker would be 400 + 24 + 16 = 440, above
    // the limit of 300, so the ordinary head top rule takes over.
    EXPECT_EQ(c->GetMarkerHeight(), c->GetHeadTopOffset() + 16);
    c->costumeWaitFrame = nullptr;
    EXPECT_EQ(c->GetMarkerHeight(), 0) << "costume without its wait frame";
}

}  // namespace

namespace {

// The badge: the icon of the badge item's record (slot 250 for the own character, 14 for others)
// through the stage's icon map, at (x - 18, y - marker height - 36) on the marks' layer, under the
// same conditions as the marks (and with the marks on).
TEST_F(CharDraw, BadgeAtTheMarkerHeightFromTheIconMap) {
    world_test::RecordingStage stage;
    ItemTableFixture itemTable;
    // The item's icon number is the key looked up in the stage's icon list, so 41 has to match the
    // entry pushed into stage.icons below.
    itemTable.AddItem(7001, 0).icon = 41;
    LoadLocalShape("star");
    ShapeHandle* picture = GetLocalShape("star");
    ASSERT_NE(picture, nullptr);
    CIconShape icon;
    icon.SetShape(picture);
    // The list holds the address of the local icon, so the icon must outlive each draw made in
    // this test.
    stage.icons.push_back({41, &icon});
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    // The own character's badge is in slot 250, so the item list has to be longer than that for
    // SetItemId to succeed.
    c->items.Reset(300);
    // Draws afresh and keeps the mark layer commands that show the icon's frame, so a shadow or a
    // mark on the same layer is not counted.
    auto badges = [&] {
        ResetDrawList();
        c->Draw();
        std::vector<const DrawCommand*> out;
        for (const DrawCommand* cmd : Layer(CCharObject::kMarkLayer))
            if (cmd->frame == picture->frame) out.push_back(cmd);
        return out;
    };
    EXPECT_TRUE(badges().empty()) << "no badge item";
    ASSERT_TRUE(c->items.SetItemId(ItemSlot::kOtherBadge, 7001));
    // Where the icon itself draws at a point.
    auto iconAt = [&](int x, int y) {
        // The expected place is taken from the icon's own drawing, which leaves the hot spot
        // arithmetic out of the test. If nothing was recorded the result is INT32_MIN, which no
        // real position equals. The reset makes pointers from an earlier badges() call stale.
        ResetDrawList();
        icon.Draw(x, y, CCharObject::kMarkLayer, icon.GetWidth(), icon.GetHeight());
        const DrawCommand* cmd = GetLayerCommand(CCharObject::kMarkLayer, 0);
        return cmd ? std::pair<int, int>(cmd->x, cmd->y) : std::pair<int, int>(INT32_MIN, INT32_MIN);
    };
    const int x = 100, y = ScreenY(900);
    std::vector<const DrawCommand*> got = badges();
    ASSERT_EQ(got.size(), 1u);
    // The position is copied because iconAt resets the draw list that got points into.
    std::pair<int, int> at(got[0]->x, got[0]->y);
    EXPECT_EQ(c->GetMarkerHeight(), 72);
    EXPECT_EQ(at, iconAt(x - 18, y - 72 - 36));
    // Riding raises the marker, and the badge with it.
    c->rideId = 1;
    c->RebuildLook(CCharObject::kRebuildRide);
    got = badges();
    ASSERT_EQ(got.size(), 1u);
    at = {got[0]->x, got[0]->y};
    EXPECT_EQ(c->GetMarkerHeight(), 94);
    EXPECT_EQ(at, iconAt(x - 18, y - 94 - 36));
    struct Case {
        const char* what;
        uint32_t word1, word2;
        uint8_t marksOff;
        uint32_t classCode;
        bool drawn;
    };
    const Case cases[] = {
        {"drawn", 0, 0, 0, 0x80000102, true},
        {"marks off", 0, 0, 1, 0x80000102, false},
        {"state bit 0x100", 0x100, 0, 0, 0x80000102, false},
        {"state bit 0x100000", 0x100000, 0, 0, 0x80000102, false},
        {"second word bit 0x40", 0, 0x40, 0, 0x80000102, false},
        {"the own character reads slot 250", 0, 0, 0, 0x1102, false},
    };
    // Each row sets all four fields, so none inherits from the one before. The last row leaves
    // class code 0x1102 in place, and the check of the own character's badge after the loop relies
    // on that.
    for (const Case& k : cases) {
        c->stateWord1 = k.word1, c->stateWord2 = k.word2, c->marksOff = k.marksOff, c->classCode = k.classCode;
        EXPECT_EQ(badges().size(), k.drawn ? 1u : 0u) << k.what;
    }
    // The same item now goes into the slot that the own character reads; before this the badge was
    // in the others' slot and did not show.
    ASSERT_TRUE(c->items.SetItemId(ItemSlot::kBadge, 7001));
    EXPECT_EQ(badges().size(), 1u) << "the own character's badge";
    // The item record still names icon 41, but the lookup finds nothing, and the badge must then
    // be left out without an error.
    stage.icons.clear();
    EXPECT_TRUE(badges().empty()) << "an icon id the map does not hold";
}

// The item and its slot are set up as in the test above, but no RecordingStage is declared, so
// there is no icon map to ask. The draw has to check for the link before it looks up the icon.
TEST_F(CharDraw, NoBadgeWithoutTheStageLink) {
    ItemTableFixture itemTable;
    itemTable.AddItem(7001, 0).icon = 41;
    CCharObject* c = Dressed(100, 900, 192);
    ASSERT_NE(c, nullptr);
    c->items.Reset(300);
    ASSERT_TRUE(c->items.SetItemId(ItemSlot::kOtherBadge, 7001));
    ResetDrawList();
    c->Draw();
    EXPECT_TRUE(Layer(CCharObject::kMarkLayer).empty());
}

}  // namespace

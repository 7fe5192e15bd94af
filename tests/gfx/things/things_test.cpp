// Object definitions: Sprite lines and their tokens, the object keys with DEFINE names and
// #include'd symbols, attachments, the store list, frame names, frames resolved from packs made by
// shapetool and from loose files, the load budget, preloading, memory, sweep, reset and drop, and
// shapetool's listing of the same file.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/config/ini_store.h"
#include "engine/core/clock.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/things/things_manager.h"
#include "tests/gfx/shape/shape_files.h"

using namespace shape_test;

namespace {

// A w x 1 frame of one colour.
std::vector<uint8_t> SolidRow(int width, uint16_t colour) {
    FileFrame f;
    f.width = width;
    std::vector<uint16_t> px(static_cast<size_t>(width), colour);
    f.runs = {{0, 0, {}}};
    for (uint16_t c : px) f.runs[0].pixels.push_back(static_cast<uint8_t>(c)), f.runs[0].pixels.push_back(static_cast<uint8_t>(c >> 8));
    return EncodeChain({f});
}

// Every entry of an animation from its first, once.
std::vector<ThingFrameEntry*> Entries(ThingFrameEntry* first) {
    std::vector<ThingFrameEntry*> out;
    for (ThingFrameEntry* e = first; e && (out.empty() || e != first); e = e->next) out.push_back(e);
    return out;
}

std::vector<std::string> AnimationNames(const ThingObject* o) {
    std::vector<std::string> out;
    for (const ThingAnimation* a = o->animations; a; a = a->next) out.push_back(a->name);
    return out;
}

// A clock that moves `step` milliseconds at every read, so each timed load spends time.
class SteppingClock : public ManualClock {
public:
    using ManualClock::ManualClock;
    uint64_t MonotonicMilliseconds() override {
        Advance(step);
        return ManualClock::MonotonicMilliseconds();
    }
    uint64_t step = 0;
};

class ThingsTest : public ShapeTest {
protected:
    void TearDown() override {
        FreeAllThings();
        IniClose();
        ShapeTest::TearDown();
    }
    int Load(const std::string& name, const std::string& text) {
        testing_support::WriteFile(Path(name), text);
        return LoadThingsFile(Path(name).c_str());
    }
};

}  // namespace

TEST(Things, FrameNamesAdvanceTheirTrailingDigits) {
    const struct {
        const char* name;
        int index;
        const char* expected;
    } cases[] = {
        {"A00", 7, "A07"},    {"RUN05", 9, "RUN14"}, {"WALK5", 7, "WALK12"}, {"WALK5", 2, "WALK7"},
        {"WALK", 3, "WALK"},  {"A99", 5, "A104"},    {"123", 9, "132"},      {"X1Y", 4, "X1Y"},
        {"B10", 0, "B10"},    {"", 2, ""},           {"7", 30000, "30007"},
    };
    for (const auto& c : cases) EXPECT_EQ(AdvanceFrameName(c.name, c.index), c.expected) << c.name << " + " << c.index;
}

TEST_F(ThingsTest, SpriteLinesBuildAnimationsOfFrameEntries) {
    ASSERT_EQ(Load("def.ini", "[DEFINE]\n"
                              "DEF = 6\n"
                              "BIG = 100000\n"
                              "STEP = 3\n"
                              "[OBJECT]\n"
                              "Sequence = 100\n"
                              "Directory = mon\n"
                              "Sprite = Walk A00* #5 B10 $step SCROVER C20\n"
                              "Sprite = ring X1 Y2 @STEP !hit #4\n"
                              "Sprite = Stand #2 S00*12* T*DEF* U*1* V** W*** NO256 ,, Z*BIG*\n"),
              0);
    ThingObject* o = FindThingObject(100);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(AnimationNames(o), (std::vector<std::string>{"STAND", "RING", "WALK"}));
    EXPECT_STREQ(o->directory, "mon\\");

    const std::vector<ThingFrameEntry*> walk = Entries(FindThingEntry(o, "walk"));
    ASSERT_EQ(walk.size(), 2u);
    EXPECT_STREQ(walk[0]->name, "A00");
    EXPECT_EQ(walk[0]->frameCount, 8);
    EXPECT_EQ(walk[0]->duration, 5);
    EXPECT_EQ(walk[0]->next, walk[1]);
    EXPECT_STREQ(walk[1]->name, "B10");
    EXPECT_EQ(walk[1]->frameCount, 0);
    EXPECT_EQ(walk[1]->duration, 5);
    EXPECT_STREQ(walk[1]->sound, "step");
    EXPECT_EQ(walk[1]->next, nullptr);  // SCROVER: no loop, and C20 is never read
    EXPECT_EQ(walk[1]->position, 1);
    EXPECT_STREQ(walk[0]->directory, "mon\\");

    const std::vector<ThingFrameEntry*> ring = Entries(FindThingEntry(o, "RING"));
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring[0]->duration, 1);
    EXPECT_EQ(ring[1]->duration, 4);
    EXPECT_EQ(ring[1]->command, 3);
    EXPECT_STREQ(ring[1]->script, "hit");
    EXPECT_EQ(ring[1]->next, ring[0]);  // a ring without SCROVER

    const std::vector<ThingFrameEntry*> stand = Entries(FindThingEntry(o, "Stand"));
    ASSERT_EQ(stand.size(), 6u);
    const struct {
        const char* name;
        int frames;
    } expected[] = {{"S00", 12}, {"T", 6}, {"U", 0}, {"V", 16}, {"W", 32}, {"Z", kMaxThingFrames}};
    for (size_t i = 0; i < stand.size(); ++i) {
        EXPECT_STREQ(stand[i]->name, expected[i].name);
        EXPECT_EQ(stand[i]->frameCount, expected[i].frames) << expected[i].name;
        EXPECT_EQ(stand[i]->duration, 2);  // '#' before any entry sets the later ones
        EXPECT_EQ(stand[i]->animation, stand[0]->animation);
    }
    EXPECT_EQ(FindThingEntry(o, "RUN"), nullptr);
    EXPECT_EQ(FindThingEntry(nullptr, "WALK"), nullptr);
}

TEST_F(ThingsTest, ObjectKeysResolveSymbolsAndAttachments) {
    testing_support::WriteFile(Path("levels.h"), "#define LEVEL_BOSS 7\nCHILD_ID = 0x200\n");
    ASSERT_EQ(Load("def.ini", "#include \"levels.h\"\n"
                              "[DEFINE]\n"
                              "#define FLAG_A 1\n"
                              "#define FLAG_B 0x10\n"
                              "FLAG_C = FLAG_B\n"
                              "LIFE_MAX = 900\n"
                              "[OBJECT]\n"
                              "Sequence = 5\n"
                              "Flags = FLAG_A + FLAG_B\n"
                              "Life = %LIFE_MAX\n"
                              "SPACE = 1 2 3\n"
                              "Process = 0x2001\n"
                              "Directory = base\\\n"
                              "Sprite = idle I00\n"
                              "[OBJECT]\n"
                              "Sequence = 6\n"
                              "AttachData = 5\n"
                              "Flags = FLAG_C,FLAG_A\n"
                              "SPACE = 32 16\n"
                              "ZoomX = 1.5\n"
                              "Color = 255, 0, 0\n"
                              "Level = LEVEL_BOSS\n"
                              "MiscAttrib = 010\n"
                              "Child = CHILD_ID\n"
                              "BaseBias = 0x12345678, 0x1234\t0x12\n"
                              "MaskBias = 0x1FFFF 0x1FF\n"
                              "Directory = mon\n"
                              "Sprite = walk W00\n"
                              "[OBJECT]\n"
                              "Sequence = 7\n"
                              "AttachShape = 6\n"
                              "Color = 8 252\n"
                              "ZoomY = -0.5\n"
                              "[OBJECT]\n"
                              "Sequence = 8\n"
                              "AttachData = 8\n"
                              "AttachShape = 99\n"
                              "[OBJECT]\n"
                              "Sequence = 0\n"
                              "Life = 1\n"
                              "[OBJECT]\n"
                              "Life = 2\n"),
              0);
    const ThingObject* a = FindThingObject(5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->flags, 0x11u);
    EXPECT_EQ(a->life, 900);
    EXPECT_EQ(a->spaceZ, 0x30000);
    EXPECT_EQ(a->classCode, 0x2001u);
    EXPECT_STREQ(a->directory, "base\\");

    const ThingObject* b = FindThingObject(6);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->flags, 0x11u);  // the copied flags replaced by the sum
    EXPECT_EQ(b->life, 900);
    EXPECT_EQ(b->classCode, 0x2001u);
    EXPECT_EQ(b->spaceX, 0x200000);
    EXPECT_EQ(b->spaceY, 0x100000);
    EXPECT_EQ(b->spaceZ, 0x30000);  // not given: kept from AttachData
    EXPECT_EQ(b->zoomX, 98304);
    EXPECT_EQ(b->zoomY, 0);
    EXPECT_EQ(b->color, 0xF800u);
    EXPECT_EQ(b->level, 7);
    EXPECT_EQ(b->misc, 8);
    EXPECT_EQ(b->child, 0x200);
    EXPECT_EQ(b->baseBias32, 0x12345678u);
    EXPECT_EQ(b->baseBias16, 0x1234u);
    EXPECT_EQ(b->baseBias8, 0x12u);
    EXPECT_EQ(b->maskBias32, 0x1FFFFu);
    EXPECT_EQ(b->maskBias16, 0x1FFu);
    EXPECT_EQ(b->maskBias8, 0u);
    EXPECT_STREQ(b->directory, "mon\\");
    EXPECT_EQ(AnimationNames(b), (std::vector<std::string>{"WALK", "IDLE"}));
    EXPECT_EQ(FindThingEntry(const_cast<ThingObject*>(b), "IDLE"), FindThingEntry(const_cast<ThingObject*>(a), "IDLE"));
    EXPECT_STREQ(FindThingEntry(const_cast<ThingObject*>(b), "WALK")->directory, "mon\\");

    const ThingObject* c = FindThingObject(7);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(AnimationNames(c), (std::vector<std::string>{"WALK", "IDLE"}));
    EXPECT_STREQ(c->directory, "");  // Directory missing: empty, whatever AttachShape copied
    EXPECT_EQ(c->flags, 0u);
    EXPECT_EQ(c->color, 0x0FE0u);  // 8, 252, missing blue
    EXPECT_EQ(c->zoomY, -32768);

    const ThingObject* d = FindThingObject(8);  // attached to itself and to an unknown id
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->animations, nullptr);
    EXPECT_EQ(d->life, 0);
    EXPECT_EQ(FindThingObject(0), nullptr);
    EXPECT_EQ(GetThingsStore(0)->objects().size(), 4u);
}

TEST_F(ThingsTest, SecondSequenceReplacesAndTheLowestSlotWins) {
    const std::string first = "[OBJECT]\nSequence = 9\nLife = 1\n[OBJECT]\nSequence = 9\nLife = 2\n";
    ASSERT_EQ(Load("one.ini", first), 0);
    ASSERT_EQ(Load("two.ini", "[OBJECT]\nSequence = 9\nLife = 3\n[OBJECT]\nSequence = 10\nLife = 4\n"), 1);
    EXPECT_EQ(FindThingObject(9)->life, 2);
    EXPECT_EQ(FindThingObject(10)->life, 4);

    EXPECT_EQ(LoadThingsFile(Path("missing.ini").c_str()), -1);
    EXPECT_EQ(ThingsSlotCount(), 2);
    FreeThings(-1);
    FreeThings(5);
    EXPECT_EQ(ThingsSlotCount(), 2);

    g_render.frameSkip = false;
    FreeThings(0);
    EXPECT_EQ(GetFrameSkip(), 1);  // recorded commands may point at the freed frames
    EXPECT_EQ(FindThingObject(9)->life, 3);
    EXPECT_EQ(GetThingsStore(0), nullptr);
    EXPECT_EQ(ThingsMemoryUsed(0), 0);
    EXPECT_EQ(Load("one.ini", first), 0);  // the empty slot is taken again
    EXPECT_EQ(FindThingObject(9)->life, 2);
    FreeAllThings();
    EXPECT_EQ(ThingsSlotCount(), 0);
    EXPECT_EQ(FindThingObject(10), nullptr);
}

TEST_F(ThingsTest, FrameNamesFollowTheEntryAndTheIndexRange) {
    ASSERT_EQ(Load("def.ini", "[OBJECT]\nSequence = 1\nDirectory = mon\n"
                              "Sprite = walk A00* RUN05** B10 WALK*4*\n"),
              0);
    const std::vector<ThingFrameEntry*> e = Entries(FindThingEntry(FindThingObject(1), "WALK"));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_STREQ(GetThingFrameShape(e[0], 7, false)->name, "SHAPE\\MON\\A07.SHP");
    EXPECT_STREQ(GetThingFrameShape(e[0], 0, false)->name, "SHAPE\\MON\\A00.SHP");
    EXPECT_EQ(GetThingFrameShape(e[0], 8, false), nullptr);
    EXPECT_EQ(GetThingFrameShape(e[0], -1, false), nullptr);
    EXPECT_STREQ(GetThingFrameShape(e[1], 9, false)->name, "SHAPE\\MON\\RUN14.SHP");
    EXPECT_STREQ(GetThingFrameShape(e[2], 0, false)->name, "SHAPE\\MON\\B10.SHP");
    EXPECT_STREQ(GetThingFrameShape(e[3], 3, false)->name, "SHAPE\\MON\\WALK.SHP");
    EXPECT_EQ(GetThingFrameShape(e[3], 3, false)->state, kShapeNotLoaded);  // no load flag: not loaded yet
    EXPECT_EQ(GetThingFrameShape(nullptr, 0, true), nullptr);
    // The frame name's own digits are never written back into the entry.
    EXPECT_STREQ(e[0]->name, "A00");
}

TEST_F(ThingsTest, OverlongFrameNameShowsTheBlankHandle) {
    const std::string longName(120, 'N');
    ASSERT_EQ(Load("def.ini", "[OBJECT]\nSequence = 1\nDirectory = far\nSprite = a " + longName + "\n"), 0);
    ThingFrameEntry* e = FindThingEntry(FindThingObject(1), "A");
    ShapeHandle* h = GetThingFrameShape(e, 0, true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h, GetThingsStore(0)->blank());
    EXPECT_EQ(h->state, kShapeFixedSubstitute);
    EXPECT_EQ(h->frame, GetNullShape()->frame);
}

// Shapes for the resolution tests: a pack of A00 and A01 made by shapetool in shape\mon, loose
// A02 and I0 beside it, and a pack for RUN that is opened only when RUN is resolved.
class ThingsFramesTest : public ThingsTest {
protected:
    void SetUp() override {
        ThingsTest::SetUp();
        Write("src/a00", SolidRow(2, 0x1111));
        Write("src/a01", SolidRow(3, 0x2222));
        Write("src/r00", SolidRow(4, 0x3333));
        Write("mon/A02", SolidRow(5, 0x4444));
        Write("mon/i0", SolidRow(6, 0x5555));
        ASSERT_EQ(testing_support::RunTool({testing_support::BuiltTool("shapetool"), "pack", Path("shape/mon/walk.pak"),
                                            "A00=" + Path("shape/src/a00.shp"), "a01=" + Path("shape/src/a01.shp")}),
                  0);
        ASSERT_EQ(testing_support::RunTool({testing_support::BuiltTool("shapetool"), "pack", Path("shape/mon/run.pak"),
                                            "R00=" + Path("shape/src/r00.shp")}),
                  0);
        testing_support::WriteFile(Path("levels.h"), "#define IDLE_TIME 9\n");
        definition_ =
            "#include \"levels.h\"\n"
            "[System]\n"
            "MinSize = 0x4000\n"
            "MaxSize = 0x10000\n"
            "[DEFINE]\n"
            "#define ID_MON 1001\n"
            "[OBJECT]\n"
            "Sequence = ID_MON\n"
            "Directory = mon\n"
            "Sprite = walk A00*3* #4 $step\n"
            "SpriteFile = WALK walk.pak\n"
            "Sprite = idle i0 #2 missing SCROVER\n"
            "Sprite = run R00\n"
            "SpriteFile = run, run.pak\n"
            "SpriteFile = nothing other.pak\n"
            "Level = IDLE_TIME\n";
        slot_ = Load("mon.def", definition_);
        ASSERT_EQ(slot_, 0);
        object_ = FindThingObject(1001);
        ASSERT_NE(object_, nullptr);
    }
    std::string definition_;
    int slot_ = -1;
    ThingObject* object_ = nullptr;
};

TEST_F(ThingsFramesTest, FramesResolveFromPacksAndLooseFiles) {
    CThingsManager* store = GetThingsStore(slot_);
    EXPECT_EQ(store->cache().name(), Path("mon.def"));
    EXPECT_EQ(store->cache().minSize(), 0x4000);
    EXPECT_EQ(store->cache().maxSize(), 0x10000);
    EXPECT_EQ(object_->level, 9);
    ThingFrameEntry* walk = FindThingEntry(object_, "WALK");
    const int widths[] = {2, 3, 5};
    for (int i = 0; i < 3; ++i) {
        ShapeHandle* h = GetThingFrameShape(walk, i, true);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->state, kShapeReady) << i;
        EXPECT_EQ(h->frame->width, widths[i]) << i;
        EXPECT_EQ((h->flags & kShapePackMember) != 0, i < 2) << i;
        EXPECT_EQ(h->owner, &store->cache());
        EXPECT_EQ(GetThingFrameShape(walk, i, true), h);  // remembered
    }
    ThingFrameEntry* idle = FindThingEntry(object_, "IDLE");
    EXPECT_EQ(GetThingFrameShape(idle, 0, true)->frame->width, 6);
    ShapeHandle* missing = GetThingFrameShape(idle->next, 0, true);
    EXPECT_EQ(missing->state, kShapeFailed);
    EXPECT_EQ(missing->frame, GetNullShape()->frame);
    EXPECT_EQ(GetThingFrameShape(FindThingEntry(object_, "RUN"), 0, true)->frame->width, 4);
    EXPECT_EQ(store->cache().packCount(), 2);  // "nothing" names no animation

    // Drawing the resolved frame records it like any shape.
    DrawShape(10, 20, GetThingFrameShape(walk, 1, false), 3);
    const DrawCommand* c = GetLayerCommand(3, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->frame, GetThingFrameShape(walk, 1, false)->frame);
    ResetDrawList();
}

TEST_F(ThingsFramesTest, SpentLoadBudgetShowsTheBlankHandleUntilALaterCall) {
    FreeAllThings();
    SteppingClock clock(5000);
    SetClockSource(&clock);
    ASSERT_EQ(Load("mon.def", definition_), 0);
    object_ = FindThingObject(1001);
    CThingsManager* store = GetThingsStore(0);
    store->cache().SetLoadBudget(5);
    clock.step = 10;  // every timed load now takes 10 ms
    ShapeHandle* idle = GetThingFrameShape(FindThingEntry(object_, "IDLE"), 0, true);
    EXPECT_EQ(idle->state, kShapeReady);
    // The budget of this second is spent: the walk pack cannot be opened now.
    ThingFrameEntry* walk = FindThingEntry(object_, "WALK");
    EXPECT_EQ(GetThingFrameShape(walk, 0, true), store->blank());
    EXPECT_EQ(store->blank()->frame, GetNullShape()->frame);
    clock.step = 0;
    clock.Advance(1000);
    ShapeHandle* real = GetThingFrameShape(walk, 0, true);
    ASSERT_NE(real, store->blank());
    EXPECT_EQ(real->state, kShapeReady);
    EXPECT_EQ(real->frame->width, 2);
    SetClockSource(nullptr);
}

TEST_F(ThingsFramesTest, PreloadLoadsEveryFrameAndMemoryFollowsTheSweepAndDrops) {
    EXPECT_EQ(ThingsMemoryUsed(slot_), 0);
    EXPECT_EQ(PreloadThingEntries(object_, "walk") != nullptr, true);
    EXPECT_EQ(GetThingFrameShape(FindThingEntry(object_, "IDLE"), 0, false)->state, kShapeNotLoaded);
    ASSERT_NE(PreloadThingById(1001, nullptr), nullptr);
    EXPECT_EQ(PreloadThingById(4242, nullptr), nullptr);
    std::set<ShapeHandle*> loaded;
    for (ThingAnimation* a = object_->animations; a; a = a->next)
        for (ThingFrameEntry* e : Entries(a->first))
            for (int i = 0; i < std::max<int>(1, e->frameCount); ++i) {
                ShapeHandle* h = GetThingFrameShape(e, i, false);
                ASSERT_GE(h->state, kShapeFixedSubstitute) << e->name << i;
                if (h->state == kShapeReady && h->frame != GetNullShape()->frame) loaded.insert(h);
            }
    EXPECT_EQ(loaded.size(), 5u);  // A00 A01 A02 I0 R00 ("missing" shows the null shape)
    int64_t bytes = 0;
    for (ShapeHandle* h : loaded) bytes += (h->memorySize + 7) & ~7u;
    EXPECT_EQ(ThingsMemoryUsed(slot_), bytes);
    ASSERT_EQ(Load("other.def", "[System]\nMinSize = 0x1000\n[OBJECT]\nSequence = 2\nSprite = a mon\\i0\n"), 1);
    ASSERT_NE(PreloadThingById(2, "A"), nullptr);
    EXPECT_EQ(ThingsMemoryUsed(1), ThingsMemoryUsed(-1) - bytes);
    EXPECT_GT(ThingsMemoryUsed(1), 0);
    EXPECT_EQ(ThingsMemoryUsed(7), 0);

    // The frame end sweeps every store's cache: above MaxSize its blocks go.
    SetThingsCacheSize(0, 0);
    EndFrame();
    EXPECT_EQ(ThingsMemoryUsed(-1), 0);
    SetThingsCacheSize(0x4000, 0x10000);
    ShapeHandle* a00 = GetThingFrameShape(FindThingEntry(object_, "WALK"), 0, false);
    EXPECT_EQ(a00->state, kShapeNotLoaded);
    EXPECT_EQ(a00->frame, nullptr);
    EXPECT_EQ(GetThingFrameShape(FindThingEntry(object_, "WALK"), 0, true)->state, kShapeReady);
    EXPECT_GT(ThingsMemoryUsed(slot_), 0);

    g_render.frameSkip = false;
    DropThingFrames();
    EXPECT_EQ(GetFrameSkip(), 1);
    EXPECT_EQ(ThingsMemoryUsed(-1), 0);
    EXPECT_EQ(a00->state, kShapeNotLoaded);
    EXPECT_EQ(GetThingsStore(slot_)->blank()->state, kShapeFixedSubstitute);
}

TEST_F(ThingsFramesTest, ResetShapesForgetsEveryFrameReference) {
    ASSERT_NE(PreloadThingEntries(object_, nullptr), nullptr);
    ThingFrameEntry* walk = FindThingEntry(object_, "WALK");
    ThingFrameEntry* idle = FindThingEntry(object_, "IDLE");
    ASSERT_NE(walk->shapes, nullptr);
    ASSERT_NE(idle->shape, nullptr);
    g_render.frameSkip = false;
    ResetShapes();
    EXPECT_EQ(GetFrameSkip(), 1);
    EXPECT_EQ(idle->shape, nullptr);
    for (int i = 0; i < walk->frameCount; ++i) EXPECT_EQ(walk->shapes[i], nullptr) << i;
    EXPECT_EQ(GetThingFrameShape(walk, 2, true)->frame->width, 5);
}

TEST_F(ThingsFramesTest, ShapetoolListsTheSameObjectsAsTheStore) {
    std::string out;
    ASSERT_EQ(
        testing_support::RunTool(
            {testing_support::BuiltTool("shapetool"), "things", "--json", "--root", dir_.path(), "mon.def"}, &out),
        0);
    Json::Value root;
    std::string errors;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    ASSERT_TRUE(reader->parse(out.data(), out.data() + out.size(), &root, &errors)) << errors << out;
    ASSERT_EQ(root["objects"].size(), 1u);
    const Json::Value& o = root["objects"][0];
    EXPECT_EQ(o["id"].asUInt(), 1001u);
    EXPECT_EQ(o["level"].asInt(), 9);
    EXPECT_EQ(o["directory"].asString(), "mon\\");
    EXPECT_TRUE(o["space"].isArray() && o["space"].size() == 3);
    EXPECT_TRUE(o["baseBias"].isArray() && o["baseBias"].size() == 3);
    size_t n = 0;
    for (ThingAnimation* a = object_->animations; a; a = a->next, ++n) {
        ASSERT_LT(n, o["animations"].size());
        const Json::Value& ja = o["animations"][static_cast<int>(n)];
        EXPECT_EQ(ja["name"].asString(), a->name);
        std::vector<std::string> packs;
        for (const ThingPackName* p = a->packs; p; p = p->next) packs.push_back(p->name);
        ASSERT_EQ(ja["packs"].size(), packs.size());
        for (size_t i = 0; i < packs.size(); ++i) EXPECT_EQ(ja["packs"][static_cast<int>(i)].asString(), packs[i]);
        const std::vector<ThingFrameEntry*> entries = Entries(a->first);
        ASSERT_EQ(ja["entries"].size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const Json::Value& je = ja["entries"][static_cast<int>(i)];
            ThingFrameEntry* e = entries[i];
            EXPECT_EQ(je["name"].asString(), e->name);
            EXPECT_EQ(je["frames"].asInt(), e->frameCount);
            EXPECT_EQ(je["duration"].asInt(), e->duration);
            EXPECT_EQ(je["sound"].asString(), e->sound);
            if (!e->next) EXPECT_TRUE(je["next"].isNull());
            else EXPECT_EQ(entries[je["next"].asUInt()], e->next);
            const int frames = std::max<int>(1, e->frameCount);
            ASSERT_EQ(je["shapes"].size(), static_cast<unsigned>(frames));
            for (int f = 0; f < frames; ++f) {
                ShapeHandle* h = GetThingFrameShape(e, f, true);
                const Json::Value& js = je["shapes"][f];
                EXPECT_EQ(js["index"].asInt(), f);
                EXPECT_EQ(js["name"].asString(), h->name);
                EXPECT_EQ(js["state"].asInt(), h->state);
                EXPECT_EQ(js["null"].asBool(), h->frame == GetNullShape()->frame) << h->name;
            }
        }
    }
    EXPECT_EQ(o["animations"].size(), n);

    ASSERT_EQ(testing_support::RunTool(
                  {testing_support::BuiltTool("shapetool"), "things", "--root", dir_.path(), "mon.def"}, &out),
              0);
    EXPECT_NE(out.find("SHAPE\\MON\\MISSING.SHP state 3 NULL SHAPE"), std::string::npos) << out;
    EXPECT_NE(out.find("1 objects, 6 frames, 1 showing the null shape"), std::string::npos) << out;
    EXPECT_NE(testing_support::RunTool({testing_support::BuiltTool("shapetool"), "things", Path("nothing.def")}, &out),
              0);
}

// The options may stand anywhere around the file name; every order gives the same document.
TEST_F(ThingsFramesTest, ShapetoolThingsTakesItsOptionsInAnyPosition) {
    const std::string tool = testing_support::BuiltTool("shapetool"), root = dir_.path();
    const std::vector<std::vector<std::string>> orders = {
        {tool, "things", "--json", "--root", root, "mon.def"},
        {tool, "things", "--root", root, "mon.def", "--json"},
        {tool, "things", "mon.def", "--json", "--root", root},
        {tool, "things", "--root", root, "--json", "mon.def"},
    };
    std::string first;
    ASSERT_EQ(testing_support::RunTool(orders[0], &first), 0);
    ASSERT_NE(first.find("\"objects\""), std::string::npos) << first;
    for (size_t i = 1; i < orders.size(); ++i) {
        std::string out;
        ASSERT_EQ(testing_support::RunTool(orders[i], &out), 0) << i;
        EXPECT_EQ(out, first) << i;
    }
    std::string out;
    EXPECT_EQ(testing_support::RunTool({tool, "things", "--root", root, "mon.def", "other.def", "--json"}, &out), 1);
    EXPECT_EQ(testing_support::RunTool({tool, "things", "mon.def", "--pretty"}, &out), 1);
}

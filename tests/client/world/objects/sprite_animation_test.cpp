// Map objects made from OBJECT definitions: creation with sizes, flags and scale, animation steps
// with frame sounds and commands, the walks over rings and chains, the per-object frame delay,
// directions, linked objects and their limits, the draw-call table and the shared shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/world/objects/sprite_manager.h"
#include "engine/config/ini_store.h"
#include "engine/script/script.h"
#include "gfx/depth/zbuffer.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/things/things_manager.h"
#include "platform/sound/dxsound.h"
#include "tests/client/world/fixtures/golden.h"
#include "tests/client/world/fixtures/object_files.h"
#include "tests/support/test_support.h"

namespace {

constexpr int32_t kOnePx = 0x10000;

const char* kDefinitions = R"(
[OBJECT]
Sequence = 500
SPACE = 8 4 2
ZoomX = 2
Flags = 0x200000
Directory = obj
Sprite = Wait W0 #2 W1 #1 $tick W2 #3
Sprite = Walk R0 #1 R1 SCROVER
Sprite = Turn D00* #1
Sprite = Vanish R0 @3
[OBJECT]
Sequence = 501
Directory = obj
Child = 502
Sprite = wait W0
[OBJECT]
Sequence = 502
Directory = obj
Sprite = wait W1
[OBJECT]
Sequence = 503
Directory = obj
Child = 503
Sprite = wait W2
[OBJECT]
Sequence = 504
Directory = obj
Child = 505
Sprite = wait W0
[OBJECT]
Sequence = 505
Directory = obj
Child = 504
Sprite = wait W1
[OBJECT]
Sequence = 60
Directory = obj
Sprite = wait W0
[OBJECT]
Sequence = 61
Directory = obj
Sprite = wait W1
[OBJECT]
Sequence = 30
Directory = obj
Sprite = wait W2
[OBJECT]
Sequence = 507
Directory = obj
Sprite = wait G0
[OBJECT]
Sequence = 506
Directory = obj
Sprite = wait W0 #1 !hit
[OBJECT]
Sequence = 508
Directory = obj
Flags = 0x40000
Sprite = wait G0
[OBJECT]
Sequence = 509
Directory = obj
Flags = 0x80000
Sprite = wait G1
[OBJECT]
Sequence = 510
Directory = obj
Flags = 0x840000
Sprite = wait G0
[OBJECT]
Sequence = 511
Directory = obj
Sprite = wait G0
[OBJECT]
Sequence = 512
Directory = obj
Flags = 0x20000
Sprite = wait W0 W1 W2 R0 SCROVER
)";

class SpriteObjects : public ::testing::Test {
protected:
    void SetUp() override {
        if (!world_test::HaveFixturePictures()) GTEST_SKIP() << "python3 with PIL missing";
        chdir_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        ASSERT_EQ(StartRenderer(), 1);
        g_render.frameSkip = g_render.flushSuppress = false;  // left by an earlier test's reset
        SetScreenSize(320, 240);
        SetClipRect(0, 0, 320, 240);
        InitShapeSystem("shape");
        SetNullShapeName("nullshp.shp");
        std::vector<world_test::FixtureShape> shapes = {
            {"obj\\W0", 2, 2, 0xFF0000}, {"obj\\W1", 3, 2, 0x00FF00}, {"obj\\W2", 4, 2, 0x0000FF},
            {"obj\\R0", 5, 2, 0xFFFF00}, {"obj\\R1", 6, 2, 0x00FFFF}};
        shapes.push_back({"obj\\G0", 8, 6, 0x3366CC, 2, 1});
        shapes.push_back({"obj\\G1", 8, 6, 0x996633, 2, 1});
        for (int d = 0; d < 8; ++d) shapes.push_back({"obj\\D0" + std::to_string(d), 10 + d, 3, 0x808080});
        ASSERT_TRUE(world_test::MakeFixtureShapes(dir_.path(), shapes));
        ASSERT_EQ(world_test::LoadFixtureDefinitions(dir_ / "objects.def", kDefinitions), 0);
        ResetSharedShapes();
        ASSERT_TRUE(m.Init());
        SoundClearEffectPlays();
    }
    void TearDown() override {
        m.DeleteAll();
        FreeAllThings();
        IniClose();
        ResetSharedShapes();
        ShutdownShapes();
        SetNullShapeName("");
        ResetDrawList();
        // Freeing the stores skipped this frame's drawing; the next test starts a fresh one.
        g_render.frameSkip = g_render.flushSuppress = false;
        ShutdownRenderer();
        chdir_.reset();
    }
    int Live() const { return m.HighestSlot() - m.FreeSlotCount(); }
    static std::string Shape(CSprite* o) {
        ShapeHandle* s = o->GetCurrentShape();
        return s ? s->name : "";
    }

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
    CSpriteManager m;
};

}  // namespace

TEST_F(SpriteObjects, CreateObjectTakesTheDefinition) {
    CSprite* o = m.CreateObject(500, 0, 10 * kOnePx, 20 * kOnePx, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->handle, 0x10400u);
    EXPECT_EQ(o->objectId, 500);
    EXPECT_EQ(o->size1, 8 * kOnePx);
    EXPECT_EQ(o->size2, 4 * kOnePx);
    EXPECT_EQ(o->size3, 2 * kOnePx);
    EXPECT_EQ(o->scaleX, 2 * kOnePx);
    EXPECT_EQ(o->scaleY, kOnePx);  // ZoomY not given
    EXPECT_EQ(o->spriteFlags, 0x200000u);
    EXPECT_NE(o->listMask & 4, 0);
    EXPECT_STREQ(o->actionName, "Wait");
    EXPECT_EQ(o->frameTimeLeft, 2);
    EXPECT_EQ(Shape(o), "SHAPE\\OBJ\\W0.SHP");
    ASSERT_NE(o->idleShape, nullptr);
    EXPECT_STREQ(o->idleShape->name, "SHAPE\\OBJ\\W0.SHP");
    EXPECT_EQ(m.CreateObject(4242, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(SpriteObjects, AnimationStepsThroughTheRingWithItsSounds) {
    CSprite* o = m.CreateObject(500, 0, 0, 0, 0, 0);
    // Durations 2, 1, 3, then the ring starts again.
    const char* expected[] = {"W0", "W1", "W2", "W2", "W2", "W0", "W0", "W1"};
    for (const char* name : expected) {
        m.UpdateAll();
        EXPECT_EQ(Shape(o), std::string("SHAPE\\OBJ\\") + name + ".SHP");
    }
    ASSERT_EQ(SoundRecentEffectPlays().size(), 2u);
    EXPECT_EQ(SoundRecentEffectPlays()[0].name, "tick");
    EXPECT_EQ(SoundRecentEffectPlays()[0].volume, 100);

    EXPECT_EQ(o->SetAction("wait", 0, 1, 0), 0);  // already in Wait
    EXPECT_EQ(o->SetAction("wait", 1, 1, 0), 1);
    EXPECT_EQ(o->SetAction("Fly", 1, 1, 0), 0);
    EXPECT_STREQ(o->actionName, "wait");
    // A chain ends on its last frame.
    ASSERT_EQ(o->SetAction("Walk", 0, 1, 0), 1);
    for (int i = 0; i < 5; ++i) m.UpdateAll();
    EXPECT_EQ(Shape(o), "SHAPE\\OBJ\\R1.SHP");
    o->spriteFlags |= kSpritePaused;
    o->SetAction("Wait", 1, 0, 0);
    for (int i = 0; i < 5; ++i) m.UpdateAll();
    EXPECT_EQ(Shape(o), "SHAPE\\OBJ\\W0.SHP");
}

TEST_F(SpriteObjects, WalksOverRingsAndChainsReturn) {
    CSprite* o = m.CreateObject(500, 0, 0, 0, 0, 0);
    EXPECT_EQ(o->CountActionFrames(), 3);
    EXPECT_EQ(o->SetActionFrame(2), 1);
    EXPECT_EQ(Shape(o), "SHAPE\\OBJ\\W2.SHP");
    EXPECT_EQ(o->frameTimeLeft, 3);
    EXPECT_EQ(o->SetActionFrame(7), 0);  // came back to the start
    EXPECT_EQ(Shape(o), "SHAPE\\OBJ\\W2.SHP");
    o->JumpToStep(1);  // a ring: back to its first frame
    EXPECT_EQ(Shape(o), "SHAPE\\OBJ\\W0.SHP");
    o->SetAction("Walk", 1, 0, 0);
    EXPECT_EQ(o->CountActionFrames(), 2);
    o->JumpToStep(5);  // a chain: its last frame
    EXPECT_EQ(Shape(o), "SHAPE\\OBJ\\R1.SHP");
    EXPECT_EQ(o->SetActionFrame(0), 0);  // the chain ends before frame 0 comes again
}

// A chain whose last node leads back into its middle (W0 W1 W2 R0, then W1 again): every walk
// passes each node at most once and returns.
TEST_F(SpriteObjects, WalksReturnOnAChainThatLoopsIntoItsMiddle) {
    ThingFrameEntry* first = FindThingEntry(FindThingObject(512), "wait");
    ASSERT_NE(first, nullptr);
    ThingFrameEntry* last = first;
    while (last->next) last = last->next;
    ASSERT_EQ(last->position, 3);
    last->next = first->next;
    struct Restore {
        ThingFrameEntry* node;
        ~Restore() { node->next = nullptr; }  // the definitions are freed as a chain
    } restore{last};

    CSprite* o = m.CreateObject(512, 0, 0, 0, 0, 0);  // a random first frame among the four
    ASSERT_NE(o, nullptr);
    o->SetAction("wait", 1, 0, 0);
    EXPECT_EQ(o->CountActionFrames(), 4);
    EXPECT_EQ(o->SetActionFrame(9), 0);
    EXPECT_EQ(o->SetActionFrame(3), 1);
    EXPECT_EQ(Shape(o), "SHAPE\\OBJ\\R0.SHP");
    EXPECT_EQ(o->SetActionFrame(0), 0);  // from R0 the loop never reaches W0 again
    o->JumpToStep(7);
    EXPECT_NE(o->currentFrame, nullptr);
    o->SetFrameDelay(1);
    EXPECT_EQ(FindThingEntry(FindThingObject(512), "wait")->duration, 1);
    o->SetAction("wait", 1, 0, 0);
    const char* expected[] = {"W1", "W2", "R0", "W1", "W2", "R0", "W1"};
    for (const char* name : expected) {
        m.UpdateAll();
        EXPECT_EQ(Shape(o), std::string("SHAPE\\OBJ\\") + name + ".SHP");
    }
}

TEST_F(SpriteObjects, FrameDelayIsPerObject) {
    CSprite* a = m.CreateObject(500, 0, 0, 0, 0, 0);
    CSprite* b = m.CreateObject(500, 0, 0, 0, 0, 0);
    a->SetFrameDelay(1);
    EXPECT_EQ(a->frameTimeLeft, 1);
    m.UpdateAll();
    EXPECT_EQ(Shape(a), "SHAPE\\OBJ\\W1.SHP");
    EXPECT_EQ(Shape(b), "SHAPE\\OBJ\\W0.SHP");
    m.UpdateAll();
    EXPECT_EQ(Shape(a), "SHAPE\\OBJ\\W2.SHP");
    EXPECT_EQ(Shape(b), "SHAPE\\OBJ\\W1.SHP");
    m.UpdateAll();
    EXPECT_EQ(Shape(a), "SHAPE\\OBJ\\W0.SHP");  // one tick each
    EXPECT_EQ(Shape(b), "SHAPE\\OBJ\\W2.SHP");  // the definition's three
    EXPECT_EQ(FindThingEntry(FindThingObject(500), "WAIT")->duration, 2);
    a->SetAction("Walk", 0, 0, 0);  // a new action drops the override
    EXPECT_EQ(a->frameTimeOverride, 0);
}

TEST_F(SpriteObjects, DirectionsPickTheFrameImage) {
    CSprite* o = m.CreateObject(500, 0, 0, 0, 0, 0);
    ASSERT_EQ(o->SetAction("turn", 0, 0, 0), 1);
    o->SetDirection(0x0F0000);
    EXPECT_EQ(Shape(o), "SHAPE\\OBJ\\D00.SHP");
    o->SetDirection(0x110000);
    EXPECT_EQ(Shape(o), "SHAPE\\OBJ\\D01.SHP");
    EXPECT_EQ(o->GetFrameWidth(), 11);
    EXPECT_EQ(o->GetDrawShape()->state, kShapeReady);
}

TEST_F(SpriteObjects, FrameCommandRemovesAfterThePass) {
    CSprite* o = m.CreateObject(500, 0, 0, 0, 0, 0);
    const ObjectHandle h = o->handle;
    ASSERT_EQ(o->SetAction("Vanish", 0, 1, 0), 1);  // its first frame's command 3
    EXPECT_EQ(o->updateFlags, kUpdateRemove);
    m.UpdateAll();
    EXPECT_EQ(m.GetObject(h), nullptr);
}

TEST_F(SpriteObjects, LinkedObjectsFollowAndStopAtLoops) {
    CSprite* parent = m.CreateObject(501, 0, 7 * kOnePx, 9 * kOnePx, 0, 0);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->children.size(), 1u);
    CSprite* child = m.GetObject(parent->children[0].handle);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->objectId, 502);
    EXPECT_EQ(child->x, 7 * kOnePx);
    EXPECT_EQ(child->y, 9 * kOnePx);
    EXPECT_EQ(parent->children[0].flags, 3u);
    const ObjectHandle childHandle = child->handle;
    m.DeleteObject(parent->handle);
    EXPECT_EQ(m.GetObject(childHandle), nullptr);
    EXPECT_EQ(Live(), 0);

    ASSERT_NE(m.CreateObject(503, 0, 0, 0, 0, 0), nullptr);  // links to itself
    EXPECT_EQ(Live(), 1);
    ASSERT_NE(m.CreateObject(504, 0, 0, 0, 0, 0), nullptr);  // 504 and 505 link to each other
    EXPECT_EQ(Live(), 3);
}

TEST_F(SpriteObjects, ChildrenTakeTheParentsActionAndFlags) {
    CSprite* parent = m.CreateObject(500, 0, 0, 0, 0, 0);
    parent->SetAction("Walk", 0, 0, 0);
    parent->SetActionFrame(1);
    CSprite* child = m.CreateObject(500, parent->handle, 0, 0, 0, kLinkAction | kLinkFlags | kLinkDirection);
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->actionName, "Walk");
    EXPECT_EQ(Shape(child), "SHAPE\\OBJ\\R1.SHP");
    parent->SetAction("Wait", 0, 0, 0);
    EXPECT_STREQ(child->actionName, "Wait");
    parent->SetFrameDelay(1);
    EXPECT_EQ(child->frameTimeOverride, 1);
}

// The idle picture is the "wait" entry of the definition's actions as they stand when an action
// starts: after the action list is replaced, the object changes definition or the definitions
// are read again.
TEST_F(SpriteObjects, IdlePictureFollowsTheActionsInForce) {
    CSprite* o = m.CreateObject(500, 0, 0, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    auto idle = [&] { return std::string(o->idleShape ? o->idleShape->name : ""); };
    EXPECT_EQ(idle(), "SHAPE\\OBJ\\W0.SHP");
    ASSERT_EQ(o->SetAction("Walk", 0, 0, 0), 1);
    EXPECT_EQ(idle(), "SHAPE\\OBJ\\W0.SHP");
    ThingObject* def = FindThingObject(500);
    ThingAnimation* own = def->animations;
    def->animations = FindThingObject(502)->animations;  // "wait W1" only
    ASSERT_EQ(o->SetAction("wait", 1, 0, 0), 1);
    EXPECT_EQ(idle(), "SHAPE\\OBJ\\W1.SHP");
    def->animations = own;
    ASSERT_EQ(o->SetAction("Walk", 1, 0, 0), 1);
    EXPECT_EQ(idle(), "SHAPE\\OBJ\\W0.SHP");
    ASSERT_EQ(o->SetAction("Wait", 1, 0, 0), 1);  // the action that the new definition restarts
    ASSERT_EQ(o->ChangeThing(503, false), 1);
    EXPECT_EQ(idle(), "SHAPE\\OBJ\\W2.SHP");
    // Read again with another idle picture for 503 (the new definition may reuse the old memory).
    std::string changed = kDefinitions;
    const std::string from = "Sequence = 503\nDirectory = obj\nChild = 503\nSprite = wait W2";
    const size_t at = changed.find(from);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, from.size(), "Sequence = 503\nDirectory = obj\nChild = 503\nSprite = wait W1");
    FreeAllThings();
    ASSERT_EQ(world_test::LoadFixtureDefinitions(dir_ / "objects.def", changed), 0);
    m.ReloadAll();
    EXPECT_EQ(idle(), "SHAPE\\OBJ\\W1.SHP");
}

TEST_F(SpriteObjects, DrawCallFollowsTheFlagTable) {
    CSprite* o = m.CreateObject(500, 0, 50 * kOnePx, 60 * kOnePx, 5 * kOnePx, 0);
    o->drawLayer = 7;
    struct Case {
        uint32_t flags;
        int32_t scale;
        uint32_t op;
        int32_t recordedScaleX;
        int level;
    };
    const Case cases[] = {
        {0, kOnePx, 0, kOnePx, 32},
        {0, 2 * kOnePx, 1, 2 * kOnePx, 32},
        {kSpriteAdditive, kOnePx, 4, kOnePx, 32},
        {kSpriteAdditive, 2 * kOnePx, 5, 2 * kOnePx, 32},
        {kSpriteAdditive | kSpriteTranslucent, kOnePx, 4, kOnePx, 12},
        {kSpriteSubtractive, kOnePx, 6, kOnePx, 32},
        {kSpriteSubtractive | kSpriteAdditive, 2 * kOnePx, 5, 2 * kOnePx, 32},
        {kSpriteAlpha, kOnePx, 0, kOnePx, 32},
        {kSpriteAlpha, 2 * kOnePx, 1, 2 * kOnePx, 32},
        {kSpriteAlpha | kSpriteTranslucent, kOnePx, 8, kOnePx, 32},
        {kSpriteTranslucent, 2 * kOnePx, 9, 2 * kOnePx, 32},
        {kSpriteMirrored, kOnePx, 1, -kOnePx, 32},
        {kSpriteMirrored, 2 * kOnePx, 1, -2 * kOnePx, 32},
    };
    for (const Case& c : cases) {
        o->spriteFlags = c.flags;
        o->opacity = 12;
        o->scaleX = o->scaleY = c.scale;
        o->Draw();
        const DrawCommand* cmd = GetLayerCommand(7, 0);
        ASSERT_NE(cmd, nullptr) << std::hex << c.flags;
        EXPECT_EQ(cmd->opcode & 0xFF, c.op) << std::hex << c.flags << " " << c.scale;
        EXPECT_EQ(cmd->scaleX, c.recordedScaleX) << std::hex << c.flags;
        EXPECT_EQ(cmd->x, 50);
        EXPECT_EQ(cmd->y, 55);  // y − z
        EXPECT_EQ(cmd->level, c.level == 32 ? g_render.level : c.level) << std::hex << c.flags;
        EXPECT_EQ(cmd->frame, o->GetCurrentShape()->frame);
        EXPECT_EQ(GetLayerCommand(7, 1), nullptr);
        ResetDrawList();
    }
    // A clip rectangle around the draw, the render state's own restored after it.
    o->spriteFlags = 0;
    o->scaleX = o->scaleY = kOnePx;
    o->SetClipRect(10, 20, 30, 40, true);
    o->DrawOffset(3, 4);
    const DrawCommand* cmd = GetLayerCommand(7, 0);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->x, 53);
    EXPECT_EQ(cmd->y, 59);
    EXPECT_EQ(cmd->clipLeft, 13);
    EXPECT_EQ(cmd->clipTop, 24);
    EXPECT_EQ(cmd->clipRight, 43);
    EXPECT_EQ(cmd->clipBottom, 64);
    EXPECT_EQ(g_render.clipW, 320);
    ResetDrawList();
    // Off the screen nothing is recorded.
    o->SetClipRect(0, 0, 0, 0, false);
    o->SetPositionXYZ(-100 * kOnePx, 60 * kOnePx, 0);
    o->Draw();
    EXPECT_EQ(GetLayerCommand(7, 0), nullptr);
}

// The screen test of a frame: the box of G0 (8 x 6, hot spot (2, 1)) scaled and mirrored against
// the 320 x 240 screen, at each edge the last point inside and the first outside.
TEST_F(SpriteObjects, IsOnScreenScalesAndMirrorsTheFrameBox) {
    CSprite* o = m.CreateObject(511, 0, 0, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    ShapeHandle* g0 = o->GetDrawShape();
    ASSERT_NE(g0, nullptr);
    struct Case {
        uint32_t flags;
        int32_t scaleX, scaleY;
        int sx, sy;
        bool on;
    };
    const Case cases[] = {
        {0, kOnePx, kOnePx, -5, 100, true},          // right = sx + 5
        {0, kOnePx, kOnePx, -6, 100, false},
        {0, kOnePx, kOnePx, 321, 100, true},         // left = sx - 2
        {0, kOnePx, kOnePx, 322, 100, false},
        {kSpriteMirrored, kOnePx, kOnePx, -2, 100, true},  // right = sx + 2
        {kSpriteMirrored, kOnePx, kOnePx, -3, 100, false},
        {kSpriteMirrored, kOnePx, kOnePx, 324, 100, true},  // left = sx - 5
        {kSpriteMirrored, kOnePx, kOnePx, 325, 100, false},
        {0, -kOnePx, kOnePx, -2, 100, true},  // a negative x scale mirrors too
        {0, -kOnePx, kOnePx, -3, 100, false},
        {kSpriteMirrored, -kOnePx, kOnePx, -5, 100, true},  // and undoes the flag
        {0, 2 * kOnePx, kOnePx, -11, 100, true},  // offset -4, width 16
        {0, 2 * kOnePx, kOnePx, -12, 100, false},
        {0, 2 * kOnePx, kOnePx, 323, 100, true},
        {0, 2 * kOnePx, kOnePx, 324, 100, false},
        {0, kOnePx, kOnePx, 100, -4, true},  // bottom = sy + 4
        {0, kOnePx, kOnePx, 100, -5, false},
        {0, kOnePx, kOnePx, 100, 240, true},  // top = sy - 1
        {0, kOnePx, kOnePx, 100, 241, false},
        {0, kOnePx, 2 * kOnePx, 100, -9, true},  // offset -2, height 12
        {0, kOnePx, 2 * kOnePx, 100, -10, false},
        {0, kOnePx / 2, kOnePx, -2, 100, true},  // offset -1, width 4
        {0, kOnePx / 2, kOnePx, -3, 100, false},
    };
    for (const Case& c : cases) {
        o->spriteFlags = c.flags;
        o->scaleX = c.scaleX, o->scaleY = c.scaleY;
        EXPECT_EQ(o->IsOnScreen(c.sx, c.sy, g0), c.on)
            << std::hex << c.flags << " " << c.scaleX << std::dec << " " << c.sx << "," << c.sy;
    }
    EXPECT_FALSE(o->IsOnScreen(100, 100, nullptr));
    // A scaled frame off the screen records nothing.
    o->spriteFlags = 0;
    o->scaleX = o->scaleY = 2 * kOnePx;
    o->drawLayer = 9;
    o->SetPositionXYZ(-12 * kOnePx, 100 * kOnePx, 0);
    o->Draw();
    EXPECT_EQ(GetLayerCommand(9, 0), nullptr);
    o->SetPositionXYZ(-11 * kOnePx, 100 * kOnePx, 0);
    o->Draw();
    EXPECT_NE(GetLayerCommand(9, 0), nullptr);
    ResetDrawList();
}

// The scenery's depth pass: one record per visible object with 0x40000 or 0x80000 at the
// region's coordinates (map y upward, region rows downward), per pixel with 0x40000, per column
// without it, mirrored with 0x800000, clipped to the region size given.
TEST_F(SpriteObjects, RenderZWritesTheSceneryDepthIntoTheRegion) {
    // G0 and G1: 8 x 6, hot spot (2, 1): the image spans columns x - 2 .. x + 5 and rows y - 1 ..
    // y + 4. (Depth files are per shape, so the per-column object has a shape of its own.)
    constexpr int kW = 60, kH = 40, kStage = 100, kViewX = 4, kViewY = 10;
    struct Place {
        int32_t id, x, y, z, layer;
    };
    const Place places[] = {
        {508, 20, 60, 0, -1},  // per pixel: rows from 100 - 60 - 10 - 1 = 29
        {509, 40, 70, 5, -1},  // per column, lifted by 5
        {510, 50, 80, 0, -1},  // mirrored, partly beyond the clip width, over a corner of 509
        {511, 20, 75, 0, -1},  // not scenery
        {508, 30, 65, 0, 2},   // on a layer that is not visible
    };
    m.spaceValue = 0;
    for (const Place& p : places) {
        CSprite* o = m.CreateObject(p.id, 0, p.x * kOnePx, p.y * kOnePx, p.z * kOnePx, 0);
        ASSERT_NE(o, nullptr);
        o->SetLayer(p.layer);
    }
    std::vector<int16_t> depth(static_cast<size_t>(kW) * kH, kDepthEmpty);
    std::vector<int16_t*> rows;
    for (int r = 0; r < kH; ++r) rows.push_back(depth.data() + static_cast<size_t>(r) * kW);
    CZBuffer z;
    z.SetTarget(rows.data(), kW, kH);
    m.RenderZ(z, kViewX, kViewY, 45, kH, kStage);

    // The expectation from the rules: an 8 x 6 box whose top-left is (sx - 2, sy - 1), or mirrored
    // (sx + 1 + 2 - 8, sy - 1); per pixel the map y, per column the map y + (1 - 5) (the base is
    // minus the y offset, less the row of the column's lowest pixel).
    std::vector<int16_t> want(depth.size(), kDepthEmpty);
    auto box = [&](int left, int top, int value, int clipW) {
        for (int r = top; r < top + 6; ++r)
            for (int c = left; c < left + 8; ++c)
                if (r >= 0 && r < kH && c >= 0 && c < clipW) {
                    int16_t& w = want[static_cast<size_t>(r) * kW + c];
                    w = std::min<int16_t>(w, static_cast<int16_t>(value));  // the nearer stays
                }
    };
    box(20 - kViewX - 2, kStage - 60 - kViewY - 1 - 1, 60, 45);
    box(40 - kViewX - 2, kStage - 70 - kViewY - 5 - 1 - 1, 70 + 1 - 5, 45);
    box(50 - kViewX + 1 + 2 - 8, kStage - 80 - kViewY - 1 - 1, 80, 45);
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c)
            ASSERT_EQ(depth[static_cast<size_t>(r) * kW + c], want[static_cast<size_t>(r) * kW + c]) << r << "," << c;
    EXPECT_TRUE(z.Holds(508));
    EXPECT_TRUE(z.Holds(509));
    EXPECT_FALSE(z.Holds(511));
}

TEST_F(SpriteObjects, SharedShapesStopAtTheFirstMissingDefinition) {
    const SharedShapes& s = GetSharedShapes();
    ASSERT_TRUE(s.loaded);
    ASSERT_NE(s.backdrops[0].shape, nullptr);
    EXPECT_STREQ(s.backdrops[1].shape->name, "SHAPE\\OBJ\\W1.SHP");
    EXPECT_EQ(s.backdrops[1].shape->state, kShapeReady);
    EXPECT_EQ(s.backdrops[2].shape, nullptr);
    EXPECT_NE(s.digits[0].shape, nullptr);
    EXPECT_EQ(s.digits[1].shape, nullptr);
    EXPECT_EQ(s.marks[0].thing, nullptr);
}

// A frame's script runs as an instance whose owner value is the object's handle; a native turns
// it back into the object.
TEST_F(SpriteObjects, FrameScriptsRunWithTheObjectsHandle) {
    static void* owner;
    static int calls;
    owner = nullptr, calls = 0;
    std::string bytes;
    ASSERT_EQ(testing_support::RunTool({"python3", testing_support::SourceDir() + "/tools/kibra-asm/kibra_asm.py", "-"},
                                       &bytes, "func hit 0\n CALLN 1, 0, 0\n RET 0\n"),
              0);
    ScriptInit();
    ScriptResetNatives();
    ScriptRegisterNative(1, [](ScriptNativeCall&) {
        owner = ScriptGetUserData();
        ++calls;
    });
    ASSERT_GE(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "objects.so", -1), 0);
    CSprite* o = m.CreateObject(506, 0, 0, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    ScriptTickAll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.GetObject(static_cast<ObjectHandle>(reinterpret_cast<uintptr_t>(owner))), o);
    m.UpdateAll();  // the ring of one frame shows it again
    ScriptTickAll();
    EXPECT_EQ(calls, 2);
    ScriptShutdown();
    ScriptResetNatives();
}

// One object per row of the draw-call table, flushed into a frame buffer.
TEST_F(SpriteObjects, DrawRowsGoldenPicture) {
    constexpr int w = 128, h = 24;
    SetScreenSize(w, h);
    SetClipRect(0, 0, w, h);
    struct Row {
        uint32_t flags;
        int32_t scale;
        int opacity;
    };
    const Row rows[] = {{0, kOnePx, 32},
                        {0, 2 * kOnePx, 32},
                        {kSpriteAdditive, kOnePx, 32},
                        {kSpriteSubtractive, kOnePx, 32},
                        {kSpriteTranslucent, kOnePx, 12},
                        {kSpriteMirrored, kOnePx, 32},
                        {kSpriteAlpha | kSpriteTranslucent, 2 * kOnePx, 20},
                        {kSpriteAdditive | kSpriteTranslucent, kOnePx, 8}};
    int i = 0;
    for (const Row& r : rows) {
        CSprite* o = m.CreateObject(507, 0, (6 + 15 * i++) * kOnePx, 8 * kOnePx, 0, 0);
        ASSERT_NE(o, nullptr);
        o->spriteFlags = r.flags;
        o->scaleX = o->scaleY = r.scale;
        o->opacity = r.opacity;
        o->drawLayer = 3;
    }
    CSprite* clipped = m.CreateObject(507, 0, 122 * kOnePx, 8 * kOnePx, 0, 0);
    clipped->SetClipRect(120, 0, 3, 24, false);
    m.DrawAll();
    std::vector<uint16_t> pixels(static_cast<size_t>(w) * h, 0x8410);
    RenderToBuffer(pixels.data(), w * 2);
    EXPECT_TRUE(world_test::MatchesGolden("sprite_draw_rows", pixels, w, h));
}

// Map object kinds: layer bands, the draw table on the recorded commands (light layer, scenery
// and depth-tested forms, mirrored and scaled, the highlight pass), shadows, lights, positioned
// sounds, floating numbers, speech bubbles and texts, and the class table's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/world/map/map_data.h"
#include "client/world/map/stage.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "engine/config/ini_store.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/shape/shape_frame.h"
#include "gfx/things/things_manager.h"
#include "platform/sound/dxsound.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/client/world/fixtures/object_files.h"
#include "tests/support/test_support.h"

namespace {

// Map positions are 16.16 fixed point, so this is one pixel; 100 * kMapPx is 6553600. The same
// number is scale 1.0 for the scaled draws, and its negative flips a picture.
constexpr int32_t kMapPx = 0x10000;

// The expected layers fall in separate bands: plain layer 0 objects in 2075 to 3963, those with
// flag 0x40000 or 0x80000 in 183 to 2071, and layer 6 in 6 to 181. Within a band a greater y gives
// a lower layer, and far values stop at the band's ends. Layers 7 and 3964 come back unchanged.
TEST(MapObjectLayers, BandsByLayerFlagsAndViewBottom) {
    struct Case {
        int32_t layer;
        uint32_t flags;
        int viewBottom, y, expected;
    };
    // At the view's bottom a plain object gets 3163 and a flagged one 1271. The distance of 1892
    // is exactly that between the starts of their bands, 2075 and 183, so both are ordered the
    // same way inside.
    const Case cases[] = {
        {0, 0, 1000, 1000, 3163},         {0, 0, 1000, 3000, 2075},    {0, 0x80000, 1000, 1000, 1271},
        {0, 0x40000, 1000, 5000, 183},    {0, 0x40000, 1000, -2000, 2071}, {0, 0, 1000, -5000, 3963},
        {6, 0, 1000, 2600, 6},            {6, 0, 1000, 1000, 101},     {6, 0, 5000, 0, 181},
        {7, 0x80000, 1000, 1000, 7},      {3964, 0, 0, 0, 3964},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapDrawLayer(c.layer, c.flags, c.viewBottom, c.y), c.expected)
            << c.layer << " " << std::hex << c.flags << std::dec << " " << c.viewBottom << " " << c.y;
}

TEST(MapObjectLayers, ColoursAndShadowNames) {
    // A 24-bit colour keeps the top 5 bits of red, 6 of green and 5 of blue, so full green
    // 0x00FF00 becomes 0x07E0.
    EXPECT_EQ(ColourTo565(0xFFFFFF), 0xFFFFu);
    EXPECT_EQ(ColourTo565(0xFF0000), 0xF800u);
    EXPECT_EQ(ColourTo565(0x00FF00), 0x07E0u);
    EXPECT_EQ(ColourTo565(0x0000FF), 0x001Fu);
    struct Case {
        const char* shape;
        bool mirrored;
        const char* shadow;  // null: none
    };
    // The leading SHAPE folder is dropped and the last letter before the extension gives way to
    // "s", or to "m" when mirrored: ABC becomes ABs or ABm. A one-letter name leaves just that
    // letter. Names outside the folder or without a file part cast no shadow.
    const Case cases[] = {
        {"SHAPE\\MONSTER\\ABC.SHP", false, "MONSTER\\ABs.shp"}, {"SHAPE\\MONSTER\\ABC.SHP", true, "MONSTER\\ABm.shp"},
        {"SHAPE\\A.SHP", false, "s.shp"},                        {"AB\\C.SHP", false, nullptr},
        {"SHAPE\\MONSTER\\", false, nullptr},                    {"", false, nullptr},
        {"ABC.SHP", false, nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        // The result alone is compared first; the output string has a defined expectation only
        // when a shadow exists.
        EXPECT_EQ(MapShadowName(c.shape, c.mirrored, &out), c.shadow != nullptr) << c.shape;
        if (c.shadow) {
            EXPECT_EQ(out, c.shadow) << c.shape;
        }
    }
}

TEST(MapObjectClasses, TheClassTableMakesEachKind) {
    CSpriteManager m;
    ASSERT_TRUE(m.Init());
    struct Case {
        ClassCode code;
        std::function<bool(CSprite*)> is;
    };
    // The checks use typeid, which wants the exact class. A dynamic_cast would also accept a class
    // derived from the expected one and so hide a wrong row in the table. The last code, 0x7, has
    // no class of its own and must fall back to the plain CSprite.
    const Case cases[] = {
        {0x2, [](CSprite* s) { return typeid(*s) == typeid(CMapObject); }},
        {0x202, [](CSprite* s) { return typeid(*s) == typeid(CHouseIn); }},
        {0x402, [](CSprite* s) { return typeid(*s) == typeid(CHouseOut); }},
        {0x1002, [](CSprite* s) { return typeid(*s) == typeid(CSpeechBubble); }},
        {0x80000001, [](CSprite* s) { return typeid(*s) == typeid(CNetObject); }},
        {0x80000006, [](CSprite* s) { return typeid(*s) == typeid(CNetObject); }},
        {0x80000404, [](CSprite* s) { return typeid(*s) == typeid(CStaticObject); }},
        {0x80000804, [](CSprite* s) { return typeid(*s) == typeid(CHouseObject); }},
        {0x80002004, [](CSprite* s) { return typeid(*s) == typeid(CFarmObject); }},
        {0x7, [](CSprite* s) { return typeid(*s) == typeid(CSprite); }},
    };
    for (const Case& c : cases) {
        CSprite* s = m.CreateBareObject(c.code, 0, 0, 0, 0, 0);
        // This has to stop the test, since the lambdas dereference the pointer.
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(c.is(s)) << std::hex << c.code;
        EXPECT_EQ(s->classCode, c.code);
    }
}

TEST(MapObjectLight, AnimationStepsDelaysAndEnds) {
    CMapObject o;
    // From 10 to 20 after 2 ticks of delay, in 4 steps. The delay ticks read 32, then step k gives
    // 10 + 10 * k / 4 in whole numbers: 12, 15, 17, 20. The seventh update shows that the value
    // rests at 20 once the animation is over.
    o.StartLightAnimation(10, 20, 2, 4);
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        o.Update();
        seen.push_back(o.lightIntensity);
    }
    EXPECT_EQ(seen, (std::vector<int>{32, 32, 12, 15, 17, 20, 20}));
    // A start value of -1 marks that no animation is running.
    EXPECT_EQ(o.lightFrom, -1);
    // Downward steps truncate toward zero; 0 ticks ends at once at "to".
    o.StartLightAnimation(20, 10, 0, 3);
    o.Update();
    // The first of three steps from 20 to 10 is -10 / 3, which truncates to -3 and gives 17;
    // rounding down would give 16.
    EXPECT_EQ(o.lightIntensity, 17);
    o.StartLightAnimation(5, 99, 0, 0);
    o.Update();
    EXPECT_EQ(o.lightIntensity, 99);
    EXPECT_EQ(o.lightFrom, -1);
    // The sign is dropped when the value is stored.
    o.SetSecondOccupation(-7);
    EXPECT_EQ(o.secondOccupation, 7);
}

// The Process value is the class code that the class table turns into a kind: 700 and 701 are
// plain map objects, 702 a house seen from outside, 703 a speech bubble. 704 to 706 carry the sign
// bit and no picture. 60 is the miss picture of the floating numbers, 61 and 62 are their
// backdrops.
const char* kMapObjectDefinitions = R"(
[OBJECT]
Sequence = 700
Process = 2
Directory = monster
Sprite = wait ABC
[OBJECT]
Sequence = 701
Process = 2
Sprite = wait G0
[OBJECT]
Sequence = 702
Process = 0x402
Directory = monster
Sprite = wait ABC
[OBJECT]
Sequence = 703
Process = 0x1002
Directory = monster
Sprite = wait ABC
[OBJECT]
Sequence = 704
Process = 0x80000202
[OBJECT]
Sequence = 705
Process = 0x80000104
[OBJECT]
Sequence = 706
Process = 0x80000005
[OBJECT]
Sequence = 60
Sprite = wait MISS
[OBJECT]
Sequence = 61
Sprite = wait BK1
[OBJECT]
Sequence = 62
Sprite = wait BK2
)";

// Thirty digit pictures in three rows of ten, one row for each number style: digit d of style s is
// object 30 + 10 * s + d, so a 4 in style 1 is object 44.
std::string DigitDefinitions() {
    std::string text;
    for (int i = 30; i < 60; ++i)
        text += "[OBJECT]\nSequence = " + std::to_string(i) + "\nSprite = wait D" + std::to_string(i) + "\n";
    return text;
}

// A 320 x 240 screen over an empty 640 x 1024 map (view origin 0, 0): map y 900 is screen row
// 123 - vo... every draw is checked against the same call made directly.
class MapObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip returns from SetUp here and the test body is not run, but the framework still
        // calls TearDown.
        if (!world_test::HaveFixturePictures()) GTEST_SKIP() << "python3 with PIL missing";
        // The working directory moves into the temporary folder before the shape system starts,
        // because the names given to it below are relative.
        chdir_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        ASSERT_EQ(StartRenderer(), 1);
        // These switches live in a global that outlasts a test, so they are put to a known state
        // here and again in TearDown.
        g_render.frameSkip = g_render.flushSuppress = false;
        SetScreenSize(320, 240);
        SetClipRect(0, 0, 320, 240);
        InitShapeSystem("shape");
        SetNullShapeName("nullshp.shp");
        std::vector<world_test::FixtureShape> shapes = {{"monster\\ABC", 8, 6, 0x3366CC, 2, 1},
                                                        {"G0", 8, 6, 0x996633, 2, 1},
                                                        {"MISS", 10, 4, 0xFF0000, 0, 0},
                                                        {"BK1", 6, 6, 0x00FF00, 0, 0},
                                                        {"BK2", 7, 6, 0x0000FF, 0, 0}};
        // The digit sizes vary from 4 to 8 with the id, so the even spacing of 14 checked for
        // floating numbers cannot come from the pictures' widths.
        for (int i = 30; i < 60; ++i) shapes.push_back({"D" + std::to_string(i), 4 + i % 5, 4, 0x808080, 0, 0});
        ASSERT_TRUE(world_test::MakeFixtureShapes(dir_.path(), shapes));
        ASSERT_EQ(world_test::LoadFixtureDefinitions(dir_ / "objects.def", kMapObjectDefinitions + DigitDefinitions()), 0);
        // The shared digit and backdrop shapes must come from the definitions just loaded, so
        // whatever an earlier test left is dropped first.
        ResetSharedShapes();
        stage_ = std::make_unique<CStage>();
        stage_->CreateEmpty(640, 1024);
        ASSERT_TRUE(m.Init());
        // Plays and draw commands are kept in global records. Clearing them last means that a test
        // sees only what it causes itself.
        SoundClearEffectPlays();
        ResetDrawList();
    }
    // Runs also after a skipped or failed SetUp, so it may find no stage and no changed directory.
    // The order goes from users to what they use: sprites first, then the stage, the definitions
    // and the shapes, and the renderer near the end. The working directory is restored before the
    // temporary folder goes away.
    void TearDown() override {
        m.DeleteAll();
        stage_.reset();
        FreeAllThings();
        IniClose();
        ResetSharedShapes();
        ShutdownShapes();
        SetNullShapeName("");
        ResetDrawList();
        g_render.frameSkip = g_render.flushSuppress = false;
        ShutdownRenderer();
        chdir_.reset();
    }
    // Map y grows upwards and screen y downwards, hence the flip. For map y 900 on the 1024 high
    // map this is 1024 - 900 - 1 = 123 plus the stage's vertical offset.
    int ScreenY(int mapY) const { return stage_->MapHeight() - mapY - 1 + stage_->VerticalOffset(); }
    // The commands recorded into a layer this frame.
    static std::vector<const DrawCommand*> Layer(int layer) {
        std::vector<const DrawCommand*> out;
        // The first null command ends the walk. The pointers refer to recorded commands, so they
        // are compared before the next ResetDrawList.
        for (int i = 0; const DrawCommand* c = GetLayerCommand(layer, i); ++i) out.push_back(c);
        return out;
    }

    testing_support::TempDir dir_;
    // Members are destroyed in reverse order. Being declared after dir_, this leaves the folder
    // before the folder itself is removed.
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
    std::unique_ptr<CStage> stage_;
    CSpriteManager m;
};

// Compares two recorded commands field by field. The layer is not among the fields, as the
// reference is drawn into another layer on purpose. A null on either side ends only this helper,
// with a failure, so the caller goes on; the text names the case in the message.
void ExpectSameCommand(const DrawCommand* got, const DrawCommand* want, const std::string& what) {
    ASSERT_NE(got, nullptr) << what;
    ASSERT_NE(want, nullptr) << what;
    EXPECT_EQ(got->opcode, want->opcode) << what;
    EXPECT_EQ(got->x, want->x) << what;
    EXPECT_EQ(got->y, want->y) << what;
    EXPECT_EQ(got->scaleX, want->scaleX) << what;
    EXPECT_EQ(got->scaleY, want->scaleY) << what;
    EXPECT_EQ(got->depthMode, want->depthMode) << what;
    EXPECT_EQ(got->depth, want->depth) << what;
    EXPECT_EQ(got->level, want->level) << what;
    EXPECT_EQ(got->param, want->param) << what;
}

}  // namespace

// Every row of the draw table: the recorded command of the object's draw against the call the
// table names, made directly at the same point into a spare layer.
TEST_F(MapObjects, EveryRowOfTheDrawTable) {
    using Ref = std::function<void(int x, int y, ShapeHandle* s, int layer, int depth)>;
    // Short names keep the flag combinations below readable in one column.
    constexpr uint32_t kAdd = kSpriteAdditive, kTr = kSpriteTranslucent, kTint = kSpriteTinted, kMir = kSpriteMirrored,
                       kScn = kSpriteDepthScenery2;
    struct Case {
        // The case's name appears in each failure message, since the loop's line number alone
        // would not tell the rows apart.
        const char* what;
        uint32_t flags;
        int32_t drawLayer;
        int32_t scale;
        Ref ref;
        int level;  // the draw level around the object's draw (-2: the current one)
    };
    const int op = 12, col = 0x1234;
    (void)op;
    // What the rows fix: additive wins over translucent, which is then expressed through the draw
    // level. A mirrored object is drawn with scales -1 and 1 whatever its own scale is. On the
    // light layer the forms without depth are used and a tint is ignored. Elsewhere depth mode 2
    // applies, and 1 for tinted pictures.
    const Case cases[] = {
        {"light mirrored additive", kAdd | kMir, kLightLayer, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeAdditiveScaled(x, y, s, l, -kMapPx, kMapPx); }, -2},
        {"light mirrored translucent", kTr | kMir, kLightLayer, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeTranslucentScaled(x, y, s, l, -kMapPx, kMapPx, 12); }, -2},
        {"light mirrored plain", kMir | kTint, kLightLayer, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeAlphaScaled(x, y, s, l, -kMapPx, kMapPx); }, -2},
        {"light additive", kAdd, kLightLayer, 2 * kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeAdditive(x, y, s, l); }, -2},
        {"light translucent", kTr, kLightLayer, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeTranslucent(x, y, s, l, 12); }, -2},
        {"light plain", 0, kLightLayer, kMapPx, [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeAlpha(x, y, s, l); },
         -2},
        {"mirrored additive", kAdd | kMir, 0, 2 * kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) { DrawShapeAdditiveScaledZ(x, y, s, l, -kMapPx, kMapPx, 2, d); },
         -2},
        {"mirrored additive translucent", kAdd | kTr | kMir, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) { DrawShapeAdditiveScaledZ(x, y, s, l, -kMapPx, kMapPx, 2, d); },
         12},
        {"mirrored translucent", kTr | kMir, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) {
             // The 12 is the opacity given to the object in the loop below; the two must stay
             // equal.
             DrawShapeTranslucentScaledZ(x, y, s, l, -kMapPx, kMapPx, 12, 2, d);
         },
         -2},
        {"mirrored tinted", kTint | kMir, 0, 2 * kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) {
             // The object's scale is 2 in this row, yet the mirrored form is expected at -1 and 1.
             // The tint forms take depth mode 1 where the others take 2.
             DrawShapeTintedScaledZ(x, y, s, l, -kMapPx, kMapPx, 0x1234, 1, d);
         },
         -2},
        {"mirrored plain at scale 2", kMir, 0, 2 * kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) { DrawShapeAlphaScaledZ(x, y, s, l, -kMapPx, kMapPx, 2, d); }, -2},
        {"mirrored scenery additive", kAdd | kMir | kScn, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeAdditiveScaled(x, y, s, l, -kMapPx, kMapPx); }, -2},
        {"mirrored scenery translucent", kTr | kMir | kScn, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeTranslucentScaled(x, y, s, l, -kMapPx, kMapPx, 12); }, -2},
        {"mirrored scenery tinted", kTint | kMir | kScn, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeTintedScaled(x, y, s, l, -kMapPx, kMapPx, 0x1234); }, -2},
        {"mirrored scenery plain", kMir | kScn, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeAlphaScaled(x, y, s, l, -kMapPx, kMapPx); }, -2},
        {"additive", kAdd, 0, 2 * kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) { DrawShapeAdditiveZ(x, y, s, l, 2, d); }, -2},
        {"translucent", kTr, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) { DrawShapeTranslucentZ(x, y, s, l, 12, 2, d); }, -2},
        {"tinted", kTint, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) { DrawShapeTintedZ(x, y, s, l, 0x1234, 1, d); }, -2},
        {"tinted at scale 2", kTint, 0, 2 * kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) {
             // Of the rows at scale 2, just the two unmirrored tinted ones pass the scale on to
             // the draw. The additive and plain ones are expected in their unscaled forms.
             DrawShapeTintedScaledZ(x, y, s, l, 2 * kMapPx, 2 * kMapPx, 0x1234, 1, d);
         },
         -2},
        {"tinted scenery at scale 2", kTint | kScn, 0, 2 * kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) {
             // Scenery flags drop the depth test in the other rows, but an unmirrored tinted
             // object keeps it, with depth mode 1, here at scale 2 and in the unscaled row further
             // down.
             DrawShapeTintedScaledZ(x, y, s, l, 2 * kMapPx, 2 * kMapPx, 0x1234, 1, d);
         },
         -2},
        {"plain", 0, 0, 2 * kMapPx, [](int x, int y, ShapeHandle* s, int l, int d) { DrawShapeAlphaZ(x, y, s, l, 2, d); },
         -2},
        {"scenery additive", kAdd | kScn, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeAdditive(x, y, s, l); }, -2},
        {"scenery translucent", kTr | kScn, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeTranslucent(x, y, s, l, 12); }, -2},
        {"scenery tinted", kTint | kScn, 0, kMapPx,
         [](int x, int y, ShapeHandle* s, int l, int d) { DrawShapeTintedZ(x, y, s, l, 0x1234, 1, d); }, -2},
        {"scenery plain", kScn, 0, kMapPx, [](int x, int y, ShapeHandle* s, int l, int) { DrawShapeAlpha(x, y, s, l); }, -2},
    };
    (void)col;
    auto* o = static_cast<CMapObject*>(m.CreateObject(701, 0, 100 * kMapPx, 900 * kMapPx, 0, 0));
    ASSERT_NE(o, nullptr);
    // The static_cast above checks nothing at run time, so the exact class is confirmed before any
    // field of the object is set. The null check has to come before it, as typeid of a null object
    // throws.
    ASSERT_EQ(typeid(*o), typeid(CMapObject));
    ShapeHandle* shape = o->GetCurrentShape();
    ASSERT_NE(shape, nullptr);
    // The spare layer lies above the bands of the layer test, whose highest expected layer is
    // 3964, so a reference never mixes with the object's own commands.
    constexpr int kSpare = 4000;
    for (const Case& c : cases) {
        o->spriteFlags = c.flags;
        o->drawLayer = c.drawLayer;
        o->scaleX = o->scaleY = c.scale;
        // Opacity and tint are set for each row, also where the flags should make the draw ignore
        // them. They must match the literals 12 and 0x1234 in the table.
        o->opacity = 12;
        o->tintColour = 0x1234;
        // The flags take part in choosing the layer, so it is worked out anew for each row.
        const int layer = MapDrawLayer(c.drawLayer, c.flags, stage_->ViewBottom(), 900);
        const int before = g_render.level;
        o->Draw();
        // A row that does not use the level must leave it as it was. The additive translucent row
        // sets it for its draw and has to put it back to -1 afterwards.
        EXPECT_EQ(g_render.level, c.level == -2 ? before : -1) << c.what;
        // The level is recorded with a command, so the reference call needs the same one around
        // it, and -1 again after it.
        if (c.level != -2) SetDrawLevel(c.level);
        // The depth passed is the object's map y in pixels, 900, not its screen row.
        c.ref(100, ScreenY(900), shape, kSpare, 900);
        if (c.level != -2) SetDrawLevel(-1);
        const auto got = Layer(layer);
        // Exactly one command: a row that drew twice, or into a different layer, fails here.
        ASSERT_EQ(got.size(), 1u) << c.what;
        ExpectSameCommand(got[0], GetLayerCommand(kSpare, 0), c.what);
        // Both layers are emptied, so that index 0 means the current row's command in each of
        // them.
        ResetDrawList();
    }
}

// The object under the mouse is drawn once more: half-tinted in the highlight mode (depth mode 1,
// plain for scenery), else additively at draw level 4; never on the light layer.
TEST_F(MapObjects, HighlightPassInBothModes) {
    // Stands in for the links to the running stage: the tests set through it which object is under
    // the mouse, the highlight mode and the view of hidden objects. It is separate from the
    // fixture's stage_, which gives the map and the view.
    world_test::RecordingStage stage;
    auto* o = static_cast<CMapObject*>(m.CreateObject(701, 0, 100 * kMapPx, 900 * kMapPx, 0, 0));
    ASSERT_NE(o, nullptr);
    ShapeHandle* shape = o->GetCurrentShape();
    const int layer = MapDrawLayer(0, 0, stage_->ViewBottom(), 900), y = ScreenY(900);
    constexpr int kSpare = 4000;
    o->Draw();
    EXPECT_EQ(Layer(layer).size(), 1u);  // not under the mouse
    ResetDrawList();
    // The object under the mouse is known by its handle, not by its pointer.
    stage.mouseOver = o->handle;
    struct Case {
        bool mode;
        uint32_t flags;
        std::function<void()> ref;
        int level;
    };
    // The half-tinted pass follows the object's scale of 2, unless it is mirrored, where the
    // scales are -1 and 1 again. The additive pass ignores the scale. With the scenery flag both
    // lose their depth arguments.
    const Case cases[] = {
        {true, 0, [&] { DrawShapeHalfTintScaledZ(100, y, shape, kSpare, 2 * kMapPx, 2 * kMapPx, 0x07E8, 1, 900); }, -1},
        {true, kSpriteDepthScenery, [&] { DrawShapeHalfTintScaled(100, y, shape, kSpare, 2 * kMapPx, 2 * kMapPx, 0x07E8); },
         -1},
        {true, kSpriteMirrored, [&] { DrawShapeHalfTintScaledZ(100, y, shape, kSpare, -kMapPx, kMapPx, 0x07E8, 1, 900); },
         -1},
        {false, 0, [&] { DrawShapeAdditiveZ(100, y, shape, kSpare, 2, 900); }, 4},
        {false, kSpriteMirrored, [&] { DrawShapeAdditiveScaledZ(100, y, shape, kSpare, -kMapPx, kMapPx, 2, 900); }, 4},
        {false, kSpriteDepthScenery, [&] { DrawShapeAdditive(100, y, shape, kSpare); }, 4},
    };
    for (const Case& c : cases) {
        stage.highlightMode = c.mode;
        o->spriteFlags = c.flags;
        o->scaleX = o->scaleY = 2 * kMapPx;
        o->Draw();
        // For the half-tinted rows this is -1, the plain level, and changes nothing. For the
        // additive rows the reference must be recorded at level 4 to match.
        SetDrawLevel(c.level);
        c.ref();
        SetDrawLevel(-1);
        // The layer follows the flags, which may move the object into another band.
        const int l = MapDrawLayer(0, c.flags, stage_->ViewBottom(), 900);
        const auto got = Layer(l);
        // The ordinary draw comes first and the highlight second, so the second command is the one
        // compared.
        ASSERT_EQ(got.size(), 2u) << c.mode << " " << std::hex << c.flags;
        ExpectSameCommand(got[1], GetLayerCommand(kSpare, 0), std::to_string(c.mode) + " " + std::to_string(c.flags));
        ResetDrawList();
    }
    // On the light layer there is no second draw.
    o->spriteFlags = 0;
    o->drawLayer = kLightLayer;
    o->Draw();
    // The mouse is still over the object here, so a single command shows that the layer alone
    // suppresses the highlight.
    EXPECT_EQ(Layer(kLightLayer).size(), 1u);
    ResetDrawList();
    // Hidden-view objects draw only while the proc's view of hidden objects is on.
    o->drawLayer = 0;
    o->spriteFlags = kSpriteHiddenView;
    o->Draw();
    EXPECT_TRUE(Layer(layer).empty());
    stage.showHidden = true;
    o->Draw();
    // Two commands, because the object is still under the mouse and gets its highlight as well.
    EXPECT_EQ(Layer(layer).size(), 2u);
    ResetDrawList();
}

// Shadows: "SHAPE\MONSTER\ABC.SHP" casts "MONSTER\ABs.shp"; a missing one is tried again at the
// next draw; off screen only the shadow is drawn (a house's every frame), and the shadow switch
// of the game window turns them off; lights are added also for objects that are not drawn.
TEST_F(MapObjects, ShadowsAndLights) {
    // Its shadows switch plays the part of the game window's setting further down.
    world_test::RecordingShell shell;
    auto* o = static_cast<CMapObject*>(m.CreateObject(700, 0, 100 * kMapPx, 900 * kMapPx, 0, 0));
    ASSERT_NE(o, nullptr);
    // The shadow's file name is derived from this name, so the rest of the test depends on it.
    ASSERT_STREQ(o->GetCurrentShape()->name, "SHAPE\\MONSTER\\ABC.SHP");
    o->spriteFlags = kSpriteShadow;
    o->Draw();
    EXPECT_TRUE(Layer(kShadowLayer).empty());
    // The pointer stays null after the failed load, which lets the next draw look for the picture
    // again.
    EXPECT_EQ(o->shadowShape, nullptr);
    ResetDrawList();
    // The shadow picture is made only now, between two draws of the same object, so the second
    // draw has to find what the first one missed.
    ASSERT_TRUE(world_test::MakeFixtureShapes(dir_.path(), {{"monster\\ABs", 8, 3, 0x202020, 2, 1}}));
    o->Draw();
    auto shadow = Layer(kShadowLayer);
    ASSERT_EQ(shadow.size(), 1u);
    // The reference draws the shape that the object loaded for itself, at the object's own ground
    // point and in the shadow colour.
    DrawShapeTinted(100, ScreenY(900), o->shadowShape, 4000, kShadowColour);
    ExpectSameCommand(shadow[0], GetLayerCommand(4000, 0), "shadow");
    ResetDrawList();
    // Raised by z, the object's picture moves up but the shadow stays on the ground.
    o->SetPositionXYZ(o->x, o->y, 20 * kMapPx);
    o->Draw();
    ASSERT_EQ(Layer(kShadowLayer).size(), 1u);
    EXPECT_EQ(Layer(kShadowLayer)[0]->y, ScreenY(900));
    // Screen rows grow downwards, so 20 pixels of height take 20 from the row.
    EXPECT_EQ(Layer(MapDrawLayer(0, kSpriteShadow, stage_->ViewBottom(), 900))[0]->y, ScreenY(900) - 20);
    ResetDrawList();
    // Lifted off the screen's top: only the shadow.
    o->SetPositionXYZ(o->x, o->y, 600 * kMapPx);
    o->lightId = 3;
    o->Draw();
    EXPECT_EQ(Layer(kShadowLayer).size(), 1u);
    EXPECT_TRUE(Layer(MapDrawLayer(0, kSpriteShadow, stage_->ViewBottom(), 900)).empty());
    ResetDrawList();
    shell.shadows = false;
    // Back on the ground the object is in view again, so the missing shadow can only come from the
    // switch.
    o->SetPositionXYZ(o->x, o->y, 0);
    o->Draw();
    EXPECT_TRUE(Layer(kShadowLayer).empty());
    ResetDrawList();
    // A house outside draws its shadow every frame, its picture only on screen.
    shell.shadows = true;
    // The house starts 600 pixels up, so its picture is out of view from the first frame.
    auto* house = static_cast<CMapObject*>(m.CreateObject(702, 0, 100 * kMapPx, 900 * kMapPx, 600 * kMapPx, 0));
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(typeid(*house), typeid(CHouseOut));
    house->spriteFlags = kSpriteShadow;
    house->Draw();
    EXPECT_EQ(Layer(kShadowLayer).size(), 1u);
    ResetDrawList();
}

// PlaySound plays positioned only inside the view widened by 200 left and right, 401 below and
// 400 above; the sound layer records what was asked for.
TEST_F(MapObjects, SoundsOnlyNearTheView) {
    auto* o = static_cast<CMapObject*>(m.CreateObject(701, 0, 0, 0, 0, 0));
    ASSERT_NE(o, nullptr);
    // The view is turned into map coordinates, where y grows upwards, so the top is the larger
    // number. With a view origin of 0 and a height of 240, the top is 1024 and the bottom 784.
    const int top = stage_->MapHeight() - stage_->ViewY(), bottom = top - stage_->ViewHeight();
    const int left = stage_->ViewX(), right = left + stage_->ViewWidth();
    struct Case {
        int x, y;
        bool plays;
    };
    // Each side is tried on its last audible pixel and one pixel further out. The distance below
    // is 401 and above 400, so the two are not interchangeable.
    const Case cases[] = {
        {left - 200, bottom, true},  {left - 201, bottom, false}, {right + 200, top, true},
        {right + 201, top, false},   {left, bottom - 401, true},  {left, bottom - 402, false},
        {left, top + 400, true},     {left, top + 401, false},
    };
    for (const Case& c : cases) {
        // Dropping earlier plays makes the count below that of this case alone.
        SoundClearEffectPlays();
        o->SetPositionXYZ(c.x * kMapPx, c.y * kMapPx, 0);
        o->PlaySound("bell", 80);
        // Must stop the test on a mismatch, because the first play is read right after it.
        ASSERT_EQ(SoundRecentEffectPlays().size(), c.plays ? 1u : 0u) << c.x << " " << c.y;
        if (!c.plays) continue;
        const SoundEffectPlay& p = SoundRecentEffectPlays()[0];
        EXPECT_TRUE(p.positioned);
        // The sound layer gets whole map pixels as floats, not the fixed point values that the
        // object holds.
        EXPECT_EQ(p.x, static_cast<float>(c.x));
        EXPECT_EQ(p.y, static_cast<float>(c.y));
        EXPECT_EQ(p.volume, 80);
    }
}

// Floating numbers: 1234 in row 1 draws OBJECT 41..44 at -28, -14, 0, 14; 0 one digit; nine
// digits their last 8; a negative value its magnitude; rows past 2 no digits; a negative style
// the miss picture; bit 30 the backdrop for up to 2 digits or more.
TEST_F(MapObjects, FloatingNumbers) {
    const SharedShapes& shared = GetSharedShapes();
    ASSERT_TRUE(shared.loaded);
    // The last of the thirty digits is looked at to show that the whole range was loaded.
    ASSERT_NE(shared.digits[29].shape, nullptr);
    CHPSprite* n = m.CreateHPSprite(0, 100 * kMapPx, 900 * kMapPx, 0);
    ASSERT_NE(n, nullptr);
    const int layer = MapDrawLayer(0, 0, stage_->ViewBottom(), 900), y = ScreenY(900);
    struct Case {
        int32_t style, value;
        std::vector<int> objects;  // the pictures drawn, backdrop first
        int firstX;
    };
    // Each digit takes 14 pixels and the number is centred on the point at 100. Four digits are 56
    // wide and start at 100 - 28 = 72; nine are cut to 23456789, 112 wide, and start at 44. A
    // backdrop comes first and stays at 100. Style -1 has bit 30 set too, yet gives just the miss
    // picture, so the sign has to be tested before that bit.
    const Case cases[] = {
        {1, 1234, {41, 42, 43, 44}, 100 - 28},
        {0, 0, {30}, 100 - 7},
        {2, 123456789, {52, 53, 54, 55, 56, 57, 58, 59}, 100 - 56},
        {0, -45, {34, 35}, 100 - 14},
        {3, 5, {}, 0},
        {0x40000000, 12, {61, 31, 32}, 100},
        {0x40000000, 123, {62, 31, 32, 33}, 100},
        {0x40000003, 123, {62}, 100},
        {-1, 7, {60}, 100 - 5},
    };
    // Ids from 60 on index the miss picture and the two backdrops, lower ones count from 30 into
    // the digits, so 61 is backdrop 1 and 44 is digit 14.
    auto frameOf = [&](int id) {
        const SharedShape& s = id >= 60 ? shared.backdrops[id - 60] : shared.digits[id - 30];
        return s.shape->frame;
    };
    for (const Case& c : cases) {
        n->style = c.style, n->value = c.value;
        n->Draw();
        const auto got = Layer(layer);
        // For style 3 the expected list is empty, so this also checks that nothing was drawn.
        ASSERT_EQ(got.size(), c.objects.size()) << c.style << " " << c.value;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i]->frame, frameOf(c.objects[i])) << c.value << " " << i;
        if (!got.empty()) {
            EXPECT_EQ(got[0]->x, c.firstX) << c.value;
        }
        // Styles with a backdrop are left out here, since their first command is not a digit. The
        // digits stand 20 pixels above the point.
        if (c.style >= 0 && c.style < 3 && got.size() > 1) {
            EXPECT_EQ(got[1]->x - got[0]->x, 14);
            EXPECT_EQ(got[0]->y, y - 20);
        }
        ResetDrawList();
    }
    // The miss picture stands centred on the point.
    n->style = -1;
    n->Draw();
    ASSERT_EQ(Layer(layer).size(), 1u);
    // The miss picture is 10 x 4. It starts 5 to the left of the point, as its row in the table
    // checks, and is raised by its full height of 4.
    EXPECT_EQ(Layer(layer)[0]->y, y - 4);
    ResetDrawList();
    // Attached to a parent by link flag 1, z capped at 160 pixels.
    CSprite* parent = m.CreateObject(701, 0, 10 * kMapPx, 20 * kMapPx, 5 * kMapPx, 0);
    CHPSprite* child = m.CreateHPSprite(parent->handle, 0, 0, 400 * kMapPx);
    ASSERT_NE(child, nullptr);
    // The child's height is counted from its parent: 400 is cut to 160 and the parent's 5 is
    // added.
    EXPECT_EQ(child->z, 165 * kMapPx);
    ASSERT_EQ(parent->children.size(), 1u);
    EXPECT_EQ(parent->children[0].flags, static_cast<uint32_t>(kLinkMove));
}

// A speech bubble's text: a child with wrap 20, 4 lines, centred both ways, the bubble's layer
// and life; width and height + 4, 0 for an empty text; a chat line with format characters is
// drawn as it stands.
TEST_F(MapObjects, SpeechBubbleAndTexts) {
    auto* b = dynamic_cast<CSpeechBubble*>(m.CreateObject(703, 0, 100 * kMapPx, 900 * kMapPx, 0, 0));
    ASSERT_NE(b, nullptr);
    // The text holds format characters on purpose: if it were used as a format string anywhere,
    // they would be replaced or would read missing arguments. The numbers after the colour are the
    // layer, the offset of 4 and 30 from the bubble, and the life in ticks.
    b->ShowText("50%s%n%d", 0xFF0000, 3000, 4, 30, 50);
    CTextSprite* t = b->Text();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, "50%s%n%d");
    EXPECT_EQ(t->colour, 0xF800);
    // The field is signed, so it is cast before it is compared with a value whose top bit is set.
    EXPECT_EQ(static_cast<uint32_t>(t->background), 0x80000000u);
    EXPECT_EQ(t->font, 1);
    EXPECT_EQ(t->wrapWidth, 20);
    EXPECT_EQ(t->lineLimit, 4);
    EXPECT_EQ(t->centreX, 1);
    EXPECT_EQ(t->centreY, 1);
    EXPECT_EQ(t->mapCoordinates, 1);
    EXPECT_EQ(t->drawLayer, 3000);
    EXPECT_EQ(b->drawLayer, 3000);
    EXPECT_EQ(t->lifeTicks, 50);
    EXPECT_EQ(b->lifeTicks, 50);
    EXPECT_EQ(t->x, 104 * kMapPx);
    EXPECT_EQ(t->y, 930 * kMapPx);
    ASSERT_EQ(b->children.size(), 1u);
    // Only the two low link flags are checked; other bits may be set.
    EXPECT_EQ(b->children[0].flags & 3u, 3u);
    b->SetTextColour(0x00FF00);
    EXPECT_EQ(t->colour, 0x07E0);
    // The same text child is reused, so t stays valid, and its position is worked out again from
    // the bubble: 100 - 2 = 98 and 900 + 6 = 906.
    b->SetBubble(703, "hello", 0x0000FF, -2, 6);
    EXPECT_EQ(t->text, "hello");
    EXPECT_EQ(t->colour, 0x1F);
    EXPECT_EQ(t->x, 98 * kMapPx);
    EXPECT_EQ(t->y, 906 * kMapPx);
    // Measures: + 4, 0 without text.
    EXPECT_EQ(t->GetTextWidth(), [] { return ::GetTextWidth("hello", false); }() + 4);
    EXPECT_GE(t->GetTextHeight(), 4);
    t->SetText("");
    EXPECT_EQ(t->GetTextWidth(), 0);
    EXPECT_EQ(t->GetTextHeight(), 0);
    // An empty text leaves no command at all, not even its background. The bubble is not drawn
    // here, so nothing else could fill layer 3000.
    t->Draw();
    EXPECT_TRUE(Layer(3000).empty());
    // Drawn literally: the same commands as the text drawn plainly (format characters and all).
    CTextSprite* line = m.CreateTextObject(0, 0xFFFF, 0x1234, "50%s%n%d", 0, 10 * kMapPx, 20 * kMapPx, 0);
    ASSERT_NE(line, nullptr);
    // The line and its reference get a layer each, so their commands can be compared pair by pair.
    line->drawLayer = 3001;
    line->backgroundFlag = 1;
    line->Draw();
    const auto drawn = Layer(3001);
    const int old = GetFont();
    // The reference calls use the selected font, so it has to be font 0 like the object's, for the
    // measuring as well as for the drawing.
    SetFont(0);
    // The background is drawn before the text and is 4 pixels larger each way; the text then
    // starts 2 pixels in, at 12, 22. The order matters because the commands are compared by index.
    FillRect(10, 20, ::GetTextWidth("50%s%n%d", false) + 4, GetHalfFontHeight() + 4, 0x1234, 3002);
    ::DrawText("50%s%n%d", 12, 22, 3002, 0xFFFF, 0x7BEF);
    SetFont(old);
    const auto reference = Layer(3002);
    ASSERT_EQ(drawn.size(), reference.size());
    for (size_t i = 0; i < drawn.size(); ++i) ExpectSameCommand(drawn[i], reference[i], "text " + std::to_string(i));
    ResetDrawList();
    // Half-blended background with bit 31.
    line->background = static_cast<int32_t>(0x80001234u);
    line->Draw();
    FillRectHalf(10, 20, ::GetTextWidth("50%s%n%d", false) + 4, GetHalfFontHeight() + 4, 0x1234, 3002);
    // Guards the access to the first command, which is the background.
    ASSERT_FALSE(Layer(3001).empty());
    ExpectSameCommand(Layer(3001)[0], Layer(3002)[0], "half background");
    ResetDrawList();
}

namespace {

// Two font slots for the text measures, in the fixture's folder: slot 2 with half-width cells 6
// and full-width cells 10 (a glyph file, which the full-width part needs to be selected), slot 3
// with half-width cells 9; slot 2 selected. The fonts and Big5 are back to their start after.
class TextMeasureFonts {
public:
    // Everything is configured before CreateFonts, and slot 2 is selected last. The glyph file is
    // named without its folder because the fixture has made that folder the working directory.
    explicit TextMeasureFonts(const std::string& dir) {
        ResetFonts();
        CharSetSelectByName("big5");
        // The file holds 1280 bytes of one filler value; the tests look at widths, not at the
        // glyphs.
        testing_support::WriteFile(dir + "/full10.fnt", std::string(64 * 20, '\x7F'));
        SetFontFile(2, kFontPartFull, "full10.fnt");
        SetFontKind(2, kFontPartFull, kFontKindRaw);
        SetFontMetrics(2, kFontPartFull, 10, 10, 0, 0);
        SetHalf(2, 6);
        SetHalf(3, 9);
        // A constructor cannot use the fatal assertions, which return a value-less result, so the
        // outcome is kept for the test to check.
        ok = CreateFonts() == 1;
        SetFont(2);
    }
    // Runs also when an assertion leaves the test early, so the Latin-1 selection of the last step
    // does not leak into later tests.
    ~TextMeasureFonts() {
        ResetFonts();
        CharSetSelectByName("big5");
    }
    // Half-width cells need no glyph file: with the kind set to none, the metrics alone give the
    // width. One step of the test calls this again while the fonts are in use.
    static void SetHalf(int slot, int width) {
        SetFontKind(slot, kFontPartHalf, kFontKindNone);
        SetFontMetrics(slot, kFontPartHalf, width, 12, 0, 0);
    }
    bool ok = false;
};

}  // namespace

// A text's background has the width of the text as drawn now, frame after frame: measured again
// when the text (through SetText or written directly), the font slot, that slot's cells or the
// character set change, and not otherwise.
TEST_F(MapObjects, TextBackgroundFollowsTheTextFontAndCharacterSet) {
    TextMeasureFonts fonts(dir_.path());
    ASSERT_TRUE(fonts.ok);
    CTextSprite* t = m.CreateTextObject(2, 0xFFFF, 0x1234, "hello", 0, 10 * kMapPx, 20 * kMapPx, 0);
    ASSERT_NE(t, nullptr);
    t->drawLayer = 3001;
    t->backgroundFlag = 1;
    struct Step {
        const char* what;
        std::function<void()> change;
        int width;  // of the background: the text's width + 4
    };
    // The steps build on one another. "hi" is 2 * 6 + 4 = 16 wide in slot 2, 22 in slot 3 with
    // cells of 9, and 18 once those cells are 7. The two bytes A4 A4 are one full-width Big5
    // character, 10 + 4 = 14, but two half-width ones when read as Latin-1, 16 again.
    const Step steps[] = {
        {"first frame", [] {}, 5 * 6 + 4},
        {"same text again", [] {}, 5 * 6 + 4},
        {"SetText", [&] { t->SetText("hello world"); }, 11 * 6 + 4},
        {"text written directly", [&] { t->text = "hi"; }, 2 * 6 + 4},
        {"font slot", [&] { t->font = 3; }, 2 * 9 + 4},
        {"the slot's cells", [] { TextMeasureFonts::SetHalf(3, 7); }, 2 * 7 + 4},
        {"a Big5 character", [&] { t->font = 2, t->text = "\xA4\xA4"; }, 10 + 4},
        {"read as Latin-1", [] { CharSetSelectByName("latin1"); }, 2 * 6 + 4},
    };
    for (const Step& step : steps) {
        step.change();
        // Clears the previous step's frame, so the first command belongs to the draw that follows.
        ResetDrawList();
        t->Draw();
        const auto drawn = Layer(3001);
        ASSERT_FALSE(drawn.empty()) << step.what;
        // The background is the first command, and its clip rectangle gives the width that was
        // really filled.
        EXPECT_EQ(drawn[0]->clipRight - drawn[0]->clipLeft, step.width) << step.what;
        EXPECT_EQ(t->GetTextWidth(), step.width) << step.what;
        // The steps that use slot 3 are the telling ones, as the draw must then switch fonts and
        // switch back.
        EXPECT_EQ(GetFont(), 2) << step.what;  // the font selected before is selected again
    }
    ResetDrawList();
}

// Placed objects: each entry with a definition becomes a map object with the entry's flags,
// facing, layer mode, space and light; entries without a definition make nothing.
TEST_F(MapObjects, MapEntriesBecomeMapObjects) {
    std::vector<MapEntry> entries(3);
    entries[0].objectId = 701, entries[0].x = 40, entries[0].y = 300, entries[0].flags = 2 | 4;
    entries[0].facing = 64, entries[0].layerMode = 1, entries[0].space = 0, entries[0].lightId = 5;
    // No definition has this id, so the entry is passed over and the one after it must still be
    // placed.
    entries[1].objectId = 4242;
    entries[2].objectId = 700, entries[2].x = 7, entries[2].y = 9, entries[2].z = 3, entries[2].flags = 1;
    entries[2].layerMode = 7, entries[2].space = 1;
    // The result counts the objects made, not the entries read.
    ASSERT_EQ(PlaceMapEntries(m, entries), 2);
    std::vector<CMapObject*> made;
    // A handle is the slot number with a serial in the upper 16 bits: slot 3 with serial 2 is
    // 0x20003. The test does not know the serials, so it tries the first seven for each slot. A
    // handle without an object gives null, which the dynamic_cast passes through.
    for (int s = 1; s <= m.HighestSlot(); ++s)
        for (uint32_t serial = 1; serial < 8; ++serial)
            if (auto* o = dynamic_cast<CMapObject*>(m.GetObject(static_cast<ObjectHandle>(s) | serial << 16))) made.push_back(o);
    ASSERT_EQ(made.size(), 2u);
    // The order of the slots is not relied on; the pair is put in a fixed order by object id.
    if (made[0]->objectId != 701) std::swap(made[0], made[1]);
    EXPECT_EQ(made[0]->drawLayer, kLightLayer);
    EXPECT_EQ(made[0]->layerValue, -1);
    EXPECT_EQ(made[0]->lightId, 5);
    // Facing is fixed point like the positions, with the whole part in the upper 16 bits.
    EXPECT_EQ(made[0]->facing, 64 << 16);
    EXPECT_NE(made[0]->spriteFlags & kSpriteMirrored, 0u);
    EXPECT_EQ(made[0]->x, 40 * kMapPx);
    EXPECT_EQ(made[0]->y, 300 * kMapPx);
    // The entry's layer mode 7 stands for layer 6, as in the table at the end of this test.
    EXPECT_EQ(made[1]->drawLayer, 6);
    // The entry in space 1 gets layer value 0, while the one in space 0 got -1.
    EXPECT_EQ(made[1]->layerValue, 0);
    EXPECT_EQ(made[1]->z, 3 * kMapPx);
    EXPECT_EQ(made[1]->spriteFlags & kSpriteShadow, 0u);
    const uint8_t modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 255};
    const int32_t layers[] = {0, 3964, 2072, 5, 4, 3, 2, 6, 0, 0};
    // Modes 8 and 255 lie past the last one with a layer and give 0, as mode 0 does. The mode is
    // printed as an int because a uint8_t would come out as a character.
    for (size_t i = 0; i < sizeof modes; ++i) EXPECT_EQ(PlacedLayerOfMode(modes[i]), layers[i]) << int{modes[i]};
}

// Definitions with the sign bit in their class code mark points and create no object.
TEST_F(MapObjects, SignBitDefinitionsMarkPointsOnly) {
    struct Case {
        int32_t objectId;
        PlacedEntry::Kind kind;
    };
    // The three sign-bit codes are 0x80000202, 0x80000104 and 0x80000005, in that order. An
    // unknown id and an ordinary object are there for contrast.
    const Case cases[] = {{704, PlacedEntry::kNpcPoint}, {705, PlacedEntry::kMatPoint}, {706, PlacedEntry::kMarker},
                          {4242, PlacedEntry::kNoDefinition}, {700, PlacedEntry::kObject}};
    for (const Case& c : cases) {
        MapEntry e;
        e.objectId = c.objectId, e.x = 64, e.y = 96;
        PlacedEntry placed = PlaceMapEntry(m, e);
        EXPECT_EQ(placed.kind, c.kind) << c.objectId;
        // The object pointer is set exactly when the kind is kObject, so callers may test either
        // of them.
        EXPECT_EQ(placed.object != nullptr, c.kind == PlacedEntry::kObject) << c.objectId;
    }
    std::vector<MapEntry> entries(3);
    entries[0].objectId = 704, entries[1].objectId = 705, entries[2].objectId = 701;
    // The two points are not counted, so the one object is 701.
    EXPECT_EQ(PlaceMapEntries(m, entries), 1);
}

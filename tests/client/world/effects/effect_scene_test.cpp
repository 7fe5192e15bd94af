// Effects and spells in the world test scene: the demo's effect objects (content/demo: a spark in 8
// directions, an aura in 16, a missile in 32 with its burst, a translucent mist and a glow with a
// light) over the town as a golden picture, a spell stopped by a wall bursting once and going,
// and the effects the town's map places playing their animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/world/effects/effect_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/world/scene/world_scene.h"

namespace {

using world_test::WorldScene;

constexpr int kFxSpark = 6601, kFxAura = 6602, kFxMissile = 6603, kFxMist = 6604, kFxGlow = 6605;
constexpr int kFxCameraX = 600, kFxCameraY = 450;
constexpr int32_t kFxPx = 65536;

std::vector<std::string> FxPictures() {
    std::vector<std::string> names;
    const struct {
        const char* stem;
        int frames;
    } stems[] = {{"FXSPARK", 8}, {"FXSPARKB", 8}, {"FXAURA", 16}, {"FXAURAB", 16},
                 {"FXBOLT", 32}, {"FXBOOM", 4},   {"FXMIST", 2},  {"FXGLOW", 3}};
    for (const auto& s : stems)
        for (int i = 0; i < s.frames; ++i) names.push_back(s.stem + std::to_string(i));
    return names;
}

class EffectSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HavePythonModule("PIL")) GTEST_SKIP() << "python3 with PIL missing";
        ASSERT_TRUE(scene.Build());
        ASSERT_TRUE(scene.LoadStage(1));
        ASSERT_TRUE(scene.LoadDemoObjects(FxPictures()));
    }
    CEffectObject* Effect(int objectId, int mapX, int mapY, int facing) {
        auto* e = dynamic_cast<CEffectObject*>(scene.sprites().CreateObject(objectId, 0, mapX * kFxPx, mapY * kFxPx, 0, 0));
        if (e) e->SetDirection(facing << 16);
        return e;
    }
    // A missile flying from a map point along a facing at `speed` pixels a step (no target: the
    // homing start only sets the velocity).
    CMagicObject* Missile(int mapX, int mapY, int facing, int speed) {
        auto* s = dynamic_cast<CMagicObject*>(Effect(kFxMissile, mapX, mapY, facing));
        if (s) s->StartHoming(16, 8, speed * kFxPx, 10, facing << 16, 0);
        return s;
    }
    // Ticks until the spell is stopped by a wall (at most `limit` ticks); the ticks taken, or -1.
    int TicksUntilStopped(CMagicObject* s, int limit) {
        for (int t = 1; t <= limit; ++t) {
            scene.Tick();
            if (s->stopped) return t;
        }
        return -1;
    }
    WorldScene scene;
};

// Sparks facing right (frame 2 of 8 mirrored) and up, an aura facing the viewer, the translucent
// mist, the glow lighting the dimmed town, a missile in flight at 45 degrees and a second one
// bursting at a blocked cell.
TEST_F(EffectSceneTest, EffectsAndSpellsOverTheTown) {
    CSpriteManager& m = scene.sprites();
    m.ambientLevel = 96;
    ASSERT_NE(Effect(kFxSpark, 540, 470, 0), nullptr);
    ASSERT_NE(Effect(kFxSpark, 580, 470, 64), nullptr);
    ASSERT_NE(Effect(kFxAura, 640, 430, 192), nullptr);
    ASSERT_NE(Effect(kFxMist, 520, 410, 0), nullptr);
    CEffectObject* glow = Effect(kFxGlow, 700, 480, 0);
    ASSERT_NE(glow, nullptr);
    glow->lightId = 3;
    // The wall: cell (20, 12) (map x 640..671, y 384..415) blocks.
    scene.stage().SetCellFlags(20, 12, 1, 0);
    CMagicObject* bursting = Missile(600, 400, 0, 4);
    CMagicObject* flying = Missile(480, 380, 32, 2);
    ASSERT_TRUE(bursting && flying);
    const int stoppedAfter = TicksUntilStopped(bursting, 40);
    ASSERT_GT(stoppedAfter, 0);
    EXPECT_EQ(scene.stage().PixelToCell(bursting->x), 19) << "the step into the blocked cell is undone";
    EXPECT_STREQ(bursting->actionName, "Bomb");
    scene.Tick(4);
    EXPECT_FALSE(flying->stopped);
    const std::vector<uint16_t> frame = scene.Frame(kFxCameraX, kFxCameraY);
    EXPECT_TRUE(scene.MatchesGoldenPart("scene-town-effects", frame, scene.ScreenX(480), scene.ScreenY(536), 256, 176));
}

// A spell that runs into a wall bursts once ("Bomb" started one time, never again while its burst
// plays) and is removed by the burst's last frame; the sprite manager deletes it after the pass.
TEST_F(EffectSceneTest, AStoppedSpellBurstsOnceAndGoes) {
    scene.stage().SetCellFlags(20, 12, 1, 0);
    CMagicObject* s = Missile(600, 400, 0, 4);
    ASSERT_NE(s, nullptr);
    const ObjectHandle h = s->handle;
    ASSERT_GT(TicksUntilStopped(s, 40), 0);
    ASSERT_STREQ(s->actionName, "Bomb");
    int bursts = 0, ticks = 0;
    const ThingFrameEntry* last = s->currentFrame;
    while (scene.sprites().GetObject(h) && ticks < 60) {
        if (s->currentFrame != last && s->currentFrame && s->currentFrame->position == 0) ++bursts;
        last = s->currentFrame;
        scene.Tick();
        ++ticks;
    }
    EXPECT_EQ(scene.sprites().GetObject(h), nullptr) << "removed after its burst";
    EXPECT_EQ(bursts, 0) << "the burst never starts over";
    EXPECT_LE(ticks, 13);
}

// The town's map places the demo's effects: a spark facing right, an aura, the mist and the glow
// with the map's light; their animations play (the aura's second picture after 8 ticks).
TEST_F(EffectSceneTest, TheTownPlacesPlayingEffects) {
    ASSERT_GT(scene.PlaceEntries(), 20);
    auto placed = [&](int objectId) -> CEffectObject* {
        for (CRoomCell* c = scene.sprites().drawList.head; c; c = c->drawLinks.next) {
            auto* o = static_cast<CSprite*>(c);
            if (o->objectId == objectId) return dynamic_cast<CEffectObject*>(o);
        }
        return nullptr;
    };
    CEffectObject* spark = placed(kFxSpark);
    CEffectObject* aura = placed(kFxAura);
    CEffectObject* mist = placed(kFxMist);
    CEffectObject* glow = placed(kFxGlow);
    ASSERT_TRUE(spark && aura && mist && glow);
    EXPECT_EQ(spark->facing, 0);
    EXPECT_EQ(aura->facing, 192 << 16);
    EXPECT_EQ(glow->lightId, 3);
    EXPECT_NE(mist->spriteFlags & kSpriteTranslucent, 0u);
    scene.Frame(spark->x >> 16, spark->y >> 16);
    EXPECT_EQ(spark->mirrorSign, -1) << "facing 0 with 8 directions: frame 2 mirrored";
    ShapeHandle* first = aura->GetDirectionShape();
    ASSERT_NE(first, nullptr);
    scene.Tick(9);
    EXPECT_NE(aura->GetDirectionShape(), first);
    scene.Tick(8);
    EXPECT_EQ(aura->GetDirectionShape(), first) << "the animation loops";
}

}  // namespace

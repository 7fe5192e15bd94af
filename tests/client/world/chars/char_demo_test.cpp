// The demo game folder's characters as the character screens make them: the figure OBJECT 999
// dressed with the fixed looks, both sexes, standing, riding and in the robot pose, drawn through
// the demo's archives (pictures, definitions and the drawing order of its chardef.xml); and the
// town's slime (OBJECT 5101), which the pointer picks wherever it is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/data/loader/game_folder.h"
#include "client/data/tables/chardef.h"
#include "client/world/chardef/char_def.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/config/ini_store.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/client/world/fixtures/golden.h"
#include "tests/support/test_support.h"

namespace {

std::string DemoGameFolder() { return std::string(VEYRUN_BINARY_DIR) + "/demo/game"; }

class DemoCharacters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(DemoGameFolder() + "/data2.pak")) << "build the demo target";
        cd_ = std::make_unique<testing_support::ScopedChdir>(DemoGameFolder());
        EngineInit();
        PakInit();
        ASSERT_GT(MountGameArchives(), 0);
        ASSERT_EQ(StartRenderer(), 1);
        g_render.frameSkip = g_render.flushSuppress = false;
        SetScreenSize(320, 240);
        SetClipRect(0, 0, 320, 240);
        InitShapeSystem("shape");
        SetNullShapeName("nullshp.shp");
        ASSERT_GE(LoadThingsFile("setting\\objects.def"), 0);
        LoadCharDefTables(kCharDefFilePath);
        ResetCharDef();
        ASSERT_TRUE(LoadCharDef());
        ResetCharObjectCaches();
        ResetSharedShapes();
        stage_ = std::make_unique<CStage>();
        stage_->CreateEmpty(320, 240);
        ASSERT_TRUE(m_.Init());
        ResetDrawList();
    }
    void TearDown() override {
        m_.DeleteAll();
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
        ShutdownRenderer();
        PakUnmountAllPaks();
        PakShutdown();
        EngineShutdown();
        cd_.reset();
    }
    // A figure of the character screens at screen point (x, feet y).
    CCharObject* Figure(int x, int y, uint8_t sex, uint8_t hair, const CharLook& look, uint16_t ride, int facing) {
        const int mapY = stage_->MapHeight() - 1 - (y - stage_->VerticalOffset());
        auto* c = dynamic_cast<CCharObject*>(m_.CreateObject(999, 0, x << 16, mapY << 16, 0, 0));
        if (!c) return nullptr;
        c->drawLayer = 3999;
        c->SetLookBytes({sex, hair, 0, 0, 0});
        c->EnableDollLayers(true);
        c->SetLook(look);
        c->rideId = ride;
        c->RebuildLook(CCharObject::kRebuildAll);
        c->SetDirection(facing << 16);
        return c;
    }

    std::unique_ptr<testing_support::ScopedChdir> cd_;
    std::unique_ptr<CStage> stage_;
    CSpriteManager m_;
};

TEST_F(DemoCharacters, FiguresDrawDressed) {
    world_test::RecordingShell shell;
    CharLook sword = GetDefaultLookA();
    sword.SetSlot(2, 22001, 0);
    const CharLook plain = CharLook::MakeBodyOnly(20264);
    struct Row {
        uint16_t ride;
        int y;
    };
    for (const Row& r : {Row{0, 88}, Row{1, 166}, Row{2, 236}}) {
        int x = 22;
        for (int facing : {192, 160, 128, 96, 64}) {
            ASSERT_NE(Figure(x, r.y, 0, static_cast<uint8_t>(facing / 32), GetDefaultLookA(), r.ride, facing), nullptr);
            x += 34;
        }
        ASSERT_NE(Figure(x, r.y, 1, 1, GetDefaultLookB(), r.ride, 224), nullptr);
        ASSERT_NE(Figure(x + 34, r.y, 1, 4, sword, r.ride, 0), nullptr);
        ASSERT_NE(Figure(x + 68, r.y, 0, 6, plain, r.ride, 200), nullptr);
    }
    for (int frame = 0; frame < 2; ++frame) {
        ResetDrawList();
        m_.DrawAll();
    }
    std::vector<uint16_t> pixels(320 * 240, 0);
    RenderToBuffer(pixels.data(), 320 * 2);
    EXPECT_TRUE(world_test::MatchesGolden("char-demo-figures", pixels, 320, 240));
}

// The slime as the town shows it: every pixel the renderer draws of it picks it under the pointer
// (the click that attacks it), in both frames of its idle action; beside it nothing is picked, and
// once it lies dead it is no longer picked.
TEST_F(DemoCharacters, TheSlimeIsPickedWhereverItIsDrawn) {
    world_test::RecordingShell shell;
    auto render = [&] {
        ResetDrawList();
        m_.DrawAll();
        std::vector<uint16_t> pixels(320 * 240, 0);
        RenderToBuffer(pixels.data(), 320 * 2);
        return pixels;
    };
    const std::vector<uint16_t> empty = render();
    constexpr int kFootX = 160, kFootY = 150;
    auto mapY = [&](int screenY) { return stage_->MapHeight() - 1 - (screenY - stage_->VerticalOffset()); };
    auto* slime = dynamic_cast<CCharObject*>(m_.CreateObject(5101, 0, kFootX << 16, mapY(kFootY) << 16, 0, 0));
    ASSERT_NE(slime, nullptr);
    slime->drawLayer = 3999;
    for (int frame = 0; frame < 2; ++frame) {
        slime->SetActionFrame(frame);
        const std::vector<uint16_t> drawn = render();
        int covered = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                if (drawn[size_t(y * 320 + x)] == empty[size_t(y * 320 + x)]) continue;
                ++covered;
                EXPECT_EQ(m_.PickAt(x, mapY(y)), slime) << "frame " << frame << " at screen " << x << "," << y;
            }
        EXPECT_GT(covered, 200) << "the slime is drawn";
    }
    struct Beside {
        int dx, dy;
    };
    for (const Beside b : {Beside{-40, -10}, Beside{40, -10}, Beside{0, -60}, Beside{0, 12}})
        EXPECT_EQ(m_.PickAt(kFootX + b.dx, mapY(kFootY + b.dy)), nullptr) << b.dx << "," << b.dy;
    slime->PlayDead(true);
    EXPECT_EQ(m_.PickAt(kFootX, mapY(kFootY - 10)), nullptr) << "a dead monster leaves the pick list";
}

}  // namespace

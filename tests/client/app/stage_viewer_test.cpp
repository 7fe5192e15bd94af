// The map viewer on the demo content, headless: "-viewstage 1" with the Debug setting enters the
// viewer, which loads the town, draws frames, moves its camera with the arrow keys and ends on
// Escape; without Debug the option is ignored; a stage id without a record falls back to the
// normal start.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/pre_game_procs.h"
#include "client/app/viewer/stage_viewer.h"
#include "client/world/map/stage.h"
#include "client/world/path/check_path.h"
#include "engine/core/clock.h"
#include "tests/client/app/app_test_support.h"
#include "client/world/objects/room.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"

namespace {

class StageViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        SetMaxFrameSize(1280, 720);
        RegisterPreGameProcs();
        RegisterStageViewer();
        SetClockSource(&clock_);
        client_ = std::make_unique<app_test::InProcessClient>(game_.path());
        wnd_ = client_->wnd.get();
    }
    void TearDown() override {
        client_.reset();
        SetClockSource(nullptr);
        RegisterProcFactory(kProcLogo, nullptr);
        RegisterProcFactory(kProcLoading, nullptr);
        RegisterProcFactory(kProcViewStage, nullptr);
        SetViewStageId(0);
        SetMaxFrameSize(0, 0);
    }
    void Start(bool debug, std::vector<std::string> args) {
        wnd_->debug_ = debug ? 1 : 0;
        args.insert(args.begin(), "veyrun");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        wnd_->ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(client_->Start()) << GetDxErrorText();
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock_.Advance(17);
            wnd_->Update();
            wnd_->Render();
        }
    }
    void Key(SDL_Scancode code, bool down) { app_test::SendKeyEvent(wnd_, code, down); }
    CStageViewerProc* Viewer() const { return dynamic_cast<CStageViewerProc*>(wnd_->procManager_->proc()); }

    ManualClock clock_{100000};
    app_test::DemoCopy game_;
    std::unique_ptr<app_test::InProcessClient> client_;
    CGameWnd* wnd_ = nullptr;
};

TEST_F(StageViewerTest, LoadsTheTownDrawsAndScrollsWithTheArrowKeysUntilEscape) {
    Start(true, {"-viewstage", "1"});
    ASSERT_EQ(wnd_->procManager_->kind(), kProcViewStage);
    CStageViewerProc* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->Loaded());
    ASSERT_NE(viewer->stage(), nullptr);
    EXPECT_EQ(viewer->stage()->StageId(), 1);
    EXPECT_EQ(viewer->stage()->Columns(), 40);
    EXPECT_EQ(CurrentCheckPath(), static_cast<ICheckPath*>(viewer->stage()));
    EXPECT_EQ(RoomManager().mapWidth, 40);
    Tick();
    EXPECT_GT(viewer->FramesDrawn(), 0);
    // The town's placed entries stand on it: its trees, rocks, houses, lamp posts and flowers.
    int scenery = 0;
    for (CRoomCell* c = wnd_->spriteManager_->drawList.head; c; c = c->drawLinks.next) {
        const int32_t id = static_cast<CSprite*>(c)->objectId;
        scenery += id >= 6201 && id <= 6205;
    }
    EXPECT_GE(scenery, 10);
    const int x0 = viewer->CameraX(), y0 = viewer->CameraY();
    Key(SDL_SCANCODE_RIGHT, true);
    Tick(3);
    Key(SDL_SCANCODE_RIGHT, false);
    Tick();
    EXPECT_EQ(viewer->CameraX(), x0 + 3 * kViewerScrollStep);
    EXPECT_EQ(viewer->CameraY(), y0);
    Key(SDL_SCANCODE_UP, true);
    Tick(2);
    Key(SDL_SCANCODE_UP, false);
    Key(SDL_SCANCODE_LEFT, true);
    Tick();
    Key(SDL_SCANCODE_LEFT, false);
    Tick();
    EXPECT_EQ(viewer->CameraX(), x0 + 2 * kViewerScrollStep);
    EXPECT_EQ(viewer->CameraY(), y0 + 2 * kViewerScrollStep);  // up raises the map y
    EXPECT_FALSE(wnd_->quit());
    Key(SDL_SCANCODE_ESCAPE, true);
    Tick();
    // The close request comes back as the window's close event.
    SDL_Event e;
    while (SDL_PollEvent(&e)) wnd_->WindowProc(e);
    EXPECT_TRUE(wnd_->quit());
}

TEST_F(StageViewerTest, WithoutDebugTheOptionIsIgnored) {
    Start(false, {"-viewstage", "1"});
    EXPECT_EQ(wnd_->procManager_->kind(), kProcLogo);
}

TEST_F(StageViewerTest, AStageThatDoesNotLoadFallsBackToTheNormalStart) {
    Start(true, {"-viewstage", "999"});
    ASSERT_NE(Viewer(), nullptr);
    EXPECT_FALSE(Viewer()->Loaded());
    Tick();
    EXPECT_EQ(wnd_->procManager_->kind(), kProcLogo);
    EXPECT_EQ(CurrentCheckPath(), nullptr);
}

}  // namespace

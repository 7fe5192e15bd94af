// The map viewer on the demo content, headless: "-viewstage 1" with the Debug setting enters the
// viewer, which loads the town, draws frames, moves its camera with the arrow keys and ends on
// Escape, and walks its character to a clicked point; without Debug the option is ignored; a stage id without a record falls back to the
// normal start.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/pre_game_procs.h"
#include "client/app/viewer/stage_viewer.h"
#include "client/world/chars/char_object.h"
#include "platform/input/dxinput.h"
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
        SetViewCharsFile(nullptr);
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

// The town in full daylight, the camera on the map's start point with the character standing
// there; VEYRUN_VIEW_LIGHT asks for another light level (a night's 64).
TEST_F(StageViewerTest, StartsInDaylightAtTheStartPointUnlessAnotherLightIsAsked) {
    struct Case {
        const char* level;  // VEYRUN_VIEW_LIGHT, null: unset
        int light;
    } cases[] = {{nullptr, 255}, {"64", 64}, {"300", 255}, {"dark", 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level ? c.level : "unset");
        if (c.level) setenv("VEYRUN_VIEW_LIGHT", c.level, 1);
        else unsetenv("VEYRUN_VIEW_LIGHT");
        client_.reset();  // one client at a time
        client_ = std::make_unique<app_test::InProcessClient>(game_.path());
        wnd_ = client_->wnd.get();
        Start(true, {"-viewstage", "1"});
        unsetenv("VEYRUN_VIEW_LIGHT");
        CStageViewerProc* viewer = Viewer();
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(viewer->Loaded());
        EXPECT_EQ(wnd_->spriteManager_->ambientLevel, c.light);
        // One of the start group's points, which lie within two cells of each other.
        int x = 0, y = 0;
        ASSERT_TRUE(GetStageSpawnPoint(1, 1, &x, &y));
        EXPECT_NEAR(viewer->CameraX(), x, 64);
        EXPECT_NEAR(viewer->CameraY(), y, 64);
        ASSERT_NE(viewer->Walker(), nullptr);
        EXPECT_TRUE(wnd_->spriteManager_->IsLayerVisible(viewer->Walker()->layerValue)) << "the character shows";
        const int cell = viewer->stage()->CellSize();
        EXPECT_LE(std::abs((viewer->Walker()->x >> 16) / cell - x / cell), 2);
        EXPECT_LE(std::abs((viewer->Walker()->y >> 16) / cell - y / cell), 2);
    }
}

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

TEST_F(StageViewerTest, ALeftClickWalksThePlacedCharacterAlongWalkableCells) {
    Start(true, {"-viewstage", "1"});
    CStageViewerProc* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->Loaded());
    Tick();
    CCharObject* walker = viewer->Walker();
    ASSERT_NE(walker, nullptr);
    CStage* stage = viewer->stage();
    const int c = stage->CellSize();
    const MapView v = stage->View();
    // A window point a few cells right of and below the character.
    const int sx = (walker->x >> 16) - v.viewX + 4 * c, sy = v.mapHeight - (walker->y >> 16) - v.viewY - 1 + v.verticalOffset + 3 * c;
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = sx, e.button.y = sy;
        wnd_->WindowProc(e);
        Tick();
    }
    // The event's window point as the frame's point (the window may be scaled).
    int mx = 0, my = 0;
    GetMousePos(&mx, &my);
    const int goalX = mx + v.viewX, goalY = v.mapHeight - v.viewY - 1 + v.verticalOffset - my;
    EXPECT_GT(goalX, walker->x >> 16);
    EXPECT_NE(walker->moveSpeed, 0);
    EXPECT_STREQ(walker->actionName, "Run");
    for (int i = 0; i < 600 && walker->moveSpeed != 0; ++i) {
        Tick();
        const int col = (walker->x >> 16) / c, row = (walker->y >> 16) / c;
        ASSERT_EQ(stage->IsCellFree(col, row, 1, 3, 0), 1) << col << "," << row << " tick " << i;
    }
    ASSERT_EQ(walker->moveSpeed, 0);
    EXPECT_STREQ(walker->actionName, "Wait");
    const int col = (walker->x >> 16) / c, row = (walker->y >> 16) / c;
    if (stage->IsCellFree(goalX / c, goalY / c, 1, 3, 0) == 1) {
        EXPECT_EQ(col, goalX / c);
        EXPECT_EQ(row, goalY / c);
    } else {
        EXPECT_LE(std::abs(col - goalX / c), 10);
        EXPECT_LE(std::abs(row - goalY / c), 10);
    }
}

TEST_F(StageViewerTest, PlacesTheDressedCharactersOfItsCharactersFile) {
    Start(true, {"-viewstage", "1", "setting\\viewchars.txt"});
    CStageViewerProc* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->Loaded());
    EXPECT_EQ(viewer->CharactersPlaced(), 5);
    Tick(2);
    int dressed = 0;
    for (CRoomCell* c = wnd_->spriteManager_->drawList.head; c; c = c->drawLinks.next)
        if (auto* ch = dynamic_cast<CCharObject*>(static_cast<CSprite*>(c))) dressed += ch->dollLayers();
    EXPECT_GE(dressed, 5);
}

TEST_F(StageViewerTest, WithoutDebugTheOptionIsIgnored) {
    Start(false, {"-viewstage", "1"});
    EXPECT_EQ(wnd_->procManager_->kind(), kProcLogo);
}

TEST_F(StageViewerTest, AStageThatDoesNotLoadFallsBackToTheNormalStart) {
    Start(true, {"-viewstage", "4321"});  // no such stage (999 is the test stage's map)
    ASSERT_NE(Viewer(), nullptr);
    EXPECT_FALSE(Viewer()->Loaded());
    Tick();
    EXPECT_EQ(wnd_->procManager_->kind(), kProcLogo);
    EXPECT_EQ(CurrentCheckPath(), nullptr);
}

}  // namespace

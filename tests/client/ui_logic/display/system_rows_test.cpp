// The "system" library under SDL's dummy video driver: the resolution change and every
// rectangle that follows the screen, the layouts of the size obtained and of the size asked for,
// a failed change, the screen switch, the volumes and the resolution list.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/display/system_rows.h"
#include "gfx/render/render_state.h"
#include "platform/sound/dxsound.h"
#include "platform/video/dxvideo.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

using window_logic_test::WindowLogicHarness;

namespace {

// Each layout request made through the loader hook becomes one "current | requested" string here,
// so a single comparison checks the number of requests, their order and both paths. The list lives
// outside the fixture because the recorder is a free function with no context argument; SetUp
// empties it before each test.
std::vector<std::string> g_resolutionLayouts;
// Either path may be null. It is replaced by "(none)" because building a std::string from a null
// pointer is undefined.
void RecordResolutionLayouts(const char* current, const char* requested) {
    g_resolutionLayouts.push_back(std::string(current ? current : "(none)") + " | " + (requested ? requested : "(none)"));
}

class SystemRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_resolutionLayouts.clear();
        SetResolutionLayoutLoader(&RecordResolutionLayouts);
        // Stands in for the script function that hears of a refused screen switch; the counter
        // lets a test tell one call from none.
        ASSERT_TRUE(h.Run("reset_calls = 0 function ResetFullScreenType() reset_calls = reset_calls + 1 end"));
    }
    // The hook, the video layer and the size limits outlive a test, so they are put back here,
    // while the fixture's members still exist.
    void TearDown() override {
        SetResolutionLayoutLoader(nullptr);
        VideoShutdown();
        SetMaxFrameSize(1280, 720);
        SetUsableAreaOverride(0, 0);
    }
    // The game window with its SDL window and the video layer at width x height in a window, on a
    // desktop that holds every listed size.
    void StartVideo(CGameWnd& game, int width, int height) {
        ASSERT_TRUE(game.RegisterGameWindow(nullptr, "veyrun", "veyrun", nullptr, 0)) << SDL_GetError();
        // The limits are raised before the video starts and stay raised until TearDown, so later
        // changes in the same test run under them too.
        SetMaxFrameSize(3840, 2160);
        SetUsableAreaOverride(3840, 2160);
        ASSERT_TRUE(VideoStart(game.window(), width, height, 16, false, false));
        // The rectangle is left, top, right, bottom. With the origin at 0, elements 2 and 3 are
        // also the width and height, which the tests rely on.
        game.screenRect_[0] = game.screenRect_[1] = 0;
        game.screenRect_[2] = width, game.screenRect_[3] = height;
    }
    static std::array<int, 4> Rect(const WndRect& r) { return {r.left, r.top, r.right, r.bottom}; }

    // Members are built in this order and destroyed in reverse: the dummy driver and the temporary
    // working directory are in place before the harness starts and remain until it is gone.
    testing_support::ScopedEnv videoDriver{"SDL_VIDEODRIVER", "dummy"};
    testing_support::TempDir dir;
    testing_support::ScopedChdir cwd{dir.path()};
    WindowLogicHarness h{true, 1280, 720};
};

}  // namespace

TEST_F(SystemRowsTest, AChangeTo1366By768ResizesEveryRectangleThatFollowsTheScreen) {
    h.EnterOwnCharacter();  // the stage's sprite manager holds the light map
    CGameWnd game;
    StartVideo(game, 1280, 720);
    ASSERT_TRUE(h.Run("system.changeresolution(1366, 768)"));
    EXPECT_EQ(GetScreenWidth(), 1366);
    EXPECT_EQ(GetScreenHeight(), 768);
    EXPECT_EQ((std::array<int, 4>{game.screenRect_[0], game.screenRect_[1], game.screenRect_[2], game.screenRect_[3]}),
              (std::array<int, 4>{0, 0, 1366, 768}));
    EXPECT_EQ(g_render.screenWidth, 1366);
    EXPECT_EQ(g_render.screenHeight, 768);
    // Starting from -1 makes a getter that writes nothing fail the comparison.
    int x = -1, y = -1, w = -1, hh = -1;
    GetClipRect(&x, &y, &w, &hh);
    EXPECT_EQ((std::array<int, 4>{x, y, w, hh}), (std::array<int, 4>{0, 0, 1366, 768}));
    int ox = -1, oy = -1;
    GetDrawOrigin(&ox, &oy);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
    CWndManagerEx& manager = h.ui().Wnd();
    // The window manager's rectangle holds the last pixel, 1366 - 1 and 768 - 1, while the game
    // window's rectangle above ends at the full size.
    EXPECT_EQ(Rect(manager.screenRect), (std::array<int, 4>{0, 0, 1365, 767}));
    // The limits lie 2 pixels inside that rectangle on each side: 1365 - 2 = 1363 and 767 - 2 =
    // 765.
    EXPECT_EQ(Rect(manager.moveLimits), (std::array<int, 4>{2, 2, 1363, 765}));
    // The light map's grid follows the view (size / 16 + 2 cells each way).
    EXPECT_EQ(h.stage().spriteManager_->gridWidth, 1366 / 16 + 2);
    // Integer division drops the remainder: 1366 / 16 is 85, so 87 columns, and 768 / 16 is 48, so
    // 50 rows.
    EXPECT_EQ(h.stage().spriteManager_->gridHeight, 768 / 16 + 2);
    EXPECT_EQ(h.Number("SYSTEM_SCREEN_WIDTH"), 1366);
    EXPECT_EQ(h.Number("SYSTEM_SCREEN_HEIGHT"), 768);
    // The size obtained equals the size asked for, so there is one request and its second path is
    // null.
    EXPECT_EQ(g_resolutionLayouts, std::vector<std::string>{"save\\cfg\\vav_1366_768.xml | (none)"});
}

TEST_F(SystemRowsTest, ASizeThatIsNoDisplayModeLoadsTheLayoutsOfBothSizes) {
    CGameWnd game;
    StartVideo(game, 1280, 720);
    // Precondition: if this size were a display mode, the two sizes would not differ and the test
    // would prove nothing.
    ASSERT_FALSE(IsDisplayModeSupported(1000, 700));
    ASSERT_TRUE(h.Run("system.changeresolution(1000, 700)"));
    // The size obtained is the video layer's choice, so it is read back and the expected layout
    // name is built from it.
    const int width = game.screenRect_[2], height = game.screenRect_[3];
    EXPECT_EQ(width, GetScreenWidth());
    EXPECT_NE(width, 1000) << "the video layer gives another size";
    EXPECT_EQ(h.Number("SYSTEM_SCREEN_WIDTH"), width);
    EXPECT_EQ(h.Number("SYSTEM_SCREEN_HEIGHT"), height);
    EXPECT_EQ(g_resolutionLayouts, std::vector<std::string>{"save\\cfg\\vav_" + std::to_string(width) + "_" +
                                                  std::to_string(height) + ".xml | save\\cfg\\vav_1000_700.xml"});
}

TEST_F(SystemRowsTest, AFailedModeChangeRefreshesTheGlobalsToTheUnchangedSizeAndLoadsNoLayout) {
    // A game window without its SDL window: the video layer cannot set any mode.
    CGameWnd game;
    game.screenRect_[2] = 1280, game.screenRect_[3] = 720;
    const WndRect screen = h.ui().Wnd().screenRect;
    // 1 and 2 match neither the old nor the requested size, so finding 1280 and 720 afterwards
    // proves that the failed change still wrote both globals.
    ASSERT_TRUE(h.Run("SYSTEM_SCREEN_WIDTH = 1 SYSTEM_SCREEN_HEIGHT = 2 system.changeresolution(1366, 768)"));
    EXPECT_EQ(h.Number("SYSTEM_SCREEN_WIDTH"), 1280);
    EXPECT_EQ(h.Number("SYSTEM_SCREEN_HEIGHT"), 720);
    EXPECT_EQ(game.screenRect_[2], 1280);
    EXPECT_EQ(Rect(h.ui().Wnd().screenRect), Rect(screen));
    EXPECT_TRUE(g_resolutionLayouts.empty());
}

TEST_F(SystemRowsTest, TheScreenSwitchFlipsTheFlagOrTellsTheScriptItWasRefused) {
    CGameWnd game;
    // 1280 x 720 is no mode of the dummy display (1024 x 768 only): refused.
    StartVideo(game, 1280, 720);
    game.fullScreen_ = 0;
    // In Lua 7 is not equal to false, so the check below passes only if the refusal really
    // assigned false to both globals.
    ASSERT_TRUE(h.Run("GameWndFullScreen = 7 GameWndFullScreenTemp = 7 system.switchscreen()"));
    EXPECT_FALSE(h.True("system.isfullscreen()"));
    EXPECT_TRUE(h.True("GameWndFullScreen == false and GameWndFullScreenTemp == false"));
    EXPECT_EQ(h.Number("reset_calls"), 1);
    // At the display's own size the switch goes through: the flag flips, the script is not told.
    ASSERT_TRUE(h.Run("system.changeresolution(1024, 768)"));
    ASSERT_TRUE(h.Run("system.switchscreen()"));
    EXPECT_TRUE(h.True("system.isfullscreen()"));
    EXPECT_EQ(game.fullScreen_, 1);
    // Still 1 from the refusal above: the successful switch added no call.
    EXPECT_EQ(h.Number("reset_calls"), 1);
    ASSERT_TRUE(h.Run("system.switchscreen()"));
    EXPECT_FALSE(h.True("system.isfullscreen()"));
}

TEST_F(SystemRowsTest, VolumesAreClampedToTheSoundRange) {
    struct Case {
        const char* value;
        int volume;
    };
    // 4294967346 is 2^32 + 50 and -4294967246 is -2^32 + 50. Cut to 32 bits, both would become 50,
    // so they show that clamping comes before narrowing. 0/0 is not a number and gives 0, 1/0 is
    // infinity and gives 100, and 50.7 loses its fraction.
    const Case cases[] = {{"50", 50}, {"50.7", 50}, {"100", 100}, {"101", 100}, {"-5", 0},
                          {"4294967346", 100}, {"-4294967246", 0}, {"0/0", 0}, {"1/0", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(h.Run(std::string("system.setsoundvolume(") + c.value + ") system.setmusicvolume(" + c.value +
                          ") system.setvoicevolume(" + c.value + ")"));
        EXPECT_EQ(SoundGetEffectVolume(), c.volume);
        EXPECT_EQ(SoundGetMusicVolume(), c.volume);
        EXPECT_EQ(SoundGetVoiceVolume(), c.volume);
    }
}

TEST_F(SystemRowsTest, TheResolutionListAndTheModeQuestion) {
    EXPECT_EQ(h.Number("#system.getresolutionlist()"), 8);
    // Joining the entries by index fixes their order as well as the sizes.
    EXPECT_EQ(h.Text("(function() local t = system.getresolutionlist() local s = {} "
                     "for i = 1, 8 do s[i] = t[i].w .. 'x' .. t[i].h end return table.concat(s, ' ') end)()"),
              "800x600 1280x720 1366x768 1440x900 1600x900 1920x1080 2560x1440 3840x2160");
    // Lua compares tables by identity, so a script that alters its list cannot affect the next
    // caller's.
    EXPECT_FALSE(h.True("system.getresolutionlist() == system.getresolutionlist()")) << "a fresh table each call";
    CGameWnd game;
    StartVideo(game, 1280, 720);
    EXPECT_TRUE(h.True("system.issupportvideomode(1366, 768)"));
    EXPECT_FALSE(h.True("system.issupportvideomode(1000, 700)"));
}

// The fingerprint's screen fact is the desktop of the display SDL shows on: a private Xvfb
// screen of a known size.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "client/app/net/device_fingerprint.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb_screen.h"

namespace {

TEST(ScreenFact, DesktopOfThePrivateXvfb) {
    XvfbScreen xvfb;
    if (!xvfb.Start(1234, 567)) GTEST_SKIP() << "Xvfb could not be started";
    testing_support::ScopedEnv display("DISPLAY", xvfb.display());
    testing_support::ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    // Video is up while the game window exists. SDL's X11 driver opens D-Bus, which keeps its
    // memory to the end of the process: not a leak of ours.
    VEYRUN_LSAN_IGNORE_BEGIN();
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    VEYRUN_LSAN_IGNORE_END();
    ASSERT_TRUE(up) << SDL_GetError();
    DeviceFacts f = ReadDeviceFacts({});
    VEYRUN_LSAN_IGNORE_BEGIN();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    VEYRUN_LSAN_IGNORE_END();
    EXPECT_EQ(f.screenWidth, 1234);
    EXPECT_EQ(f.screenHeight, 567);
    EXPECT_NE(BuildFingerprintText(f).find(";SCREEN=1234x567;"), std::string::npos);
}

}  // namespace

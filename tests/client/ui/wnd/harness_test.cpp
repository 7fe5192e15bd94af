// The harness itself: a three-window screen (a parent with two children, one of them clipped by
// the parent's clip rectangle and drawn at half alpha) as an exact golden frame with its painter
// log, and the same frame shown in a real window under Xvfb through the video layer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/video/dxvideo.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb_screen.h"

using ui_harness::UiHarness;

namespace {

const char kScreen[] = R"(<root>
  <window id="100" class="1" style="1" range="20,20,200,150" bcolor="1"><child>102</child><child>101</child></window>
  <window id="101" class="1" style="1" range="10,10,80,60" bcolor="2"/>
  <window id="102" class="1" style="1" range="60,40,160,140" bcolor="3"/>
  <color id="1" normal="40,60,200"/>
  <color id="2" normal="20,200,40,255"/>
  <color id="3" normal="255,255,0,128"/>
</root>)";

void MakeScreen(UiHarness& h) {
    ASSERT_TRUE(h.LoadXml("setting\\screen.xml", kScreen));
    CWndBase* parent = h.Wnd().CreateWnd(100, 0, 0, nullptr, 0);
    ASSERT_NE(parent, nullptr);
    parent->SetClipping(20, 20, 200, 150);
}

TEST(UiHarness, ThreeWindowScreenGoldenFrameAndPainterLog) {
    UiHarness h(320, 240);
    MakeScreen(h);
    h.Frame();
    EXPECT_EQ(h.Log().Text(),
              "clip push 0,0 320x240\n"
              "clip set 20,20 200x150\n"
              "fill 20,20 200x150 c=29F9 layer 4000\n"
              "fill 30,30 80x60 c=1645 layer 4000\n"
              "half 80,60 160x140 c=FFE0 layer 4000\n"
              "clip pop\n");
    EXPECT_TRUE(h.ExpectGolden("harness_three_windows"));
    EXPECT_EQ(h.At(25, 25), 0x29F9);
    EXPECT_EQ(h.At(35, 35), 0x1645);
    EXPECT_EQ(h.At(230, 100), 0) << "clipped by the parent";
    EXPECT_EQ(h.At(10, 10), 0);
    EXPECT_NE(h.At(100, 100), 0x29F9) << "blended";
}

TEST(UiHarness, SameFrameInARealWindowUnderXvfb) {
    UiHarness h(320, 240);
    MakeScreen(h);
    h.Frame();
    XvfbScreen server;
    if (!server.Start(640, 480)) GTEST_SKIP() << "no X server could be started";
    const char* old = std::getenv("SDL_VIDEODRIVER");
    const std::string oldDriver = old ? old : "";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // What the X11 driver's system libraries keep for the life of the process is not ours.
    VEYRUN_LSAN_IGNORE_BEGIN();
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    VEYRUN_LSAN_IGNORE_END();
    ASSERT_TRUE(started) << SDL_GetError();
    VEYRUN_LSAN_IGNORE_BEGIN();
    SDL_Window* window = SDL_CreateWindow("ui", 0, 0, 1, 1, SDL_WINDOW_BORDERLESS);
    const bool video = window && VideoStart(window, 320, 240, 16, false, false);
    VEYRUN_LSAN_IGNORE_END();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(video);
    ASSERT_FALSE(IsOutputScaled());
    uint16_t* fb = VideoGetFrameBuffer();
    ASSERT_NE(fb, nullptr);
    const int pitch = GetScreenPitch() / 2;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) fb[static_cast<size_t>(y) * pitch + x] = h.At(x, y);
    size_t mismatches = 0;
    bool equal = false;
    const auto until = std::chrono::steady_clock::now() + testing_support::kWaitDeadline;
    std::vector<uint32_t> seen;
    do {
        EXPECT_TRUE(VideoPresent());
        SDL_PumpEvents();
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        if (server.ReadPixels(wx, wy, 320, 240, &seen)) {
            mismatches = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) {
                    const uint32_t c = seen[static_cast<size_t>(y) * 320 + x];
                    const uint16_t back =
                        static_cast<uint16_t>(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
                    if (back != h.At(x, y)) ++mismatches;
                }
            equal = mismatches == 0;
        }
        if (!equal) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (!equal && std::chrono::steady_clock::now() < until);
    EXPECT_TRUE(equal) << mismatches << " pixels differ";
    PinSystemGraphicsLibraries();
    VideoShutdown();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", oldDriver.empty() ? "dummy" : oldDriver.c_str(), 1);
}

}  // namespace

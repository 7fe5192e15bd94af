// The video layer on a real X server: what the window shows, read back from the server's own
// screen file, against the frame buffer (unscaled) and the CPU bicubic reference (scaled), for
// both presentation paths (SDL renderer and OpenGL shader).
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/video/bicubic_scaler.h"
#include "platform/video/dxvideo.h"
#include "tests/support/xvfb_screen.h"

namespace {

class VideoXvfbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new XvfbScreen();
        if (!server_->Start(1280, 1024)) {
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (!server_) GTEST_SKIP() << "no X server could be started";
        const char* old = std::getenv("SDL_VIDEODRIVER");
        oldDriver_ = old ? old : "";
        setenv("DISPLAY", server_->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        started_ = true;
    }

    void TearDown() override {
        if (!started_) return;
        PinSystemGraphicsLibraries();
        VideoShutdown();
        SetMaxFrameSize(1280, 720);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setenv("SDL_VIDEODRIVER", oldDriver_.empty() ? "dummy" : oldDriver_.c_str(), 1);
    }

    void Open(bool openGl) {
        window_ = SDL_CreateWindow("video", 0, 0, 1, 1, SDL_WINDOW_BORDERLESS | (openGl ? SDL_WINDOW_OPENGL : 0));
        ASSERT_NE(window_, nullptr) << SDL_GetError();
    }

    static void FillPattern(unsigned seed) {
        std::mt19937 rng(seed);
        uint16_t* fb = VideoGetFrameBuffer();
        ASSERT_NE(fb, nullptr);
        int pitch = GetScreenPitch() / 2;
        for (int y = 0; y < GetScreenHeight(); ++y)
            for (int x = 0; x < GetScreenWidth(); ++x) {
                // Noise, with smooth stripes so the scaled picture is not only overshoot.
                uint16_t v = (x / 8 + y / 8) % 3 == 0 ? static_cast<uint16_t>(x * 97 + y * 13) : static_cast<uint16_t>(rng());
                fb[static_cast<size_t>(y) * pitch + x] = v;
            }
    }

    // Presents until the window's area on the screen satisfies the check (the window is
    // mapped asynchronously), for at most the tests' wait deadline; returns the last read-back.
    template <typename Check>
    bool PresentUntil(int w, int h, Check check, std::vector<uint32_t>* seen) {
        auto until = std::chrono::steady_clock::now() + testing_support::kWaitDeadline;
        do {
            EXPECT_TRUE(VideoPresent());
            SDL_PumpEvents();
            int x = 0, y = 0;
            SDL_GetWindowPosition(window_, &x, &y);
            if (server_->ReadPixels(x, y, w, h, seen) && check(*seen)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

    void CheckUnscaledExact() {
        FillPattern(7);
        const int w = GetScreenWidth(), h = GetScreenHeight();
        const uint16_t* fb = VideoGetFrameBuffer();
        const int pitch = GetScreenPitch() / 2;
        size_t mismatches = 0;
        auto exact = [&](const std::vector<uint32_t>& px) {
            mismatches = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint32_t c = px[static_cast<size_t>(y) * w + x];
                    uint16_t back = static_cast<uint16_t>(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
                    if (back != fb[static_cast<size_t>(y) * pitch + x]) ++mismatches;
                }
            return mismatches == 0;
        };
        std::vector<uint32_t> seen;
        EXPECT_TRUE(PresentUntil(w, h, exact, &seen)) << mismatches << " pixels differ";
    }

    void CheckScaled(int tolerance) {
        FillPattern(11);
        const int fw = GetScreenWidth(), fh = GetScreenHeight();
        const int ow = GetOutputWidth(), oh = GetOutputHeight();
        BicubicScaler reference;
        ASSERT_TRUE(reference.Configure(fw, fh, ow, oh));
        std::vector<uint32_t> expected(static_cast<size_t>(ow) * oh);
        reference.Scale(VideoGetFrameBuffer(), GetScreenPitch(), expected.data(), ow * 4);
        int worst = 0;
        auto close = [&](const std::vector<uint32_t>& px) {
            worst = 0;
            for (size_t i = 0; i < px.size(); ++i)
                for (int s = 0; s < 24; s += 8)
                    worst = std::max(worst, std::abs(static_cast<int>((px[i] >> s) & 255) -
                                                     static_cast<int>((expected[i] >> s) & 255)));
            return worst <= tolerance;
        };
        std::vector<uint32_t> seen;
        EXPECT_TRUE(PresentUntil(ow, oh, close, &seen)) << "largest channel difference " << worst;
    }

    static XvfbScreen* server_;
    SDL_Window* window_ = nullptr;
    bool started_ = false;
    std::string oldDriver_;
};

XvfbScreen* VideoXvfbTest::server_ = nullptr;

TEST_F(VideoXvfbTest, RendererUnscaledReadBackIsExact) {
    Open(false);
    ASSERT_TRUE(VideoStart(window_, 320, 200, 16, false, false));
    ASSERT_EQ(VideoPresenterKind(), 1);
    ASSERT_FALSE(IsOutputScaled());
    CheckUnscaledExact();
}

TEST_F(VideoXvfbTest, OpenGlUnscaledReadBackIsExact) {
    Open(true);
    ASSERT_TRUE(VideoStart(window_, 320, 200, 16, false, false));
    ASSERT_EQ(VideoPresenterKind(), 2);
    CheckUnscaledExact();
}

TEST_F(VideoXvfbTest, RendererScaledEqualsCpuReference) {
    Open(false);
    SetMaxFrameSize(160, 100);
    ASSERT_TRUE(VideoStart(window_, 400, 250, 16, false, false));
    ASSERT_EQ(VideoPresenterKind(), 1);
    ASSERT_TRUE(IsOutputScaled());
    ASSERT_EQ(GetScreenWidth(), 160);
    ASSERT_EQ(GetOutputWidth(), 400);
    CheckScaled(0);
}

TEST_F(VideoXvfbTest, OpenGlScaledWithinOneOfCpuReference) {
    Open(true);
    SetMaxFrameSize(160, 100);
    ASSERT_TRUE(VideoStart(window_, 400, 250, 16, false, false));
    ASSERT_EQ(VideoPresenterKind(), 2);
    ASSERT_TRUE(IsOutputScaled());
    CheckScaled(1);
}

TEST_F(VideoXvfbTest, WindowWiderThanTheScreenShowsTheFrameShrunk) {
    // No maximum: a 1400 x 300 frame does not fit the 1280-wide screen, so the client is cut
    // to the screen's width and the frame is filtered down to it.
    Open(true);
    SetMaxFrameSize(0, 0);
    ASSERT_TRUE(VideoStart(window_, 1400, 300, 16, false, false));
    ASSERT_EQ(VideoPresenterKind(), 2);
    EXPECT_EQ(GetScreenWidth(), 1400);
    EXPECT_EQ(GetOutputWidth(), 1280);
    EXPECT_EQ(GetOutputHeight(), 300);
    ASSERT_TRUE(IsOutputScaled());
    CheckScaled(1);
}

}  // namespace

// The video layer under SDL's dummy video driver: start, modes, full screen, reset, the frame
// buffer and presenting (which draws into the dummy window's memory only).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/video/dxvideo.h"
#include "platform/window/dxerror.h"

namespace {

class VideoDummyTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_BORDERLESS);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        SetMaxFrameSize(1280, 720);
    }
    void TearDown() override {
        VideoShutdown();
        SetMaxFrameSize(1280, 720);
        SetUsableAreaOverride(0, 0);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_Window* window_ = nullptr;
};

TEST_F(VideoDummyTest, StartsWithAlignedFrameBufferAndPresents) {
    ASSERT_TRUE(VideoStart(window_, 800, 600, 16, false, false));
    EXPECT_EQ(VideoPresenterKind(), 1);
    EXPECT_EQ(GetScreenWidth(), 800);
    EXPECT_EQ(GetScreenHeight(), 600);
    EXPECT_EQ(GetScreenPitch(), 1600);
    EXPECT_EQ(GetFrameBufferPitch(), 1600);
    EXPECT_EQ(GetPixelBits(), 16);
    EXPECT_EQ(GetPixelFormat(), 1);
    EXPECT_FALSE(IsOutputScaled());
    EXPECT_FALSE(IsFullScreen());
    int w = 0, h = 0, x = -1, y = -1;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowPosition(window_, &x, &y);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(x, (1024 - 800) / 2);  // centred on the dummy display's 1024 x 768
    EXPECT_EQ(y, (768 - 600) / 2);

    uint16_t* fb = VideoGetFrameBuffer();
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fb) % 16, 0u);
    EXPECT_EQ(fb[0], 0);
    EXPECT_TRUE(VideoFillFrame(0xFF, 0x07, 0x80));
    EXPECT_EQ(GetFramePixel(799, 599), 0xF830);  // 0xF8 << 8 | (0x07 & 0xFC) << 3 | 0x80 >> 3
    fb[800 * 2 + 3] = 0x1234;
    EXPECT_EQ(GetFramePixel(3, 2), 0x1234);
    for (auto [px, py] : {std::pair{-1, 0}, {0, -1}, {800, 0}, {0, 600}, {100000, 100000}}) {
        EXPECT_EQ(GetFramePixel(px, py), 0) << px << "," << py;
    }
    EXPECT_TRUE(VideoPresent());
    EXPECT_TRUE(VideoClearTarget(10, 20, 30));
    EXPECT_TRUE(VideoPresentBackBuffer());
    EXPECT_TRUE(IsVideoReady());

    testing::internal::CaptureStdout();
    LogDisplayModes();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Supported Resolutions (D3D11):\n<1024,768>\nTotal: 1 resolutions\n");
}

TEST_F(VideoDummyTest, AUsableAreaOverrideDecidesWhetherA1280By720WindowFits) {
    // The dummy display's 1024 x 768 shrinks the window and scales the frame down.
    ASSERT_TRUE(VideoStart(window_, 1280, 720, 16, false, false));
    EXPECT_TRUE(IsOutputScaled());
    EXPECT_LT(GetOutputWidth(), 1280);
    VideoShutdown();
    // With a larger usable area it is shown at its own size, centred there.
    SetUsableAreaOverride(1920, 1080);
    ASSERT_TRUE(VideoStart(window_, 1280, 720, 16, false, false));
    EXPECT_FALSE(IsOutputScaled());
    EXPECT_EQ(GetOutputWidth(), 1280);
    EXPECT_EQ(GetOutputHeight(), 720);
    int x = -1, y = -1;
    SDL_GetWindowPosition(window_, &x, &y);
    EXPECT_EQ(x, (1920 - 1280) / 2);
    EXPECT_EQ(y, (1080 - 720) / 2);
    VideoShutdown();
    // 0 x 0 goes back to the display's own area.
    SetUsableAreaOverride(0, 0);
    ASSERT_TRUE(VideoStart(window_, 1280, 720, 16, false, false));
    EXPECT_TRUE(IsOutputScaled());
}

TEST_F(VideoDummyTest, FrameFittedToTheMaximumIsShownScaled) {
    ASSERT_TRUE(VideoStart(window_, 1024, 768, 16, false, false));
    EXPECT_EQ(GetScreenWidth(), 960);
    EXPECT_EQ(GetScreenHeight(), 720);
    EXPECT_EQ(GetOutputWidth(), 1024);
    EXPECT_EQ(GetOutputHeight(), 768);
    EXPECT_EQ(GetWindowWidth(), 1024);
    EXPECT_TRUE(IsOutputScaled());
    float sx = 0, sy = 0;
    GetOutputScale(&sx, &sy);
    EXPECT_FLOAT_EQ(sx, 960.0f / 1024.0f);
    EXPECT_FLOAT_EQ(sy, 720.0f / 768.0f);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    ASSERT_NE(VideoGetFrameBuffer(), nullptr);
    EXPECT_TRUE(VideoPresent());
}

TEST_F(VideoDummyTest, ModeChangesAndFullScreenToggle) {
    ASSERT_TRUE(VideoStart(window_, 800, 600, 16, false, false));
    // A size no display offers falls back to 800 x 600.
    ASSERT_TRUE(VideoSetMode(window_, 1234, 567, 16));
    EXPECT_EQ(GetScreenWidth(), 800);
    EXPECT_EQ(GetScreenHeight(), 600);
    EXPECT_EQ(GetWindowWidth(), 800);
    // 800 x 600 is not a display mode: no switch, nothing changes.
    uint16_t* before = VideoGetFrameBuffer();
    EXPECT_FALSE(VideoToggleFullScreen(window_));
    EXPECT_FALSE(IsFullScreen());
    EXPECT_EQ(VideoGetFrameBuffer(), before);

    SetMaxFrameSize(0, 0);
    ASSERT_TRUE(VideoSetMode(window_, 1024, 768, 16));
    EXPECT_EQ(GetScreenWidth(), 1024);
    EXPECT_FALSE(IsOutputScaled());
    ASSERT_TRUE(VideoToggleFullScreen(window_));
    EXPECT_TRUE(IsFullScreen());
    EXPECT_EQ(IsFullScreenMode(), 1);
    EXPECT_TRUE(IsOutputScaled());
    EXPECT_EQ(GetOutputWidth(), 1024);
    EXPECT_EQ(GetOutputHeight(), 768);
    EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
    int fw = 0, fh = 0;
    FitToDisplayMode(&(fw = 640), &(fh = 480));
    EXPECT_EQ(fw, 1024);
    EXPECT_EQ(fh, 768);
    ASSERT_NE(VideoGetFrameBuffer(), nullptr);
    EXPECT_TRUE(VideoPresent());

    ASSERT_TRUE(VideoToggleFullScreen(window_));
    EXPECT_FALSE(IsFullScreen());
    EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    FitToDisplayMode(&(fw = 640), &(fh = 480));  // only in full screen
    EXPECT_EQ(fw, 640);
}

TEST_F(VideoDummyTest, ResetComesBackAtTheFrameSize) {
    SetMaxFrameSize(640, 480);
    ASSERT_TRUE(VideoStart(window_, 1024, 768, 16, false, false));
    EXPECT_TRUE(IsOutputScaled());
    EXPECT_EQ(GetScreenWidth(), 640);
    ASSERT_TRUE(VideoReset());
    EXPECT_FALSE(IsOutputScaled());
    EXPECT_EQ(GetWindowWidth(), 640);
    EXPECT_EQ(GetWindowHeight(), 480);
    EXPECT_EQ(GetOutputWidth(), 640);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ASSERT_NE(VideoGetFrameBuffer(), nullptr);
    EXPECT_TRUE(VideoPresent());
}

TEST_F(VideoDummyTest, LockMarksAndPresentFromAnImage) {
    EXPECT_EQ(VideoLockFrameBuffer(), nullptr);  // nothing allocated before the start
    EXPECT_FALSE(VideoPresent());
    ASSERT_TRUE(VideoStart(window_, 320, 240, 16, false, true));
    uint16_t* fb = VideoLockFrameBuffer();
    ASSERT_EQ(fb, VideoGetFrameBuffer());
    EXPECT_EQ(GetLockPitch(), 640);
    VideoUnlockFrameBuffer();
    EXPECT_EQ(VideoBeginFrame(), fb);
    VideoEndFrame();
    EXPECT_EQ(LockFrameBuffer(), fb);
    UnlockFrameBuffer();

    std::vector<uint16_t> image(320 * 240);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>(i * 7);
    ASSERT_TRUE(VideoPresentFrom(0, 0, image.data()));
    EXPECT_EQ(std::memcmp(fb, image.data(), image.size() * 2), 0);
    EXPECT_EQ(GetFramePixel(5, 1), static_cast<uint16_t>((320 + 5) * 7));
    EXPECT_TRUE(VideoPresentFrom(0, 0, fb));  // its own buffer: nothing to copy
    EXPECT_TRUE(FlipFrameBuffer());
    std::vector<uint32_t> movie(16 * 9, 0xFF336699);
    EXPECT_TRUE(VideoDrawImage(movie.data(), 16, 9, 64, 0, 0, 320, 180));
}

TEST_F(VideoDummyTest, MaximumFrameSizeRules) {
    SetMaxFrameSize(0, 720);
    EXPECT_EQ(GetMaxFrameWidth(), 1280);
    SetMaxFrameSize(-5, 10);
    EXPECT_EQ(GetMaxFrameHeight(), 720);
    SetMaxFrameSize(0, 0);
    EXPECT_EQ(GetMaxFrameWidth(), 0);
    EXPECT_EQ(GetMaxFrameHeight(), 0);
    ASSERT_TRUE(VideoStart(window_, 1000, 750, 16, false, false));
    EXPECT_EQ(GetScreenWidth(), 1000);
    EXPECT_FALSE(IsOutputScaled());
}

TEST_F(VideoDummyTest, FailedStartIsRecorded) {
    SetDxError(0, "", 0);
    EXPECT_FALSE(VideoStart(nullptr, 800, 600, 16, false, false));
    uint32_t code = 0;
    char file[64];
    GetLastDxError(&code, file, sizeof file, nullptr);
    EXPECT_EQ(code, kDxErrInvalidArg);
    EXPECT_STREQ(file, "dxvideo.cpp");
    EXPECT_FALSE(VideoStart(window_, 0, 600, 16, false, false));
}

TEST_F(VideoDummyTest, ImeLayoutMark) {
    SetImeLayoutMark();
    EXPECT_TRUE(IsImeLayout());
    ClearImeLayoutMark();
    EXPECT_FALSE(IsImeLayout());
}

}  // namespace

// The fingerprint's screen fact is the desktop of the display SDL shows on: a private Xvfb
// screen of a known size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/app/net/device_fingerprint.h"
// The private Xvfb of the video tests (one copy of it; this executable does not link theirs).
#include "tests/platform/video/xvfb_screen.cpp"

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(ScreenFact, DesktopOfThePrivateXvfb) {
    XvfbScreen xvfb;
    if (!xvfb.Start(1234, 567)) GTEST_SKIP() << "Xvfb could not be started";
    ScopedEnv display("DISPLAY", xvfb.display());
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    DeviceFacts f = ReadDeviceFacts({});
    EXPECT_EQ(f.screenWidth, 1234);
    EXPECT_EQ(f.screenHeight, 567);
    EXPECT_NE(BuildFingerprintText(f).find(";SCREEN=1234x567;"), std::string::npos);
}

}  // namespace

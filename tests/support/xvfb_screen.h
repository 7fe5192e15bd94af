// A private Xvfb server for tests that need a real window: started with its screen kept in a
// file (XWD format), so what the server shows can be read back without asking the program
// under test.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/sanitizer.h"
#include "tests/support/test_support.h"

// Display libraries keep allocations for the process; tests that open a display set them aside.
#if defined(VEYRUN_ADDRESS_SANITIZED)
#include <sanitizer/lsan_interface.h>
#define VEYRUN_LSAN_IGNORE_BEGIN() __lsan_disable()
#define VEYRUN_LSAN_IGNORE_END() __lsan_enable()
#else
#define VEYRUN_LSAN_IGNORE_BEGIN()
#define VEYRUN_LSAN_IGNORE_END()
#endif

// Keeps the system graphics libraries loaded until exit, so that the leak rules for what they
// keep for the life of the process can name them (call before shutting the video layer down).
void PinSystemGraphicsLibraries();

class XvfbScreen {
public:
    XvfbScreen() = default;
    ~XvfbScreen();
    XvfbScreen(const XvfbScreen&) = delete;
    XvfbScreen& operator=(const XvfbScreen&) = delete;

    // How long Xvfb may take to accept connections.
    static constexpr std::chrono::seconds kStartLimit{60};

    // Starts Xvfb with a 24-bit screen of the size; false when no server could be started: when
    // there is no Xvfb (the caller skips), or, as a failure of the test, when it could not be run
    // or did not come up within kStartLimit.
    bool Start(int width, int height);
    // ":<n>", the value for DISPLAY.
    const std::string& display() const { return display_; }
    // Reads a rectangle of the screen as 0x00RRGGBB pixels; false when it lies outside the
    // screen or the screen file cannot be read.
    bool ReadPixels(int x, int y, int w, int h, std::vector<uint32_t>* out) const;

private:
    void Stop();

    testing_support::TempDir dir_;
    pid_t pid_ = -1;
    std::string display_;
};

// A client started in this process on a copy of the demo game folder under SDL's dummy drivers,
// for the benchmarks of whole frames: the frame is presented at its own 1280 x 720 size (the
// dummy driver's 1024 x 768 desktop would have it scaled down on the processor) and time runs on
// a manual clock, one frame duration per Frame(). The first proc is the given kind, or the
// program's own first proc with kind -1. Build the demo folder first (target "demo").
#pragma once
#include <cstdlib>
#include <memory>

#include "engine/core/clock.h"
#include "platform/video/dxvideo.h"
#include "tests/client/app/app_test_support.h"

inline void BenchDummyDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

struct BenchDemoClient {
    explicit BenchDemoClient(int firstProcKind = -1) {
        BenchDummyDrivers();
        SetUsableAreaOverride(1920, 1080);
        SetClockSource(&clock);
        client = std::make_unique<app_test::InProcessClient>(game.path());
        if (firstProcKind >= 0) client->wnd->startProcKind_ = firstProcKind;
        ok = client->Start();
    }
    ~BenchDemoClient() {
        client.reset();
        SetUsableAreaOverride(0, 0);
        SetClockSource(nullptr);
    }
    BenchDemoClient(const BenchDemoClient&) = delete;
    BenchDemoClient& operator=(const BenchDemoClient&) = delete;
    // One frame duration passes: one tick, one Render.
    void Frame() {
        clock.Advance(17);
        client->wnd->Update();
        client->wnd->Render();
    }
    ManualClock clock{100000};
    app_test::DemoCopy game;
    std::unique_ptr<app_test::InProcessClient> client;
    bool ok = false;
};

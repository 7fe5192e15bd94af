// Shared pieces of the shell tests: a copy of the demo game folder in a temporary folder, and the
// client's start-up and shut-down run in this process as the program entry runs them.
#pragma once
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/settings/settings_file.h"
#include "client/data/loader/game_folder.h"
#include "client/data/loader/master_loader.h"
#include "client/data/message/param_message.h"
#include "client/data/strings/string_tables.h"
#include "client/ui/wnd/window_loading.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "engine/timing/frame_pacing.h"
#include "gfx/image/png_picture.h"
#include "gfx/render/render_state.h"
#include "platform/video/dxvideo.h"
#include "platform/window/dxerror.h"
#include "platform/window/dxwnd_devices.h"
#include "tests/support/data_loaders.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"

namespace app_test {

inline std::string DemoGameFolder() { return std::string(VEYRUN_BINARY_DIR) + "/demo/game"; }

// The demo game folder copied into a fresh temporary folder (the test's working folder).
class DemoCopy {
public:
    DemoCopy() {
        std::filesystem::copy(DemoGameFolder(), dir_.path(), std::filesystem::copy_options::recursive);
    }
    const std::string& path() const { return dir_.path(); }
    std::string operator/(const std::string& name) const { return dir_ / name; }

private:
    testing_support::TempDir dir_;
};

// Start-up and shut-down of the client in this process, the program entry's steps 4 to 19
// without the instance slot and the box.
class InProcessClient {
public:
    explicit InProcessClient(const std::string& folder) : cd_(folder) {
        // A program starts one client; tests start one after another in the same process, so the
        // renderer's state (frame skip, hold, clip, palette) and the loaders' stop requests (set
        // when the previous client closed) start afresh as in a new program.
        g_render = RenderState{};
        ClearLoadStop();
        ClearWindowLoadStop();
        // The program entry registers the progression library's battle-pass loader; these tests
        // link no library above the shell, so a stand-in that accepts the data set takes its place.
        test_loaders::SetBattlePassLoader([] { return true; });
        ClearDxErrorText();
        SetEngineError(0);
        EngineInit();
        PakInit();
        MountGameArchives();
        CreateStringArena();
        veyrun::message::CreateParamMessages();
        FramePacingReset();
        ResetDxDevices();
        // The dummy video driver knows one display mode; these tests keep the settings file's size.
        SetDisplayModeProbe([](int, int, bool) { return true; });
        wnd = std::make_unique<CGameWnd>();
        wnd->soundMode_ = 0;  // sound devices are not what these tests look at
    }
    ~InProcessClient() { Finish(); }
    bool Start() {
        if (!wnd->RegisterGameWindow(nullptr, "_VEYRUNONL_", "", nullptr, 101)) return false;
        wnd->Show(5);
        return wnd->OnInit(0, 0, 16, 12);
    }
    void Finish() {
        if (!wnd) return;
        wnd->OnExit();
        wnd.reset();
        FreeStringTables();
        veyrun::message::FreeParamMessages();
        PakShutdown();
        PakUnmountAllPaks();
        EngineShutdown();
        ResetDxDevices();
        SetDisplayModeProbe(nullptr);
    }
    std::unique_ptr<CGameWnd> wnd;

private:
    testing_support::ScopedChdir cd_;
};

// A key press or release as the window system delivers it to the game window.
inline void SendKeyEvent(CGameWnd* wnd, SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    wnd->WindowProc(e);
}

// The frame as RGB565, read back from the video layer's frame buffer.
inline std::vector<uint16_t> Frame(int w, int h) {
    std::vector<uint16_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = GetFramePixel(x, y);
    return pixels;
}

// Compares with tests/data/client_app/<name>.png; a mismatch writes <name>-actual.png beside it,
// VEYRUN_UPDATE_GOLDEN=1 rewrites the expected picture.
inline ::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<uint16_t>& pixels, int w, int h) {
    return testing_support::MatchesGoldenPng("client_app", name, pixels, w, h);
}

}  // namespace app_test

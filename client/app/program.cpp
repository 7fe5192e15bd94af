// The program's life in the design's order, with the Linux forms of its system calls: lock
// files for the named mutexes, signals for the close request, stderr beside the error box.
#include "client/app/program.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "client/app/console_text.h"
#include "client/app/crash/crash_report.h"
#include "client/app/gameWnd.h"
#include "client/app/procs/pre_game_procs.h"
#include "client/app/viewer/stage_viewer.h"
#include "client/data/loader/game_folder.h"
#include "client/data/message/param_message.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "engine/config/ini_store.h"
#include "engine/config/profile_writer.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/lock_file.h"
#include "engine/pak/pak.h"
#include "engine/startup/startup_globals.h"
#include "engine/util/format_checked.h"
#include "platform/window/dxerror.h"

namespace {

volatile sig_atomic_t g_quitSignal = 0;
ErrorBoxHook g_boxHook = nullptr;
CLockFile g_slot;

extern "C" void OnQuitSignal(int) { g_quitSignal = 1; }

}  // namespace

void ReadLanguageIni() {
    static const char kFile[] = "language.ini";
    int value = 0;
    if (IniOpen(kFile) == 1) {
        if (IniGetInt("SETTING\\Language", 1, &value) != 1) value = 0;
    }
    IniClose();
    if (value < 1 || value > 4) {
        value = 1;
        WriteIniFileValue(kFile, "SETTING", "Language", "1");
    }
    SetLanguage(value);  // also the engine's language folder
}

std::string InstanceSlotLockPath(int slot) {
    const std::string folder = GetPrivateRuntimeFolder();
    if (folder.empty()) return {};
    char name[64];
    FormatChecked(name, sizeof name, "corvanlux_%s_%d.lock", "ZMR", slot);
    return folder + name;
}

int TakeInstanceSlot() {
    for (int slot = 0; slot < kInstanceSlots; ++slot) {
        const std::string path = InstanceSlotLockPath(slot);
        if (!path.empty() && g_slot.TryLock(path)) return slot;
    }
    return -1;
}

void ReleaseInstanceSlot() { g_slot.Release(); }

void InstallQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TakeQuitSignal() {
    if (!g_quitSignal) return false;
    g_quitSignal = 0;
    return true;
}

void SetErrorBoxHook(ErrorBoxHook hook) { g_boxHook = hook; }

void ShowStartupError(const char* text) {
    if (!text || !*text) return;
    std::fprintf(stderr, "Error: %s\n", text);
    std::fflush(stderr);
    if (g_boxHook) {
        g_boxHook(text, "Error");
        return;
    }
    if (CGameWnd* wnd = GetGameWnd()) {
        ShowSystemCursor(true);
        wnd->ShowMessageBox(text, "Error", 0x10);
    }
}

int RunClient(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The client's texts are in its code page; the terminal reads the locale's character set
    // (stderr carries texts too: a message box's text in a headless run).
    ConsoleStream consoleOut(stdout);
    ConsoleStream consoleErr(stderr);
    StartupGlobalsInit();
    InstallQuitSignals();
    ReadLanguageIni();
    if (TakeInstanceSlot() < 0) return 0;  // five clients run already: end silently

    EngineInit();
    PakInit();
    MountGameArchives();
    CreateStringArena();
    InstallCrashHandler(1);
    RandomSeed(static_cast<uint32_t>(ClockWallSeconds()));
    veyrun::message::CreateParamMessages();

    RegisterPreGameProcs();
    RegisterStageViewer();
    int status = 0;
    {
        auto wnd = std::make_unique<CGameWnd>();
        wnd->ParseCommandLine(argc, argv);
        if (wnd->RegisterGameWindow(nullptr, "_VEYRUNONL_", "", nullptr, 101)) {
            SetWindowIconFromFile("veyrun.bmp");  // a missing icon is not an error
            wnd->Show(5);
            if (wnd->OnInit(0, 0, 16, 12)) {
                wnd->RunMessageLoop();
            } else {
                status = 1;
            }
            wnd->OnExit();
        } else {
            status = 1;
        }
        // Only a failed start-up is reported; a text left after a normal run is no failure.
        if (status != 0) ShowStartupError(GetDxErrorText());
    }
    FreeStringTables();
    veyrun::message::FreeParamMessages();
    PakShutdown();
    PakUnmountAllPaks();
    EngineShutdown();
    ReleaseInstanceSlot();
    return status;
}

// Fuzz target: bytes as "veyrun.ini" through the four settings readers and a save, twice; the
// second saved file read again composes the same text.
// fuzz-link: client_app
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/app/gameWnd.h"
#include "client/app/settings/settings_file.h"
#include "client/app/settings/shell_settings.h"
#include "client/ui/lua/lua_obj.h"
#include "engine/core/file_api.h"
#include "platform/video/dxvideo.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

std::string ReadAll(const char* path) {
    std::string out;
    if (FILE* f = std::fopen(path, "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

// Reads the settings file in the game window's four steps.
void ReadAllSteps(CGameWnd& wnd) {
    int w = 0, h = 0;
    wnd.LoadWindowSize(&w, &h);
    wnd.LoadScreenRect();
    wnd.LoadOptionSettings();
}

}  // namespace

// The readers find the file through the base folder "<dir>/n/" (the program's game folder), so
// that #include names from the input reach no file of this machine by an absolute name; the save
// writes "<dir>/veyrun.ini" (the current folder), which the next pass copies back as its input.
void WriteInput(const std::string& bytes) {
    if (FILE* f = std::fopen("n/veyrun.ini", "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolderScope folder([] {
        // A memory file system where there is one: every save syncs its file, which on a disk
        // costs more than the whole run.
        char dir[] = "/dev/shm/veyrunsettingsXXXXXX";
        if (!mkdtemp(dir) && !mkdtemp(std::strcpy(dir, "/tmp/veyrunsettingsXXXXXX"))) abort();
        if (mkdir((std::string(dir) + "/n").c_str(), 0700) != 0) abort();
        SetBaseFolder((std::string(dir) + "/n").c_str());
        SetDisplayModeProbe([](int w, int h, bool) { return w == 1280 && h == 720; });
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
        return std::string(dir);
    });
    SetMaxFrameSize(0, 0);
    SetQuickKeyLock(false);
    SetActboardHideDate(0);
    std::remove(kSettingsFileName);  // nothing of the previous input is read
    WriteInput(std::string(reinterpret_cast<const char*>(data), size));
    // The first save may still change a value the readers trim (a cut text ending in a blank);
    // from then on the file is a fixed point: what a save wrote reads back to the same text.
    std::string saved;
    for (int pass = 0; pass < 2; ++pass) {
        InitWindowLua(nullptr);  // a fresh state: each read sets every global anew
        CGameWnd wnd;
        ReadAllSteps(wnd);
        wnd.SaveSettings();
        saved = ReadAll(kSettingsFileName);
        WriteInput(saved);
    }
    InitWindowLua(nullptr);
    CGameWnd again;
    ReadAllSteps(again);
    if (ComposeSettingsText(again) != saved) __builtin_trap();
    return 0;
}

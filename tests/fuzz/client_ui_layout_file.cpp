// Fuzz target: window layout files. The input (after one byte choosing the screen size) is read
// as the user layout file with registered windows and custom values, the layout is reset, backed
// up, restored and saved, and the saved file is read back: it must give the same defaults (every
// entry the save could write).
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

bool SameValues(const LayoutValues& a, const LayoutValues& b) {
    return a.name == b.name && a.x == b.x && a.y == b.y && a.custom == b.custom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 16384) return 0;
    static const int kSizes[4][2] = {{1280, 720}, {1920, 1080}, {800, 600}, {1366, 768}};
    const int* screen = kSizes[data[0] % 4];
    const std::string in = WriteFuzzInputFile("in.xml", data + 1, size - 1);
    if (in.empty()) return 0;
    const std::string out = in.substr(0, in.size() - 6) + "out.xml";
    SetLayoutScreenSize(screen[0], screen[1]);
    InitWindowLua(nullptr);
    ClearLayoutState();
    RegisterLayoutWindow(1, "a");
    RegisterLayoutCustom(1, "ZOOM");
    RegisterLayoutCustom(1, "print");
    RegisterLayoutWindow(2, "WND_BAG");
    RegisterLayoutWindow(3, "never");
    RegisterLayoutCustom(3, "a_X");
    ResetLayout(in.c_str(), nullptr);
    BackupLayout();
    RestoreLayout();
    bool complete = true;
    if (!SaveLayoutFile(out.c_str())) abort();
    ComposeLayoutText(&complete);
    const std::map<std::string, LayoutValues> saved = GetLayoutDefaults();
    ClearLayoutState();
    if (!LoadLayoutFile(out.c_str(), nullptr)) abort();
    const std::map<std::string, LayoutValues>& read = GetLayoutDefaults();
    if (complete && read.size() != saved.size()) abort();
    for (const auto& [name, values] : read) {
        auto it = saved.find(name);
        if (it == saved.end() || !SameValues(it->second, values)) abort();
    }
    ClearLayoutState();
    DestroyWindowLua();
    return 0;
}

// Fuzz target: window resource files through LoadWindowResource (the input is a main file and
// the files it may INCLUDE, separated by lines "@@"; they are served from memory as "f0.xml",
// "f1.xml", ...), then every defined id created as a top-level window, drawn and destroyed.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

std::map<std::string, std::string>& Files() {
    static std::map<std::string, std::string> files;
    return files;
}

bool WindowResourceLoader(const char* name, std::string& out) {
    auto it = Files().find(name ? name : "");
    if (it == Files().end()) return false;
    out = it->second;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(128, 96);
        return true;
    }();
    (void)started;
    if (size > 8192) return 0;
    Files().clear();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int n = 0; n < 8; ++n) {
        size_t end = input.find("\n@@\n", start);
        Files()["f" + std::to_string(n) + ".xml"] = input.substr(start, end == std::string::npos ? end : end - start);
        if (end == std::string::npos) break;
        start = end + 4;
    }
    CWndManagerEx m;
    m.SetScreenSize(128, 96);
    m.SetXmlFileLoader(&WindowResourceLoader);
    m.Init();
    if (!m.LoadWindowResource("f0.xml", false)) return 0;
    m.ReloadWindowText("f0.xml");
    int created = 0;
    for (const auto& entry : m.Definitions()) {
        if (++created > 64) break;
        m.CreateWnd(entry.first, 0, 0, nullptr, 0);
    }
    ResetDrawList();
    m.DrawAll();
    static uint16_t frame[128 * 96];
    RenderToBuffer(frame, 128 * 2);
    m.ReloadWindows(true);
    m.DestroyAllWindows();
    return 0;
}

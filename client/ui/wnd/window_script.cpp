// The registered window-script runner and layout position store.
#include "client/ui/wnd/window_script.h"

namespace {
// Forwards script runs and layout positions to two registered function pointers, and collects the
// names of scripts that had no runner to take them.
WindowScriptRunner g_runner = nullptr;
LayoutPositionStore g_store = nullptr;
std::vector<std::string>& Unrun() {
    static std::vector<std::string> files;
    return files;
}
}  // namespace

void SetWindowScriptRunner(WindowScriptRunner runner) { g_runner = runner; }
void SetLayoutPositionStore(LayoutPositionStore store) { g_store = store; }

bool RunWindowScript(const char* file) {
    if (g_runner) return g_runner(file);
    // A null name becomes an empty string, because constructing a std::string from a null pointer
    // is undefined.
    Unrun().emplace_back(file ? file : "");
    return true;
}

void StoreLayoutPosition(WndHandle handle, int32_t left, int32_t top) {
    if (g_store) g_store(handle, left, top);
}

const std::vector<std::string>& UnrunWindowScripts() { return Unrun(); }
void ClearUnrunWindowScripts() { Unrun().clear(); }

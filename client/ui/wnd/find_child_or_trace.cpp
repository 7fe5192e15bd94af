// A control looked up with a trace record when it is missing.
#include "client/ui/wnd/find_child_or_trace.h"

#include <cstdint>

#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/client_utils.h"

CWndBase* FindChildOrTrace(CWndManager& windows, WndHandle window, int controlId, const char* caller) {
    // Window 0 would search every top window: it names no window here.
    CWndBase* control = window && windows.GetWnd(window) ? windows.FindChild(window, controlId) : nullptr;
    if (!control) TraceRecord(caller ? caller : "FindChildOrTrace", reinterpret_cast<const void*>(uintptr_t(window)), controlId);
    return control;
}

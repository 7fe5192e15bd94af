// The global Lua notify and the Lua step of window events.
#include "client/ui/lua/wnd_notify.h"

#include "client/ui/lua/lua_obj.h"

namespace luawnd {

int CWndNotify::OnNotify(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) {
    if (!wnd) return 1;
    const char* name = wnd->GetEventHandler(event);
    if (!name) return 1;
    // The window is passed as its handle rather than as a pointer, and defId turns unsigned, so an
    // id of -1 leaves here as 0xFFFFFFFF.
    return GetLua().CallWndHandler(name, wnd->handle, static_cast<uint32_t>(defId), p1, p2);
}

CWndNotify* GetWndNotify() {
    static CWndNotify instance;
    return &instance;
}

CMBNotify* GetMBNotify() {
    static CMBNotify instance;
    return &instance;
}

}  // namespace luawnd

int CallLuaWndHandler(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) {
    luawnd::CWndNotify* global = luawnd::GetWndNotify();
    // Keeps one event from running the handler twice. A null window falls through and gets its 1
    // from OnNotify.
    if (wnd && wnd->notify == global) return 1;
    return global->OnNotify(wnd, event, defId, p1, p2);
}

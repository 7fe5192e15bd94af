// From window events to Lua: the global Lua notify object, which calls the handler a window's
// definition names for the event, and the step of FireEvent that runs that handler first for
// windows whose notify is some other object.
#pragma once
#include <cstdint>

#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_msgbox.h"

namespace luawnd {

class CWndNotify : public IWndNotify {
public:
    // 1 for a null window or no handler; else the handler's integer result (0 when the call
    // failed).
    int OnNotify(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) override;
};

// The one instance: the default notify of windows that scripts create.
CWndNotify* GetWndNotify();

// The notify of the message boxes scripts open: the owner's "OnMsgBox" handler has the answer
// already, so the result operation does nothing.
class CMBNotify : public IMBNotify {
public:
    void OnMsgBox(int, WndHandle, int32_t) override {}
};
CMBNotify* GetMBNotify();

}  // namespace luawnd

// 1 when the window's notify is the global Lua notify (it calls Lua itself); otherwise the Lua
// handler's result through the global notify. 0 ends the event.
int CallLuaWndHandler(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2);

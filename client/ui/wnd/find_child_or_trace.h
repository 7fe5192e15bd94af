// A control of a window looked up for a caller that expects it: a missing window or control is
// recorded in the engine's trace ring under the caller's name, so that a window file lacking a
// control the code needs shows in the trace instead of passing silently.
#pragma once
#include "client/ui/wnd/wnd_handle.h"

class CWndBase;
class CWndManager;

// The window's child of the definition id; null, with a trace record (name: the caller, which
// must be a text that lives as long as the program; data: the window handle; value: the id),
// when the window does not exist or has no such child.
CWndBase* FindChildOrTrace(CWndManager& windows, WndHandle window, int controlId, const char* caller);

// What the toolkit asks of the features above it (the stage proc and the in-game features),
// through one narrow interface that they register once the game world runs. Nothing registered
// means "outside the game world": no event is filtered and no references are kept.
#pragma once
#include <cstdint>

#include "client/ui/wnd/wnd_handle.h"

class CWndBase;

class UiGameServices {
public:
    virtual ~UiGameServices() = default;
    // The item-lock mode sees every window event first; true when it consumes the event.
    virtual bool ItemLockFilter(CWndBase* wnd, int event) { return false; }
    // A window is being destroyed: the item-lock mode drops its references to the handle.
    virtual void ItemLockRelease(WndHandle handle) {}
};

void SetUiGameServices(UiGameServices* services);
UiGameServices* GetUiGameServices();  // null outside the game world

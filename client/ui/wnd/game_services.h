// What the toolkit asks of the features above it (the stage proc and the in-game features),
// through one narrow interface that they register once the game world runs. Nothing registered
// means "outside the game world": no event is filtered and no references are kept.
#pragma once
#include <cstdint>

#include "client/ui/wnd/wnd_handle.h"

class CWndBase;

// The lock marks of a button: mark 1, greyed, mark 2, and whether the item-lock mode is active.
struct ItemLockMarks {
    bool mark1 = false, greyed = false, mark2 = false, active = false;
};

// The own character as scripts see it: the user value of the scripts it starts, and its name.
struct UiOwnCharacter {
    void* scriptUser = nullptr;
    const char* name = nullptr;
};

class UiGameServices {
public:
    virtual ~UiGameServices() = default;
    // The item-lock mode sees every window event first; true when it consumes the event.
    virtual bool ItemLockFilter(CWndBase* wnd, int event) { return false; }
    // A window is being destroyed: the item-lock mode drops its references to the handle.
    virtual void ItemLockRelease(WndHandle handle) {}
    // A button being drawn: true when it carries lock marks, which are then filled in.
    virtual bool ItemLockMarksOf(const CWndBase* button, ItemLockMarks* marks) { return false; }
    // The own character, once the world has one: true with it filled in.
    virtual bool OwnCharacter(UiOwnCharacter* own) { return false; }
};

void SetUiGameServices(UiGameServices* services);
UiGameServices* GetUiGameServices();  // null outside the game world

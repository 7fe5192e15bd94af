// The item-lock mode: while active, clicks on item slots lock or unlock items instead of using
// them. The mode's windows and requests come with its feature; until then it is never active,
// takes no box answer, reports no timeout and lets every window event through.
#pragma once
#include "client/ui/wnd/wnd_handle.h"

class CWndBase;

class CItemLockMode {
public:
    // The confirm box of the mode carries this user value.
    static constexpr int kConfirmBoxUserValue = 80010;

    // The per-tick step: ends a request that waited too long.
    void CheckTimeout() {}
    // A message-box answer; true when the mode took it (its own confirm box while active).
    bool OnConfirmAnswer(int answer, int boxId) { return active && boxId == kConfirmBoxUserValue; }
    // Leaves the mode with every flag cleared.
    void Reset() {
        active = false;
        pending = false;
    }
    // True while a lock request waits for the server.
    bool CheckBusy() const { return false; }
    // The lock button: entering the mode comes with the mode's windows.
    void Toggle() {}
    // Whether the mode lets its window close: only while it is off and nothing waits.
    bool AskExit(bool closePackage) const { return !active && !pending; }
    // The toolkit's event filter: true swallows the event. Neither active nor pending, every
    // event passes.
    bool FilterEvent(CWndBase* wnd, int event) const { return false; }
    // A window is being destroyed: the mode forgets the handle (its confirm box).
    void OnWndDestroyed(WndHandle handle) {
        if (handle && handle == confirmBox) confirmBox = 0;
    }

    bool active = false;
    bool pending = false;
    WndHandle confirmBox = 0;
};

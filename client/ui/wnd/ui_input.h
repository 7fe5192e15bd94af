// The toolkit's one input seam: what the window manager and the controls read from the mouse,
// the keyboard, typed text and the clipboard each tick. The production implementation reads the
// platform input layer; tests install a scripted one.
#pragma once
#include <cstdint>

class UiInput {
public:
    virtual ~UiInput() = default;
    // Mouse position in frame-buffer pixels, wheel movement of this tick, buttons (0 left,
    // 1 right) held and pressed this tick.
    virtual void GetMousePos(int* x, int* y);
    virtual int GetMouseWheel();
    virtual bool MouseIsDown(int button);
    virtual bool MouseIsPressed(int button);
    // A held button's repeat fired this tick (the platform's repeat delay and interval).
    virtual bool MouseIsRepeat(int button);
    // The Tab key (keyboard slot 2) pressed this tick.
    virtual bool TabPressed();
    // A key slot of the game window's command key device (slots 5 and 6 extend a selection).
    virtual bool CommandKeyIsDown(int slot);
    // The edit keys of this tick (a zero-terminated queue) and typed text.
    virtual const int32_t* GetEditKeyQueue();
    virtual void ClearEditKey(int code);
    virtual const char* GetTypedText();
    virtual void ClearTypedText();
    virtual const char* GetClipboardText();
    virtual void SetClipboardText(const char* text);
    // Moves the pointer (a window move snapped to an edge) and clears the button masks (a press
    // the interface took does not also reach the game world).
    virtual void SetMousePos(int x, int y);
    virtual void ClearMouseState();
};

// The input in use (the production input unless one was set); never null.
UiInput& Input();
// Sets the input in use; null restores the production input. Returns the previous one (null
// when it was the production input).
UiInput* SetUiInput(UiInput* input);

// The production input: the platform input layer's start devices and the game window's command
// key device.
#include "client/ui/wnd/ui_input.h"

#include "client/ui/wnd/ui_host.h"
#include "platform/input/dxinput.h"

namespace {
// Forwards the UiInput methods to the platform's global input functions and chooses which UiInput
// object callers get. Input() returns the override in g_input, or a static production object while
// that is null. Only the command key query also depends on the registered UiHost.
UiInput* g_input = nullptr;

int CommandKeyDevice() {
    UiHost* host = GetUiHost();
    return host ? host->CommandKeyDevice() : -1;
}
}  // namespace

// The leading :: picks the platform function; without it the name would resolve to this member,
// which would call itself.
void UiInput::GetMousePos(int* x, int* y) { ::GetMousePos(x, y); }
int UiInput::GetMouseWheel() { return ::GetMouseWheel(); }
bool UiInput::MouseIsDown(int button) { return ::MouseIsDown(button); }
bool UiInput::MouseIsPressed(int button) { return ::MouseIsPressed(button); }
bool UiInput::MouseIsRepeat(int button) { return ::MouseIsRepeat(button); }
bool UiInput::TabPressed() { return ::KeyIsPressed(2); }
bool UiInput::CommandKeyIsDown(int slot) {
    const int device = CommandKeyDevice();
    // The -1 that stands for no host ends here, so a negative device never reaches InputIsDown.
    return device >= 0 && ::InputIsDown(device, slot);
}
const int32_t* UiInput::GetEditKeyQueue() { return ::GetEditKeyQueue(); }
void UiInput::ClearEditKey(int code) { ::ClearEditKey(code); }
const char* UiInput::GetTypedText() { return ::GetTypedText(); }
void UiInput::ClearTypedText() { ::ClearTypedText(); }
const char* UiInput::GetClipboardText() { return ::GetClipboardText(); }
void UiInput::SetClipboardText(const char* text) { ::SetClipboardText(text); }
void UiInput::SetMousePos(int x, int y) { ::SetMousePos(x, y); }
void UiInput::ClearMouseState() { ::ClearMouseState(); }

UiInput& Input() {
    static UiInput production;
    return g_input ? *g_input : production;
}

UiInput* SetUiInput(UiInput* input) {
    UiInput* previous = g_input;
    g_input = input;
    // Passing this value back to SetUiInput later restores the earlier state, null included.
    return previous;
}

// The input layer: keyboard, mouse and game-controller state turned into per-tick slot queries,
// typed text with edit keys, IME results and the clipboard. Window events reach it through the
// message entry points (from SDL events through InputHandleEvent); the window's per-frame update
// calls InputUpdate once per logic tick. Window thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/input/input_device.h"

struct SDL_Window;
union SDL_Event;

// Mouse-button flags of a mouse message's wParam.
constexpr uint32_t kMkLButton = 0x0001;
constexpr uint32_t kMkRButton = 0x0002;
constexpr uint32_t kMkMButton = 0x0010;

// Start, stop and the tick. mode 1: window events only; mode 0: game controllers as well.
bool InputStart(void* instance, SDL_Window* window, int mode);
bool InputInit(void* instance, SDL_Window* window, int mode);
void InputUpdate();
void InputSetAcquire(bool on);
void InputResetState();
void InputSetActive(bool on);
void InputShutdown();
bool InputReenumerate();

// Devices. Handles are 0 to 15; anything else is refused (null, false, 0).
int InputCreateDevice(int kind, int index);
void InputDestroyDevice(int handle);
CInputDevice* InputGetDevice(int handle);
int InputAddKey(int handle, int code);
void InputResetDevice(int handle);
void InputSetRepeat(int handle, uint32_t delay, uint32_t interval);
void InputSetDoubleClickTime(int handle, uint32_t ms);
bool InputIsDown(int handle, int slot);
bool InputIsPressed(int handle, int slot);
bool InputIsRepeat(int handle, int slot);
bool InputAnyDown(int handle);
bool InputAnyPressed(int handle);
bool InputAnyRepeat(int handle);
void InputEnableCursorControl(int handle, bool on);
void InputSetCursorKeys(int handle, int left, int right, int up, int down);
void SetJoyMouseButtons(int handle, int left, int right, int middle);
void InputSetCursorAxes(int handle, int xAxis, int yAxis);
void InputSetCursorSpeed(int handle, int start, int max);

// Mouse (the start mouse device).
void GetMousePos(int* x, int* y);
int GetMouseX();
int GetMouseY();
int GetMouseWheel();
void SetMousePos(int x, int y);
bool MouseIsDown(int n);
bool MouseIsPressed(int n);
bool MouseIsRepeat(int n);
bool MouseIsDoubleClick(int n);
bool MouseAnyDown();
bool MouseAnyPressed();
bool MouseAnyRepeat();
void MouseForceDown(int n);
void MouseForcePress(int n);
void ClearMouseState();
void SetMouseRepeat(uint32_t delay, uint32_t interval);
bool MouseHasMoved();
int GetMouseHandle();
void InputEnableMouse(bool on);

// Keyboard (the start keyboard device: slots 0 to 4 are Enter, Escape, Tab, Space, PrintScreen).
bool KeyIsDown(int n);
bool KeyIsPressed(int n);
bool KeyIsRepeat(int n);
bool KeyAnyDown();
bool KeyAnyPressed();
bool KeyAnyRepeat();
void ClearKeyState(int n);
int GetKeyboardHandle();
void InputEnableKeyboard(bool on);
// The raw key-state byte of a key code (bit 7 while down).
uint8_t InputGetKeyState(int code);
// The key code of a virtual key (the 256-entry table).
int VirtualKeyToKeyCode(int vk);

// Window-message entry points. lParam of a key message: scan code in bits 16 to 23, the
// extended-key flag in bit 24. A mouse message's lParam holds the client x and y as signed
// 16-bit halves; a wheel message's wParam the signed delta in its high half.
void OnKeyMessage(int vk, uint32_t lParam, int down);
void OnMouseMessage(uint32_t wParam, uint32_t lParam);
void OnMouseWheelMessage(uint32_t wParam);
void SetInputViewport(int frameW, int frameH, int clientW, int clientH);

// Typed text, edit keys, IME and clipboard.
constexpr int kTypedTextSize = 1024;
constexpr int kEditKeyQueueSize = 32;
const char* GetTypedText();
int GetTypedTextLength();
void ClearTypedText();
const int32_t* GetEditKeyQueue();
void ClearEditKey(int code);
void SetUtf8TextMode(bool on);
bool GetUtf8TextMode();
const char* GetClipboardText();
void SetClipboardText(const char* text);
void OnCharMessage(uint32_t ch, uint32_t lParam);
void OnEditKeyMessage(int vk, uint32_t lParam);
// Appends typed UTF-8 text (a text-input event): whole characters, converted to the client's
// code page outside UTF-8 mode.
void AppendTypedText(const char* utf8);
// Appends an IME result given as UTF-16 (UTF-8 mode only).
void OnImeResult(const char16_t* text, size_t units);
void SetImeComposing(bool on);
bool IsImeComposing();
void SetImeResultFlag(bool on);
void ClearImeResultFlag();
bool IsImeResultFlag();
void DisableImeLayout();
void RestoreKeyboardLayout();
bool IsImeLayoutDisabled();

// Game controllers.
bool LoadXInput();
void UnloadXInput();
void InputXInputEnable(bool enable);
bool IsXInputDevice(int deviceIndex);
void ReleaseJoysticks();
int GetJoystickCount();
// The XInput user index of a controller record, -1 when it is not a pad (or out of range).
int GetJoystickUserIndex(int record);

// Feeds one SDL event to the layer: keys, mouse, text input and editing, window focus and
// controller arrival or removal. Returns 0 for events the layer does not use, 1 when it used
// the event and 2 for a controller arrival or removal (the window's re-enumeration countdown).
int InputHandleEvent(const SDL_Event& event);
// True when the event would change a key or mouse button back before a tick has seen its last
// change (a press and its release in one frame): the window's loop holds such an event until
// the next tick has run, so every press and release reaches the window code in turn.
bool InputEventNeedsTick(const SDL_Event& event);

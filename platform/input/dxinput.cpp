// The input layer: device table, slot masks, the per-tick pump, mouse and keyboard raw state
// from window events, and the mouse and keyboard queries.
#include "platform/input/dxinput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/clock.h"
#include "platform/input/input_slots.h"
#include "platform/input/input_state.h"
#include "platform/input/key_table.h"
#include "platform/video/dxvideo.h"
#include "platform/window/dxerror.h"

// Gathers window messages and controller polls into one shared InputRaw, built on first use of
// Raw(), and turns it once per tick into slot masks on the devices that callers query by handle.
// The message functions write raw key, button, wheel and cursor values as events arrive.
// InputUpdate copies the mouse buttons into the live state, adds buttons pressed by controllers
// and runs the active devices' Update. The queries then test bits of those masks, so an event
// shows in them after the next InputUpdate. InputInit has to create the mouse and keyboard first;
// until then their queries give false or 0.
InputRaw& Raw() {
    static InputRaw raw;
    return raw;
}

// ---- Devices ---------------------------------------------------------------------------------

CInputDevice::CInputDevice(int kind_, int index_) : kind(kind_), index(index_) {
    std::fill(std::begin(codes), std::end(codes), -1);
}

// Binds a code to a chosen slot. A code sits in one slot at most, so other slots that hold it are
// emptied; -1 marks an empty slot and may repeat.
void CInputDevice::SetKey(int slot, int code) {
    if (slot < 0 || slot >= kInputMaxSlots) return;
    while (slotCount <= slot) codes[slotCount++] = -1;
    if (code != -1) {
        for (int i = 0; i < slotCount; ++i) {
            if (i != slot && codes[i] == code) codes[i] = -1;
        }
    }
    codes[slot] = code;
}

// Returns the slot count after the call, so the new slot is the result minus one. A full device
// returns its count unchanged and drops the code. Duplicates are not looked for, unlike in SetKey.
int CInputDevice::AddKey(int code) {
    if (slotCount >= kInputMaxSlots) return slotCount;
    codes[slotCount++] = code;
    return slotCount;
}

void CInputDevice::ResetKeys() {
    slotCount = 0;
    std::fill(std::begin(codes), std::end(codes), -1);
}

void CInputDevice::ClearMasks() { held = pressed = repeat = doubleClick = 0; }

void CInputDevice::SetActive(bool on) {
    active = on;
    ClearMasks();
}

// Moves the cursor by the held direction slots. Left wins over right and up over down when both
// are held, while one horizontal and one vertical direction combine into a diagonal.
void CInputDevice::MoveCursorBySlots() {
    // The range test comes before the shift, so a direction left at -1 reads as not held.
    auto heldSlot = [this](int slot) { return slot >= 0 && slot < kInputMaxSlots && (held >> slot & 1); };
    int nx = x, ny = y;
    bool moved = false;
    if (heldSlot(cursorLeft)) {
        nx -= speed;
        moved = true;
    } else if (heldSlot(cursorRight)) {
        nx += speed;
        moved = true;
    }
    if (heldSlot(cursorUp)) {
        ny -= speed;
        moved = true;
    } else if (heldSlot(cursorDown)) {
        ny += speed;
        moved = true;
    }
    if (moved) {
        SetMousePos(nx, ny);
        // The position is read back because SetMousePos clamps it to the frame; keeping nx and ny
        // would let x and y run past the edge.
        GetMousePos(&x, &y);
        ++holdCount;
        // Speed grows by one on every fourth moving tick, then on each tick once holdCount passes
        // 60, until maxSpeed. The first 60 ticks thus add at most 15. A tick without movement
        // returns to startSpeed.
        if (speed < maxSpeed && (holdCount > 60 || holdCount % 4 == 0)) ++speed;
    } else {
        holdCount = 0;
        speed = startSpeed;
    }
}

void CInputDevice::MoveCursorByAxes() {
    if (!cursorControl) return;
    // The divisor shrinks as the stick stays deflected: an axis value of 1000 moves 3 pixels a
    // tick at first, 7 from a holdCount of 20 and 15 from 40.
    int divisor = holdCount < 20 ? 256 : (holdCount < 40 ? 128 : 64);
    int ax = cursorAxisX >= 0 && cursorAxisX < 6 ? axes[cursorAxisX] : 0;
    int ay = cursorAxisY >= 0 && cursorAxisY < 6 ? axes[cursorAxisY] : 0;
    // Integer division drops the fraction, which gives a dead zone: at divisor 256, values from
    // -255 to 255 do not move the cursor.
    int dx = ax / divisor;
    int dy = ay / divisor;
    if (dx != 0 || dy != 0) {
        SetMousePos(x + dx, y + dy);
        GetMousePos(&x, &y);
        ++holdCount;
    } else {
        // With the stick at rest the direction slots take over. This call also sets holdCount back
        // to 0 when no direction is held, so the next deflection starts slowly again.
        MoveCursorBySlots();
    }
}

CMouseDevice::CMouseDevice() : CInputDevice(kInputMouse, 0) {
    // Slot and button numbers coincide for the mouse: 0 left, 1 right, 2 middle, in the order
    // OnMouseMessage stores them.
    for (int code : {0, 1, 2}) AddKey(code);
}

void CMouseDevice::Update() {
    const InputRaw& r = Raw();
    RunSlots([&r](int code) { return code >= 0 && code < 3 && (r.mouseLive[code] & 0x80); }, true);
}

int CMouseDevice::GetFirstActive() {
    for (int i = 0; i < 3; ++i)
        if (Raw().mouseLive[i] & 0x80) return i;
    return -1;
}

void CMouseDevice::ForceControl(int code, bool down) {
    if (code >= 0 && code < 3) Raw().mouseLive[code] = down ? 0x80 : 0;
}

CKeyboardDevice::CKeyboardDevice() : CInputDevice(kInputKeyboard, 0) {}

void CKeyboardDevice::Update() {
    const InputRaw& r = Raw();
    RunSlots([&r](int code) { return code >= 0 && code < 256 && (r.keys[code] & 0x80); }, false);
    if (cursorControl) MoveCursorBySlots();
}

// Gives the lowest code that is down, not the one pressed first. It reads the raw state, so keys
// without a slot are found too; -1 means none.
int CKeyboardDevice::GetFirstActive() {
    for (int i = 0; i < 256; ++i)
        if (Raw().keys[i] & 0x80) return i;
    return -1;
}

// Writes the raw state, so a forced key stays down until a message for that code, a reset or
// another call changes it.
void CKeyboardDevice::ForceControl(int code, bool down) {
    if (code >= 0 && code < 256) Raw().keys[code] = down ? 0x80 : 0;
}

// ---- Device table ----------------------------------------------------------------------------

namespace {

// A handle is an index into the device table. Out-of-range handles, including the -1 of an unset
// mouse or keyboard, and empty entries give null, which the callers below test.
CInputDevice* Device(int handle) {
    if (handle < 0 || handle >= kInputMaxDevices) return nullptr;
    return Raw().devices[handle].get();
}

bool Bit(uint64_t mask, int slot) { return slot >= 0 && slot < kInputMaxSlots && (mask >> slot & 1); }

CInputDevice* MouseDevice() { return Device(Raw().mouseHandle); }
CInputDevice* KeyboardDevice() { return Device(Raw().keyboardHandle); }

// The frame size from the video layer, the client size from the window.
void RefreshViewport() {
    InputRaw& r = Raw();
    // Without a presenter the sizes already stored remain in force.
    if (VideoPresenterKind() == 0) return;
    // Sizes are kept at 1 or more because the cursor conversions divide by them.
    r.frameW = std::max(1, GetScreenWidth());
    r.frameH = std::max(1, GetScreenHeight());
    if (r.window) {
        int w = 0, h = 0;
        SDL_GetWindowSize(r.window, &w, &h);
        if (w > 0 && h > 0) {
            r.clientW = w;
            r.clientH = h;
        }
    }
}

// Clears both copies of the mouse buttons: if mouseMessage kept a button, the next InputUpdate
// would copy it back into mouseLive. The cursor position, the sizes and the wheel sum are left
// alone.
void ResetRawState() {
    InputRaw& r = Raw();
    std::memset(r.keys, 0, sizeof r.keys);
    std::memset(r.mouseLive, 0, sizeof r.mouseLive);
    std::memset(r.mouseMessage, 0, sizeof r.mouseMessage);
    std::memset(r.keyChanged, 0, sizeof r.keyChanged);
    std::memset(r.buttonChanged, 0, sizeof r.buttonChanged);
    r.moved = false;
    r.movedCountdown = 0;
    r.printScreenCountdown = 0;
}

}  // namespace

// Takes the lowest free table entry and returns its index as the handle, or -1 when the table is
// full, the kind is unknown or no device could be made. Entries are reused, so a handle kept after
// InputDestroyDevice may later name another device.
int InputCreateDevice(int kind, int index) {
    InputRaw& r = Raw();
    int handle = -1;
    for (int i = 0; i < kInputMaxDevices; ++i) {
        if (!r.devices[i]) {
            handle = i;
            break;
        }
    }
    if (handle < 0) return -1;
    std::unique_ptr<CInputDevice> device;
    switch (kind) {
        case kInputMouse: device = std::make_unique<CMouseDevice>(); break;
        case kInputKeyboard: device = std::make_unique<CKeyboardDevice>(); break;
        case kInputJoystick:
        case kInputXInput:
        case kInputPelloma: device = CreateControllerDevice(kind, index); break;
        default: break;
    }
    if (!device) return -1;
    r.devices[handle] = std::move(device);
    return handle;
}

void InputDestroyDevice(int handle) {
    if (!Device(handle)) return;
    Raw().devices[handle].reset();
    // The stored handles are dropped with the device, or a later device in the same entry would be
    // taken for the mouse or keyboard.
    if (Raw().mouseHandle == handle) Raw().mouseHandle = -1;
    if (Raw().keyboardHandle == handle) Raw().keyboardHandle = -1;
}

CInputDevice* InputGetDevice(int handle) { return Device(handle); }

int InputAddKey(int handle, int code) {
    CInputDevice* d = Device(handle);
    return d ? d->AddKey(code) : 0;
}

void InputResetDevice(int handle) {
    if (CInputDevice* d = Device(handle)) d->ResetKeys();
}

void InputSetRepeat(int handle, uint32_t delay, uint32_t interval) {
    if (CInputDevice* d = Device(handle)) {
        d->repeatDelay = delay;
        d->repeatInterval = interval;
    }
}

void InputSetDoubleClickTime(int handle, uint32_t ms) {
    if (CInputDevice* d = Device(handle)) d->doubleClickTime = ms;
}

bool InputIsDown(int handle, int slot) {
    CInputDevice* d = Device(handle);
    return d && Bit(d->held, slot);
}
bool InputIsPressed(int handle, int slot) {
    CInputDevice* d = Device(handle);
    return d && Bit(d->pressed, slot);
}
bool InputIsRepeat(int handle, int slot) {
    CInputDevice* d = Device(handle);
    return d && Bit(d->repeat, slot);
}
bool InputAnyDown(int handle) {
    CInputDevice* d = Device(handle);
    return d && d->held != 0;
}
bool InputAnyPressed(int handle) {
    CInputDevice* d = Device(handle);
    return d && d->pressed != 0;
}
bool InputAnyRepeat(int handle) {
    CInputDevice* d = Device(handle);
    return d && d->repeat != 0;
}

void InputEnableCursorControl(int handle, bool on) {
    if (CInputDevice* d = Device(handle)) d->cursorControl = on;
}

// The four directions are slots of this device, not key codes; MoveCursorBySlots tests them
// against the held mask.
void InputSetCursorKeys(int handle, int left, int right, int up, int down) {
    if (CInputDevice* d = Device(handle)) {
        d->cursorLeft = left;
        d->cursorRight = right;
        d->cursorUp = up;
        d->cursorDown = down;
    }
}

// Names the slots that act as the mouse buttons, with -1 for none. InputUpdate honours them only
// while the device is active and has cursor control on.
void SetJoyMouseButtons(int handle, int left, int right, int middle) {
    if (CInputDevice* d = Device(handle)) {
        d->mouseLeft = left;
        d->mouseRight = right;
        d->mouseMiddle = middle;
    }
}

void InputSetCursorAxes(int handle, int xAxis, int yAxis) {
    if (CInputDevice* d = Device(handle)) {
        d->cursorAxisX = xAxis;
        d->cursorAxisY = yAxis;
    }
}

void InputSetCursorSpeed(int handle, int start, int max) {
    if (CInputDevice* d = Device(handle)) {
        d->startSpeed = d->speed = start;
        d->maxSpeed = max;
    }
}

// ---- Start, stop, tick -----------------------------------------------------------------------

bool InputInit(void*, SDL_Window* window, int mode) {
    InputRaw& r = Raw();
    r.window = window;
    r.mode = mode;
    // Joysticks are started only in mode 0, the mode in which InputUpdate polls them.
    if (mode == 0 && !StartJoysticks()) return false;
    int w = 1, h = 1;
    if (window) SDL_GetWindowSize(window, &w, &h);
    r.frameW = r.clientW = std::max(1, w);
    r.frameH = r.clientH = std::max(1, h);
    // The pointer is centred only when the window has the focus, so that it is not pulled out of
    // another window.
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) SDL_WarpMouseInWindow(window, w / 2, h / 2);
    int mouse = InputCreateDevice(kInputMouse, 0);
    int keyboard = InputCreateDevice(kInputKeyboard, 0);
    if (mouse < 0 || keyboard < 0) {
        DX_SET_ERROR(kDxErrOutOfMemory);
        return false;
    }
    r.mouseHandle = mouse;
    r.keyboardHandle = keyboard;
    InputResetDevice(keyboard);
    // The order fixes the slot numbers that the Key queries take: KeyIsDown(0) tests code 0x1C and
    // KeyIsDown(4) tests 0xB7.
    for (int code : {0x1C, 0x01, 0x0F, 0x39, 0xB7}) InputAddKey(keyboard, code);
    return true;
}

bool InputStart(void* instance, SDL_Window* window, int mode) {
    Raw().xinputAvailable = LoadXInput();
    if (!InputInit(instance, window, mode)) return false;
    InputSetAcquire(true);
    ClearTypedText();
    SDL_StartTextInput();
    return true;
}

void InputResetState() {
    ResetRawState();
    ResetControllerStates();
    for (auto& d : Raw().devices) {
        if (d) d->ClearMasks();
    }
}

void InputSetAcquire(bool) {
    // Nothing to acquire with SDL: controllers are read whenever the window thread polls.
    InputResetState();
}

void InputSetActive(bool on) {
    Raw().inputActive = on;
    InputResetState();
}

void InputShutdown() {
    InputRaw& r = Raw();
    UnloadXInput();
    for (auto& d : r.devices) d.reset();
    // With the handles at -1 the mouse and keyboard queries stay callable after shutdown and
    // report nothing.
    r.mouseHandle = r.keyboardHandle = -1;
    StopJoysticks();
    ResetRawState();
    r.window = nullptr;
}

void InputUpdate() {
    InputRaw& r = Raw();
    if (r.inputActive) {
        if (r.mode != 0) {
            // OnKeyMessage sets the countdown to 2: the first tick leaves 1 with the key still
            // down for the devices, the second reaches 0 and releases it before they run.
            if (r.printScreenCountdown > 0 && --r.printScreenCountdown == 0) r.keys[0xB7] = 0;
            if (r.moved && --r.movedCountdown <= 0) r.moved = false;
            // Refreshing the live buttons from the messages also removes those that controllers
            // added on the tick before; without it such a button would stay down after its
            // release.
            std::memcpy(r.mouseLive, r.mouseMessage, sizeof r.mouseLive);
        } else {
            r.moved = false;
            if (r.mouseEnabled) std::memcpy(r.mouseLive, r.mouseMessage, sizeof r.mouseLive);
            PollJoysticks();
        }
    }
    // Devices that act as mouse buttons press them in the live state.
    for (auto& d : r.devices) {
        if (!d || !d->active || !d->cursorControl) continue;
        // This pass comes before any Update of this tick, so the mouse sees the added buttons
        // wherever it stands in the table. The held masks it reads are those from before this
        // tick's updates.
        const int slots[3] = {d->mouseLeft, d->mouseRight, d->mouseMiddle};
        for (int b = 0; b < 3; ++b) {
            if (slots[b] != -1 && Bit(d->held, slots[b])) r.mouseLive[b] |= 0x80;
        }
    }
    for (auto& d : r.devices) {
        if (!d || !d->active) continue;
        // Each device starts from the shared position at its turn. A device that moves the cursor
        // changes frameX and frameY through SetMousePos, so moves by several devices in one tick
        // add up.
        d->x = r.frameX;
        d->y = r.frameY;
        d->wheel = r.wheel;
        d->Update();
    }
    // Wheel steps and change marks last for one tick. They are cleared only after the active
    // devices have run, and then gather again from messages.
    r.wheel = 0;
    std::memset(r.keyChanged, 0, sizeof r.keyChanged);
    std::memset(r.buttonChanged, 0, sizeof r.buttonChanged);
}

// ---- Mouse -----------------------------------------------------------------------------------

void GetMousePos(int* x, int* y) {
    CInputDevice* m = MouseDevice();
    if (x) *x = m ? m->x : 0;
    if (y) *y = m ? m->y : 0;
}
int GetMouseX() { return MouseDevice() ? MouseDevice()->x : 0; }
int GetMouseY() { return MouseDevice() ? MouseDevice()->y : 0; }
int GetMouseWheel() { return MouseDevice() ? MouseDevice()->wheel : 0; }

// Takes frame coordinates, clamps them and derives the client position for the warp. With a frame
// 640 wide and a client area 1280 wide, x = 100 becomes client x 200. The product is formed in 64
// bits so that it cannot overflow.
void SetMousePos(int x, int y) {
    InputRaw& r = Raw();
    x = std::clamp(x, 0, r.frameW - 1);
    y = std::clamp(y, 0, r.frameH - 1);
    r.frameX = x;
    r.frameY = y;
    r.clientX = static_cast<int>(static_cast<int64_t>(x) * r.clientW / r.frameW);
    r.clientY = static_cast<int>(static_cast<int64_t>(y) * r.clientH / r.frameH);
    if (r.window && (SDL_GetWindowFlags(r.window) & SDL_WINDOW_INPUT_FOCUS)) {
        SDL_WarpMouseInWindow(r.window, r.clientX, r.clientY);
    }
    // The device's copy is updated as well, so that GetMousePos returns the new position within
    // the same tick.
    if (CInputDevice* m = MouseDevice()) {
        m->x = x;
        m->y = y;
    }
}

bool MouseIsDown(int n) { return MouseDevice() && Bit(MouseDevice()->held, n); }
bool MouseIsPressed(int n) { return MouseDevice() && Bit(MouseDevice()->pressed, n); }
bool MouseIsRepeat(int n) { return MouseDevice() && Bit(MouseDevice()->repeat, n); }
bool MouseIsDoubleClick(int n) { return MouseDevice() && Bit(MouseDevice()->doubleClick, n); }
bool MouseAnyDown() { return MouseDevice() && MouseDevice()->held != 0; }
bool MouseAnyPressed() { return MouseDevice() && MouseDevice()->pressed != 0; }
bool MouseAnyRepeat() { return MouseDevice() && MouseDevice()->repeat != 0; }

// Sets the slot's bit in the mask without touching the raw buttons. The 64-bit one is needed for
// slots above 31, where shifting a plain int would fail.
void MouseForceDown(int n) {
    if (CInputDevice* m = MouseDevice(); m && n >= 0 && n < kInputMaxSlots) m->held |= uint64_t{1} << n;
}

void MouseForcePress(int n) {
    if (CInputDevice* m = MouseDevice(); m && n >= 0 && n < kInputMaxSlots) {
        m->held |= uint64_t{1} << n;
        m->pressed |= uint64_t{1} << n;
    }
}

void ClearMouseState() {
    if (CInputDevice* m = MouseDevice()) m->ClearMasks();
}

void SetMouseRepeat(uint32_t delay, uint32_t interval) { InputSetRepeat(Raw().mouseHandle, delay, interval); }
bool MouseHasMoved() { return Raw().moved; }
int GetMouseHandle() { return Raw().mouseHandle; }

void InputEnableMouse(bool on) {
    InputRaw& r = Raw();
    r.mouseEnabled = on;
    // Both copies are cleared so that a button held during the switch does not stay down; in mode
    // 0 InputUpdate stops copying the buttons while the flag is off.
    std::memset(r.mouseLive, 0, sizeof r.mouseLive);
    std::memset(r.mouseMessage, 0, sizeof r.mouseMessage);
    r.moved = false;
}

// ---- Keyboard --------------------------------------------------------------------------------

bool KeyIsDown(int n) { return KeyboardDevice() && Bit(KeyboardDevice()->held, n); }
bool KeyIsPressed(int n) { return KeyboardDevice() && Bit(KeyboardDevice()->pressed, n); }
bool KeyIsRepeat(int n) { return KeyboardDevice() && Bit(KeyboardDevice()->repeat, n); }
// Covers only keys that have a slot on the keyboard device; other keys can be read by code through
// InputGetKeyState.
bool KeyAnyDown() { return KeyboardDevice() && KeyboardDevice()->held != 0; }
bool KeyAnyPressed() { return KeyboardDevice() && KeyboardDevice()->pressed != 0; }
bool KeyAnyRepeat() { return KeyboardDevice() && KeyboardDevice()->repeat != 0; }

// Takes a slot, not a key code, and clears its bit in the four masks; for slot 2 the bit of value
// 4 goes. The raw key state is kept.
void ClearKeyState(int n) {
    CInputDevice* k = KeyboardDevice();
    if (!k || n < 0 || n >= kInputMaxSlots) return;
    uint64_t keep = ~(uint64_t{1} << n);
    k->held &= keep;
    k->pressed &= keep;
    k->repeat &= keep;
    k->doubleClick &= keep;
}

int GetKeyboardHandle() { return Raw().keyboardHandle; }
void InputEnableKeyboard(bool) { std::memset(Raw().keys, 0, sizeof Raw().keys); }
uint8_t InputGetKeyState(int code) { return code >= 0 && code < 256 ? Raw().keys[code] : 0; }
int VirtualKeyToKeyCode(int vk) { return VirtualKeyTableEntry(vk); }

// ---- Window-message entry points -------------------------------------------------------------

int KeyMessageCode(int vk, uint32_t lParam) {
    int entry = vk & 0xFF;
    const bool extended = (lParam >> 24) & 1;
    switch (entry) {
        // The two Shift keys are told apart by scan code, since the extended flag does not
        // distinguish them.
        case 0x10: entry = ((lParam >> 16) & 0xFF) == 0x36 ? 0xA1 : 0xA0; break;
        case 0x11: entry = extended ? 0xA3 : 0xA2; break;
        case 0x12: entry = extended ? 0xA5 : 0xA4; break;
        case 0x0D:
            if (extended) entry = 0x8D;
            break;
        default: break;
    }
    return VirtualKeyTableEntry(entry);
}

void OnKeyMessage(int vk, uint32_t lParam, int down) {
    InputRaw& r = Raw();
    if ((vk & 0xFF) == 0x2C) {
        // PrintScreen often arrives as a release only: it reads as down for one tick.
        down = 1;
        r.printScreenCountdown = 2;
    }
    const int code = KeyMessageCode(vk, lParam);
    const uint8_t state = down ? 0x80 : 0;
    // Only a real change is marked, so the repeated down messages of a held key leave no mark. The
    // code indexes the array directly, so table entries must stay within it.
    if (r.keys[code] != state) r.keyChanged[code] = 1;
    r.keys[code] = state;
}

void OnMouseMessage(uint32_t wParam, uint32_t lParam) {
    InputRaw& r = Raw();
    const uint32_t flags[3] = {kMkLButton, kMkRButton, kMkMButton};
    // Each message carries the state of all three buttons, so a release that was missed is made
    // good by the next message. The mark stays set even if a button goes down and up again between
    // two ticks.
    for (int b = 0; b < 3; ++b) {
        const uint8_t state = (wParam & flags[b]) ? 0x80 : 0;
        if (r.mouseMessage[b] != state) r.buttonChanged[b] = 1;
        r.mouseMessage[b] = state;
    }
    // Both halves are signed: a pointer above the client area may send 0xFFF6, which is -10 and
    // clamps to 0. Read as unsigned it would be 65526 and jump to the bottom edge.
    int cx = static_cast<int16_t>(lParam & 0xFFFF);
    int cy = static_cast<int16_t>(lParam >> 16);
    if (cx < 0) cx = 0;
    // The sizes are refreshed before clamping and scaling, which both depend on them.
    RefreshViewport();
    cx = std::min(cx, r.clientW - 1);
    cy = std::clamp(cy, 0, r.clientH - 1);
    r.clientX = cx;
    r.clientY = cy;
    int fx = r.clientW > 0 ? static_cast<int>(static_cast<int64_t>(cx) * r.frameW / r.clientW) : cx;
    int fy = r.clientH > 0 ? static_cast<int>(static_cast<int64_t>(cy) * r.frameH / r.clientH) : cy;
    fx = std::clamp(fx, 0, r.frameW - 1);
    fy = std::clamp(fy, 0, r.frameH - 1);
    // Movement is judged in frame pixels, so a client move that falls on the same frame pixel does
    // not count.
    if (fx != r.frameX || fy != r.frameY) {
        r.frameX = fx;
        r.frameY = fy;
        r.moved = true;
        r.movedCountdown = 2;
    }
}

// The high half is a signed step. Steps add up until InputUpdate hands out the sum, so 120 and
// -120 within one tick cancel out.
void OnMouseWheelMessage(uint32_t wParam) { Raw().wheel += static_cast<int16_t>(wParam >> 16); }

void SetInputViewport(int frameW, int frameH, int clientW, int clientH) {
    InputRaw& r = Raw();
    r.frameW = std::max(1, frameW);
    r.frameH = std::max(1, frameH);
    r.clientW = std::max(1, clientW);
    r.clientH = std::max(1, clientH);
    // The frame position is derived again from the client position, so the cursor keeps its place
    // in the window: client x 400 of 800 becomes 640 in a frame 1280 wide. A client width of 0 or
    // less leaves frameX as it was.
    if (clientW > 0) r.frameX = std::min(static_cast<int>(static_cast<int64_t>(r.clientX) * r.frameW / r.clientW), r.frameW - 1);
    if (clientH > 0) r.frameY = std::min(static_cast<int>(static_cast<int64_t>(r.clientY) * r.frameH / r.clientH), r.frameH - 1);
}

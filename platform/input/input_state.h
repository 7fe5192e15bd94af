// The input layer's process-wide raw state, shared by its source files.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/input/input_device.h"

struct SDL_Window;
struct _SDL_Joystick;
struct _SDL_GameController;

constexpr int kMaxJoysticks = 4;

// A controller's state in the layout of an extended joystick state (axes -1024..1024 after
// the dead zone, hats in hundredths of a degree, 0xFFFFFFFF centred, button bytes bit 7).
struct JoyState {
    int32_t x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
    uint32_t pov[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    uint8_t buttons[128] = {};
};

// One pad's state as an XInput pad reports it (Y axes already turned so that up is negative).
struct PadState {
    uint32_t packet = 0;
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
};

struct JoystickRecord {
    _SDL_Joystick* joystick = nullptr;            // a plain controller
    _SDL_GameController* controller = nullptr;    // a pad read through the pad mapping
    InputGuid instanceGuid, productGuid;
    std::string name;
    JoyState state;
    int userIndex = -1;
};

struct InputRaw {
    std::unique_ptr<CInputDevice> devices[kInputMaxDevices];
    int mouseHandle = -1, keyboardHandle = -1;
    uint8_t keys[256] = {};
    uint8_t mouseLive[3] = {}, mouseMessage[3] = {};
    // Keys and mouse buttons whose state changed since the last tick: a second change before the
    // tick would undo the first unseen (InputEventNeedsTick).
    uint8_t keyChanged[256] = {}, buttonChanged[3] = {};
    int clientX = 0, clientY = 0, frameX = 0, frameY = 0;
    int wheel = 0;
    int frameW = 1, frameH = 1, clientW = 1, clientH = 1;
    bool moved = false;
    int movedCountdown = 0;
    int printScreenCountdown = 0;
    bool inputActive = true;
    int mode = 1;
    bool xinputAvailable = false;
    bool xinputEnabled = true;
    bool mouseEnabled = true;
    bool joysticksStarted = false;
    SDL_Window* window = nullptr;
    JoystickRecord records[kMaxJoysticks];
    int recordCount = 0;
    PadState pads[kMaxJoysticks];
};

InputRaw& Raw();

// The key-state code a key message writes (Shift, Ctrl, Alt and Enter told apart by the scan
// code and the extended flag).
int KeyMessageCode(int vk, uint32_t lParam);

// Game-controller side (game_controllers.cpp).
bool StartJoysticks();          // the DirectInput-mode start: enumerate the controllers
void StopJoysticks();
void PollJoysticks();           // step 1 of the tick in DirectInput mode
std::unique_ptr<CInputDevice> CreateControllerDevice(int kind, int index);
void ResetControllerStates();

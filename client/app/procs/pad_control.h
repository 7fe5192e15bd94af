// The one object through which the client asks about game-pad commands: whether a command's
// button combination was pressed, where the stick points, and (each tick) moving focus between
// windows. The game window creates it without a device, so every query answers no; a device
// (an input-layer handle of an SDL game controller or joystick) makes the queries real.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

class CWndManagerEx;

constexpr int kPadCommandCount = 31;
constexpr int kPadConflictMax = 32;

// One command: a modifier button that must be held and a trigger button pressed this frame
// (button slots of the device; -1 for none).
struct PadBinding {
    int modifier = -1;
    int trigger = -1;
};
// Table 0 serves the game world without an open window, table 1 the user-interface mode.
using PadBindingTables = std::array<std::array<PadBinding, kPadCommandCount>, 2>;

class CPadControl {
public:
    // Stores itself as the global instance; prepares the device (enabled, button 1 as the left
    // mouse button) and the conflict lists of the bindings (every entry -1 when none are given).
    CPadControl(int device, CWndManagerEx* wnd, const PadBindingTables* bindings = nullptr);
    ~CPadControl();
    CPadControl(const CPadControl&) = delete;
    CPadControl& operator=(const CPadControl&) = delete;

    // True when the command's combination was pressed this frame; false without a device.
    bool IsBindingDown(int command) const;
    // True when a new stick angle (degrees, atan2(-y, x)) is reported, at most every 300 ms, or
    // -360 once when the stick returns to the centre; *angle is left alone otherwise.
    bool GetStickAngle(float* angle);
    bool IsUiMode() const;
    // The game world clears the user-interface mode while it runs and sets it when it ends.
    void SetUiMode(bool on) { uiMode_ = on ? 1 : 0; }
    // Focus movement between windows by the direction buttons; nothing without a device, a
    // window manager or outside the user-interface mode.
    void Update(int flag);
    void SetFocusWindow(uint32_t window, int unused) {}

    int device() const { return device_; }
    // The conflict list of a command: the modifiers of the table's other commands that share its
    // trigger, in command order.
    const std::vector<int>& Conflicts(int table, int command) const { return conflicts_[table][command]; }

private:
    CWndManagerEx* wnd_ = nullptr;
    int device_ = -1;
    int axisRange_[2] = {2, 3};
    int repeat_[2] = {1, 8};
    int stickAxes_[2] = {0, 1};
    float lastAngle_ = -360.0f;
    uint32_t lastAngleTick_ = 0;
    uint8_t uiMode_ = 1;
    PadBindingTables bindings_;
    std::array<std::array<std::vector<int>, kPadCommandCount>, 2> conflicts_;
};

// Creates the global pad control (replacing an earlier one); DeletePadControl removes it.
void CreatePadControl(int device, CWndManagerEx* wnd, const PadBindingTables* bindings = nullptr);
void DeletePadControl();
// The global pad control, null while none exists.
CPadControl* GetPadControl();

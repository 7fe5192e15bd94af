// Pad commands over the input layer's device slots: binding tables with their conflict lists,
// the stick angle reported at a limited rate, and the user-interface mode.
#include "client/app/procs/pad_control.h"

#include <cmath>
#include <memory>

#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/clock.h"
#include "platform/input/dxinput.h"

namespace {
std::unique_ptr<CPadControl> g_owned;
CPadControl* g_pad = nullptr;
constexpr uint32_t kAngleIntervalMs = 300;
constexpr float kCentred = -360.0f;
}  // namespace

CPadControl::CPadControl(int device, CWndManagerEx* wnd, const PadBindingTables* bindings)
    : wnd_(wnd), device_(device) {
    g_pad = this;
    if (device_ >= 0) {
        // The input layer's axes have a fixed range and its repeat is per device in ms, so the
        // axis-range and repeat values are kept here only; the device is enabled and its
        // button 1 works as the left mouse button.
        if (CInputDevice* d = InputGetDevice(device_)) d->SetActive(true);
        SetJoyMouseButtons(device_, 1, -1, -1);
    }
    if (bindings) bindings_ = *bindings;
    for (int t = 0; t < 2; ++t)
        for (int c = 0; c < kPadCommandCount; ++c) {
            std::vector<int>& list = conflicts_[t][c];
            for (int o = 0; o < kPadCommandCount && list.size() < kPadConflictMax; ++o) {
                const PadBinding& other = bindings_[t][o];
                if (o != c && other.trigger == bindings_[t][c].trigger && other.modifier != -1)
                    list.push_back(other.modifier);
            }
        }
}

CPadControl::~CPadControl() {
    if (g_pad == this) g_pad = nullptr;
}

bool CPadControl::IsUiMode() const {
    // In the game world the window manager's modal and active windows count as well; the game
    // window gives the pad control no window manager, so only the flag answers here.
    return uiMode_ != 0;
}

bool CPadControl::IsBindingDown(int command) const {
    if (device_ < 0 || command < 0 || command >= kPadCommandCount) return false;
    const int table = IsUiMode() ? 1 : 0;
    const PadBinding& b = bindings_[table][command];
    if (b.trigger == -1 || !InputIsPressed(device_, b.trigger)) return false;
    for (int button : conflicts_[table][command])
        if (InputIsDown(device_, button)) return false;
    return b.modifier == -1 || InputIsDown(device_, b.modifier);
}

bool CPadControl::GetStickAngle(float* angle) {
    if (device_ < 0) return false;
    const CInputDevice* d = InputGetDevice(device_);
    if (!d) return false;
    const int32_t x = d->axes[stickAxes_[0]], y = d->axes[stickAxes_[1]];
    if (x != 0 || y != 0) {
        const uint32_t now = ClockTickCount();
        if (now < lastAngleTick_) {  // the tick count went backwards: the wait starts again
            lastAngleTick_ = now;
            return false;
        }
        if (now - lastAngleTick_ < kAngleIntervalMs) return false;
        lastAngleTick_ = now;
        lastAngle_ = static_cast<float>(std::atan2(-static_cast<double>(y), static_cast<double>(x)) * 180.0 / M_PI);
        if (angle) *angle = lastAngle_;
        return true;
    }
    if (lastAngle_ == kCentred) return false;
    lastAngle_ = kCentred;
    if (angle) *angle = kCentred;
    return true;
}

void CPadControl::Update(int) {
    if (device_ < 0 || !wnd_ || !IsUiMode()) return;
    // The direction controls (codes 32 stick left, 33 right, 34 up, 35 down, in whichever slots
    // the device holds them): the focused window under the mouse may handle the move itself (a
    // list moves its row); otherwise the focus and the mouse go to the nearest navigable window
    // in that direction.
    struct Direction {
        int code, navigateCode, neighbour;
    };
    static constexpr Direction kDirections[] = {{32, 1, 2}, {33, 2, 3}, {34, 3, 0}, {35, 4, 1}};
    const CInputDevice* device = InputGetDevice(device_);
    if (!device) return;
    for (const Direction& d : kDirections) {
        int slot = -1;
        for (int s = 0; s < device->slotCount && s < kInputMaxSlots && slot < 0; ++s)
            if (device->codes[s] == d.code) slot = s;
        if (slot < 0 || !InputIsPressed(device_, slot)) continue;
        int x = 0, y = 0;
        Input().GetMousePos(&x, &y);
        CWndBase* focus = wnd_->GetWnd(wnd_->focusHandle);
        if (focus && focus->IsPointInside(x, y) && focus->Navigate(d.navigateCode, 0, 0)) return;
        if (CWndBase* next = wnd_->FindNeighbour(x, y, d.neighbour)) {
            wnd_->focusHandle = next->handle;
            int cx = 0, cy = 0;
            next->GetCenter(&cx, &cy);
            Input().SetMousePos(cx, cy);
        }
        return;
    }
}

void CreatePadControl(int device, CWndManagerEx* wnd, const PadBindingTables* bindings) {
    g_owned.reset();
    g_owned = std::make_unique<CPadControl>(device, wnd, bindings);
}

void DeletePadControl() { g_owned.reset(); }

CPadControl* GetPadControl() { return g_pad; }

// The slider control: the knob from the definition, its placement for a value, the value under
// the pointer, and the mouse (press, hold and drag inside the work range).
#include "client/ui/wnd/wnd_slider.h"

#include <algorithm>

#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/saturate.h"

namespace {
// Turns a value into a knob rectangle and a pointer position back into a value. SetRange and
// SetPosFromPoint both end in SetPos, so clamping and knob placement stay in one place. HitTest
// drives the states normal, focus and down, holds the manager's capture during a drag and feeds
// the pointer to SetPosFromPoint. The knob rectangle is relative to the slider, and Draw adds the
// window position.
constexpr uint32_t kSliderMouseLeft = 1;
}  // namespace

bool CWndSlider::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    if (!CWndBase::Create(def, parent, extraStyle)) return false;
    if (def.values[0] != 0) SetIconSlot(knobIcon, def.values[0]);
    if (knobIcon) {
        knobWidth = knobIcon->GetWidth();
        knobHeight = knobIcon->GetHeight();
    } else {
        // Without a knob icon the whole window counts as the knob's size, and Draw paints no knob.
        knobWidth = Width();
        knobHeight = Height();
    }
    knobLeft = workX;
    knobTop = workY;
    knobRight = ClampToInt32(int64_t{knobLeft} + knobWidth - 1);
    knobBottom = ClampToInt32(int64_t{knobTop} + knobHeight - 1);
    return true;
}

void CWndSlider::SetPos(int value) {
    // The order matters: with minimum above maximum the minimum wins, and a negative result then
    // becomes 0.
    int64_t v = value;
    if (v > maximum) v = maximum;
    if (v < minimum) v = minimum;
    if (v < 0) v = 0;
    position = static_cast<int32_t>(v);
    const bool vertical = IsVertical();
    const int64_t start = vertical ? workY : workX;
    const int64_t extent = vertical ? workHeight : workWidth;
    const int64_t knob = vertical ? knobHeight : knobWidth;
    const int64_t range = int64_t{maximum} - minimum;
    // At the two ends the knob lies flush with the work range; between them its middle sits on the
    // scaled value. With 0..100, an extent of 200 and a knob of 10, value 50 gives 50 * 200 / 100
    // - 5 = 95 from the start, and the maximum gives 190.
    int64_t s;
    if (maximum == 0 || position == minimum)
        s = start;
    else if (position == maximum)
        s = start + extent - knob;
    else if (range > 0)
        s = start + static_cast<int64_t>(static_cast<__int128>(int64_t{position} - minimum) * extent / range) - knob / 2;
    else
        s = start;
    if (vertical) {
        knobTop = ClampToInt32(s);
        knobBottom = ClampToInt32(s + knob - 1);
    } else {
        knobLeft = ClampToInt32(s);
        knobRight = ClampToInt32(s + knob - 1);
    }
}

void CWndSlider::SetRange(int min, int max) {
    minimum = min;
    maximum = max;
    SetPos(position);
}

void CWndSlider::SetPosFromPoint(int x, int y) {
    const bool vertical = IsVertical();
    const int64_t offset = vertical ? int64_t{y} - top - workY : int64_t{x} - left - workX;
    const int64_t extent = vertical ? workHeight : workWidth;
    const int64_t range = int64_t{maximum} - minimum;
    // An empty range has no steps and an empty work range no positions: the minimum.
    if (range <= 0 || extent <= 0) {
        SetPos(minimum);
        return;
    }
    const int64_t halfStep = extent / (range * 2);
    // With 0..10 over 100 pixels halfStep is 5: offsets up to 5 give 0, 6 to 14 give 1 and 15
    // gives 2. The product can pass 64 bits, hence the wider type.
    const __int128 value = offset <= halfStep ? 0 : static_cast<__int128>(range) * (offset - halfStep) / extent + 1;
    SetPos(ClampToInt32(static_cast<int64_t>(std::min<__int128>(value, INT64_MAX))));
}

WndHandle CWndSlider::HitTest(int x, int y, int, uint32_t mouseCode) {
    const bool leftDown = (mouseCode & 0x7FFFFFFFu) == kSliderMouseLeft;
    const bool holds = manager && manager->captureHandle == handle;
    if (!IsPointInside(x, y)) {
        SetState(kWndStateNormal);
        // Leaving with the button down keeps the capture, so the drag resumes when the pointer
        // returns; a release outside ends it.
        if (holds && !leftDown) manager->captureHandle = 0;
        return 0;
    }
    if (leftDown) {
        if (state == kWndStateFocus || holds) {
            SetState(kWndStateDown);
            if (manager) manager->captureHandle = handle;
        }
        // Only a held slider follows the pointer: a press that began elsewhere moves nothing.
        const int64_t rx = int64_t{x} - left, ry = int64_t{y} - top;
        const bool inWork = rx >= workX && rx < int64_t{workX} + workWidth && ry >= workY &&
                            ry < int64_t{workY} + workHeight;
        if (state == kWndStateDown && inWork) SetPosFromPoint(x, y);
    } else if (state != kWndStateFocus) {
        SetState(kWndStateFocus);
        if (holds) manager->captureHandle = 0;
    }
    return handle;
}

void CWndSlider::Draw() {
    CWndBase::Draw();
    if (knobIcon)
        knobIcon->Draw(ClampToInt32(int64_t{left} + knobLeft), ClampToInt32(int64_t{top} + knobTop), plane, knobWidth,
                       knobHeight);
}

void CWndSlider::Process() {
    CWndBase::Process();
    if (knobIcon) knobIcon->Animate();
}

void CWndSlider::SetState(int32_t newState) {
    if (newState == state) return;
    CWndBase::SetState(newState);
    if (knobIcon) knobIcon->SetFrame(newState);
}

// The button control: check icon, item-lock marks, the mouse with the capture rules, radio
// groups and the keyboard.
#include "client/ui/wnd/wnd_button.h"

#include <algorithm>

#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/saturate.h"

namespace {
constexpr uint32_t kButtonMouseLeft = 1;
// This code is compared whole, high bit included, while the left-button test in HitTest masks that
// bit off and so accepts both 1 and 0x80000001.
constexpr uint32_t kButtonMouseRightPress = 0x80000002u;
constexpr int32_t kButtonEnterKey = 9;
// The item-lock mark icons and their drawn sizes.
constexpr int kLockMark1Icon = 16154, kLockMark2Icon = 16155;

}  // namespace

// The check icon is optional: value slot 1 ("check") left at 0 keeps checkIcon null, so its other
// users test the pointer first.
bool CWndButton::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    if (!CWndStatic::Create(def, parent, extraStyle)) return false;
    if (def.values[0] != 0) SetIconSlot(checkIcon, def.values[0]);
    return true;
}

void CWndButton::Draw() {
    ItemLockMarks marks;
    UiGameServices* services = GetUiGameServices();
    const bool hasMarks = services && services->ItemLockMarksOf(this, &marks);
    // While the item-lock mode is active the main icon is drawn with other blend flags.
    const bool changeIcon = hasMarks && marks.active && mainIcon;
    uint32_t savedAttrib = 0;
    int32_t savedLevel = 0;
    // The blend change lasts for one draw only: attrib and level are saved here and put back after
    // CWndBase::Draw, otherwise the greyed look would outlive the lock mode.
    if (changeIcon) {
        savedAttrib = mainIcon->attrib;
        savedLevel = mainIcon->level;
        if (marks.greyed) {
            mainIcon->attrib = (mainIcon->attrib & ~kIconAttribDouble) | kIconAttribLevel;
            mainIcon->level = 8;
        } else {
            mainIcon->attrib &= ~kIconAttribLevel;
        }
    }
    // Drawing runs from back to front: the window with its main icon, the check icon, the label,
    // then the lock marks on top.
    CWndBase::Draw();
    if (changeIcon) {
        mainIcon->attrib = savedAttrib;
        mainIcon->level = savedLevel;
    }
    if (checked && checkIcon) checkIcon->Draw(left, top, plane, Width(), Height());
    DrawLabel();
    if (hasMarks) DrawLockMarks(marks);
}

void CWndButton::DrawLockMarks(const ItemLockMarks& marks) {
    if (!manager) return;
    // The marks hang off the top right corner, worked out in 64 bits and clamped so extreme
    // coordinates cannot wrap. With right 100 and top 20 the origin is (87, 21): mark 1 is drawn
    // there at 12x14, mark 2 at (67, 49) at 5x5.
    const int x = ClampToInt32(int64_t{right} - 13), y = ClampToInt32(int64_t{top} + 1);
    const auto draw = [&](int iconId, int dx, int dy, int w, int h) {
        CIconShape icon;
        icon.Init(manager->GetIconDefinition(iconId));
        icon.attrib = (icon.attrib & ~kIconAttribScale) | kIconAttribStretch;
        icon.Draw(ClampToInt32(int64_t{x} + dx), ClampToInt32(int64_t{y} + dy), plane, w, h);
    };
    if (marks.mark1) draw(kLockMark1Icon, 0, 0, 12, 14);
    if (marks.mark2) draw(kLockMark2Icon, -20, 28, 5, 5);
}

void CWndButton::Click() {
    if (IsCheckBox()) {
        checked = checked ? 0 : 1;
    } else if (IsRadio()) {
        if (checked) return;  // a checked radio button posts nothing
        // The group call comes before the flag is set, so whatever it does to this button's own
        // flag, the button ends up checked.
        SetRadioIndex(-1);
        checked = 1;
    }
    if (manager) manager->PostEvent(handle, kWndEvCommand, 0, 0);
}

// A click needs three steps: hovering gives the focus state, a press then gives the down state and
// the capture, and a release inside runs Click. A press dragged in from elsewhere finds neither
// focus state nor capture and is ignored.
WndHandle CWndButton::HitTest(int x, int y, int, uint32_t mouseCode) {
    const bool leftDown = (mouseCode & 0x7FFFFFFFu) == kButtonMouseLeft;
    const bool holds = manager && manager->captureHandle == handle;
    if (!IsPointInside(x, y)) {
        SetState(kWndStateNormal);
        // Leaving with the button still down keeps the capture, so coming back restores the down
        // state. Letting go outside drops the capture without a click.
        if (holds && !leftDown) manager->captureHandle = 0;
        return 0;
    }
    if (mouseCode == kButtonMouseRightPress && manager) manager->PostEvent(handle, kWndEvCommandEx, 0, 0);
    if (leftDown) {
        // A button that the pointer reached with the button already down keeps its state.
        if (state != kWndStateDown && (state == kWndStateFocus || holds)) {
            SetState(kWndStateDown);
            if (manager) manager->captureHandle = handle;
        }
        return handle;
    }
    if (state == kWndStateDown && holds) {
        SetState(kWndStateFocus);
        Click();
    } else if (state != kWndStateFocus) {
        SetState(kWndStateFocus);
    }
    if (holds) manager->captureHandle = 0;
    return handle;
}

void CWndButton::Process() {
    CWndStatic::Process();
    if (!manager || manager->focusHandle != handle || !(style & kButtonStyleKeyboard)) return;
    const int32_t* keys = Input().GetEditKeyQueue();
    bool any = false;
    for (int i = 0; keys && keys[i] != 0 && i < 256; ++i) {
        any = true;
        // Enter posts two events, the command first and then the key event that each queued key
        // gets.
        if (keys[i] == kButtonEnterKey) manager->PostEvent(handle, kWndEvCommand, 0, 0);
        manager->PostEvent(handle, kWndEvEnter, static_cast<uint32_t>(keys[i]), 0);
    }
    if (any && checkIcon) checkIcon->Animate();
}

void CWndButton::SetState(int32_t newState) {
    if (newState == state) return;
    CWndBase::SetState(newState);
    // The state number doubles as the frame number. Radio buttons carry the check bit too, so
    // their icon follows the state as well.
    if (checkIcon && (style & kButtonStyleCheck)) checkIcon->SetFrame(newState);
}

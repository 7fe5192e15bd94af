// The button control (kind 5): a push button, a check box or a radio button, with its label
// drawn as a static's text. It answers the mouse (with the capture while held) and, with the
// keyboard style, Enter while it has the focus.
#pragma once
#include <cstdint>
#include <memory>

#include "client/ui/wnd/wnd_static.h"

// Button styles.
enum WndButtonStyle : uint32_t {
    kButtonStyleCheck = 0x100000,     // a click toggles the check flag
    kButtonStyleRadio = 0x200000,     // with 0x100000: a radio button of its group
    kButtonStyleKeyboard = 0x1000000,  // the focused button answers the keyboard
};

class CWndButton : public CWndStatic {
public:
    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void Process() override;
    void SetState(int32_t newState) override;
    bool GetCheckFlag() const override { return checked != 0; }
    void SetCheckFlag(bool on) override { checked = on ? 1 : 0; }

    bool IsCheckBox() const { return (style & (kButtonStyleCheck | kButtonStyleRadio)) == kButtonStyleCheck; }
    bool IsRadio() const {
        return (style & (kButtonStyleCheck | kButtonStyleRadio)) == (kButtonStyleCheck | kButtonStyleRadio);
    }

    // Fields, in the order of the design (after those of the static).
    uint8_t checked = 0;
    std::unique_ptr<CIconShape> checkIcon;  // "check"

private:
    // The release of a press on the button: toggle, check within the group, or a plain command.
    void Click();
    void DrawLockMarks(const struct ItemLockMarks& marks);
};

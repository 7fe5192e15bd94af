// The slider control (kind 8): a knob moved with the mouse over a range of values. It posts no
// event; its users read its position.
#pragma once
#include <cstdint>
#include <memory>

#include "client/ui/wnd/wnd_base.h"

// Slider style: the knob moves along y.
constexpr uint32_t kSliderStyleVertical = 0x10000;

class CWndSlider : public CWndBase {
public:
    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void Process() override;
    void SetState(int32_t newState) override;

    // Clamped to minimum .. maximum and to 0 or more; the knob follows.
    void SetPos(int value);
    // Keeps the position (clamped into the new range) and places the knob.
    void SetRange(int min, int max);
    // The value under a point of the work range along the slider's axis.
    void SetPosFromPoint(int x, int y);

    int GetPos() const { return position; }
    bool IsVertical() const { return (style & kSliderStyleVertical) != 0; }

    // Fields, in the order of the design.
    int32_t minimum = 0, maximum = 100, position = 0;
    int32_t knobLeft = 0, knobTop = 0, knobRight = 0, knobBottom = 0;  // relative to the slider
    int32_t knobWidth = 0, knobHeight = 0;
    std::unique_ptr<CIconShape> knobIcon;  // "sicon"
};

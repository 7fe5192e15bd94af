// The picture number (kind 0x101): an unsigned number drawn with one icon per decimal digit,
// right-aligned from its left edge leftwards or, with style 0x40000, left-aligned rightwards.
#pragma once
#include <cstdint>

#include "client/ui/wnd/wnd_base.h"

// Style bit of a picture number: the most significant digit at the left edge.
constexpr uint32_t kImgNumberStyleLeft = 0x40000;

class CWndImgNumber : public CWndBase {
public:
    static constexpr int kFirstDigitIcon = 24420;

    CWndImgNumber();
    // Only the digits: a picture number draws no window base.
    void Draw() override;
    // The ten digit icons become firstIconId + 0 .. + 9.
    void SetDigitIcons(int firstIconId);

    // Fields, in the order of the design.
    int32_t digitIcons[10];
    uint32_t value = 0;
    int32_t advance = 0;
};

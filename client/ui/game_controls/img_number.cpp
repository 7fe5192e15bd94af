// The picture number.
#include "client/ui/game_controls/img_number.h"

#include <algorithm>

#include "client/ui/wnd/wnd_manager.h"

// Splits an unsigned value into decimal digits and draws one table icon for each. The digit ids
// must be set before the first Draw, so the constructor loads the default run; a later
// SetDigitIcons call replaces all ten at once.
CWndImgNumber::CWndImgNumber() { SetDigitIcons(kFirstDigitIcon); }

void CWndImgNumber::SetDigitIcons(int firstIconId) {
    for (int d = 0; d < 10; ++d) digitIcons[d] = static_cast<int32_t>(int64_t{firstIconId} + d);
}

void CWndImgNumber::Draw() {
    int digits[10];
    int count = 0;
    uint32_t v = value;
    // Testing after the body gives value 0 one digit. 305 is stored as 5, 0, 3, and the largest
    // value, 4294967295, fills all ten places.
    do {
        digits[count++] = static_cast<int>(v % 10);
        v /= 10;
    } while (v != 0);
    const bool leftAligned = (style & kImgNumberStyleLeft) != 0;
    for (int i = 0; i < count; ++i) {
        // Left aligned: the most significant digit first, rightwards; otherwise the least
        // significant at the left edge, leftwards.
        const int digit = leftAligned ? digits[count - 1 - i] : digits[i];
        const int64_t step = int64_t{advance} * i;
        const int64_t x = leftAligned ? int64_t{left} + step : int64_t{left} - step;
        const IconDefinition* def = manager ? manager->GetIconDefinition(digitIcons[digit]) : nullptr;
        // A digit without an icon leaves a gap, because x depends on i alone.
        if (!def) continue;
        CIconShape icon;
        icon.Init(def);
        icon.Draw(static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), top, plane, 0, 0);
    }
}

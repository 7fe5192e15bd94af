// The scroll bar control: part rectangles from the definition, the position and its thumb,
// drawing, the mouse (arrow and track repeats, thumb dragging) and the arrow keys.
#include "client/ui/wnd/wnd_scroll.h"

#include <algorithm>

#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/saturate.h"

namespace {


// a × b / c in 128 bits, saturated to 64; c must be positive.
int64_t ScrollMulDiv(int64_t a, int64_t b, int64_t c) {
    // The product of two 64-bit values fits in 128 bits, so nothing overflows before the division.
    // The quotient is cut towards zero, for negative values too.
    const __int128 v = static_cast<__int128>(a) * b / c;
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Compared with the mouse code after its top bit is masked off.
constexpr uint32_t kScrollMouseLeft = 1;

// Value slots of the scroll bar's attributes: icons 1-3, the three ranges interleaved from 4.
constexpr int kScrollIconSlot[3] = {0, 1, 2};
// Slots of the x values for up, down and thumb. The stride leads to y, width and height of the
// same part, so the up arrow uses 3, 6, 9 and 12.
constexpr int kScrollRangeSlot[3] = {3, 4, 5};
constexpr int kScrollRangeStride = 3;

}  // namespace

// Builds the part rectangles relative to the window's corner. The thumb's defined rectangle serves
// twice: as the first thumb and as the track it travels in.
bool CWndScroll::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    if (!CWndBase::Create(def, parent, extraStyle)) return false;
    for (int i = 0; i < 3; ++i) {
        const int iconId = def.values[kScrollIconSlot[i]];
        // A part without an icon keeps a rectangle of zeros.
        if (iconId == 0) continue;
        SetIconSlot(partIcons[i], iconId);
        const int s = kScrollRangeSlot[i];
        const int32_t x = def.values[s], y = def.values[s + kScrollRangeStride];
        const int32_t w = def.values[s + 2 * kScrollRangeStride], h = def.values[s + 3 * kScrollRangeStride];
        partLeft[i] = x;
        partTop[i] = y;
        // Right and bottom are inclusive: x 10 with width 16 gives 25. PartContains and Draw count
        // on this.
        partRight[i] = x + w - 1;
        partBottom[i] = y + h - 1;
    }
    // Saved here because PlaceThumb later moves the thumb's edges, after which the track could not
    // be derived from them.
    trackStartX = partLeft[kPartThumb];
    trackStartY = partTop[kPartThumb];
    trackLengthX = partRight[kPartThumb] - partLeft[kPartThumb] + 1;
    trackLengthY = partBottom[kPartThumb] - partTop[kPartThumb] + 1;
    partLeft[kPartTrack] = 0;
    partTop[kPartTrack] = 0;
    partRight[kPartTrack] = Width();
    partBottom[kPartTrack] = Height();
    // Without a thumb icon the bar has arrows alone, and HitTest leaves out both thumb and track.
    arrowsOnly = def.values[kScrollIconSlot[kPartThumb]] == 0 ? 1 : 0;
    return true;
}

int CWndScroll::ThumbIconSize() const {
    const CIconShape* icon = partIcons[kPartThumb].get();
    if (!icon) return 0;
    return IsVertical() ? icon->GetHeight() : icon->GetWidth();
}

// Turns the position into the thumb's first and last pixel. A proportional thumb shows the page's
// share of the range; a fixed one keeps its icon's size and travels over what is left of the
// track.
void CWndScroll::PlaceThumb() {
    const bool vertical = IsVertical();
    const int64_t start = vertical ? trackStartY : trackStartX;
    const int64_t len = vertical ? trackLengthY : trackLengthX;
    const bool fixed = (style & kScrollStyleFixedThumb) != 0;
    const bool hasIcon = partIcons[kPartThumb] != nullptr;
    const int64_t iconSize = ThumbIconSize();
    int64_t s = start, e = start;
    // Everything fits on one page: a proportional thumb fills the track, and a fixed one sits at
    // its start.
    if (maximum == 0 || int64_t{page} >= int64_t{maximum} + 1) {
        if (!fixed)
            e = start + len - 1;
        else if (hasIcon)
            e = start + iconSize - 1;
    } else if (!fixed) {
        // A range whose maximum lies below its minimum has no proportion: the thumb fills the
        // track from its start.
        const int64_t d = int64_t{maximum} - minimum + 1;
        if (d <= 0) {
            e = start + len - 1;
        } else {
            // With a track of 100 pixels, range 0 to 99, page 10 and position 50, d is 100, so the
            // thumb starts 50 pixels in and is 10 pixels long.
            s = start + ScrollMulDiv(len, int64_t{position} - minimum, d);
            e = s + ScrollMulDiv(page, len, d) - 1;
        }
    } else {
        if (!hasIcon) return;  // a fixed thumb without an icon stays where it is
        // A page wider than the range, or an empty range, leaves the thumb at the track start.
        const int64_t d = int64_t{maximum} - minimum - page + 1;
        // With the same range and page, d is 90. A 20-pixel icon has 80 pixels to travel, so
        // position 45 lands at 40 and the last position, 90, at 80, flush with the end.
        if (d > 0) s = start + ScrollMulDiv(int64_t{position} - minimum, len - iconSize, d);
        e = s + iconSize - 1;
    }
    // Just the edges along the bar move; the edges across it stay as Create set them.
    if (vertical) {
        partTop[kPartThumb] = ClampToInt32(s);
        partBottom[kPartThumb] = ClampToInt32(e);
    } else {
        partLeft[kPartThumb] = ClampToInt32(s);
        partRight[kPartThumb] = ClampToInt32(e);
    }
}

bool CWndScroll::SetPos(int pos, bool recompute) {
    const int32_t old = position;
    // Works in 64 bits so that positions near the int limits do not overflow when the page is
    // added.
    int64_t p = pos;
    // The last position is the one that shows a full final page: with 0 to 99 and page 10, a
    // request for 95 becomes 90.
    if (p + page - 1 > maximum) p = int64_t{maximum} - page + 1;
    // Comes second so that the minimum wins when the page is larger than the range.
    if (p < minimum) p = minimum;
    position = ClampToInt32(p);
    if (recompute) PlaceThumb();
    // Compares the clamped result, so asking for a position past the end while already there
    // reports no change.
    return position != old;
}

// Clamps the existing position to the new range and places the thumb, without posting an event.
// SetPage merely stores its value, so set the page first, or the clamp and the thumb use the old
// one.
void CWndScroll::SetRange(int min, int max) {
    minimum = min;
    maximum = max;
    SetPos(position, true);
}

void CWndScroll::ScrollTo(int pos) {
    // SetPos is evaluated first, so the bar moves even without a manager. The position is passed
    // as unsigned, so a negative one arrives wrapped.
    if (SetPos(pos, true) && manager) manager->PostEvent(handle, kWndEvScroll, static_cast<uint32_t>(position), 0);
}

void CWndScroll::Step(bool down) { ScrollTo(ClampToInt32(int64_t{position} + (down ? 1 : -1))); }

void CWndScroll::SetPartState(int part, int32_t newState) {
    // An unchanged state returns early, so the icon's frame set is not selected again on every
    // mouse call. The track has a state but no icon, hence the separate limit of 3 below.
    if (part < 0 || part > 3 || partState[part] == newState) return;
    partState[part] = newState;
    if (part < 3 && partIcons[part]) partIcons[part]->SetFrame(newState);
}

void CWndScroll::SetArrowState(int32_t windowState) {
    SetPartState(kPartUp, windowState);
    SetPartState(kPartDown, windowState);
}

// Takes window-system coordinates and makes them relative to the bar; all four edges belong to the
// part.
bool CWndScroll::PartContains(int part, int x, int y) const {
    const int64_t rx = int64_t{x} - left, ry = int64_t{y} - top;
    return rx >= partLeft[part] && rx <= partRight[part] && ry >= partTop[part] && ry <= partBottom[part];
}

// The reverse of PlaceThumb: pixels moved since the grab become positions. For a 100-pixel track,
// range 0 to 99 and page 10, a 20-pixel fixed thumb dragged by 40 pixels gives 40 * 90 / 80 = 45.
int CWndScroll::DragDelta(int x, int y) const {
    const bool vertical = IsVertical();
    const int64_t d = vertical ? int64_t{y} - grabY : int64_t{x} - grabX;
    const int64_t len = vertical ? trackLengthY : trackLengthX;
    int64_t numerator, divisor;
    if (!(style & kScrollStyleFixedThumb)) {
        numerator = int64_t{maximum} - minimum + 1;
        divisor = len;
    } else {
        numerator = int64_t{maximum} - page - minimum + 1;
        divisor = len - ThumbIconSize();
    }
    if (divisor <= 0) return 0;  // an empty track: dragging changes nothing
    return ClampToInt32(ScrollMulDiv(d, numerator, divisor));
}

int CWndScroll::PressPart(int part, int x, int y) {
    // The change one press or repeat asks for. On the track it is a page towards the pointer, and
    // 0 once the thumb lies under it, so holding the button there stops the paging.
    const auto partStep = [&]() -> int {
        switch (part) {
            case kPartUp: return -1;
            case kPartDown: return 1;
            case kPartTrack: {
                const bool vertical = IsVertical();
                const int64_t p = vertical ? int64_t{y} - top : int64_t{x} - left;
                const int32_t ts = vertical ? partTop[kPartThumb] : partLeft[kPartThumb];
                const int32_t te = vertical ? partBottom[kPartThumb] : partRight[kPartThumb];
                if (p > te) return page;
                if (p < ts) return -page;
                return 0;
            }
            default: return 0;
        }
    };
    // A press starts from the hover state. A button already down when the pointer arrives finds
    // the part normal and does nothing.
    if (partState[part] == kPartHover) {
        // Has to be read before the capture is taken below. If the bar already had it, the old
        // grab point is kept and the drag goes on from where it began.
        const bool held = manager && manager->captureHandle == handle;
        SetPartState(part, kPartPressed);
        pressedPart = part;
        if (manager) manager->captureHandle = handle;
        if (part == kPartThumb) {
            if (!held) {
                grabPosition = position;
                grabX = x;
                grabY = y;
            }
            return 0;
        }
        repeatPhase = 0;
        // The first step is returned at once; this countdown covers the wait before repeating.
        repeatCountdown = repeatDelay;
        return partStep();
    }
    if (partState[part] == kPartPressed) {
        if (part == kPartThumb) return 0;  // dragged by HitTest
        // With a delay of 40, the 40th call after the press is the first repeat, then every 5th
        // call with an interval of 5. The counter runs per call, so the rate follows how often
        // HitTest is called.
        const bool due = repeatCountdown <= 1;
        --repeatCountdown;
        if (!due) return 0;
        repeatPhase = 1;
        repeatCountdown = repeatInterval;
        return partStep();
    }
    return 0;
}

// Finds the part under the pointer, updates part states, and applies at most one position change
// per call. Returns the bar's handle when a part was hit or a change was applied, otherwise 0.
WndHandle CWndScroll::HitTest(int x, int y, int, uint32_t mouseCode) {
    const bool leftDown = (mouseCode & 0x7FFFFFFFu) == kScrollMouseLeft;
    const int last = arrowsOnly ? kPartDown : kPartTrack;
    bool hit = false;
    int step = 0;
    for (int part = kPartUp; part <= last; ++part) {
        // While a part is pressed the others are ignored, so sliding from one arrow to the other
        // does not start the second.
        if (pressedPart != -1 && part != pressedPart) continue;
        if (!PartContains(part, x, y)) {
            SetPartState(part, kPartNormal);
            continue;
        }
        // The first part hit wins. The track covers the whole bar, so it must be tested last, or
        // it would hide the arrows and the thumb.
        if (hit) continue;
        hit = true;
        if (leftDown) {
            step = PressPart(part, x, y);
        } else {
            // The button is up over a part: the capture is given back and the press ends.
            if (manager && manager->captureHandle == handle) manager->captureHandle = 0;
            if (pressedPart == part) pressedPart = -1;
            if (state != kWndStateFocus) SetPartState(part, kPartHover);
        }
    }
    // Read after the loop because PressPart may just have taken the capture.
    const bool holds = manager && manager->captureHandle == handle;
    // The button was released away from the parts tested, so the loop did not end the press.
    if (!hit && holds && !leftDown) {
        manager->captureHandle = 0;
        pressedPart = -1;
    }
    bool applied = false;
    if (pressedPart == kPartThumb && leftDown && holds) {
        // While the thumb is held it follows the pointer from the grab, whether or not the
        // pointer is over it, and back to the grab position as well.
        const int32_t before = position;
        // Counted from the grab position, not the current one, so rounding does not build up
        // between calls.
        ScrollTo(ClampToInt32(int64_t{grabPosition} + DragDelta(x, y)));
        applied = position != before;
    } else if (step != 0) {
        ScrollTo(ClampToInt32(int64_t{position} + step));
        // Set even if the clamp left the position where it was, so a press at the end of the range
        // still belongs to the bar.
        applied = true;
    }
    return hit || applied ? handle : 0;
}

void CWndScroll::Process() {
    CWndBase::Process();
    for (auto& icon : partIcons)
        if (icon) icon->Animate();
}

bool CWndScroll::Navigate(int code, int notify, int) {
    int step = 0;
    if ((code == 1 || code == 2) && (style & kScrollStyleHorizKeys))
        step = code == 1 ? -1 : 1;
    else if ((code == 3 || code == 4) && (style & kScrollStyleVertical))
        step = code == 3 ? -1 : 1;
    else
        return false;
    // Computed in 64 bits, so a step from the largest or smallest int does not wrap.
    const int64_t target = int64_t{position} + step;
    // A step out of the range returns false and changes nothing, for example Up at the minimum.
    if (target < minimum || target > maximum) return false;
    // Both branches move the thumb; the notify flag decides whether the scroll event is posted.
    if (notify)
        ScrollTo(static_cast<int>(target));
    else
        SetPos(static_cast<int>(target), true);
    return true;
}

void CWndScroll::Draw() {
    CWndBase::Draw();
    for (int i = 0; i < 3; ++i) {
        if (!partIcons[i]) continue;
        partIcons[i]->Draw(ClampToInt32(int64_t{left} + partLeft[i]), ClampToInt32(int64_t{top} + partTop[i]), plane,
                           ClampToInt32(int64_t{partRight[i]} - partLeft[i] + 1),
                           ClampToInt32(int64_t{partBottom[i]} - partTop[i] + 1));
    }
    CIconShape* thumb = partIcons[kPartThumb].get();
    if (!thumb || (style & kScrollStyleFixedThumb)) return;
    // The thumb once more as two clipped halves: the first shows the icon from its start, the
    // second the icon aligned to the thumb's end, so one icon stretches to any length.
    const bool vertical = IsVertical();
    const int64_t ts = vertical ? partTop[kPartThumb] : partLeft[kPartThumb];
    const int64_t te = vertical ? partBottom[kPartThumb] : partRight[kPartThumb];
    // One less than the thumb's length, as both ends are inclusive. A length of 10 splits into 5
    // and 5, and 11 into 6 and 5. A page of 0 can make it -1, and then there is nothing to
    // stretch.
    const int64_t size = te - ts;
    if (size < 0) return;
    const int64_t first = (size + 2) / 2, second = (size + 1) / 2;
    const int64_t iconSize = vertical ? thumb->GetHeight() : thumb->GetWidth();
    const int64_t origin = vertical ? top : left;
    // Across the bar the halves reach over the whole bar, inside the window's clip rectangle.
    int64_t cross0 = vertical ? left : top, cross1 = vertical ? int64_t{right} + 1 : int64_t{bottom} + 1;
    // Without a clip rectangle the bounds along the bar are the extreme values, so the max and min
    // in drawHalf change nothing.
    int64_t along0 = INT64_MIN, along1 = INT64_MAX;
    if (clipWidth > 0) {
        const int64_t c0 = vertical ? clipX : clipY, c1 = c0 + (vertical ? clipWidth : clipHeight);
        const int64_t a0 = vertical ? clipY : clipX, a1 = a0 + (vertical ? clipHeight : clipWidth);
        cross0 = std::max(cross0, c0), cross1 = std::min(cross1, c1);
        along0 = a0, along1 = a1;
    }
    if (cross1 <= cross0) return;
    UiPainter& painter = Painter();
    const auto drawHalf = [&](int64_t from, int64_t length, int64_t iconAt) {
        int64_t a0 = std::max(origin + from, along0), a1 = std::min(origin + from + length, along1);
        // Leaves before PushClipRect, so pushes and pops stay paired.
        if (a1 <= a0) return;
        painter.PushClipRect();
        if (vertical)
            painter.SetClipRect(ClampToInt32(cross0), ClampToInt32(a0), ClampToInt32(cross1 - cross0), ClampToInt32(a1 - a0));
        else
            painter.SetClipRect(ClampToInt32(a0), ClampToInt32(cross0), ClampToInt32(a1 - a0), ClampToInt32(cross1 - cross0));
        // The icon's origin is separate from the visible slice: the clip rectangle decides which
        // pixels show, while the icon may begin outside it.
        const int64_t at = origin + iconAt;
        const int32_t px = vertical ? ClampToInt32(int64_t{left} + partLeft[kPartThumb]) : ClampToInt32(at);
        const int32_t py = vertical ? ClampToInt32(at) : ClampToInt32(int64_t{top} + partTop[kPartThumb]);
        thumb->Draw(px, py, plane, ClampToInt32(int64_t{partRight[kPartThumb]} - partLeft[kPartThumb] + 1),
                    ClampToInt32(int64_t{partBottom[kPartThumb]} - partTop[kPartThumb] + 1));
        painter.PopClipRect();
    };
    drawHalf(ts, first, ts);
    // Places the icon so that its last pixel meets the thumb's. For a thumb from 50 to 79 and a
    // 60-pixel icon, this half shows 65 to 79 of an icon that starts at 20.
    drawHalf(ts + first, second, te + 1 - iconSize);
}

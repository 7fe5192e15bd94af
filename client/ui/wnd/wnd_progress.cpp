// The progress bar: the three value modes and their setters, bound values read every frame,
// the revealed part of the bar picture, and the value, value / maximum and percentage texts.
#include "client/ui/wnd/wnd_progress.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_painter.h"
#include "engine/util/saturate.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"

namespace {


// Values travel as raw 64-bit patterns, and mode decides how they are compared, subtracted and
// printed. The typed setters choose the mode first, then pass through ApplyValue or ApplyRange,
// which clamp the value and call UpdateBar to work out the revealed rectangle. The Bind methods
// keep tokens and copy what can be read at once; Process reads the tokens again and applies what
// differs. Draw uses the rectangle as a clip over the whole picture, then centres the text from
// BarText on the work range.
constexpr uint32_t kProgressTextStyles =
    kProgressStyleTextValue | kProgressStyleTextValueMax | kProgressStyleTextPercent;

// The type a binding must have to be followed in this mode. ReadBoundNumber turns away a plain
// number of another type instead of converting it.
WndBoundNumber::Type BoundTypeOf(int32_t mode) {
    switch (mode) {
        case kProgressModeUnsigned: return WndBoundNumber::Type::Unsigned;
        case kProgressMode64: return WndBoundNumber::Type::Wide;
        default: return WndBoundNumber::Type::Signed;
    }
}

// Comparisons in a mode: signed and unsigned 32 bits on the low halves, or 64 bits.
bool ProgressLess(int32_t mode, uint64_t a, uint64_t b) {
    // The 32-bit modes store negatives zero-extended, so -5 is held as 4294967291; only the cast
    // back to int32_t makes it less than 0.
    switch (mode) {
        case kProgressModeSigned:
            return static_cast<int32_t>(static_cast<uint32_t>(a)) < static_cast<int32_t>(static_cast<uint32_t>(b));
        case kProgressModeUnsigned: return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
        default: return a < b;
    }
}
bool ProgressEqual(int32_t mode, uint64_t a, uint64_t b) {
    // Signedness does not matter for equality, so both 32-bit modes compare the low halves and
    // ignore anything left above them.
    return mode == kProgressMode64 ? a == b : static_cast<uint32_t>(a) == static_cast<uint32_t>(b);
}
// Clears the upper half in the 32-bit modes, so that bits from an earlier 64-bit value do not come
// back when the mode changes again.
uint64_t ProgressStored(int32_t mode, uint64_t v) { return mode == kProgressMode64 ? v : v & 0xFFFFFFFFu; }

// (value - minimum) and (maximum - minimum) of a mode as exact 128-bit numbers.
struct ProgressSpan {
    // Wide enough for a signed difference, which may be negative, and for a full unsigned 64-bit
    // one.
    __int128 part = 0, whole = 0;
};
ProgressSpan SpanOf(int32_t mode, uint64_t value, uint64_t minimum, uint64_t maximum) {
    ProgressSpan s;
    switch (mode) {
        case kProgressModeSigned: {
            const auto v = static_cast<int32_t>(static_cast<uint32_t>(value));
            const auto lo = static_cast<int32_t>(static_cast<uint32_t>(minimum));
            const auto hi = static_cast<int32_t>(static_cast<uint32_t>(maximum));
            // Widened before subtracting: a range of -2000000000 to 2000000000 spans 4000000000,
            // which would overflow int32_t.
            s.part = int64_t{v} - lo;
            s.whole = int64_t{hi} - lo;
            break;
        }
        case kProgressModeUnsigned:
            // Differences here wrap modulo 2^32 and are not negative: a minimum of 10 with a
            // maximum of 4 gives a whole of 4294967290. The 64-bit case wraps in the same way at
            // 2^64.
            s.part = static_cast<uint32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(minimum));
            s.whole = static_cast<uint32_t>(static_cast<uint32_t>(maximum) - static_cast<uint32_t>(minimum));
            break;
        default:
            s.part = static_cast<uint64_t>(value - minimum);
            s.whole = static_cast<uint64_t>(maximum - minimum);
            break;
    }
    return s;
}

}  // namespace

// The base must succeed first. A zero in values[0] means no bar picture; otherwise the revealed
// part starts as the full picture and stays so until a setter or a changed binding runs UpdateBar.
bool CWndProgress::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    if (!CWndBase::Create(def, parent, extraStyle)) return false;
    if (def.values[0] != 0) SetIconSlot(barIcon, def.values[0]);
    if (barIcon) {
        barX = barIcon->xOffset;
        barY = barIcon->yOffset;
        barWidth = barIcon->GetWidth();
        barHeight = barIcon->GetHeight();
    }
    return true;
}

void CWndProgress::UpdateBar() {
    // An empty range has nothing to divide by. Zeroing barWidth is enough to hide the bar in
    // either direction, because Draw tests that field alone.
    if (ProgressEqual(mode, maximum, minimum)) {
        barWidth = 0;
        return;
    }
    if (!barIcon) return;
    const bool horizontal = (style & kProgressStyleHorizontal) != 0;
    const bool reversed = (style & kProgressStyleReversed) != 0;
    const int64_t size = horizontal ? barIcon->GetWidth() : barIcon->GetHeight();
    // Exact products: a 64-bit value times the icon size can pass 2^64.
    const ProgressSpan span = SpanOf(mode, value, minimum, maximum);
    // Multiplying before dividing keeps the fraction: a 200-pixel picture with 30 in a range of 0
    // to 120 shows 200 * 30 / 120 = 50 pixels, where dividing first would give 0. The result is
    // cut towards zero, so a very small value may show no pixel.
    __int128 shown = span.whole == 0 ? 0 : static_cast<__int128>(size) * span.part / span.whole;
    // A range whose maximum lies below its minimum reveals nothing or all of it, never more.
    shown = std::clamp<__int128>(shown, 0, size);
    const auto s = static_cast<int32_t>(shown);
    if (horizontal) {
        barWidth = s;
        // A reversed bar keeps its far edge fixed: with 50 of 200 pixels shown it starts 150
        // further on and grows back towards the picture's offset.
        barX = ClampToInt32(int64_t{barIcon->xOffset} + (reversed ? size - s : 0));
    } else {
        // The width comes back after an empty range emptied it.
        barWidth = barIcon->GetWidth();
        barHeight = s;
        barY = ClampToInt32(int64_t{barIcon->yOffset} + (reversed ? size - s : 0));
    }
}

// Clamps in the current mode, so the caller sets mode beforehand. With a range of 0 to 100, 150
// becomes 100 and a signed -5 becomes 0. The maximum is tested first and wins when the range is
// inverted.
void CWndProgress::ApplyValue(uint64_t v) {
    if (ProgressLess(mode, maximum, v))
        v = maximum;
    else if (ProgressLess(mode, v, minimum))
        v = minimum;
    value = ProgressStored(mode, v);
    UpdateBar();
}

// Both bounds are stored before the value is clamped again, so the value is judged against the
// complete new range: 80 becomes 50 when the range shrinks to 0 to 50.
void CWndProgress::ApplyRange(uint64_t min, uint64_t max) {
    minimum = ProgressStored(mode, min);
    maximum = ProgressStored(mode, max);
    if (ProgressLess(mode, maximum, value))
        value = maximum;
    else if (ProgressLess(mode, value, minimum))
        value = minimum;
    // The value may have been set in 64-bit mode; this trims it to the mode now in force even when
    // no clamping took place.
    value = ProgressStored(mode, value);
    UpdateBar();
}

// Switching the mode does not convert the stored bounds; their bits are simply read as signed from
// here on. The same holds for the other setters, so value and range should be set through the same
// family.
void CWndProgress::SetPos(int32_t v) {
    mode = kProgressModeSigned;
    ApplyValue(static_cast<uint32_t>(v));
}
void CWndProgress::SetRange(int32_t min, int32_t max) {
    mode = kProgressModeSigned;
    ApplyRange(static_cast<uint32_t>(min), static_cast<uint32_t>(max));
}
void CWndProgress::SetPosUnsigned(uint32_t v) {
    mode = kProgressModeUnsigned;
    ApplyValue(v);
}
void CWndProgress::SetRangeUnsigned(uint32_t min, uint32_t max) {
    mode = kProgressModeUnsigned;
    ApplyRange(min, max);
}
// All 64 bits count and are unsigned, so a minimum of -5 left by the signed setters is read here
// as 4294967291.
void CWndProgress::SetPos64(uint64_t v) {
    mode = kProgressMode64;
    ApplyValue(v);
}
void CWndProgress::SetRange64(uint64_t min, uint64_t max) {
    mode = kProgressMode64;
    ApplyRange(min, max);
}

namespace {
// Returns false when there is no number to follow, and the callers then keep what they have.
// Results for the 32-bit modes are zero-extended, the same form ProgressStored gives, so they can
// be compared with the stored fields.
bool ReadBoundNumber(uint32_t token, WndBoundNumber::Type type, uint64_t* out) {
    if (token == 0) return false;
    // The token is resolved on each read and no pointer is kept between frames; a null result
    // counts as no value.
    const auto* bound = GetScriptRefs().Resolve<const WndBoundNumber>(token, ScriptRefKind::BoundNumber);
    if (!bound) return false;
    // A computed number is a 32-bit number its owner looks up: the 32-bit modes follow it as
    // their own type (signed or unsigned); it reads false while there is nothing to show.
    if (bound->type == WndBoundNumber::Type::Computed && type != WndBoundNumber::Type::Wide) {
        // The reader fills 32 bits, so it needs a local of that size; writing through out directly
        // would leave the upper half unset.
        uint32_t v;
        if (!bound->read || !bound->read(bound->context, &v)) return false;
        *out = v;
        return true;
    }
    // A computed 64-bit number: the wide mode follows it through its wide reader only.
    if (bound->type == WndBoundNumber::Type::Computed)
        return bound->readWide && bound->readWide(bound->context, out);
    if (bound->type != type) return false;
    switch (type) {
        case WndBoundNumber::Type::Signed:
            if (!bound->signedValue) return false;
            *out = static_cast<uint32_t>(*bound->signedValue);
            return true;
        case WndBoundNumber::Type::Unsigned:
            if (!bound->unsignedValue) return false;
            *out = *bound->unsignedValue;
            return true;
        case WndBoundNumber::Type::Wide:
            if (!bound->wideValue) return false;
            *out = *bound->wideValue;
            return true;
        case WndBoundNumber::Type::Computed:  // handled above
            return false;
    }
    return false;
}
}  // namespace

// Follows the mode of the moment, not the one the Bind call used. After BindPosUnsigned, a call to
// SetPos makes the mode signed, and a plain unsigned binding then reads false and the value stays
// put.
bool CWndProgress::ReadBound(uint32_t token, uint64_t* out) const {
    return ReadBoundNumber(token, BoundTypeOf(mode), out);
}

// The token is kept even if this first read fails, so Process can pick the number up later; the
// mode changes only when the read succeeds. Token 0 ends the binding and leaves the last value
// standing.
void CWndProgress::BindPos(uint32_t token) {
    valueBinding = token;
    uint64_t v;
    if (ReadBoundNumber(token, WndBoundNumber::Type::Signed, &v)) SetPos(static_cast<int32_t>(static_cast<uint32_t>(v)));
}
void CWndProgress::BindRange(uint32_t minToken, uint32_t maxToken) {
    minBinding = minToken;
    maxBinding = maxToken;
    uint64_t lo, hi;
    // Both ends must be readable before either is applied here, whereas Process can later update
    // one end by itself.
    if (ReadBoundNumber(minToken, WndBoundNumber::Type::Signed, &lo) &&
        ReadBoundNumber(maxToken, WndBoundNumber::Type::Signed, &hi))
        SetRange(static_cast<int32_t>(static_cast<uint32_t>(lo)), static_cast<int32_t>(static_cast<uint32_t>(hi)));
}
void CWndProgress::BindPosUnsigned(uint32_t token) {
    valueBinding = token;
    uint64_t v;
    if (ReadBoundNumber(token, WndBoundNumber::Type::Unsigned, &v)) SetPosUnsigned(static_cast<uint32_t>(v));
}
void CWndProgress::BindRangeUnsigned(uint32_t minToken, uint32_t maxToken) {
    minBinding = minToken;
    maxBinding = maxToken;
    uint64_t lo, hi;
    if (ReadBoundNumber(minToken, WndBoundNumber::Type::Unsigned, &lo) &&
        ReadBoundNumber(maxToken, WndBoundNumber::Type::Unsigned, &hi))
        SetRangeUnsigned(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
}
// Accepts a plain 64-bit number or a computed one that has a wide reader; a 32-bit binding is
// stored but not read in this mode.
void CWndProgress::BindPos64(uint32_t token) {
    valueBinding = token;
    uint64_t v;
    if (ReadBoundNumber(token, WndBoundNumber::Type::Wide, &v)) SetPos64(v);
}
void CWndProgress::BindRange64(uint32_t minToken, uint32_t maxToken) {
    minBinding = minToken;
    maxBinding = maxToken;
    uint64_t lo, hi;
    if (ReadBoundNumber(minToken, WndBoundNumber::Type::Wide, &lo) &&
        ReadBoundNumber(maxToken, WndBoundNumber::Type::Wide, &hi))
        SetRange64(lo, hi);
}

void CWndProgress::Process() {
    CWndBase::Process();
    if (barIcon) barIcon->Animate();
    uint64_t v;
    // Compared with the clamped value, so a bound number outside the range is applied again on
    // each call. The value is handled before the range: if 500 is bound and the maximum rises from
    // 100 to 600, this call still leaves 100 and the next one reaches 500.
    if (valueBinding && ReadBound(valueBinding, &v) && !ProgressEqual(mode, v, value)) ApplyValue(v);
    if (minBinding || maxBinding) {
        // Starting from the current bounds lets one end change while the other is unbound or
        // unreadable.
        uint64_t lo = minimum, hi = maximum, bound;
        bool differs = false;
        if (minBinding && ReadBound(minBinding, &bound) && !ProgressEqual(mode, bound, minimum)) {
            lo = bound;
            differs = true;
        }
        if (maxBinding && ReadBound(maxBinding, &bound) && !ProgressEqual(mode, bound, maximum)) {
            hi = bound;
            differs = true;
        }
        // One call for both ends keeps the value from being clamped against a half-changed range,
        // as when 0 to 10 becomes 20 to 30.
        if (differs) ApplyRange(lo, hi);
    }
}

std::string CWndProgress::BarText() const {
    // Ample room: the longest text is two 20-digit numbers with " / " between them, 43 characters.
    char out[96];
    const auto i32 = [](uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    const auto u32 = [](uint64_t v) { return static_cast<uint32_t>(v); };
    // When several text styles are set, the plain value wins over value / maximum, and that over
    // the percentage.
    if (style & kProgressStyleTextValue) {
        if (mode == kProgressModeSigned)
            std::snprintf(out, sizeof out, "%d", i32(value));
        else if (mode == kProgressModeUnsigned)
            std::snprintf(out, sizeof out, "%u", u32(value));
        else
            std::snprintf(out, sizeof out, "%" PRIu64, value);
    } else if (style & kProgressStyleTextValueMax) {
        if (mode == kProgressModeSigned)
            std::snprintf(out, sizeof out, "%d / %d", i32(value), i32(maximum));
        else if (mode == kProgressModeUnsigned)
            std::snprintf(out, sizeof out, "%u / %u", u32(value), u32(maximum));
        else
            std::snprintf(out, sizeof out, "%" PRIu64 " / %" PRIu64, value, maximum);
    } else if (style & kProgressStyleTextPercent) {
        // Stays zero for an empty range, where the division below would have a zero divisor.
        float percent = 0.0f;
        if (!ProgressEqual(mode, maximum, minimum)) {
            const ProgressSpan span = SpanOf(mode, value, minimum, maximum);
            // The quotient of the exact numbers (64-bit mantissa), then the percentage in double
            // precision, taken as a float.
            const long double q = static_cast<long double>(span.part) / static_cast<long double>(span.whole);
            percent = static_cast<float>(static_cast<double>(q) * 100.0);
        }
        // Padded to six characters so that the width varies less: 30 of 0 to 120 gives " 25.00 %",
        // and 100.00 fills the field.
        std::snprintf(out, sizeof out, "%6.2f %%", static_cast<double>(percent));
    } else {
        return std::string();
    }
    return out;
}

void CWndProgress::Draw() {
    CWndBase::Draw();
    UiPainter& painter = Painter();
    if (barIcon && barWidth != 0) {
        // Edges are summed in 64 bits so that large offsets cannot overflow before they are
        // clamped for the painter.
        int64_t x0 = int64_t{left} + barX, y0 = int64_t{top} + barY;
        int64_t x1 = x0 + barWidth, y1 = y0 + barHeight;
        // A positive clipWidth turns on the window's own clip, which is intersected with the bar;
        // otherwise the bar rectangle is used alone.
        if (clipWidth > 0) {
            x0 = std::max<int64_t>(x0, clipX), y0 = std::max<int64_t>(y0, clipY);
            x1 = std::min<int64_t>(x1, int64_t{clipX} + clipWidth), y1 = std::min<int64_t>(y1, int64_t{clipY} + clipHeight);
        }
        if (x1 > x0 && y1 > y0) {
            painter.PushClipRect();
            painter.SetClipRect(ClampToInt32(x0), ClampToInt32(y0), ClampToInt32(x1 - x0), ClampToInt32(y1 - y0));
            // The picture is drawn from the window's origin whatever the value, so it stays still
            // while the clip uncovers more or less of it. The push and pop around it must stay
            // paired.
            barIcon->Draw(left, top, plane, Width(), Height());
            painter.PopClipRect();
        }
    }
    if (!(style & kProgressTextStyles) || !fgColors) return;
    const std::string text = BarText();
    painter.GetFont();
    painter.SetFont(font);
    // The state picks one of four colours; clamping keeps an outside value from indexing past the
    // entries.
    const ColorEntry& c = fgColors->entry[std::clamp(state, 0, 3)];
    // Packs 8-bit channels into 5-6-5 bits: red 255, green 128, blue 0 gives 0xFC00.
    const int colour = (c.r >> 3) << 11 | (c.g & 0xFC) << 3 | c.b >> 3;
    const int64_t lineHeight = std::max(GetHalfFontHeight(), GetWideFontHeight());
    // Centres the text in the work range: 40 pixels in 100 start 30 in. Text wider than the range
    // gives a negative offset and sticks out about equally on both sides.
    const int64_t x = int64_t{left} + workX + (int64_t{workWidth} - GetTextWidth(text.c_str(), false)) / 2;
    const int64_t y = int64_t{top} + workY + (int64_t{workHeight} - lineHeight) / 2;
    // The last colour is the first at half brightness. The mask drops the bits that the shift
    // pushes into the neighbouring channel: 0xFC00 becomes 0x7E00, then 0x7A00.
    painter.DrawText(text.c_str(), ClampToInt32(x), ClampToInt32(y), plane, colour, (colour >> 1) & 0x7BEF);
    painter.PopFont();
}

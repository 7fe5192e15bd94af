// Small drawing helpers of the game lists that keep their own DrawItem: the display state of a
// row under the shared row rule, the state colour, the background fill before or after the
// content, texts with their width, and a font slot held for a scope.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_list.h"
#include "engine/util/saturate.h"
#include "gfx/font/text_draw.h"

namespace list_row {


// The shared row rule: the cursor shows as down on a checked row and as normal otherwise.
inline int DisplayState(const ListItem* item) {
    const int s = item ? item->state : 0;
    if (s == kWndStateFocus) return item->checked ? kWndStateDown : kWndStateNormal;
    return std::clamp(s, 0, 3);
}
// The rule applied only in check lists; elsewhere the record's state as it is.
inline int DisplayStateInCheckLists(const CWndList& list, const ListItem* item) {
    return list.IsCheckList() ? DisplayState(item) : std::clamp(item ? static_cast<int>(item->state) : 0, 0, 3);
}
// The rule of the lists that keep the hover: the cursor shows as down on a checked row and stays
// the cursor otherwise.
inline int DisplayStateKeepingHover(const ListItem* item) {
    const int s = item ? std::clamp(static_cast<int>(item->state), 0, 3) : 0;
    return s == kWndStateFocus && item->checked ? kWndStateDown : s;
}
// The foreground colour of a state (0 without a colour set).
inline int StateColour(const CWndList& list, int state) {
    return list.fgColors ? WndColor565(list.fgColors->entry[std::clamp(state, 0, 3)]) : 0;
}
inline bool Highlighted(int state) { return state == kWndStateFocus || state == kWndStateDown; }

// The fill of a highlighted row, drawn before the content (after = false) while the window's
// background-last flag is 0 and after it while 1.
inline void Fill(CWndList& list, bool after, int l, int t, int w, int h, int state) {
    if (Highlighted(state) && (list.backgroundLast != 0) == after) list.FillBackground(l, t, w, h, state);
}

// A text with the given colour and its shadow (colour >> 1) & 0x7BEF; nothing for an empty text.
inline void Text(const CWndList& list, const char* text, int64_t x, int64_t y, int colour) {
    if (text && text[0]) Painter().DrawText(text, ClampToInt32(x), ClampToInt32(y), list.plane, colour, WndTextShadow(colour));
}
inline void Text(const CWndList& list, const char* text, int64_t x, int64_t y, int colour, int shadow) {
    if (text && text[0]) Painter().DrawText(text, ClampToInt32(x), ClampToInt32(y), list.plane, colour, shadow);
}
inline void Text(const CWndList& list, const std::string& text, int64_t x, int64_t y, int colour) {
    Text(list, text.c_str(), x, y, colour);
}
inline int Width(const char* text) { return text && text[0] ? GetTextWidth(text, false) : 0; }

// A font slot selected for the scope (the previous one restored at its end).
class FontScope {
public:
    explicit FontScope(int slot) {
        Painter().GetFont();
        Painter().SetFont(slot);
    }
    ~FontScope() { Painter().PopFont(); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;
};

}  // namespace list_row

// The own character's status window as the game world writes it.
#include "client/stage/char_info_wnd.h"

#include <algorithm>

#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/maps/map_marks.h"

namespace {

// The window is looked up through its Lua global on each call, so no pointer is held across a
// closing or reopening of the window.
CWndBase* Control(CWndManager* manager, int control) {
    return maps::ChildOf(manager, maps::WindowOfGlobal(manager, "WND_CHAR_INFO"), control);
}

}  // namespace

void char_info::SetText(CWndManager* manager, int control, const std::string& text) {
    // The cast gives null both for a missing control and for one that is not a static text, and
    // either is skipped.
    if (auto* line = dynamic_cast<CWndStatic*>(Control(manager, control))) line->SetText(text.c_str());
}

void ShowLevelStars(CWndManager* manager, int64_t lit) {
    const int64_t shown = std::clamp<int64_t>(lit, 0, char_info::kStars);
    for (int k = 0; k < char_info::kStars; ++k) {
        const int id = char_info::kFirstStarControl + 2 * k;
        // With 3 lit, controls 813, 815 and 817 show icons 814, 816 and 818, and 819 shows icon
        // 819. Unlit stars are written too, so a falling count puts them out.
        if (CWndBase* star = Control(manager, id)) star->SetIcon(k < shown ? id + 1 : id, nullptr);
    }
}

int StatArrowColour(int32_t base, int32_t current) {
    if (current > base) return char_info::kStatAboveColour;
    if (current < base) return char_info::kStatBelowColour;
    return char_info::kStatEqualColour;
}

void ShowStatArrows(CWndManager* manager, const OwnMirror& mirror) {
    for (int k = 0; k < OwnMirror::kStatPositions; ++k)
        if (CWndBase* arrow = Control(manager, char_info::kFirstStatControl + k))
            arrow->SetFgColor(StatArrowColour(mirror.statBase[size_t(k)], mirror.statCurrent[size_t(k)]));
}

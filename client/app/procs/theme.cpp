// Theme application over the theme table.
#include "client/app/procs/theme.h"

#include "client/data/tables/stage_tables.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/font/text_draw.h"

void ApplyThemeTo(int themeId, CWndManagerEx* wndManager) {
    const ThemeDefine* theme = datas::GetThemeData(themeId);
    if (!theme) return;
    SetIconColor(theme->bias_color);
    // Slots 1 to 15 of the record are text colours 0 to 14.
    for (int i = 0; i < 15; ++i) {
        const ThemeColor& c = theme->color[i + 1];
        SetTextColorEntry(i, c.red, c.green, c.blue);
    }
    // The themed colour sets: each of the four takes the theme's set when both exist. The
    // manager's GetColorSet would insert a missing id, so existence is read from its table.
    if (!wndManager) return;
    static const int kThemedSets[4] = {102, 103, 108, 109};
    const std::map<int32_t, ColorSet>& sets = wndManager->ColorSets();
    for (int i = 0; i < 4; ++i) {
        const int source = themeId * 10 + i + 19991;
        if (sets.count(kThemedSets[i]) && sets.count(source)) *wndManager->GetColorSet(kThemedSets[i]) = sets.at(source);
    }
}

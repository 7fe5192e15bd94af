// Theme application over the theme table.
#include "client/app/procs/theme.h"

#include "client/data/tables/stage_tables.h"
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
    (void)wndManager;
}

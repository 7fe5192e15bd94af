// Theme application over the theme table.
#include "client/app/procs/theme.h"

#include "client/data/tables/stage_tables.h"
#include "gfx/font/text_draw.h"

namespace {
uint32_t g_iconColor = 0;
}  // namespace

uint32_t GetIconColor() { return g_iconColor; }
void SetIconColor(uint32_t colour) { g_iconColor = colour; }

void ApplyThemeTo(int themeId, CWndManagerEx* wndManager) {
    const ThemeDefine* theme = datas::GetThemeData(themeId);
    if (!theme) return;
    g_iconColor = theme->bias_color;
    // Slots 1 to 15 of the record are text colours 0 to 14.
    for (int i = 0; i < 15; ++i) {
        const ThemeColor& c = theme->color[i + 1];
        SetTextColorEntry(i, c.red, c.green, c.blue);
    }
    (void)wndManager;
}

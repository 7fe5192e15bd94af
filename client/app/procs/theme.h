// A colour theme of the theme table applied to the client: the icon colour, the text colour
// table and the window manager's four themed colour sets.
#pragma once
#include <cstdint>

class CWndManagerEx;

// Theme ids with a record are 1 to 31; any other id applies nothing.
void ApplyThemeTo(int themeId, CWndManagerEx* wndManager);

// The icon colour (0: icons draw plainly); icons with the style bit 0x100 are drawn with
// palette-shift channel 0 set to it.
uint32_t GetIconColor();
void SetIconColor(uint32_t colour);

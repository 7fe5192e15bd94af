// A colour theme of the theme table applied to the client: the icon colour, the text colour
// table and the window manager's four themed colour sets.
#pragma once
#include <cstdint>

#include "client/ui/wnd/icon_shape.h"  // GetIconColor, SetIconColor: the icon colour the theme sets

class CWndManagerEx;

// Theme ids with a record are 1 to 31; any other id applies nothing.
void ApplyThemeTo(int themeId, CWndManagerEx* wndManager);

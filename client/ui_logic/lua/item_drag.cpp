/*
 * Gives the cursor an icon's picture when a drag starts: the window manager looks up the icon's
 * first shape and its tint, and both are handed to the cursor.
 */
#include "client/ui_logic/lua/item_drag.h"

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/wnd_manager.h"

void BeginItemDrag(int iconId) {
    CWndManagerEx* manager = GetLuaWindowManager();
    // Without a window manager the cursor keeps its present look.
    if (!manager) return;
    SetCursorDragShape(manager->GetIconFirstShape(iconId));
    int baseBias = 0, baseColour = 0, baseRange = 0, maskBias = 0, maskColour = 0, maskRange = 0;
    if (manager->GetIconTint(iconId, &baseBias, &baseColour, &baseRange, &maskBias, &maskColour, &maskRange))
        SetCursorTint(true, baseBias, uint16_t(baseColour), uint8_t(baseRange), maskBias, uint16_t(maskColour),
                      uint8_t(maskRange));
    else
        SetCursorTint(false, 0, 0, 0, 0, 0, 0);
}

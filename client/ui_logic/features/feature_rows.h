// The "game" rows of the optional features: the feature gate through which scripts open a
// feature window, and the mini map's open/closed switch, which re-places the buttons beside it.
#pragma once
#include "client/ui/lua/lua_bind.h"

// game.TryOpenWnd: a feature in the table, with the own character in the world, enabled and
// within the own level, is opened (CUIFeatureTable::OpenFeature); anything else does nothing.
void TryOpenFeatureWnd(LuaInt featureId);
// game.setminimapopen: the stage's mini-map flag flipped; WND_MINIMAP shrinks to its title bar
// (23 high, no icon, control 270 hidden) or opens (116 high, icon 269, control 270 shown),
// control 271 shown exactly while it is open; then the row beside it is placed again.
void ToggleMiniMapOpen();

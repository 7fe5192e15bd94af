// The achievement window's achievement page: the selected main and sub type, the achievement list
// of that page, the selected achievement's tip and its condition list, and the type lists of the
// page choosers. Controls are found in the window of the Lua global WND_ACHIMNT by the control id
// that their own Lua global holds; without the window or the control nothing happens.
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"

namespace achievement_windows {

// ACHIEVEMENT_MAIN_RES_ID shows the main type text of ACHIEVEMENT_SELECTED_MAIN_TYPE,
// ACHIEVEMENT_SUB_RES_ID the sub-type text of (that, ACHIEVEMENT_SELECTED_SUB_TYPE); the list
// ACHIEVEMENT_POINTS_RES_ID the achievement points; WND_ACH_LIST fills itself for the two types;
// then UpdateAchievementTip.
void UpdateAchievementWnd();
// The own character's achievement points: the points of every achievement it has done (0 without
// the own character).
int64_t AchievementPoints();
// ACHIEVEMENT_TIP_RES_ID emptied and the condition list ACHIEVEMENT_CONDLIST_RES_ID cleared; with
// a selected achievement: the tip shows its description, its new mark is cleared for the own
// character and in the row; an achievement of kind 12 lists its sub-achievements in order up to
// the first 0, each with a record and not hidden: the quest's name for a kind-19 one (none when
// the quest has no record), else its name, the row holding {done, sub-achievement id}.
void UpdateAchievementTip();

// game.updateachwnd, game.updateachtip.
void UpdateAchievementWndRow();
void UpdateAchievementTipRow();
// game.updatemaintypepoplist(list): a row per main type (its value the type index);
// game.updatesubtypepoplist(list, type): a row per sub type of the type (its value the index).
void MainTypePopListRow(LuaNum list);
void SubTypePopListRow(LuaNum list, LuaInt mainType);

}  // namespace achievement_windows

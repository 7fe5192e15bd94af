// The skill-change window (window 12180, WND_SKILLS_CHANGE): the nine active life skills and one
// page of the others, to choose an active skill to give up and a skill to take in its place,
// with the item the change costs; its "game" rows.
#pragma once
#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/wnd_manager.h"

class CStageProc;
class OwnLiveNumbers;

namespace skill_change {

inline constexpr int kWindow = 12180;

// The active skills on buttons 27672-27680 (user value the kind; the one at selectedActive with
// its name 12185, level 12187 and bar 12184 bound live), page group 12194 on the page, and the
// page's skills on buttons 12203-12214 with name 12200, level 12202 and bar 12199. A page skill
// is left out when another active skill is the kind its record names as exclusive, and while the
// selected active skill is of kinds 32-34 only kinds 32-34 are offered.
void FillChangeSkillsWnd(CStageProc& proc, OwnLiveNumbers& live, WndHandle window, int selectedActive,
                         int selectedPage, int page);
// The window of event 10: the remembered one while it lives, else a new one; placed at
// WND_SKILLS_CHANGE_X/_Y (both 0 or more; else those globals become 523 and 129), registered for
// layout saving and its globals set (WND_SKILLS_CHANGE, the old and new selections 0, page 1).
WndHandle OpenSkillChangeWnd(CStageProc& proc, WndHandle remembered);
// The window destroyed when it exists, and forgotten with its cost item.
void CloseSkillChangeWnd(CStageProc& proc);

}  // namespace skill_change

// game.initchangeskills(window, selected active position, selected page position, page).
void InitChangeSkills(LuaNum window, LuaInt selectedActive, LuaInt selectedPage, LuaInt page);
// game.setchangeskillcostitem(text control): text 715 with the cost item's name, or 716 without
// a cost item.
void SetChangeSkillCostItem(LuaNum control);

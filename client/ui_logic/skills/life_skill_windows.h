// The life-skill windows: the page of a skill kind and the shift of an active skill's button
// (tables as data), the active-skills panel of WND_SKILLS with the selected skill's details and
// its list of learned magics (24 rows a page), and the "game" rows that fill the panels, cast a
// magic from the list, drag it onto the quick bar and name a magic.
// The nine active life skills are the own character's skill list as the stage keeps it
// (entry: kind, level, progress, progress maximum, in use); the windows read it, never copy it.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>
#include <string>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_manager.h"

class CStageProc;
class OwnLiveNumbers;
struct OwnSkillEntry;

namespace life_skills {

inline constexpr int kActiveSkills = 9;
inline constexpr int kListRowsPerPage = 24;
// Row data of a recipe row: the recipe id with the top bit (a magic row holds the magic id).
inline constexpr uint32_t kRecipeRowBit = 0x80000000u;
// The two panels of WND_SKILLS.
inline constexpr int kActivePanel = 12133, kOwnPanel = 12134;

using ActiveSkills = std::span<const OwnSkillEntry>;

// The page (1..5) of a skill kind; 0 for kind 0 and kinds above 36.
int GetSkillPage(int kind);
// Whether the active skills hold an entry of the kind with a level above 0.
bool HasActiveSkill(ActiveSkills skills, int kind);
// The signed shift of active entry a's button (kinds 30, 35 and 36 move others to the right);
// 0 for an entry outside 0..8.
int GetSkillSlotShift(ActiveSkills skills, int a);
// The slot (0..8) whose shifted position is `position`; -1 when none holds a skill there.
int SlotAtPosition(ActiveSkills skills, int position);

// The Skill record's name ("" without one) and icon (0 without one).
const char* SkillName(int kind);
int SkillIcon(int kind);
// A skill button's icon dimmed (not the selected one) or not.
void SetDimmed(CWndBase& control, bool dimmed);

// A panel's details of the selected skill: its name, level and progress bar.
struct DetailControls {
    int name, level, bar;
};
// Name and level empty, the bar at 0 of 0..1 following nothing.
void ClearDetails(CStageProc& proc, CWndBase* panel, const DetailControls& controls);
// The active skill of the slot: its name, its level and progress bound live.
void ShowActiveDetails(CStageProc& proc, OwnLiveNumbers& live, CWndBase* panel, const DetailControls& controls, int slot);
// The nine active skills on the buttons from firstButton by their shifted positions (user value
// the slot, or the kind with kindAsValue), dimmed unless at the selected position; the slot at
// the selected position (-1: none).
int FillActiveButtons(CStageProc& proc, CWndBase* panel, int firstButton, int selected, bool kindAsValue);
// One page (1..5) of the inactive life skills (entries 6 to 35) that take part on the twelve
// buttons from firstButton, each button's user value its entry index; on page 2 kinds 30, 33, 35
// and 36 and kinds 12-29 move by the kinds the character has (a position outside the twelve
// buttons shows nowhere). The details of the skill at the selected position (cleared without
// one); answers its entry index (-1: none).
int FillPageButtons(CStageProc& proc, CWndBase* panel, int firstButton, const DetailControls& details, int selected,
                    int page, const std::function<bool(int kind)>& takesPart);

// The active-skills panel (a window holding buttons 27681-27689, name 12142, level 12144,
// bar 12141, page text 12145 and list 12172): the nine skills by position, the selected one's
// details bound live, and its magics listed when the skill has magics or recipes.
void FillSkillsWnd(CStageProc& proc, OwnLiveNumbers& live, WndHandle panel, int selected);
// The own-skills panel (buttons 12153-12164, name 12166, level 12168, bar 12165, page text 12169,
// list 12173): the character's inactive life skills (entries 6 to 35) of one page (1..5), twelve
// at most, each button's user value its entry index; on page 2 kinds 30, 33, 35 and 36 and kinds
// 12-29 move by the kinds the character has (a position outside the twelve buttons shows
// nowhere). The selected position's details; its list when the skill has magics or recipes.
void FillOwnSkillsWnd(CStageProc& proc, WndHandle panel, int selected, int page);
// The list of the selected life skill in its panel of WND_SKILLS (activePanel 1: panel 12133
// with list 12172 and page text 12145; 0: panel 12134, list 12173, page text 12169): the skill's
// learned magics ordered by magic group, WND_SKILLS_PAGE's page of 24 (a page beyond the last
// lowered to it), each row the magic's icon and name with the magic id as row data and the
// cannot-use mark. The page text "page / count"; without a skill the count is 0.
void UpdateSkillList(CStageProc& proc, int activePanel);
// The magic ids of the skill's learned magics (Magic records 1..25000 naming the skill among
// skill1..skill5), ordered by group (stable, so by id within a group).
std::vector<int> LearnedMagicsOfSkill(CStageProc& proc, int skill);

}  // namespace life_skills

using SkillDragSlot = LuaRef<ScriptRefKind::DragState, CWndManagerEx::DragState>;

// game.useskillsmagic(list, unused, row): the magic of the row cast (nothing for a negative row
// data, a recipe row, or a row that does not exist).
void UseSkillsMagic(LuaNum list, LuaNum unused, LuaInt row);
// game.initskillswnd(panel, selected position).
void InitSkillsWnd(LuaNum panel, LuaInt selected);
// game.initownskills(panel, selected position, page).
void InitOwnSkills(LuaNum panel, LuaInt selected, LuaInt page);
// game.dragmagic / game.dragmagics(list, control, row, drag slot): the record {list, 3, -1,
// control, magic id} and the magic's icon on the cursor; nothing for a negative row data.
void DragMagic(LuaNum list, LuaNum control, LuaInt row, SkillDragSlot slot);
// game.getmagicname(magic id): the magic's name ("" without a record).
std::string GetMagicName(LuaInt magicId);

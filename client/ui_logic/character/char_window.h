// The character window (the window the Lua global WND_CHAR_INFO holds): the own character's name,
// level line, bars, title, class, rank and stats, the numbers bound live to the own character's
// values, and its nine life-skill rows; the life-skill title; the skill windows' refresh.
#pragma once

class CStageProc;
class OwnLiveNumbers;

namespace char_window {

// Controls of the character window.
inline constexpr int kName = 166, kExperienceBar = 159, kHpBar = 160, kMpBar = 161, kStaminaBar = 162;
inline constexpr int kTitle = 376, kLifeSkillTitle = 377, kClassLine = 850, kRankValue = 851, kFirstStat = 358;
inline constexpr int kHead = 179, kRankBar = 852, kRankName = 853;
// The life-skill rows: display rows 0..5 and 6..8 in two control ranges, and the marks of rows
// 6..8 hidden while their skill is above level 5.
inline constexpr int kLowRows = 6;
inline constexpr int kLowName = 318, kLowProgress = 330, kHighName = 27645, kHighMark = 27769;
inline constexpr int kMarkAboveLevel = 5, kHighestShownLevel = 9;

// Fills the window (nothing without it or the own character); ends with UpdateSkillWnds.
void InitCharInfoWnd(CStageProc& proc, OwnLiveNumbers& live);
// Control 377: the first text of the class the nine active life skills choose.
void UpdateLifeSkillTitle(CStageProc& proc);
// The life-skill rows of the character window, then the visible panel of WND_SKILLS.
void UpdateSkillWnds(CStageProc& proc, OwnLiveNumbers& live);

}  // namespace char_window

// The small board windows of timed map events (crystal score, resource score, final tower) and
// the quiz window's marks: numbers shown digit by digit as icons, the icon id being a base plus
// the digit, units in the first control of a row, tens in the second, and so on; digits beyond a
// row's controls are not shown.
#pragma once
#include <cstdint>
#include <span>

class CWndBase;

namespace score_boards {

enum class Board { Crystal, Resource, FinalTower, RoundKill };

// The icon base of the resource board for the own character's side: 24420 for side 1, 24430
// for side 2, 0 (nothing shown) for any other side.
int SideIconBase(int side);

// The digits of value (below 0 taken as 0) from iconBase on the controls, units first; a
// missing control is skipped.
void SetDigitIcons(CWndBase* window, std::span<const int> controls, int64_t value, int iconBase);

// The board created through its Lua function, then shown or hidden; its window, or null when
// the function made none.
CWndBase* ShowBoard(Board board, bool show);
// The board's window (null when it is not open).
CWndBase* BoardWindow(Board board);

// A row of digits of an open board: the row of that kind from the given icon base (0: the row's
// own base); nothing when that base is the side's and none is given.
void ShowDigits(Board board, int kind, int64_t value, int iconBase = 0);

// The crystal board shown with the score of kind 1 or 2.
void ShowScoreDigits(int kind, int score);
// The resource board shown with the score of kind 4 to 8 from the icon base, with an own
// character only.
void ShowTeamScore(int kind, int score, int iconBase);
// Message 315: the crystal board with kinds 1 and 2 while its switch is on, else hidden; the
// resource board with kinds 4 to 8 from the own side's icons while its switch is on, else hidden.
void ShowStageScores(bool crystal, int crystal1, int crystal2, bool resource, std::span<const int, 5> kinds);
// The round-kill board (the battle rules' kills: the first number in three digits from icon
// 12754, the second in five from 12764; -1 leaves a number as it is; leading zeros hidden but
// the units), then shown or hidden.
void ShowRoundKillBoard(int first, int second, bool show);
// The final tower's board created, showing the two lowest digits of each number (each only when
// both of its controls exist); destroyed.
void ShowFinalTowerBoard(int first, int second);
void DestroyFinalTowerBoard();

// The event map's boards and speech mode: on the map whose id the stage keeps as the event's
// battle value (event value 9), with the own character, the crystal board and the resource board
// are shown and, when the own character has a side, the wanted speech mode is 6; on any other
// map both boards are hidden (when open) and the wanted mode is 0. A wanted mode that differs
// from SYSTEM_CUR_SPEECH is set and SetCurSpeechIcon called. Nothing without the own character
// on the event map.
void UpdateEventMapSpeech();

// WND_QUESTION's chance marks: with the stage's two counters clamped to 0..3, the first 3 - u of
// controls 24780, 24779, 24778 get icon 27770 and the first 3 - w of 24783, 24782, 24781 icon
// 27768; the others keep theirs.
void UpdateQuestionChances(int first, int second);
// WND_QUESTION's answer result: control 24789 shows icon 27761 (1) or 27759 (0) and is shown
// and enabled; other results change nothing.
void SetQuestionResult(int result);

}  // namespace score_boards

// The window side's members for the event windows: the stage's calls to the boards and the quiz
// marks (events/score_boards.h), the daily-event control (events/travel_windows.h) and the
// achievement page's refresh (achievement/achievement_windows.h).
#include <array>

#include "client/stage/stage_proc.h"
#include "client/ui_logic/achievement/achievement_windows.h"
#include "client/ui_logic/achievement/collection_windows.h"
#include "client/ui_logic/events/score_boards.h"
#include "client/ui_logic/events/travel_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"

// Forwards the stage's window calls to the score board, daily event, collection and achievement
// functions, and keeps no state of its own. Some members do a little more than forward:
// ShowStageScores packs its scores into an array, UpdateQuestionChances fetches the counters from
// the stage's quiz, and the collection and achievement refreshes run only while a stage exists.
void StageWindowUi::ShowScoreDigits(int side, int score) { score_boards::ShowScoreDigits(side, score); }

// With firstIcon at 0 or below the board still appears, but its digits are left as they are.
void StageWindowUi::ShowTeamScore(int kind, int score, int firstIcon) {
    score_boards::ShowTeamScore(kind, score, firstIcon);
}

void StageWindowUi::UpdateEventMapSpeech() { score_boards::UpdateEventMapSpeech(); }

void StageWindowUi::ShowStageScores(bool crystal, int crystal1, int crystal2, bool resource, int kind4, int kind5,
                                    int kind6, int kind7, int kind8) {
    // The position is the kind minus 4, and score_boards relies on it: element 0 goes to the digit
    // row of kind 4, element 4 to that of kind 8.
    const std::array<int, 5> kinds{kind4, kind5, kind6, kind7, kind8};
    score_boards::ShowStageScores(crystal, crystal1, crystal2, resource, kinds);
}

// Each number has two digit controls, so 125 minutes would read 25.
void StageWindowUi::ShowFinalTowerBoard(int minutes, int seconds) { score_boards::ShowFinalTowerBoard(minutes, seconds); }
void StageWindowUi::ShowRoundKillBoard(int first, int second, bool show) {
    score_boards::ShowRoundKillBoard(first, second, show);
}
void StageWindowUi::DestroyFinalTowerBoard() { score_boards::DestroyFinalTowerBoard(); }

// The counters live in the stage's quiz, so without a stage the marks stay untouched. They are
// passed on unclamped; score_boards limits them to 0 to 3.
void StageWindowUi::UpdateQuestionChances() {
    if (!CurrentStageProc) return;
    const QuizState& quiz = CurrentStageProc->Quiz().State();
    // The server's counters are signed: a negative one counts as 0 used chances.
    score_boards::UpdateQuestionChances(int32_t(quiz.firstCounter), int32_t(quiz.secondCounter));
}

void StageWindowUi::SetQuestionResult(int result) { score_boards::SetQuestionResult(result); }

void StageWindowUi::LoadDailyEvent(std::span<const uint8_t> message) { travel_windows::LoadDailyEvent(message); }
void StageWindowUi::UpdateDailyEvent(std::span<const uint8_t> message) { travel_windows::UpdateDailyEvent(message); }
void StageWindowUi::RefreshDailyEvent() { travel_windows::RefreshDailyEvent(); }
// Gives 0 when the list is not open, which a caller cannot tell from row 0 being selected.
int32_t StageWindowUi::GetDailyEventValue() { return travel_windows::GetDailyEventValue(); }

void StageWindowUi::UpdateCollectionWnd() {
    if (CurrentStageProc) collection_windows::UpdateCollectionWnd();
}

void StageWindowUi::RefreshAchievementWnd() {
    if (CurrentStageProc) achievement_windows::UpdateAchievementWnd();
}

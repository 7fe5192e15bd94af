// The event boards and the quiz marks (score_boards.h).
#include "client/ui_logic/events/score_boards.h"

#include <algorithm>
#include <array>
#include <utility>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"

namespace score_boards {
namespace {

// The speech mode of the event map (the camp channel).
constexpr int kEventMapSpeechMode = 6;

// Where a board comes from: the Lua function that creates it (given the stage's window-event
// table as a notify reference) and the Lua global that then holds its window.
struct BoardMaker {
    Board board;
    const char* createFunction;
    const char* windowGlobal;
};

// One row of digits on a board: the value kind it shows, its controls (units first; 0 past the
// last) and the icon base (kSideIconBase: the own character's side picks it). The final tower's
// rows are kinds 1 (the first number) and 2 (the second).
constexpr int kSideIconBase = -1;
struct DigitRow {
    Board board;
    int kind;
    // Shorter rows are filled up with zeros by the initialiser, and RowControls takes the first 0
    // as the row's end, so 0 cannot serve as a control id.
    std::array<int, 5> controls;
    int iconBase;
};

// A digit's icon is the base plus the digit: 7 from this base is icon 12907. Each base therefore
// needs ten icons in a row.
constexpr int kDigitIcons = 12900;
constexpr int kCrystalIcons = 24410;
constexpr int kSideOneIcons = 24420, kSideTwoIcons = 24430;

constexpr BoardMaker kBoardMakers[] = {
    {Board::Crystal, "CreateCrystalScoreBoardWnd", "WND_CRYSTAL_SCORE_BOARD"},
    {Board::Resource, "CreateResourceAndScoreBoardWnd", "WND_RESOURCE_SCORE_BOARD"},
    {Board::FinalTower, "CreateFinalTowerBoardWnd", "WND_FINAL_TOWER"},
    {Board::RoundKill, "CreateRoundKillBoardWnd", "WND_ROUNDKILL_BOARD"},
};

// Kinds repeat between boards, so a row is found by board and kind together. Controls run from the
// units up: crystal kind 1 with score 42 puts icon 24412 on control 24406 and 24414 on 24405. In
// the last row control 12761 holds the ten-thousands, although its id breaks the descending run.
constexpr DigitRow kDigitRows[] = {
    {Board::Crystal, 1, {24406, 24405}, kCrystalIcons},
    {Board::Crystal, 2, {24408, 24407}, kDigitIcons},
    {Board::Resource, 4, {24416, 24415}, kSideIconBase},
    {Board::Resource, 5, {24418, 24417}, kSideIconBase},
    {Board::Resource, 6, {24422, 24421}, kSideIconBase},
    {Board::Resource, 7, {24424, 24423}, kSideIconBase},
    {Board::Resource, 8, {24430, 24429, 24428, 24427, 24426}, kSideIconBase},
    {Board::FinalTower, 1, {24763, 24762}, kDigitIcons},
    {Board::FinalTower, 2, {24765, 24764}, kDigitIcons},
    {Board::RoundKill, 1, {12756, 12755, 12754}, 12754},
    {Board::RoundKill, 2, {12760, 12759, 12758, 12757, 12761}, 12764},
};

// The quiz window's marks: two rows of three, each filled from its first control on.
constexpr int kFirstMarks[] = {24780, 24779, 24778}, kSecondMarks[] = {24783, 24782, 24781};
constexpr int kFirstMarkIcon = 27770, kSecondMarkIcon = 27768;
constexpr int kResultPicture = 24789, kRightIcon = 27761, kWrongIcon = 27759;

// The manager is taken from the stage, so without a stage the lookups below find no window and no
// control.
CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// The open window whose handle the Lua global holds.
CWndBase* WindowOfGlobal(const char* global) {
    CWndManagerEx* windows = Windows();
    CLua& lua = GetLua();
    // The type is checked before the number is read, so a global that is nil or holds something
    // else counts as a closed window. A handle of 0 counts as closed too.
    if (!windows || !lua.IsGlobalOfType(global, LUA_TNUMBER)) return nullptr;
    const uint32_t handle = lua.GetGlobalNumber(global);
    return handle ? windows->GetWnd(WndHandle(handle)) : nullptr;
}

// Accepts a null window, which lets callers pass on the result of a lookup without testing it
// first.
CWndBase* ChildOf(CWndBase* window, int control) {
    CWndManagerEx* windows = Windows();
    return window && windows ? windows->FindChild(window->handle, control) : nullptr;
}

// The search result is dereferenced unchecked, so every Board value needs an entry in
// kBoardMakers.
const BoardMaker& MakerOf(Board board) {
    return *std::find_if(std::begin(kBoardMakers), std::end(kBoardMakers),
                         [board](const BoardMaker& w) { return w.board == board; });
}

const DigitRow* FindDigitRow(Board board, int kind) {
    for (const DigitRow& row : kDigitRows)
        if (row.board == board && row.kind == kind) return &row;
    return nullptr;
}

// The span points into the row itself, so the row must outlive it; the entries of kDigitRows do. A
// full row of five has no 0 and ends with the array.
std::span<const int> RowControls(const DigitRow& row) {
    const auto end = std::find(row.controls.begin(), row.controls.end(), 0);
    return {row.controls.begin(), end};
}

// Without an own character the result is 0, for which SideIconBase has no icons.
int OwnSide() {
    const auto* own = CurrentStageProc ? dynamic_cast<const CCharObject*>(CurrentStageProc->OwnCharacter()) : nullptr;
    return own ? own->pairC : 0;
}

void MarkChances(CWndBase* quiz, std::span<const int> marks, int used, int icon) {
    // One used chance leaves 2 marks to set; a count of -5 is clamped to 0 and sets 3, and a count
    // of 7 sets none.
    const int left = 3 - std::clamp(used, 0, 3);
    for (int i = 0; i < left; ++i)
        if (CWndBase* mark = ChildOf(quiz, marks[size_t(i)])) mark->SetIcon(icon, nullptr);
}

}  // namespace


int SideIconBase(int side) { return side == 1 ? kSideOneIcons : side == 2 ? kSideTwoIcons : 0; }

void SetDigitIcons(CWndBase* window, std::span<const int> controls, int64_t value, int iconBase) {
    // Negative values become 0 before the conversion, which would otherwise turn them into huge
    // numbers. On two controls 345 shows 45, and 7 shows 07.
    uint64_t rest = uint64_t(std::max<int64_t>(value, 0));
    for (int control : controls) {
        if (CWndBase* digit = ChildOf(window, control)) digit->SetIcon(iconBase + int(rest % 10), nullptr);
        // Divides even when the control was missing, so the later digits keep their places.
        rest /= 10;
    }
}

CWndBase* BoardWindow(Board board) { return WindowOfGlobal(MakerOf(board).windowGlobal); }

CWndBase* ShowBoard(Board board, bool show) {
    if (!CurrentStageProc) return nullptr;
    // The create function runs on every call with a stage, also when the board is to be hidden.
    // The window is then found through the board's Lua global, so the function must leave the
    // handle there.
    GetStageWindowUi().CallWithWndHandler(MakerOf(board).createFunction, 0);
    CWndBase* window = BoardWindow(board);
    if (window) window->Show(show);
    return window;
}

void UpdateEventMapSpeech() {
    if (!CurrentStageProc) return;
    CStageProc& proc = *CurrentStageProc;
    const uint32_t eventMap = proc.Events().battleValue;
    int wanted = 0;
    // An event value of 0 means there is no event map, so it is ruled out before the ids are
    // compared.
    if (eventMap != 0 && proc.currentMapId == eventMap) {
        const auto* own = proc.OwnCharacter() ? proc.OwnCharacter()->AsCharObject() : nullptr;
        if (!own) return;
        ShowBoard(Board::Crystal, true);
        ShowBoard(Board::Resource, true);
        // Without a side the boards are already shown, but the speech mode keeps its present value
        // instead of going back to 0.
        if (own->pairC == 0) return;
        wanted = kEventMapSpeechMode;
    } else {
        // Uses BoardWindow rather than ShowBoard, which would create a closed board just to hide
        // it.
        for (Board board : {Board::Crystal, Board::Resource})
            if (CWndBase* window = BoardWindow(board)) window->Show(false);
    }
    CLua& lua = GetLua();
    if (lua.GetGlobalInt("SYSTEM_CUR_SPEECH") == wanted) return;
    // Set before the call, so the Lua function can read the new mode; the test above keeps it from
    // running when nothing changed.
    lua.SetGlobalInt("SYSTEM_CUR_SPEECH", wanted);
    lua.CallFunction("SetCurSpeechIcon");
}

void ShowDigits(Board board, int kind, int64_t value, int iconBase) {
    const DigitRow* row = FindDigitRow(board, kind);
    if (!row) return;
    const int base = iconBase ? iconBase : row->iconBase;
    // The resource rows carry -1 as their own base, so they end here unless the caller gave one.
    if (base <= 0) return;
    SetDigitIcons(BoardWindow(board), RowControls(*row), value, base);
}

void ShowScoreDigits(int kind, int score) {
    // ShowBoard comes first in the test, so the board appears even for a kind that has no digits
    // to set.
    if (!ShowBoard(Board::Crystal, true) || (kind != 1 && kind != 2)) return;
    ShowDigits(Board::Crystal, kind, score);
}

void ShowTeamScore(int kind, int score, int iconBase) {
    if (!ShowBoard(Board::Resource, true) || kind < 4 || kind > 8) return;
    // ShowBoard gives null when there is no stage, so the stage pointer is set by the time it is
    // used here.
    if (CurrentStageProc->OwnCharacter() && iconBase > 0) ShowDigits(Board::Resource, kind, score, iconBase);
}

void ShowStageScores(bool crystal, int crystal1, int crystal2, bool resource, std::span<const int, 5> kinds) {
    // With the switch off ShowBoard still runs and hides the board; only the digits are skipped.
    if (ShowBoard(Board::Crystal, crystal) && crystal) {
        ShowDigits(Board::Crystal, 1, crystal1);
        ShowDigits(Board::Crystal, 2, crystal2);
    }
    if (!ShowBoard(Board::Resource, resource) || !resource) return;
    const int base = SideIconBase(OwnSide());
    // An own character without side 1 or 2 leaves the resource board visible with its digits
    // unchanged.
    if (base == 0) return;
    for (int k = 0; k < 5; ++k) ShowDigits(Board::Resource, 4 + k, kinds[size_t(k)], base);
}

void ShowRoundKillBoard(int first, int second, bool show) {
    CWndBase* board = ShowBoard(Board::RoundKill, show);
    if (!board) return;
    for (const auto& [kind, value] : {std::pair{1, first}, std::pair{2, second}}) {
        // Only -1 means unchanged: digits and their visibility stay as they were. Other negative
        // numbers are shown as 0.
        if (value == -1) continue;
        const DigitRow& row = *FindDigitRow(Board::RoundKill, kind);
        SetDigitIcons(board, RowControls(row), value, row.iconBase);
        // A leading zero is hidden; the units always show.
        uint64_t rest = uint64_t(std::max(value, 0));
        bool units = true;
        // Walks the digits again to set visibility. For a first number of 42 rest goes 42, 4, 0:
        // controls 12756 and 12755 show and 12754 is hidden. For 0 only the units remain.
        for (int control : RowControls(row)) {
            if (CWndBase* digit = ChildOf(board, control)) digit->Show(units || rest != 0);
            rest /= 10;
            units = false;
        }
    }
}

void ShowFinalTowerBoard(int first, int second) {
    CWndBase* board = ShowBoard(Board::FinalTower, true);
    if (!board) return;
    for (int kind : {1, 2}) {
        const std::span<const int> controls = RowControls(*FindDigitRow(Board::FinalTower, kind));
        // Checked for the whole row first, so a number is never half drawn when one of its
        // controls is missing.
        const bool whole = std::all_of(controls.begin(), controls.end(), [board](int id) { return ChildOf(board, id); });
        if (whole) SetDigitIcons(board, controls, kind == 1 ? first : second, kDigitIcons);
    }
}

void DestroyFinalTowerBoard() {
    CWndManagerEx* windows = Windows();
    // BoardWindow goes through Windows() as well, so a board found here means the manager is not
    // null.
    if (CWndBase* board = BoardWindow(Board::FinalTower)) windows->DestroyWnd(board->handle);
    // Cleared even when no window was found, so a stale handle is not looked up later.
    GetLua().SetGlobalInt(MakerOf(Board::FinalTower).windowGlobal, 0);
}

void UpdateQuestionChances(int first, int second) {
    CWndBase* quiz = WindowOfGlobal("WND_QUESTION");
    if (!quiz) return;
    MarkChances(quiz, kFirstMarks, first, kFirstMarkIcon);
    MarkChances(quiz, kSecondMarks, second, kSecondMarkIcon);
}

void SetQuestionResult(int result) {
    // Rejected before any lookup, so other values leave the previous picture standing.
    if (result != 0 && result != 1) return;
    CWndBase* picture = ChildOf(WindowOfGlobal("WND_QUESTION"), kResultPicture);
    if (!picture) return;
    picture->SetIcon(result == 1 ? kRightIcon : kWrongIcon, nullptr);
    picture->Show(true);
    picture->Enable(true);
}

}  // namespace score_boards

// The 5 x 5 number grid (game kind 2).
#include "client/progression/minigame/number_grid.h"

#include <algorithm>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/net/message_fields.h"
#include "client/stage/net/message_table.h"
#include "engine/core/engine.h"

// The game's messages (message 31 by sub-command), each by its field list.
#define VR_GRID_CALLER_FIELDS(F, R) F(U32, caller, 4, 1)
// Plays this client's side of the number game as a state machine driven mostly by the server.
// OnPacket moves it from arranging to playing to over, and InitGame takes it back to idle. While
// arranging, next_ is the number to be placed and PlaceNext fills grid_; at 26 the grid is
// complete and SendStart may send it. While playing, OnMouse sends a call, and OnCalled later
// draws the mark and looks for finished lines. grid_ and lineMarkers_ are indexed by cell, called_
// and numberPictures_ by number.
struct GridCaller {
    VR_GRID_CALLER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GridCaller, VR_GRID_CALLER_FIELDS)

#define VR_GRID_CALLED_FIELDS(F, R) F(U32, caller, 4, 1) F(I32, number, 8, 1) F(I32, counters, 12, 2)
struct GridCalled {
    VR_GRID_CALLED_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
// The two counters take up bytes 12 to 19, after the number at 8.
VR_MESSAGE_FIELDS(GridCalled, VR_GRID_CALLED_FIELDS)

#define VR_GRID_OVER_FIELDS(F, R) F(I32, result, 4, 1) F(I32, value, 8, 1) F(I32, drawValue, 16, 1)
struct GridOver {
    VR_GRID_OVER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GridOver, VR_GRID_OVER_FIELDS)

namespace {

constexpr int kGridWindow = 1141;
constexpr int kGridNameOne = 1102, kGridNameTwo = 1103, kStartButton = 1113, kGridStatus = 1114, kCounterOne = 1118,
              kCounterTwo = 1119, kNumberPicture = 1120;
// The arranging phase's buttons 1110 to 1113 (the last starts), the result controls 1121 to 1128.
constexpr int kFirstArrangeButton = 1110, kArrangeButtons = 4, kFirstResult = 1121, kResultControls = 8;
// Base icons to which a value is added: a counter of 3 shows icon 1113, the number 7 icon 1127.
// Some of these icon numbers equal control ids above, but they are separate sets.
constexpr int kCounterIcons = 1110, kNumberIcons = 1120;
constexpr int kGridTextReady = 1001, kGridTextTheirTurn = 1003, kGridTextWon = 1004, kGridTextLost = 1005, kGridTextDrawn = 1006,
              kTextPlaceNumber = 1009, kTextSent = 1010, kTextYourCall = 1011, kTextGridComplete = 1012;
// Number n is drawn by object 64210 + n, so the pictures run from 64211 to 64235.
constexpr int32_t kNumberObjects = 64210, kCalledMark = 64242, kLineMarker = 64243;
constexpr int kPictureInset = 18;
constexpr int kSubSendGrid = 30, kSubCall = 31;
// Sub-commands the server sends. They are numbered apart from the requests above: 31 is a call
// when sent but the start of arranging when received.
constexpr int kSubArranging = 31, kSubCallingBegins = 32, kSubCalled = 33, kSubOver = 34;
constexpr uint32_t kGridLeftPress = 0x80000001u;
constexpr int kGridPixels = kGridSide * kGridCellPixels;  // 190: x and y 0 to 189


// Cells count along the rows, so the remainder is the column and the quotient the row. Cell 7 is
// column 2, row 1, and its picture goes to x = 2 * 38 + 18 = 94, y = 1 * 38 + 18 = 56.
int CellX(int cell) { return cell % kGridSide * kGridCellPixels + kPictureInset; }
int CellY(int cell) { return cell / kGridSide * kGridCellPixels + kPictureInset; }

// The four lines through a cell, each as its five cells: the diagonal (only for cells on it),
// the other diagonal (likewise), the row and the column.
struct GridLine {
    // Must be tested before the cells are used, since the diagonals' cells are filled in even when
    // the cell is not on them.
    bool through;
    std::array<int, kGridSide> cells;
};
// Cell 12 lies on all four lines. Cell 7 (row 1, column 2) lies on neither diagonal, which leaves
// its row 5 to 9 and its column 2, 7, 12, 17, 22.
std::array<GridLine, 4> LinesThrough(int cell) {
    const int row = cell / kGridSide, column = cell % kGridSide;
    std::array<GridLine, 4> lines{};
    lines[0] = {row == column, {0, 6, 12, 18, 24}};
    lines[1] = {row + column == kGridSide - 1, {20, 16, 12, 8, 4}};
    lines[2].through = lines[3].through = true;
    for (int i = 0; i < kGridSide; ++i) {
        lines[2].cells[size_t(i)] = row * kGridSide + i;
        lines[3].cells[size_t(i)] = column + i * kGridSide;
    }
    return lines;
}

}  // namespace

std::unique_ptr<CMiniGame> MakeNumberGame(CWndManagerEx* wnd, CStageProc* proc) {
    return std::make_unique<CMiniGame02>(wnd, proc);
}

WndHandle CMiniGame02::CreateWnd() { return CreateGameWindow(kGridWindow); }

void CMiniGame02::SetStatus(const std::string& text) const { SetControlText(kGridStatus, text); }

// next_ reaches 26 once all numbers are placed, so the icon is capped at 25. Also switches the
// start button, which is why callers wanting another button state or status must set it
// afterwards.
void CMiniGame02::ArrangingPicture() {
    const int shown = std::min(next_, kGridCells);
    SetControlIcon(kNumberPicture, kNumberIcons + shown);
    if (next_ <= kGridCells) {
        SetStatus(MsgStringF(kTextPlaceNumber, shown));
        EnableControl(kStartButton, false);
    } else {
        SetStatus(GetMsgString(kTextGridComplete));
        EnableControl(kStartButton, true);
    }
}

void CMiniGame02::PlayingPicture() {
    // Added as unsigned because the number can come straight from a message, and a huge one must
    // not overflow a signed int. With no call yet, 0 shows the base icon.
    SetControlIcon(kNumberPicture, int(uint32_t(kNumberIcons) + uint32_t(lastCalled_)));
}

// Does not check that the cell is empty; callers do so first, otherwise an earlier number would be
// lost from the grid.
void CMiniGame02::PlaceNext(int cell) {
    if (next_ < 1 || next_ > kGridCells) return;
    grid_[size_t(cell)] = next_;
    numberPictures_[size_t(next_)] = CreatePicture(kNumberObjects + next_, CellX(cell), CellY(cell));
    ++next_;
}

// The stored handles are zeroed together with the pictures, so none is left pointing at a deleted
// one. next_ and called_ are left to the caller.
void CMiniGame02::Clear() {
    DeletePictures();
    grid_.fill(0);
    numberPictures_.fill(0);
    lineMarkers_.fill(0);
}

WndHandle CMiniGame02::OnMouse(WndHandle handle, int x, int y, int, uint32_t mouseCode) {
    // Negative places must be refused before the division, which rounds towards zero: x = -5 would
    // otherwise count as column 0.
    if (mouseCode != kGridLeftPress || x < 0 || x >= kGridPixels || y < 0 || y >= kGridPixels) return handle;
    // For example, x = 100 and y = 50 give column 2 and row 1, cell 7.
    const int cell = y / kGridCellPixels * kGridSide + x / kGridCellPixels;
    if (state_ == kArranging) {
        if (grid_[size_t(cell)] != 0 || next_ > kGridCells) return handle;
        PlaceNext(cell);
        ArrangingPicture();
    } else if (state_ == kPlaying && caller_ == ownId) {
        const int32_t n = grid_[size_t(cell)];
        if (n < 1 || n > kGridCells || called_[size_t(n)]) return handle;
        lastCalled_ = n;
        // Flagged before the answer arrives, so a second press on the same number sends nothing.
        called_[size_t(n)] = 1;
        PlayingPicture();
        // The mark comes with the server's answer.
        const int32_t call[] = {n, cell};
        SendGameRequest(kSubCall, 12, call);
    }
    return handle;
}

// The arranging actions check the state themselves, so a press at the wrong time has no effect;
// NewGame works in any state.
void CMiniGame02::Press(MiniGamePress press, WndHandle, int) {
    switch (press) {
        case MiniGamePress::TakeBackNumber: SetNumBack(); break;
        case MiniGamePress::ClearNumbers: NumClearAll(); break;
        case MiniGamePress::AutoSelectNumbers: AutoSelectNum(); break;
        case MiniGamePress::SendNumbers: SendStart(); break;
        case MiniGamePress::NewGame: InitGame(); break;
        default: break;
    }
}

// Throws away whatever the player had placed and fills the whole grid at random, leaving next_ at
// 26 and the start button enabled.
void CMiniGame02::AutoSelectNum() {
    if (state_ != kArranging) return;
    Clear();
    next_ = 1;
    // Drawing again on a taken cell gets slow as the grid fills: the last number would have one
    // chance in 25 per draw. Choosing among the ten remaining cells makes that one in 10.
    constexpr int kDrawnAnywhere = 15, kLeft = kGridCells - kDrawnAnywhere;
    while (next_ <= kDrawnAnywhere) {
        int cell = RandomRange(kGridCells);
        while (grid_[size_t(cell)] != 0) cell = RandomRange(kGridCells);
        PlaceNext(cell);
    }
    // The last ten go onto the ten cells left, drawn from their list in cell order.
    std::array<int, kLeft> empty{};
    // Exactly ten cells are empty here, because the grid was cleared and 15 numbers were placed on
    // different cells, so k stays within the list.
    for (int cell = 0, k = 0; cell < kGridCells; ++cell)
        if (grid_[size_t(cell)] == 0) empty[size_t(k++)] = cell;
    std::array<bool, kLeft> used{};
    while (next_ <= kGridCells) {
        int k = RandomRange(kLeft);
        while (used[size_t(k)]) k = RandomRange(kLeft);
        used[size_t(k)] = true;
        PlaceNext(empty[size_t(k)]);
    }
    ArrangingPicture();
}

// Undoes the latest placement. With next_ at 8 it removes the 7 and makes 7 the next number again;
// 26 is accepted too, so a complete grid can still be changed.
void CMiniGame02::SetNumBack() {
    if (state_ != kArranging || next_ <= 1 || next_ > kGridCells + 1) return;
    const int32_t last = next_ - 1;
    // The cell of a number is not stored, so it is found by value.
    for (int32_t& number : grid_)
        if (number == last) number = 0;
    DeletePicture(numberPictures_[size_t(last)]);
    numberPictures_[size_t(last)] = 0;
    next_ = last;
    ArrangingPicture();
}

void CMiniGame02::NumClearAll() {
    if (state_ != kArranging) return;
    Clear();
    next_ = 1;
    ArrangingPicture();
}

// Only a complete grid is sent. state_ stays at arranging until the server announces the calling
// phase.
void CMiniGame02::SendStart() {
    if (state_ != kArranging || next_ != kGridCells + 1) return;
    for (int i = 0; i < kArrangeButtons; ++i) EnableControl(kFirstArrangeButton + i, false);
    // 4 + 4 * 25 = 104 bytes, the numbers going out in cell order.
    SendGameRequest(kSubSendGrid, 4 + 4 * kGridCells, grid_);
    SetStatus(GetMsgString(kTextSent));
}

void CMiniGame02::InitGame() {
    state_ = kIdle;
    next_ = 1;
    // Run for the number icon; the status and start button it sets are overwritten further down,
    // so it has to come before them.
    ArrangingPicture();
    // Also removes the called marks, whose handles are not kept anywhere.
    Clear();
    lastCalled_ = 0;
    caller_ = 0;
    called_.fill(0);
    counters_[0] = counters_[1] = 0;
    SetControlIcon(kCounterOne, kCounterIcons);
    SetControlIcon(kCounterTwo, kCounterIcons);
    SetStatus(GetMsgString(kGridTextReady));
    for (int i = 0; i < kArrangeButtons; ++i) EnableControl(kFirstArrangeButton + i, false);
    for (int i = 0; i < kResultControls; ++i) ShowControl(kFirstResult + i, false);
}

void CMiniGame02::OnPacket(std::span<const uint8_t> message) {
    MsgReader reader(message);
    const uint16_t sub = reader.u16(kMiniGameSubCommandAt, "sub-command");
    // A message too short to hold a sub-command is ignored.
    if (!reader.ok()) return;
    switch (sub) {
        case kSubArranging: OnArranging(); break;
        case kSubCallingBegins: OnCallingBegins(message); break;
        case kSubCalled: OnCalled(message); break;
        case kSubOver: OnOver(message); break;
        default: break;
    }
}

void CMiniGame02::OnArranging() {
    state_ = kArranging;
    next_ = 1;
    ArrangingPicture();
    SetControlText(kGridNameOne, players[0].name);
    SetControlText(kGridNameTwo, players[1].name);
    SetStatus(MsgStringF(kTextPlaceNumber, next_));
    // Leaves out the last of the four buttons, the start button, which waits for a complete grid.
    for (int i = 0; i < kArrangeButtons - 1; ++i) EnableControl(kFirstArrangeButton + i, true);
    EnableControl(kStartButton, false);
}

void CMiniGame02::OnCallingBegins(std::span<const uint8_t> message) {
    DecodeThenApply<GridCaller>(message, DecodeMessageFields<GridCaller>, [this](const GridCaller& m) {
        state_ = kPlaying;
        // Puts the number picture back to its base icon until the first call comes in.
        lastCalled_ = 0;
        caller_ = m.caller;
        PlayingPicture();
        SetStatus(GetMsgString(caller_ == ownId ? kTextYourCall : kGridTextTheirTurn));
    });
}

// An empty cell holds 0, which Called refuses, so a line with a gap never counts as complete.
bool CMiniGame02::CellCalled(int cell) const { return Called(grid_[size_t(cell)]); }

// Checks just the lines through the newly called cell, as no other line can have been completed by
// it. A cell shared by two finished lines still ends up with one marker.
void CMiniGame02::MarkLines(int cell) {
    for (const GridLine& line : LinesThrough(cell)) {
        if (!line.through || !std::all_of(line.cells.begin(), line.cells.end(), [this](int c) { return CellCalled(c); }))
            continue;
        // A marker replaces the one the cell had: a line found again is not drawn twice.
        for (int c : line.cells) {
            DeletePicture(lineMarkers_[size_t(c)]);
            lineMarkers_[size_t(c)] = CreatePicture(kLineMarker, CellX(c), CellY(c));
        }
    }
}

void CMiniGame02::OnCalled(std::span<const uint8_t> message) {
    DecodeThenApply<GridCalled>(message, DecodeMessageFields<GridCalled>, [this](const GridCalled& m) {
        caller_ = m.caller;
        lastCalled_ = m.number;
        PlayingPicture();
        counters_[0] = m.counters[0];
        counters_[1] = m.counters[1];
        // While both counters are 0 the icons are left as InitGame set them.
        if (counters_[0] != 0 || counters_[1] != 0) {
            SetControlIcon(kCounterOne, int(uint32_t(kCounterIcons) + uint32_t(counters_[0])));
            SetControlIcon(kCounterTwo, int(uint32_t(kCounterIcons) + uint32_t(counters_[1])));
        }
        // Only the numbers of the grid are flagged and marked.
        const int32_t n = m.number;
        // kGridCells stands for "no such cell": std::find gives 25 when the number is absent, and
        // numbers out of range get the same value unsearched. Searching for 0 would wrongly match
        // an empty cell.
        const int cell = n >= 1 && n <= kGridCells
                             ? int(std::find(grid_.begin(), grid_.end(), n) - grid_.begin())
                             : kGridCells;
        // Already set if this client made the call, but new for the other player's. It must
        // precede MarkLines, which would otherwise see the line as lacking this cell.
        if (n >= 1 && n <= kGridCells) called_[size_t(n)] = 1;
        if (cell < kGridCells) CreatePicture(kCalledMark, CellX(cell), CellY(cell));
        SetStatus(GetMsgString(caller_ == ownId ? kTextYourCall : kGridTextTheirTurn));
        if (cell < kGridCells) MarkLines(cell);
    });
}

void CMiniGame02::OnOver(std::span<const uint8_t> message) {
    DecodeThenApply<GridOver>(message, DecodeMessageFields<GridOver>, [this](const GridOver& m) {
        state_ = kOver;
        // Result 3 is a draw, while 1 and 2 name the winner by player record: 2 is a win here if
        // record 1 holds this client's id. Anything else is shown as a loss.
        if (m.result == 3) {
            ShowControl(1121, true);
            ShowControl(1122, true);
            SetNumberDisplay(1106, m.drawValue);
            SetNumberDisplay(1109, m.drawValue);
            SetStatus(GetMsgString(kGridTextDrawn));
        } else if ((m.result == 1 || m.result == 2) && IsOwnRecord(m.result - 1)) {
            ShowControl(1123, true);
            ShowControl(1124, true);
            SetStatus(GetMsgString(kGridTextWon));
        } else {
            ShowControl(1125, true);
            ShowControl(1126, true);
            SetStatus(GetMsgString(kGridTextLost));
        }
        // Unlike the controls above, these depend on which player won, not on whether it was this
        // client. Result 1 fills 1104 and 1108; every other result, a draw included, fills 1107
        // and 1105.
        SetNumberDisplay(m.result == 1 ? 1104 : 1107, m.value);
        SetNumberDisplay(m.result == 1 ? 1108 : 1105, m.value);
        ShowControl(1127, true);
        ShowControl(1128, true);
    });
}

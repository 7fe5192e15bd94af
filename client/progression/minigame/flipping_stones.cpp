// The flipping-stones game on an 8 x 8 board (game kind 4).
#include "client/progression/minigame/flipping_stones.h"

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/net/message_fields.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_writer.h"

// The game's messages (message 31 by sub-command), each by its field list.
#define VR_FLIP_BEGINS_FIELDS(F, R) F(I32, turn, 4, 1)
// One field list feeds both the struct's members and its field description below, so a field added
// to the list reaches both. The turn is a player number, 1 or 2, which also serves as that
// player's stone colour throughout the game.
struct FlipBegins {
    VR_FLIP_BEGINS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FlipBegins, VR_FLIP_BEGINS_FIELDS)

#define VR_FLIP_MOVE_FIELDS(F, R)                                                                          \
    F(I32, next, 4, 1) F(I32, column, 8, 1) F(I32, row, 12, 1) F(U8, nextHasNoMove, 20, 1)                 \
    F(U8, nothingPlaced, 21, 1)
struct FlipMove {
    // The stone belongs to the player whose turn is ending, so its colour is not in the message;
    // next names who moves afterwards. When nothingPlaced is non-zero, column and row are ignored.
    VR_FLIP_MOVE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FlipMove, VR_FLIP_MOVE_FIELDS)

#define VR_FLIP_CHECK_FIELDS(F, R) F(I32, mode, 4, 1) F(I32, colour, 8, 1) F(I32, column, 12, 1) F(I32, row, 16, 1)
struct FlipCheck {
    // The colour is the side whose moves are looked for, which need not be the side that places
    // the stone at column and row. The place is read only in mode 1.
    VR_FLIP_CHECK_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FlipCheck, VR_FLIP_CHECK_FIELDS)

#define VR_FLIP_OVER_FIELDS(F, R)                                                                          \
    F(I32, result, 4, 1) F(I32, value, 8, 1) F(I32, drawValue, 16, 1) F(I32, textFirst, 20, 1)             \
    F(I32, textSecond, 24, 1) F(U8, endedEarly, 28, 1)
struct FlipOver {
    // A result of 1 or 2 is the winning player's number and 3 is a draw. The draw shows drawValue
    // and the other two show value; the two text numbers fill the status line unless endedEarly
    // selects a give-up text.
    VR_FLIP_OVER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FlipOver, VR_FLIP_OVER_FIELDS)

namespace {

constexpr int kFlipWindow = 8041;
constexpr int kNameOne = 8002, kNameTwo = 8003, kStatus = 8010, kMarkerOne = 8013, kMarkerTwo = 8014,
              kPassButton = 8016, kTurnButton = 8017, kResultOne = 8018, kResultTwo = 8019;
// Turn marker icons: idle and active of player 1 and player 2.
constexpr int kIdleOne = 8002, kIdleTwo = 8003, kActiveOne = 8004, kActiveTwo = 8005;
constexpr int kTextReady = 1001, kTextTheirTurn = 1003, kTextYouGaveUp = 1007, kTextTheyGaveUp = 1008,
              kTextYourMove = 1013, kTextWon = 1014, kTextLost = 1015, kTextDrawn = 1016, kTextNoMove = 1017;
// Indexed by stone colour. Entry 0 stands for an empty cell and has no picture, so PutStone must
// be given colour 1 or 2.
constexpr int32_t kStoneOfColour[3] = {0, 64246, 64247};
// The result banners (object, x, y) and their corner pieces.
constexpr int32_t kWinBanner[3] = {64236, 215, 40}, kWinCorner[3] = {64237, 0, 0};
constexpr int32_t kLossBanner[3] = {64238, 210, 50}, kLossCorner[3] = {64239, 0, 0};
constexpr int32_t kDrawBanner[3] = {64240, 210, 50}, kDrawCorner[3] = {64241, 0, 0};
constexpr int kStoneInset = 14;
// Sub-commands 32 and 33 are sent by this client; 35 to 38 arrive and are dispatched in OnPacket.
constexpr int kSubMove = 32, kSubCheckAnswer = 33;
constexpr int kSubBegins = 35, kSubMoved = 36, kSubCheck = 37, kSubOver = 38;
constexpr uint32_t kLeftPress = 0x80000001u;

// Must be checked before CellOf, which does no checking of its own: column 0, row 8 would give
// cell 8, which is really column 1, row 0.
bool OnBoard(int64_t column, int64_t row) { return column >= 0 && column < kFlipSide && row >= 0 && row < kFlipSide; }
// Cells run down the columns: column 3, row 4 is cell 28, and 28 / 8 and 28 % 8 give the column
// and row back. Code that walks the cells relies on this order.
int CellOf(int column, int row) { return column * kFlipSide + row; }
bool IsColour(int32_t colour) { return colour == 1 || colour == 2; }
// The record of player number 1 or 2; any other number owns none.
int RecordOfPlayer(int32_t number) { return IsColour(number) ? number - 1 : -1; }

}  // namespace

// For each direction, counts the opposing stones that a stone of this colour at the place would
// enclose. On the starting board, colour 1 at column 5, row 3 passes the 2 at (4, 3) and meets its
// own stone at (3, 3), so that run is 1. The place itself is not examined, so callers test whether
// it is empty.
std::array<int, 8> FlipRuns(const FlipBoard& board, int column, int row, int32_t colour) {
    std::array<int, 8> runs{};
    if (!OnBoard(column, row)) return runs;
    for (size_t d = 0; d < kFlipDirections.size(); ++d) {
        const int dc = kFlipDirections[d][0], dr = kFlipDirections[d][1];
        int c = column + dc, r = row + dr, run = 0;
        // OnBoard comes first because it guards the two board reads after it.
        while (OnBoard(c, r) && board[size_t(CellOf(c, r))] != 0 && board[size_t(CellOf(c, r))] != colour) {
            ++run;
            c += dc;
            r += dr;
        }
        // Only a stone of the colour itself closes the run; the edge or an empty cell does not.
        if (run > 0 && OnBoard(c, r) && board[size_t(CellOf(c, r))] == colour) runs[d] = run;
    }
    return runs;
}

// A result of 0 means the move is illegal, since a move has to turn at least one stone.
int CountFlips(const FlipBoard& board, int column, int row, int32_t colour) {
    int total = 0;
    for (int run : FlipRuns(board, column, row, colour)) total += run;
    return total;
}

// Turns the enclosed stones and returns their cells so the caller can redraw them. The placed
// stone is neither written nor returned; the caller sets it. No cell appears twice, because the
// eight directions share none.
std::vector<int> ApplyFlips(FlipBoard& board, int column, int row, int32_t colour) {
    // All runs are measured before any stone changes, so stones turned in one direction cannot
    // close a run in another.
    const std::array<int, 8> runs = FlipRuns(board, column, row, colour);
    std::vector<int> turned;
    for (size_t d = 0; d < runs.size(); ++d)
        for (int k = 1; k <= runs[d]; ++k) {
            // Starts one step out, at k = 1, because k = 0 would be the placed stone's own cell.
            const int cell = CellOf(column + k * kFlipDirections[d][0], row + k * kFlipDirections[d][1]);
            board[size_t(cell)] = colour;
            turned.push_back(cell);
        }
    return turned;
}

std::unique_ptr<CMiniGame> MakeFlippingGame(CWndManagerEx* wnd, CStageProc* proc) {
    return std::make_unique<CMiniGame04>(wnd, proc);
}

WndHandle CMiniGame04::CreateWnd() { return CreateGameWindow(kFlipWindow); }

void CMiniGame04::SetStatus(const std::string& text) const { SetControlText(kStatus, text); }

// Player numbers start at 1 and records at 0, hence the conversion.
bool CMiniGame04::OwnTurn() const { return IsOwnRecord(RecordOfPlayer(turn_)); }

// Keeps board and picture in step: the cell's former picture is removed before its handle is
// overwritten, as the handle would otherwise be lost. Serves both for new stones and for turned
// ones.
void CMiniGame04::PutStone(int cell, int32_t colour) {
    board_[size_t(cell)] = colour;
    DeletePicture(pictures_[size_t(cell)]);
    pictures_[size_t(cell)] = CreatePicture(kStoneOfColour[colour], cell / kFlipSide * kFlipCellPixels + kStoneInset,
                                            cell % kFlipSide * kFlipCellPixels + kStoneInset);
}

// Only asks for the move. The board stays unchanged here and is updated when the server's answer
// reaches OnMove.
WndHandle CMiniGame04::OnMouse(WndHandle handle, int x, int y, int, uint32_t mouseCode) {
    if (state_ != kPlaying || !OwnTurn() || mouseCode != kLeftPress) return handle;
    const int column = x / kFlipCellPixels, row = y / kFlipCellPixels;
    if (!OnBoard(column, row) || board_[size_t(CellOf(column, row))] != 0) return handle;
    // OwnTurn has passed, so turn_ is this client's own colour.
    if (CountFlips(board_, column, row, turn_) < 1) return handle;
    EnableControl(kTurnButton, false);
    RequestWriter request = RequestWriter::GameCommand(kSubMove, 13, true);
    request.u32(4, uint32_t(column));
    request.u32(8, uint32_t(row));
    // Byte 12 tells a stone (0) from a pass (1), as both use the same sub-command.
    request.u8(12, 0);
    SendRequest(request);
    return handle;
}

void CMiniGame04::Press(MiniGamePress press, WndHandle, int) {
    if (press == MiniGamePress::Pass) Pass();
    else if (press == MiniGamePress::NewGame) InitGame();
}

// Sends no place, only the pass mark. The button is enabled by OnMove when the server reports that
// this player has no move.
void CMiniGame04::Pass() {
    EnableControl(kPassButton, false);
    RequestWriter request = RequestWriter::GameCommand(kSubMove, 13, true);
    request.u8(12, 1);
    SendRequest(request);
}

// Returns to the idle state, in which OnMouse ignores clicks. The board is left empty; the four
// starting stones are placed by OnPlayBegins.
void CMiniGame04::InitGame() {
    state_ = kIdle;
    turn_ = 0;
    testColour_ = 0;
    board_.fill(0);
    // Zeroed handles keep a later PutStone from passing a handle of the previous game to
    // DeletePicture.
    pictures_.fill(0);
    scratch_.fill(0);
    DeletePictures();
    SetStatus(GetMsgString(kTextReady));
    SetControlIcon(kMarkerOne, kIdleOne);
    SetControlIcon(kMarkerTwo, kIdleTwo);
    EnableControl(kPassButton, false);
    EnableControl(kTurnButton, false);
    ShowControl(kResultOne, false);
    ShowControl(kResultTwo, false);
}

void CMiniGame04::OnPacket(std::span<const uint8_t> message) {
    MsgReader reader(message);
    const uint16_t sub = reader.u16(kMiniGameSubCommandAt, "sub-command");
    if (!reader.ok()) return;
    switch (sub) {
        case kSubBegins: OnPlayBegins(message); break;
        case kSubMoved: OnMove(message); break;
        case kSubCheck: OnMoveCheck(message); break;
        case kSubOver: OnOver(message); break;
        default: break;
    }
}

void CMiniGame04::OnPlayBegins(std::span<const uint8_t> message) {
    DecodeThenApply<FlipBegins>(message, DecodeMessageFields<FlipBegins>, [this](const FlipBegins& m) {
        state_ = kPlaying;
        turn_ = m.turn;
        SetControlText(kNameOne, players[0].name);
        SetControlText(kNameTwo, players[1].name);
        if (OwnTurn()) {
            SetStatus(GetMsgString(kTextYourMove));
            EnableControl(kTurnButton, true);
        } else {
            SetStatus(GetMsgString(kTextTheirTurn));
        }
        // The marker of the player to move (markers 8013 and 8014 show icons 8004 and 8005 active).
        if (IsColour(turn_)) SetControlIcon(8012 + turn_, 8003 + turn_);
        // Each entry is column, row, colour. The colours cross in the middle, which gives both
        // sides a legal first move.
        for (auto [column, row, colour] : {std::array<int, 3>{3, 3, 1}, {4, 4, 1}, {4, 3, 2}, {3, 4, 2}})
            PutStone(CellOf(column, row), colour);
    });
}

void CMiniGame04::OnMove(std::span<const uint8_t> message) {
    DecodeThenApply<FlipMove>(message, DecodeMessageFields<FlipMove>, [this](const FlipMove& m) {
        // The place comes from the server: only a cell of the board takes a stone, and only a
        // stone of colour 1 or 2; the turn changes as the message says in any case.
        if (m.nothingPlaced == 0 && OnBoard(m.column, m.row) && IsColour(turn_)) {
            // Must run before turn_ takes the next player, because turn_ is still the colour of
            // the stone being placed. ApplyFlips has already recoloured the board when PutStone
            // runs for each returned cell, so that call matters for the picture.
            PutStone(CellOf(m.column, m.row), turn_);
            for (int cell : ApplyFlips(board_, m.column, m.row, turn_)) PutStone(cell, turn_);
        }
        turn_ = m.next;
        if (OwnTurn()) {
            SetStatus(GetMsgString(kTextYourMove));
            // Passing is offered only here, and the no-move text replaces the status just set.
            if (m.nextHasNoMove) {
                EnableControl(kPassButton, true);
                SetStatus(GetMsgString(kTextNoMove));
            }
            EnableControl(kTurnButton, true);
        } else {
            SetStatus(GetMsgString(kTextTheirTurn));
        }
        SetControlIcon(kMarkerOne, m.next == 1 ? kActiveOne : kIdleOne);
        SetControlIcon(kMarkerTwo, m.next == 1 ? kIdleTwo : kActiveTwo);
    });
}

// Tells the server whether a colour has any legal move. Mode 1 rebuilds the scratch board from the
// live one; any other mode searches the scratch board as the last mode 1 check left it, so the
// order of checks matters. After InitGame that board is empty and the answer is "no move".
void CMiniGame04::OnMoveCheck(std::span<const uint8_t> message) {
    DecodeThenApply<FlipCheck>(message, DecodeMessageFields<FlipCheck>, [this](const FlipCheck& m) {
        if (m.mode == 1) {
            // The move to test is simulated on a copy of the live board (a place off the board
            // simulates nothing).
            scratch_ = board_;
            if (OnBoard(m.column, m.row) && IsColour(turn_)) {
                // ApplyFlips does not set the placed stone, so it is written here; otherwise the
                // search would treat its cell as free.
                scratch_[size_t(CellOf(m.column, m.row))] = turn_;
                ApplyFlips(scratch_, m.column, m.row, turn_);
            }
        }
        testColour_ = m.colour;
        bool noMove = true;
        // Stops at the first legal move, as one is enough.
        for (int cell = 0; cell < kFlipCells && noMove; ++cell)
            if (scratch_[size_t(cell)] == 0 && CountFlips(scratch_, cell / kFlipSide, cell % kFlipSide, testColour_) > 0)
                noMove = false;
        RequestWriter request = RequestWriter::GameCommand(kSubCheckAnswer, 10, true);
        request.u32(4, uint32_t(m.mode));
        request.u8(8, noMove ? 1 : 0);
        // Byte 9 repeats the answer except in mode 1, where it stays 0: with no move found, mode 1
        // sends 1 and 0, other modes 1 and 1.
        request.u8(9, m.mode == 1 ? 0 : (noMove ? 1 : 0));
        SendRequest(request);
    });
}

void CMiniGame04::OnOver(std::span<const uint8_t> message) {
    DecodeThenApply<FlipOver>(message, DecodeMessageFields<FlipOver>, [this](const FlipOver& m) {
        // Leaving the playing state makes OnMouse ignore further clicks. The final stones and
        // banner stay until InitGame clears them.
        state_ = kOver;
        EnableControl(kPassButton, false);
        EnableControl(kTurnButton, false);
        auto show = [this](const int32_t(&banner)[3], const int32_t(&corner)[3]) {
            CreatePicture(banner[0], banner[1], banner[2]);
            CreatePicture(corner[0], corner[1], corner[2]);
        };
        if (m.result == 3) {
            show(kDrawBanner, kDrawCorner);
            SetNumberDisplay(8006, m.drawValue);
            SetNumberDisplay(8009, m.drawValue);
            SetStatus(MsgStringF(kTextDrawn, m.textFirst, m.textSecond));
        } else if (IsOwnRecord(RecordOfPlayer(m.result))) {
            show(kWinBanner, kWinCorner);
            // The same flag reads differently on each side: the winner is told that the opponent
            // gave up, the loser that they did.
            SetStatus(m.endedEarly ? GetMsgString(kTextTheyGaveUp) : MsgStringF(kTextWon, m.textFirst, m.textSecond));
        } else {
            show(kLossBanner, kLossCorner);
            SetStatus(m.endedEarly ? GetMsgString(kTextYouGaveUp) : MsgStringF(kTextLost, m.textFirst, m.textSecond));
        }
        // Chosen by the winner's player number, not by whether this client won, so both players
        // see the value in the same displays.
        if (m.result == 1) {
            SetNumberDisplay(8004, m.value);
            SetNumberDisplay(8008, m.value);
        } else if (m.result == 2) {
            SetNumberDisplay(8007, m.value);
            SetNumberDisplay(8005, m.value);
        }
        ShowControl(kResultOne, true);
        ShowControl(kResultTwo, true);
    });
}

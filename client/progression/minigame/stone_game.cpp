// The stone game on a 15 x 15 board (game kind 1).
#include "client/progression/minigame/stone_game.h"

#include "client/data/strings/string_tables.h"
#include "client/stage/net/message_fields.h"
#include "client/stage/net/message_table.h"

// The game's messages (message 31 by sub-command), each by its field list.
#define VR_STONE_PLACED_FIELDS(F, R)                                                                       \
    F(I32, result, 4, 1) F(I32, x, 8, 1) F(I32, y, 12, 1) F(I32, mover, 16, 1) F(I32, first, 20, 1)       \
    F(I32, second, 24, 1) F(I32, third, 28, 1)
struct StonePlaced {
    VR_STONE_PLACED_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(StonePlaced, VR_STONE_PLACED_FIELDS)

#define VR_STONE_RESIGNED_FIELDS(F, R) F(U32, loser, 4, 1) F(I32, first, 8, 1) F(I32, second, 12, 1)
struct StoneResigned {
    VR_STONE_RESIGNED_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(StoneResigned, VR_STONE_RESIGNED_FIELDS)

namespace {

constexpr int kStoneWindow = 1001, kResultWindow = 1071;
constexpr int kGiveUpButton = 1013, kNameOne = 1014, kNameTwo = 1016, kTurnOne = 1018, kTurnTwo = 1019,
              kStatus = 1020;
// Turn marker icons: idle and active of player 1 and player 2.
constexpr int kIdleOne = 1018, kIdleTwo = 1019, kActiveOne = 1028, kActiveTwo = 1029;
constexpr int kTextReady = 1001, kTextYourTurn = 1002, kTextTheirTurn = 1003, kTextWon = 1004, kTextLost = 1005,
              kTextDrawn = 1006, kTextYouResigned = 1007, kTextTheyResigned = 1008;
constexpr int32_t kStoneOne = 64101, kStoneTwo = 64102, kMarker = 64111;
// The result banners (object, x, y) and their corner pieces.
constexpr int32_t kWinBanner[3] = {64105, 100, 50}, kWinCorner[3] = {64108, 1, 1};
constexpr int32_t kLossBanner[3] = {64106, 80, 94}, kLossCorner[3] = {64109, 1, 1};
constexpr int32_t kDrawBanner[3] = {64107, 110, 70}, kDrawCorner[3] = {64110, 1, 1};
// A stone's picture sits this far into its cell.
constexpr int kStoneInset = 9;
constexpr int kSubStone = 20, kSubNewGame = 21, kSubPlayBegins = 22, kSubResigned = 23;
constexpr uint32_t kLeftPress = 0x80000001u;


// The six number displays 1021 to 1026 take the three counters in the order of the mover: which
// counter (0 to 2) each shows.
constexpr int kCounterDisplays = 1021;
constexpr int kDisplaysOfMoverOne[6] = {0, 1, 2, 1, 0, 2};
constexpr int kDisplaysOfMoverTwo[6] = {1, 0, 2, 0, 1, 2};

// The record of player number 1 or 2; any other number owns none.
int RecordOfPlayer(int32_t number) { return number == 1 || number == 2 ? number - 1 : -1; }

// A cell of the board from window pixels (division truncating toward zero); -1 outside.
int CellAt(int64_t x, int64_t y) {
    const int64_t column = x / kStoneCellPixels, row = y / kStoneCellPixels;
    if (column < 0 || column >= kStoneBoardSide || row < 0 || row >= kStoneBoardSide) return -1;
    return int(row * kStoneBoardSide + column);
}

}  // namespace

std::unique_ptr<CMiniGame> MakeStoneGame(CWndManagerEx* wnd, CStageProc* proc) {
    return std::make_unique<CMiniGame01>(wnd, proc);
}

WndHandle CMiniGame01::CreateWnd() { return CreateGameWindow(kStoneWindow); }

int CMiniGame01::RecordToMove() const { return int(((lastMover_ % 2) + 2) % 2); }

WndHandle CMiniGame01::OnMouse(WndHandle handle, int x, int y, int, uint32_t mouseCode) {
    if (!running_ || !IsOwnRecord(RecordToMove()) || mouseCode != kLeftPress) return handle;
    const int cell = CellAt(x, y);
    if (cell < 0 || !cells_[size_t(cell)]) return handle;
    // Taken at once: the server's answer comes later, and a second click must not send again.
    cells_[size_t(cell)] = 0;
    const int32_t at[] = {cell % kStoneBoardSide, cell / kStoneBoardSide};
    SendGameRequest(kSubStone, 12, at);
    return handle;
}

void CMiniGame01::OnPacket(std::span<const uint8_t> message) {
    MsgReader reader(message);
    const uint16_t sub = reader.u16(kMiniGameSubCommandAt, "sub-command");
    if (!reader.ok()) return;
    switch (sub) {
        case kSubStone: OnStone(message); break;
        case kSubNewGame: OnNewGame(); break;
        case kSubPlayBegins: OnPlayBegins(); break;
        case kSubResigned: OnResigned(message); break;
        default: break;
    }
}

void CMiniGame01::SetStatus(int textId) const { SetControlText(kStatus, GetMsgString(textId)); }

void CMiniGame01::ShowResult(int statusText, const int32_t (&banner)[3], const int32_t (&corner)[3]) {
    SetStatus(statusText);
    CreatePicture(banner[0], banner[1], banner[2]);
    CreatePicture(corner[0], corner[1], corner[2]);
}

void CMiniGame01::OnStone(std::span<const uint8_t> message) {
    DecodeThenApply<StonePlaced>(message, DecodeMessageFields<StonePlaced>, [this](const StonePlaced& m) {
        lastMover_ = m.mover;
        // The cell comes from the server's pixels: only a cell of the board is taken; the stone
        // and marker are drawn where the server puts them.
        if (const int cell = CellAt(m.x, m.y); cell >= 0) cells_[size_t(cell)] = 0;
        const int px = int(uint32_t(m.x) + kStoneInset), py = int(uint32_t(m.y) + kStoneInset);
        CreatePicture(m.mover % 2 != 0 ? kStoneOne : kStoneTwo, px, py);
        DeletePicture(marker_);
        marker_ = CreatePicture(kMarker, px, py);
        const bool ownMove = IsOwnRecord(RecordOfPlayer(m.mover));
        if (m.result == 0) {
            SetStatus(ownMove ? kTextTheirTurn : kTextYourTurn);
            EnableControl(kGiveUpButton, !ownMove);
            if (m.mover == 1) {
                SetControlIcon(kTurnOne, kIdleOne);
                SetControlIcon(kTurnTwo, kActiveTwo);
            } else if (m.mover == 2) {
                SetControlIcon(kTurnOne, kActiveOne);
                SetControlIcon(kTurnTwo, kIdleTwo);
            }
        } else {
            EnableControl(kGiveUpButton, false);
            if (m.result == 1 && ownMove) ShowResult(kTextWon, kWinBanner, kWinCorner);
            else if (m.result == 1) ShowResult(kTextLost, kLossBanner, kLossCorner);
            else ShowResult(kTextDrawn, kDrawBanner, kDrawCorner);
            CreateChildWindow(kResultWindow);
            running_ = false;
        }
        const int32_t counters[3] = {m.first, m.second, m.third};
        const int (&order)[6] = m.mover == 1 ? kDisplaysOfMoverOne : kDisplaysOfMoverTwo;
        for (int i = 0; i < 6; ++i) SetNumberDisplay(kCounterDisplays + i, counters[order[i]]);
    });
}

void CMiniGame01::OnNewGame() {
    lastMover_ = 0;
    marker_ = 0;
    cells_ = MakeFreeBoard();
    DeletePictures();
    SetControlIcon(kTurnOne, kIdleOne);
    SetControlIcon(kTurnTwo, kIdleTwo);
    SetControlText(kNameOne, players[0].name);
    SetControlText(kNameTwo, players[1].name);
    SetStatus(kTextReady);
}

void CMiniGame01::OnPlayBegins() {
    running_ = true;
    SetStatus(IsOwnRecord(0) ? kTextYourTurn : kTextTheirTurn);
    SetControlIcon(kTurnOne, kActiveOne);
}

void CMiniGame01::OnResigned(std::span<const uint8_t> message) {
    DecodeThenApply<StoneResigned>(message, DecodeMessageFields<StoneResigned>, [this](const StoneResigned& m) {
        if (m.loser == ownId) ShowResult(kTextYouResigned, kLossBanner, kLossCorner);
        else ShowResult(kTextTheyResigned, kWinBanner, kWinCorner);
        CreateChildWindow(kResultWindow);
        EnableControl(kGiveUpButton, false);
        // Displays 1021, 1022, 1024 and 1025 (1023 and 1026 keep the drawn games).
        const bool secondMovedLast = lastMover_ == 2;
        const int32_t a = secondMovedLast ? m.first : m.second, b = secondMovedLast ? m.second : m.first;
        SetNumberDisplay(1021, a);
        SetNumberDisplay(1022, b);
        SetNumberDisplay(1024, b);
        SetNumberDisplay(1025, a);
        SetControlIcon(kTurnOne, secondMovedLast ? kIdleOne : kActiveOne);
        SetControlIcon(kTurnTwo, secondMovedLast ? kActiveTwo : kIdleTwo);
        running_ = false;
    });
}

// Game kind 1: two players take turns placing stones on a 15 x 15 board of 16-pixel cells. The
// server decides legality beyond a free cell, the winner and the tallies; the client keeps the
// board, draws the stones with a marker on the last one and shows turn, result and counters.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "client/progression/minigame/mini_game.h"

inline constexpr int kStoneBoardSide = 15, kStoneCellPixels = 16;

class CMiniGame01 : public CMiniGame {
public:
    using CMiniGame::CMiniGame;

    // A left press on a free cell, on this client's turn while the game runs, takes the cell at
    // once and sends it to the server.
    WndHandle OnMouse(WndHandle handle, int x, int y, int wheel, uint32_t mouseCode) override;
    WndHandle CreateWnd() override;
    void OnPacket(std::span<const uint8_t> message) override;

    bool running() const { return running_; }
    int32_t lastMover() const { return lastMover_; }
    bool CellFree(int column, int row) const { return cells_[size_t(row * kStoneBoardSide + column)] != 0; }

private:
    void OnStone(std::span<const uint8_t> message);
    void OnNewGame();
    void OnPlayBegins();
    void OnResigned(std::span<const uint8_t> message);
    void ShowResult(int statusText, const int32_t (&banner)[3], const int32_t (&corner)[3]);
    void SetStatus(int textId) const;
    // The record of the player to move: record (last mover modulo 2), never negative.
    int RecordToMove() const;

    bool running_ = false;
    int32_t lastMover_ = 0;
    // 1 free, 0 taken; index row x 15 + column.
    std::array<int32_t, kStoneBoardSide * kStoneBoardSide> cells_ = MakeFreeBoard();
    uint32_t marker_ = 0;

    static std::array<int32_t, kStoneBoardSide * kStoneBoardSide> MakeFreeBoard() {
        std::array<int32_t, kStoneBoardSide * kStoneBoardSide> board;
        board.fill(1);
        return board;
    }
};

std::unique_ptr<CMiniGame> MakeStoneGame(CWndManagerEx* wnd, CStageProc* proc);

// Game kind 4: two players place stones on an 8 x 8 board; a stone must enclose at least one line
// of the other colour's stones, which then take its colour. The client checks its own moves,
// applies the flips of every move the server reports and answers the server's question whether a
// colour has any legal move; the server decides turns, passes and the end.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/progression/minigame/mini_game.h"

inline constexpr int kFlipSide = 8, kFlipCells = 64, kFlipCellPixels = 27;

// A board of 64 cells (0 empty, 1 or 2 a stone of that colour), index column x 8 + row.
using FlipBoard = std::array<int32_t, kFlipCells>;

// The eight directions (column step, row step) in the order FlipRuns answers them.
inline constexpr std::array<std::array<int, 2>, 8> kFlipDirections = {
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

// For a stone of `colour` at (column, row): per direction, the run of the other colour's stones
// from the neighbour on that a stone of `colour` closes before the edge and before an empty cell
// (0 when nothing closes it). The cell itself is not looked at; a place off the board has none.
std::array<int, 8> FlipRuns(const FlipBoard& board, int column, int row, int32_t colour);
// The sum of FlipRuns.
int CountFlips(const FlipBoard& board, int column, int row, int32_t colour);
// Turns every enclosed stone to `colour`; answers the cells turned.
std::vector<int> ApplyFlips(FlipBoard& board, int column, int row, int32_t colour);

class CMiniGame04 : public CMiniGame {
public:
    enum State : int32_t { kIdle = 0, kPlaying = 1, kOver = 2 };

    using CMiniGame::CMiniGame;

    // A left press on an empty cell that encloses something, on this client's turn while the
    // game runs, sends the move; the board changes when the server reports it.
    WndHandle OnMouse(WndHandle handle, int x, int y, int wheel, uint32_t mouseCode) override;
    WndHandle CreateWnd() override;
    void OnPacket(std::span<const uint8_t> message) override;
    // Pass (game04pass) and NewGame (initgame04).
    void Press(MiniGamePress press, WndHandle wnd, int position) override;

    void Pass();
    void InitGame();

    int32_t state() const { return state_; }
    int32_t turn() const { return turn_; }
    int32_t testColour() const { return testColour_; }
    const FlipBoard& board() const { return board_; }
    const FlipBoard& scratch() const { return scratch_; }
    // The handle of the picture on a cell (0: none).
    uint32_t PictureOn(int cell) const { return pictures_[size_t(cell)]; }

private:
    void OnPlayBegins(std::span<const uint8_t> message);
    void OnMove(std::span<const uint8_t> message);
    void OnMoveCheck(std::span<const uint8_t> message);
    void OnOver(std::span<const uint8_t> message);
    // A stone of a colour on a live cell with its picture (replacing the picture it had).
    void PutStone(int cell, int32_t colour);
    void SetStatus(const std::string& text) const;
    bool OwnTurn() const;

    int32_t state_ = kIdle;
    int32_t turn_ = 0;
    std::array<uint32_t, kFlipCells> pictures_{};
    FlipBoard board_{};
    int32_t testColour_ = 0;
    FlipBoard scratch_{};
};

std::unique_ptr<CMiniGame> MakeFlippingGame(CWndManagerEx* wnd, CStageProc* proc);

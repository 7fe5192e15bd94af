// Game kind 2: each player arranges the numbers 1 to 25 on a private 5 x 5 grid, then the players
// take turns calling numbers; a called number is marked on the grid, and complete rows, columns
// and diagonals get line markers. The server sends each player's counter and decides the end.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "client/progression/minigame/mini_game.h"

inline constexpr int kGridSide = 5, kGridCells = 25, kGridCellPixels = 38;

class CMiniGame02 : public CMiniGame {
public:
    enum State : int32_t { kIdle = 0, kArranging = 1, kPlaying = 2, kOver = 3 };

    using CMiniGame::CMiniGame;

    WndHandle OnMouse(WndHandle handle, int x, int y, int wheel, uint32_t mouseCode) override;
    WndHandle CreateWnd() override;
    void OnPacket(std::span<const uint8_t> message) override;
    int numberState() const override { return state_; }
    int numberCounter() const override { return next_; }
    void Press(MiniGamePress press, WndHandle wnd, int position) override;

    // The Lua functions of the arranging phase (each only in state 1) and the new round.
    void AutoSelectNum();
    void SetNumBack();
    void NumClearAll();
    void SendStart();
    void InitGame();

    int32_t state() const { return state_; }
    int32_t lastCalled() const { return lastCalled_; }
    uint32_t caller() const { return caller_; }
    const std::array<int32_t, kGridCells>& grid() const { return grid_; }
    bool Called(int number) const { return number >= 1 && number <= kGridCells && called_[size_t(number)]; }
    // The handle of the line marker on a cell (0: none).
    uint32_t LineMarker(int cell) const { return lineMarkers_[size_t(cell)]; }

private:
    void OnArranging();
    void OnCallingBegins(std::span<const uint8_t> message);
    void OnCalled(std::span<const uint8_t> message);
    void OnOver(std::span<const uint8_t> message);
    void PlaceNext(int cell);
    void Clear();
    void ArrangingPicture();
    void PlayingPicture();
    void SetStatus(const std::string& text) const;
    void MarkLines(int cell);
    bool CellCalled(int cell) const;

    int32_t state_ = kIdle;
    int32_t next_ = 1;
    int32_t lastCalled_ = 0;
    std::array<int32_t, kGridCells> grid_{};
    int32_t counters_[2] = {};
    uint32_t caller_ = 0;
    // By number 1 to 25 (entry 0 unused).
    std::array<uint32_t, kGridCells + 1> numberPictures_{};
    std::array<uint32_t, kGridCells> lineMarkers_{};
    std::array<uint8_t, kGridCells + 1> called_{};
};

std::unique_ptr<CMiniGame> MakeNumberGame(CWndManagerEx* wnd, CStageProc* proc);

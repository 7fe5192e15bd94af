// The mini-game framework's common base: one table game at a time, shown in its own window and
// owned by the stage proc, which makes it when the server starts a game and deletes it when the
// game ends or the world is left. The four games and the framework's messages come with the
// mini-game feature.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "client/ui/wnd/wnd_base.h"
#include "client/ui_logic/minigame/minigame_rows.h"

class CWndManagerEx;
class CStageProc;

// A player as the state message names it: the server's id and the name (37 bytes as received).
struct MiniGamePlayer {
    uint32_t id = 0;
    char name[33] = {};
};

// The window logic's rows reach the game as a UiMiniGame: its kind, its window and the presses
// of its window's buttons (which a game without them ignores).
class CMiniGame : public UiMiniGame {
public:
    CMiniGame(CWndManagerEx* wnd, CStageProc* proc) : wnd_(wnd), proc_(proc) {}
    // Destroys the game window when one was made.
    ~CMiniGame() override;

    int gameKind() const override { return kind_; }
    void SetGameWindow(WndHandle wnd) override { windowHandle = wnd; }
    void Press(MiniGamePress, WndHandle, int) override {}

    // Makes the game's window; answers its handle.
    virtual WndHandle CreateWnd() = 0;
    // A message 31 for the running game (its bytes from the id on).
    virtual void OnPacket(std::span<const uint8_t> message) = 0;

    CWndManagerEx* wndManager() const { return wnd_; }
    CStageProc* stageProc() const { return proc_; }

    WndHandle windowHandle = 0;
    // The id by which the server names this client's player.
    uint32_t ownId = 0;
    std::array<MiniGamePlayer, 4> players{};

private:
    friend std::unique_ptr<CMiniGame> MakeMiniGame(int kind, CWndManagerEx* wnd, CStageProc* proc);
    CWndManagerEx* wnd_;
    CStageProc* proc_;
    int kind_ = 0;
};

// The game kinds as data: kind 1 to 4, each made by the factory its game registers (the games
// themselves come with their features); a kind without one makes no game.
using MiniGameFactory = std::unique_ptr<CMiniGame> (*)(CWndManagerEx* wnd, CStageProc* proc);
inline constexpr int kMiniGameKinds = 4;
// Registers (or with null removes) the factory of a kind 1 to 4; false for any other kind.
bool RegisterMiniGameKind(int kind, MiniGameFactory factory);
// The game of a kind, null when the kind has no factory.
std::unique_ptr<CMiniGame> MakeMiniGame(int kind, CWndManagerEx* wnd, CStageProc* proc);
// The 37-byte player record of the state message: the id, then the name in 33 bytes (kept up
// to its zero byte, at most 32 bytes).
inline constexpr size_t kMiniGamePlayerRecord = 37;
MiniGamePlayer DecodeMiniGamePlayer(std::span<const uint8_t, kMiniGamePlayerRecord> record);

// The mini-game framework's common base: one table game at a time, shown in its own window and
// drawn by a sprite manager of its own, owned by the stage proc, which makes it when the server
// starts a game and deletes it when the game ends or the world is left. The games are kinds 1 to
// 4 of one factory table.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_base.h"
#include "client/ui_logic/minigame/minigame_rows.h"

class CWndManagerEx;
class CStageProc;
class CSpriteManager;

// A player as the state message names it: the server's id and the name (37 bytes as received).
struct MiniGamePlayer {
    uint32_t id = 0;
    char name[33] = {};
};

// A picture of the game as the sprite manager holds it: its OBJECT id and window-relative place.
struct MiniGamePicture {
    int32_t objectId = 0;
    int x = 0, y = 0;
    bool operator==(const MiniGamePicture&) const = default;
};

// The window logic's rows reach the game as a UiMiniGame: its kind, its window and the presses
// of its window's buttons (which a game without them ignores).
class CMiniGame : public UiMiniGame {
public:
    CMiniGame(CWndManagerEx* wnd, CStageProc* proc);
    // Destroys the game window when one was made, and the game's pictures with their manager.
    ~CMiniGame() override;

    int gameKind() const override { return kind_; }
    void SetGameWindow(WndHandle wnd) override { windowHandle = wnd; }
    void Press(MiniGamePress, WndHandle, int) override {}

    // Drawing and animation of the game's pictures (the hosting custom control's origin).
    void Draw(int x, int y) override;
    void Process() override;
    virtual void OnShow() {}
    // Makes the game's window; answers its handle.
    virtual WndHandle CreateWnd() = 0;
    // A message 31 for the running game (its bytes from the id on).
    virtual void OnPacket(std::span<const uint8_t> message) = 0;

    CWndManagerEx* wndManager() const { return wnd_; }
    CStageProc* stageProc() const { return proc_; }
    CSpriteManager& sprites() { return *sprites_; }

    // Every picture of the game in drawing order; DeletePictures removes them all (leaving the
    // game: the server ends it later).
    std::vector<MiniGamePicture> Pictures() const;
    void DeletePictures();

    WndHandle windowHandle = 0;
    // The id by which the server names this client's player.
    uint32_t ownId = 0;
    std::array<MiniGamePlayer, 4> players{};

protected:
    // Whether player record `index` (0 to 3) is this client's; any other index is nobody's.
    bool IsOwnRecord(int64_t index) const;
    // The game window made from a definition (null without a window manager or definition).
    WndHandle CreateGameWindow(int defId);
    // A control of the game window by definition id; null when it (or the window) is missing.
    CWndBase* Control(int defId) const;
    void SetControlIcon(int defId, int icon) const;
    void EnableControl(int defId, bool enable) const;
    void ShowControl(int defId, bool show) const;
    void SetControlText(int defId, const std::string& text) const;
    // A number display: the value in number format 522 (signed, two digits at least) unless
    // another format is given.
    void SetNumberDisplay(int defId, int32_t value, uint32_t format = 522) const;
    // A window definition made as a child of the game window; null when none was made.
    CWndBase* CreateChildWindow(int defId) const;
    // A picture from its OBJECT id at a window-relative place (drawing depth 4000); its handle,
    // 0 when the id is unknown.
    uint32_t CreatePicture(int32_t objectId, int x, int y);
    void DeletePicture(uint32_t handle);
    // A game request (message 16 with its sub-command): its length and the 32-bit values from +4.
    void SendGameRequest(int subCommand, int64_t length, std::span<const int32_t> values) const;

private:
    friend std::unique_ptr<CMiniGame> MakeMiniGame(int kind, CWndManagerEx* wnd, CStageProc* proc);
    CWndManagerEx* wnd_;
    CStageProc* proc_;
    std::unique_ptr<CSpriteManager> sprites_;
    int kind_ = 0;
};

// The game kinds as data: kind 1 to 4, each made by its row's factory; a kind without one makes
// no game.
using MiniGameFactory = std::unique_ptr<CMiniGame> (*)(CWndManagerEx* wnd, CStageProc* proc);
inline constexpr int kMiniGameKinds = 4;
// Replaces (or with null removes) the factory of a kind 1 to 4; false for any other kind.
bool RegisterMiniGameKind(int kind, MiniGameFactory factory);
// Puts every kind's own factory back.
void ResetMiniGameKinds();
// The game of a kind, null when the kind has no factory.
std::unique_ptr<CMiniGame> MakeMiniGame(int kind, CWndManagerEx* wnd, CStageProc* proc);
// The 37-byte player record of the state message: the id, then the name in 33 bytes (kept up
// to its zero byte, at most 32 bytes).
inline constexpr size_t kMiniGamePlayerRecord = 37;
MiniGamePlayer DecodeMiniGamePlayer(std::span<const uint8_t, kMiniGamePlayerRecord> record);

// The games' messages share the sub-command at +2.
inline constexpr size_t kMiniGameSubCommandAt = 2;

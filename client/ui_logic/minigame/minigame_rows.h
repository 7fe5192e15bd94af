// The mini-game windows' rows of "game": the running table game as the window logic reaches it
// (UiMiniGame, registered by the game's owner through UiMiniGameServices), the rows that forward
// a window's button presses to the game of their kind, the give-up and surrender commands, and
// the script reference by which a game window's custom control hosts the game.
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_handle.h"

// A press of a game window's button, as the game of its kind takes it.
enum class MiniGamePress : uint8_t {
    TakeBackNumber,     // the number game: the last placed number comes off the grid
    ClearNumbers,       // the number game: the grid is emptied
    AutoSelectNumbers,  // the number game: the grid is filled at random
    SendNumbers,        // the number game: the arranged grid goes to the server
    NewGame,            // a new round of the game
    SelectCard,         // the card game: the card at a position of a window
    ConfirmSelection,   // the card game: the selected cards are played
    Pass,               // the card and the flipping-stones games
};

// The number game's grid holds 25 numbers; its counter is the next number to place, 26 when the
// grid is complete.
inline constexpr int kNumberGameNumbers = 25;

// The running game, which a game window's custom control hosts (window.seticustom). Its owner
// keeps it alive while the game runs; the destructor revokes the script references issued for
// it, so a number a script kept names nothing once the game has ended.
class UiMiniGame : public IWndCustom {
public:
    ~UiMiniGame() override;
    // 1 to 4.
    virtual int gameKind() const = 0;
    virtual void SetGameWindow(WndHandle wnd) = 0;
    // The number game: its state (1 while numbers may be placed) and counter (1 to 26).
    virtual int numberState() const { return 0; }
    virtual int numberCounter() const { return 0; }
    // A press the game's own rows checked (kind, state, counter): the game carries it out.
    virtual void Press(MiniGamePress press, WndHandle wnd, int position) = 0;
};

class UiMiniGameServices {
public:
    virtual ~UiMiniGameServices() = default;
    // The running game; null while none runs.
    virtual UiMiniGame* RunningMiniGame() = 0;
};

namespace minigame_rows {

// Game command sub-commands of the window rows (out-id 16, 4 bytes).
inline constexpr int kGiveUpStones = 21;
inline constexpr int kSurrenderFlipping = 34;

// game.getminigame(): a script reference (below 2^31) to the running game, 0 while none runs.
int32_t GetMiniGame();
// game.setminigamewnd(handle [, game]): the running game remembers its window; a game number
// given that does not name the running game changes nothing.
void SetMiniGameWnd(LuaNum handle, LuaOpt<LuaNum> game);
// game.giveup01(), game.game04surrender(): game commands 21 and 34.
void GiveUpStones();
void SurrenderFlipping();

// The forwarding rows, each one line over the forwarding table: nothing without a running game
// of the row's kind or outside the state and counter the row needs.
void SetNumBack();
void NumClearAll();
void AutoSelectNum();
void SendStart();
void InitNumberGame();
void SelectCard03(LuaNum handle, LuaInt position);
void SelectOk03();
void Pass03();
void Pass04();
void InitGame04();

}  // namespace minigame_rows

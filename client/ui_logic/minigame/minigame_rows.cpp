// The mini-game windows' rows of "game" (minigame_rows.h).
#include "client/ui_logic/minigame/minigame_rows.h"

#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"

UiMiniGame::~UiMiniGame() { GetScriptRefs().RevokeObject(static_cast<IWndCustom*>(this)); }

namespace minigame_rows {
namespace {

UiMiniGame* Running() {
    UiMiniGameServices* services = GetUiService<UiMiniGameServices>();
    return services ? services->RunningMiniGame() : nullptr;
}

// What a forwarding row needs of the game besides its kind.
enum class Needs : uint8_t {
    Nothing,
    Arranging,         // the number game in state 1 with its counter in range
    PlacedNumber,      // ... and at least one number placed (a number 1 to 25 to take back)
    CompleteGrid,      // ... and all 25 numbers placed
};

struct ForwardRow {
    int kind;
    MiniGamePress press;
    Needs needs;
};

bool Allowed(const UiMiniGame& game, Needs needs) {
    if (needs == Needs::Nothing) return true;
    const int counter = game.numberCounter();
    // The counter indexes the game's 25 numbers: one out of its range is refused here.
    if (game.numberState() != 1 || counter < 1 || counter > kNumberGameNumbers + 1) return false;
    switch (needs) {
        case Needs::PlacedNumber: return counter > 1;
        case Needs::CompleteGrid: return counter == kNumberGameNumbers + 1;
        default: return true;
    }
}

void Forward(const ForwardRow& row, WndHandle wnd = 0, int position = 0) {
    UiMiniGame* game = Running();
    if (!CurrentStageProc || !game || game->gameKind() != row.kind || !Allowed(*game, row.needs)) return;
    game->Press(row.press, wnd, position);
}

constexpr int kStonesGame = 1, kNumberGame = 2, kCardGame = 3, kFlippingGame = 4;

void SendGameCommand(int subCommand) {
    if (!CurrentStageProc) return;
    RequestWriter request = RequestWriter::GameCommand(subCommand, 4, true);
    SendRequest(request);
}

}  // namespace

namespace {
// The reference names the game as the custom content it is (the form window.seticustom resolves).
IWndCustom* AsContent(UiMiniGame* game) { return game; }
}  // namespace

int32_t GetMiniGame() {
    UiMiniGame* game = Running();
    if (!CurrentStageProc || !game) return 0;
    return int32_t(GetScriptRefs().Issue(AsContent(game), ScriptRefKind::MiniGame, ScriptRefLife::Owned));
}

void SetMiniGameWnd(LuaNum handle, LuaOpt<LuaNum> given) {
    UiMiniGame* game = Running();
    if (!CurrentStageProc || !game) return;
    if (given.value.value != 0 &&
        GetScriptRefs().Resolve<IWndCustom>(given.value.value, ScriptRefKind::MiniGame) != AsContent(game))
        return;
    game->SetGameWindow(WndHandle(handle.value));
}

void GiveUpStones() { SendGameCommand(kGiveUpStones); }
void SurrenderFlipping() { SendGameCommand(kSurrenderFlipping); }

void SetNumBack() { Forward({kNumberGame, MiniGamePress::TakeBackNumber, Needs::PlacedNumber}); }
void NumClearAll() { Forward({kNumberGame, MiniGamePress::ClearNumbers, Needs::Arranging}); }
void AutoSelectNum() { Forward({kNumberGame, MiniGamePress::AutoSelectNumbers, Needs::Arranging}); }
void SendStart() { Forward({kNumberGame, MiniGamePress::SendNumbers, Needs::CompleteGrid}); }
void InitNumberGame() { Forward({kNumberGame, MiniGamePress::NewGame, Needs::Nothing}); }
void SelectCard03(LuaNum handle, LuaInt position) {
    Forward({kCardGame, MiniGamePress::SelectCard, Needs::Nothing}, WndHandle(handle.value), position.value);
}
void SelectOk03() { Forward({kCardGame, MiniGamePress::ConfirmSelection, Needs::Nothing}); }
void Pass03() { Forward({kCardGame, MiniGamePress::Pass, Needs::Nothing}); }
void Pass04() { Forward({kFlippingGame, MiniGamePress::Pass, Needs::Nothing}); }
void InitGame04() { Forward({kFlippingGame, MiniGamePress::NewGame, Needs::Nothing}); }

}  // namespace minigame_rows

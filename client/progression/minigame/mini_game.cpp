// The mini-game framework's common base.
#include "client/progression/minigame/mini_game.h"

#include "client/ui/wnd/wnd_manager.h"

CMiniGame::~CMiniGame() {
    if (wnd_ && windowHandle) wnd_->DestroyWnd(windowHandle);
}

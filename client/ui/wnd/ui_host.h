// What the toolkit reads from the game window, through one narrow interface that the program
// registers at start-up (the toolkit never includes the program's headers), made from the
// UI_HOST_OP rows of game_service_ops.def. Nothing registered answers 0 and false.
#pragma once
#include <cstdint>

#include "engine/core/seam_list.h"

class UiHost {
public:
    virtual ~UiHost() = default;
#define UI_HOST_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_HOST_OP
};

void SetUiHost(UiHost* host);
UiHost* GetUiHost();  // null while nothing is registered
uint32_t UiLogicTickCount();
bool UiDebugEnabled();
bool UiShadowSwitch();

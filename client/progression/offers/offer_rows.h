// The "game" rows of the activity board and the time-limited offer window, supplied through the
// row registry.
#pragma once

// Registers game.initActBoardListBtn, game.onClickActBoardListBtn, game.openActBoardTypeWnd,
// game.updateABLoginRawardData, game.updateABOnlineRawardData, game.toggleActBoardHideToday
// (the check box's handle), game.TimeLimitBuyOpenWndInitData, game.TimeLimitBuyOnClickListBtn
// and game.TimeLimitBuyDoBuy, each doing nothing without a stage proc.
void RegisterOfferRows();

// The "game" rows of the display switches (the world map's names, the stage map's page, the
// paper doll, shadows, the render flag), interface settings, the cursor position kept for a
// while, the rows that forward to the stage and the feature records, and the rows that are
// registered but do nothing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "client/ui/lua/lua_bind.h"

// What these rows keep beside the stage proc: the stage's render flag, the remembered cursor
// position and the own tower that the pick-up request names (0: none).
struct DisplayState {
    bool stageRender = true;
    bool mousePosStored = false;
    int storedMouseX = 0, storedMouseY = 0;
    uint32_t pickupTowerId = 0;
};
DisplayState& GetDisplayState();

namespace display_rows {

// The ids of the windows and texts these rows use.
constexpr int kTradeKindControl = 3524, kTradeKindFirstText = 231;
constexpr int kTradePriceControl = 3527, kTradePriceFirstText = 271;
constexpr int kCommandNotifyKind = 5, kCommandNotifyControl = 50005;
constexpr int kStageMapPages = 7;
// The revival text: text 1884 while the own character is in state 1898, else text 584 with the
// name of the stage it returns to.
constexpr int kRebornHereState = 1898, kRebornHereText = 1884, kRebornAtStageText = 584;

void OpenMap(LuaInt which, LuaNum handle);
void AdTradeSelectChange(LuaInt index, LuaNum handle, LuaInt controlId);
std::string GetRebornString();
void PlayNpcVoiceRow(LuaInt kind);
void ShowMapName(LuaInt v);
void ShowGuildName(LuaInt v);
void ShowPlaceName(LuaInt v);
bool IsShowMapName();
bool IsShowGuildName();
bool IsShowPlaceName();
void SetStageRender(LuaInt v);
void SetShowShadow(LuaInt v);
void SetStageMapPage(LuaNum page);
void InitStageMapPopListData();
void SetGameTime();
void PlayStageMusic();
void LoadTheme(LuaInt theme);
uint32_t GetMapId();
const char* GetPlayerName();
void ShowAllInfo(bool flag);
void NoEqCrown(bool flag);
void DollSwitch(LuaInt n);
void DollHeadSwitch(LuaInt flag);
void StoreMousePos();
void RestoreMousePos();
void ViewOtherPlayerEquip(LuaNum characterId);
void SaveSetting();
void ChangeFontSize(bool large);
void SetCommandNotify(LuaInt kind, LuaInt value);
void PickupTower();
void OpenActivityUrlRow(LuaInt id);
void OpenRewardConditions();
void SerialRedeem(std::string_view code);
// game.TopUp: the top-up page of the store (nothing without the social records).
void TopUp();
// game.gettipshow: nothing read; the answer is the top.
LuaTop TipShowTop();
// The rows registered for scripts that call them but that do nothing: read nothing, push nothing.
void Nothing();

}  // namespace display_rows

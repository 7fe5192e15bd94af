// The display, interface-setting and forwarding rows of the "game" library.
#include "client/ui_logic/display/display_rows.h"

#include <string>

#include "client/app/gameWnd.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/net/world_requests.h"
#include "client/stage/stage_music.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/display/activity_link.h"
#include "client/ui_logic/display/bubble_size.h"
#include "client/world/chars/char_object.h"
#include "client/world/maps/stage_map.h"
#include "platform/input/dxinput.h"

// Lets Lua scripts read and change display settings and start stage actions through small
// functions. They reach their target through the current stage proc, the game window, the window
// manager or a UI service, and do nothing or return an empty value when it is missing. What must
// last between calls without belonging to the stage, such as the stored cursor position, lives in
// the single DisplayState returned here, which is created on first use.
DisplayState& GetDisplayState() {
    static DisplayState state;
    return state;
}

namespace display_rows {

namespace {

// Null without a stage proc as well as without a map, so the rows below test only the result.
CStageMap* StageMap() { return CurrentStageProc ? CurrentStageProc->stageMap.get() : nullptr; }

// A handle of 0 counts as no window and gives null without a search.
CWndBase* ChildOf(WndHandle window, int id) {
    CWndManagerEx* manager = GetLuaWindowManager();
    return manager && window ? manager->FindChild(window, id) : nullptr;
}

}  // namespace

// 1: the stage map's page field is cleared before it shows in the window; 0 shows the map with
// the page it had (its world pages are the world map).
void OpenMap(LuaInt which, LuaNum handle) {
    CStageMap* map = StageMap();
    // Values other than 0 and 1 leave both the map and the window as they are.
    if (!map || (which != 0 && which != 1)) return;
    if (which == 1) map->page = 0;
    map->Attach(handle.value);
}

// Shows the chosen list entry in its control and keeps the index there. Texts are numbered in a
// row from the first one of each list, so index 2 shows text 233 in control 3524 and text 273 in
// control 3527.
void AdTradeSelectChange(LuaInt index, LuaNum handle, LuaInt controlId) {
    int firstText = 0;
    if (controlId == kTradeKindControl) firstText = kTradeKindFirstText;
    else if (controlId == kTradePriceControl) firstText = kTradePriceFirstText;
    else return;
    CWndBase* control = ChildOf(handle.value, controlId);
    if (!control) return;
    if (auto* field = dynamic_cast<CWndStatic*>(control)) {
        const char* text = GetMsgString(firstText + index.value);
        field->SetText(text ? text : "");
    }
    // The index is stored even when the control is not a text field, and it replaces the control's
    // former value.
    control->appdata = static_cast<uint32_t>(index.value);
}

std::string GetRebornString() {
    if (!CurrentStageProc) return "";
    const auto* own = dynamic_cast<const CCharObject*>(CurrentStageProc->OwnCharacter());
    // The state is tested first, so it wins over any return stage.
    if (own && own->HasBuff(kRebornHereState)) {
        const char* text = GetMsgString(kRebornHereText);
        return text ? text : "";
    }
    // A return stage without a record gives an empty text, while a record without a name still
    // gives the sentence, with an empty name in it.
    const StageDefine* stage = datas::GetStageData(static_cast<int>(CurrentStageProc->Events().returnStage));
    if (!stage) return "";
    return MsgStringF(kRebornAtStageText, stage->name ? stage->name : "");
}

void PlayNpcVoiceRow(LuaInt kind) {
    if (CurrentStageProc) PlayNpcVoice(kind.value);
}

// The world pages of the stage map are the world map: their place names, owners (guilds) and
// the stage page's place labels.
void ShowMapName(LuaInt v) {
    if (CStageMap* map = StageMap()) map->worldNames = v == 1;
}
// Only 1 switches the names on; any other number switches them off.
void ShowGuildName(LuaInt v) {
    if (CStageMap* map = StageMap()) map->worldOwners = v == 1;
}
void ShowPlaceName(LuaInt v) {
    if (CStageMap* map = StageMap()) map->stageLabels = v == 1;
}
bool IsShowMapName() { return StageMap() && StageMap()->worldNames; }
bool IsShowGuildName() { return StageMap() && StageMap()->worldOwners; }
bool IsShowPlaceName() { return StageMap() && StageMap()->stageLabels; }

void SetStageRender(LuaInt v) { GetDisplayState().stageRender = v == 1; }

// The game window keeps the opposite sense, so 0 sets the off flag to 1. Any other number shows
// shadows, unlike the switches that react only to 1.
void SetShowShadow(LuaInt v) {
    if (CGameWnd* game = GetGameWnd()) game->shadowOff_ = v == 0 ? 1 : 0;
}

void SetStageMapPage(LuaNum page) {
    CStageMap* map = StageMap();
    // Pages run from 0 to 6. The comparison is unsigned, so this one test covers the whole range,
    // and a page outside it keeps the current one.
    if (!map || page.value >= static_cast<uint32_t>(kStageMapPages)) return;
    map->page = static_cast<int>(page.value);
    // Has to follow the assignment, because the title is updated from the map's own state and not
    // from an argument.
    map->UpdatePageTitle();
}

void InitStageMapPopListData() {
    if (CStageMap* map = StageMap()) map->FillPageList();
}

void SetGameTime() {
    if (CurrentStageProc) CurrentStageProc->Map().SetDayHour(-1, false);
}

void PlayStageMusic() {
    if (CurrentStageProc) CurrentStageProc->PlayAreaMusic(1, 1, nullptr);
}

void LoadTheme(LuaInt theme) {
    if (CurrentStageProc) CurrentStageProc->ApplyTheme(theme.value);
}

uint32_t GetMapId() { return CurrentStageProc ? CurrentStageProc->currentMapId : 0; }

// Returns a pointer to the character's own name, not a copy, so it should be read at once and not
// kept.
const char* GetPlayerName() {
    return CurrentStageProc && CurrentStageProc->OwnCharacter() ? CurrentStageProc->Character().Own().name : "";
}

void ShowAllInfo(bool flag) {
    if (CurrentStageProc) CurrentStageProc->Objects().ShowAllInfo(flag);
}

void NoEqCrown(bool flag) {
    if (CurrentStageProc) CurrentStageProc->Objects().NoEqCrown(!flag);
}

void DollSwitch(LuaInt n) {
    if (CurrentStageProc) CurrentStageProc->SetDollSwitch(n.value);
}

void DollHeadSwitch(LuaInt flag) {
    if (CurrentStageProc) CurrentStageProc->SetDollHeadSwitch(flag.value);
}

// A second store before a restore overwrites the first position; positions are not stacked.
void StoreMousePos() {
    DisplayState& state = GetDisplayState();
    GetMousePos(&state.storedMouseX, &state.storedMouseY);
    state.mousePosStored = true;
}

// Once: a second call without a new store leaves the cursor where it is.
void RestoreMousePos() {
    DisplayState& state = GetDisplayState();
    if (!state.mousePosStored) return;
    state.mousePosStored = false;
    SetMousePos(state.storedMouseX, state.storedMouseY);
}

void ViewOtherPlayerEquip(LuaNum characterId) {
    if (CurrentStageProc) SendViewOtherPlayerEquip(characterId.value);
}

void SaveSetting() {
    if (CGameWnd* game = GetGameWnd()) game->SaveSettings();
}

void ChangeFontSize(bool large) {
    if (CurrentStageProc) ChangeBubbleSize(*CurrentStageProc, large);
}

void SetCommandNotify(LuaInt kind, LuaInt value) {
    // This row can only hide the notify control, and only for kind 5 with value 0; other pairs are
    // ignored.
    if (kind != kCommandNotifyKind || value != 0) return;
    CWndBase* control = ChildOf(GetLua().GetGlobalNumber("WND_COMMAND"), kCommandNotifyControl);
    if (control && control->visible) control->Show(false);
}

// The tower id is kept after sending, so a further call sends the request again.
void PickupTower() {
    const uint32_t tower = GetDisplayState().pickupTowerId;
    if (CurrentStageProc && tower != 0) SendPickupTowerRequest(tower);
}

// The result is dropped, so a script does not learn whether a page was opened.
void OpenActivityUrlRow(LuaInt id) { OpenActivityLink(id.value); }

void OpenRewardConditions() {
    if (UiProgressionServices* progression = GetUiService<UiProgressionServices>()) progression->OpenRewardConditions();
}

void SerialRedeem(std::string_view code) {
    if (code.empty()) return;
    // A string view need not end in a null, so the code is copied into a string, which lives until
    // the call returns.
    if (UiSocialServices* social = GetUiService<UiSocialServices>()) social->RedeemGiftCode(std::string(code).c_str());
}

// The program is never started by Steam here, so the top-up always goes through the member-site
// token's page.
void TopUp() {
    if (UiSocialServices* social = GetUiService<UiSocialServices>()) social->RequestTopUpPage();
}

LuaTop TipShowTop() { return {}; }

void Nothing() {}

}  // namespace display_rows

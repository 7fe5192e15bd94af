// The window side of the stage proc.
#include "client/ui_logic/stage/stage_window_ui.h"

#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui_logic/friends/friend_windows.h"
#include "client/ui_logic/lua/game_library.h"

namespace {

// The test stage's tool windows; the console line (61) sits centred, its top 28 pixels above
// the bottom of the screen.
constexpr int kTestWindows[] = {1, 20, 30, 61};
constexpr int kTestConsoleWindow = 61;
constexpr int kTestConsoleRise = 28;
// The chat-room strip of WND_CHATROOM and the text of a room's own window.
constexpr int kChatRoomStrip = 1237;
constexpr int kChatRoomText = 2913;
constexpr int kSystemLineKind = 7;
constexpr int kExchangeSearchEdit = 27706, kExchangeScrollBar = 27705;

CWndBase* WindowOfGlobal(const char* name) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager || !name) return nullptr;
    const uint32_t handle = GetLua().GetGlobalNumber(name);
    return handle ? manager->GetWnd(handle) : nullptr;
}

void SetGlobalNil(const char* name) { GetLua().SetGlobalNil(name); }

CWndBase* ChildOf(CWndBase* wnd, int defId) {
    CWndManagerEx* manager = GetLuaWindowManager();
    return wnd && manager ? manager->FindChild(wnd->handle, defId) : nullptr;
}

// The own character's name; null while the own character is not in the world.
const char* OwnName() {
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter()) return nullptr;
    return CurrentStageProc->Character().Own().name;
}

}  // namespace

void StageWindowUi::RegisterGameLibraries() { ::RegisterGameLibraries(); }

void StageWindowUi::ReleaseStageWindows() {
    GetScriptRefs().RevokeObject(&dragRecord);
    if (CWndManagerEx* manager = GetLuaWindowManager())
        if (manager->drag.data == &dragRecord) manager->drag.data = nullptr;
    dragRecord = {};
}

void StageWindowUi::StartDrag(CWndManagerEx::DragState& slot, const DragRecord& words) {
    dragRecord = words;
    slot.data = &dragRecord;
}

void StageWindowUi::AttachWndHandler() {
    wndHandler_.Clear();
    chat_.ResetFilters();
    chat_.currentWindow = ChatOutput::kNoCurrentWindow;
}

void StageWindowUi::BindWindowEvents() {
    CLua& lua = GetLua();
    // The scripts receive the table as a notify reference, never as an address.
    const uint32_t notify =
        GetScriptRefs().Issue(static_cast<IWndNotify*>(&wndHandler_), ScriptRefKind::NotifyObject, ScriptRefLife::Owned);
    lua.CallFunctionObject("CreateMainWnd", notify);
    lua.CallFunction("CreateTuitionWnd");
    tuitionWnd = lua.GetGlobalNumber("WND_TUTIONWINDOW");
    lua.CallFunction("TuitionResetTips");
    charInfoWnd = lua.GetGlobalNumber("WND_CHAR_INFO");
    // The bound members (tooltips, commands, inputs) come with their windows.
    wndHandler_.bound = true;
}

void StageWindowUi::StartTestStage() {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager) return;
    for (int id : kTestWindows) {
        if (!manager->Definitions().count(id)) continue;
        CWndBase* wnd = manager->CreateWnd(id, 0, 0, &testWndHandler_);
        if (wnd && id == kTestConsoleWindow)
            wnd->MoveTo((WndScreenSize(true) - wnd->Width()) / 2, WndScreenSize(false) - kTestConsoleRise);
    }
}

void StageWindowUi::AddSystemMessage(const char* text, int kind, int value, void* extra) {
    if (!chat_.AddSystemMessage(text, kind, value != 0, extra != nullptr)) KeepSystemMessage(text, kind);
}

void StageWindowUi::ShowSystemTextById(int textId) {
    const char* text = GetMsgString(textId);
    AddSystemMessage(text ? text : "", kSystemLineKind);
}

void StageWindowUi::AddChatLine(const char* text, int channel, const char* speaker, bool unfiltered) {
    chat_.AddChatLine(text, channel, speaker, unfiltered, OwnName());
}

void StageWindowUi::AddWhisperLine(const char* text, const char* speaker, const char* receiver, bool marked) {
    chat_.AddWhisperLine(text, speaker, receiver, marked, OwnName(),
                         CurrentStageProc ? &CurrentStageProc->lastWhisperPartner : nullptr);
}

void StageWindowUi::AddChatNoticeLine(const char* name, int formatText, const char* text) {
    chat_.AddChatNoticeLine(name, formatText, text, OwnName());
}

void StageWindowUi::AddChatRoomLine(const char* text) {
    if (auto* strip = dynamic_cast<CWndMultiStatic*>(ChildOf(WindowOfGlobal("WND_CHATROOM"), kChatRoomStrip)))
        strip->AddLine(text ? text : "", 0, WndLineData{}, 0);
}

void StageWindowUi::AddChatRoomText(const char* text, uint32_t room) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager || !CurrentStageProc) return;
    const uint32_t handle = CurrentStageProc->social().FindChatRoomWnd(room);
    CWndBase* wnd = handle ? manager->GetWnd(handle) : nullptr;
    if (auto* lines = dynamic_cast<CWndMultiStatic*>(ChildOf(wnd, kChatRoomText)))
        lines->AddLine(text ? text : "", 0, WndLineData{}, 0);
}

CSprite* StageWindowUi::GetMainPlayer() { return CurrentStageProc ? CurrentStageProc->OwnCharacter() : nullptr; }

CWndBase* StageWindowUi::GetExchangeSearchEdit() { return ChildOf(WindowOfGlobal("WND_EXCHANGE"), kExchangeSearchEdit); }

CWndBase* StageWindowUi::GetExchangeScrollBar() { return ChildOf(WindowOfGlobal("WND_EXCHANGE"), kExchangeScrollBar); }

bool StageWindowUi::SetChatFilter(int tab, int channelMask, int mode) { return chat_.SetStoredFilter(tab, channelMask, mode); }

void StageWindowUi::HideWndIfShown(const char* luaName) {
    CWndBase* wnd = WindowOfGlobal(luaName);
    if (wnd && wnd->visible) wnd->Show(false);
}

bool StageWindowUi::DestroyWndByName(const char* luaName) {
    CWndBase* wnd = WindowOfGlobal(luaName);
    if (!wnd) return false;
    GetLuaWindowManager()->DestroyWnd(wnd->handle);
    SetGlobalNil(luaName);
    return true;
}

void StageWindowUi::DestroyWndById(int id) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager) return;
    if (CWndBase* wnd = manager->FindChild(0, id)) manager->DestroyWnd(wnd->handle);
}

void StageWindowUi::CallWndFunction(const char* function) {
    if (function && *function) GetLua().CallFunction(function);
}

bool StageWindowUi::CreateWndWithHandler(int defId) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager || !manager->Definitions().count(defId)) return false;
    return manager->CreateWnd(defId, 0, 0, &wndHandler_) != nullptr;
}

StageWindowUi& GetStageWindowUi() {
    static StageWindowUi ui;
    return ui;
}

void RegisterUiLogicLinks() {
    RegisterStageUi(&GetStageWindowUi());
    SetUiWindowLogic(&GetStageWindowUi());
}

void StageWindowUi::BuildFriendStatusTree() {
    if (CWndManagerEx* manager = GetLuaWindowManager(); manager && CurrentStageProc)
        friend_windows::BuildFriendTree(*CurrentStageProc, *manager, false);
}

void StageWindowUi::BuildFriendGroupTree() {
    if (CWndManagerEx* manager = GetLuaWindowManager(); manager && CurrentStageProc)
        friend_windows::BuildFriendTree(*CurrentStageProc, *manager, true);
}

void StageWindowUi::RefreshNameLists(unsigned friendWnd) {
    if (CWndManagerEx* manager = GetLuaWindowManager(); manager && CurrentStageProc)
        friend_windows::RefreshNameLists(*CurrentStageProc, *manager, friendWnd);
}

// The window side of the stage proc.
#include "client/ui_logic/stage/stage_window_ui.h"

#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/lua/game_library.h"

namespace {

// The test stage's tool windows; the console line (61) sits centred, its top 28 pixels above
// the bottom of the screen.
constexpr int kTestWindows[] = {1, 20, 30, 61};
constexpr int kTestConsoleWindow = 61;
constexpr int kTestConsoleRise = 28;

CWndBase* WindowOfGlobal(const char* name) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager || !name) return nullptr;
    const uint32_t handle = GetLua().GetGlobalNumber(name);
    return handle ? manager->GetWnd(handle) : nullptr;
}

void SetGlobalNil(const char* name) { GetLua().SetGlobalNil(name); }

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
    if (!chat_.AddSystemMessage(text, kind, value != 0)) KeepSystemMessage(text, kind);
}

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

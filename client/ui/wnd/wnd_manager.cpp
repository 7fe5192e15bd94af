// The least window manager: the shell's fields, no windows yet, a recorded message box.
#include "client/ui/wnd/wnd_manager.h"

#include <cstdio>

#include "client/ui/lua/lua_obj.h"
#include "engine/util/client_utils.h"

MsgBoxLayoutIds& GetMsgBoxLayoutIds() {
    static MsgBoxLayoutIds ids;
    return ids;
}

void SetMsgBoxLayoutIds(int box, int text, int buttonA1, int buttonA2, int buttonB1, int buttonB2) {
    GetMsgBoxLayoutIds() = {box, text, buttonA1, buttonA2, buttonB1, buttonB2};
}

CWndManager::~CWndManager() = default;

bool CWndManager::Init() {
    initialised = true;
    return true;
}

CWndBase* CWndManager::CreateWnd(int, uint32_t, uint32_t, IWndNotify*, int) {
    TraceRecord("CreateWnd:LoadWindowRes");
    return nullptr;
}

void CWndManager::DestroyWnd(uint32_t) {}
void CWndManager::DestroyAllWindows() {}
CWndBase* CWndManager::FindChild(uint32_t, int) { return nullptr; }
const ColorSet* CWndManager::GetColorSet(int) { return nullptr; }

void CWndManager::ReloadScripts() {
    if (DeferWhileLuaRuns([this] { ReloadScripts(); })) return;  // not under a running call
    DestroyWindowLua();
    InitWindowLua(GetLuaWindowManager());
}

bool CWndManager::LoadWindowResource(const char*, int) { return false; }
bool CWndManager::ReloadWindowText(const char*, int) { return false; }

void CWndManager::MessageBox(const char* text, int buttonKind, int userValue, int userValue2, IMBNotify* notify) {
    int count = messageBox_.count + 1;
    messageBox_ = {true, text ? text : "", buttonKind, userValue, userValue2, notify, count};
    std::fprintf(stderr, "%s\n", messageBox_.text.c_str());
}

void CWndManager::AnswerMessageBox(int result) {
    if (!messageBox_.open) return;
    messageBox_.open = false;
    if (messageBox_.notify) messageBox_.notify->OnMsgBoxResult(result, messageBox_.userValue, messageBox_.userValue2);
}

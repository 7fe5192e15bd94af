// The login connection, the login request choice, the copy of a login result and the texts the
// login procs show.
#include "client/app/procs/login_connection.h"

#include <cstring>

#include "client/app/gameWnd.h"
#include "client/app/shell_links.h"
#include "client/data/message/param_message.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"
#include "platform/net/net.h"

// Opens the login connection, sends one login request on it and gives the login procs shared
// helpers for texts, windows and lists. Open sets connectCounter to 0 and SendLoginOnce acts only
// at 1, so the counter has to be advanced between the two. Both work on the one LoginState from
// GetLoginState, which holds the handle and the account data. A remembered login is preferred to a
// web login, and that to account and password. The window helpers look their control up by root
// and definition id at each call and leave things alone when it is missing.
LoginRequestKind ChooseLoginRequest(const LoginState& state, bool allowCode) {
    if (state.remembered) return LoginRequestKind::Token;
    if (allowCode && state.webLogin) return LoginRequestKind::Code;
    return LoginRequestKind::Account;
}

int CLoginConnection::Open(INetCallback* handler) {
    LoginState& state = GetLoginState();
    connectCounter = 0;
    // The earlier connection is closed first, since its handle is about to be overwritten and
    // could not be closed later.
    if (state.connection > 0) NetClose(state.connection);
    state.connection = NetConnect(state.loginEndpoint.address, state.loginEndpoint.port, handler);
    // A failed connect is stored as 0, so the state never keeps a negative handle and callers can
    // test for > 0.
    if (state.connection < 0) state.connection = 0;
    if (state.connection > 0) {
        NetSetSendCipher(state.connection, kLoginSendCipher);
        NetSetRecvCipher(state.connection, kLoginRecvCipher);
        // Has to follow the two cipher calls, because it sets both directions back to 0.
        if (state.ciphersOff) ApplyCipherOff(state.connection);
    }
    return state.connection;
}

LoginRequestKind CLoginConnection::SendLoginOnce(bool allowCode) {
    LoginState& state = GetLoginState();
    // Holds the request back until something has been received on the connection. Moving the
    // counter on to 2 then makes repeated calls return None, so one Open leads to at most one
    // request unless the counter is set back.
    if (connectCounter != 1 || state.connection <= 0 || !NetHasReceived(state.connection))
        return LoginRequestKind::None;
    connectCounter = 2;
    const LoginCommon& common = GetLoginCommon();
    const LoginRequestKind kind = ChooseLoginRequest(state, allowCode);
    switch (kind) {
        case LoginRequestKind::Token: SendTokenLogin(state.connection, common, state.account, state.token); break;
        case LoginRequestKind::Code:
            SendCodeLogin(state.connection, common, state.account, state.verificationCode);
            break;
        // ChooseLoginRequest returns only Token, Code or Account, so this branch is the account
        // login.
        default: SendAccountLogin(state.connection, common, state.account, state.password); break;
    }
    return kind;
}

void ApplyCipherOff(int handle) {
    NetSetSendCipher(handle, 0);
    NetSetRecvCipher(handle, 0);
}

// Returns a reference to one static object that each call refreshes, so a caller that keeps the
// reference sees later changes.
const LoginCommon& GetLoginCommon() {
    static LoginCommon common;
    static bool gathered = false;
    // The device data is gathered on the first call and then reused for the life of the process.
    if (!gathered) {
        GatherLoginDeviceData(common);
        gathered = true;
    }
    // Language, Steam and the identity digest may change between logins; read them each time.
    const ClientIdentityDigest digest = ShellGetClientIdentityDigest(nullptr);
    std::memcpy(common.identityDigest, digest.data(), sizeof common.identityDigest);
    common.language = static_cast<uint32_t>(GetLanguageIndex());
    common.steamFlag = IsSteamLaunch() ? 1 : 0;
    return common;
}

// Without full, the channel and the second names already in state are kept; everything before that
// check is overwritten either way.
void CopyLoginResult(const LoginResultMessage& result, LoginState& state, bool full) {
    state.accountBlock = result.account;
    state.secondPassword = result.hasSecondPassword != 0;
    state.usableSlots = static_cast<int>(result.usableSlots);
    FillCharSlotInfo(result, state.slotInfo, [](const uint32_t skills[9]) {
        int32_t s[9];
        for (int i = 0; i < 9; ++i) s[i] = static_cast<int32_t>(skills[i]);
        const char* title = datas::GetClassValueBySkills(0, s);
        return std::string(title ? title : "");
    });
    if (!full) return;
    state.channel = 0;
    for (int i = 0; i < 3; ++i) CopyCharsN(state.secondNames[i], result.secondNames[i], 32);
}

// The upper bounds are inclusive: a load of 50 gives 2695, 51 gives 2696, 99 gives 2697 and 100
// gives 2698.
int ChannelLoadPicture(uint32_t load) {
    if (load <= 50) return 2695;
    if (load <= 80) return 2696;
    if (load <= 99) return 2697;
    return 2698;
}

// Each channel gets a text, but a picture only if the server reported its load. With 4 channels
// and 2 loads there are 4 texts and 2 pictures; the gap is always at the end, so equal indexes
// still mean the same channel. An unknown server leaves both lists empty.
void BuildChannelRows(int serverId, uint32_t count, const std::vector<uint32_t>& loads,
                      std::vector<std::string>& texts, std::vector<int>& pictures) {
    texts.clear();
    pictures.clear();
    const ServerInfo* server = FindLoginServer(serverId);
    const int channels = server ? server->subset : 0;
    for (int i = 0; i < channels; ++i) {
        // Each channel has its own text id, counted up from 361, with the server name as its
        // argument.
        texts.push_back(LoginTextFormatted(361 + i, server->name));
        if (static_cast<uint32_t>(i) < count && static_cast<size_t>(i) < loads.size())
            pictures.push_back(ChannelLoadPicture(loads[static_cast<size_t>(i)]));
    }
}

const char* LoginText(int64_t id) {
    const char* text = GetMsgString(id);
    return text ? text : "";
}

// A nonzero marker selects the parameter text, with fallback used when that cannot be parsed or
// built; otherwise the code itself is the text id. False comes back only when the parameter text
// fails and fallback is null, and out is then unchanged.
bool LoginErrorText(uint16_t code, uint16_t marker, const std::string& paramText, const char* fallback,
                    std::string* out) {
    if (marker != 0) {
        char text[1024] = {};
        if (const veyrun::message::ParamMessage* message = veyrun::message::ParamMessage::Parse(paramText.c_str());
            message && veyrun::message::ParamMessage::BuildText(message, text, sizeof text)) {
            *out = text;
            return true;
        }
        if (!fallback) return false;
        *out = fallback;
        return true;
    }
    *out = LoginText(code);
    return true;
}

CWndBase* FindProcWnd(CWndManager* wnd, uint32_t root, int defId) {
    if (!wnd || root == 0) return nullptr;
    // The root itself may be the window asked for, so it is compared before its children are
    // searched.
    if (CWndBase* r = wnd->GetWnd(root); r && r->definitionId == defId) return r;
    return wnd->FindChild(root, defId);
}

void ShowProcWnd(CWndManager* wnd, uint32_t root, int defId, bool show) {
    if (CWndBase* w = FindProcWnd(wnd, root, defId)) w->Show(show);
}

void EnableProcWnd(CWndManager* wnd, uint32_t root, int defId, bool enable) {
    if (CWndBase* w = FindProcWnd(wnd, root, defId)) w->Enable(enable);
}

void MoveProcWnd(CWndManager* wnd, uint32_t root, int defId, int x, int y) {
    if (CWndBase* w = FindProcWnd(wnd, root, defId)) w->MoveTo(x, y);
}

// The cast leaves a window of another type untouched, just like one that was not found.
void SetProcText(CWndManager* wnd, uint32_t root, int defId, const std::string& text) {
    if (auto* w = dynamic_cast<CWndStatic*>(FindProcWnd(wnd, root, defId))) w->SetText(text.c_str());
}

namespace {
constexpr int kServerTooltipDefinition = 10043;
CWndList* ProcList(CWndManager* wnd, uint32_t root, int defId) { return dynamic_cast<CWndList*>(FindProcWnd(wnd, root, defId)); }
}  // namespace

void FillServerList(CWndManager* wnd, uint32_t root, int selected) {
    CWndList* list = ProcList(wnd, root, 2706);
    if (!list) return;
    list->Clear();
    list->tooltipDefId = kServerTooltipDefinition;
    list->SetTooltipEnabled(true);
    // Rows are added in the order of serverList_, so a selected row can be passed to LoginServerAt
    // as it is.
    for (int row = 0; row < LoginServerCount(); ++row) list->AddItem(kListItemText, LoginServerAt(row)->name, 0);
    // A remembered row may no longer exist after the list is refilled, so it is checked against
    // the new count.
    if (selected >= 0 && selected < list->GetItemCount()) list->SetSel(selected, true, true);
    list->SetMustOneCheck(true);
}

// The fallback covers only a missing list; when the list exists, its own selection index is
// returned unchecked.
int SelectedServerRow(CWndManager* wnd, uint32_t root, int fallback) {
    const CWndList* list = ProcList(wnd, root, 2706);
    return list ? list->GetSelIndex() : fallback;
}

// Names and load pictures go into two separate lists that belong together by row index, so both
// must come from the same BuildChannelRows call. Either list may be missing without affecting the
// other.
void FillChannelLists(CWndManager* wnd, uint32_t root, const std::vector<std::string>& texts,
                      const std::vector<int>& pictures) {
    if (CWndList* channels = ProcList(wnd, root, 2531)) {
        channels->Clear();
        for (const std::string& text : texts) channels->AddItem(kListItemText, text.c_str(), 0);
        // The first channel is preselected, which needs at least one row.
        if (!texts.empty()) channels->SetSel(0, true, true);
        channels->SetMustOneCheck(true);
    }
    if (CWndList* loads = ProcList(wnd, root, 2699)) {
        loads->Clear();
        for (int picture : pictures) loads->AddItem(kListItemText, "", picture);
    }
}

void ShowLoginBox(CWndManager* wnd, const std::string& text, int userValue, IMBNotify* notify) {
    if (wnd) wnd->MessageBox(text.c_str(), 0, 0, userValue, notify);
}

const ServerInfo* FindLoginServer(int serverId) {
    CGameWnd* w = GetGameWnd();
    return w ? w->FindServerByIdOrNull(serverId) : nullptr;
}

int LoginServerCount() {
    CGameWnd* w = GetGameWnd();
    return w ? static_cast<int>(w->serverList_.size()) : 0;
}

// The pointer leads into serverList_ itself, so it must not be kept across a change to that
// vector. A row outside the list gives null.
const ServerInfo* LoginServerAt(int row) {
    CGameWnd* w = GetGameWnd();
    if (!w || row < 0 || static_cast<size_t>(row) >= w->serverList_.size()) return nullptr;
    return &w->serverList_[static_cast<size_t>(row)];
}

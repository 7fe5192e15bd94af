// The login proc: server list, account entry, channel choice and the login request.
#include "client/app/procs/login_proc.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "client/app/gameWnd.h"
#include "client/app/procs/char_proc.h"
#include "client/app/procs/pad_control.h"
#include "client/app/web/game_web_view.h"
#include "client/app/web/web_login_server.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "engine/config/varnreg.h"
#include "engine/pak/pak.h"
#include "engine/util/client_utils.h"
#include "engine/util/text_convert.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "platform/input/dxinput.h"
#include "platform/net/net.h"
#include "platform/sound/dxsound.h"

namespace {

// ShowPanel switches between these three panels under the root window; the smaller panels for
// account entry, remembered login and registration are handled by ResetLoginPanel and
// OpenRegisterPanel.
constexpr int kLoginRoot = 2700;
constexpr int kPanelServers = 2529, kPanelChannels = 2530, kPanelAgreement = 2951;
constexpr int kWhiteText = 0xFFFF;
constexpr int kTextLayer = 4001;
// Index into CGameWnd::functionKeys_, counted from 0.
constexpr int kF4Slot = 3;

}  // namespace

std::string LauncherVersionText(const char* value) {
    if (!value || !*value) return "0.0.0.0";
    const std::string v(value);
    if (v.size() >= 3 && v[0] == '9' && v[2] == '1') return "10.0." + (v.size() > 4 ? v.substr(4, 3) : std::string());
    return v.substr(0, 7);
}

// Gives the long title when slot is 0 to 2 and the server of state.serverId is found, else the
// short one; Init passes -1 to get the short form. The range test comes first because slot indexes
// accountBlock.slots. Channels count from 0 in LoginState and from 1 in the title, so channel 0 is
// shown as 1.
std::string LoginWindowTitle(int slot) {
    const LoginState& state = GetLoginState();
    const char* steam = IsSteamLaunch() ? "(Steam)" : "";
    const ServerInfo* server = slot >= 0 && slot < 3 ? FindLoginServer(state.serverId) : nullptr;
    if (server)
        return FormatCheckedString("Corvanta Global%s - %s(%s-%d)", steam, state.accountBlock.slots[slot].account,
                                   server->name, state.channel + 1);
    return FormatCheckedString("Corvanta Global%s", steam);
}

void UpdateLoginWindowTitle(int slot) {
    CGameWnd* w = GetGameWnd();
    if (!w) return;
    const std::string title = LoginWindowTitle(slot);
    std::string utf8;
    // If the conversion to UTF-8 fails, the unconverted title is set, so the window still gets a
    // caption.
    w->SetTitle(AnsiToUtf8String(utf8, title.c_str()) ? utf8.c_str() : title.c_str());
}

CLoginProc::CLoginProc(CProcManager* manager)
    : CBaseProc(manager), CGameTimer(64), messages_(LoginProcMessageTable()) {
    // Each handler takes one alternative out of the message with std::get, which throws on any
    // other. The decoder row of an id and the handler set here must therefore agree on the message
    // type.
    messages_.Set(0, &CLoginProc::OnLoginResult);
    messages_.Set(12, &CLoginProc::OnAnnouncement);
    messages_.Set(15, &CLoginProc::OnRememberToken);
    messages_.Set(16, &CLoginProc::OnMemberPage);
    messages_.Set(17, &CLoginProc::OnNoticeWindow);
    LoginState& state = GetLoginState();
    for (int i = 0; i < 3; ++i) state.entryValue[i] = state.entryByte[i] = 0;
    webLogin = std::make_unique<CWebLoginServer>();
    fileProc = std::make_unique<CFileProc>(state.pictureEndpoint.address, state.pictureEndpoint.port, true);
}

CLoginProc::~CLoginProc() { Exit(); }

bool CLoginProc::Init() {
    CGameWnd* game = GetGameWnd();
    const int width = g_render.screenWidth, height = g_render.screenHeight;
    // 1. The user layout of the game screen size, else of the window size when the two differ.
    {
        const int screenW = LayoutScreenWidth(), screenH = LayoutScreenHeight();
        const std::string screen = UserLayoutFileName(screenW, screenH);
        const std::string window = UserLayoutFileName(width, height);
        LoadLayoutFile(screen.c_str(), screenW != width || screenH != height ? window.c_str() : nullptr);
    }
    // Exit drops the picture client that the constructor made, so an Init that follows an Exit has
    // to make it again.
    if (!fileProc) {
        const LoginState& s = GetLoginState();
        fileProc = std::make_unique<CFileProc>(s.pictureEndpoint.address, s.pictureEndpoint.port, true);
    }
    // 2. Pending window events, the stored announcement number.
    if (wndManager_) wndManager_->queuedEventCount = 0;
    GetLoginState().storedAnnouncementNumber = ReadAnnouncementNumber();
    // 3. Root window, backdrop, visible layers.
    if (wndManager_)
        if (CWndBase* root = wndManager_->CreateWnd(kLoginRoot, 0, 0, this)) loginWindow = root->handle;
    if (spriteManager_) {
        backdrop.Create(spriteManager_);
        backdrop.Layout(spriteManager_);
        spriteManager_->spaceValue = 0;
    }
    // 4. Placement of the root window.
    MoveProcWnd(wndManager_, loginWindow, kLoginRoot, width / 2 - 90, width < 800 ? 95 : (height - 600) / 2 + 225);
    // 5. The remembered server row, when it is a row of the list.
    LoginState& state = GetLoginState();
    // Without a game window the row kept in LoginState is used. A row outside the current list
    // falls back to 0, for example a saved 7 when there are 5 servers, and the corrected row is
    // written back to both places.
    const int remembered = game ? game->savedServerIndex_ : state.serverRow;
    selectedServer = remembered >= 0 && remembered < LoginServerCount() ? remembered : 0;
    state.serverRow = selectedServer;
    if (game) game->savedServerIndex_ = selectedServer;
    FillServerList(wndManager_, loginWindow, selectedServer);
    // 6. Music.
    SoundPlayMusic("music\\01.ogg", 100, true, true, 1);
    // 7. The remembered login. The automatic login names its account itself and keeps it.
    const std::string autoAccount = state.account, autoPassword = state.password;
    if (!state.autoLogin) LoadRememberedLogin();
    // 8. Panels and agreement.
    ShowPanel(kPanelServers);
    ResetLoginPanel();
    // Has to follow ShowPanel(kPanelServers): when agreement.txt can be read, its panel takes the
    // place of the server panel, and control 2952 later brings the server list back.
    ShowAgreement();
    // 9. Version, title, cursor.
    ReadLauncherVersion();
    UpdateLoginWindowTitle(-1);
    ShowSoftCursor(true);
    // The automatic login (debug only, once per run): the held account and password are typed
    // in and the remembered server row is logged in to.
    if (state.autoLogin) {
        // Cleared before connecting, so a later Init does not log in by itself again. autoChannel_
        // stays set and lets OnLoginResult pass the channel list without a choice.
        state.autoLogin = false;
        autoChannel_ = true;
        // Must come after ResetLoginPanel, which clears both fields when no login is remembered.
        // ReadLoginFields then leaves these values alone because the edits are empty.
        accountField = autoAccount;
        passwordField = autoPassword;
        ConnectLoginServer();
    }
    // Test hooks of the debug command line, once per run: "-weblogin" starts the web login as
    // its button does, "-login" without an account logs in with a remembered login.
    if (state.autoWebLogin) {
        state.autoWebLogin = false;
        StartWebLogin(2738);
    }
    if (state.autoRemembered) {
        state.autoRemembered = false;
        if (state.remembered) ConnectLoginServer();
    }
    return true;
}

// Also run by the destructor. loginWindow is zeroed and the picture client released, so a second
// pass skips the window and has no client left to drop.
void CLoginProc::Exit() {
    // The connection stays open for the character proc, without a handler until it takes it.
    LoginState& state = GetLoginState();
    if (state.connection > 0) NetSetHandler(state.connection, nullptr);
    if (wndManager_ && loginWindow) wndManager_->DestroyWnd(loginWindow);
    loginWindow = 0;
    if (spriteManager_) spriteManager_->DeleteAll();
    fileProc.reset();
    if (browser) CloseBrowser();
    Clear();
}

// One frame of the proc. Network polling comes before SendLoginOnce, so a first server frame that
// arrives in this pass can be answered in the same pass.
bool CLoginProc::Process() {
    CGameWnd* game = GetGameWnd();
    if (game && wndManager_ && InputIsPressed(game->functionKeys_, kF4Slot)) wndManager_->ReloadScripts();
    if (webLogin) webLogin->Poll();
    // The picture client's Process polls every connection.
    if (fileProc) fileProc->Process();
    else NetPollAll();
    Tick();
    if (CPadControl* pad = GetPadControl()) pad->Update(0);
    if (wndManager_) wndManager_->ProcessInput();
    if (spriteManager_) spriteManager_->UpdateAll();
    // Called every frame; the connect counter decides whether anything is sent. True permits a
    // login with a verification code, which the other login procs do not allow.
    connection.SendLoginOnce(true);
    if (spriteManager_) backdrop.Update(spriteManager_);
    return true;
}

bool CLoginProc::Draw() {
    const int width = g_render.screenWidth, height = g_render.screenHeight;
    if (ShapeHandle* shape = LoadLocalShape("log\\w038_02"))
        DrawShapeAlpha(width / 2, width < 800 ? 0 : (height - 600) / 2 + 10, shape, kTextLayer);
    const std::string& version = GetLoginState().versionText;
    CGameWnd* game = GetGameWnd();
    // The right and bottom edges come from the game screen rectangle, read here as x, y, width,
    // height. With no game window or a width or height of 0, the render size stands in.
    const int right = game && game->screenRect_[2] > 0 ? game->screenRect_[0] + game->screenRect_[2] : width;
    const int bottom = game && game->screenRect_[3] > 0 ? game->screenRect_[1] + game->screenRect_[3] : height;
    PushFont();
    SetFont(1);
    // Right-aligned by subtracting the measured text width, with 2 pixels left free at both edges.
    // The width has to be measured after SetFont(1), since it depends on the current font.
    DrawText(version.c_str(), right - GetTextWidth(version.c_str(), false) - 2, bottom - GetWideFontHeight() - 2,
             kTextLayer, kWhiteText, 0);
    PopFont();
    if (spriteManager_) spriteManager_->DrawAll();
    if (wndManager_) wndManager_->DrawAll();
    return true;
}

// Moves the connect counter from 0 to 1, the value at which SendLoginOnce may send the request.
void CLoginProc::OnConnected(int) { connection.OnConnected(); }

// Common end of a closed and a failed connection. When the server has already answered with a
// refusal, a notice or the member page, `answered` is set and the loss that follows shows no
// second box; the flag is used up by that one loss. The server panel is enabled again in both
// cases, because ConnectLoginServer disabled it.
void CLoginProc::ConnectionLost(bool error) {
    if (answered) {
        answered = false;
    } else {
        ShowLoginBox(wndManager_, LoginText(error ? kTextConnectionError : kTextConnectionClosed), 0, nullptr);
    }
    EnableProcWnd(wndManager_, loginWindow, kPanelServers, true);
}

void CLoginProc::OnDisconnected(int) { ConnectionLost(false); }
void CLoginProc::OnError(int) { ConnectionLost(true); }

void CLoginProc::OnReceive(int, const uint8_t* bytes, int length) { messages_.Dispatch(this, bytes, length); }

// Ends the login request. A non-zero code is a refusal: it may show a box, sets `answered` and
// gives the server panel back. Code 0 fills LoginState and leads to the character proc, by way of
// the channel list when the server has subsets.
void CLoginProc::OnLoginResult(const LoginServerMessage& message) {
    const auto& result = std::get<LoginResultMessage>(message);
    LoginState& state = GetLoginState();
    if (result.code != 0) {
        std::string text;
        if (result.marker != 0) {
            // The null fallback means that a parameterised message which does not parse shows no
            // box; the refusal is still handled as answered below.
            if (LoginErrorText(result.code, result.marker, result.paramText, nullptr, &text))
                ShowLoginBox(wndManager_, text, 0, nullptr);
        } else if (result.code == kLoginCodeCiphersOff) {
            // No text: every later login connection runs without ciphers, this one from now on.
            state.ciphersOff = true;
            if (state.connection > 0) ApplyCipherOff(state.connection);
        } else if (LoginErrorText(result.code, 0, result.paramText, nullptr, &text)) {
            ShowLoginBox(wndManager_, text, 0, nullptr);
        }
        // Set for every refusal, with or without a box, so that ConnectionLost stays quiet if the
        // server closes the connection next.
        answered = true;
        EnableProcWnd(wndManager_, loginWindow, kPanelServers, true);
        return;
    }
    CopyLoginResult(result, state, true);
    selectedServer = SelectedServerRow(wndManager_, loginWindow, selectedServer);
    state.serverRow = selectedServer;
    if (CGameWnd* game = GetGameWnd()) game->savedServerIndex_ = selectedServer;
    const ServerInfo* server = LoginServerAt(selectedServer);
    // A server with subsets waits here for the player: ScheduleCharProc then comes from control
    // 2532 or from Enter on list 2531. Without subsets the login goes on at once with the channel
    // that CopyLoginResult cleared.
    if (server && server->subset > 0) {
        ShowSubsetList(result.channelCount, result.channelLoads);
        if (autoChannel_) {  // the automatic login takes channel 0 and goes on
            state.channel = 0;
            ScheduleCharProc();
        }
    } else {
        ScheduleCharProc();
    }
    if (CGameWnd* game = GetGameWnd(); game && game->windowsVersion_ != 0 && state.connection > 0)
        SendWindowsVersion(state.connection, static_cast<uint32_t>(game->windowsVersion_));
}

void CLoginProc::OnAnnouncement(const LoginServerMessage& message) {
    const auto& m = std::get<AnnouncementMessage>(message);
    // An empty announcement is dropped, so the number and text already held in LoginState stay.
    if (m.text.empty()) return;
    LoginState& state = GetLoginState();
    state.announcementNumber = static_cast<int>(m.number);
    state.announcementText = m.text;
}

// Stores the token for later logins. The received name is cut to 20 characters and lowered, as
// ConnectLoginServer does with a typed name, so "Anna01" matches a held "anna01"; a token for
// another account is ignored. The 21st byte keeps the terminator.
void CLoginProc::OnRememberToken(const LoginServerMessage& message) {
    const auto& m = std::get<LoginTokenMessage>(message);
    LoginState& state = GetLoginState();
    char account[21] = {};
    CopyCharsN(account, m.account.c_str(), 20);
    StrToLowerChars(account);
    if (std::strcmp(account, state.account) != 0) return;
    state.token = m.token;
    // From here on ConnectLoginServer skips the typed fields and logs in with what LoginState
    // holds.
    state.remembered = true;
    state.webLogin = false;
    SaveRememberedLogin(state.account, state.token);
}

void CLoginProc::OnMemberPage(const LoginServerMessage& message) {
    OpenMemberPage(std::get<MemberPageMessage>(message).text);
    answered = true;
}

void CLoginProc::OnNoticeWindow(const LoginServerMessage& message) {
    const auto& m = std::get<NoticeMessage>(message);
    if (wndManager_ && loginWindow) {
        if (CWndBase* notice = wndManager_->CreateWnd(2804, loginWindow, 0, this)) {
            notice->MoveTo((g_render.screenWidth - notice->Width()) / 2, (g_render.screenHeight - notice->Height()) / 2);
            const time_t t = static_cast<time_t>(m.time);
            // localtime_r gives the time in the zone of this machine, with years counted from 1900
            // and months from 0, hence the two corrections. With the zone set to UTC, a time of 0
            // prints as 1970/01/01 00:00:00.
            tm local{};
            localtime_r(&t, &local);
            const std::string text =
                LoginTextFormatted(m.textId, FormatCheckedString("%4d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                                                                 local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                                                 local.tm_min, local.tm_sec)
                                                 .c_str());
            noticeText = text.substr(0, 511);
            SetProcText(wndManager_, loginWindow, 2907, noticeText);
        }
    }
    answered = true;
}

// Starts a login with the selected server. Typed credentials are checked and copied into
// LoginState before the connection opens, because the request is sent later, from Process, and is
// chosen from LoginState. A missing server row or an empty field ends the call before anything is
// opened.
void CLoginProc::ConnectLoginServer() {
    LoginState& state = GetLoginState();
    selectedServer = SelectedServerRow(wndManager_, loginWindow, selectedServer);
    const ServerInfo* server = LoginServerAt(selectedServer);
    if (!server) return;
    // 15 characters are enough for the longest dotted IPv4 address, such as 255.255.255.255.
    CopyCharsN(state.loginEndpoint.address, server->address, 15);
    state.loginEndpoint.port = server->port;
    CopyCharsN(state.pictureEndpoint.address, server->pictureAddress, 15);
    state.pictureEndpoint.port = server->picturePort;
    // A web login or a remembered login already has its data in LoginState, so the edits are
    // neither read nor checked.
    if (!state.webLogin && !state.remembered) {
        ReadLoginFields();
        if (accountField.empty()) {
            ShowLoginBox(wndManager_, LoginText(2), 0, nullptr);
            return;
        }
        if (passwordField.empty()) {
            ShowLoginBox(wndManager_, LoginText(3), 0, nullptr);
            return;
        }
        CopyCharsN(state.account, accountField.c_str(), 20);
        StrToLowerChars(state.account);
        // Cleared first so that a shorter password leaves no tail of an earlier one behind. At
        // most 32 bytes are copied; a password of 40 is cut to 32.
        std::memset(state.password, 0, sizeof state.password);
        std::memcpy(state.password, passwordField.data(), std::min<size_t>(passwordField.size(), 32));
    }
    // The game world's per-login bytes and counter are cleared by the world when it exists.
    EnableProcWnd(wndManager_, loginWindow, kPanelServers, false);
    connection.Open(this);
    state.serverId = server->id;
    state.connectedRow = selectedServer;
}

void CLoginProc::ReadLoginFields() {
    // What the player typed into the account and password edits; the automatic login fills the
    // proc's copies directly and leaves the edits empty.
    if (auto* account = dynamic_cast<CWndEdit*>(FindProcWnd(wndManager_, loginWindow, 2702)))
        if (*account->GetText()) accountField = account->GetText();
    if (auto* password = dynamic_cast<CWndEdit*>(FindProcWnd(wndManager_, loginWindow, 2704)))
        if (*password->GetText()) passwordField = password->GetText();
}

// Moves from the server panel to the channel panel after a login. The rows are kept in
// channelTexts and channelPictures, and selectedChannel matches row 0, which FillChannelLists
// selects.
void CLoginProc::ShowSubsetList(uint32_t count, const std::vector<uint32_t>& loads) {
    ShowPanel(kPanelChannels);
    BuildChannelRows(GetLoginState().serverId, count, loads, channelTexts, channelPictures);
    FillChannelLists(wndManager_, loginWindow, channelTexts, channelPictures);
    selectedChannel = 0;
}

// The delay of 30 ticks leaves time for the backdrop to slide out before OnTimer asks for the
// character proc.
void CLoginProc::ScheduleCharProc() {
    charProcTimer = AddTimer(kCharProcDelayTicks, kLoginTimerGoToCharProc);
    if (spriteManager_) backdrop.SlideOut(spriteManager_);
}

// Records the wanted proc in the manager; nothing is switched or destroyed inside this call.
void CLoginProc::GoToCharProc() {
    if (procManager_) procManager_->pendingKind_ = kProcChar;
}

int CLoginProc::OnTimer(GameTimerValue callback, GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) {
    if (callback == kLoginTimerGoToCharProc) GoToCharProc();
    return 0;
}

// Shows the given panel and hides the other two, so at most one of the three is visible.
void CLoginProc::ShowPanel(int panel) {
    visiblePanel = panel;
    for (int id : {kPanelServers, kPanelChannels, kPanelAgreement}) ShowProcWnd(wndManager_, loginWindow, id, id == panel);
}

// Returns the login area to its starting state: the register, account and remembered panels are
// all hidden and disabled first, then one is brought back, 2875 for a remembered login or 2803 for
// typing one. It also ends a waiting registration display and clears the web login flag, so the
// next connect does not take that path.
void CLoginProc::ResetLoginPanel() {
    for (int id : {2863, 2803, 2875}) {
        EnableProcWnd(wndManager_, loginWindow, id, false);
        ShowProcWnd(wndManager_, loginWindow, id, false);
    }
    ShowProcWnd(wndManager_, loginWindow, 2886, false);
    if (fileProc) fileProc->Reset();
    LoginState& state = GetLoginState();
    state.webLogin = false;
    const int panel = state.remembered ? 2875 : 2803;
    EnableProcWnd(wndManager_, loginWindow, panel, true);
    ShowProcWnd(wndManager_, loginWindow, panel, true);
    if (state.remembered) SetProcText(wndManager_, loginWindow, 2876, state.account);
    if (!state.remembered) {
        accountField.clear();
        passwordField.clear();
        for (int id : {2702, 2704})
            if (auto* field = dynamic_cast<CWndEdit*>(FindProcWnd(wndManager_, loginWindow, id))) field->ClearText();
    }
}

// Leaves the channel list or the agreement. The open connection is closed and its handle zeroed,
// and the server panel has to be enabled because a login attempt disabled it.
void CLoginProc::BackToServerList() {
    ShowPanel(kPanelServers);
    ResetLoginPanel();
    LoginState& state = GetLoginState();
    if (state.connection > 0) NetClose(state.connection);
    state.connection = 0;
    EnableProcWnd(wndManager_, loginWindow, kPanelServers, true);
}

void CLoginProc::ReadLauncherVersion() {
    CVARNReg store("corvanluxglobal");
    store.OpenProfile("reg.ini", false);
    char value[100] = {};
    const bool found = store.GetString(kRegLocalMachine, "", "Version", value, sizeof value);
    store.CloseProfile();
    const std::string text = LauncherVersionText(found ? value : nullptr);
    // LoginText gives "" when the tables do not hold text 778; the bare version is then shown
    // instead of formatting with an empty string.
    const char* format = LoginText(778);
    GetLoginState().versionText = *format ? FormatCheckedString(format, text.c_str()) : text;
}

void CLoginProc::ShowAgreement() {
    LoginState& state = GetLoginState();
    if (state.agreementShown) return;
    // Set before the file is read, so a missing or unreadable agreement.txt is not tried again and
    // the server panel simply stays visible.
    state.agreementShown = true;
    std::string text;
    const int file = PakOpen("agreement.txt", 0);
    const bool read = file >= 0 && PakReadWhole(file, text);
    if (file >= 0) PakClose(file);
    if (!read) return;
    ShowPanel(kPanelAgreement);
    agreementText = text;
    SetProcText(wndManager_, loginWindow, 2955, agreementText);
}

// Turns window events into the steps of the proc. For the lists, p1 carries the row: on 2531 it
// becomes the channel, on 2706 it picks the server whose tip is shown. A row without a server
// gives an empty tooltip.
int CLoginProc::OnNotify(CWndBase*, int event, int defId, uint32_t p1, uint32_t) {
    LoginState& state = GetLoginState();
    if (event == kWndOnCommand) {
        switch (defId) {
            case 2705: ConnectLoginServer(); break;
            case 2531: state.channel = static_cast<int>(p1); break;
            case 2532: ScheduleCharProc(); break;
            case 2533: BackToServerList(); break;
            case 2871: ResetLoginPanel(); break;
            case 2909:
                if (CWndBase* w = FindProcWnd(wndManager_, loginWindow, 2804)) wndManager_->DestroyWnd(w->handle);
                break;
            case 2952: BackToServerList(); break;
            case 2953:
                if (CGameWnd* game = GetGameWnd()) game->Close();
                break;
            case 2738: StartWebLogin(defId); break;
            case 2857: DeleteSocialLogin(); break;
            case 2877: ConnectLoginServer(); break;
            case 2878:
                ForgetRememberedLogin();
                ResetLoginPanel();
                break;
            case 2879: OpenLoginPage(); break;
            case 2908:
                OpenLoginPage();
                if (CWndBase* w = FindProcWnd(wndManager_, loginWindow, 2804)) wndManager_->DestroyWnd(w->handle);
                break;
            case 2737: OpenRegisterPanel(); break;
            case 2870: SubmitRegistration(); break;
            default: break;
        }
    } else if (event == kWndOnEditInput && (defId == 2702 || defId == 2704)) {
        ConnectLoginServer();
    } else if (event == kWndOnEnter && defId == 2531) {
        ScheduleCharProc();
    } else if ((event == kWndOnTooltip || event == kWndOnListSelChange) && defId == 2706) {
        const ServerInfo* server = LoginServerAt(static_cast<int>(p1));
        if (CWndBase* list = FindProcWnd(wndManager_, loginWindow, 2706)) list->SetTooltipText(server ? server->tip : "");
    }
    return 0;
}

// The registration of a new account ------------------------------------------------------------

namespace {

constexpr int kPanelAccount = 2803, kPanelRemembered = 2875, kPanelRegister = 2863, kWaitingNotice = 2886;
// The order is account, password, repeat; SubmitRegistration pairs these ids by index with its own
// array of strings.
constexpr int kRegisterFields[] = {2865, 2867, 2869};
constexpr int kTextRegisterFormat = 4028, kTextRegisterMismatch = 152, kTextRegisterCode = 4121;

// Null when the window does not exist or is not an edit, so callers test the result.
CWndEdit* ProcEdit(CWndManager* wnd, uint32_t root, int defId) {
    return dynamic_cast<CWndEdit*>(FindProcWnd(wnd, root, defId));
}

}  // namespace

// Accepts ASCII letters and digits whatever the locale. An empty text passes too, so emptiness has
// to be caught by the length check.
bool IsAlnumText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// Both limits are included, and the size counts bytes, not characters.
bool IsLengthInRange(const std::string& text, size_t minimum, size_t maximum) {
    return text.size() >= minimum && text.size() <= maximum;
}

// Maps a registration result to a message id. Codes 4028, 4029 and kRegisterConnectionLost are
// message ids already and map to themselves. Anything unlisted gets text 4121, which takes a
// number from RegisterResultNumber.
int RegisterResultText(int code) {
    switch (code) {
        case 1: case 6: return 4027;
        case 2: case 3: case 4028: return 4028;
        case 7: return 4057;
        case kRegisterConnectionLost: return kRegisterConnectionLost;
        case 4029: return 4029;
        default: return kTextRegisterCode;
    }
}

// The number put into text 4121. Code 8 is shown as 8, while an unlisted code such as 4 is shown
// as 0.
int RegisterResultNumber(int code) {
    switch (code) {
        case 5: case 8: case 9: case 10: case 2147483647: case -99: case -98: return code;
        default: return 0;
    }
}

void CLoginProc::OpenRegisterPanel() {
    LoginState& state = GetLoginState();
    std::memset(state.account, 0, sizeof state.account);
    std::memset(state.password, 0, sizeof state.password);
    for (int id : {kPanelAccount, kPanelRemembered}) ShowProcWnd(wndManager_, loginWindow, id, false);
    EnableProcWnd(wndManager_, loginWindow, kPanelRegister, true);
    ShowProcWnd(wndManager_, loginWindow, kPanelRegister, true);
    registerAccount.clear();
    registerPassword.clear();
    registerRepeat.clear();
    for (int id : kRegisterFields)
        if (CWndEdit* field = ProcEdit(wndManager_, loginWindow, id)) field->ClearText();
}

// Checks format before the repeat, so a malformed password is reported as such even when the
// repeat differs too. Then it stores the credentials, locks the panel and sends the request; the
// answer comes back through OnRegisterResult.
void CLoginProc::SubmitRegistration() {
    // The fields as typed (the proc's copies stand when there are no windows).
    std::string* held[] = {&registerAccount, &registerPassword, &registerRepeat};
    for (int i = 0; i < 3; ++i)
        if (CWndEdit* field = ProcEdit(wndManager_, loginWindow, kRegisterFields[i])) *held[i] = field->GetText();
    if (!IsLengthInRange(registerAccount, 6, 16) || !IsLengthInRange(registerPassword, 8, 20) ||
        !IsAlnumText(registerAccount) || !IsAlnumText(registerPassword)) {
        ShowLoginBox(wndManager_, LoginText(kTextRegisterFormat), 0, nullptr);
        return;
    }
    if (registerPassword != registerRepeat) {
        ShowLoginBox(wndManager_, LoginText(kTextRegisterMismatch), 0, nullptr);
        return;
    }
    LoginState& state = GetLoginState();
    std::memset(state.account, 0, sizeof state.account);
    CopyCharsN(state.account, registerAccount.c_str(), 20);
    StrToLowerChars(state.account);
    std::memset(state.password, 0, sizeof state.password);
    // This copy has no bound of its own and relies on the check above, which limits the password
    // to 20 bytes. Raising that limit means checking the size of state.password.
    std::memcpy(state.password, registerPassword.data(), registerPassword.size());
    EnableProcWnd(wndManager_, loginWindow, kPanelRegister, false);
    ShowProcWnd(wndManager_, loginWindow, kWaitingNotice, true);
    selectedServer = SelectedServerRow(wndManager_, loginWindow, selectedServer);
    const ServerInfo* server = LoginServerAt(selectedServer);
    if (!server || !fileProc) {
        // Takes the same route as a failed request, so the waiting notice is hidden, the panel
        // unlocked and the error shown in one place.
        OnRegisterResult(kRegisterConnectionLost);
        return;
    }
    fileProc->SetServer(server->pictureAddress, server->picturePort);
    // Set before the request starts so that its result has a receiver. The pointer is not owned;
    // the proc owns the picture client and releases it in Exit.
    fileProc->registerNotify = this;
    fileProc->RegisterAccount(registerAccount.c_str(), registerPassword.c_str());
}

void CLoginProc::OnRegisterResult(int result) {
    ShowProcWnd(wndManager_, loginWindow, kWaitingNotice, false);
    if (result == 0) {
        // The new account logs in at once with what was typed.
        if (fileProc) fileProc->Reset();
        EnableProcWnd(wndManager_, loginWindow, kPanelRegister, false);
        ShowProcWnd(wndManager_, loginWindow, kPanelRegister, false);
        accountField = registerAccount;
        passwordField = registerPassword;
        // The edits must be filled as well as the proc's copies, because ConnectLoginServer reads
        // non-empty edits over those copies and would otherwise use older text.
        if (CWndEdit* field = ProcEdit(wndManager_, loginWindow, 2702)) field->SetText(accountField.c_str());
        if (CWndEdit* field = ProcEdit(wndManager_, loginWindow, 2704)) field->SetText(passwordField.c_str());
        registerAccount.clear();
        registerPassword.clear();
        registerRepeat.clear();
        for (int id : kRegisterFields)
            if (CWndEdit* field = ProcEdit(wndManager_, loginWindow, id)) field->ClearText();
        EnableProcWnd(wndManager_, loginWindow, kPanelAccount, true);
        ShowProcWnd(wndManager_, loginWindow, kPanelAccount, true);
        ConnectLoginServer();
        return;
    }
    LoginState& state = GetLoginState();
    // After a failure the credentials leave LoginState, but the registration fields keep what was
    // typed so the player can correct it and submit again.
    std::memset(state.account, 0, sizeof state.account);
    std::memset(state.password, 0, sizeof state.password);
    EnableProcWnd(wndManager_, loginWindow, kPanelRegister, true);
    const int text = RegisterResultText(result);
    ShowLoginBox(wndManager_,
                 text == kTextRegisterCode ? LoginTextFormatted(text, RegisterResultNumber(result)) : LoginText(text), 0,
                 nullptr);
}

// The login proc's ways in through the member site and the local disk: the web login in the
// user's browser, the member pages the login server asks for, the member site's login page, the
// browser's stored social-login data, and the remembered login.
#include <unistd.h>

#include <cstring>

#include "client/app/procs/login_proc.h"
#include "client/app/settings/server_list.h"
#include "client/app/web/game_web_view.h"
#include "client/app/web/member_site.h"
#include "client/app/web/remembered_login.h"
#include "client/app/web/web_login_result.h"
#include "client/app/web/web_login_server.h"
#include "client/data/strings/string_tables.h"
#include "engine/charset/charset.h"
#include "engine/core/clock.h"
#include "engine/util/page_opener.h"
#include "gfx/render/render_state.h"

namespace {

// Carries a login from the member site or the local disk into the shared LoginState. A started web
// login shows the waiting window and disables the account panel until OnSocialLoginResult reverses
// both; on success it also connects with the returned account and code. Member pages use the
// browser object, which CloseBrowser releases. The remembered login is read, written and deleted
// under a path derived from the platform of the selected server row.
constexpr int kWebLoginControl = 2738;
constexpr int kPanelServerList = 2529, kPanelAccount = 2803, kWaitingWindow = 2886;
constexpr int kWebLoginTimeoutMs = 60000;
constexpr int kTextWebLoginUnavailable = 880, kTextWebLoginTimeout = 683, kTextWebError = 4121;
constexpr int kTextSocialDataDeleted = 4277, kTextSocialDataNotDeleted = 4278;

}  // namespace

// A row without a server counts as platform 0, so page addresses and the remembered-login path can
// still be formed.
int CLoginProc::GetServerPlatform() const {
    const ServerInfo* server = LoginServerAt(GetLoginState().serverRow);
    return server ? server->platform : 0;
}

void CLoginProc::StartWebLogin(int controlId) {
    if (controlId != kWebLoginControl) return;
    LoginState& state = GetLoginState();
    // The wipe comes before the idle check, so pressing the control during a running web login
    // clears both fields and does nothing more.
    std::memset(state.account, 0, sizeof state.account);
    std::memset(state.password, 0, sizeof state.password);
    const std::string address =
        MemberPageAddress(MemberPageKind::WebLogin, GetServerPlatform(), ReadMemberSiteSettings(), "Google", GetLanguageTag());
    if (!webLogin->IsIdle()) return;
    // An empty address skips Start altogether and ends in the same "unavailable" message as a
    // failed start. The panel is disabled only once Start has succeeded, because the result
    // callback is what enables it again.
    if (!address.empty() &&
        webLogin->Start(address, [this](const std::string& text) { OnSocialLoginResult(text); }, kWebLoginTimeoutMs)) {
        ShowProcWnd(wndManager_, loginWindow, kWaitingWindow, true);
        EnableProcWnd(wndManager_, loginWindow, kPanelAccount, false);
    } else {
        ShowLoginBox(wndManager_, LoginText(kTextWebLoginUnavailable), 0, nullptr);
    }
}

void CLoginProc::OnSocialLoginResult(const std::string& text) {
    ShowProcWnd(wndManager_, loginWindow, kWaitingWindow, false);
    const WebSiteAnswer answer = ParseWebSiteAnswer(text);
    // An answer that does not parse, or that carries another action, shows no message but still
    // reaches the clean-up at the end.
    if (answer.parsed && answer.action == "social") {
        if (answer.result == "success") {
            LoginState& state = GetLoginState();
            // Account, code and the webLogin flag are all stored before ConnectLoginServer is
            // called.
            std::memset(state.account, 0, sizeof state.account);
            CopyCharsN(state.account, answer.account.c_str(), 20);
            StrToLowerChars(state.account);
            std::memset(state.verificationCode, 0, sizeof state.verificationCode);
            CopyCharsN(state.verificationCode, answer.verifyCode.c_str(), 512);
            state.webLogin = true;
            ConnectLoginServer();
        } else if (answer.errcode == kTextWebLoginTimeout) {
            ShowLoginBox(wndManager_, LoginText(kTextWebLoginTimeout), 0, nullptr);
        } else {
            ShowLoginBox(wndManager_, LoginTextFormatted(kTextWebError, answer.errcode), 0, nullptr);
        }
    }
    // Runs after success and failure alike, so the account panel does not stay disabled.
    EnableProcWnd(wndManager_, loginWindow, kPanelAccount, true);
    CloseBrowser();
}

void CLoginProc::OpenMemberPage(const std::string& text) {
    const LoginState& state = GetLoginState();
    // Either a stored account or a given text is enough to build the token; with neither, no page
    // opens.
    if (!*state.account && text.empty()) return;
    const std::string token = MemberPageToken(state.account, text);
    const std::string address =
        MemberPageAddress(MemberPageKind::Member, GetServerPlatform(), ReadMemberSiteSettings(), token, GetLanguageTag());
    if (address.empty()) return;
    if (browser) CloseBrowser();
    browser = std::make_unique<GameWebView>();
    const int width = g_render.screenWidth, height = g_render.screenHeight;
    // Centres an 800 by 600 area: a 1024 by 768 screen gives the corner 112, 84. GameWebView
    // accepts these values without making a window.
    browser->Create((width - 800) / 2, (height - 600) / 2, 800, 600, u"", true);
    browser->SetWebMessageCallback([this](const std::string& json) { OnBindMailboxResult(json); });
    browser->SetCloseCallback([this] {
        EnableProcWnd(wndManager_, loginWindow, kPanelServerList, true);
        CloseBrowser();
    });
    browser->Navigate(address);
    browser->Show(true);
    // The page lives in another program and no close will ever come: the server list stays
    // enabled rather than waiting for it.
}

void CLoginProc::OnBindMailboxResult(const std::string& text) {
    const WebSiteAnswer answer = ParseWebSiteAnswer(text);
    if (answer.parsed && answer.action == "bindmailbox") {
        if (answer.result == "success") ConnectLoginServer();
        else ShowLoginBox(wndManager_, LoginTextFormatted(kTextWebError, answer.errcode), 0, nullptr);
    }
    EnableProcWnd(wndManager_, loginWindow, kPanelServerList, true);
    CloseBrowser();
}

void CLoginProc::CloseBrowser() {
    // Makes a repeated call harmless, which matters because the web login's result handler calls
    // this without ever having made a browser object.
    if (!browser) return;
    browser->Close();
    browser.reset();
}

void CLoginProc::OpenLoginPage() {
    // One read of the settings supplies both the address and the browser, so the two agree.
    const MemberSiteSettings settings = ReadMemberSiteSettings();
    const std::string address = MemberPageAddress(MemberPageKind::Login, GetServerPlatform(), settings, "", GetLanguageTag());
    if (!address.empty()) OpenPageInBrowser(settings.browser, address);
}

void CLoginProc::DeleteSocialLogin() {
    const bool deleted = GameWebView::DeleteSocialLoginData();
    ShowLoginBox(wndManager_, LoginText(deleted ? kTextSocialDataDeleted : kTextSocialDataNotDeleted), 0, nullptr);
}

// An empty result means there is no user data folder; loading and forgetting then leave the disk
// alone.
std::string CLoginProc::GetRememberedLoginPath() const {
    const std::string base = UserDataFolder();
    return base.empty() ? std::string() : base + "/" + RememberedLoginRelativePath(GetServerPlatform());
}

void CLoginProc::LoadRememberedLogin() {
    LoginState& state = GetLoginState();
    // A login already in memory is kept only if the flag, token and account are all present.
    // Otherwise all three are cleared first, so a missing or rejected file leaves no partial login
    // behind.
    if (state.remembered && !state.token.empty() && *state.account) return;
    std::memset(state.account, 0, sizeof state.account);
    state.token.clear();
    state.remembered = false;
    const std::string path = GetRememberedLoginPath();
    if (path.empty()) return;
    RememberedLogin login;
    switch (JudgeRememberedText(ReadRememberedFile(path), ClockWallSeconds(), &login)) {
        case RememberedVerdict::Use:
            CopyCharsN(state.account, login.account.c_str(), 20);
            state.token = login.token;
            state.remembered = true;
            break;
        // An expired login also loses its file, so the next load does not judge it again.
        case RememberedVerdict::Expired: ForgetRememberedLogin(); break;
        case RememberedVerdict::None: break;
    }
}

void CLoginProc::SaveRememberedLogin(const std::string& account, const std::string& token) {
    // The current wall-clock time goes in with the account and token; LoadRememberedLogin judges
    // the file against the same clock.
    WriteRememberedFile(RememberedText(account, token, ClockWallSeconds()), UserDataFolder(),
                        RememberedLoginRelativePath(GetServerPlatform()));
}

void CLoginProc::ForgetRememberedLogin() {
    const std::string path = GetRememberedLoginPath();
    // The result of unlink is ignored, so an absent file is no obstacle, and the state below is
    // cleared even when no path exists.
    if (!path.empty()) unlink(path.c_str());
    LoginState& state = GetLoginState();
    std::memset(state.account, 0, sizeof state.account);
    std::memset(state.password, 0, sizeof state.password);
    state.token.clear();
    state.remembered = false;
}

// The login proc (kind 2): the server list, the account and password, the channel choice and
// the login itself. It owns the login connection from the moment it connects until the
// character proc takes it over; the results outlive it in LoginState.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/file_proc.h"
#include "client/app/procs/login_connection.h"
#include "client/app/procs/proc_manager.h"
#include "client/app/procs/scrolling_backdrop.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/timing/game_timer.h"
#include "platform/net/net_callback.h"

// The launcher version as shown: "9.1..." reads "10.0." and its characters 5 to 7 (as far as
// the value reaches), any other value its first 7 characters, an absent or empty one "0.0.0.0".
std::string LauncherVersionText(const char* value);
// The window title for a slot (-1: none): "Corvanta Global%s - %s(%s-%d)" or "Corvanta Global%s",
// in the code page of the texts (the game window converts it to UTF-8).
std::string LoginWindowTitle(int slot);
// Sets it on the game window as UTF-8.
void UpdateLoginWindowTitle(int slot);
// Checks of the registration form: every character an ASCII digit or letter (true for ""), and
// the byte length between both bounds, inclusive.
bool IsAlnumText(const std::string& text);
bool IsLengthInRange(const std::string& text, size_t minimum, size_t maximum);
// The text id a registration result shows (4121 is formatted with RegisterResultNumber).
int RegisterResultText(int code);
int RegisterResultNumber(int code);

class CWebLoginServer;
class GameWebView;

// Timer callbacks of the login procs (values stored with a timer, never addresses).
enum LoginTimerCallback : GameTimerValue { kLoginTimerGoToCharProc = 1 };

class CLoginProc : public CBaseProc,
                   public INetCallback,
                   public IWndNotify,
                   public CGameTimer,
                   public IMBNotify,
                   public IRegisterAccountNotify,
                   public IDeleteAccountNotify {
public:
    explicit CLoginProc(CProcManager* manager);
    ~CLoginProc() override;

    bool Init() override;
    void Exit() override;
    bool Process() override;
    bool Draw() override;

    void OnConnected(int handle) override;
    void OnDisconnected(int handle) override;
    void OnError(int handle) override;
    void OnReceive(int handle, const uint8_t* bytes, int length) override;
    int OnNotify(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) override;
    void OnMsgBox(int, WndHandle, int32_t) override {}
    void OnRegisterResult(int result) override;
    void OnDeleteAccountResult(int) override {}

    // Message handlers.
    void OnLoginResult(const LoginServerMessage& message);
    void OnAnnouncement(const LoginServerMessage& message);
    void OnRememberToken(const LoginServerMessage& message);
    void OnMemberPage(const LoginServerMessage& message);
    void OnNoticeWindow(const LoginServerMessage& message);

    void ConnectLoginServer();
    void ShowSubsetList(uint32_t count, const std::vector<uint32_t>& loads);
    void ScheduleCharProc();
    void GoToCharProc();
    void ShowPanel(int panel);
    void ReadLoginFields();
    void ResetLoginPanel();
    void BackToServerList();
    void ReadLauncherVersion();
    void ShowAgreement();

    // The registration of a new account (panel 2863) through the picture client's connection.
    void OpenRegisterPanel();
    void SubmitRegistration();
    // What the registration fields 2865, 2867 and 2869 hold (read from the edits when they
    // exist, as the login fields are).
    std::string registerAccount, registerPassword, registerRepeat;
    // The picture client: created for the picture endpoint without connecting; it carries the
    // registration.
    std::unique_ptr<CFileProc> fileProc;

    // Web login, member pages and the remembered login (client/app/web/login_proc_web.cpp).
    void StartWebLogin(int controlId);
    void OnSocialLoginResult(const std::string& text);
    void OpenMemberPage(const std::string& text);
    void OnBindMailboxResult(const std::string& text);
    void CloseBrowser();
    void OpenLoginPage();
    void DeleteSocialLogin();
    int GetServerPlatform() const;
    void LoadRememberedLogin();
    void SaveRememberedLogin(const std::string& account, const std::string& token);
    void ForgetRememberedLogin();
    // The remembered-login file below the user's data folder.
    std::string GetRememberedLoginPath() const;
    std::unique_ptr<CWebLoginServer> webLogin;
    std::unique_ptr<GameWebView> browser;

    // What the edit fields 2702 and 2704 hold (the window toolkit fills them; the automatic
    // login fills them when there are no windows).
    std::string accountField, passwordField;
    // The selected rows of the server list 2706 and the channel list 2531.
    int selectedServer = 0;
    int selectedChannel = 0;
    // The rows of the channel lists as shown: texts of 2531, pictures of 2699.
    std::vector<std::string> channelTexts;
    std::vector<int> channelPictures;
    int visiblePanel = 0;
    // The texts of the agreement (window 2955) and of the notice window's child 2907.
    std::string agreementText, noticeText;
    bool answered = false;
    CLoginConnection connection;
    GameTimerId charProcTimer = 0;
    WndHandle loginWindow = 0;
    CScrollingBackdrop backdrop;

protected:
    int OnTimer(GameTimerValue callback, GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) override;

private:
    void ConnectionLost(bool error);
    bool autoChannel_ = false;
    LoginMessageTable<CLoginProc> messages_;
};

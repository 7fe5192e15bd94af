// The relogin proc (kind 4) and the subset proc (kind 6): the game world's ways back to the
// login server without leaving the program. Both log in again with the account held in
// LoginState and go on to the character proc; the relogin proc shows a black screen, the subset
// proc the login screen's root window and backdrop with the channel list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "client/app/procs/login_connection.h"
#include "client/app/procs/proc_manager.h"
#include "client/app/procs/scrolling_backdrop.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/timing/game_timer.h"
#include "platform/net/net_callback.h"

class CReloginProc : public CBaseProc, public INetCallback, public IWndNotify, public CGameTimer, public IMBNotify {
public:
    explicit CReloginProc(CProcManager* manager);
    ~CReloginProc() override { Exit(); }

    bool Init() override;
    // The connection goes on without a handler until the next proc takes it or closes it.
    void Exit() override;
    bool Process() override;
    bool Draw() override;

    void OnConnected(int) override { connection.OnConnected(); }
    void OnDisconnected(int) override { ConnectionLost(false); }
    void OnError(int) override { ConnectionLost(true); }
    void OnReceive(int, const uint8_t* bytes, int length) override { messages_.Dispatch(this, bytes, length); }
    int OnNotify(CWndBase*, int, int, uint32_t, uint32_t) override { return 0; }
    void OnMsgBox(int, WndHandle, int32_t) override;

    void OnLoginResult(const LoginServerMessage& message);

    CLoginConnection connection;
    GameTimerId charProcTimer = 0;
    bool answered = false;

protected:
    int OnTimer(GameTimerValue callback, GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) override;

private:
    void ConnectionLost(bool error);
    LoginMessageTable<CReloginProc> messages_;
};

class CSubsetProc : public CBaseProc, public INetCallback, public IWndNotify, public CGameTimer, public IMBNotify {
public:
    explicit CSubsetProc(CProcManager* manager);
    ~CSubsetProc() override { Exit(); }

    bool Init() override;
    void Exit() override;
    bool Process() override;
    bool Draw() override;

    void OnConnected(int) override { connection.OnConnected(); }
    void OnDisconnected(int) override { ConnectionLost(false); }
    void OnError(int) override { ConnectionLost(true); }
    void OnReceive(int, const uint8_t* bytes, int length) override { messages_.Dispatch(this, bytes, length); }
    int OnNotify(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) override;
    void OnMsgBox(int, WndHandle, int32_t) override {}

    void OnLoginResult(const LoginServerMessage& message);
    void ScheduleCharProc();

    CLoginConnection connection;
    GameTimerId charProcTimer = 0;
    bool answered = false;
    WndHandle rootWindow = 0;
    CScrollingBackdrop backdrop;
    // The channel list as shown (texts of 2531, pictures of 2699).
    std::vector<std::string> channelTexts;
    std::vector<int> channelPictures;
    bool channelListShown = false;

protected:
    int OnTimer(GameTimerValue callback, GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) override;

private:
    void ConnectionLost(bool error);
    LoginMessageTable<CSubsetProc> messages_;
};


// The relogin and subset procs.
#include "client/app/procs/relogin_proc.h"

#include "client/app/gameWnd.h"
#include "client/app/procs/login_proc.h"
#include "client/app/procs/pad_control.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/timing/frame_pacing.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "platform/input/dxinput.h"
#include "platform/net/net.h"
#include "platform/sound/dxsound.h"

namespace {

// Logs in again with the account already held and passes control on by writing the manager's
// pendingKind_. Both procs work alike: Init opens the login connection, Process polls the network,
// runs the timers and lets the connection send its login, and the reply arrives at OnLoginResult
// through the message table. A good reply is copied to LoginState and starts a timer that asks for
// the character proc; the subset proc may first show a channel list and wait for a choice. A
// refusal shows a box and sets answered, which silences the connection loss that follows it.
constexpr int kReloginF4Slot = 3;

void ReloadScriptsOnF4(CWndManagerEx* wnd) {
    CGameWnd* game = GetGameWnd();
    if (game && wnd && InputIsPressed(game->functionKeys_, kReloginF4Slot)) wnd->ReloadScripts();
}

}  // namespace

// ---- relogin ----

CReloginProc::CReloginProc(CProcManager* manager)
    : CBaseProc(manager), CGameTimer(64), messages_(LoginProcMessageTable()) {
    // The table starts from the shared login one; entry 0 is set here so that the login result
    // reaches this class's own handler.
    messages_.Set(0, &CReloginProc::OnLoginResult);
}

bool CReloginProc::Init() {
    // Drops events still queued in the window manager, so that input meant for the previous screen
    // does not act on this one.
    if (wndManager_) wndManager_->queuedEventCount = 0;
    SoundPlayMusic("music\\01.ogg", 100, true, true, 1);
    connection.Open(this);
    return true;
}

void CReloginProc::Exit() {
    LoginState& state = GetLoginState();
    // The connection outlives this object, so its handler must be detached here, or a later poll
    // would call a destroyed proc. The destructor runs Exit again, so every step has to bear a
    // second run.
    if (state.connection > 0) NetSetHandler(state.connection, nullptr);
    Clear();
}

bool CReloginProc::Process() {
    if (wndManager_) wndManager_->ProcessInput();
    ReloadScriptsOnF4(wndManager_);
    // Replies are handled before the timers run, so a timer added by a login result in this poll
    // is already known to the Tick below.
    NetPollAll();
    Tick();
    // A web-login account is not logged in again with its verification code.
    connection.SendLoginOnce(false);
    return true;
}

bool CReloginProc::Draw() {
    FillRect(0, 0, g_render.screenWidth, g_render.screenHeight, 0, 0);
    if (wndManager_) wndManager_->DrawAll();
    return true;
}

void CReloginProc::ConnectionLost(bool error) {
    // A refused login has shown its own box, so one loss after it passes without a second box. The
    // flag is used up here: a further loss is reported again.
    if (answered) {
        answered = false;
        return;
    }
    // Passing this as the notify object makes the closed box come back to OnMsgBox, which leaves
    // for the login proc.
    ShowLoginBox(wndManager_, LoginText(error ? kTextConnectionError : kTextConnectionClosed), 0, this);
}

// The button is ignored: whichever one closes the box, the next proc is the login.
void CReloginProc::OnMsgBox(int, WndHandle, int32_t) {
    if (procManager_) procManager_->pendingKind_ = kProcLogin;
}

void CReloginProc::OnLoginResult(const LoginServerMessage& message) {
    const auto& result = std::get<LoginResultMessage>(message);
    if (result.code != 0) {  // 0xFFFF too: an error like any other here
        ShowLoginBox(wndManager_, LoginText(result.code), 0, this);
        answered = true;
        return;
    }
    CopyLoginResult(result, GetLoginState(), false);
    charProcTimer = AddTimer(kCharProcDelayTicks, kLoginTimerGoToCharProc);
}

// The first value is the one given to AddTimer and tells which timer has run out; the others are
// unused.
int CReloginProc::OnTimer(GameTimerValue callback, GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) {
    if (callback == kLoginTimerGoToCharProc && procManager_) procManager_->pendingKind_ = kProcChar;
    return 0;
}

// ---- subset ----

CSubsetProc::CSubsetProc(CProcManager* manager)
    : CBaseProc(manager), CGameTimer(64), messages_(LoginProcMessageTable()) {
    messages_.Set(0, &CSubsetProc::OnLoginResult);
}

bool CSubsetProc::Init() {
    const int width = g_render.screenWidth, height = g_render.screenHeight;
    if (wndManager_) {
        wndManager_->queuedEventCount = 0;
        // The handle is kept instead of the pointer. If creation fails it stays 0, and Exit then
        // has nothing to destroy.
        if (CWndBase* root = wndManager_->CreateWnd(2700, 0, 0, this)) rootWindow = root->handle;
    }
    if (spriteManager_) {
        backdrop.Create(spriteManager_);
        backdrop.Layout(spriteManager_);
        spriteManager_->spaceValue = 0;
    }
    // At 1024 by 768 the root window goes to (422, 309): 512 - 90, and 84 + 225. Below a width of
    // 800 the y is fixed at 95.
    MoveProcWnd(wndManager_, rootWindow, 2700, width / 2 - 90, width < 800 ? 95 : (height - 600) / 2 + 225);
    SoundPlayMusic("music\\01.ogg", 100, true, true, 1);
    UpdateLoginWindowTitle(-1);
    connection.Open(this);
    return true;
}

void CSubsetProc::Exit() {
    // The connection goes on to the character proc, without a handler until it takes it.
    LoginState& state = GetLoginState();
    if (state.connection > 0) NetSetHandler(state.connection, nullptr);
    if (wndManager_ && rootWindow) wndManager_->DestroyWnd(rootWindow);
    // Zeroed so that the second Exit, from the destructor, does not destroy the window again.
    rootWindow = 0;
    if (spriteManager_) spriteManager_->DeleteAll();
    Clear();
}

bool CSubsetProc::Process() {
    ReloadScriptsOnF4(wndManager_);
    NetPollAll();
    Tick();
    if (CPadControl* pad = GetPadControl()) pad->Update(0);
    if (wndManager_) wndManager_->ProcessInput();
    if (spriteManager_) spriteManager_->UpdateAll();
    connection.SendLoginOnce(false);
    // Runs after UpdateAll has moved the sprites, so the scroll restarts in the same tick in which
    // copy A arrives.
    if (spriteManager_) backdrop.Update(spriteManager_);
    return true;
}

bool CSubsetProc::Draw() {
    const int width = g_render.screenWidth, height = g_render.screenHeight;
    // At 1024 by 768 the picture is drawn at (512, 94); on a screen narrower than 800 its y is 0.
    if (ShapeHandle* shape = LoadLocalShape("log\\w038_02"))
        DrawShapeAlpha(width / 2, width < 800 ? 0 : (height - 600) / 2 + 10, shape, 4001);
    const std::string& version = GetLoginState().versionText;
    // The font is chosen before the text is measured, because the width and height place the text
    // 2 pixels from the right and bottom edges. Push and pop keep the choice from reaching later
    // drawing.
    PushFont();
    SetFont(1);
    DrawText(version.c_str(), width - GetTextWidth(version.c_str(), false) - 2, height - GetWideFontHeight() - 2, 4001,
             0xFFFF, 0);
    PopFont();
    if (spriteManager_) spriteManager_->DrawAll();
    if (wndManager_) wndManager_->DrawAll();
    return true;
}

void CSubsetProc::ConnectionLost(bool error) {
    if (answered) {
        answered = false;
        return;
    }
    // No notify object here: closing the box does not change the proc, unlike in the relogin proc.
    ShowLoginBox(wndManager_, LoginText(error ? kTextConnectionError : kTextConnectionClosed), 0, nullptr);
}

void CSubsetProc::OnLoginResult(const LoginServerMessage& message) {
    const auto& result = std::get<LoginResultMessage>(message);
    LoginState& state = GetLoginState();
    if (result.code != 0) {
        std::string text;
        LoginErrorText(result.code, result.marker, result.paramText, "INVALID RESPONSE", &text);
        ShowLoginBox(wndManager_, text, 0, nullptr);
        answered = true;
        // The change to the login proc is asked for at once, without waiting for the box to be
        // closed.
        if (procManager_) procManager_->pendingKind_ = kProcLogin;
        return;
    }
    CopyLoginResult(result, state, false);
    const ServerInfo* server = LoginServerAt(state.serverRow);
    // A server with a subset value above 0 needs a channel choice first. A row without a server,
    // or a value of 0, goes straight on to the character proc.
    if (server && server->subset > 0) {
        BuildChannelRows(state.serverId, result.channelCount, result.channelLoads, channelTexts, channelPictures);
        FillChannelLists(wndManager_, rootWindow, channelTexts, channelPictures);
        channelListShown = true;
        ShowProcWnd(wndManager_, rootWindow, 2530, true);
        // The list takes the focus so that Enter confirms the channel through OnNotify without a
        // click.
        if (CWndBase* list = FindProcWnd(wndManager_, rootWindow, 2531)) wndManager_->focusWnd = list->handle;
    } else {
        ScheduleCharProc();
    }
}

void CSubsetProc::ScheduleCharProc() {
    charProcTimer = AddTimer(kCharProcDelayTicks, kLoginTimerGoToCharProc);
    // The side pictures slide out while the timer runs, so the movement is seen before the proc
    // changes.
    if (spriteManager_) backdrop.SlideOut(spriteManager_);
}

int CSubsetProc::OnTimer(GameTimerValue callback, GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) {
    if (callback == kLoginTimerGoToCharProc && procManager_) procManager_->pendingKind_ = kProcChar;
    return 0;
}

int CSubsetProc::OnNotify(CWndBase*, int event, int defId, uint32_t p1, uint32_t) {
    // Choosing a row of list 2531 just stores the channel. Control 2532, or Enter in the list,
    // then goes on with the stored value, and 2533 goes back to the login proc.
    if (event == kWndOnCommand && defId == 2531) GetLoginState().channel = static_cast<int>(p1);
    if ((event == kWndOnCommand && defId == 2532) || (event == kWndOnEnter && defId == 2531)) ScheduleCharProc();
    if (event == kWndOnCommand && defId == 2533 && procManager_) procManager_->pendingKind_ = kProcLogin;
    return 0;
}

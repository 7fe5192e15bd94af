// The rows of account_rows.h over the stage proc: leaving the world, the subset, the second
// password (through the notices area, which keeps the run's digits) and the captcha answer.
#include "client/ui_logic/account/account_rows.h"

#include <algorithm>
#include <cstring>

#include "client/app/procs/proc_manager.h"
#include "client/app/settings/login_state.h"
#include "client/stage/house/house_area.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/world_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "engine/core/clock.h"

extern "C" {
#include <lua.h>
}

namespace {

// The wait between leaving the world and asking for the next proc.
constexpr uint32_t kLeaveWaitMs = 2000;
// The highest server subset, and the net commands of a subset switch and of the play-time notice.
constexpr uint32_t kMaxSubset = 8;
constexpr int kSubsetCommand = 71, kAntiPlayTimeCommand = 32;
constexpr int kHouseSubsetText = 3684, kCaptchaRefusedText = 818;
// The second password's lengths, and the most digits the captcha answer's 17-byte field holds
// before its zero byte.
constexpr size_t kSafeVerifyMinLength = 4, kSafeVerifyMaxLength = 6, kCaptchaMaxDigits = 16;

CWndBase* AccountWnd(uint32_t handle) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    return windows ? windows->GetWnd(WndHandle(handle)) : nullptr;
}

// The text an edit holds (a static's text for other text controls; "" for other controls). The
// pointer stays the control's: the password's texts are not copied.
const char* AccountEditText(const CWndBase* control) {
    const auto* text = dynamic_cast<const CWndStatic*>(control);
    const char* value = text ? text->GetText() : nullptr;
    return value ? value : "";
}

bool AllDecimalDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 4 to 6 characters, each a decimal digit.
bool IsSafeVerifyText(const char* text) {
    const std::string_view view(text);
    return view.size() >= kSafeVerifyMinLength && view.size() <= kSafeVerifyMaxLength && AllDecimalDigits(view);
}

void LeaveGameFor(int kind) {
    if (!CurrentStageProc) return;
    CurrentStageProc->LeaveGame();
    ClockSleep(kLeaveWaitMs);
    if (CurrentStageProc && CurrentStageProc->procManager_) CurrentStageProc->procManager_->pendingKind_ = kind;
}

}  // namespace

void Logout() {
    if (CurrentStageProc) CurrentStageProc->LeaveGame();
}

void GameAutoRelogin() { LeaveGameFor(kProcRelogin); }

void GameChangeSubset() { LeaveGameFor(kProcSubset); }

LuaPushed GameSwitchSubset(lua_State* L, LuaNum subset) {
    if (subset.value > kMaxSubset || int64_t(subset.value) == GetLoginState().channel) {
        LuaPushTop(L);
        return {1};
    }
    if (!CurrentStageProc) return {};
    if (CurrentStageProc->House().HouseFlag() && !CurrentStageProc->social().IsFurnitureEditing()) {
        GetStageWindowUi().ShowSystemTextById(kHouseSubsetText);
        return {};
    }
    SendNetCommand(kSubsetCommand, subset.value);
    LuaPushTop(L);
    return {1};
}

int GameGetNowSubset() { return GetLoginState().channel; }

void GameAntiPlayTime() {
    if (CurrentStageProc) SendNetCommand(kAntiPlayTimeCommand, 0);
}

int GameIsSocialLogin() { return std::strchr(GetLoginState().account, '@') ? 1 : 0; }

int GameDoSafeVerify(LuaInt action) { return CurrentStageProc ? CurrentStageProc->CheckSafeVerify(action.value) : 0; }

void GameDoSafeVerifySetWnd(LuaNum window) {
    if (CurrentStageProc) CurrentStageProc->SetSafeVerifyWnd(WndHandle(window.value));
}

bool GameIsSafeVerifySet() { return CurrentStageProc && CurrentStageProc->IsSafeVerifySet(); }

void GameDoSafeVerifyFail() {
    if (CurrentStageProc) CurrentStageProc->CancelVerifiedAction(safe_verify::kPendingAction);
}

void GameSafeVerifyCancel() {
    if (CurrentStageProc) CurrentStageProc->CancelPendingVerifiedAction();
}

LuaTop GameChangeSafeVerifyPassword() {
    if (CurrentStageProc) CurrentStageProc->OpenSafeVerifyChange();
    return {};
}

void GameSetSafeVerifyPicture(LuaNum window, LuaInt index) {
    CWndBase* wnd = AccountWnd(window.value);
    if (!wnd || !CurrentStageProc->HasSafeVerifyPictures()) return;
    ShapeHandle* picture = CurrentStageProc->GetSafeVerifyPicture(index.value);
    if (!picture) return;
    if (!wnd->mainIcon) wnd->mainIcon = std::make_unique<CIconShape>();
    wnd->plainBackground = 0;
    wnd->mainIcon->SetShape(picture);
}

int GameSendSafeVerify(LuaNum edit) {
    CWndBase* wnd = AccountWnd(edit.value);
    if (!wnd) return safe_verify_code::kAccepted;
    const char* text = AccountEditText(wnd);
    if (!IsSafeVerifyText(text)) return safe_verify_code::kBadEntry;
    CurrentStageProc->Notices().EnterSafeVerify(text);
    return safe_verify_code::kAccepted;
}

LuaPushed GameSendSafeVerifyChange(lua_State* L, LuaNum oldEdit, LuaNum newEdit, LuaNum confirmEdit) {
    CWndBase* oldWnd = AccountWnd(oldEdit.value);
    CWndBase* newWnd = AccountWnd(newEdit.value);
    CWndBase* confirmWnd = AccountWnd(confirmEdit.value);
    if (!oldWnd || !newWnd || !confirmWnd) return {};
    // Without a second password the old text is the account's password, sent as its digest.
    const char* oldText = AccountEditText(oldWnd);
    const char* newText = AccountEditText(newWnd);
    int code = !CurrentStageProc->IsSafeVerifySet() || IsSafeVerifyText(oldText) ? safe_verify_code::kAccepted
                                                                                  : safe_verify_code::kBadCurrent;
    if (!IsSafeVerifyText(newText)) code = safe_verify_code::kBadNew;
    if (!IsSafeVerifyText(AccountEditText(confirmWnd))) code = safe_verify_code::kBadConfirm;
    else if (code == safe_verify_code::kAccepted) CurrentStageProc->SendSafeVerifyChange(oldText, newText);
    lua_pushnumber(L, code);
    return {1};
}

LuaPushed GameSendSafeVerifyDelete(lua_State* L, LuaNum edit) {
    CWndBase* wnd = AccountWnd(edit.value);
    if (!wnd) return {};
    const char* text = AccountEditText(wnd);
    int code = safe_verify_code::kBadEntry;
    if (IsSafeVerifyText(text)) {
        CurrentStageProc->Notices().SendSafeVerifyDelete(text);
        code = safe_verify_code::kAccepted;
    }
    lua_pushnumber(L, code);
    return {1};
}

bool GameAnswerCaptcha(std::string_view text) {
    if (!CurrentStageProc) return false;
    if (text.empty() || text.size() > kCaptchaMaxDigits || !AllDecimalDigits(text)) {
        GetStageWindowUi().ShowSystemTextById(kCaptchaRefusedText);
        return false;
    }
    const std::string answer(text);
    SendAnswerCaptcha(answer.c_str());
    return true;
}

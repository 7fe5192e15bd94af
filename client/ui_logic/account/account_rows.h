// The "game" library's rows for leaving the world (to the login, a relogin or the subset choice),
// the server subset, the second password's keypad and change windows and the captcha answer.
// The second password's texts are read from the windows' edits, never through a Lua string, and
// are never traced or shown.
#pragma once
#include <string_view>

#include "client/ui/lua/lua_bind.h"

// The second password's result codes: accepted (or nothing to check); the entered, the current,
// the confirming and the new text is not 4 to 6 digits.
namespace safe_verify_code {
constexpr int kAccepted = 0, kBadEntry = 902, kBadCurrent = 903, kBadConfirm = 904, kBadNew = 905;
}  // namespace safe_verify_code

// game.logout: the world is left for the login screen.
void Logout();
// game.autorelogingame and game.changesubset: the world is left, the window thread waits 2000 ms
// through the clock's sleep (the frame does not draw meanwhile), then the relogin proc (4) or the
// subset proc (6) is asked for.
void GameAutoRelogin();
void GameChangeSubset();
// game.switchsubset(subset): a subset above 8 (read unsigned) or the current one does nothing;
// inside a house while not furnishing text 3684 shows (no result); otherwise net command 71 with
// the subset. The answer is the top, except after text 3684.
LuaPushed GameSwitchSubset(lua_State* L, LuaNum subset);
// game.getnowsubset: the current subset (the login's channel).
int GameGetNowSubset();
// game.antiplaytime: net command 32 with 0.
void GameAntiPlayTime();
// game.issociallogin: 1 when the account name holds "@".
int GameIsSocialLogin();
// game.dosafeverify(action): the gate before a protected action (1: it may go on);
// game.dosafeverifysetdw1(window): the window the action remembers; game.issafeverifyset;
// game.dosafeverifyfail: the pending action given up; game.safeverifycancel: the pending action
// given up and forgotten; game.changesafeverifypwd: the change window (the answer is the top).
int GameDoSafeVerify(LuaInt action);
void GameDoSafeVerifySetWnd(LuaNum window);
bool GameIsSafeVerifySet();
void GameDoSafeVerifyFail();
void GameSafeVerifyCancel();
LuaTop GameChangeSafeVerifyPassword();
// game.setsafeverifypic(window, n): once the keypad pictures have arrived, the window's icon
// shows keypad picture n (0 to 9).
void GameSetSafeVerifyPicture(LuaNum window, LuaInt index);
// game.sendsafeverify(edit): the entered password, 4 to 6 digits, kept for the run and sent
// (out-id 73), answering 0; another text answers 902 and sends nothing; without the edit, 0.
int GameSendSafeVerify(LuaNum edit);
// game.sendsafeverifychange(old, new, confirm): each edit must exist (else no result). The code
// starts at 903 when a password is set and the old text is not 4 to 6 digits, else 0; a new
// text that is not 4 to 6 digits makes it 905, a confirmation that is not makes it 904 (the last
// check wins). With a valid confirmation and code 0 the change is sent (the confirmation is
// tested for its form only). The code is the answer.
LuaPushed GameSendSafeVerifyChange(lua_State* L, LuaNum oldEdit, LuaNum newEdit, LuaNum confirmEdit);
// game.sendsafeverifydelete(edit): 4 to 6 digits send the removal (out-id 72) and answer 0,
// another text answers 902; without the edit, no result.
LuaPushed GameSendSafeVerifyDelete(lua_State* L, LuaNum edit);
// game.answercaptcha(text): 1 to 16 decimal digits are sent as the captcha answer (out-id 69)
// and answer true; another text shows text 818 and answers false.
bool GameAnswerCaptcha(std::string_view text);

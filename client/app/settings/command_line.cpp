// The command-line options as one table of {name, debug only, handler}.
#include "client/app/settings/command_line.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/app/gameWnd.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/viewer/stage_viewer.h"
#include "client/data/strings/language.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/terrain/icon_map.h"
#include "engine/charset/charset.h"

namespace {

// Turns the program's arguments, and in debug mode one environment variable, into start settings.
// ParseCommandLine looks up each word that begins with "-" in kOptions and gives the handler the
// loop index; the handler moves it past the values it takes, so the loop goes on behind them.
// Handlers write to the window's start proc and arguments, to the shared LoginState and to other
// global settings, which later start-up code reads. Where two options set the same field, the
// later one wins.
constexpr int kProcStageKind = 1;
constexpr int kProcLoginKind = 2;

// A whole decimal number that fits an int, else the fallback.
int NumberOr(const char* text, int fallback) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Rejects empty text, trailing characters as in "12x", and overflow. The int limits are tested
    // as well because a 64-bit long holds 3000000000 without an error; errno is cleared above
    // since strtol does not reset it.
    if (end == text || *end != 0 || errno != 0 || value < INT_MIN || value > INT_MAX) return fallback;
    return static_cast<int>(value);
}

// An address of at most 15 characters; a longer one is ignored rather than cut.
void SetAddress(char (&out)[16], const char* text) {
    const size_t n = std::strlen(text);
    // 15 characters and the terminator fill the 16 bytes exactly, and n + 1 copies the terminator
    // too.
    if (n <= 15) std::memcpy(out, text, n + 1);
}

// A slot of the automatic login: 0 to 2, else none (-1).
int AutoSlotOr(const char* text) {
    const int slot = NumberOr(text, -1);
    return slot >= 0 && slot <= 2 ? slot : -1;
}

// VEYRUN_LOGIN = "account password [slot]": the automatic login without the password in the
// process list; it leaves the start proc as it is. Nothing of it is ever printed.
void ReadLoginEnvironment() {
    LoginState& state = GetLoginState();
    const char* value = std::getenv("VEYRUN_LOGIN");
    // A login given on the command line wins: the options are handled first, and autoLogin is then
    // already set.
    if (state.autoLogin || !value) return;
    std::string words[3];
    int count = 0;
    // Splits at spaces and tabs, with runs counting as one separator. It stops after three words,
    // so a password cannot contain a space and further words are ignored.
    for (const char* p = value; *p && count < 3;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        words[count++].assign(start, static_cast<size_t>(p - start));
    }
    // An account without a password leaves the state untouched.
    if (count < 2) return;
    CopyCharsN(state.account, words[0].c_str(), sizeof state.account - 1);
    CopyCharsN(state.password, words[1].c_str(), sizeof state.password - 1);
    state.autoLogin = true;
    state.autoSlot = count == 3 ? AutoSlotOr(words[2].c_str()) : -1;
}

// Gives the next word and moves the index onto it, or gives null and leaves the index alone. The
// result points into argv and is not a copy.
const char* NextArgument(int argc, char** argv, int* index) {
    return TakeOptionArgument(argc, argv, index) ? argv[*index] : nullptr;
}

void TestStage(CGameWnd& w, int argc, char** argv, int* i) {
    w.startProcKind_ = kProcStageKind;
    const char* n = NextArgument(argc, argv, i);
    w.startArgs_[0] = n ? NumberOr(n, 0) : 0;
    // The second argument tells the two users of this proc kind apart: 1 here, 2 for checkmsg.
    w.startArgs_[1] = 1;
}

// The map viewer instead of the logo: "-viewstage <stage id> [characters file]".
void ViewStage(CGameWnd& w, int argc, char** argv, int* i) {
    const char* n = NextArgument(argc, argv, i);
    // Without a stage id the option has no effect, and the start proc stays as it was.
    if (!n) return;
    w.startProcKind_ = kProcViewStage;
    SetViewStageId(NumberOr(n, 0));
    SetViewCharsFile(NextArgument(argc, argv, i));
    const char* light = std::getenv("VEYRUN_VIEW_LIGHT");
    SetViewLight(light ? NumberOr(light, kViewerDaylight) : kViewerDaylight);
}

void CheckMsg(CGameWnd& w, int, char**, int*) {
    w.startProcKind_ = kProcStageKind;
    w.startArgs_[0] = 0;
    w.startArgs_[1] = 2;
}

// Each value is optional, but needs the one before it. "-login" alone asks for the remembered
// login, "-login name" sets the account and autoLogin, and a third value of 0 to 2 sets the slot;
// another third value sets -1.
void Login(CGameWnd& w, int argc, char** argv, int* i) {
    w.startProcKind_ = kProcLoginKind;
    LoginState& state = GetLoginState();
    if (const char* account = NextArgument(argc, argv, i)) {
        CopyCharsN(state.account, account, sizeof state.account - 1);
        state.autoLogin = true;
        if (const char* password = NextArgument(argc, argv, i)) {
            CopyCharsN(state.password, password, sizeof state.password - 1);
            if (const char* slot = NextArgument(argc, argv, i)) state.autoSlot = AutoSlotOr(slot);
        }
    } else {
        state.autoRemembered = true;  // the remembered login, when one is held
    }
}

// "-weblogin": the login proc first, starting a web login at once.
void WebLogin(CGameWnd& w, int, char**, int*) {
    w.startProcKind_ = kProcLoginKind;
    GetLoginState().autoWebLogin = true;
}

void GameIp(CGameWnd&, int argc, char** argv, int* i) {
    if (const char* a = NextArgument(argc, argv, i)) SetAddress(GetGameServerEndpoint().address, a);
}

void GamePort(CGameWnd&, int argc, char** argv, int* i) {
    GameServerEndpoint& e = GetGameServerEndpoint();
    // Text that is no valid number restores the endpoint's built-in port, not the one set before.
    // LoginPort falls back to 0 instead.
    if (const char* p = NextArgument(argc, argv, i)) e.port = NumberOr(p, GameServerEndpoint{}.port);
}

void LoginIp(CGameWnd&, int argc, char** argv, int* i) {
    if (const char* a = NextArgument(argc, argv, i)) SetAddress(GetLoginState().loginEndpoint.address, a);
}

void LoginPort(CGameWnd&, int argc, char** argv, int* i) {
    if (const char* p = NextArgument(argc, argv, i)) GetLoginState().loginEndpoint.port = NumberOr(p, 0);
}

void LoginMap(CGameWnd& w, int argc, char** argv, int* i) {
    w.startProcKind_ = kProcStageKind;
    LoginState& state = GetLoginState();
    // Fills in slot 0 and its map by hand, as if that character had been chosen. An address and
    // then a port may follow the option and are read by the same handlers as for IP and Port.
    state.enteredSlot = 0;
    state.accountBlock.slots[0].mapId = 41;
    GameIp(w, argc, argv, i);
    GamePort(w, argc, argv, i);
}

void LuaDir(CGameWnd&, int argc, char** argv, int* i) {
    if (const char* folder = NextArgument(argc, argv, i)) SetLuaScriptFolder(folder);
}

void Language(CGameWnd&, int argc, char** argv, int* i) {
    const char* n = NextArgument(argc, argv, i);
    const int index = n ? NumberOr(n, 1) : 1;
    // A missing, unreadable or out-of-range number chooses 1, so "-language 9" acts like
    // "-language 1".
    SetLanguage(index >= 2 && index <= 4 ? index : 1);
}

// Names stand without the dash and are compared without regard to case. The flag marks options
// that take effect in debug mode alone.
const CommandLineOption kOptions[] = {
    {"noterraincache", false, [](CGameWnd&, int, char**, int*) { SetTerrainCacheMode(0); }},
    {"terraincachecheck", false, [](CGameWnd&, int, char**, int*) { SetTerrainCacheMode(2); }},
    {"teststage", true, TestStage},
    {"checkmsg", true, CheckMsg},
    {"login", true, Login},
    {"weblogin", true, WebLogin},
    {"IP", true, GameIp},
    {"Port", true, GamePort},
    {"EnIP", true, LoginIp},
    {"EnPort", true, LoginPort},
    {"loginmap", true, LoginMap},
    {"luadir", true, LuaDir},
    {"language", true, Language},
    {"viewstage", true, ViewStage},
};

}  // namespace

bool TakeOptionArgument(int argc, char** argv, int* index) {
    // A word beginning with "-" is taken as the next option, so no value can start with a dash and
    // negative numbers cannot be passed.
    if (!argv || !index || *index + 1 >= argc || !argv[*index + 1] || argv[*index + 1][0] == '-') return false;
    ++*index;
    return true;
}

const CommandLineOption* CommandLineOptions(int* count) {
    *count = static_cast<int>(sizeof kOptions / sizeof kOptions[0]);
    return kOptions;
}

void CGameWnd::ParseCommandLine(int argc, char** argv) {
    // Sets the default first, so that the two terrain cache options can replace 1 with 0 or 2.
    SetTerrainCacheMode(1);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg || arg[0] != '-') continue;
        for (const CommandLineOption& option : kOptions) {
            if (strcasecmp(arg + 1, option.name) != 0) continue;
            // A debug option outside debug mode is passed over without its handler. Its values are
            // then skipped by the loop, because they do not begin with a dash.
            if (!option.debugOnly || debug_) option.handle(*this, argc, argv, &i);
            break;
        }
    }
    if (debug_) ReadLoginEnvironment();
}

// The command line as one table of cases: each option with and without debug mode, the
// following arguments taken up to the next "-x", and the automatic login's cut texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/settings/command_line.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "client/data/strings/language.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/terrain/icon_map.h"
#include "engine/charset/charset.h"
#include "engine/charset/charset_kinds.h"
#include "engine/startup/startup_globals.h"
#include "tests/support/test_support.h"

namespace {

void ResetCommandLineState() {
    GetLoginState() = LoginState{};
    GetGameServerEndpoint() = GameServerEndpoint{};
    SetLanguage(1);
    SetLuaScriptFolder("");
    SetTerrainCacheMode(1);
}

// One parse's result as plain values. The defaults describe a command line that had no effect, so
// a case states only what differs from Outcome{}.
struct Outcome {
    int kind = 5, arg0 = 0, arg1 = 0;
    std::string gameAddress = "127.0.0.1";
    int gamePort = 6901;
    std::string loginAddress;
    int loginPort = 0;
    std::string account, password;
    int slot = 0;
    // Stays -1 when no slot is given or the number is refused: the cases below take 1 and 2 but
    // drop 3 and 5.
    int autoSlot = -1;
    bool autoLogin = false;
    int mapId = 0;
    int language = 1;
    std::string folder = "big5";
    std::string luaDir;
    int terrainMode = 1;
};

// Gathers the result from the window and from the global settings into copies, so it must run
// before the next reset wipes the globals.
Outcome Observe(const CGameWnd& wnd) {
    Outcome o;
    o.kind = wnd.startProcKind_;
    o.arg0 = wnd.startArgs_[0];
    o.arg1 = wnd.startArgs_[1];
    o.gameAddress = GetGameServerEndpoint().address;
    o.gamePort = GetGameServerEndpoint().port;
    const LoginState& s = GetLoginState();
    o.loginAddress = s.loginEndpoint.address;
    o.loginPort = s.loginEndpoint.port;
    o.account = s.account;
    o.password = s.password;
    o.slot = s.enteredSlot;
    o.autoSlot = s.autoSlot;
    o.autoLogin = s.autoLogin;
    // Only slot 0 is looked at, which is where "-loginmap" puts its map 41.
    o.mapId = static_cast<int>(s.accountBlock.slots[0].mapId);
    o.language = GetLanguageIndex();
    o.folder = GetLanguageFolder();
    o.luaDir = GetLuaScriptFolder();
    o.terrainMode = GetTerrainCacheMode();
    return o;
}

// Compares field by field so that a failure names the field. A field added to Outcome needs a line
// here and in Observe, or a difference in it goes unnoticed.
void ExpectSame(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.arg0, b.arg0);
    EXPECT_EQ(a.arg1, b.arg1);
    EXPECT_EQ(a.gameAddress, b.gameAddress);
    EXPECT_EQ(a.gamePort, b.gamePort);
    EXPECT_EQ(a.loginAddress, b.loginAddress);
    EXPECT_EQ(a.loginPort, b.loginPort);
    EXPECT_EQ(a.account, b.account);
    EXPECT_EQ(a.password, b.password);
    EXPECT_EQ(a.slot, b.slot);
    EXPECT_EQ(a.autoSlot, b.autoSlot);
    EXPECT_EQ(a.autoLogin, b.autoLogin);
    EXPECT_EQ(a.mapId, b.mapId);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.folder, b.folder);
    EXPECT_EQ(a.luaDir, b.luaDir);
    EXPECT_EQ(a.terrainMode, b.terrainMode);
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCommandLineState(); }
    void TearDown() override {
        ResetCommandLineState();
        // ResetCommandLineState makes no call to select a character set, so Big5 is put back here
        // for the tests that follow.
        CharSetSelect(0);
    }
    // Must stay declared before cd_, which is built from its path; members are destroyed in
    // reverse, so cd_ also ends first.
    testing_support::TempDir dir_;
    testing_support::ScopedChdir cd_{dir_.path()};
};

// Takes the arguments by value because the program name is added and the parser gets writable
// pointers into the strings.
Outcome Parse(std::vector<std::string> args, bool debug) {
    ResetCommandLineState();
    CGameWnd wnd;
    // Set before parsing, since it decides whether the debug-only options count.
    wnd.debug_ = debug ? 1 : 0;
    // Has to come before the pointers are collected: inserting moves the strings and would leave
    // earlier pointers dangling.
    args.insert(args.begin(), "veyrun");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The closing null follows the argv convention and is not counted: {"-teststage", "7"} gives a
    // count of 3 and four pointers.
    argv.push_back(nullptr);
    wnd.ParseCommandLine(static_cast<int>(args.size()), argv.data());
    return Observe(wnd);
}

TEST_F(CommandLineTest, EveryOptionWithAndWithoutDebug) {
    using Change = std::function<void(Outcome&)>;
    const struct {
        std::vector<std::string> args;
        Change change;  // what debug mode gives, from the defaults
        // False means that without debug mode the result must be plain Outcome{}. For a case whose
        // change is empty the flag makes no difference.
        bool withoutDebugToo;
    } cases[] = {
        {{"-noterraincache"}, [](Outcome& o) { o.terrainMode = 0; }, true},
        {{"-TerrainCacheCheck"}, [](Outcome& o) { o.terrainMode = 2; }, true},
        {{"-teststage", "7"}, [](Outcome& o) { o.kind = 1, o.arg0 = 7, o.arg1 = 1; }, false},
        {{"-teststage"}, [](Outcome& o) { o.kind = 1, o.arg0 = 0, o.arg1 = 1; }, false},
        {{"-teststage", "x7"}, [](Outcome& o) { o.kind = 1, o.arg0 = 0, o.arg1 = 1; }, false},
        {{"-CHECKMSG", "5"}, [](Outcome& o) { o.kind = 1, o.arg0 = 0, o.arg1 = 2; }, false},
        {{"-IP", "10.0.0.2", "-Port", "7001"}, [](Outcome& o) { o.gameAddress = "10.0.0.2", o.gamePort = 7001; }, false},
        {{"-IP", "123.123.123.1234"}, [](Outcome&) {}, false},  // 16 characters: ignored
        {{"-ip", "123.123.123.123"}, [](Outcome& o) { o.gameAddress = "123.123.123.123"; }, false},
        {{"-Port", "70x"}, [](Outcome&) {}, false},
        {{"-EnIP", "10.1.1.1", "-EnPort", "6900"}, [](Outcome& o) { o.loginAddress = "10.1.1.1", o.loginPort = 6900; }, false},
        {{"-loginmap", "10.0.0.9", "7100"},
         [](Outcome& o) { o.kind = 1, o.slot = 0, o.mapId = 41, o.gameAddress = "10.0.0.9", o.gamePort = 7100; }, false},
        {{"-loginmap"}, [](Outcome& o) { o.kind = 1, o.mapId = 41; }, false},
        {{"-luadir", "ui\\lua"}, [](Outcome& o) { o.luaDir = "ui\\lua"; }, false},
        {{"-language", "2"}, [](Outcome& o) { o.language = 2, o.folder = "gb"; }, false},
        {{"-language", "3"}, [](Outcome& o) { o.language = 3, o.folder = "sjis"; }, false},
        {{"-language", "4"}, [](Outcome& o) { o.language = 4, o.folder = "eng"; }, false},
        {{"-language", "5"}, [](Outcome&) {}, false},
        {{"-language"}, [](Outcome&) {}, false},
        {{"-unknown", "-teststage", "3"}, [](Outcome& o) { o.kind = 1, o.arg0 = 3, o.arg1 = 1; }, false},
        {{"teststage", "3"}, [](Outcome&) {}, true},  // no "-": skipped
        // An option's arguments stop at the next "-x", which is read as an option itself.
        {{"-teststage", "-checkmsg"}, [](Outcome& o) { o.kind = 1, o.arg0 = 0, o.arg1 = 2; }, false},
        {{"-login"}, [](Outcome& o) { o.kind = 2; }, false},
        {{"-login", "Player"}, [](Outcome& o) { o.kind = 2, o.account = "Player", o.autoLogin = true; }, false},
        {{"-login", "Player", "pw"},
         [](Outcome& o) { o.kind = 2, o.account = "Player", o.password = "pw", o.autoLogin = true; }, false},
        {{"-login", "Player", "pw", "2"},
         [](Outcome& o) { o.kind = 2, o.account = "Player", o.password = "pw", o.autoSlot = 2, o.autoLogin = true; },
         false},
        {{"-login", "Player", "pw", "3"},
         [](Outcome& o) { o.kind = 2, o.account = "Player", o.password = "pw", o.autoLogin = true; }, false},
        {{"-login", "Player", "-Port", "7002"},
         [](Outcome& o) { o.kind = 2, o.account = "Player", o.gamePort = 7002, o.autoLogin = true; }, false},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        // Built anew for each case, so no change carries over into the next.
        Outcome expected;
        c.change(expected);
        ExpectSame(Parse(c.args, true), expected);
        ExpectSame(Parse(c.args, false), c.withoutDebugToo ? expected : Outcome{});
    }
}

// The limits are 20 bytes for the account and 32 for the password, and a two-byte character that
// would straddle the limit is dropped whole.
TEST_F(CommandLineTest, LoginTextsAreCutByWholeCharacters) {
    CharSetSelect(0);  // Big5: two bytes a character
    // 21 ASCII letters: 20 kept. 11 Big5 characters (22 bytes): 10 kept (20 bytes).
    const std::string big5Char = "\xA4\xA4";
    std::string wide;
    for (int i = 0; i < 11; ++i) wide += big5Char;
    // 1 + 16 * 2 = 33 bytes. A plain cut at 32 would keep half of the last character, so 31
    // remain.
    std::string password = "a";
    for (int i = 0; i < 16; ++i) password += big5Char;  // 33 bytes: the last character does not fit
    const struct {
        // In the third case the account is 1 + 22 = 23 bytes; nine whole characters after the "a"
        // end at 19 and the tenth would end at 21, so 19 are kept. Its password of exactly 32
        // bytes stays uncut.
        std::string account, password, expectAccount, expectPassword;
    } cases[] = {
        {std::string(21, 'a'), std::string(33, 'p'), std::string(20, 'a'), std::string(32, 'p')},
        {wide, password, wide.substr(0, 20), password.substr(0, 31)},
        {"a" + wide, std::string(32, 'p'), ("a" + wide).substr(0, 19), std::string(32, 'p')},
    };
    for (const auto& c : cases) {
        const Outcome o = Parse({"-login", c.account, c.password}, true);
        EXPECT_EQ(o.account, c.expectAccount);
        EXPECT_EQ(o.password, c.expectPassword);
    }
}

// The index names the argument last consumed. Success moves it on by one to the argument taken,
// and a refusal leaves it where it was, so the caller's loop meets the next option itself.
TEST(TakeOptionArgumentTest, StopsAtAnOptionAndAtTheEnd) {
    std::string a0 = "veyrun", a1 = "-x", a2 = "v", a3 = "-y";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    int index = 1;
    EXPECT_TRUE(TakeOptionArgument(4, argv, &index));
    EXPECT_EQ(index, 2);
    // The next argument is "-y", an option, so it is not taken.
    EXPECT_FALSE(TakeOptionArgument(4, argv, &index));
    EXPECT_EQ(index, 2);
    // Now at the last argument: the next position equals the count of 4 and there is nothing to
    // take.
    index = 3;
    EXPECT_FALSE(TakeOptionArgument(4, argv, &index));
    EXPECT_EQ(index, 3);
    int count = 0;
    const CommandLineOption* options = CommandLineOptions(&count);
    int free = 0;
    // Adds 1 for each option that also works without debug mode. The totals below must be adjusted
    // when an option is added or its debugOnly flag changes.
    for (int i = 0; i < count; ++i) free += !options[i].debugOnly;
    EXPECT_EQ(count, 14);
    EXPECT_EQ(free, 2);
}

}  // namespace

// The variable fills in account, password and slot but leaves the start kind at 5, whereas
// "-login" sets it to 2. When "-login" has given a name the variable is ignored as a whole: in the
// last case its slot 0 is not taken either and autoSlot stays -1.
TEST_F(CommandLineTest, TheLoginEnvironmentVariableOnlyInDebugModeAndAfterTheOption) {
    // The value is split at runs of spaces and tabs. A name without a password does nothing,
    // unlike "-login" with a name alone, and a refused slot such as 5 still leaves name and
    // password in force.
    const struct {
        const char* value;
        std::vector<std::string> args;
        bool debug;
        std::function<void(Outcome&)> change;
    } cases[] = {
        {"Demo demo1234", {}, true, [](Outcome& o) { o.account = "Demo", o.password = "demo1234", o.autoLogin = true; }},
        {"  Demo\tdemo1234  1 ", {}, true,
         [](Outcome& o) { o.account = "Demo", o.password = "demo1234", o.autoSlot = 1, o.autoLogin = true; }},
        {"Demo demo1234 5", {}, true, [](Outcome& o) { o.account = "Demo", o.password = "demo1234", o.autoLogin = true; }},
        {"Demo", {}, true, [](Outcome&) {}},
        {"Demo demo1234", {}, false, [](Outcome&) {}},
        {"Env envpw 0", {"-login", "Arg", "argpw"}, true,
         [](Outcome& o) { o.kind = 2, o.account = "Arg", o.password = "argpw", o.autoLogin = true; }},
    };
    for (const auto& c : cases) {
        // The final 1 lets each case overwrite the value of the one before.
        setenv("VEYRUN_LOGIN", c.value, 1);
        Outcome expected;
        c.change(expected);
        ExpectSame(Parse(c.args, c.debug), expected);
    }
    // The environment belongs to the whole process; left set, it would log in any later debug
    // parse that has no "-login".
    unsetenv("VEYRUN_LOGIN");
}

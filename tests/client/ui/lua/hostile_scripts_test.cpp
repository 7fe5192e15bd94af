// The hostile window scripts in the window Lua of the UI harness: each ends as its table says,
// then the native side reads, writes and calls globals, registers libraries and classes and
// loads a layout file with custom globals; no metamethod of the script runs for any of it, no
// panic happens and the state still runs scripts. Also the panic boundary itself, the library
// name conflicts and unpack compared with the library's own for valid ranges.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_guard.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/pd_comp.h"
#include "client/ui/lua/window_library.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/lua/hostile_scripts.h"
#include "tests/client/ui/wnd/wnd_fixture.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lualib.h>
}

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;
using wnd_test::TraceMark;

namespace {

int Ping(lua_State* L) {
    lua_pushnumber(L, 1);
    return 1;
}
constexpr luaL_Reg kPingRows[] = {{"ping", Ping}};

class HostileScriptTest : public testing::TestWithParam<HostileScript> {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir((dir_.path() + "/save").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir_.path() + "/save/cfg").c_str(), 0755), 0);
        ClearLayoutState();
        SetLayoutScreenSize(1280, 720);
        ASSERT_TRUE(h_.LoadXml("setting\\hostile.xml",
                               "<root><window id=\"1\" class=\"1\" style=\"1\" range=\"0,0,40,20\"/></root>"));
        ASSERT_TRUE(InitWindowLua(&h_.Wnd()));
        window_ = h_.Wnd().CreateWnd(1, 0, 0, nullptr, 0);
        ASSERT_NE(window_, nullptr);
        panicsBefore_ = LuaPanicCount();
    }
    void TearDown() override {
        DestroyWindowLua();
        ClearLayoutState();
        SetLayoutScreenSize(0, 0);
        EXPECT_EQ(LuaPanicCount(), panicsBefore_);
    }
    CLuaObj& lua() { return *GetLuaObj(); }
    void Run(const char* code) {
        std::string message;
        EXPECT_TRUE(lua().RunBuffer(code, std::strlen(code), "check", &message)) << message;
    }
    TempDir dir_;
    ScopedChdir chdir_{dir_.path()};
    ui_harness::UiHarness h_;
    CWndBase* window_ = nullptr;
    int panicsBefore_ = 0;
};

TEST_P(HostileScriptTest, EndsAsATracedLuaErrorAndTheClientGoesOn) {
    const HostileScript& script = GetParam();
    Run("function probe(a) return a + 1 end  N = 7");
    lua().SetGlobalInt("TEST_WND", static_cast<int>(window_->handle));
    {
        TraceMark mark;
        std::string message;
        const bool ran = lua().RunBuffer(script.script, std::strlen(script.script), "hostile", &message);
        if (script.error) {
            EXPECT_FALSE(ran);
            EXPECT_NE(message.find(script.error), std::string::npos) << message;
            EXPECT_TRUE(mark.Has("LuaRun:error"));
        } else {
            EXPECT_TRUE(ran) << message;
        }
    }
    // Many writes, so that collection steps (and finalisers a script left) run on the native
    // side; a failing one is traced, then the finalisers left are drained.
    for (int i = 0; i < 6000; ++i) lua().SetGlobalInt(("FILL_" + std::to_string(i)).c_str(), i);
    if (lua().GlobalType("GC_RUNS") == LUA_TNUMBER) {
        EXPECT_GT(lua().GetGlobalInt("GC_RUNS"), 1);
    }
    const char* collect = "collectgarbage()";
    for (int i = 0; i < 400 && !lua().RunBuffer(collect, std::strlen(collect), "collect"); ++i) {
    }
    EXPECT_EQ(lua().GetGlobalInt("FILL_5999"), 5999);

    TraceMark mark;
    EXPECT_EQ(lua().CallGlobal<int32_t>("probe", 41), 42);
    lua().CallFunction("no_such_function");
    EXPECT_TRUE(mark.Has("LuaCall:error"));
    EXPECT_EQ(lua().GetGlobalInt("N"), 7);
    EXPECT_EQ(lua().GetGlobalNumber("no_such_global"), 0u);
    EXPECT_FALSE(lua().GetGlobalBool("no_such_global"));
    EXPECT_TRUE(lua().IsGlobalOfType("probe", LUA_TFUNCTION));
    lua().SetGlobalInt("SET_INT", -5);
    lua().SetGlobalBool("SET_BOOL", true);
    lua().SetGlobalNil("N");
    EXPECT_EQ(lua().GetGlobalInt("SET_INT"), -5);
    EXPECT_TRUE(lua().GetGlobalBool("SET_BOOL"));
    EXPECT_EQ(lua().GlobalType("N"), LUA_TNIL);

    lua_State* L = lua().state();
    RegisterLuaLibrary(L, "game", kPingRows);
    RegisterLuaLibrary(L, "system", kPingRows);
    RegisterLuaLibrary(L, "window", WindowLibraryRows());
    PDComp record;
    EXPECT_TRUE(PublishPDComp(&record));
    EXPECT_EQ(lua().GlobalType("gPDComp"), LUA_TUSERDATA);
    WithdrawPDComp(&record);
    EXPECT_EQ(lua().GlobalType("gPDComp"), LUA_TNIL);

    WriteFile(dir_.path() + "/save/cfg/vav_1280_720.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n\t<window name=\"WND_HOSTILE\" x=\"30\" y=\"40\">\n"
              "\t\t<custom name=\"HOSTILE_ZOOM\" value=\"3\"/>\n\t</window>\n</root>\n");
    EXPECT_TRUE(LoadLayoutFile("save\\cfg\\vav_1280_720.xml", nullptr));
    EXPECT_EQ(lua().GetGlobalInt("HOSTILE_ZOOM"), 3);
    EXPECT_EQ(lua().GetGlobalInt("WND_HOSTILE_X"), 30);

    Run(script.after);
    Run("assert(rawget(_G, 'SET_INT') == -5 and rawget(_G, 'game').ping() == 1)");
    EXPECT_FALSE(mark.Has("Lua:panic"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, HostileScriptTest, testing::ValuesIn(kHostileScripts),
                         [](const testing::TestParamInfo<HostileScript>& info) { return std::string(info.param.name); });

class LuaGuardTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitWindowLua(nullptr)); }
    void TearDown() override { DestroyWindowLua(); }
    CLuaObj& lua() { return *GetLuaObj(); }
};

// A Lua error raised where no protected call runs is the fault the boundary catches: traced,
// the stack back to its height, and the state goes on running scripts.
TEST_F(LuaGuardTest, APanicLeavesThroughTheBoundary) {
    lua_State* L = lua().state();
    lua_pushnumber(L, 1);
    const int panics = LuaPanicCount();
    TraceMark mark;
    bool after = false;
    EXPECT_FALSE(LuaPanicBoundary(L, [&] {
        lua_pushstring(L, "unprotected");
        lua_error(L);
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_EQ(LuaPanicCount(), panics + 1);
    EXPECT_TRUE(mark.Has("Lua:panic"));
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
    const char* code = "X = 1 + 1";
    EXPECT_TRUE(lua().RunBuffer(code, std::strlen(code), "after"));
    EXPECT_EQ(lua().GetGlobalInt("X"), 2);
    EXPECT_TRUE(LuaPanicBoundary(L, [] {}));
}

TEST_F(LuaGuardTest, ProtectedCallsReportTheErrorObjectAndKeepTheStack) {
    lua_State* L = lua().state();
    lua_pushnumber(L, 5);
    EXPECT_EQ(LuaProtectedCall(L, [](lua_State* S) { luaL_error(S, "raised %d", 3); }), LUA_ERRRUN);
    EXPECT_EQ(LuaErrorText(L, "?"), "raised 3");
    lua_pop(L, 1);
    EXPECT_EQ(LuaProtectedCall(L, [](lua_State* S) {
                  lua_pushnumber(S, 2.5);
                  lua_error(S);
              }),
              LUA_ERRRUN);
    EXPECT_EQ(LuaErrorText(L, "?"), "2.5");
    lua_pop(L, 1);
    EXPECT_EQ(LuaProtectedCall(L, [](lua_State* S) {
                  lua_newtable(S);
                  lua_error(S);
              }),
              LUA_ERRRUN);
    EXPECT_EQ(LuaErrorText(L, "other"), "other");
    lua_pop(L, 1);
    int seen = 0;
    EXPECT_EQ(LuaProtectedCall(L, [&](lua_State* S) { seen = lua_gettop(S); }), 0);
    EXPECT_EQ(seen, 0) << "the body runs in a frame of its own";
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}

// The program's library wins over a script's value of another kind, traced; a table the script
// made is taken as the library, as luaL_register takes it.
TEST_F(LuaGuardTest, LibraryNameConflictsAreTracedAndTheLibraryWins) {
    lua_State* L = lua().state();
    const char* code = "game = 5  system = {mine = 1}";
    ASSERT_TRUE(lua().RunBuffer(code, std::strlen(code), "names"));
    {
        TraceMark mark;
        RegisterLuaLibrary(L, "game", kPingRows);
        EXPECT_EQ(mark.Count("RegisterLuaLibrary:nameConflict"), 1);
    }
    {
        TraceMark mark;
        RegisterLuaLibrary(L, "system", kPingRows);
        EXPECT_FALSE(mark.Has("RegisterLuaLibrary:nameConflict"));
    }
    const char* check = "assert(game.ping() == 1 and system.ping() == 1 and system.mine == 1)\n"
                        "game = 6";
    ASSERT_TRUE(lua().RunBuffer(check, std::strlen(check), "check"));
    TraceMark mark;
    RegisterLuaLibrary(L, "game", kPingRows);  // again: the registered table comes back
    EXPECT_EQ(mark.Count("RegisterLuaLibrary:nameConflict"), 1);
    const char* again = "assert(game.ping() == 1 and package == nil)";
    EXPECT_TRUE(lua().RunBuffer(again, std::strlen(again), "again"));
}

// Valid ranges give what the library's own unpack gives, down to the exact stack limit; the
// library's state here is a plain one with its base library.
TEST_F(LuaGuardTest, UnpackAgreesWithTheLibraryForValidRanges) {
    lua_State* reference = luaL_newstate();
    ASSERT_NE(reference, nullptr);
    luaL_openlibs(reference);
    const char* kCalls[] = {
        "{}",
        "{1, 2, 3}",
        "{1, 2, 3}, 2",
        "{1, 2, 3}, 2, 5",
        "{1, nil, 3}",
        "{[-2] = 'a', [0] = 'b', 'c'}, -2, 1",
        "{}, 1, 0",
        "{}, 0, 0",
        "{}, 5, 4",
        "{}, 2^31 - 1, 2^31 - 1",
        "{}, 2^31 - 3, 2^31 - 1",
        "{}, -2^31, -2^31 + 1",
        "{}, 2^31, 2^31 + 2",
        "{}, 1.6, 2.4",
        "{}, -0.5, 0.5",
        "{}, '2', '3'",
        "{}, 1, 7990",
        "{}, 1, 7994",
        "{}, 1, 7995",
        "{}, 1, 7996",
        "{}, 1, 7997",
        "{}, 2, 7998",
        "{}, 1, 1e6",
        "5",
        "{}, 'x'",
        "nil",
    };
    // Each call's results (count and values) or its error, as text.
    const std::string kSerialise =
        "local function show(ok, ...) local n = select('#', ...) local out = {tostring(ok), n}\n"
        "  for i = 1, math.min(n, 8) do out[#out + 1] = tostring((select(i, ...))) end\n"
        "  return table.concat(out, ' ') end\n";
    for (const char* call : kCalls) {
        const std::string chunk = kSerialise + "RESULT = show(pcall(unpack, " + call + "))";
        std::string ours, theirs;
        ASSERT_TRUE(lua().RunBuffer(chunk.data(), chunk.size(), "ours"));
        lua_State* L = lua().state();
        lua_getglobal(L, "RESULT");
        ours = lua_tostring(L, -1);
        lua_pop(L, 1);
        ASSERT_EQ(luaL_loadbuffer(reference, chunk.data(), chunk.size(), "theirs"), 0);
        ASSERT_EQ(lua_pcall(reference, 0, 0, 0), 0) << lua_tostring(reference, -1);
        lua_getglobal(reference, "RESULT");
        theirs = lua_tostring(reference, -1);
        lua_pop(reference, 1);
        EXPECT_EQ(ours, theirs) << call;
    }
    lua_close(reference);
}

}  // namespace

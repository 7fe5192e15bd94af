// The Lua state object: life cycle, protected calls and typed globals.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "client/ui/lua/lua_obj.h"

namespace {

void RunChunk(CLua& lua, const char* chunk) {
    ASSERT_EQ(luaL_loadstring(lua.state(), chunk), 0);
    ASSERT_EQ(lua_pcall(lua.state(), 0, 0, 0), 0) << lua_tostring(lua.state(), -1);
}

class WindowLuaTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitWindowLua(nullptr)); }
    void TearDown() override {
        DestroyWindowLua();
        SetWindowLuaDebug(false);
    }
    CLuaObj& lua() { return *GetLuaObj(); }
};

}  // namespace

TEST_F(WindowLuaTest, OpensOnlyTheFourSafeLibrariesAndNoWindowLibrary) {
    auto present = [&](const char* name) {
        return lua().IsGlobalOfType(name, LUA_TTABLE) || lua().IsGlobalOfType(name, LUA_TFUNCTION);
    };
    for (const char* name : {"print", "pcall", "table", "string", "math", "coroutine"}) EXPECT_TRUE(present(name)) << name;
    for (const char* name : {"io", "os", "package", "debug", "require", "dofile", "loadfile", "window"}) EXPECT_FALSE(present(name)) << name;
}

TEST_F(WindowLuaTest, LoadsTextChunksButNoBinaryChunk) {
    RunChunk(lua(), "local f = loadstring('A = 7'); f()");
    EXPECT_EQ(lua().GetGlobalInt("A"), 7);
    RunChunk(lua(), "local parts = {'B = ', '8'}; local i = 0\n"
               "local f = load(function() i = i + 1; return parts[i] end); f()");
    EXPECT_EQ(lua().GetGlobalInt("B"), 8);
    RunChunk(lua(), "local f, err = loadstring(string.dump(function() end)); BIN_FAILED = (f == nil)");
    EXPECT_TRUE(lua().GetGlobalBool("BIN_FAILED"));
    RunChunk(lua(), "local s = string.dump(function() end); local done = false\n"
               "local f = load(function() if done then return nil end; done = true; return s end)\n"
               "LOAD_FAILED = (f == nil)");
    EXPECT_TRUE(lua().GetGlobalBool("LOAD_FAILED"));
}

TEST_F(WindowLuaTest, ReinitReplacesTheStateAndDestroyClearsIt) {
    lua().SetGlobalInt("KEEP", 5);
    CLuaObj* first = GetLuaObj();
    ASSERT_TRUE(InitWindowLua(nullptr));
    EXPECT_NE(GetLuaObj(), nullptr);
    EXPECT_EQ(lua().GetGlobalInt("KEEP"), 0) << "globals are lost with the old state";
    (void)first;
    DestroyWindowLua();
    EXPECT_EQ(GetLuaObj(), nullptr);
    ASSERT_TRUE(InitWindowLua(nullptr));
}

TEST_F(WindowLuaTest, CallFunctionRunsAGlobalFunction) {
    RunChunk(lua(), "function Bump() COUNT = (COUNT or 0) + 1 end");
    lua().CallFunction("Bump");
    lua().CallFunction("Bump");
    EXPECT_EQ(lua().GetGlobalInt("COUNT"), 2);
    EXPECT_EQ(lua_gettop(lua().state()), 0);
}

TEST_F(WindowLuaTest, FailedCallsAreReportedOnlyWithTheDebugSettingAndLeaveTheStackClean) {
    RunChunk(lua(), "function Fail() error('boom') end");
    testing::internal::CaptureStderr();
    lua().CallFunction("Missing");
    lua().CallFunction("Fail");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lua_gettop(lua().state()), 0);

    SetWindowLuaDebug(true);
    ASSERT_TRUE(InitWindowLua(nullptr));
    testing::internal::CaptureStderr();
    lua().CallFunction("Missing");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("error calling function (", 0), 0u) << err;
    EXPECT_NE(err.find("nil value"), std::string::npos) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(lua_gettop(lua().state()), 0);
}

TEST_F(WindowLuaTest, TypedGlobalsCheckTheirTypeFirst) {
    lua().SetGlobalInt("N", -42);
    lua().SetGlobalBool("B", true);
    RunChunk(lua(), "S = 'text'; T = {}; H = 4294967295; R1 = 2.5; R2 = 3.5; NEG = -2.7; NUMTEXT = '12'");
    struct {
        const char* name;
        int asInt;
        bool asBool;
    } const cases[] = {
        {"N", -42, true},  {"B", 0, true},    {"S", 0, true},  {"T", 0, true},        {"MISSING", 0, false},
        {"R1", 2, true},   {"R2", 4, true},   {"NEG", -3, true}, {"NUMTEXT", 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lua().GetGlobalInt(c.name), c.asInt) << c.name;
        EXPECT_EQ(lua().GetGlobalBool(c.name), c.asBool) << c.name;
    }
    lua().SetGlobalBool("F", false);
    EXPECT_FALSE(lua().GetGlobalBool("F"));
    EXPECT_EQ(lua().GetGlobalNumber("H"), 0xFFFFFFFFu);
    EXPECT_EQ(lua().GetGlobalNumber("NEG"), static_cast<uint32_t>(-2));
    EXPECT_EQ(lua().GetGlobalNumber("S"), 0u);
    EXPECT_TRUE(lua().IsGlobalOfType("N", LUA_TNUMBER));
    EXPECT_TRUE(lua().IsGlobalOfType("B", LUA_TBOOLEAN));
    EXPECT_FALSE(lua().IsGlobalOfType("B", LUA_TNUMBER));
    EXPECT_FALSE(lua().IsGlobalOfType("MISSING", LUA_TNIL));
    EXPECT_EQ(lua_gettop(lua().state()), 0);
}

TEST(WindowLuaFolder, KeepsTheScriptFolder) {
    SetLuaScriptFolder("lua\\ui");
    EXPECT_STREQ(GetLuaScriptFolder(), "lua\\ui");
    SetLuaScriptFolder(nullptr);
    EXPECT_STREQ(GetLuaScriptFolder(), "");
}

// The Lua state object: sandbox, life cycle, the call family, argument readers and typed globals.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/support/test_support.h"

using testing_support::RunTool;

namespace {

// The helper returns void because ASSERT macros need that. A failed assertion leaves only this
// helper, and the calling test goes on.
void RunChunk(CLua& lua, const char* chunk) {
    ASSERT_EQ(luaL_loadstring(lua.state(), chunk), 0);
    ASSERT_EQ(lua_pcall(lua.state(), 0, 0, 0), 0) << lua_tostring(lua.state(), -1);
}

// Runs the chunk in a protected call and answers its error message without the position of the
// script line ("" when it ran).
std::string ChunkError(CLua& lua, const char* chunk) {
    // Loading and running share one exit, so a syntax error and a run-time error are both answered
    // as text and taken off the stack.
    lua_State* L = lua.state();
    if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        // luaL_loadstring names a chunk after its own source, so an error in probe(1, 2) starts
        // with [string "probe(1, 2)"]:1: and that part is removed. Lua shortens the name of long
        // or multi-line sources; the prefix then does not match and the message is returned whole.
        const std::string position = "[string \"" + std::string(chunk) + "\"]:1: ";
        return message.rfind(position, 0) == 0 ? message.substr(position.size()) : message;
    }
    return "";
}

// Each test starts with a new state that has no window manager.
class WindowLuaTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitWindowLua(nullptr)); }
    void TearDown() override {
        // The debug setting lives outside the state and survives its destruction, so it is
        // switched off separately to keep it from reaching the next test.
        DestroyWindowLua();
        SetWindowLuaDebug(false);
    }
    // Looks the object up on each use, because a test may replace it with InitWindowLua; a
    // reference kept across that call could refer to the old one. The object must exist.
    CLuaObj& lua() { return *GetLuaObj(); }
};

// Values the reader probes saw.
struct Probe {
    int32_t i = 0;
    uint32_t u = 0;
    bool b = false;
    int64_t i64 = 0;
    std::string s;
} g_probe;

// The probes read through GetLua() and not through their parameter, so they work only when called
// from the current global state. A bad argument raises before the assignment, which leaves the
// stored value as it was.
int ProbeInt(lua_State*) {
    g_probe.i = GetLua().CheckArgInt(1);
    return 0;
}
int ProbeNumber(lua_State*) {
    g_probe.u = GetLua().CheckArgNumber(1);
    return 0;
}
int ProbeBool(lua_State*) {
    g_probe.b = GetLua().CheckArgBool(1);
    return 0;
}
// Reads position 3 without touching 1 and 2, so the error must carry the position asked for and
// not the number of arguments passed.
int ProbeThird(lua_State*) {
    g_probe.i = GetLua().CheckArgInt(3);
    return 0;
}
int ProbeInt64(lua_State*) {
    g_probe.i64 = GetLua().CheckArgInt64(1);
    return 0;
}
// The text is copied into the probe, so the test can look at it after the call has ended and the
// argument is gone.
int ProbeString(lua_State*) {
    g_probe.s = GetLua().CheckArgString(1);
    return 0;
}
// This value does not fit a Lua number exactly, since a double holds integers without gaps only up
// to 2^53.
int PushU64Max(lua_State*) {
    GetLua().PushU64(UINT64_MAX);
    return 1;
}
int PushTopBit(lua_State*) {
    GetLua().PushUnsigned(0x80000005u);
    return 1;
}

// Lua takes the function name in an argument error from the call in the script, so the names given
// here reappear in the expected messages.
void RegisterProbes(lua_State* L) {
    lua_register(L, "probeint", ProbeInt);
    lua_register(L, "probenumber", ProbeNumber);
    lua_register(L, "probebool", ProbeBool);
    lua_register(L, "probe", ProbeThird);
    lua_register(L, "probeint64", ProbeInt64);
    lua_register(L, "probestring", ProbeString);
    lua_register(L, "pushu64max", PushU64Max);
    lua_register(L, "pushtopbit", PushTopBit);
}

}  // namespace

TEST_F(WindowLuaTest, OpensOnlyTheFourSafeLibrariesAndTheWindowLibrary) {
    // Accepts a table or a function, since the list mixes libraries with single functions.
    auto present = [&](const char* name) {
        return lua().IsGlobalOfType(name, LUA_TTABLE) || lua().IsGlobalOfType(name, LUA_TFUNCTION);
    };
    for (const char* name : {"print", "pcall", "table", "string", "math", "coroutine", "window", "load", "loadstring"})
        EXPECT_TRUE(present(name)) << name;
    for (const char* name : {"io", "os", "package", "debug", "require", "dofile", "loadfile"})
        EXPECT_FALSE(present(name)) << name;
    // Asks again from inside a script, so the answer does not rest on the C++ lookup alone.
    RunChunk(lua(), "WINDOW_LOADED = package == nil and type(window) == 'table'");
    EXPECT_TRUE(lua().GetGlobalBool("WINDOW_LOADED"));
}

TEST_F(WindowLuaTest, LoadsTextChunksButNoBinaryChunk) {
    RunChunk(lua(), "local f = loadstring('A = 7'); f()");
    EXPECT_EQ(lua().GetGlobalInt("A"), 7);
    // load calls the reader until it returns nil: first 'B = ', then '8', then parts[3], which is
    // nil and ends the text.
    RunChunk(lua(), "local parts = {'B = ', '8'}; local i = 0\n"
               "local f = load(function() i = i + 1; return parts[i] end); f()");
    EXPECT_EQ(lua().GetGlobalInt("B"), 8);
    // string.dump produces a precompiled chunk within the state, so no outside compiler is needed
    // for this check.
    RunChunk(lua(), "local f, err = loadstring(string.dump(function() end)); BIN_FAILED = (f == nil) and type(err) == 'string'");
    EXPECT_TRUE(lua().GetGlobalBool("BIN_FAILED"));
    // The reader's first fragment starts with ESC: nil and a message, and the reader is not asked again.
    RunChunk(lua(), "local calls = 0\n"
               "local f, err = load(function() calls = calls + 1; if calls == 1 then return '\\27Lua' end; return 'X = 1' end)\n"
               "LOAD_FAILED = (f == nil) and type(err) == 'string' and calls == 1");
    EXPECT_TRUE(lua().GetGlobalBool("LOAD_FAILED"));
    // Errors of the reader and of the text still arrive as nil and Lua's message.
    RunChunk(lua(), "local f, err = load(function() return {} end); RE = f == nil and err\n"
               "local g, err2 = loadstring('x = = 1'); SE = g == nil and err2");
    // Both messages stay on the stack while they are compared; lua_settop at the end removes them
    // together.
    lua_getglobal(lua().state(), "RE");
    EXPECT_NE(std::string(lua_tostring(lua().state(), -1)).find("reader function must return a string"), std::string::npos);
    lua_getglobal(lua().state(), "SE");
    EXPECT_NE(std::string(lua_tostring(lua().state(), -1)).find("unexpected symbol"), std::string::npos);
    lua_settop(lua().state(), 0);
}

// RAN counts the runs: it must still read 0 after the compiled form and 1 after the text, so a
// refusal also means that nothing was executed.
TEST_F(WindowLuaTest, RunBufferRunsTextAndRefusesChunksCompiledByLuac) {
    if (!testing_support::HaveTool("luac5.1")) GTEST_SKIP() << "luac5.1 missing (Debian package lua5.1)";
    testing_support::TempDir dir;
    const std::string source = "RAN = (RAN or 0) + 1\n";
    testing_support::WriteFile(dir / "chunk.lua", source);
    ASSERT_EQ(RunTool({"luac5.1", "-o", dir / "chunk.luac", dir / "chunk.lua"}), 0);
    const std::string compiled = testing_support::ReadFile(dir / "chunk.luac");
    ASSERT_FALSE(compiled.empty());
    EXPECT_FALSE(lua().RunBuffer(compiled.data(), compiled.size(), "chunk"));
    EXPECT_EQ(lua().GetGlobalInt("RAN"), 0);
    EXPECT_TRUE(lua().RunBuffer(source.data(), source.size(), "chunk"));
    EXPECT_EQ(lua().GetGlobalInt("RAN"), 1);
    // A syntax or run-time error only gives false, and nothing is written.
    SetWindowLuaDebug(true);
    // The debug setting is picked up when a state is created, so a new one is needed before the
    // checks below.
    ASSERT_TRUE(InitWindowLua(nullptr));
    testing::internal::CaptureStderr();
    // The sizes are the exact lengths of the texts, 7 and 10 characters. Even with reporting on,
    // RunBuffer stays silent, unlike the CallFunction family.
    EXPECT_FALSE(lua().RunBuffer("x = = 1", 7, "bad"));
    EXPECT_FALSE(lua().RunBuffer("error('x')", 10, "bad"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lua_gettop(lua().state()), 0);
}

TEST_F(WindowLuaTest, ReinitReplacesTheStateAndDestroyClearsIt) {
    lua().SetGlobalInt("KEEP", 5);
    ASSERT_TRUE(InitWindowLua(nullptr));
    EXPECT_NE(GetLuaObj(), nullptr);
    // A missing global reads 0, which is how the loss of the 5 shows.
    EXPECT_EQ(lua().GetGlobalInt("KEEP"), 0) << "globals are lost with the old state";
    DestroyWindowLua();
    EXPECT_EQ(GetLuaObj(), nullptr);
    // Creating a state must also work from nothing, not only as a replacement for an existing one.
    ASSERT_TRUE(InitWindowLua(nullptr));
}

// Uses no fixture, because it needs the state to be absent. GetLua() still returns a usable object
// when GetLuaObj() is null, so callers need no check of their own before these operations.
TEST(WindowLuaAbsent, EveryOperationGivesItsNeutralResultWithoutAState) {
    DestroyWindowLua();
    ASSERT_EQ(GetLuaObj(), nullptr);
    CLua& lua = GetLua();
    lua.CallFunction("Anything");
    lua.SetGlobalInt("X", 1);
    EXPECT_EQ(lua.CallIntResult("Anything"), 0);
    EXPECT_EQ(lua.CallHandleResult("Anything"), 0u);
    EXPECT_FALSE(lua.CallFunctionBoolResult("Anything"));
    EXPECT_EQ(lua.CallWndHandler("Anything", 1, 2, 3, 4), 0);
    // The earlier SetGlobalInt had no state to write to, so the value 1 is not remembered
    // anywhere.
    EXPECT_EQ(lua.GetGlobalInt("X"), 0);
    EXPECT_EQ(lua.GetGlobalNumber("X"), 0u);
    EXPECT_FALSE(lua.GetGlobalBool("X"));
    EXPECT_FALSE(lua.IsGlobalOfType("X", LUA_TNUMBER));
}

// The stack must be empty after the calls; a leftover value from each call would pile up in a
// state that lives long.
TEST_F(WindowLuaTest, CallFunctionRunsAGlobalFunction) {
    RunChunk(lua(), "function Bump() COUNT = (COUNT or 0) + 1 end");
    lua().CallFunction("Bump");
    lua().CallFunction("Bump");
    EXPECT_EQ(lua().GetGlobalInt("COUNT"), 2);
    EXPECT_EQ(lua_gettop(lua().state()), 0);
}

TEST_F(WindowLuaTest, FailedCallsAreReportedOnlyWithTheDebugSettingAndGiveZero) {
    // Level 0 keeps Lua from putting a script position in front of the message, so the expected
    // output is the bare text.
    RunChunk(lua(), "function Fail() error('boom', 0) end");
    testing::internal::CaptureStderr();
    EXPECT_EQ(lua().CallIntResult("Missing"), 0);
    lua().CallFunction("Fail");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lua_gettop(lua().state()), 0);

    SetWindowLuaDebug(true);
    ASSERT_TRUE(InitWindowLua(nullptr));
    EXPECT_TRUE(lua().reportErrors);
    // The new state has lost the first Fail, so it is defined again. The percent signs check that
    // the message is printed as text: used as a format, %s and %n would read arguments that do not
    // exist.
    RunChunk(lua(), "function Fail() error('boom %s %n', 0) end");
    testing::internal::CaptureStderr();
    EXPECT_EQ(lua().CallIntResult("Missing"), 0);
    lua().CallFunction("Fail");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error calling function (attempt to call global 'Missing' (a nil value))\n"
              "error calling function (boom %s %n)\n");
    EXPECT_EQ(lua_gettop(lua().state()), 0);
}

// The game window's Debug setting reaches the report flag through the registered UiHost.
class LuaObjDebugHost : public UiHost {
public:
    // Changed directly by the test; the new value shows in reportErrors after the next
    // InitWindowLua.
    bool debug = false;
    bool DebugEnabled() const override { return debug; }
};

TEST_F(WindowLuaTest, ReportFlagFollowsTheHostsDebugSetting) {
    LuaObjDebugHost host;
    SetUiHost(&host);
    ASSERT_TRUE(InitWindowLua(nullptr));
    EXPECT_FALSE(lua().reportErrors);
    host.debug = true;
    ASSERT_TRUE(InitWindowLua(nullptr));
    EXPECT_TRUE(lua().reportErrors);
    testing::internal::CaptureStderr();
    lua().CallFunction("Missing");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error calling function (attempt to call global 'Missing' (a nil value))\n");
    // The host is a local of this test, so it must be unregistered before it goes out of scope, or
    // the registered pointer would dangle.
    SetUiHost(nullptr);
    ASSERT_TRUE(InitWindowLua(nullptr));
    EXPECT_FALSE(lua().reportErrors) << "nothing registered: off";
}

TEST_F(WindowLuaTest, LongFailureTextsAreCutAt1023Bytes) {
    SetWindowLuaDebug(true);
    ASSERT_TRUE(InitWindowLua(nullptr));
    RunChunk(lua(), "function Fail() error(string.rep('x', 3000), 0) end");
    testing::internal::CaptureStderr();
    lua().CallFunction("Fail");
    const std::string err = testing::internal::GetCapturedStderr();
    // The limit covers the opening text, which is 24 characters long, so 999 of the 3000 x remain.
    // The closing parenthesis is cut off as well, while the line break still follows.
    EXPECT_EQ(err, "error calling function (" + std::string(1023 - 24, 'x') + "\n");
}

TEST_F(WindowLuaTest, ArgumentsArePushedByTheirTypes) {
    // Rec records type and value of each argument. It counts with select('#', ...), so a nil
    // between other arguments or at the end is still listed.
    RunChunk(lua(), "function Rec(...) local t = {}\n"
               "for i = 1, select('#', ...) do local v = select(i, ...); t[#t + 1] = type(v) .. ':' .. tostring(v) end\n"
               "OUT = table.concat(t, ',') end");
    auto out = [&] {
        lua_getglobal(lua().state(), "OUT");
        std::string s = lua_isstring(lua().state(), -1) ? lua_tostring(lua().state(), -1) : "";
        lua_pop(lua().state(), 1);
        return s;
    };
    // The casts pick the push by type. The 64-bit value goes over as text, because a Lua number
    // could not hold all its digits.
    lua().CallGlobal("Rec", int32_t(-5), uint32_t(0xFFFFFFFF), uint8_t(255), uint16_t(65535), 1.5f, true,
                     static_cast<const char*>(nullptr), "txt", uint64_t(UINT64_MAX));
    EXPECT_EQ(out(), "number:-5,number:4294967295,number:255,number:65535,number:1.5,boolean:true,nil:nil,"
                     "string:txt,string:18446744073709551615");
    // Window handlers receive the handle as a signed number: 0x80000001 is 2147483649, and minus
    // 2^32 that is -2147483647. Scripts therefore see a negative number for a handle with the top
    // bit set.
    lua().CallWndHandler("Rec", 0x80000001u, 7, 0xFFFFFFFFu, 2);
    EXPECT_EQ(out(), "number:-2147483647,number:7,number:-1,number:2");
    // The two large arguments differ in kind: the first goes over signed, while the second stays
    // unsigned and arrives as 2147483648.
    lua().CallWndHandlerMsgBox("Rec", 0x80000001u, 0x80000000u, 1, -3);
    EXPECT_EQ(out(), "number:-2147483647,number:2147483648,number:1,number:-3");
    lua().CallFunction5Args("Rec", 1, 2, 3, false, 5);
    EXPECT_EQ(out(), "number:1,number:2,number:3,boolean:false,number:5");
    // Only the third argument is unsigned, so 0xFFFFFFFE arrives as 4294967294 while -1 keeps its
    // sign.
    lua().CallWith2IntsUnsignedInt("Rec", -1, 2, 0xFFFFFFFEu, 4);
    EXPECT_EQ(out(), "number:-1,number:2,number:4294967294,number:4");
    lua().CallWithStringU16("Rec", "a", 65535);
    EXPECT_EQ(out(), "string:a,number:65535");
    lua().CallWith4Strings("Rec", "a", nullptr, "c", "d");
    EXPECT_EQ(out(), "string:a,nil:nil,string:c,string:d");
    lua().CallWith6Ints("Rec", 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(out(), "number:1,number:2,number:3,number:4,number:5,number:6");
    lua().CallWithU64("Rec", 12345678901234567890ull);
    EXPECT_EQ(out(), "string:12345678901234567890");
    EXPECT_EQ(lua_gettop(lua().state()), 0);
}

// Numeric text counts as a number, so '12' reads 12, but 'abc' and a table read 0 without an
// error. 4294967295 keeps its low 32 bits and reads -1 as a signed result. The boolean follows
// Lua's own rule: only nil and false are false.
TEST_F(WindowLuaTest, ResultsAreReadWithATypeTestAndNeverRaise) {
    RunChunk(lua(), "function R(v) return v end; function Nothing() end\n"
               "function Str() return 'abc' end; function Num() return '12' end\n"
               "function Big() return 4294967295 end; function Neg() return -1 end\n"
               "function Half() return 2.5 end; function Tab() return {} end");
    struct {
        const char* name;
        int32_t asInt;
        uint32_t asUnsigned;
        bool asBool;
    } const cases[] = {
        {"Nothing", 0, 0, false}, {"Str", 0, 0, true},           {"Num", 12, 12, true},  {"Big", -1, 0xFFFFFFFFu, true},
        {"Neg", -1, 0xFFFFFFFFu, true}, {"Half", 2, 2, true}, {"Tab", 0, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lua().CallIntResult(c.name), c.asInt) << c.name;
        EXPECT_EQ(lua().CallHandleResult(c.name), c.asUnsigned) << c.name;
        EXPECT_EQ(lua().CallFunctionBoolResult(c.name), c.asBool) << c.name;
    }
    EXPECT_TRUE(lua().CallWithIntBoolResult("R", 0)) << "0 is true in Lua";
    EXPECT_EQ(lua().CallWith2IntsHandleResult("R", -5, 0), static_cast<uint32_t>(-5));
    // The function hands back true, which is not a number, so the integer result is 0 and not 1.
    EXPECT_EQ(lua().CallWithBoolIntResult("R", true), 0);
    // The readers of a caller that pushed itself.
    lua_getglobal(lua().state(), "R");
    // The function is pushed first and its argument above it, and the number passed to the reader
    // counts the arguments only.
    lua_pushnumber(lua().state(), 3.5);
    // The signed reader rounds 3.5 to 4, whereas the unsigned one below cuts -2.7 to -2.
    EXPECT_EQ(lua().CallNumberResult(1), 4);
    lua_getglobal(lua().state(), "R");
    lua_pushnumber(lua().state(), -2.7);
    EXPECT_EQ(lua().CallUnsignedResult(1), static_cast<uint32_t>(-2));
    lua_getglobal(lua().state(), "R");
    lua_pushnil(lua().state());
    EXPECT_FALSE(lua().CallBoolResult(1));
    EXPECT_EQ(lua_gettop(lua().state()), 0);
}

// Python's round also sends halves to the even neighbour, which makes it an independent source for
// the expected values.
TEST_F(WindowLuaTest, CheckArgIntRoundsLikePythonThenKeepsTheLow32Bits) {
    const std::vector<double> values = {2.5, 3.5, -2.5, -3.5, 0.5, 1e10, -1e10, 4294967295.0, 2147483648.5};
    std::string list;
    for (double v : values) list += (list.empty() ? "" : ",") + std::to_string(v);
    std::string out;
    // The script masks the rounded value to 32 bits and folds the upper half to negative: 1e10
    // minus 2 * 2^32 is 1410065408 and stays positive, while 4294967295 becomes -1. It prints one
    // line per value, in the order in which they are read back below.
    ASSERT_EQ(RunTool({"python3", "-c",
                       "import sys\nfor v in [" + list + "]:\n r = round(v) & 0xFFFFFFFF\n"
                       " print(r - (1 << 32) if r >= (1 << 31) else r)"},
                      &out),
              0);
    std::istringstream expected(out);
    RegisterProbes(lua().state());
    for (double v : values) {
        int32_t want = 0;
        expected >> want;
        lua_getglobal(lua().state(), "probeint");
        lua_pushnumber(lua().state(), v);
        ASSERT_EQ(lua_pcall(lua().state(), 1, 0, 0), 0);
        EXPECT_EQ(g_probe.i, want) << v;
    }
}

// 2147483653 and -2147483643 differ by 2^32 and so share the bits 0x80000005. That lets a handle
// pass whether it reached the script signed or unsigned. NaN, infinity and 2^63 do not fit the
// 64-bit step and read 0.
TEST_F(WindowLuaTest, NumberReaderTruncatesAndKeepsHandlesWithTheTopBit) {
    RegisterProbes(lua().state());
    struct {
        const char* chunk;
        uint32_t want;
    } const cases[] = {
        {"probenumber(-2.7)", static_cast<uint32_t>(-2)},
        {"probenumber(2147483653)", 0x80000005u},
        {"probenumber(-2147483643)", 0x80000005u},
        {"probenumber(pushtopbit())", 0x80000005u},
        {"probenumber(0/0)", 0},
        {"probenumber(1/0)", 0},
        {"probenumber(2^63)", 0},
        {"probenumber('17')", 17},
    };
    for (const auto& c : cases) {
        // A start value that no case expects shows that the zeros were really stored by the probe.
        g_probe.u = 12345;
        EXPECT_EQ(ChunkError(lua(), c.chunk), "") << c.chunk;
        EXPECT_EQ(g_probe.u, c.want) << c.chunk;
    }
    // Reading a global must follow the same rule as reading an argument, so the three forms of the
    // handle are tried again.
    RunChunk(lua(), "H = 2147483653; HN = -2147483643; HP = pushtopbit()");
    EXPECT_EQ(lua().GetGlobalNumber("H"), 0x80000005u);
    EXPECT_EQ(lua().GetGlobalNumber("HN"), 0x80000005u);
    EXPECT_EQ(lua().GetGlobalNumber("HP"), 0x80000005u);
}

// A position that was not passed raises, but an explicit nil is a value: probebool(nil) runs and
// reads false. The number 0 reads true, as in Lua.
TEST_F(WindowLuaTest, MissingArgumentsRaiseNotEnoughParameters) {
    RegisterProbes(lua().state());
    EXPECT_EQ(ChunkError(lua(), "probe(1, 2)"), "bad argument #3 to 'probe' (Not enough parameters)");
    EXPECT_EQ(ChunkError(lua(), "probebool()"), "bad argument #1 to 'probebool' (Not enough parameters)");
    EXPECT_EQ(ChunkError(lua(), "probeint('x')"), "bad argument #1 to 'probeint' (number expected, got string)");
    g_probe.b = false;
    EXPECT_EQ(ChunkError(lua(), "probebool(0)"), "");
    EXPECT_TRUE(g_probe.b);
    EXPECT_EQ(ChunkError(lua(), "probebool(nil)"), "");
    EXPECT_FALSE(g_probe.b);
    EXPECT_EQ(ChunkError(lua(), "probestring(12)"), "");
    EXPECT_EQ(g_probe.s, "12");
}

TEST_F(WindowLuaTest, SixtyFourBitValuesCrossAsDecimalText) {
    std::string want;
    ASSERT_EQ(RunTool({"python3", "-c", "print(str(2**64 - 1))"}, &want), 0);
    while (!want.empty() && want.back() == '\n') want.pop_back();
    RegisterProbes(lua().state());
    RunChunk(lua(), "U = pushu64max(); UT = type(U)");
    lua_getglobal(lua().state(), "U");
    EXPECT_EQ(std::string(lua_tostring(lua().state(), -1)), want);
    lua_pop(lua().state(), 1);
    // The largest unsigned value reads as -1 because the same 64 bits are taken as signed. Spaces
    // around the digits are accepted. Trailing letters, or a value of 2^64 that no longer fits,
    // give 0 without raising; the 0 for '12x' follows a stored 7, so it was written by that call.
    struct {
        const char* chunk;
        int64_t want;
    } const cases[] = {
        {"probeint64(U)", -1},
        {"probeint64('9223372036854775807')", INT64_MAX},
        {"probeint64('-42')", -42},
        {"probeint64(' 7 ')", 7},
        {"probeint64('12x')", 0},
        {"probeint64('18446744073709551616')", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChunkError(lua(), c.chunk), "") << c.chunk;
        EXPECT_EQ(g_probe.i64, c.want) << c.chunk;
    }
}

// The one reader of the options scripts set: numbers by their value, booleans by themselves,
// anything else off; read raw, so a metatable on the globals answers nothing.
TEST_F(WindowLuaTest, ScriptOptionsCountNumbersByValueBooleansByThemselvesAndAnythingElseAsOff) {
    // The metatable is set last and answers 1 for an unknown name. A lookup that honoured it would
    // find MISSING switched on, so the expected false shows that the read is raw.
    ASSERT_EQ(ChunkError(lua(),
                         "ZERO = 0; NEGZERO = -0.0; ONE = 1; SMALL = 0.4; BIG = 1e300; NEG = -3; "
                         "T = true; F = false; TEXT0 = '0'; TEXT1 = '1'; EMPTY = ''; TEXTTRUE = 'true'; "
                         "TBL = {1}; FN = print; "
                         "setmetatable(_G, {__index = function() return 1 end})"),
              "");
    struct {
        const char* name;
        bool on;
    } const cases[] = {
        {"ZERO", false},  {"NEGZERO", false},  {"ONE", true},  {"SMALL", true},  {"BIG", true},
        {"NEG", true},    {"T", true},         {"F", false},   {"TEXT0", false}, {"TEXT1", false},
        {"EMPTY", false}, {"TEXTTRUE", false}, {"TBL", false}, {"FN", false},    {"MISSING", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lua().GetGlobalOption(c.name), c.on) << c.name;
        EXPECT_EQ(ScriptOptionOn(c.name), c.on) << c.name << " through the global state";
    }
    // ScriptOptionOn goes through the global state and must cope with its absence; ONE was on
    // until the state went away.
    DestroyWindowLua();
    EXPECT_FALSE(ScriptOptionOn("ONE")) << "no Lua state: off";
}

// The two number readers differ on fractions: NEG is -2.7, which GetGlobalInt rounds to -3 and
// GetGlobalNumber cuts to -2. A boolean is not a number, so B reads 0 as an integer although it is
// true.
TEST_F(WindowLuaTest, TypedGlobalsCheckTheirTypeFirst) {
    lua().SetGlobalInt("N", -42);
    lua().SetGlobalBool("B", true);
    RunChunk(lua(), "S = 'text'; T = {}; H = 4294967295; R1 = 2.5; R2 = 3.5; NEG = -2.7; NUMTEXT = '12'");
    struct {
        const char* name;
        int asInt;
        bool asBool;
    } const cases[] = {
        {"N", -42, true},  {"B", 0, true},    {"S", 0, true},  {"T", 0, true},         {"MISSING", 0, false},
        {"R1", 2, true},   {"R2", 4, true},   {"NEG", -3, true}, {"NUMTEXT", 12, true},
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
    // A missing global matches no type, not even LUA_TNIL, so this call cannot be used to ask
    // whether a name is unset.
    EXPECT_FALSE(lua().IsGlobalOfType("MISSING", LUA_TNIL));
    EXPECT_EQ(lua_gettop(lua().state()), 0);
}

// ---- life cycle requests during a call ----

namespace {

// A plain C function registered in Lua gets only the state, so the manager is handed over here. It
// points to a local of the running test and must be set before reload() is called.
CWndManagerEx* g_manager = nullptr;
// The request comes from a function running on the state to be replaced. Replacing it at once
// would free the stack this function still returns to, so the reload has to wait.
int ReloadFromLua(lua_State* L) {
    g_manager->ReloadScripts();
    // The state is still the one running this function.
    lua_pushboolean(L, GetLuaObj() && GetLuaObj()->state() == L);
    lua_setglobal(L, "SAME_STATE");
    return 0;
}
// Asks for destruction from within the state itself; this too may take effect only after the
// outermost call has returned.
int DestroyFromLua(lua_State*) {
    DestroyWindowLua();
    return 0;
}

}  // namespace

TEST_F(WindowLuaTest, ReloadAskedForInsideACallHappensAfterTheCall) {
    CWndManagerEx manager;
    g_manager = &manager;
    // The fixture created its state without a manager, so a new one is made that knows the local
    // manager.
    ASSERT_TRUE(InitWindowLua(&manager));
    lua_State* before = lua().state();
    lua_register(before, "reload", ReloadFromLua);
    RunChunk(lua(), "function Handler() reload(); AFTER = SAME_STATE; return 7 end");
    // The 7 is produced after reload() has returned, so the old state must live until its result
    // has been read.
    EXPECT_EQ(lua().CallIntResult("Handler"), 7);
    ASSERT_NE(GetLuaObj(), nullptr);
    EXPECT_EQ(LuaCallDepth(), 0);
    EXPECT_EQ(lua().GetGlobalInt("AFTER"), 0) << "a new state after the call";
    // Handler was defined in the old state only, so its absence shows that the reload took place.
    // The manager given to the first state is carried over to the new one.
    EXPECT_FALSE(lua().IsGlobalOfType("Handler", LUA_TFUNCTION));
    EXPECT_EQ(GetLuaWindowManager(), &manager);
    // A nested call asking for destruction: the object goes when the outermost call has returned.
    lua_register(lua().state(), "destroy", DestroyFromLua);
    RunChunk(lua(), "function Inner() destroy(); INNER_DONE = true end");
    // Entering through CLua again puts a second call inside the first. The end of this inner call
    // must not carry out the destruction, because Outer is still running on the same state.
    lua_register(lua().state(), "callinner", [](lua_State*) -> int {
        GetLua().CallFunction("Inner");
        return 0;
    });
    RunChunk(lua(), "function Outer() callinner(); OUTER_DONE = INNER_DONE; return 1 end");
    // Outer goes on after the inner call and still delivers its 1. The object is gone only once
    // this call has returned, and TearDown then destroys an absent state.
    EXPECT_EQ(lua().CallIntResult("Outer"), 1);
    EXPECT_EQ(GetLuaObj(), nullptr);
    g_manager = nullptr;
}

TEST_F(WindowLuaTest, ARunningScriptThatReloadsKeepsItsStateUntilItEnds) {
    CWndManagerEx manager;
    g_manager = &manager;
    ASSERT_TRUE(InitWindowLua(&manager));
    lua_register(lua().state(), "reload", ReloadFromLua);
    // The loop makes 1000 tables after the reload request, so the old state has to keep allocating
    // memory and not merely return.
    const std::string chunk = "reload(); X = 1; for i = 1, 1000 do local t = {i} end; LAST = SAME_STATE";
    EXPECT_TRUE(lua().RunBuffer(chunk.data(), chunk.size(), "reloading"));
    ASSERT_NE(GetLuaObj(), nullptr);
    // X was set to 1 in the old state, so 0 shows that RunBuffer defers the reload just as the
    // call functions do.
    EXPECT_EQ(lua().GetGlobalInt("X"), 0);
    g_manager = nullptr;
}

// The folder is kept outside the Lua state, so no fixture is needed. Setting null is stored as an
// empty string, which means that readers get a valid pointer afterwards.
TEST(WindowLuaFolder, KeepsTheScriptFolder) {
    SetLuaScriptFolder("lua\\ui");
    EXPECT_STREQ(GetLuaScriptFolder(), "lua\\ui");
    SetLuaScriptFolder(nullptr);
    EXPECT_STREQ(GetLuaScriptFolder(), "");
}

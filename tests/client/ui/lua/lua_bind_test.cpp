// The binder: one test library with a function per argument and result kind.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"

namespace {

// The implicit conversions of the argument wrappers do the work here. LuaNum cuts the fraction off
// and keeps the low 32 bits, so -2.7 becomes -2 and leaves as 4294967294.
uint32_t Num(LuaNum n) { return n; }
int32_t Int(LuaInt n) { return n; }
bool Flag(bool b) { return b; }
// The brackets show where the text starts and ends. Building the string from the view keeps its
// length, so a zero byte inside the text survives.
std::string Text(std::string_view s) { return "<" + std::string(s) + ">"; }
// Adding a to first shows whether a was read: opts(5) answers 5 and opts(5, 2) answers 7. The
// other two options come back as they were read.
std::tuple<int32_t, uint32_t, bool> Opts(LuaInt first, LuaOpt<LuaInt> a, LuaOpt<LuaNum> b, LuaOpt<bool> c) {
    return {first + a.value.value, b.value.value, c.value};
}
// Counts entries into Three, which shows that argument checks come before the call. It outlives a
// test, so a test that relies on it must reset it first.
int g_calls = 0;
void Three(LuaInt, LuaInt, LuaInt) { ++g_calls; }
// A null pointer arrives in Lua as nil and still counts as one result.
const char* Name(bool known) { return known ? "known" : nullptr; }
std::tuple<const char*, int32_t, const char*> Several() { return {"a", 2, nullptr}; }
LuaTable Record() { return LuaTable().Add("dwID", 4294967295.0).Add("dwType", 3); }
// The raw state skips no position: (number, state, integer) reads positions 1 and 2.
LuaPushed Raw(LuaNum a, lua_State* L, LuaInt b) {
    // Results are pushed above the arguments. With raw(1.9, 4.5), a is 1 and b is 4, so 2 and 8
    // are pushed here.
    lua_pushnumber(L, a.value + 1);
    lua_pushnumber(L, b.value * 2);
    // lua_gettop runs before its own value is pushed, so two arguments and two results give 4. The
    // 3 returned below is the number of pushed values that Lua takes as results.
    lua_pushnumber(L, lua_gettop(L));
    return {3};
}
// The top bit is set, so a push through a signed type would show up as a negative number.
uint32_t Handle() { return 0x80000001u; }

// There is no closing null row, which luaL_register would need to find the end. The keys are also
// the names expected in the error messages.
const luaL_Reg kTestLibrary[] = {
    {"num", LuaFn<&Num>},       {"int", LuaFn<&Int>},     {"flag", LuaFn<&Flag>},       {"text", LuaFn<&Text>},
    {"opts", LuaFn<&Opts>},     {"three", LuaFn<&Three>}, {"name", LuaFn<&Name>},       {"several", LuaFn<&Several>},
    {"record", LuaFn<&Record>}, {"raw", LuaFn<&Raw>},     {"handle", LuaFn<&Handle>},
};

class LuaBinderTest : public testing::Test {
protected:
    // Each test gets a new state with the library registered as the global t. The stack check
    // makes sure registering leaves nothing behind.
    void SetUp() override {
        ASSERT_TRUE(InitWindowLua(nullptr));
        RegisterLuaLibrary(L(), "t", kTestLibrary);
        ASSERT_EQ(lua_gettop(L()), 0);
    }
    void TearDown() override { DestroyWindowLua(); }
    lua_State* L() { return GetLuaObj()->state(); }
    // Evaluates the expression and answers "error: <message>" (without the caller's position) or
    // the number of results and the results joined by ",".
    std::string Eval(const std::string& expression) {
        // pack stores the count in n, because # is unreliable once a result is nil. r[1] is the
        // status from pcall, so results start at index 2 and their number is r.n - 1: t.several()
        // gives r.n = 4 and the text "3|string:a,number:2,nil:nil". tostring is needed because
        // table.concat rejects nil and booleans.
        const std::string chunk = "local function pack(...) return {n = select('#', ...), ...} end\n"
                                  "local r = pack(pcall(function() local v = pack(" + expression + ") return unpack(v, 1, v.n) end))\n"
                                  "if not r[1] then return 'error: ' .. string.gsub(r[2], '^.-:%d+: ', '') end\n"
                                  "local t = {} for i = 2, r.n do t[#t + 1] = type(r[i]) .. ':' .. tostring(r[i]) end\n"
                                  "return (r.n - 1) .. '|' .. table.concat(t, ',')";
        // Errors raised by the expression are caught by the pcall inside the chunk. This branch
        // answers for an expression that does not parse or a failure in the wrapper itself.
        if (luaL_loadstring(L(), chunk.c_str()) != 0 || lua_pcall(L(), 0, 1, 0) != 0) return "chunk failed";
        // The copy must come before the pop, since Lua owns the characters and may free them once
        // the value is off the stack.
        std::string out = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return out;
    }
};

}  // namespace

// The text with a zero byte is compared inside Lua, because Eval copies its answer as a C string
// and would stop at that byte.
TEST_F(LuaBinderTest, ReadsEachArgumentKind) {
    struct {
        const char* expression;
        const char* want;
    } const cases[] = {
        {"t.num(-2.7)", "1|number:4294967294"},
        {"t.num(2147483653)", "1|number:2147483653"},
        {"t.num('7')", "1|number:7"},
        {"t.int(2.5)", "1|number:2"},
        {"t.int(3.5)", "1|number:4"},
        {"t.int(-2147483647)", "1|number:-2147483647"},
        {"t.flag(0)", "1|boolean:true"},
        {"t.flag(nil)", "1|boolean:false"},
        {"t.text(12)", "1|string:<12>"},
        {"t.text('a\\0b') == '<a\\0b>'", "1|boolean:true"},
        {"t.handle()", "1|number:2147483649"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.want) << c.expression;
}

// Absent differs from nil: t.flag() raises here, while t.flag(nil) reads false. With several
// arguments missing, the error names the first one, so t.three(1) reports position 2.
TEST_F(LuaBinderTest, MissingRequiredArgumentsRaiseAtTheirPosition) {
    g_calls = 0;
    struct {
        const char* expression;
        const char* want;
    } const cases[] = {
        {"t.num()", "error: bad argument #1 to 'num' (Not enough parameters)"},
        {"t.flag()", "error: bad argument #1 to 'flag' (Not enough parameters)"},
        {"t.text()", "error: bad argument #1 to 'text' (Not enough parameters)"},
        {"t.three(1, 2)", "error: bad argument #3 to 'three' (Not enough parameters)"},
        {"t.three(1)", "error: bad argument #2 to 'three' (Not enough parameters)"},
        {"t.opts()", "error: bad argument #1 to 'opts' (Not enough parameters)"},
        {"t.raw(1)", "error: bad argument #2 to 'raw' (Not enough parameters)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.want) << c.expression;
    EXPECT_EQ(g_calls, 0) << "nothing is called with missing arguments";
    EXPECT_EQ(Eval("t.three(1, 2, 3)"), "0|");
    EXPECT_EQ(g_calls, 1);
}

// Only trailing absence gives the zero value. An explicit nil in a numeric optional position is a
// type error, as the last case shows.
TEST_F(LuaBinderTest, OptionalArgumentsReadZeroWhenAbsent) {
    EXPECT_EQ(Eval("t.opts(5)"), "3|number:5,number:0,boolean:false");
    EXPECT_EQ(Eval("t.opts(5, 2)"), "3|number:7,number:0,boolean:false");
    EXPECT_EQ(Eval("t.opts(5, 2, -1, 0)"), "3|number:7,number:4294967295,boolean:true");
    EXPECT_EQ(Eval("t.opts(5, nil, 1)"), "error: bad argument #2 to 'opts' (number expected, got nil)");
}

// select('#', ...) counts results without looking at them, which tells a trailing nil from no
// result: several() has three although the last is nil, and three() has none.
TEST_F(LuaBinderTest, ResultsArriveAsLuaSeesThem) {
    EXPECT_EQ(Eval("t.name(true)"), "1|string:known");
    EXPECT_EQ(Eval("t.name(false)"), "1|nil:nil");
    EXPECT_EQ(Eval("t.several()"), "3|string:a,number:2,nil:nil");
    EXPECT_EQ(Eval("select('#', t.several())"), "1|number:3");
    EXPECT_EQ(Eval("select('#', t.three(1, 2, 3))"), "1|number:0");
    EXPECT_EQ(Eval("t.record().dwID, t.record().dwType"), "2|number:4294967295,number:3");
    EXPECT_EQ(Eval("t.raw(1.9, 4.5)"), "3|number:2,number:8,number:4");
}

// These values have no conversion to the wanted type. Numeric text passes as a number and a number
// passes as text, so only 'x', tables and a boolean appear here.
TEST_F(LuaBinderTest, WrongTypesGiveLuasStandardTypeError) {
    struct {
        const char* expression;
        const char* want;
    } const cases[] = {
        {"t.num('x')", "error: bad argument #1 to 'num' (number expected, got string)"},
        {"t.int({})", "error: bad argument #1 to 'int' (number expected, got table)"},
        {"t.text({})", "error: bad argument #1 to 'text' (string expected, got table)"},
        {"t.three(1, 2, true)", "error: bad argument #3 to 'three' (number expected, got boolean)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.want) << c.expression;
}

TEST_F(LuaBinderTest, LibraryRowsAreRegisteredAsAModule) {
    EXPECT_EQ(Eval("type(t), t.num == nil, t.missing"), "3|string:table,boolean:false,nil:nil");
}

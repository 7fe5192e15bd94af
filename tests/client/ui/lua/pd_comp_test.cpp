// The class binding and the PDComp class: identity, kept and collected objects, revocation, the
// published "gPDComp" and its withdrawal.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "client/ui/lua/lua_class.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/pd_comp.h"

namespace {

// A class that counts its deletions.
struct Counted {
    // Shared by every test of the program, so a test that reads it sets it to 0 first. It also
    // counts objects that C++ itself destroys, such as a local `Counted` going out of scope.
    static inline int deleted = 0;
    ~Counted() { ++deleted; }
    int32_t value = 3;
    int32_t Get() const { return value; }
    static constexpr const char* kLuaClassName = "Counted";
    static std::span<const LuaClassMethod<Counted>> LuaMethods() {
        static constexpr LuaClassMethod<Counted> rows[] = {{"get", LuaMethod<&Counted::Get>}};
        return rows;
    }
};

class LuaClassTest : public testing::Test {
protected:
    // Each test gets a new Lua state, so a class registered in one test is unknown in the next and
    // has to be registered again.
    void SetUp() override { ASSERT_TRUE(InitWindowLua(nullptr)); }
    void TearDown() override { DestroyWindowLua(); }
    lua_State* L() { return GetLuaObj()->state(); }
    // Compiles and runs one chunk and gives "" on success, otherwise the error text. Load errors
    // and run errors both leave their message on top of the stack, so one path reads them. The
    // message is copied before the pop, because Lua may collect the string afterwards.
    std::string Run(const char* chunk) {
        if (luaL_loadstring(L(), chunk) == 0 && lua_pcall(L(), 0, 0, 0) == 0) return "";
        std::string message = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        // luaL_loadstring uses the chunk text as the chunk's name, so an error in
        // "PDComp.gettoken(5)" starts with `[string "PDComp.gettoken(5)"]:1: `. Lua shortens long
        // or multi-line names; the prefix then doesn't match and the message comes back whole.
        const std::string position = "[string \"" + std::string(chunk) + "\"]:1: ";
        return message.rfind(position, 0) == 0 ? message.substr(position.size()) : message;
    }
    void FullCollection() { lua_gc(L(), LUA_GCCOLLECT, 0); }
};

// The stage proc stand-in: owns its record, publishes it on creation and withdraws it on deletion.
struct StandInOwner {
    PDComp record;
    // Only the record's address is handed over, so an owner has to stay where it was built for as
    // long as it is published.
    StandInOwner() { PublishPDComp(&record); }
    // The destructor body runs before the members are destroyed, so the record still exists while
    // it is being withdrawn.
    ~StandInOwner() { WithdrawPDComp(&record); }
};

}  // namespace

TEST_F(LuaClassTest, OneObjectIsOneUserdata) {
    Counted object;
    LuaClassBinding<Counted>::Register(L());
    LuaClassBinding<Counted>::Push(L(), &object, false);
    // The second push has to find the userdata made by the first. lua_rawequal compares identity,
    // so two userdata wrapping the same pointer would fail here.
    LuaClassBinding<Counted>::Push(L(), &object, false);
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    EXPECT_EQ(LuaClassBinding<Counted>::Check(L(), -1), &object);
    // A null pointer becomes nil even with the ownership flag set, so no userdata ever wraps null.
    LuaClassBinding<Counted>::Push(L(), nullptr, true);
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_settop(L(), 0);
}

TEST_F(LuaClassTest, KeptObjectsSurviveCollectionAndLuaOwnedOnesAreDeleted) {
    Counted::deleted = 0;
    auto kept = std::make_unique<Counted>();
    LuaClassBinding<Counted>::Register(L());
    LuaClassBinding<Counted>::Push(L(), kept.get(), false);
    lua_setglobal(L(), "K");
    // Both ways of constructing from a script are used, the call and `new`. Clearing K drops the
    // last script reference to the kept object, which makes its userdata collectable too.
    EXPECT_EQ(Run("V = K:get(); K = nil; local made = Counted(); local other = Counted.new(); made = nil; other = nil"), "");
    EXPECT_EQ(GetLua().GetGlobalInt("V"), 3);
    // Lua runs a userdata's finalizer in one cycle and frees its block in a later one. The second
    // pass shows that nothing is deleted twice.
    FullCollection();
    FullCollection();
    EXPECT_EQ(Counted::deleted, 2) << "only the two objects Lua made";
    // Changing the value from C++ and reading 9 in Lua shows that the userdata refers to the
    // native object and holds no copy.
    kept->value = 9;
    LuaClassBinding<Counted>::Push(L(), kept.get(), false);  // still the native object
    lua_setglobal(L(), "K");
    EXPECT_EQ(Run("V = K:get()"), "");
    EXPECT_EQ(GetLua().GetGlobalInt("V"), 9);
    DestroyWindowLua();  // closing the state never deletes a kept object
    EXPECT_EQ(Counted::deleted, 2);
    // Opens a state again so that the fixture ends with one to close, as in the other tests.
    ASSERT_TRUE(InitWindowLua(nullptr));
}

TEST_F(LuaClassTest, RevokedObjectsDoNothingAndTheirAddressGetsANewUserdata) {
    auto object = std::make_unique<Counted>();
    LuaClassBinding<Counted>::Register(L());
    LuaClassBinding<Counted>::Push(L(), object.get(), false);
    lua_setglobal(L(), "OLD");
    // Revoking cuts the userdata off but doesn't delete the object, which still belongs to the
    // unique_ptr. That is why the same address can be pushed again below.
    LuaClassBinding<Counted>::Revoke(L(), object.get());
    EXPECT_EQ(Run("V = OLD:get(); T = tostring(OLD)"), "");
    // The live object holds 3, so 0 shows that the call never reached it.
    EXPECT_EQ(GetLua().GetGlobalInt("V"), 0);
    // An allocator may give a new object the address of a deleted one. A push must therefore not
    // bring the revoked userdata back to life. From here on -2 is the new userdata and -1 is OLD.
    LuaClassBinding<Counted>::Push(L(), object.get(), false);
    lua_getglobal(L(), "OLD");
    EXPECT_FALSE(lua_rawequal(L(), -1, -2));
    EXPECT_EQ(LuaClassBinding<Counted>::Check(L(), -1), nullptr);
    EXPECT_EQ(LuaClassBinding<Counted>::Check(L(), -2), object.get());
    lua_settop(L(), 0);
    LuaClassBinding<Counted>::Revoke(L(), nullptr);
}

TEST_F(LuaClassTest, PushOfAnUnregisteredClassRaisesMissingMetatable) {
    Counted object;
    // Push raises a Lua error here, which outside a protected call would end in Lua's panic
    // handler. It therefore runs inside a C function under lua_pcall. A lambda used as a
    // lua_CFunction can't capture, so the object travels as a light userdata argument.
    lua_pushcfunction(L(), [](lua_State* L) -> int {
        LuaClassBinding<Counted>::Push(L, static_cast<Counted*>(lua_touserdata(L, 1)), true);
        return 1;
    });
    lua_pushlightuserdata(L(), &object);
    ASSERT_NE(lua_pcall(L(), 1, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L(), -1), "Counted missing metatable");
    lua_settop(L(), 0);
}

TEST_F(LuaClassTest, PDCompEdgeCases) {
    StandInOwner owner;
    struct {
        const char* chunk;
        const char* global;
        int want;
    } const cases[] = {
        {"R = gPDComp:getwinningattrib()", "R", -1},
        {"gPDComp:setenergy(3, 7); gPDComp:setenergy(12, 5); R = gPDComp:getenergy(12)", "R", 0},
        {"R = gPDComp:getenergy(3)", "R", 7},
        {"R = gPDComp:getenergy(-1)", "R", 0},
        {"local p = PDComp(); p:settoken(9); R = p:gettoken() + gPDComp:gettoken()", "R", 9},
        {"R = PDComp.new():gettoken()", "R", 0},
        {"gPDComp:settoken(2.5); gPDComp:setwinningattrib(3.5); gPDComp:setwinningattribvalue(-6)", "R", 0},
    };
    // The rows share one record and depend on their order: the energy set in the second row is
    // read in the third. The last row assigns no R, so its `want` is not compared and its effects
    // are checked on the record after the loop.
    for (const auto& c : cases) {
        // Seeding with a value no row expects keeps a chunk that fails to assign R from passing on
        // the previous row's result.
        GetLua().SetGlobalInt(c.global, 12345);
        ASSERT_EQ(Run(c.chunk), "") << c.chunk;
        if (std::string(c.chunk).find("R =") != std::string::npos) {
            EXPECT_EQ(GetLua().GetGlobalInt(c.global), c.want) << c.chunk;
        }
    }
    EXPECT_EQ(owner.record.energies[3], 7);
    // Energy 12 was set to 5 by a script, so finding 7 at index 3 and 0 elsewhere shows that the
    // out-of-range write was dropped and not redirected to another slot.
    for (int i = 0; i < PDComp::kEnergies; ++i) {
        if (i != 3) {
            EXPECT_EQ(owner.record.energies[i], 0) << i;
        }
    }
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Truncation would give 3 for
    // the second, and rounding up would give 3 for the first.
    EXPECT_EQ(owner.record.token, 2);
    EXPECT_EQ(owner.record.winningAttrib, 4);
    EXPECT_EQ(owner.record.winningAttribValue, -6);
    // Called with a dot, the number 5 takes the place of self and is rejected by type before any
    // record is touched.
    EXPECT_EQ(Run("PDComp.gettoken(5)"), "bad argument #1 to 'gettoken' (PDComp expected, got number)");
    EXPECT_EQ(Run("gPDComp:setenergy(1)"), "bad argument #1 to 'setenergy' (Not enough parameters)");
    // The address is the userdata block's (the record may be gone while Lua holds the block).
    lua_getglobal(L(), "gPDComp");
    char address[32];
    std::snprintf(address, sizeof address, "%p", lua_topointer(L(), -1));
    lua_pop(L(), 1);
    EXPECT_EQ(Run("S = tostring(gPDComp)"), "");
    lua_getglobal(L(), "S");
    EXPECT_EQ(std::string(lua_tostring(L(), -1)), std::string("PDComp (") + address + ")");
    lua_pop(L(), 1);
    EXPECT_EQ(Run("S = getmetatable(gPDComp) == PDComp"), "") << "the metatable is hidden behind the method table";
    EXPECT_TRUE(GetLua().GetGlobalBool("S"));
}

TEST_F(LuaClassTest, WithdrawnRecordLeavesANoOpObjectAndNoGlobal) {
    // Held by pointer so that the record can be destroyed in the middle of the test while Lua
    // still holds KEPT.
    auto owner = std::make_unique<StandInOwner>();
    owner->record.token = 77;
    ASSERT_EQ(Run("KEPT = gPDComp; T1 = KEPT:gettoken()"), "");
    EXPECT_EQ(GetLua().GetGlobalInt("T1"), 77);
    owner.reset();  // the stage proc goes: its record is deleted
    EXPECT_FALSE(GetLua().IsGlobalOfType("gPDComp", LUA_TUSERDATA));
    EXPECT_TRUE(GetLua().IsGlobalOfType("KEPT", LUA_TUSERDATA));
    // Neither setters nor getters raise on the withdrawn object. The getters answer 0, not the
    // earlier 77 or the values just set.
    ASSERT_EQ(Run("KEPT:settoken(5); KEPT:setenergy(1, 2); T2 = KEPT:gettoken(); E = KEPT:getenergy(1); N = gPDComp == nil"), "");
    ASSERT_EQ(Run("OK = pcall(function() return gPDComp:gettoken() end)"), "");
    EXPECT_FALSE(GetLua().GetGlobalBool("OK")) << "the script's own protected call catches the error";
    EXPECT_EQ(GetLua().GetGlobalInt("T2"), 0);
    EXPECT_EQ(GetLua().GetGlobalInt("E"), 0);
    EXPECT_TRUE(GetLua().GetGlobalBool("N"));
    // Collects once while KEPT still refers to the userdata and once after it is released, so the
    // userdata is finalized when its record is long gone.
    FullCollection();
    ASSERT_EQ(Run("KEPT = nil"), "");
    FullCollection();
    // A new stage proc publishes its own record again.
    StandInOwner next;
    // The token is set after publishing and still read as 5, because the script reaches the record
    // itself.
    next.record.token = 5;
    ASSERT_EQ(Run("T3 = gPDComp:gettoken()"), "");
    EXPECT_EQ(GetLua().GetGlobalInt("T3"), 5);
}

// Doesn't use the fixture, since it needs the state closed. Withdrawing must be harmless then as
// well, because an owner's destructor withdraws without asking whether a state exists.
TEST(PDCompPublish, NeedsAState) {
    DestroyWindowLua();
    PDComp record;
    EXPECT_FALSE(PublishPDComp(&record));
    WithdrawPDComp(&record);
}

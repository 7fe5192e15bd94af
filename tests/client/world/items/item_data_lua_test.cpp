// The Lua class "ItemData": every method on a pushed item, one userdata per item, the argument
// error, and objects kept after their item went (slot emptied, slot reused, container gone).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/pd_comp.h"
#include "client/world/items/item_data_lua.h"
#include "client/world/items/items.h"
#include "tests/client/ui/lua/lua_class_script.h"
#include "tests/client/world/items/item_fixtures.h"

namespace {

// Drives the Lua side of items from C++: the fixture builds one container item in slot 21 from a
// server record and a table row, the tests push it into Lua as a global, run small chunks on it
// and read the results back as text. The helpers share the current Lua state and the container.
// The state must exist and the class be registered before an item is pushed, and the container is
// dropped before the state is destroyed.
class ItemDataLuaTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitWindowLua(nullptr));
        ASSERT_TRUE(RegisterItemDataClass());
        ItemDefine& d = tables_.AddItem(300, 46);
        d.icon = 77;
        d.param1 = 5;
        d.param2 = -6;
        d.compose[0] = 8;
        tables_.AddItem(301, 2).icon = 12;
        items_ = std::make_unique<CItems>();
        items_->Reset(30);
        // Type 46 has 9 bytes of extra data behind the 85-byte header, which makes 94. The nonzero
        // value at byte 50 says they are present, so the 4321 at byte 85 is read as the energy.
        ServerRecord r(94);
        // Bytes 12 and 20 are the first and third attribute words. Each holds a number from bit 26
        // up and other bits below it (1 and 99) that must not leak into getadvprop.
        r.Header((1ull << 63) + 5, 300, 21, 9).Put32(12, 4u << 26 | 1).Put32(20, 17u << 26 | 99).Put32(46, 1234);
        r.Put16(50, 1).Put32(57, 0x4).Put32(85, 4321);
        ASSERT_TRUE(items_->SetFromRecord(r.bytes));
    }
    void TearDown() override {
        items_.reset();
        DestroyWindowLua();
    }
    // Asks for the state on each call instead of keeping it, because one test destroys the Lua
    // object and makes a new one.
    lua_State* L() { return GetLuaObj()->state(); }
    // Runs a chunk; "" or the error text.
    std::string Run(const std::string& chunk) {
        // A failed load and a failed call both leave exactly one message on the stack, so the
        // single pop below balances either case. The text is copied first, as Lua owns it only
        // while it is on the stack.
        if (luaL_loadstring(L(), chunk.c_str()) == 0 && lua_pcall(L(), 0, 0, 0) == 0) return "";
        std::string message = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return message;
    }
    std::string Global(const char* name) {
        lua_getglobal(L(), name);
        // Booleans and nil are handled apart because lua_tostring returns a null pointer for them,
        // which std::string cannot take.
        std::string v = lua_isboolean(L(), -1) ? (lua_toboolean(L(), -1) ? "true" : "false")
                        : lua_isnil(L(), -1)   ? "nil"
                                               : lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return v;
    }
    // Entries of a class's userdata cache (after two full collections).
    int CachedObjects(const char* className) {
        // Lua frees an object with a finalizer only in a collection after the one that ran the
        // finalizer, so one pass is not enough.
        lua_gc(L(), LUA_GCCOLLECT, 0);
        lua_gc(L(), LUA_GCCOLLECT, 0);
        luaL_getmetatable(L(), className);
        lua_getfield(L(), -1, "userdata");
        int n = 0;
        // lua_next needs the previous key on top, so each step pops only the value. The last call
        // removes the key itself, leaving the metatable and the cache for the pop of two.
        for (lua_pushnil(L()); lua_next(L(), -2); lua_pop(L(), 1)) ++n;
        lua_pop(L(), 2);
        return n;
    }
    void Publish(const char* name, int slot) {
        PushItemData(L(), *items_, slot);
        lua_setglobal(L(), name);
    }
    static constexpr const char* kAllMethods =
        "R = {I:getid(), I:getproto(), I:gettype(), I:getcount(), I:geticon(), I:getslot(), I:getparam1(),"
        " I:getparam2(), I:getcompose1(), I:getadvprop(2), I:gettimelimit(), I:getenergy(), I:isuserlocked()}"
        " A = table.concat({tostring(R[1]), R[2], R[3], R[4], R[5], R[6], R[7], R[8], R[9], R[10], R[11], R[12],"
        " tostring(R[13])}, ',')";

    ItemTableFixture tables_;
    std::unique_ptr<CItems> items_;
};

}  // namespace

TEST_F(ItemDataLuaTest, EveryMethodOnAPushedItem) {
    Publish("I", 21);
    ASSERT_EQ(Run(kAllMethods), "");
    // The serial is 2^63 + 5, too large for a signed 64-bit integer and not exact in a double, so
    // all 19 digits must survive. The 17 is the upper part of 17 << 26 | 99.
    EXPECT_EQ(Global("A"), "9223372036854775813,300,46,9,77,21,5,-6,8,17,1234,4321,true");
    // Index 0 gives the 4 of the first word and index 4 an empty word; 5 and -1 lie outside the
    // five words and give 0, not an error.
    ASSERT_EQ(Run("B = I:getadvprop(0) .. ',' .. I:getadvprop(4) .. ',' .. I:getadvprop(5) .. ',' .. I:getadvprop(-1)"), "");
    EXPECT_EQ(Global("B"), "4,0,0,0");
    ASSERT_EQ(Run("local ok, err = pcall(I.getadvprop, I); OK = ok; E = err"), "");
    EXPECT_EQ(Global("OK"), "false");
    EXPECT_NE(Global("E").find("Not enough parameters"), std::string::npos) << Global("E");
    ASSERT_EQ(Run("local ok = pcall(I.getproto, 5); OK = ok"), "");
    EXPECT_EQ(Global("OK"), "false") << "another type is refused";
}

TEST_F(ItemDataLuaTest, OneItemIsOneUserdataAndOthersDiffer) {
    ServerRecord r;
    r.Header(6, 301, 22, 1);
    ASSERT_TRUE(items_->SetFromRecord(r.bytes));
    Publish("I", 21);
    Publish("J", 21);
    Publish("K", 22);
    // The overload taking an item returns the stack index of what it pushed, here the top.
    const int at = PushItemData(L(), items_->GetAt(21), false);
    EXPECT_EQ(at, lua_gettop(L()));
    lua_setglobal(L(), "L2");
    ASSERT_EQ(Run("SAME = rawequal(I, J) and rawequal(I, L2); OTHER = rawequal(I, K); T = tostring(I):sub(1, 9)"), "");
    EXPECT_EQ(Global("SAME"), "true");
    EXPECT_EQ(Global("OTHER"), "false");
    EXPECT_EQ(Global("T"), "ItemData ");
    // A null item returns 0 yet still leaves a nil on the stack.
    EXPECT_EQ(PushItemData(L(), nullptr, true), 0);
    EXPECT_TRUE(lua_isnil(L(), -1));
    EXPECT_EQ(PushItemData(L(), *items_, 5), 0) << "an empty slot";
    CItem loose;
    EXPECT_EQ(PushItemData(L(), &loose, true), 0) << "an item outside any container";
    lua_settop(L(), 0);
    // Objects Lua made itself, and collection of the rest.
    ASSERT_EQ(Run("local n = ItemData.new(); local m = ItemData(); N = n:getproto() .. ',' .. m:getid():len() .. ','"
                  " .. tostring(n:isuserlocked()); I = nil; J = nil; L2 = nil; K = nil; collectgarbage('collect')"),
              "");
    // Nineteen digits put the serial at 10^18 or above, so its high half is at least about 233
    // million; a zero serial would have length 1.
    EXPECT_EQ(Global("N"), "0,19,false") << "a new record's serial: the time in its high half";
    Publish("I", 21);
    ASSERT_EQ(Run("P = I:getproto()"), "");
    EXPECT_EQ(Global("P"), "300");
}

TEST_F(ItemDataLuaTest, KeptObjectsOfItemsThatWentAnswerNothing) {
    Publish("I", 21);
    Publish("S", 21);
    items_->DeleteSlot(21);
    ASSERT_EQ(Run(kAllMethods), "");
    // The id becomes an empty string, the eleven numbers 0 and the lock flag false; even getslot
    // no longer says 21.
    EXPECT_EQ(Global("A"), ",0,0,0,0,0,0,0,0,0,0,0,false") << "after DeleteSlot";

    // Another item takes the slot: the kept object still names the old one.
    ServerRecord r;
    r.Header(7, 301, 21, 3);
    ASSERT_TRUE(items_->SetFromRecord(r.bytes));
    ASSERT_EQ(Run(kAllMethods), "");
    EXPECT_EQ(Global("A"), ",0,0,0,0,0,0,0,0,0,0,0,false") << "after the slot was reused";
    Publish("J", 21);
    ASSERT_EQ(Run("NEW = J:getid() .. ',' .. J:getcount() .. ',' .. tostring(rawequal(I, J))"), "");
    EXPECT_EQ(Global("NEW"), "7,3,false");

    // The container goes: its reference is revoked with it.
    items_.reset();
    // The chunk reads only I, so J, which was live until the container went, is tested under that
    // name.
    ASSERT_EQ(Run("I = J; " + std::string(kAllMethods)), "");
    EXPECT_EQ(Global("A"), ",0,0,0,0,0,0,0,0,0,0,0,false") << "after the container was destroyed";
    // A new container at the same address is another container to the kept objects.
    items_ = std::make_unique<CItems>();
    items_->Reset(30);
    // Same slot, serial and item id as before, so a match on those alone would wrongly revive the
    // kept object.
    ASSERT_TRUE(items_->SetFromRecord(r.bytes));
    ASSERT_EQ(Run(kAllMethods), "");
    EXPECT_EQ(Global("A"), ",0,0,0,0,0,0,0,0,0,0,0,false");
    ASSERT_EQ(Run("local ok, err = pcall(I.getadvprop, I); E = err"), "");
    EXPECT_NE(Global("E").find("Not enough parameters"), std::string::npos) << "a stale object still checks its arguments";
}

TEST_F(ItemDataLuaTest, PushBeforeRegistrationRaises) {
    DestroyWindowLua();
    ASSERT_TRUE(InitWindowLua(nullptr));
    // The push runs inside a protected call because a Lua error raised outside one ends the
    // process. The function cannot capture, so the container arrives as a light userdata argument.
    lua_pushcfunction(L(), [](lua_State* s) {
        CItems* items = static_cast<CItems*>(lua_touserdata(s, 1));
        PushItemData(s, *items, 21);
        return 1;
    });
    lua_pushlightuserdata(L(), items_.get());
    ASSERT_NE(lua_pcall(L(), 1, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L(), -1), "ItemData missing metatable");
    lua_settop(L(), 0);
    RegisterItemDataClass();
    RegisterItemDataClass();  // a second registration changes nothing
    Publish("I", 21);
    ASSERT_EQ(Run("P = I:getproto()"), "");
    EXPECT_EQ(Global("P"), "300");
}

TEST_F(ItemDataLuaTest, ObjectsScriptsMakeAreCollectedAndBehaveAsTheClassSays) {
    ASSERT_TRUE(RegisterPDCompClass());
    lua_getglobal(L(), "ItemData");
    lua_getglobal(L(), "PDComp");
    RegisterItemDataClass();  // registering again changes nothing
    RegisterPDCompClass(L());
    lua_getglobal(L(), "ItemData");
    lua_getglobal(L(), "PDComp");
    // Had the second registration built new class tables, scripts holding the old ones would be
    // cut off from them.
    EXPECT_TRUE(lua_rawequal(L(), 1, 3) && lua_rawequal(L(), 2, 4));
    lua_settop(L(), 0);
    EXPECT_EQ(Run(kLuaClassScript), "");
    EXPECT_EQ(CachedObjects("ItemData"), 0);
    EXPECT_EQ(CachedObjects("PDComp"), 0);
}

TEST_F(ItemDataLuaTest, CollectingTheObjectOfAContainerItemLeavesTheItem) {
    for (const bool collectable : {true, false}) {
        // The item is fetched anew each round, so the second round also needs it to have outlived
        // the first collection.
        PushItemData(L(), items_->GetAt(21), collectable);
        char address[32];
        // The address is that of the userdata, not of the item, and must be read before
        // lua_setglobal pops the value.
        std::snprintf(address, sizeof address, "%p", lua_topointer(L(), -1));
        lua_setglobal(L(), "I");
        ASSERT_EQ(Run("T = tostring(I); I = nil"), "");
        EXPECT_EQ(Global("T"), std::string("ItemData (") + address + ")");
        EXPECT_EQ(CachedObjects("ItemData"), 0) << collectable;
        const CItem* item = items_->GetAt(21);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->header.itemId, 300);
        EXPECT_EQ(item->header.count, 9);
    }
    Publish("I", 21);
    ASSERT_EQ(Run("P = I:getproto() .. ',' .. I:getid()"), "");
    EXPECT_EQ(Global("P"), "300,9223372036854775813");
}

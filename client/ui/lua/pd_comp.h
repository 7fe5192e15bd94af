// The PDComp record (a token, a winning attribute with its value and twelve energies) that the
// server sends for the PDComp window, exposed to Lua as the class "PDComp"; the stage proc's own
// record is the global "gPDComp".
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "client/ui/lua/lua_class.h"

struct PDComp {
    static constexpr int kEnergies = 12;
    int32_t token = 0;
    int32_t winningAttrib = -1;
    int32_t winningAttribValue = 0;
    std::array<int32_t, kEnergies> energies{};

    // The Lua methods (indexes outside 0..11 do nothing and read 0).
    void SetToken(LuaInt n) { token = n; }
    int32_t GetToken() const { return token; }
    void SetWinningAttrib(LuaInt n) { winningAttrib = n; }
    int32_t GetWinningAttrib() const { return winningAttrib; }
    void SetWinningAttribValue(LuaInt n) { winningAttribValue = n; }
    int32_t GetWinningAttribValue() const { return winningAttribValue; }
    void SetEnergy(LuaInt index, LuaInt value);
    int32_t GetEnergy(LuaInt index) const;

    static constexpr const char* kLuaClassName = "PDComp";
    static std::span<const LuaClassMethod<PDComp>> LuaMethods();
};

// Registers the class "PDComp" (once per state: a second call changes nothing).
void RegisterPDCompClass(lua_State* L);
// The same in the global Lua state; false without one.
bool RegisterPDCompClass();
// Pushes the record's one userdata and answers its stack index (nil and 0 for null); a record
// pushed not collectable is never deleted by Lua. Raises "PDComp missing metatable" before the
// class is registered.
int PushPDComp(lua_State* L, PDComp* record, bool collectable);
// The record of argument n (null once withdrawn); another type raises the type error.
PDComp* CheckPDComp(lua_State* L, int n);

// In the global Lua state: registers the class "PDComp" when needed, pushes the record with
// collection disallowed and stores it in "gPDComp". False without a state or record.
bool PublishPDComp(PDComp* record);
// Revokes the record (a script that kept it holds a no-op object) and sets "gPDComp" to nil.
void WithdrawPDComp(PDComp* record);

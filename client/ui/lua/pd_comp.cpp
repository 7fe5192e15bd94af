// The PDComp record and its Lua class.
#include "client/ui/lua/pd_comp.h"

#include "client/ui/lua/lua_obj.h"
#include "engine/util/client_utils.h"

namespace {

// Exposes the record to Lua through LuaClassBinding and manages its life in the global state.
// Publishing registers the class, pushes the record as not collectable and stores it in a global;
// withdrawing revokes it and clears that global. Lua never deletes a published record, so its C++
// owner must keep it alive until it is withdrawn. Energy indexes from scripts pass one range check
// before they touch the array.
bool ValidEnergy(int32_t index) { return index >= 0 && index < PDComp::kEnergies; }

constexpr LuaClassMethod<PDComp> kMethods[] = {
    {"settoken", LuaMethod<&PDComp::SetToken>},
    {"gettoken", LuaMethod<&PDComp::GetToken>},
    {"setwinningattrib", LuaMethod<&PDComp::SetWinningAttrib>},
    {"getwinningattrib", LuaMethod<&PDComp::GetWinningAttrib>},
    {"setwinningattribvalue", LuaMethod<&PDComp::SetWinningAttribValue>},
    {"getwinningattribvalue", LuaMethod<&PDComp::GetWinningAttribValue>},
    {"setenergy", LuaMethod<&PDComp::SetEnergy>},
    {"getenergy", LuaMethod<&PDComp::GetEnergy>},
};

constexpr const char* kGlobal = "gPDComp";

lua_State* GlobalLuaState() {
    CLuaObj* lua = GetLuaObj();
    return lua ? lua->state() : nullptr;
}

}  // namespace

void PDComp::SetEnergy(LuaInt index, LuaInt value) {
    if (ValidEnergy(index)) energies[index.value] = value;
}

int32_t PDComp::GetEnergy(LuaInt index) const { return ValidEnergy(index) ? energies[index.value] : 0; }

std::span<const LuaClassMethod<PDComp>> PDComp::LuaMethods() { return kMethods; }

void RegisterPDCompClass(lua_State* L) { LuaClassBinding<PDComp>::Register(L); }

bool RegisterPDCompClass() {
    lua_State* L = GlobalLuaState();
    RegisterPDCompClass(L);
    return L != nullptr;
}

int PushPDComp(lua_State* L, PDComp* record, bool collectable) {
    return LuaClassBinding<PDComp>::Push(L, record, collectable);
}

PDComp* CheckPDComp(lua_State* L, int n) { return LuaClassBinding<PDComp>::Check(L, n); }

bool PublishPDComp(PDComp* record) {
    lua_State* L = GlobalLuaState();
    if (!L || !record) return false;
    // Must precede the push, which raises when the class has no metatable. Publishing again is
    // fine, since a repeated registration changes nothing.
    RegisterPDCompClass(L);
    // Both steps can raise a Lua error, so they run inside a protected call.
    if (LuaProtectedCall(L, [record](lua_State* S) {
            PushPDComp(S, record, false);
            LuaRawSetGlobal(S, kGlobal);
        }) != 0) {
        TraceRecord("PublishPDComp:failed");
        // The failed call left its error value on the stack; popping it keeps the stack balanced.
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void WithdrawPDComp(PDComp* record) {
    lua_State* L = GlobalLuaState();
    if (!L) return;
    // Clearing the global alone would not reach copies that scripts hold in their own variables.
    LuaClassBinding<PDComp>::Revoke(L, record);
    GetLuaObj()->SetGlobalNil(kGlobal);
}

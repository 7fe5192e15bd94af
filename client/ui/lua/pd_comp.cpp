// The PDComp record and its Lua class.
#include "client/ui/lua/pd_comp.h"

#include "client/ui/lua/lua_obj.h"

namespace {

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

}  // namespace

void PDComp::SetEnergy(LuaInt index, LuaInt value) {
    if (ValidEnergy(index)) energies[index.value] = value;
}

int32_t PDComp::GetEnergy(LuaInt index) const { return ValidEnergy(index) ? energies[index.value] : 0; }

std::span<const LuaClassMethod<PDComp>> PDComp::LuaMethods() { return kMethods; }

bool PublishPDComp(PDComp* record) {
    CLuaObj* lua = GetLuaObj();
    lua_State* L = lua ? lua->state() : nullptr;
    if (!L || !record) return false;
    if (!LuaClassBinding<PDComp>::IsRegistered(L)) LuaClassBinding<PDComp>::Register(L);
    LuaClassBinding<PDComp>::Push(L, record, false);
    lua_setfield(L, LUA_GLOBALSINDEX, kGlobal);
    return true;
}

void WithdrawPDComp(PDComp* record) {
    CLuaObj* lua = GetLuaObj();
    lua_State* L = lua ? lua->state() : nullptr;
    if (!L) return;
    LuaClassBinding<PDComp>::Revoke(L, record);
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, kGlobal);
}

// The house pet radio's "game" rows: the setter and getter of the furniture store's radio values.
#include "client/social/house/house_rows.h"

#include <algorithm>

#include "client/social/stage/social_records.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

void SetHousePetRadioRow(LuaInt n, LuaInt value) {
    if (SocialRecords* social = CurrentStageSocial()) social->houseFurniture.SetPetRadio(n.value, value.value);
}

int32_t GetHousePetRadioRow(LuaInt n) {
    SocialRecords* social = CurrentStageSocial();
    return social ? std::max(social->houseFurniture.GetPetRadio(n.value), 0) : 0;
}

}  // namespace

void RegisterHouseRows() {
    RegisterRowFunction("sethousepetradio", LuaFn<&SetHousePetRadioRow>);
    RegisterRowFunction("gethousepetradio", LuaFn<&GetHousePetRadioRow>);
}

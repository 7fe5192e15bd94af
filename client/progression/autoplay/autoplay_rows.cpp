// The auto-play windows' rows of the "game" library: the packing of assist entries, and the
// registration of the three windows' functions.
#include "client/progression/autoplay/autoplay_rows.h"

#include <tuple>

#include "client/progression/autoplay/autoplay_items.h"
#include "client/progression/autoplay/autoplay_shared.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

int32_t GetIntFromTypeValue(LuaInt kind, LuaInt value) { return PackTypeValue(kind, value); }

std::tuple<int32_t, int32_t> GetTypeValueFromInt(LuaInt packed) {
    const auto [kind, value] = UnpackTypeValue(packed);
    return {kind, value};
}

}  // namespace

bool AutoPlayProgressionLink::IsBackItemAllowed(int itemId) { return ::IsBackItemAllowed(itemId); }

void RegisterAutoPlayRows() {
    RegisterRowFunction("getintfromtypevalue", LuaFn<&GetIntFromTypeValue>);
    RegisterRowFunction("gettypevaluefromint", LuaFn<&GetTypeValueFromInt>);
    RegisterAutoFightRows();
    RegisterAutoSupplyRows();
    RegisterAutoAssistRows();
}

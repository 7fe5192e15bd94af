// The guild-versus-guild rows of "game": each passes straight to the stage proc's manager and
// answers what the caller sees on the top.
#include "client/social/gvg/gvg_rows.h"

#include "client/social/stage/social_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"

namespace {

// Looks the manager up anew for each call and gives null when the stage has no social records, so
// the rows below do nothing then.
CGvGManager* Manager() {
    SocialRecords* social = CurrentStageSocial();
    return social ? social->gvg.get() : nullptr;
}

// Makes one Lua row from a manager method without arguments, chosen at compile time; the Lua
// caller gets an empty result whether or not a manager exists.
template <void (CGvGManager::*Action)()>
LuaTop ActionRow() {
    if (CGvGManager* gvg = Manager()) (gvg->*Action)();
    return {};
}
// The same for methods taking a count, which is passed on unchecked because SetSelectedCount
// clamps it.
template <void (CGvGManager::*Action)(int32_t)>
LuaTop CountRow(LuaInt n) {
    if (CGvGManager* gvg = Manager()) (gvg->*Action)(n.value);
    return {};
}

}  // namespace

// The names are what the Lua scripts call, so renaming one here breaks its callers.
void RegisterGvGRows() {
    RegisterRowFunction("gvgupdatewindow", LuaFn<&ActionRow<&CGvGManager::RefreshButtons>>);
    RegisterRowFunction("gvgshopaddbuycount", LuaFn<&CountRow<&CGvGManager::AddBuyCount>>);
    RegisterRowFunction("gvgshopsetbuycount", LuaFn<&CountRow<&CGvGManager::SetBuyCount>>);
    RegisterRowFunction("gvgshopclicklistitem", LuaFn<&ActionRow<&CGvGManager::ClickListItem>>);
    RegisterRowFunction("gvgshopclickbuy", LuaFn<&ActionRow<&CGvGManager::ClickBuy>>);
    RegisterRowFunction("gvgshopconfirmbuy", LuaFn<&ActionRow<&CGvGManager::ConfirmBuy>>);
}

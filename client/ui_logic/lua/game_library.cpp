// The rows of the Lua libraries "game" and "system" (the list: game_rows.def).
#include "client/ui_logic/lua/game_library.h"

#include <set>
#include <string>
#include <tuple>

#include "engine/util/format_checked.h"  // before client_utils.h, whose print template uses it

#include "client/data/strings/string_tables.h"
#include "client/stage/character/fuse_checks.h"
#include "client/stage/character/salon_pages.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_guard.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/lua/game_rows.h"
#include "client/ui_logic/account/account_rows.h"
#include "client/ui_logic/items/char_item_misc_rows.h"
#include "client/ui_logic/items/char_item_rows.h"
#include "client/ui_logic/chat/chat_area.h"
#include "client/ui_logic/achievement/achievement_windows.h"
#include "client/ui_logic/achievement/collection_windows.h"
#include "client/ui_logic/events/login_rewards.h"
#include "client/ui_logic/events/quiz_rows.h"
#include "client/ui_logic/exchange/exchange_window.h"
#include "client/ui_logic/exchange/totem_invest_window.h"
#include "client/ui_logic/exchange/vote_draw_window.h"
#include "client/ui_logic/exchange/word_prize_window.h"
#include "client/ui_logic/features/feature_rows.h"
#include "client/ui_logic/display/display_rows.h"
#include "client/ui_logic/display/system_rows.h"
#include "client/ui_logic/events/travel_windows.h"
#include "client/ui_logic/chat_rooms/invite_friends.h"
#include "client/ui_logic/friends/friend_rows.h"
#include "client/ui_logic/guild/guild_rows.h"
#include "client/ui_logic/farm/farm_rows.h"
#include "client/ui_logic/house/house_rows.h"
#include "client/ui_logic/party/party_rows.h"
#include "client/ui_logic/pet_equip/equip_pet_windows.h"
#include "client/ui_logic/pets/pet_windows.h"
#include "client/ui_logic/quest/quest_talk.h"
#include "client/ui_logic/quest/quest_window.h"
#include "client/ui_logic/quest/treasure_rows.h"
#include "client/ui_logic/make/make_window.h"
#include "client/ui_logic/minigame/minigame_rows.h"
#include "client/ui_logic/quick/quick_bars.h"
#include "client/ui_logic/text/text_rows.h"
#include "client/ui_logic/shop/shop_rows.h"
#include "client/ui_logic/bank/bank_rows.h"
#include "client/ui_logic/mall/mall_window.h"
#include "client/ui_logic/skills/life_skill_windows.h"
#include "client/ui_logic/stall/stall_windows.h"
#include "client/ui_logic/starcard/star_card_rows.h"
#include "client/ui_logic/skills/skill_change_window.h"
#include "client/ui_logic/trade/trade_rows.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "engine/util/client_utils.h"

void TraceNotBuiltRow(const char* name, bool& traced) {
    if (traced) return;
    traced = true;
    TraceRecord("NotBuiltRow", name);
    DebugPrintMonitor("row not built yet: %s\n", name);
}

namespace {

constexpr int kSystemKind = 7;

using DragSlotRef = LuaRef<ScriptRefKind::DragState, CWndManagerEx::DragState>;
using DragRecordRef = LuaRef<ScriptRefKind::DragRecord, DragRecord>;

// game.addsystemmessage(text id): the text as a system line.
void AddSystemMessageById(LuaInt textId) {
    const char* text = GetMsgString(textId.value);
    CStageProc::AddSystemMessage(text ? text : "", kSystemKind);
}

// game.addtuitiontip, game.gettuitiontipinfo, game.throwtuitionevent and game.removetuitiontip:
// the tutorial tip store is not reached from scripts; these read nothing and answer nothing.
void TuitionRowNothing() {}

// game.netcommand(command [, value]) and game.netcommand2(command [, a [, b]]): the generic
// commands, an absent value sent as 0.
void NetCommand(LuaNum command, LuaOpt<LuaNum> value) { SendNetCommand(int(command.value), value.value); }
void NetCommand2(LuaNum command, LuaOpt<LuaNum> first, LuaOpt<LuaNum> second) {
    SendNetCommand2(int(command.value), first.value, second.value);
}

// game.isBagHaveItem(class, window, slot): the pet-equipment check of the class (read as a
// byte) for an inlay slot; the answer is the top.
LuaTop CheckPetEquipRow(LuaInt petClass, LuaNum window, LuaInt slot) {
    if (CurrentStageProc) CurrentStageProc->CheckPetEquip(petClass.value & 0xFF, window.value, slot.value);
    return {};
}

// game.putdragdata(drag slot, w0 .. w4): the five words of the drag record, then the drag slot
// points at it.
void PutDragData(DragSlotRef slot, LuaNum source, LuaNum type, LuaNum set, LuaNum sourceDefId, LuaNum value) {
    if (!slot) return;
    GetStageWindowUi().StartDrag(*slot.object, {source, type, set, sourceDefId, value});
}

// game.getdropdata(drag record): its five words (nothing for a record that does not resolve).
LuaPushed GetDropData(lua_State* L, DragRecordRef record) {
    if (!record) return {};
    const DragRecord& r = *record.object;
    for (uint32_t word : {r.sourceHandle, r.type, r.set, r.sourceDefId, r.value}) lua_pushnumber(L, word);
    return {5};
}

// game.useitemonpartner(member): the confirmation of using the item waiting for a character on
// party member 0 to 4.
void UseItemOnPartner(LuaInt member) {
    if (CurrentStageProc) CurrentStageProc->OpenPartnerItemConfirm(member.value);
}

// game.initsalonwnd(window, kind): the salon preview (made once) on the kind's preview control,
// then the kind's page from the own character's looks.
void InitSalonWnd(LuaNum window, LuaInt kind) {
    const SalonPage* page = FindSalonPage(kind.value);
    if (!CurrentStageProc || !page) return;
    CurrentStageProc->social().BindSalonPreview(window.value, page->previewControl);
    CurrentStageProc->InitSalonWndPage(window.value, kind.value);
}

// game.cltndrop(slot window, drag record): the dragged bag item offered to the collection book.
void CollectionDrop(LuaNum window, DragRecordRef record) {
    if (CurrentStageProc && record) CurrentStageProc->DropItemOnCollection(*record.object, window.value);
}

// game.fusedrop(slot control, drag record): the dragged bag item offered to the fuse slot.
void FuseDrop(LuaNum control, DragRecordRef record) {
    if (CurrentStageProc && record) DropOnFuseSlot(*CurrentStageProc, *record.object, control.value);
}
// game.fuseconfirm: 1 when the fuse slots may be fused, else 0 (a refusal shows its text).
int FuseConfirm() { return CurrentStageProc && ConfirmFuse(*CurrentStageProc) ? 1 : 0; }
// game.fusecalcprop(window, control): the fuse rate in that control.
void FuseCalcProp(LuaNum window, LuaInt control) {
    if (CurrentStageProc) ShowFuseRate(*CurrentStageProc, window.value, control.value);
}
// game.fuseclearwnditem: the fuse slots and the slot controls of WND_FUSE emptied.
void FuseClearWndItem() {
    if (CurrentStageProc) ClearFuseWnd(*CurrentStageProc, WndHandle(GetLua().GetGlobalNumber("WND_FUSE")));
}

// game.showhitparadedata: the ranking window's list filled for the page its globals pick.
void ShowHitParadeDataRow() {
    if (CurrentStageProc) CurrentStageProc->ShowHitParadeData();
}

// One function for game.changeSCExchangeSubPage and game.sendExchangeConfirm.
constexpr lua_CFunction ExchangeConfirmRow = LuaFn<&star_card_rows::ChangeExchangeSubPage>;

constexpr luaL_Reg kGameRows[] = {
#define GAME_ROW(name, function) {#name, RowFunction<#name>(function)},
#define SYSTEM_ROW(name, function)
#include "client/ui_logic/lua/game_rows.def"
#undef GAME_ROW
#undef SYSTEM_ROW
};

constexpr luaL_Reg kSystemRows[] = {
#define GAME_ROW(name, function)
#define SYSTEM_ROW(name, function) {#name, RowFunction<#name>(function)},
#include "client/ui_logic/lua/game_rows.def"
#undef GAME_ROW
#undef SYSTEM_ROW
};

// The rows marked as supplied by a feature library, in both libraries.
struct MarkedRow {
    const char* name;
    bool feature;
};
constexpr MarkedRow kMarkedRows[] = {
#define GAME_ROW(name, function) {#name, IsFeatureRowMark(function)},
#define SYSTEM_ROW(name, function) {#name, IsFeatureRowMark(function)},
#include "client/ui_logic/lua/game_rows.def"
#undef GAME_ROW
#undef SYSTEM_ROW
};

// Traces each registered name that marks no row, once per name for the process.
void TraceRefusedRegistrations() {
    static std::set<std::string, std::less<>> traced;
    for (const std::string& name : RegisteredRowNames()) {
        if (IsFeatureRow(name) || traced.count(name)) continue;
        const std::string& kept = *traced.insert(name).first;
        TraceRecord("RowNotAccepted", kept.c_str());
        DebugPrintMonitor("row not accepted: %s\n", kept.c_str());
    }
}

}  // namespace

bool IsFeatureRow(std::string_view name) {
    for (const MarkedRow& row : kMarkedRows)
        if (row.feature && name == row.name) return true;
    return false;
}

std::span<const luaL_Reg> GameLibraryRows() { return kGameRows; }
std::span<const luaL_Reg> SystemLibraryRows() { return kSystemRows; }

void RegisterGameLibraries() {
    TraceRefusedRegistrations();
    CLuaObj* lua = GetLuaObj();
    if (!lua || !lua->state()) return;
    // Each registration runs in a protected call: a script's global of another kind, or a
    // failure, is reported and the other library is still registered.
    RegisterLuaLibrary(lua->state(), "game", GameLibraryRows());
    RegisterLuaLibrary(lua->state(), "system", SystemLibraryRows());
}

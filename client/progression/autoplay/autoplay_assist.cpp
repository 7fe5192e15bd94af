// The assist, group-and-follow and gathering windows' functions: slots and the assist list by
// window handle, the group members and the player to follow, and the resources to gather with
// the gathering origin.
#include <string>
#include <vector>

#include "client/data/tables/magic_tables.h"
#include "client/progression/autoplay/autoplay_items.h"
#include "client/progression/autoplay/autoplay_shared.h"
#include "client/progression/robot/robot_data.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/net_object.h"

namespace autoplay {
namespace {

// Lets the window scripts fill the slots and lists of the assist, group, follow and gathering
// windows. Handlers look up windows and lists from the handles they get, then change the controls;
// RegisterAutoAssistRows gives each handler its row name. Drop handlers turn a drag token into a
// kind and id for a slot. Handlers that also get a variable keep a string list in the CRobotData
// store next to the visible rows. Rows and store entries must stay in the same order, because
// DeleteMultipleItems removes from both by one index.
constexpr int kGroupList = 2411, kFriendList = 2413, kMemberEdit = 2418, kFollowEdit = 2422, kNearList = 2424;
// AddGroupList and AddGroupName add nothing once the group has 100 rows, and LoadNearPlayer stops
// at 50.
constexpr int kGroupMax = 100, kNearMax = 50;
constexpr size_t kMemberNameBytes = 32;
constexpr uint32_t kHiddenPlayerBit = 1u << 31;
constexpr int kGatherOriginText = 1986;
// Bit positions of the four switches inside AssistRow::flags. Flags of 0x0110 have bits 4 and 8
// set, so ListGetItemData pushes false, true, true, false.
constexpr int kSwitchBits[4] = {0, 4, 8, 12};

// ---- assist ----

DropResult DropMagicItem(LuaNum slotHandle, LuaNum token) {
    // Each accepted drag type ends in one kind and id pair, which both fills the slot and goes
    // back to the script. A refused drop returns before FillSlot, so the slot keeps what it had.
    const DragRecord* record = DropRecord(token);
    if (!record) return kRefused;
    int32_t kind = 0, id = 0;
    if (record->type == kDropBagItem) {
        const CItem* item = OwnBagItem(record->value);
        // The item's header is read only after IsDroppable has accepted the pointer.
        if (!IsDroppable(item)) return kRefused;
        kind = kSlotItem, id = item->header.itemId;
    } else if (record->type == kDropMagic) {
        kind = kSlotMagic, id = int32_t(record->value);
    } else if (record->type == kDropQuickCommand) {
        int action = 0;
        if (!QuickCommandOf(record->value, &action, &id)) return kRefused;
        // A quick command gives an item id rather than one particular bag item, so the bound test
        // goes by id. Other actions skip this test and become the slot's kind as they are.
        if (action == kActionItem && IsBagItemBound(id)) return kRefused;
        kind = action;
    } else {
        return kRefused;
    }
    FillSlot(WindowOf(slotHandle), kind, id);
    return {true, kind, id};
}

DropResult DropPetFeedItem(LuaNum slotHandle, LuaNum token) {
    const DragRecord* record = DropRecord(token);
    if (!record || record->type != kDropBagItem) return kRefused;
    const CItem* item = OwnBagItem(record->value);
    if (!IsDroppable(item)) return kRefused;
    const int32_t id = item->header.itemId;
    // An item that is no pet feed leaves the slot alone, but its kind and id still go back with
    // the false result, unlike the plain kRefused above.
    const bool accepted = IsPetFeedItem(id);
    if (accepted) FillSlot(WindowOf(slotHandle), kSlotItem, id);
    return {accepted, kSlotItem, id};
}

// The script's kind and id reach the slot as given; none of the drop checks run here.
void SetMagicItem(LuaNum slotHandle, LuaInt kind, LuaInt id) { FillSlot(WindowOf(slotHandle), kind, id); }

void ClearMagicItem(LuaNum slotHandle) { FillSlot(WindowOf(slotHandle), kSlotClear, 0); }

int32_t ListAddItem(LuaNum listHandle, LuaInt kind, LuaInt id, LuaInt data) {
    // The cast gives null both for a missing window and for one of another class, so -2 stands for
    // either. Otherwise the result is SetEntry's own.
    auto* list = dynamic_cast<CWndAssistList*>(WindowOf(listHandle));
    return list ? list->SetEntry(kind, id, data, -1) : -2;
}

void ListRemoveItem(LuaNum listHandle) {
    CWndList* list = ListAt(listHandle);
    if (!list) return;
    const int row = list->GetSelIndex();
    if (row >= 0) list->DeleteItem(row);
}

// Pushes kind, id and the four switches, or a single 0 when there is no such assist row. The count
// in the braces must match the pushes: 2 numbers and 4 booleans make 6.
LuaPushed ListGetItemData(lua_State* L, LuaNum listHandle, LuaInt row) {
    CWndList* list = ListAt(listHandle);
    const auto* entry = list ? static_cast<const AssistRow*>(list->GetItemData(row)) : nullptr;
    // Item data is untyped, so the entry's fields may be read only once the list is known to be a
    // CWndAssistList.
    if (!entry || !dynamic_cast<CWndAssistList*>(list)) {
        lua_pushnumber(L, 0);
        return {1};
    }
    lua_pushnumber(L, entry->kind);
    lua_pushnumber(L, entry->id);
    for (int bit : kSwitchBits) lua_pushboolean(L, (entry->flags >> bit) & 1);
    return {6};
}

void TooltipMagicItem(LuaNum slotHandle, LuaInt kind, LuaInt) {
    CWndBase* slot = WindowOf(slotHandle);
    if (!slot || !CurrentStageProc) return;
    // The script's kind only picks the tooltip type; the id shown is the slot's own definitionId.
    if (kind == kSlotMagic) CurrentStageProc->BindMagicTooltip(slot->definitionId);
    else if (kind == kSlotItem || kind == 4) CurrentStageProc->BindItemTooltip(slot->definitionId);
}

// ---- group and follow ----

void LoadFriendList(LuaNum window) {
    CWndList* list = ListOf(WindowOf(window), kFriendList);
    if (!list || !CurrentStageProc) return;
    list->Clear();
    for (const std::string& name : CurrentStageProc->social().GetFriendNames()) AddRow(*list, name);
    // Selecting the first row gives AddGroupList a name to take before the player clicks. An empty
    // list has no row 0 to select.
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}

void AddGroupList(LuaNum window) {
    CWndBase* wnd = WindowOf(window);
    CWndList* friends = ListOf(wnd, kFriendList);
    CWndList* group = ListOf(wnd, kGroupList);
    if (!friends || !group) return;
    const int row = friends->GetSelIndex();
    if (row < 0 || group->GetItemCount() >= kGroupMax) return;
    const std::string name = RowText(*friends, row);
    // A name already in the group adds nothing, and the script gets no result that tells it so.
    if (!HasRow(*group, name)) AddRow(*group, name);
}

void DelGroupList(LuaNum window) {
    CWndList* group = ListOf(WindowOf(window), kGroupList);
    if (!group) return;
    const int row = group->GetSelIndex();
    if (row >= 0) group->DeleteItem(row);
}

void AddGroupName(LuaNum window, LuaNum variable) {
    CWndBase* wnd = WindowOf(window);
    CWndList* group = ListOf(wnd, kGroupList);
    CWndBase* edit = ControlOf(wnd, kMemberEdit);
    CRobotData* store = Store();
    if (!group || !edit || !store) return;
    // Cutting comes before trimming, so leading blanks use up part of the 32 bytes, while a blank
    // left at the cut is still trimmed off.
    const std::string name = Trimmed(CutText(TextOf(edit), kMemberNameBytes));
    // All refusals come before the two additions below, so a refused name reaches neither the list
    // nor the store.
    if (name.empty() || group->GetItemCount() >= kGroupMax || HasRow(*group, name)) return;
    AddRow(*group, name);
    store->AddStringListItem(variable, name);
}

void LoadNearPlayer(LuaNum window) {
    CWndList* list = ListOf(WindowOf(window), kNearList);
    if (!list || !CurrentStageProc || !CurrentStageProc->stage) return;
    list->Clear();
    ForEachObject([&](CSprite& o) {
        // The callback returns nothing and so cannot end the walk; once 50 rows are in, the
        // remaining objects are passed over one by one.
        if (list->GetItemCount() >= kNearMax || !o.IsKindOf(class_code::kOtherPlayer)) return;
        const auto* player = dynamic_cast<const CNetObject*>(&o);
        // A player whose status has bit 31 set is left out. The cast result is tested too, because
        // the class code alone does not prove the C++ type.
        if (player && !(player->status & kHiddenPlayerBit)) AddRow(*list, player->name);
    });
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}

void AddFollowName(LuaNum window) {
    CWndBase* wnd = WindowOf(window);
    CWndList* list = ListOf(wnd, kNearList);
    CWndBase* edit = ControlOf(wnd, kFollowEdit);
    if (!list || !edit) return;
    const int row = list->GetSelIndex();
    // Without a selected row the edit keeps its text.
    if (row >= 0) SetTextOf(edit, RowText(*list, row).c_str());
}

DropResult DropGroupMagic(LuaNum slotHandle, LuaNum token) {
    const DragRecord* record = DropRecord(token);
    if (!record) return kRefused;
    int32_t id = 0;
    if (record->type == kDropMagic) {
        id = int32_t(record->value);
    } else if (record->type == kDropQuickCommand) {
        int action = 0;
        if (!QuickCommandOf(record->value, &action, &id)) return kRefused;
        // A quick command that is not magic is turned down, yet its action and id are reported to
        // the script and the slot stays unchanged.
        if (action != kActionMagic) return {false, action, id};
    } else {
        return kRefused;
    }
    FillSlot(WindowOf(slotHandle), kSlotMagic, id);
    return {true, kSlotMagic, id};
}

// ---- gathering ----

Flag SetGatherOrgPos() {
    return SetOriginFromOwnPosition("DATAID_AUTO_GATHER_ORGPOSX", "DATAID_AUTO_GATHER_ORGPOSY", kGatherOriginText)
               ? kDone
               : kNotDone;
}

Flag AddSurroundToDesignated(LuaNum targetHandle, LuaNum sourceHandle, LuaNum variable) {
    CWndList* target = ListAt(targetHandle);
    CWndList* source = ListAt(sourceHandle);
    CRobotData* store = Store();
    if (!target || !source || !store) return kNotDone;
    for (int r = 0; r < source->GetItemCount(); ++r) {
        if (!source->GetItem(r)->checked) continue;
        const std::string text = RowText(*source, r);
        // The target grows during the loop, so two checked source rows with the same text add it
        // only once.
        if (HasRow(*target, text)) continue;
        // Store entry and row are added as a pair; adding one without the other would shift the
        // indexes DeleteMultipleItems relies on.
        store->AddStringListItem(variable, text);
        AddRow(*target, text);
    }
    return kDone;
}

Flag DeleteMultipleItems(LuaNum listHandle, LuaNum variable) {
    CWndList* list = ListAt(listHandle);
    CRobotData* store = Store();
    if (!list || !store) return kNotDone;
    // Runs from the last row down because a deletion moves the later rows up. With rows 1 and 2
    // checked, a forward loop would delete row 1, move old row 2 into its place and then step past
    // it.
    for (int r = list->GetItemCount() - 1; r >= 0; --r) {
        if (!list->GetItem(r)->checked) continue;
        // One index serves both removals, so store entry r must belong to row r.
        store->RemoveStringListItem(variable, r);
        list->DeleteItem(r);
    }
    return kDone;
}

Flag AddCustomToList(LuaNum listHandle, std::string_view text, LuaNum variable) {
    CWndList* list = ListAt(listHandle);
    CRobotData* store = Store();
    if (!list || !store) return kNotDone;
    // Keeps the text before the first zero byte, or all of it when there is none, since substr
    // accepts npos as a length. "ore", a zero byte and "xyz" give "ore".
    const std::string name = Trimmed(std::string(text.substr(0, text.find('\0'))));
    if (name.empty() || HasRow(*list, name)) return kNotDone;
    store->AddStringListItem(variable, name);
    AddRow(*list, name);
    return kDone;
}

}  // namespace

// Gather kinds 1 to 4 need life skills 23, 22, 20 and 21; 255 any of them; others none.
bool CanGatherKind(const CPlayerData& player, int gatherKind) {
    // Indexed by gather kind. Entry 0 is a filler that is never read, as both uses below stay
    // within 1 to 4.
    static constexpr int kSkillOfKind[5] = {0, 23, 22, 20, 21};
    if (gatherKind >= 1 && gatherKind <= 4) return player.HasLifeSkillLevel(kSkillOfKind[gatherKind], 0);
    if (gatherKind == 255) {
        // One of the four skills is enough. Kinds such as 0 or 5 match neither branch and end in
        // false without touching the array.
        for (int k = 1; k <= 4; ++k)
            if (player.HasLifeSkillLevel(kSkillOfKind[k], 0)) return true;
    }
    return false;
}

namespace {

Flag ReloadResource(LuaNum listHandle) {
    CWndList* list = ListAt(listHandle);
    // Cleared before the character is checked, so a kNotDone result can still leave an emptied
    // list.
    if (list) list->Clear();
    CCharObject* own = OwnCharacter();
    CPlayerData* player = own ? own->PlayerData() : nullptr;
    // Missing player data is not a failure here: the callback then skips each point, and the
    // result is kDone with an empty list.
    if (!list || !own) return kNotDone;
    ForEachObject([&](CSprite& o) {
        // A gather point with either coordinate at 0 is passed over.
        if (!o.IsKindOf(class_code::kGatherPoint) || o.x == 0 || o.y == 0) return;
        const auto* point = dynamic_cast<const CNetObject*>(&o);
        if (!point || !player || !CanGatherKind(*player, point->gatherKind)) return;
        // Several points of one name share a single row.
        if (!HasRow(*list, point->name)) AddRow(*list, point->name);
    });
    return kDone;
}

}  // namespace
}  // namespace autoplay

// The handlers have internal linkage, so other source files can reach them only through these
// registrations.
void RegisterAutoAssistRows() {
    using namespace autoplay;
    RegisterRowFunction("assistdropmagicitem", LuaFn<&DropMagicItem>);
    RegisterRowFunction("assistdroppetfeeditem", LuaFn<&DropPetFeedItem>);
    RegisterRowFunction("assistsetmagicitem", LuaFn<&SetMagicItem>);
    RegisterRowFunction("assistclearmagicitem", LuaFn<&ClearMagicItem>);
    RegisterRowFunction("assistlistadditem", LuaFn<&ListAddItem>);
    RegisterRowFunction("assistlistremoveitem", LuaFn<&ListRemoveItem>);
    RegisterRowFunction("assistlistgetitemdata", LuaFn<&ListGetItemData>);
    RegisterRowFunction("ontooltipassistmagicitem", LuaFn<&TooltipMagicItem>);
    RegisterRowFunction("autootherloadfriendlist", LuaFn<&LoadFriendList>);
    RegisterRowFunction("autootheraddgrouplist", LuaFn<&AddGroupList>);
    RegisterRowFunction("autootherdelgrouplist", LuaFn<&DelGroupList>);
    RegisterRowFunction("autootheraddgroupname", LuaFn<&AddGroupName>);
    RegisterRowFunction("autootherloadnearplayer", LuaFn<&LoadNearPlayer>);
    RegisterRowFunction("autootheraddfollowname", LuaFn<&AddFollowName>);
    RegisterRowFunction("autootherdropmagic", LuaFn<&DropGroupMagic>);
    RegisterRowFunction("autoproducesetgatherorgpos", LuaFn<&SetGatherOrgPos>);
    RegisterRowFunction("autogatheraddsurroundtodesignatedlist", LuaFn<&AddSurroundToDesignated>);
    // The spelling "mutiple" is part of the registered name, which differs from the handler's.
    RegisterRowFunction("autogatherdeletemutipleitemoflist", LuaFn<&DeleteMultipleItems>);
    RegisterRowFunction("autogatheraddcustomtolist", LuaFn<&AddCustomToList>);
    RegisterRowFunction("autogatherreloadresource", LuaFn<&ReloadResource>);
}

// The auto-fight window's functions: skill slots, the monster lists, the fighting origin, the
// return-item, invoke and cloning slots, and the generic return-item slots of any window.
#include <string>
#include <vector>

#include "client/data/tables/magic_tables.h"
#include "client/progression/autoplay/autoplay_items.h"
#include "client/progression/autoplay/autoplay_shared.h"
#include "client/progression/robot/robot_data.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/objects/class_codes.h"

namespace autoplay {
namespace {

// Serves the WND_AUTOFIGHT window: dropped magics and items and typed names are checked, written
// to the CRobotData store under a variable, and shown in slots. The load functions go the other
// way and rebuild slots and the target list from the store. Monster names go from nearby objects
// to AF_STRLIST_SURROUND, and from checked surround rows to AF_STRLIST_TARGET. Target edits change
// the store but not the target rows, so LoadTarget must run afterwards to show them. The
// return-item helpers take a slot and a variable, which lets other windows share them.
constexpr int kTargetList = 977, kSurroundList = 978, kCustomEdit = 985;
constexpr int kBackItemSlot = 10045, kInvokeSlot = 10046, kCloningSlot = 10116;
constexpr size_t kMonsterNameBytes = 32;
constexpr int kOriginText = 1984;
constexpr uint8_t kDeadLifeState = 7;
constexpr uint32_t kInvokeFlag = 1u << 7;
constexpr int kCloningRule = 29;
// Bit 39 lies beyond a 32-bit integer, so the 1 has to be 64 bits wide before the shift.
constexpr int64_t kCloningStatus = int64_t{1} << 39;

// The window is looked up by name on each call and no pointer is kept between calls.
CWndBase* FightWindow() { return NamedWindow("WND_AUTOFIGHT"); }
CWndBase* FightControl(int id) { return ControlOf(FightWindow(), id); }

// The magic of a drop whose Magic record exists (0 otherwise).
int32_t DroppedMagicWithRecord(uint32_t token, const MagicDefine** record) {
    const int32_t magic = DroppedMagic(token);
    *record = magic ? datas::GetMagicData(magic) : nullptr;
    // A nonzero result guarantees that *record is set, which DropSpecialMagic needs before it
    // dereferences it. No magic in the drop and a magic without a record both give 0.
    return *record ? magic : 0;
}

void DropSkill(LuaInt control, LuaNum variable, LuaNum record) {
    const MagicDefine* magic = nullptr;
    // Here the parameter named record is the drag token, not a magic record.
    const int32_t id = DroppedMagicWithRecord(record, &magic);
    CRobotData* store = Store();
    // Returning before SetInt means a refused drop leaves the stored skill as it was.
    if (!id || !store) return;
    store->SetInt(variable, id);
    FillSlot(FightControl(control), kSlotMagic, id);
}

// Gets no variable, so it clears the icon only and the stored id is the caller's concern.
void ClearSkill(LuaInt control) {
    if (CWndBase* slot = FightControl(control)) slot->SetIcon(0, nullptr);
}

// A magic slot from a variable: kind 1 with the magic's icon, or cleared.
void LoadMagicSlot(CWndBase* slot, uint32_t variable) {
    CRobotData* store = Store();
    if (!slot || !store) return;
    const int32_t id = store->GetInt(variable);
    // An id of 0 or one without a Magic record clears the slot, while the variable keeps its
    // value.
    if (id && datas::GetMagicData(id)) FillSlot(slot, kSlotMagic, id);
    else FillSlot(slot, kSlotClear, 0);
}

void LoadSkill(LuaInt control, LuaNum variable) { LoadMagicSlot(FightControl(control), variable); }

// ---- monster lists ----

Flag ReloadMonster() {
    CWndList* list = ListOf(FightWindow(), kSurroundList);
    // The visible list is optional: with the window missing, the store's surround list is still
    // rebuilt.
    if (list) list->Clear();
    CCharObject* own = OwnCharacter();
    CRobotData* store = Store();
    if (!own || !store) return kNotDone;
    const uint32_t surround = Variable("AF_STRLIST_SURROUND");
    // Emptied before the walk, so the store holds only names found by this call.
    store->ClearList(surround);
    ForEachObject([&](CSprite& o) {
        if (!o.IsKindOf(class_code::kCharacter) && !o.IsKindOf(class_code::kCharacterClient)) return;
        auto* monster = dynamic_cast<CCharObject*>(&o);
        // A character whose specialPose is 7 is passed over, and so is one that the own character
        // does not count as an enemy.
        if (!monster || monster->specialPose == kDeadLifeState || !own->IsEnemyOf(monster)) return;
        // Leaves out the own character and objects with either coordinate at 0.
        if (o.handle == own->handle || o.x == 0 || o.y == 0) return;
        const std::string name = monster->name;
        // Duplicates are looked up in the store rather than in the rows, so this works without a
        // window too. Five monsters of one name give one entry.
        if (ListHas(*store, surround, name)) return;
        store->AddStringListItem(surround, name);
        if (list) AddRow(*list, name);
    });
    return kDone;
}

void LoadTarget() {
    CWndList* list = ListOf(FightWindow(), kTargetList);
    CRobotData* store = Store();
    if (!list || !store) return;
    list->Clear();
    const uint32_t target = Variable("AF_STRLIST_TARGET");
    for (int32_t i = 0, n = store->GetListCount(target); i < n; ++i) {
        const char* entry = store->GetStringListItem(target, i);
        // A null entry still gets a row, an empty one, so row numbers keep step with store
        // indexes.
        AddRow(*list, CutText(entry ? entry : "", kMonsterNameBytes));
    }
}

// The names of a fight-window list's checked rows, each cut as the store keeps it.
std::vector<std::string> CheckedMonsterNames(CWndList& list) {
    // The names are gathered as copies, so callers can change the store or the rows afterwards
    // without disturbing the walk.
    std::vector<std::string> names;
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItem(r)->checked) names.push_back(CutText(RowText(list, r), kMonsterNameBytes));
    return names;
}

Flag AddSurroundToTarget() {
    CWndList* list = ListOf(FightWindow(), kSurroundList);
    CRobotData* store = Store();
    if (!list || !store) return kNotDone;
    const uint32_t target = Variable("AF_STRLIST_TARGET");
    // The store is asked again for each name, so a name added a moment ago is not added twice.
    for (const std::string& name : CheckedMonsterNames(*list))
        if (!ListHas(*store, target, name)) store->AddStringListItem(target, name);
    // A separate pass, run after the names were collected, so changing a row's state here cannot
    // lose a name.
    for (int r = 0; r < list->GetItemCount(); ++r)
        if (list->GetItem(r)->checked) list->SetSel(r, false, true);
    return kDone;
}

Flag DelTarget() {
    CWndList* list = ListOf(FightWindow(), kTargetList);
    CRobotData* store = Store();
    if (!list || !store) return kNotDone;
    const uint32_t target = Variable("AF_STRLIST_TARGET");
    for (const std::string& name : CheckedMonsterNames(*list)) {
        // Entries are matched by name, not by row number, and a name that is no longer stored is
        // simply passed over.
        for (int32_t i = 0, n = store->GetListCount(target); i < n; ++i) {
            const char* entry = store->GetStringListItem(target, i);
            if (entry && name == entry) {
                store->RemoveStringListItem(target, i);
                // Must stop after a removal, since n is then out of date: removing entry 1 of 3
                // leaves 2 entries while n is still 3. Only the first equal entry goes.
                break;
            }
        }
    }
    return kDone;
}

Flag AddCustom() {
    CWndBase* edit = FightControl(kCustomEdit);
    CRobotData* store = Store();
    if (!edit || !store) return kNotDone;
    // Trimming comes before cutting, so leading blanks do not count towards the 32 bytes.
    // AddGroupName in the assist functions does it the other way round.
    const std::string name = CutText(Trimmed(TextOf(edit)), kMonsterNameBytes);
    const uint32_t target = Variable("AF_STRLIST_TARGET");
    if (name.empty() || ListHas(*store, target, name)) return kNotDone;
    store->AddStringListItem(target, name);
    // The edit is emptied only after a successful add; an empty or repeated name returns earlier
    // and leaves the text in place.
    SetTextOf(edit, "");
    return kDone;
}

Flag SetOrgPos() { return SetOriginFromOwnPosition("AF_INT_ORGPOSX", "AF_INT_ORGPOSY", kOriginText) ? kDone : kNotDone; }

// ---- return-item slots ----

// The kind and id a return slot would take from a drop; false for a refused drop. strict: the
// auto-fight slot's rules (a bag item must not be bound; a quick-command item is refused when
// its first bag item is bound).
bool ReturnDrop(uint32_t token, bool strict, int32_t* kind, int32_t* id) {
    // The outputs are written only on the paths that return true, so a caller must set its own
    // start values, as DropReturnItem does with 0.
    const DragRecord* record = DropRecord(token);
    if (!record) return false;
    if (record->type == kDropBagItem) {
        const CItem* item = OwnBagItem(record->value);
        // The second argument is the reverse of strict, so the auto-fight slot passes false and
        // the generic slots pass true.
        if (!IsDroppable(item, !strict)) return false;
        *kind = kSlotItem, *id = item->header.itemId;
        return true;
    }
    // A magic dragged directly ends here; only bag items and quick commands can go on.
    if (record->type != kDropQuickCommand) return false;
    int action = 0;
    int32_t value = 0;
    if (!QuickCommandOf(record->value, &action, &value)) return false;
    if (strict && action == kActionItem && IsBagItemBound(value)) return false;
    *kind = action, *id = value;
    return true;
}

DropResult DropReturnItem(uint32_t token, bool strict, CWndBase* slot, uint32_t variable) {
    int32_t kind = 0, id = 0;
    // There are three outcomes: kRefused when the drop gives no kind and id, false with the kind
    // and id when it is no return item or there is no store, and true once it is stored and shown.
    if (!ReturnDrop(token, strict, &kind, &id)) return kRefused;
    CRobotData* store = Store();
    if (!IsReturnItem(id) || !store) return {false, kind, id};
    // Only the id is stored, not the kind; LoadReturnSlot later fills the slot as an item.
    store->SetInt(variable, id);
    FillSlot(slot, kind, id);
    return {true, kind, id};
}

DropResult DropBackItem(LuaNum record) {
    return DropReturnItem(record, true, FightControl(kBackItemSlot), Variable("AF_INT_BACKITEM"));
}

void ClearReturnSlot(CWndBase* slot, uint32_t variable) {
    // The variable is set to 0 only when there is a store, but the slot is cleared either way.
    if (CRobotData* store = Store()) store->SetInt(variable, 0);
    FillSlot(slot, kSlotClear, 0);
}

void ClearBackItem() { ClearReturnSlot(FightControl(kBackItemSlot), Variable("AF_INT_BACKITEM")); }

DropResult DropBackItemOnSlot(LuaNum slot, LuaNum variable, LuaNum record) {
    // Slot and variable come from the script, and strict is off, so the bound-item rules of the
    // auto-fight slot do not apply.
    return DropReturnItem(record, false, WindowOf(slot), variable);
}

void ClearBackItemOfSlot(LuaNum slot, LuaNum variable) { ClearReturnSlot(WindowOf(slot), variable); }

// ---- invoke and cloning slots ----

void DropSpecialMagic(uint32_t token, bool (*accepts)(const MagicDefine&), const char* variable, int control) {
    const MagicDefine* magic = nullptr;
    const int32_t id = DroppedMagicWithRecord(token, &magic);
    CRobotData* store = Store();
    // The order matters: the id test stops the line before accepts can dereference a null record.
    if (!id || !store || !accepts(*magic)) return;
    store->SetInt(Variable(variable), id);
    FillSlot(FightControl(control), kSlotMagic, id);
}

void ClearSpecialMagic(const char* variable, int control) {
    // Store and control are handled separately, so the variable is reset even when the window is
    // missing.
    if (CRobotData* store = Store()) store->SetInt(Variable(variable), 0);
    if (CWndBase* slot = FightControl(control)) slot->SetIcon(0, nullptr);
}

void LoadSpecialMagic(const char* variable, int control) {
    CWndBase* slot = FightControl(control);
    CRobotData* store = Store();
    // Reads the variable without changing it and sets only the icon, where DropSpecialMagic goes
    // through FillSlot.
    if (slot && store) slot->SetIcon(MagicIcon(store->GetInt(Variable(variable))), nullptr);
}

// Tests bit 7 alone: a flag of 0x81 passes and 0x7F does not.
bool IsInvokeMagic(const MagicDefine& m) { return (m.flag & kInvokeFlag) != 0; }
// Either sign is enough: rule 29, or bit 39 of the status whatever the rule.
bool IsCloningMagic(const MagicDefine& m) { return m.rule == kCloningRule || (m.magic_status & kCloningStatus) != 0; }

// Drop, clear and load must name the same variable and slot for each magic, or a loaded slot would
// not show what was dropped.
void DropInvoke(LuaNum record) { DropSpecialMagic(record, IsInvokeMagic, "AF_INT_INVOKEID", kInvokeSlot); }
void ClearInvoke() { ClearSpecialMagic("AF_INT_INVOKEID", kInvokeSlot); }
void LoadInvoke() { LoadSpecialMagic("AF_INT_INVOKEID", kInvokeSlot); }
void DropCloning(LuaNum record) { DropSpecialMagic(record, IsCloningMagic, "AF_INT_CLONINGID", kCloningSlot); }
void ClearCloning() { ClearSpecialMagic("AF_INT_CLONINGID", kCloningSlot); }
void LoadCloning() { LoadSpecialMagic("AF_INT_CLONINGID", kCloningSlot); }

}  // namespace

// A return slot from its variable: a return item fills it with kind 2, anything else clears it.
void LoadReturnSlot(CWndBase* slot, uint32_t variable) {
    // Sits outside the unnamed namespace, so it has external linkage and can fill a return slot of
    // another window.
    CRobotData* store = Store();
    if (!slot || !store) return;
    const int32_t id = store->GetInt(variable);
    // A stored id that is no return item clears the slot but stays in the variable.
    if (IsReturnItem(id)) FillSlot(slot, kSlotItem, id);
    else FillSlot(slot, kSlotClear, 0);
}

namespace {
// Uses the same slot and variable as DropBackItem and ClearBackItem.
void LoadBackItem() { LoadReturnSlot(FightControl(kBackItemSlot), Variable("AF_INT_BACKITEM")); }
}  // namespace

}  // namespace autoplay

void RegisterAutoFightRows() {
    using namespace autoplay;
    RegisterRowFunction("autofightdropskill", LuaFn<&DropSkill>);
    RegisterRowFunction("autofightclearskill", LuaFn<&ClearSkill>);
    RegisterRowFunction("autofightloadskill", LuaFn<&LoadSkill>);
    RegisterRowFunction("autofightreloadmonster", LuaFn<&ReloadMonster>);
    RegisterRowFunction("autofightloadtarget", LuaFn<&LoadTarget>);
    RegisterRowFunction("autofightaddsurroundtotarget", LuaFn<&AddSurroundToTarget>);
    RegisterRowFunction("autofightdeltarget", LuaFn<&DelTarget>);
    RegisterRowFunction("autofightaddcustom", LuaFn<&AddCustom>);
    RegisterRowFunction("autofightsetorgpos", LuaFn<&SetOrgPos>);
    RegisterRowFunction("autofightdropbackitem", LuaFn<&DropBackItem>);
    RegisterRowFunction("autofightloadbackitem", LuaFn<&LoadBackItem>);
    RegisterRowFunction("autofightclearbackitem", LuaFn<&ClearBackItem>);
    RegisterRowFunction("autofightdropinvoke", LuaFn<&DropInvoke>);
    RegisterRowFunction("autofightclearinvoke", LuaFn<&ClearInvoke>);
    RegisterRowFunction("autofightloadinvoke", LuaFn<&LoadInvoke>);
    RegisterRowFunction("autofightdropmakecloning", LuaFn<&DropCloning>);
    RegisterRowFunction("autofightclearmakecloning", LuaFn<&ClearCloning>);
    RegisterRowFunction("autofightloadmakecloning", LuaFn<&LoadCloning>);
    // These last two have no autofight prefix because they act on the slot handle they are given
    // instead of looking up WND_AUTOFIGHT.
    RegisterRowFunction("dropbackitem", LuaFn<&DropBackItemOnSlot>);
    RegisterRowFunction("clearbackitem", LuaFn<&ClearBackItemOfSlot>);
}

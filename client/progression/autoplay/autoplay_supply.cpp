// The auto-supply and auto-mall windows' functions: the names of bag items to handle (discard,
// keep, ...), the items to buy with their amounts, the return item, and the shop purchases.
#include <string>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/text/text_functions.h"
#include "client/progression/autoplay/autoplay_shared.h"
#include "client/progression/robot/robot_data.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/world/items/item.h"
#include "client/world/script/autoplay_natives.h"

namespace autoplay {
namespace {

// Connects the supply, mini pack and mall windows to the lists kept in the robot store. The
// functions find their window and the store anew at each call and do nothing when either is
// missing. Reload functions rebuild a list control from the store, and edit functions walk the
// checked rows and write back to the store. No row carries an entry id, so edits rely on the row
// order the reload used. Edits leave the supply lists' rows as they were, so a reload has to
// follow before the window shows the change.
constexpr int kBackTownSlot = 10070, kToBuyList = 10076, kHandleList = 10081, kSupplyCustomEdit = 10091;
constexpr int kPackList = 10083, kMallList = 10102;
constexpr size_t kNameBytes = 48;
constexpr int kHandleColumns = 34, kBuyColumns = 26;
// The texts of handling values 0 to 3.
constexpr int kHandlingTexts[4] = {2003, 2004, 2006, 2005};
constexpr int kMallCommandA = 20, kMallCommandB = 21;

CWndBase* SupplyWindow() { return NamedWindow("WND_AUTOSUPPLY"); }

// The text padded with blanks or cut to a display width, by whole characters.
std::string Padded(const std::string& text, int columns) {
    // The buffer starts zeroed and at most 159 bytes are copied, so the text stays terminated.
    // Longer text loses its tail here, before the padding.
    char buffer[160] = {};
    text.copy(buffer, sizeof buffer - 1);
    PadTextToWidth(buffer, int(sizeof buffer - 1), columns);
    return buffer;
}

// Refills a list through `fill` at its old scroll position.
template <class Fill>
void Refill(CWndList& list, Fill fill) {
    // The position is read before Clear drops the rows and set again once fill has put rows back.
    const int scroll = list.GetScrollPos();
    list.Clear();
    fill();
    list.SetScrollPos(scroll);
}

// Appends a name to the handling lists (with handling 0) unless it is there.
void AddHandleName(CRobotData& store, const std::string& name) {
    // The names and their handling values are two parallel lists joined by index. An entry has to
    // be added to both or removed from both, or the later names would take their neighbours'
    // handling.
    const uint32_t names = Variable("AS_STRLIST_TODISCARD");
    if (ListHas(store, names, name)) return;
    store.AddStringListItem(names, name);
    store.AddIntListItem(Variable("AS_INTLIST_TODISCARD"), 0);
}

Flag AddSupplyCustom() {
    CWndBase* edit = ControlOf(SupplyWindow(), kSupplyCustomEdit);
    CRobotData* store = Store();
    if (!edit || !store) return kNotDone;
    const std::string name = CutText(Trimmed(TextOf(edit)), kNameBytes);
    // AddHandleName passes over a duplicate silently, so the duplicate is tested here as well to
    // report it to the script. The edit box then keeps its text, as it is cleared on success
    // alone.
    if (name.empty() || ListHas(*store, Variable("AS_STRLIST_TODISCARD"), name)) return kNotDone;
    AddHandleName(*store, name);
    SetTextOf(edit, "");
    return kDone;
}

void ReloadToDiscard() {
    CWndList* list = ListOf(SupplyWindow(), kHandleList);
    CRobotData* store = Store();
    if (!list || !store) return;
    const uint32_t names = Variable("AS_STRLIST_TODISCARD"), handling = Variable("AS_INTLIST_TODISCARD");
    Refill(*list, [&] {
        // Entries are shown from the highest index down: with 5 entries, row 0 shows entry 4 and
        // row 4 shows entry 0. HandleItem undoes this mapping, so the two must change together.
        for (int32_t n = store->GetListCount(names) - 1; n >= 0; --n) {
            const char* name = store->GetStringListItem(names, n);
            // Names taken from bag items are stored without the 48-byte cut that AddSupplyCustom
            // makes, so the cut is made here for display.
            std::string row = Padded(CutText(name ? name : "", kNameBytes), kHandleColumns);
            const int32_t value = store->GetIntListItem(handling, n);
            // The range test guards the index into the four texts; a row with another value shows
            // its name alone.
            if (value >= 0 && value <= 3)
                if (const char* text = GetMsgString(kHandlingTexts[value])) row += text;
            AddRow(*list, row);
        }
    });
}

void ReloadToBuy() {
    CWndList* list = ListOf(SupplyWindow(), kToBuyList);
    CRobotData* store = Store();
    if (!list || !store) return;
    const uint32_t ids = Variable("AS_INTLIST_TOBUYID"), amounts = Variable("AS_INTLIST_TOBUYNUM");
    Refill(*list, [&] {
        // Rows are added in entry order, so row r is entry r. ChangeItemNum depends on this when
        // it uses the row number as the index.
        for (int32_t n = 0, count = store->GetListCount(ids); n < count; ++n) {
            char name[128] = {};
            // The id is turned into a name at each reload, so the store needs to hold only ids and
            // amounts.
            datas::FormatItemName(store->GetIntListItem(ids, n), name, sizeof name, 0);
            AddRow(*list, Padded(name, kBuyColumns) + std::to_string(store->GetIntListItem(amounts, n)));
        }
    });
}

void ChangeItemNum(LuaInt amount) {
    CWndList* list = ListOf(SupplyWindow(), kToBuyList);
    CRobotData* store = Store();
    if (!list || !store) return;
    const uint32_t amounts = Variable("AS_INTLIST_TOBUYNUM");
    for (int r = 0; r < list->GetItemCount(); ++r)
        if (list->GetItem(r)->checked) store->SetIntListItem(amounts, r, amount);
}

// Applies one handling code to the checked rows, or removes their entries when the code equals the
// Lua global HANDLETYPE_REMOVE.
Flag HandleItem(LuaInt code) {
    CWndList* list = ListOf(SupplyWindow(), kHandleList);
    CRobotData* store = Store();
    if (!list || !store) return kNotDone;
    const uint32_t names = Variable("AS_STRLIST_TODISCARD"), handling = Variable("AS_INTLIST_TODISCARD");
    // The count is taken once, before any removal, because the rows on screen still reflect the
    // old list. With 5 entries and rows 1 and 3 checked, entry 3 is removed first and then entry
    // 1, which has not moved.
    const int32_t count = store->GetListCount(names);
    const bool remove = code == GetLua().GetGlobalInt("HANDLETYPE_REMOVE");
    // The removal test comes first, so the remove code may itself be 4 or more. Other codes from 4
    // up change nothing and still report success.
    if (!remove && code >= 4) return kDone;
    // Row r stands for entry count - 1 - r: as rows ascend the entries descend, so a removal never
    // moves an entry still to come.
    for (int r = 0; r < list->GetItemCount(); ++r) {
        if (!list->GetItem(r)->checked) continue;
        const int32_t entry = count - 1 - r;
        // More rows than entries can occur when the store shrank after the last reload; such rows
        // have no entry.
        if (entry < 0) continue;
        if (remove) {
            // Both lists lose the same index, which keeps names and handling values paired.
            store->RemoveStringListItem(names, entry);
            store->RemoveIntListItem(handling, entry);
        } else {
            store->SetIntListItem(handling, entry, code);
        }
    }
    return kDone;
}

Flag AddPackItemToHandleList() {
    CWndList* list = ListOf(NamedWindow("WND_AUTOSUPPLYMINIPACK"), kPackList);
    CRobotData* store = Store();
    if (!list || !store) return kNotDone;
    // The whole row text serves as the name, which works because LoadPackItemToList adds display
    // names without padding or extra columns.
    for (int r = 0; r < list->GetItemCount(); ++r)
        if (list->GetItem(r)->checked) AddHandleName(*store, RowText(*list, r));
    return kDone;
}

Flag DropPackItemToHandleList(LuaNum token) {
    const DragRecord* record = DropRecord(token);
    CRobotData* store = Store();
    if (!record || !store || record->type != kDropBagItem) return kNotDone;
    // For this record type the value is a bag slot. The name comes from GetItemDisplayName, as in
    // the mini pack list, so both ways of adding an item meet the same duplicate test.
    const CItem* item = OwnBagItem(record->value);
    if (!item) return kNotDone;
    AddHandleName(*store, GetItemDisplayName(item));
    return kDone;
}

Flag LoadPackItemToList() {
    CWndList* list = ListOf(NamedWindow("WND_AUTOSUPPLYMINIPACK"), kPackList);
    // The character is tested before Clear: without one OwnBagItem gives null for each slot, and
    // the list would be left empty.
    if (!list || !OwnCharacter()) return kNotDone;
    list->Clear();
    // Empty slots add no row, so a row number is not a slot number. Two slots with items of the
    // same name give two equal rows, which AddHandleName reduces to one entry.
    for (int slot = ItemSlot::kCarryFirst; slot <= ItemSlot::kBagLast; ++slot)
        if (const CItem* item = OwnBagItem(slot)) AddRow(*list, GetItemDisplayName(item));
    return kDone;
}

void LoadBackTownItem() {
    LoadReturnSlot(ControlOf(SupplyWindow(), kBackTownSlot), Variable("AS_INT_BACKTOWNITEM"));
}

void LoadMallItem() {
    if (CurrentStageProc) CurrentStageProc->Mall().LoadAutoMallItems();
}

// Sends the mall-open request first and then the two commands, each with argument 0. Nothing is
// loaded into the window here; LoadMallItem is a separate call.
void RequestMallData() {
    if (!CurrentStageProc) return;
    CurrentStageProc->Mall().SendMallOpen();
    SendNetCommand(kMallCommandA, 0);
    SendNetCommand(kMallCommandB, 0);
}

void ChangeOrderNum(LuaInt amount) {
    CWndList* list = ListOf(NamedWindow("WND_AUTOMALL"), kMallList);
    CRobotData* store = Store();
    if (!list || !store) return;
    const uint32_t pairs = Variable("AM_INT2LIST_MALLITEM");
    for (int r = 0; r < list->GetItemCount(); ++r)
        if (list->GetItem(r)->checked && r < store->GetListCount(pairs))
            store->SetInt2ListItem(pairs, r, store->GetInt2ListFirst(pairs, r), amount);
}

}  // namespace
}  // namespace autoplay

// The script names are bound to typed functions through LuaFn. Those that return Flag give the
// script one true value on success and no value otherwise, by way of LuaRet<Flag>.
void RegisterAutoSupplyRows() {
    using namespace autoplay;
    RegisterRowFunction("autosupplyaddcustom", LuaFn<&AddSupplyCustom>);
    RegisterRowFunction("autosupplyreloadtodiscard", LuaFn<&ReloadToDiscard>);
    RegisterRowFunction("autosupplyreloadtobuy", LuaFn<&ReloadToBuy>);
    RegisterRowFunction("autosupplychangeitemnum", LuaFn<&ChangeItemNum>);
    RegisterRowFunction("autosupplyhandleitem", LuaFn<&HandleItem>);
    RegisterRowFunction("addpackitemtohandlelist", LuaFn<&AddPackItemToHandleList>);
    RegisterRowFunction("droppackitemtohandlelist", LuaFn<&DropPackItemToHandleList>);
    RegisterRowFunction("autoloadpackitemtolist", LuaFn<&LoadPackItemToList>);
    RegisterRowFunction("autosupplyloadbackitem", LuaFn<&LoadBackTownItem>);
    RegisterRowFunction("automallloadmallitem", LuaFn<&LoadMallItem>);
    RegisterRowFunction("automallrequestmalldata", LuaFn<&RequestMallData>);
    RegisterRowFunction("automallchangeordernum", LuaFn<&ChangeOrderNum>);
}

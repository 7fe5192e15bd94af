// The row layouts of the exchange confirmation list and the exchange-group pairs.
#include "client/ui/game_controls/exchange_rows.h"

#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"

namespace {

// ---- the one-line item list ----

// The shared state rule of the item lists: the cursor shows as down on a checked row, else as
// normal.
int32_t ItemListState(const RowContext& c) {
    // A missing item counts as state 0. The checked flag matters only under the cursor, so a
    // checked row in any other state keeps that state.
    const int s = c.item ? c.item->state : 0;
    if (s == kWndStateFocus) return c.item->checked ? kWndStateDown : kWndStateNormal;
    return s;
}

// Returns a reference to one static buffer that each call rewrites, so a name or count read
// through it must be used before the next row is formatted.
const ItemNameAndCount& MutiName(const RowContext& c) {
    static ItemNameAndCount name;
    const ExchangeMutiRow& row = c.As<ExchangeMutiRow>();
    FormatItemNameAndCount(row.itemId, row.count, &name);
    return name;
}
int32_t MutiIcon(const RowContext& c) {
    const ItemDefine* item = datas::GetItemData(c.As<ExchangeMutiRow>().itemId);
    return item ? static_cast<int32_t>(item->icon) : 0;
}
const char* MutiNameText(const RowContext& c) { return MutiName(c).name; }
int32_t MutiCountText(const RowContext& c) { return MutiName(c).countText; }
int32_t MutiValue(const RowContext& c) { return RowField<&ExchangeMutiRow::value>(c); }
// Texts only for a cell with text whose name is not empty (the count text never is).
bool MutiHasTexts(const RowContext& c) { return c.item && (c.item->flags & kListItemText) && MutiName(c).name[0]; }
// Tells whether this row's count belongs at Offset. ItemCountOffset picks one position from the
// count text and the stackable flag, so of the four count steps only the one built for that
// position draws; a result other than 29, 23, 17 or 11 would leave the count out.
template <int Offset>
bool MutiCountAt(const RowContext& c) {
    if (!MutiHasTexts(c)) return false;
    const ItemNameAndCount& n = MutiName(c);
    return ItemCountOffset(n.countText, n.stackable) == Offset;
}

// Gives the shared part of a text step. The caller still has to set the condition and the text,
// either as a source function or as a format with its arguments.
RowStep MutiText(int x, int y, int font) {
    RowStep s;
    s.kind = RowStepKind::Text;
    s.x = x, s.y = y;
    s.font = font;
    s.colourMode = RowColour::State;
    return s;
}

// A step's x is fixed when the layout is built, so a position that varies by row needs one
// conditional step per possible x.
template <int Offset>
RowStep MutiCount() {
    RowStep s = MutiText(Offset, 26, -1);
    s.when = MutiCountAt<Offset>;
    s.format = "%d";
    s.args[0] = RowArg(MutiCountText);
    s.argCount = 1;
    return s;
}

RowLayout MakeMutiLayout() {
    RowLayout l;
    l.stateRule = RowStateRule::Rule;
    l.stateOf = ItemListState;
    l.dataPolicy = RowDataPolicy::Owned;
    // The released type must be the one the readers above get through As, so a row of this list
    // has to carry an ExchangeMutiRow.
    l.release = RowDelete<ExchangeMutiRow>;
    RowStep fill;
    fill.kind = RowStepKind::Fill;
    fill.background = true;
    l.steps.push_back(fill);
    RowStep icon;
    icon.kind = RowStepKind::Icon;
    icon.icon = RowValue(MutiIcon);
    l.steps.push_back(icon);
    RowStep name = MutiText(44, 7, 1);
    name.when = MutiHasTexts;
    name.source = RowTextSource::Text;
    name.text = MutiNameText;
    l.steps.push_back(name);
    l.steps.push_back(MutiCount<29>());
    l.steps.push_back(MutiCount<23>());
    l.steps.push_back(MutiCount<17>());
    l.steps.push_back(MutiCount<11>());
    RowStep value = MutiText(317, 7, -1);
    value.when = MutiHasTexts;
    value.format = "%d";
    value.args[0] = RowArg(MutiValue);
    value.argCount = 1;
    l.steps.push_back(value);
    return l;
}

// ---- the exchange-group pairs ----

// Nothing of a row is drawn without the board window and its button panel.
bool BoardPresent(const RowContext& c) {
    // The board is looked up again on each call, so no window pointer outlives it. A missing list,
    // manager or global leaves board null and the result false.
    CWndManager* m = c.list ? c.list->manager : nullptr;
    const WndHandle top = m ? GetLua().GetGlobalNumber(CWndABExchangeList::kBoardGlobal) : 0;
    CWndBase* board = top ? m->GetWnd(top) : nullptr;
    return board && m->FindChild(board->handle, CWndABExchangeList::kPanelId);
}
// The member pointer selects which group of the row is read, so one set of functions serves both
// halves. Null means an id below 1 or an id without a table record.
template <int32_t ExchangeABRow::*Group>
const ExchangeGroupDefine* GroupOf(const RowContext& c) {
    const int32_t id = c.As<ExchangeABRow>().*Group;
    return id >= 1 ? datas::GetExchangeGroupData(id) : nullptr;
}
template <int32_t ExchangeABRow::*Group>
bool HasGroup(const RowContext& c) {
    return GroupOf<Group>(c) && BoardPresent(c);
}
// Not simply the negation of HasGroup: without the board both are false, so neither the show nor
// the hide step runs.
template <int32_t ExchangeABRow::*Group>
bool LacksGroup(const RowContext& c) {
    return !GroupOf<Group>(c) && BoardPresent(c);
}
template <int32_t ExchangeABRow::*Group>
const char* GroupName(const RowContext& c) {
    const ExchangeGroupDefine* g = GroupOf<Group>(c);
    return g && g->name ? g->name : "";
}
template <int32_t ExchangeABRow::*Group>
int32_t GroupValue(const RowContext& c) {
    const ExchangeGroupDefine* g = GroupOf<Group>(c);
    return g ? g->group : 0;
}

// Adds one half of a row: icon, centred name and button. With x 240 the name is centred at 360.
// The button id is childBase plus stride times the visible row, so the second group of visible row
// 3 uses 16264 + 1 + 2 * 3 = 16271.
template <int32_t ExchangeABRow::*Group>
void AddGroupSteps(RowLayout& l, int x, int buttonOffset) {
    RowStep icon;
    icon.kind = RowStepKind::Icon;
    icon.when = HasGroup<Group>;
    icon.x = x;
    icon.icon = RowValue(CWndABExchangeList::kGroupIcon);
    l.steps.push_back(icon);
    RowStep name;
    name.kind = RowStepKind::Text;
    name.when = HasGroup<Group>;
    name.x = x + 120, name.y = 20;
    name.font = 2;
    name.anchor = RowAnchor::CentreAt;
    name.source = RowTextSource::Text;
    name.text = GroupName<Group>;
    name.colour = 0xFFFF;
    name.shadow = 0x7BEF;
    l.steps.push_back(name);
    RowStep button;
    button.kind = RowStepKind::RowWindow;
    button.global = CWndABExchangeList::kBoardGlobal;
    button.path[0] = CWndABExchangeList::kPanelId;
    button.childBase = CWndABExchangeList::kFirstButton + buttonOffset;
    button.stride = 2;
    // Buttons belong to visible rows, not to data rows, so a button may still show what an earlier
    // row left there. The show and hide steps share one address and have opposite conditions,
    // which resets it either way.
    RowStep show = button;
    show.when = HasGroup<Group>;
    show.ops[0] = {RowWindowAction::Show, {}};
    // The button receives the record's group field, not the group id held in the row.
    show.ops[1] = {RowWindowAction::AppValue, RowValue(GroupValue<Group>)};
    show.opCount = 2;
    l.steps.push_back(show);
    RowStep hide = button;
    hide.when = LacksGroup<Group>;
    hide.ops[0] = {RowWindowAction::Hide, {}};
    hide.opCount = 1;
    l.steps.push_back(hide);
}

RowLayout MakeABLayout() {
    RowLayout l;
    l.stateRule = RowStateRule::Rule;
    l.stateOf = ItemListState;
    l.dataPolicy = RowDataPolicy::Owned;
    l.release = RowDelete<ExchangeABRow>;
    AddGroupSteps<&ExchangeABRow::firstGroup>(l, 0, 0);
    AddGroupSteps<&ExchangeABRow::secondGroup>(l, 240, 1);
    return l;
}

}  // namespace

// Built on the first call and kept until the program ends, so lists can hold the reference.
const RowLayout& ExchangeMutiCListLayout() {
    static const RowLayout layout = MakeMutiLayout();
    return layout;
}

const RowLayout& ABExchangeListLayout() {
    static const RowLayout layout = MakeABLayout();
    return layout;
}

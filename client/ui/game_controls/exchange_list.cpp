// The exchange list: its rows, the choice with the quantity bar and edit, the material and weight
// bookkeeping and the confirmation list.
#include "client/ui/game_controls/exchange_list.h"

#include <algorithm>
#include <memory>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui/game_controls/game_kinds.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "engine/util/format_checked.h"
#include "engine/util/saturate.h"

namespace {

// Turns mouse, quantity bar and edit into a chosen count per exchange and draws the rows from it.
// A press copies the row into the selection; later hit tests compare the bar with the booked count
// and pass the difference to Increase or Decrease, which move the chosen count, the reserved
// materials and the added weight together. CheckChoice then tests the weight and lists the prizes
// in the confirmation window. Refilling the window or calling Lua may destroy this list, so
// RefillWindow, Increase, Decrease and SetCount return whether it is still alive, and after false
// no member may be touched.
constexpr uint32_t kMouseLeft = 1, kMouseLeftPress = 0x80000001u;
constexpr int kSystemMessageKind = 7;
constexpr int kTextChosen = 712, kTextMissingMaterial = 2694, kTextTooHeavy = 377;
constexpr int kTextLimitDaily = 3834, kTextLimitTimed = 3835, kTextLimitWeekly = 3836, kTextLimitUnknown = 3837;
constexpr int kTextUsed = 3839;
constexpr int kNameColour = 0xFFDF, kNameShadow = 0x7BEF, kRed = 0xF800;
constexpr int kAmountFont = 3;
// Offsets from the row's corner, shared by drawing and the tooltip test, so a picture and its
// tooltip stay together. The prize boxes start at 231, 269, 307 and 345, the material boxes at
// 391, 429, 467 and 505.
constexpr int kPrizeX = 231, kMaterialX = 391, kBoxStep = 38, kBoxY = 2;

// A sum overflows just when both operands have the same sign, so the sign of b tells which end was
// passed.
int64_t SatAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}
// Subtracting a negative number moves upwards, so here a negative b means the upper end.
int64_t SatSub(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
    return r;
}
// Operands of different sign overflow downwards, those of equal sign upwards.
int64_t SatMul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
    return r;
}

// The number an edit's text starts with (an optional sign and digits), 0 without digits.
int64_t LeadingNumber(const char* text) {
    if (!text) return 0;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int64_t v = 0;
    // The cap at 2^40 keeps the next multiplication by ten well inside 64 bits, yet lies above the
    // 32-bit range, so a long row of digits still ends at the limit. "-12abc" gives -12, and " 5"
    // gives 0 because blanks are not skipped.
    for (; *text >= '0' && *text <= '9'; ++text) v = std::min<int64_t>(v * 10 + (*text - '0'), int64_t{1} << 40);
    return std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX);
}

// Looked up through the Lua global on each call and not kept, since the window can be closed and
// created again between two calls.
CWndBase* ExchangeWindowChild(const CWndBase& list, int defId) {
    CWndManager* m = list.manager;
    if (!m) return nullptr;
    const WndHandle top = GetLua().GetGlobalNumber("WND_EXCHANGE");
    CWndBase* wnd = top ? m->GetWnd(top) : nullptr;
    return wnd ? m->FindChild(wnd->handle, defId) : nullptr;
}

// In the game world only, as the list's other questions.
void ShowSystemText(int textId) {
    if (GetUiService<UiStageServices>()) UiWindowLogic().AddSystemMessage(GetMsgString(textId), kSystemMessageKind);
}

void DrawShadowText(const char* text, int64_t x, int64_t y, int layer, int colour, int shadow) {
    if (text && text[0]) Painter().DrawText(text, ClampToInt32(x), ClampToInt32(y), layer, colour, shadow);
}

}  // namespace

// For example, materials 10, 10 and 20 with amounts 2, 3 and 4 need 5 of item 10 and 4 of item 20.
// A bag with 17 and 9 allows 3 and 2, so the bound is 2. Testing the two entries of item 10
// separately would wrongly allow more.
int64_t ExchangeMaterialBound(const ExchangeDefine& exchange, const std::map<int32_t, int64_t>& bagCounts) {
    // The design's loop subtracts the materials pass by pass; by division it ends for every
    // exchange: a named material missing from the bag (or counted below 0) gives 0, each item
    // bounds by its count over the summed amounts of the materials naming it, and amounts of
    // 0 or below bound nothing.
    std::map<int32_t, int64_t> need;
    for (int i = 0; i < 4; ++i) {
        const int32_t id = exchange.mat[i];
        if (id == 0) continue;
        const auto it = bagCounts.find(id);
        if (it == bagCounts.end() || it->second < 0) return 0;
        if (exchange.mnum[i] > 0) need[id] += exchange.mnum[i];
    }
    // Reached when no material is named or the named ones have no positive amount. The result is
    // then a fixed ceiling instead of the largest 64-bit number.
    if (need.empty()) return CWndExchangeList::kUnboundedCount;
    int64_t bound = INT64_MAX;
    for (const auto& [id, amount] : need) bound = std::min(bound, bagCounts.at(id) / amount);
    return std::max<int64_t>(bound, 0);
}

CWndExchangeList::~CWndExchangeList() {
    // The base's destructor no longer reaches this class's release.
    ReleaseExtra(0);
}

void CWndExchangeList::FreeItemData(void* data) { delete static_cast<ExchangeRowData*>(data); }

// The last number read from the edit and passed on to the bar, shared by all exchange lists.
// HitTest scrolls the bar when the edit differs from it, so an unchanged text does not pull the
// bar back on each mouse event.
int64_t& CWndExchangeList::SyncValue() {
    static int64_t value = 0;
    return value;
}

CWndScroll* CWndExchangeList::QuantityBar() const {
    CWndBase* w = ExchangeWindowChild(*this, kQuantityBarId);
    // The kind number and the C++ type must both fit, so another control under the same id counts
    // as no bar.
    return w && w->IsKind(kWndKindScroll) ? dynamic_cast<CWndScroll*>(w) : nullptr;
}

CWndEdit* CWndExchangeList::QuantityEdit() const {
    CWndBase* w = ExchangeWindowChild(*this, kQuantityEditId);
    return w && w->IsKind(kWndKindEdit) ? dynamic_cast<CWndEdit*>(w) : nullptr;
}

// Null without a selection and also when the table has no such exchange, so the callers need this
// one test.
const ExchangeDefine* CWndExchangeList::SelectedExchange() const {
    return selectedRow >= 0 && selectedExchange != 0 ? datas::GetExchangeData(selectedExchange) : nullptr;
}

bool CWndExchangeList::RefillWindow() {
    UiExchangeServices* stage = GetUiService<UiExchangeServices>();
    if (!stage) return true;
    CWndManager* m = manager;
    // Handle and manager are copied before the update because the object may be gone afterwards.
    // The comparison uses the pointer's value without reading through it.
    const WndHandle self = handle;
    stage->UpdateExchangeWnd(0);
    return !m || m->GetWnd(self) == this;
}

void CWndExchangeList::ShowCount(int64_t value) {
    if (CWndEdit* edit = QuantityEdit()) {
        char text[24];
        FormatChecked(text, sizeof text, "%d", ClampToInt32(value));
        edit->SetText(text);
    }
}

// ---- the choice ----

bool CWndExchangeList::Increase(int64_t n) {
    const ExchangeDefine* ex = SelectedExchange();
    if (!ex) return true;
    // The materials are tested before anything is booked, so a refusal leaves counts, reservations
    // and weight as they were. A flag of 0 means missing; the -1 that SetRow stores for absent
    // flags passes.
    for (int i = 0; i < 4; ++i) {
        if (ex->mat[i] != 0 && selectedRowData.materialFlags[i] == 0) {
            ShowSystemText(kTextMissingMaterial);
            return RefillWindow();
        }
    }
    chosen[ex->id] = SatAdd(chosen[ex->id], n);
    for (int i = 0; i < 4; ++i) {
        if (ex->mat[i] == 0) continue;
        // Choosing 2 more of an exchange that needs 3 of a material reserves 6 more. A material
        // named in two places is added twice, in line with the summed need in
        // ExchangeMaterialBound.
        reserved[ex->mat[i]] = SatAdd(reserved[ex->mat[i]], SatMul(n, ex->mnum[i]));
    }
    for (int i = 0; i < 4; ++i) {
        const ItemDefine* item = ex->prize[i] != 0 ? datas::GetItemData(ex->prize[i]) : nullptr;
        // The weight grows by prize amount times item weight times n; a prize missing from the
        // item table adds nothing.
        if (item) addedWeight = SatAdd(addedWeight, SatMul(SatMul(ex->pnum[i], item->weight), n));
    }
    return RefillWindow();
}

bool CWndExchangeList::Decrease(int64_t n) {
    const ExchangeDefine* ex = SelectedExchange();
    if (!ex) return true;
    const auto it = chosen.find(ex->id);
    // Without a booked count there is nothing to give back, so reservations and weight must not be
    // lowered.
    if (it == chosen.end() || it->second <= 0) return true;
    it->second = SatSub(it->second, n);
    for (int i = 0; i < 4; ++i) {
        const auto r = ex->mat[i] != 0 ? reserved.find(ex->mat[i]) : reserved.end();
        // Exact mirror of Increase, with the same amounts. If one of the two changes, the other
        // has to follow, or reservations and weight drift away from the chosen counts.
        if (r != reserved.end()) r->second = SatSub(r->second, SatMul(n, ex->mnum[i]));
    }
    for (int i = 0; i < 4; ++i) {
        const ItemDefine* item = ex->prize[i] != 0 ? datas::GetItemData(ex->prize[i]) : nullptr;
        if (item) addedWeight = SatSub(addedWeight, SatMul(SatMul(ex->pnum[i], item->weight), n));
    }
    return RefillWindow();
}

bool CWndExchangeList::SetCount(int64_t current) {
    CWndScroll* bar = QuantityBar();
    if (!bar) return true;
    // The bar is the target and current the booked count: current 3 with the bar at 5 books 2
    // more, and with the bar at 1 gives 2 back. The position is kept in a local because the refill
    // inside either call may replace the bar.
    const int64_t p = bar->GetPos();
    bool alive = true;
    if (current < p)
        alive = Increase(p - current);
    else if (p < current)
        alive = Decrease(current - p);
    else
        return true;
    if (alive) ShowCount(p);
    return alive;
}

int32_t CWndExchangeList::MaxCount() const {
    const ExchangeDefine* ex = SelectedExchange();
    if (!ex) return 0;
    // The materials give the first bound, and limit types 1 to 3 can lower it. With a material
    // bound of 8, a limit of 5 and 3 used, the result is 2.
    int64_t result = ExchangeMaterialBound(*ex, bagCounts);
    if (ex->limittype >= 1 && ex->limittype <= 3) {
        const auto it = usedCounts.find(ex->id);
        // An unknown used count becomes -1 and so permits nothing, just like a limit already
        // exceeded.
        const int64_t left = it == usedCounts.end() ? -1 : int64_t{ex->param2} - it->second;
        result = left < 0 ? 0 : std::min(result, left);
    }
    return ClampToInt32(result);
}

// Walks the rows and not the map of choices, so counts left over from exchanges no longer in the
// list do not enter the total.
int64_t CWndExchangeList::ChosenTotal() const {
    int64_t total = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        const auto* data = static_cast<const ExchangeRowData*>(GetItemData(row));
        if (!data) continue;
        const auto it = chosen.find(data->exchangeId);
        if (it != chosen.end()) total = SatAdd(total, it->second);
    }
    return total;
}

// Unknown weights count as too heavy. Reaching the maximum exactly still fits: 900 carried and 100
// added against 1000 is accepted, 101 is not.
bool CWndExchangeList::WeightFits() const {
    UiBagServices* bag = GetUiService<UiBagServices>();
    int maximum = 0, current = 0;
    if (!bag || !bag->Weights(&maximum, &current)) return false;
    return int64_t{maximum} >= SatAdd(current, addedWeight);
}

bool CWndExchangeList::TakeMaterial(int itemId, int amount, bool first) {
    // The design clears the working map when the flag is 0.
    if (!first) taken_.clear();
    // The working map remembers what earlier calls have left. An item's first use starts it at the
    // bag count less the reserved amount: 10 in the bag and 4 reserved leave 6, taking 4 leaves 2,
    // and a further 3 is refused with the 2 untouched.
    auto it = taken_.find(itemId);
    if (it == taken_.end()) {
        const auto bag = bagCounts.find(itemId);
        if (bag == bagCounts.end()) return false;
        const auto r = reserved.find(itemId);
        it = taken_.emplace(itemId, r == reserved.end() ? bag->second : SatSub(bag->second, r->second)).first;
    }
    if (it->second < amount) return false;
    it->second = SatSub(it->second, amount);
    return true;
}

void CWndExchangeList::FillBagCounts() {
    UiExchangeServices* stage = GetUiService<UiExchangeServices>();
    if (!stage) return;
    // Slots of the same item are summed, both end slots included. The counts are added to what the
    // map already holds, so it has to be empty beforehand or the bag is counted twice.
    for (int slot = kBagFirstSlot; slot <= kBagLastSlot; ++slot) {
        int id = 0, count = 0;
        uint32_t flags = 0;
        if (!stage->BagSlot(slot, &id, &count, &flags) || (flags & kBagItemExcluded)) continue;
        bagCounts[id] = SatAdd(bagCounts[id], count);
    }
}

void CWndExchangeList::SetRow(int exchangeId, int rowNumber, const int8_t materialFlags[4]) {
    // Row numbers come from the server: only an existing row or the next one.
    if (rowNumber < 1 || int64_t{rowNumber} > int64_t{GetItemCount()} + 1) return;
    const int index = rowNumber - 1;
    // A number one past the end appends a row, while a smaller one overwrites the existing record
    // in place.
    if (index == GetItemCount() && !AppendItem(kListItemText, "", 0)) return;
    auto* data = static_cast<ExchangeRowData*>(GetItemData(index));
    if (!data) {
        // The smart pointer keeps the record until the list has accepted it, so a refusal frees
        // it. After release the list owns it, and FreeItemData deletes it.
        auto owned = std::make_unique<ExchangeRowData>();
        if (!SetItemData(index, owned.get())) return;
        data = owned.release();
    }
    data->exchangeId = exchangeId;
    data->rowNumber = rowNumber;
    for (int i = 0; i < 4; ++i) data->materialFlags[i] = materialFlags ? materialFlags[i] : -1;
    // Increase reads the material flags from the copy and not from the row, so the copy has to
    // follow when the selected row gets new data.
    if (index == selectedRow) selectedRowData = *data;
    SetSel(index, true, true);
}

// A used count of 0 differs from no entry: MaxCount permits nothing for an exchange without one,
// and DrawItem shows the unknown-limit text in red.
void CWndExchangeList::SetUsedCount(int exchangeId, int used) {
    if (exchangeId > 0 && used >= 0) usedCounts[exchangeId] = used;
}

void CWndExchangeList::FillCheckWindow() {
    CWndManager* m = manager;
    if (!m) return;
    const WndHandle top = GetLua().GetGlobalNumber("WND_EXCHECK");
    CWndBase* wnd = top ? m->GetWnd(top) : nullptr;
    CWndBase* child = wnd ? m->FindChild(wnd->handle, kCheckListId) : nullptr;
    auto* list = child && child->IsKind(kWndKindList) ? dynamic_cast<CWndList*>(child) : nullptr;
    if (!list) return;
    // Emptied before the tests below, so a choice taken back leaves no old prizes on show.
    list->Clear();
    if (selectedRow < 0 || ChosenTotal() <= 0) return;
    // Only the confirmation list's own class takes the item records (any other list would not
    // know them): rows of another list show the picture alone.
    const bool records = list->IsKind(kWndKind_CWndExchangeMutiCList);
    // Lists the prizes of the rows selected so far, not just of the present one. Rows whose count
    // is 0 are passed over.
    for (const auto& [row, exchangeId] : rowExchanges) {
        const ExchangeDefine* ex = datas::GetExchangeData(exchangeId);
        const auto it = chosen.find(exchangeId);
        if (!ex || it == chosen.end() || it->second <= 0) continue;
        for (int i = 0; i < 4; ++i) {
            if (ex->prize[i] == 0) continue;
            const ItemDefine* item = datas::GetItemData(ex->prize[i]);
            if (!list->AppendItem(kListItemText, "", item ? static_cast<int>(item->icon) : 0)) return;
            if (!records) continue;
            auto data = std::make_unique<ExchangeMutiRow>();
            data->itemId = ex->prize[i];
            // The total received: a prize amount of 5 chosen 3 times gives 15, cut to the 32-bit
            // field.
            data->value = ClampToInt32(SatMul(ex->pnum[i], it->second));
            data->count = 1;
            if (list->SetItemData(list->GetItemCount() - 1, data.get())) data.release();
        }
    }
}

void CWndExchangeList::CheckChoice() {
    if (ChosenTotal() <= 0 && rowExchanges.empty()) return;
    // Tested before the window is created, so an overweight choice ends with the message alone.
    if (!WeightFits()) {
        ShowSystemText(kTextTooHeavy);
        return;
    }
    CWndManager* m = manager;
    const WndHandle self = handle;
    // The script creates the window that FillCheckWindow looks up, so it has to run first. It may
    // also close this list, hence the check that follows.
    GetLua().CallFunction("CreateCheckExWnd");
    if (m && m->GetWnd(self) != this) return;
    FillCheckWindow();
}

// ---- input ----

void CWndExchangeList::SelectRow(int row) {
    // The record is copied by value because the refill after a selection can replace or free the
    // row's own. Earlier entries of rowExchanges stay, so the confirmation covers several rows.
    const auto* data = static_cast<const ExchangeRowData*>(GetItemData(row));
    if (!data) return;
    selectedRowData = *data;
    selectedExchange = data->exchangeId;
    selectedRow = row;
    rowExchanges[row] = data->exchangeId;
}

WndHandle CWndExchangeList::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    CWndManager* m = manager;
    const WndHandle self = handle;
    const WndHandle result = ItemTooltipList::HitTest(x, y, wheel, mouseCode);
    const auto alive = [&] { return !m || m->GetWnd(self) == this; };
    if (!alive()) return result;
    const int row = ItemFromPoint(x, y);
    // 2. A press on the cursor row selects it.
    if (row >= 0 && row == current && (mouseCode == kMouseLeftPress || mouseCode == kMouseLeft) &&
        row != selectedRow && GetItemData(row)) {
        SelectRow(row);
        if (!RefillWindow()) return result;
        if (CWndScroll* bar = QuantityBar()) {
            // The new range comes first, since it belongs to the newly selected exchange; the
            // position starts at 0 and is set to the booked count further down.
            bar->SetRange(0, MaxCount());
            bar->SetPos(0, true);
        }
        const int64_t count = chosen[selectedExchange];  // created as 0 when missing
        ShowCount(count);
        // Must happen before step 3, which takes the bar as the wanted count. A position left from
        // the previous row would be booked for this exchange.
        if (CWndScroll* bar = QuantityBar()) bar->SetPos(ClampToInt32(count), true);
        if (CWndEdit* edit = QuantityEdit()) edit->maxNumber = MaxCount();
        int itemId = 0;
        // A press on a prize or material box ends here, so the bar and edit steps wait for the
        // next hit test.
        if (ItemAtPoint(x, y, &itemId)) return result;
    }
    // 3. The bar's position becomes the chosen count.
    if (selectedRow >= 0) {
        const auto it = chosen.find(selectedExchange);
        // Runs on each hit test while a row is selected, so dragging the bar is picked up without
        // an event of its own. Equal values change nothing.
        if (!SetCount(it == chosen.end() ? 0 : it->second)) return result;
    }
    // 4. A number typed into the edit moves the bar.
    if (CWndEdit* edit = QuantityEdit()) {
        if (selectedRow < 0) {
            edit->SetText("0");
        } else {
            const int64_t number = LeadingNumber(edit->GetText());
            if (number != SyncValue()) {
                // Typing moves just the bar; the next hit test books the number through step 3.
                // Counts therefore change along a single path, through SetCount.
                if (CWndScroll* bar = QuantityBar()) bar->ScrollTo(ClampToInt32(number));
                SyncValue() = number;
            }
        }
    }
    return result;
}

// ---- drawing ----

bool CWndExchangeList::GetTooltipItem(int row, int pointX, int pointY, int* itemId) {
    *itemId = 0;
    const auto* data = static_cast<const ExchangeRowData*>(GetItemData(row));
    const ExchangeDefine* ex = data ? datas::GetExchangeData(data->exchangeId) : nullptr;
    if (!ex) return false;
    for (int i = 0; i < 4; ++i) {
        // The point is measured from the row's corner, so the box offsets are used without the
        // row's position. At each index the prize is tested before the material.
        const int32_t ids[2] = {ex->prize[i], ex->mat[i]};
        const int xs[2] = {kPrizeX + kBoxStep * i, kMaterialX + kBoxStep * i};
        for (int k = 0; k < 2; ++k) {
            if (ids[k] > 0 && IsInItemBox(pointX, pointY, xs[k], kBoxY)) {
                *itemId = ids[k];
                return true;
            }
        }
    }
    return false;
}

void CWndExchangeList::DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool) {
    if (!item) return;
    const bool selectedHere = selectedRow >= 0 && row == selectedRow;
    const auto fill = [&] {
        if (selectedHere)
            FillBackground(l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), kWndStateDown);
    };
    // The highlight is painted once, here or after the contents, depending on backgroundLast.
    if (!backgroundLast) fill();
    const auto* data = static_cast<const ExchangeRowData*>(item->data);
    const ExchangeDefine* ex = data ? datas::GetExchangeData(data->exchangeId) : nullptr;
    if (ex) {
        char text[256];
        // 2. The name: the prize's own name for a single-prize exchange.
        if (ex->prize[1] == 0) {
            const ItemDefine* prize = datas::GetItemData(ex->prize[0]);
            if (prize) FormatChecked(text, sizeof text, "%s%s", prize->prefix ? prize->prefix : "", prize->name ? prize->name : "");
            else text[0] = 0;
        } else {
            FormatChecked(text, sizeof text, "%s", ex->name ? ex->name : "");
        }
        DrawShadowText(text, int64_t{l} + 6, int64_t{t} + 8, plane, kNameColour, kNameShadow);
        // 3. The chosen count.
        int64_t count = 0;
        // Without a selected row the counts are shown as 0, whatever the map still holds.
        if (selectedRow >= 0) {
            const auto it = chosen.find(ex->id);
            if (it != chosen.end()) count = it->second;
        }
        FormatChecked(text, sizeof text, "%s%d", GetMsgString(kTextChosen), ClampToInt32(count));
        DrawShadowText(text, int64_t{l} + 175, int64_t{t} + 21, plane, kNameColour, kNameShadow);
        // 4. The limit.
        bool limited = true;
        switch (ex->limittype) {
            case 1: FormatChecked(text, sizeof text, "%s", GetMsgString(kTextLimitDaily)); break;
            case 2: {
                // The last three digits of param1 hold two values: 1204 gives 204, so message
                // 0xF02 is inserted together with the number 4.
                const int64_t p = int64_t{ex->param1} % 1000;
                FormatChecked(text, sizeof text, GetMsgString(kTextLimitTimed), GetMsgString(0xF00 + p / 100),
                              static_cast<int32_t>(p % 100));
                break;
            }
            case 3: FormatChecked(text, sizeof text, "%s", GetMsgString(kTextLimitWeekly)); break;
            default: limited = false; break;
        }
        if (limited) {
            const auto used = usedCounts.find(ex->id);
            // Without a used count the red text takes the place of the limit line, and no usage is
            // shown beside it.
            if (used == usedCounts.end()) {
                DrawShadowText(GetMsgString(kTextLimitUnknown), int64_t{l} + 6, int64_t{t} + 21, plane, kRed, 0);
            } else {
                // Drawn before the next line, because the same buffer is then reused for the usage
                // text.
                DrawShadowText(text, int64_t{l} + 6, int64_t{t} + 21, plane, kNameColour, kNameShadow);
                FormatChecked(text, sizeof text, GetMsgString(kTextUsed), ClampToInt32(used->second), ex->param2);
                // Reaching the limit turns the usage red, at the same point where MaxCount falls
                // to 0.
                const bool spent = used->second >= ex->param2;
                DrawShadowText(text, int64_t{l} + 110, int64_t{t} + 21, plane, spent ? kRed : kNameColour,
                               spent ? 0 : kNameShadow);
            }
        }
        // 5. The prize and material boxes.
        for (int i = 0; i < 4; ++i) {
            const int64_t boxY = int64_t{t} + kBoxY;
            // Prize and material of one index share the drawing below. Just the material can be
            // greyed, by the row's own flag of 0, so unselected rows show their missing materials
            // too.
            const struct {
                int32_t id, amount;
                int64_t x;
                bool grey;
            } boxes[2] = {{ex->prize[i], ex->pnum[i], int64_t{l} + kPrizeX + kBoxStep * i, false},
                          {ex->mat[i], ex->mnum[i], int64_t{l} + kMaterialX + kBoxStep * i,
                           data->materialFlags[i] == 0}};
            for (const auto& box : boxes) {
                const ItemDefine* boxItem = box.id != 0 ? datas::GetItemData(box.id) : nullptr;
                if (!boxItem) continue;
                DrawItemQualityFrame(manager, boxItem->quality_color, ClampToInt32(box.x), ClampToInt32(boxY), plane);
                DrawTableIcon(manager, static_cast<int>(boxItem->icon), ClampToInt32(box.x), ClampToInt32(boxY), plane,
                              box.grey ? static_cast<uint32_t>(kIconAttribLevel) : 0u);
                FormatChecked(text, sizeof text, "%d", box.amount);
                Painter().GetFont();
                Painter().SetFont(kAmountFont);
                DrawShadowText(text, box.x + 23, boxY + 25, plane, kNameColour, kNameShadow);
                Painter().PopFont();
            }
        }
    }
    if (backgroundLast) fill();
}

// The mall, sale, investment and store lists and the totals of a sale list's window.
#include "client/ui/game_controls/shop_lists.h"

#include <cstdlib>
#include <cstring>

#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/game_controls/list_row_draw.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "engine/timing/engine_math.h"
#include "engine/util/format_checked.h"
#include "engine/util/saturate.h"
#include "gfx/shape/shape_cache.h"


namespace {

// The name and count text of a row, empty when the cell has no text or the item no record.
struct RowTexts {
    // An empty name.name marks a row without texts. The draw methods test its first character
    // before they show a name, price, quantity or count.
    ItemNameAndCount name;
    char count[16] = {};
    // Pixels from the row's left edge to the count. NameAndCount replaces the default whenever it
    // fills the count.
    int countOffset = 29;
};
// Looks at the cell's text flag first, then lets the item's record decide. On the early return
// count and countOffset keep their defaults, so callers pass a freshly built RowTexts for each
// row.
void NameAndCount(const ListItem& item, int32_t itemId, int32_t count, RowTexts* out) {
    if (!(item.flags & kListItemText) || !FormatItemNameAndCount(itemId, count, &out->name)) return;
    FormatChecked(out->count, sizeof out->count, "%d", out->name.countText);
    out->countOffset = ItemCountOffset(out->name.countText, out->name.stackable);
}
// A string-table text through the checked formatter with one argument.
template <class T>
std::string StringText(int id, const T& arg) {
    // A missing string id gives an empty text here, so a null format does not reach the formatter.
    const char* format = GetMsgString(id);
    return format ? FormatCheckedString(format, arg) : std::string();
}
// Building a std::string from a null pointer is undefined, so a missing text becomes "".
std::string Label(int id) {
    const char* text = GetMsgString(id);
    return text ? text : "";
}
std::string Number(int32_t n) { return std::to_string(n); }

// The frame goes down before the icon, so the icon lies on top where the two overlap.
void DrawItemPicture(CWndList& list, const ItemDefine& item, int l, int t, bool qualityFrame) {
    if (qualityFrame) DrawItemQualityFrame(list.manager, item.quality_color, l, t, list.plane);
    DrawTableIcon(list.manager, static_cast<int>(item.icon), l, t, list.plane);
}

}  // namespace

std::string FormatMallTime(int32_t minutes) {
    // A value of 0 would skip all three parts below and leave the text empty, so it is answered
    // here with an explicit zero. Any positive value yields at least one part.
    if (minutes <= 0) return StringText(631, 0);
    std::string out;
    // The parts are joined largest first. 1500 minutes give 1 day (1500 / 1440), 1 hour (the
    // remaining 60 / 60) and no minutes part, because 1500 % 60 is 0.
    if (const int32_t days = minutes / 1440) out += StringText(629, days);
    if (const int32_t hours = minutes % 1440 / 60) out += StringText(630, hours);
    // The remainder can be taken from the full value because both a day and an hour are whole
    // multiples of 60 minutes.
    if (const int32_t rest = minutes % 60) out += StringText(631, rest);
    return out;
}

bool IsQualityFrameList(int32_t id) {
    // Window definition ids, compared with the list's own definitionId by the sale lists'
    // DrawItem. The mall list does not use this table and tests its own two ids.
    static constexpr int32_t kIds[] = {3082,  3089,  3611,  3631,  3661,  3671,  13411, 13431,
                                       13452, 13462, 13561, 13571, 13592, 13602, 25193};
    for (int32_t k : kIds)
        if (k == id) return true;
    return false;
}

// ---- sale rows ----

CWndSaleRowList::~CWndSaleRowList() { ReleaseExtra(0); }
// Every record attached to these lists must be a SaleRow made with new. The destructor calls
// ReleaseExtra in this class's own body because virtual calls made from a base destructor no
// longer reach this override.
void CWndSaleRowList::FreeItemData(void* data) { delete static_cast<SaleRow*>(data); }

// The tests run from the highest limit down and the first hit decides, so their order matters:
// with the lowest limit first, every larger price would take its colour. The limits are exclusive:
// 99999 gets the last colour and 100000 the one above it; 1500000 fails the test for 9999999 and
// takes 0xFFFF.
int CWndSaleList::PriceColour(int32_t price) {
    if (price < 0) return 0xF800;
    if (price > 999999999) return 0xFBBD;
    if (price > 99999999) return 0xFFF0;
    if (price > 9999999) return 0x067F;
    if (price > 999999) return 0xFFFF;
    if (price > 99999) return 0x3702;
    return 0xC618;
}

// Paints in layers: first fill, picture, texts, second fill. A row without a record still gets
// both fills, and a row whose item has no definition just loses its picture.
void CWndSaleList::DrawItem(int l, int t, int r, int b, int rowIndex, ListItem* item, bool) {
    if (!item) return;
    const int state = list_row::DisplayState(item);
    // Both edges belong to the row, hence the + 1: l = 10 and r = 209 give a width of 200. The
    // subtraction is done in 64 bits so that extreme coordinates are clamped instead of
    // overflowing.
    const int w = ClampToInt32(int64_t{r} - l + 1), h = ClampToInt32(int64_t{b} - t + 1);
    list_row::Fill(*this, false, l, t, w, h, state);
    const auto* row = static_cast<const SaleRow*>(item->data);
    const ItemDefine* def = row ? datas::GetItemData(row->itemId) : nullptr;
    if (row) {
        RowTexts texts;
        NameAndCount(*item, row->itemId, row->count, &texts);
        const bool hasTexts = texts.name.name[0] != 0;
        std::string priceLabel, price, quantityLabel, quantity;
        if (hasTexts) {
            // A price of -1 means no price: the label becomes a single blank and the number stays
            // empty, so ReportDrawnRow prints "-" for it.
            if (row->price == -1) {
                priceLabel = " ";
            } else {
                priceLabel = Label(331);
                price = Number(row->price);
            }
            // Just -1 hides the quantity; a chosen quantity of 0 is still drawn with its label.
            if (row->quantity != -1) {
                quantityLabel = Label(712);
                quantity = Number(row->quantity);
            }
        }
        if (def) DrawItemPicture(*this, *def, l, t, IsQualityFrameList(definitionId));
        ReportDrawnRow(rowIndex, row->itemId, price, quantity);
        const int colour = list_row::StateColour(*this, state);
        // Declared outside the block because the label is measured while font 1 is in force, but
        // the number that has to start at the label's end is drawn after that scope has closed.
        int quantityLabelWidth = 0;
        {
            list_row::FontScope font(1);
            list_row::Text(*this, texts.name.name, int64_t{l} + 44, int64_t{t} + 7, colour);
            // With price colours on, the label and the number share the colour of the price band;
            // the name and the quantity keep the colour of the row's state.
            const int priceColour = priceColours ? PriceColour(row->price) : colour;
            list_row::Text(*this, priceLabel.c_str(), int64_t{l} + 44, int64_t{t} + 19, priceColour);
            list_row::Text(*this, price.c_str(), int64_t{l} + 44 + list_row::Width(priceLabel.c_str()),
                           int64_t{t} + 20, priceColour);
            list_row::Text(*this, quantityLabel.c_str(), int64_t{r} - 58, int64_t{t} + 19, colour);
            quantityLabelWidth = list_row::Width(quantityLabel.c_str());
        }
        if (hasTexts) list_row::Text(*this, texts.count, int64_t{l} + texts.countOffset, int64_t{t} + 26, colour);
        // The quantity's font depends on the same switch as the price colours: font 3 with them,
        // otherwise the font in force outside the scope above.
        if (priceColours) {
            list_row::FontScope font(3);
            list_row::Text(*this, quantity.c_str(), int64_t{r} - 58 + quantityLabelWidth, int64_t{t} + 20, colour);
        } else {
            list_row::Text(*this, quantity.c_str(), int64_t{r} - 58 + quantityLabelWidth, int64_t{t} + 20, colour);
        }
    }
    list_row::Fill(*this, true, l, t, w, h, state);
}

// Called on each draw of a row, so it compares the new line with the one stored for that index and
// prints only on a difference. An index outside the list is dropped before it can reach the
// vector.
void CWndSaleList::ReportDrawnRow(int rowIndex, int32_t itemId, const std::string& price, const std::string& quantity) {
    if (rowIndex < 0 || rowIndex >= GetItemCount()) return;
    std::string line = std::to_string(itemId) + " price " + (price.empty() ? "-" : price) + " quantity " +
                       (quantity.empty() ? "-" : quantity);
    // The store grows to the item count and is not cut back here when the list gets shorter.
    if (drawnRows_.size() < size_t(GetItemCount())) drawnRows_.resize(size_t(GetItemCount()));
    if (drawnRows_[size_t(rowIndex)] == line) return;
    DebugPrint("stage sale list %d row %d item %s\n", int(definitionId), rowIndex, line.c_str());
    // Moved last, since the print above still reads the line.
    drawnRows_[size_t(rowIndex)] = std::move(line);
}

bool CWndSaleRowList::StepQuantity(int code) {
    if (code != 1 && code != 2) return false;
    // The record is edited in place, so the next draw and UpdateTotals see the new quantity. A
    // missing record or a quantity of -1 counts as not adjustable.
    auto* row = static_cast<SaleRow*>(GetItemData(GetSelIndex()));
    if (!row || row->quantity == -1) return false;
    // The stall list stops at its fixed limit whatever the row's count is; other lists stop at the
    // count.
    const int64_t limit = definitionId == kStallListId ? kStallLimit : row->count;
    // In 64 bits, so a step up from the largest 32-bit value cannot overflow before it is clamped.
    // In the stall list 2000 + 1 becomes 2001 and falls back to 2000.
    int64_t q = int64_t{row->quantity} + (code == 1 ? -1 : 1);
    if (q > limit) q = limit;
    // Clamped after the upper limit, so a negative count also ends at 0 and not below it.
    if (q < 0) q = 0;
    row->quantity = static_cast<int32_t>(q);
    UpdateTotals();
    // True even when the clamp left the quantity unchanged, so a key pressed at either end still
    // counts as handled.
    return true;
}

bool CWndSaleList::Navigate(int code, int notify, int direct) {
    // The step is tried first, and a handled key does not reach the base list. Codes or rows it
    // refuses go on to the normal list navigation.
    return StepQuantity(code) || CWndList::Navigate(code, notify, direct);
}

void CWndSaleCList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    // The other columns keep their defaults: the price is shown, and the quantity appears only
    // when it is set.
    DrawOneLineRow(l, t, r, b, item, {.qualityFrame = IsQualityFrameList(definitionId)});
}

void CWndSaleRowList::DrawOneLineRow(int l, int t, int r, int b, ListItem* item, OneLineColumns columns) {
    const int state = list_row::DisplayState(item);
    const int w = ClampToInt32(int64_t{r} - l + 1), h = ClampToInt32(int64_t{b} - t + 1);
    list_row::Fill(*this, false, l, t, w, h, state);
    if (const auto* row = static_cast<const SaleRow*>(item->data)) {
        RowTexts texts;
        NameAndCount(*item, row->itemId, row->count, &texts);
        const bool hasTexts = texts.name.name[0] != 0;
        // Without a name the price and quantity stay empty too, so a row whose cell has no text
        // shows just its picture and fills.
        const std::string price = columns.price && hasTexts && row->price != -1 ? Number(row->price) : std::string();
        const std::string quantity =
            hasTexts && (columns.quantityAlways || row->quantity != -1) ? Number(row->quantity) : std::string();
        if (const ItemDefine* def = datas::GetItemData(row->itemId))
            DrawItemPicture(*this, *def, l, t, columns.qualityFrame);
        const int colour = list_row::StateColour(*this, state);
        {
            list_row::FontScope font(1);
            list_row::Text(*this, texts.name.name, int64_t{l} + 44, int64_t{t} + 7, colour);
        }
        if (hasTexts) list_row::Text(*this, texts.count, int64_t{l} + texts.countOffset, int64_t{t} + 26, colour);
        list_row::Text(*this, price.c_str(), int64_t{l} + 256, int64_t{t} + 7, colour);
        list_row::Text(*this, quantity.c_str(), int64_t{l} + 317, int64_t{t} + 7, colour);
    }
    list_row::Fill(*this, true, l, t, w, h, state);
}

// ---- investment rows ----

namespace {

// "%s(%d)" of the display name and a number; empty without a record or without cell text.
std::string InvestName(const ListItem& item, const ItemDefine** def, int32_t itemId, int32_t number, bool byStack) {
    *def = datas::GetItemData(itemId);
    // The definition has already been handed back at this point, so the caller can still draw the
    // picture when the name comes back empty.
    if (!*def || !(item.flags & kListItemText)) return {};
    char name[160];
    if (!datas::FormatItemName(itemId, name, sizeof name, 0)) return {};
    // With byStack the number argument is ignored and the stack limit of the item's type is used;
    // otherwise the number goes in as given, so 200 yields a name followed by (200).
    const int32_t n = byStack ? GetItemTypeStackLimit((*def)->type) : number;
    return FormatCheckedString("%s(%d)", name, n);
}

}  // namespace

// Two-line row whose name carries a fixed 200. The price and quantity follow their labels on the
// second line, and the empty name from InvestName switches all the texts off together.
void CWndInvestList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    const int state = list_row::DisplayState(item);
    const int w = ClampToInt32(int64_t{r} - l + 1), h = ClampToInt32(int64_t{b} - t + 1);
    list_row::Fill(*this, false, l, t, w, h, state);
    if (const auto* row = static_cast<const SaleRow*>(item->data)) {
        const ItemDefine* def = nullptr;
        const std::string name = InvestName(*item, &def, row->itemId, 200, false);
        const bool hasTexts = !name.empty();
        const std::string priceLabel = hasTexts ? Label(984) : std::string();
        const std::string price = hasTexts ? Number(row->price) : std::string();
        const bool hasQuantity = hasTexts && row->quantity != -1;
        const std::string quantityLabel = hasQuantity ? Label(712) : std::string();
        const std::string quantity = hasQuantity ? Number(row->quantity) : std::string();
        if (def) DrawItemPicture(*this, *def, l, t, false);
        const int colour = list_row::StateColour(*this, state);
        // Both widths are taken inside the font 1 scope because the labels are drawn in that font,
        // while the numbers placed behind them are drawn after it ends.
        int priceLabelWidth = 0, quantityLabelWidth = 0;
        {
            list_row::FontScope font(1);
            list_row::Text(*this, name.c_str(), int64_t{l} + 44, int64_t{t} + 7, colour);
            list_row::Text(*this, priceLabel.c_str(), int64_t{l} + 44, int64_t{t} + 19, colour);
            list_row::Text(*this, quantityLabel.c_str(), int64_t{l} + 137, int64_t{t} + 19, colour);
            priceLabelWidth = list_row::Width(priceLabel.c_str());
            quantityLabelWidth = list_row::Width(quantityLabel.c_str());
        }
        if (hasTexts)
            list_row::Text(*this, "1", int64_t{l} + ItemCountOffset(row->count, false), int64_t{t} + 26, colour);
        list_row::Text(*this, price.c_str(), int64_t{l} + 44 + priceLabelWidth, int64_t{t} + 19, colour);
        list_row::Text(*this, quantity.c_str(), int64_t{l} + 137 + quantityLabelWidth, int64_t{t} + 19, colour);
    }
    list_row::Fill(*this, true, l, t, w, h, state);
}

// One-line form without labels: the name carries the type's stack limit, and price and quantity
// sit in fixed columns at 174 and 207 from the left edge.
void CWndInvestCList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    const int state = list_row::DisplayState(item);
    const int w = ClampToInt32(int64_t{r} - l + 1), h = ClampToInt32(int64_t{b} - t + 1);
    list_row::Fill(*this, false, l, t, w, h, state);
    if (const auto* row = static_cast<const SaleRow*>(item->data)) {
        const ItemDefine* def = nullptr;
        const std::string name = InvestName(*item, &def, row->itemId, 0, true);
        const bool hasTexts = !name.empty();
        if (def) DrawItemPicture(*this, *def, l, t, false);
        const int colour = list_row::StateColour(*this, state);
        {
            list_row::FontScope font(1);
            list_row::Text(*this, name.c_str(), int64_t{l} + 44, int64_t{t} + 7, colour);
        }
        if (hasTexts) {
            list_row::Text(*this, "1", int64_t{l} + ItemCountOffset(row->count, false), int64_t{t} + 26, colour);
            list_row::Text(*this, Number(row->price).c_str(), int64_t{l} + 174, int64_t{t} + 7, colour);
            list_row::Text(*this, Number(row->quantity).c_str(), int64_t{l} + 207, int64_t{t} + 7, colour);
        }
    }
    list_row::Fill(*this, true, l, t, w, h, state);
}

// ---- mall rows ----

CWndMallList::~CWndMallList() { ReleaseExtra(0); }
// Records of this list must be MallRow objects made with new; deleting them through another type
// would be undefined.
void CWndMallList::FreeItemData(void* data) { delete static_cast<MallRow*>(data); }

void CWndMallList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    const auto* row = item ? static_cast<const MallRow*>(item->data) : nullptr;
    const ItemDefine* def = row ? datas::GetItemData(row->itemId) : nullptr;
    // Unlike the sale rows, a row without a record or item definition paints nothing, not even the
    // fills.
    if (!def) return;
    const int state = list_row::DisplayState(item);
    const int w = ClampToInt32(int64_t{r} - l + 1), h = ClampToInt32(int64_t{b} - t + 1);
    RowTexts texts;
    NameAndCount(*item, row->itemId, row->count, &texts);
    const bool hasTexts = texts.name.name[0] != 0;
    std::string priceLabel, price, secondLabel, second, timeLabel, time;
    if (hasTexts) {
        priceLabel = Label(841);
        price = Number(row->price);
        // 0 means that there is no second price; the same test further down decides whether its
        // mark is drawn.
        if (row->secondPrice != 0) {
            secondLabel = Label(842);
            second = Number(row->secondPrice);
        }
        // 0 stands for no limit and hides label and time. A negative limit passes this test, and
        // FormatMallTime turns it into the zero text.
        if (row->timeLimit != 0) {
            timeLabel = Label(843);
            time = FormatMallTime(row->timeLimit);
        }
    }
    list_row::Fill(*this, false, l, t, w, h, state);
    DrawItemPicture(*this, *def, l, t, definitionId == 12404 || definitionId == 12602);
    const bool coloured = fgColors != nullptr;
    const int colour = list_row::StateColour(*this, state);
    // Without fgColors both colours fall to 0; the tag's colours below follow the same rule.
    const int yellow = coloured ? 0xFEE0 : 0, yellowShadow = coloured ? 0x7B60 : 0;
    // Label widths measured in font 1 and used in the later blocks, where the values are placed
    // right behind their labels.
    int priceLabelWidth = 0, secondLabelWidth = 0, timeLabelWidth = 0;
    {
        list_row::FontScope font(1);
        list_row::Text(*this, texts.name.name, int64_t{l} + 44, int64_t{t} + 7, colour);
        list_row::Text(*this, priceLabel.c_str(), int64_t{l} + 202, int64_t{t} + 7, colour);
        list_row::Text(*this, secondLabel.c_str(), int64_t{l} + 202, int64_t{t} + 19, yellow, yellowShadow);
        list_row::Text(*this, timeLabel.c_str(), int64_t{l} + 44, int64_t{t} + 19, colour);
        priceLabelWidth = list_row::Width(priceLabel.c_str());
        secondLabelWidth = list_row::Width(secondLabel.c_str());
        timeLabelWidth = list_row::Width(timeLabel.c_str());
    }
    {
        // The count and both prices use font 3, one pixel lower than their labels. The time waits
        // for the next block because it goes back to font 1.
        list_row::FontScope font(3);
        if (hasTexts) list_row::Text(*this, texts.count, int64_t{l} + texts.countOffset, int64_t{t} + 26, colour);
        list_row::Text(*this, price.c_str(), int64_t{l} + 202 + priceLabelWidth, int64_t{t} + 8, colour);
        list_row::Text(*this, second.c_str(), int64_t{l} + 202 + secondLabelWidth, int64_t{t} + 20, yellow,
                       yellowShadow);
    }
    {
        list_row::FontScope font(1);
        list_row::Text(*this, time.c_str(), int64_t{l} + 44 + timeLabelWidth, int64_t{t} + 20, colour);
        if (row->secondPrice != 0) {
            // Loaded when a row with a second price is first drawn and then shared by all rows of
            // this list. If loading gives null, the mark is left out and tried again on the next
            // such draw.
            if (!secondPriceMark_) secondPriceMark_ = LoadLocalShape("wnd01\\w070_10");
            if (secondPriceMark_) Painter().DrawShape(ClampToInt32(int64_t{l} + 197), ClampToInt32(int64_t{t} + 12), secondPriceMark_, plane);
        }
        // The tag: the first that matches.
        int tagText = 0, tagColour = 0, tagShadow = -1;
        // One tag at most is shown, in this order of rank: a row flagged both new and limited gets
        // text 873.
        if (row->tags & kMallTagNew) tagText = 873, tagColour = 0xFB2C;
        else if (row->tags & kMallTagHot) tagText = 874, tagColour = 0xFB2C;
        else if (row->tags & kMallTagLimited) tagText = 1950, tagColour = 0x67EC, tagShadow = 0x33E6;
        else if (row->tags & kMallTagDiscount) {
            // Kinds 1, 2 and 3 map to 4065, 4066 and 4067; any other kind takes 4068.
            tagText = row->discountKind == 1 ? 4065 : row->discountKind == 2 ? 4066 : row->discountKind == 3 ? 4067 : 4068;
            tagColour = 0x67EC, tagShadow = 0x33E6;
        } else if (row->tags & kMallTagRecommended) {
            tagText = 1949, tagColour = 0xFFEC;
        }
        // -1 marks a tag that did not set its own shadow, and the shadow is then derived from the
        // tag's colour.
        if (tagShadow < 0) tagShadow = WndTextShadow(tagColour);
        // Has to follow the derivation above, which would otherwise work from a colour already
        // cleared.
        if (!coloured) tagColour = 0, tagShadow = 0;
        if (tagText) list_row::Text(*this, GetMsgString(tagText), int64_t{l} + 129, int64_t{t} + 19, tagColour, tagShadow);
    }
    list_row::Fill(*this, true, l, t, w, h, state);
}

// ---- the store ----

CWndIAPList::~CWndIAPList() { ReleaseExtra(0); }
// Records of this list must be StoreProduct objects made with new.
void CWndIAPList::FreeItemData(void* data) { delete static_cast<StoreProduct*>(data); }

// Returns a reference into the product, or to the static empty string when it has no names, so the
// result must not outlive the product.
const std::string& CWndIAPList::ProductName(const StoreProduct& product, int languageIndex) {
    static const std::string empty;
    // Language indexes 2 to 5 map to names 1 to 4 and all others to name 0. Index 3 wants name 2;
    // if the product has just two names, the result is name 0.
    const size_t wanted = languageIndex >= 2 && languageIndex <= 5 ? static_cast<size_t>(languageIndex - 1) : 0;
    if (wanted < product.names.size() && !product.names[wanted].empty()) return product.names[wanted];
    return product.names.empty() ? empty : product.names[0];
}

// The sign is written separately because integer division would lose it for small amounts: -5
// cents have 0 whole units but must read "USD -0.05". -1234 gives "USD -12.34".
std::string CWndIAPList::PriceText(int32_t cents) {
    // In 64 bits: the absolute value of the smallest 32-bit price does not fit in 32.
    const int64_t whole = cents < 0 ? -int64_t{cents} : int64_t{cents};
    return FormatCheckedString("USD %s%d.%02d", cents < 0 ? "-" : "", static_cast<int32_t>(whole / 100),
                               static_cast<int32_t>(whole % 100));
}

namespace {

// Walks the window tree from the given window down, adding the style bits to each window it finds.
// A handle that no longer resolves ends that branch, and so does a depth beyond 64.
void AddStyleBelow(CWndManager& m, WndHandle handle, uint32_t bits, int depth) {
    CWndBase* w = m.GetWnd(handle);
    if (!w || depth > 64) return;
    w->ModifyStyle(bits, 0);
    // Works on a copy, so a change to the window's child list during the walk cannot invalidate
    // the loop.
    const std::vector<WndHandle> children = w->children;
    for (WndHandle child : children) AddStyleBelow(m, child, bits, depth + 1);
}

}  // namespace

// Must run before rows are drawn, because DrawItem shows nothing without panels. Once panels
// exist, both arguments are ignored and the same windows are reused.
void CWndIAPList::PrepareRowButtons(int definitionId, WndHandle parentHandle) {
    if (!manager) return;
    if (rowPanels.empty()) {
        for (int i = 0; i < rows; ++i) {
            CWndBase* panel = manager->CreateWnd(definitionId, parentHandle, 0, nullptr, 0);
            // A panel that cannot be created is skipped, so rowPanels may be shorter than rows. If
            // none could be made it stays empty, and the next call tries again.
            if (!panel) continue;
            const WndHandle handle = panel->handle;
            rowPanels.push_back(handle);
            AddStyleBelow(*manager, handle, 0x4000, 0);
            if (CWndBase* w = manager->GetWnd(handle)) w->Show(false);
        }
        return;
    }
    // DrawItem shows a panel again when its row is drawn, so panels without a product stay hidden
    // after this.
    for (WndHandle handle : rowPanels)
        if (CWndBase* w = manager->GetWnd(handle)) w->Show(false);
}

void CWndIAPList::DrawItem(int l, int t, int, int, int row, ListItem* item, bool) {
    const auto* product = item ? static_cast<const StoreProduct*>(item->data) : nullptr;
    if (!product || !manager) return;
    // Panels belong to screen positions, not to products: with row 10 as the first visible, row 12
    // uses panel 2. Rows outside the panels are ignored.
    const int64_t v = int64_t{row} - GetFirstVisible();
    if (v < 0 || v >= static_cast<int64_t>(rowPanels.size())) return;
    CWndBase* panel = manager->GetWnd(rowPanels[static_cast<size_t>(v)]);
    if (!panel) return;
    const WndHandle handle = panel->handle;
    if (!panel->visible) panel->Show(true);
    // Looked up again by handle after Show, so that a panel which went away in the meantime is not
    // used through an old pointer.
    if ((panel = manager->GetWnd(handle)) == nullptr) return;
    panel->MoveTo(l, t);
    if (auto* name = dynamic_cast<CWndStatic*>(manager->FindChild(handle, kNameId)))
        name->SetText(ProductName(*product, GetLanguageIndex()).c_str());
    if (auto* price = dynamic_cast<CWndStatic*>(manager->FindChild(handle, kPriceId)))
        price->SetText(PriceText(product->price).c_str());
    if (CWndBase* buy = manager->FindChild(handle, kBuyId)) {
        // Set on each draw because scrolling gives the same panel another product. OnNotify reads
        // the id back from appdata, so the button always buys the product last drawn on it.
        buy->appdata = static_cast<uint32_t>(product->productId);
        // The button keeps a plain pointer to this list, so the list has to stay alive for as long
        // as the button can send notifications.
        buy->notify = this;
    }
}

// Returns 1 for events it does not handle and 0 for event 1 of a buy button, even when no store
// service is available to start the purchase.
int CWndIAPList::OnNotify(CWndBase* wnd, int event, int defId, uint32_t, uint32_t) {
    if (event != 1 || defId != kBuyId || !wnd) return 1;
    if (auto* store = GetUiService<UiSocialServices>()) store->StartStorePurchase(static_cast<int32_t>(wnd->appdata));
    return 0;
}

// ---- totals ----

namespace {

// Links a sale list to the controls of its window that show the totals. Price, weight, money and
// bar are child control ids, and 0 means that the window has no such control.
struct TotalsRow {
    int32_t list;
    int8_t up;  // 1 parent, 2 grandparent
    int32_t price, weight, money, bar;
    int32_t normalColour;
    bool stackWeighsWhole = false;
};
// Lists without an entry get no totals. The entry for 13431, for example, has price and weight
// texts but neither money nor bar, so nothing there is coloured.
constexpr TotalsRow kTotals[] = {
    {13411, 1, 13424, 13425, 13421, 13422, 21005}, {13431, 1, 13444, 13445, 0, 0, 21005, true},
    {13561, 2, 13569, 13570, 13566, 13567, 21005}, {13571, 2, 13569, 13570, 0, 0, 21005},
    {25193, 1, 25201, 0, 25200, 0, 102},
};
constexpr int kOverColour = 21001;

// The leading decimal number of a text (0 without one), in 64 bits.
int64_t TextNumber(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

}  // namespace

// Sums the chosen quantities, writes the sums to the window's texts, then colours the money and
// the weight bar. StepQuantity calls it after each change; it returns early for a list without a
// table entry or one whose rows are not sale rows.
void CWndList::UpdateTotals() {
    const TotalsRow* table = nullptr;
    for (const TotalsRow& r : kTotals)
        if (r.list == definitionId) table = &r;
    auto* sale = dynamic_cast<CWndSaleRowList*>(this);
    if (!table || !sale || !manager) return;
    uint64_t price = 0;
    int64_t weight = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        const SaleRow* row = sale->RowAt(i);
        // Skips rows with nothing chosen as well as those whose quantity is unset (-1), which
        // would otherwise lower the weight.
        if (!row || row->quantity <= 0) continue;
        // A row without a price (-1) adds nothing rather than a wrapped-around sum.
        if (row->price > 0) price += static_cast<uint64_t>(row->price) * static_cast<uint64_t>(row->quantity);
        // A stackable good of the NPC shop's sell list is sold as its whole stack.
        const ItemDefine* def = datas::GetItemData(row->itemId);
        // The whole stack affects the weight only. For a stackable item of weight 3 with a count
        // of 50 and a quantity of 1, list 13431 adds 150 while the price still counts one.
        const int32_t pieces = table->stackWeighsWhole && IsStackableType26Or27(def) ? row->count : row->quantity;
        if (def) weight += int64_t{def->weight} * pieces;
    }
    CWndManager& m = *manager;
    CWndBase* window = m.GetWnd(parentHandle);
    // The table says whether the controls live in the list's parent or one level higher. Either
    // lookup may fail, and then no total is written.
    if (window && table->up == 2) window = m.GetWnd(window->parentHandle);
    if (!window) return;
    const WndHandle windowHandle = window->handle;
    // Gives null for id 0 as well as for a control that is not found. The dynamic_casts below pass
    // null through, so each missing control is simply skipped.
    const auto field = [&](int32_t id) { return id ? m.FindChild(windowHandle, id) : nullptr; };
    // Both totals in 64 bits as decimal text.
    if (auto* text = dynamic_cast<CWndStatic*>(field(table->price))) text->SetText(std::to_string(price).c_str());
    if (auto* text = dynamic_cast<CWndStatic*>(field(table->weight))) text->SetText(std::to_string(weight).c_str());
    DebugPrint("stage sale totals %d price %s weight %s\n", int(definitionId), std::to_string(price).c_str(),
               std::to_string(weight).c_str());
    if (auto* money = dynamic_cast<CWndStatic*>(field(table->money))) {
        // The money shown, bound live or set as text.
        const int64_t have = TextNumber(money->ShownText().c_str());
        // The negative case is tested first because the cast would turn it into a huge unsigned
        // amount that covers any price. A price equal to the money is not over.
        const bool over = have < 0 || price > static_cast<uint64_t>(have);
        money->SetFgColor(over ? kOverColour : table->normalColour);
    }
    if (auto* bar = dynamic_cast<CWndProgress*>(field(table->bar))) {
        // Tests the carried value plus the new weight, without changing the bar's value. With a
        // maximum of 1000 and a value of 900, a weight of 100 still fits and 101 turns the bar to
        // the over colour.
        const bool over = static_cast<int64_t>(bar->maximum) < static_cast<int64_t>(bar->value) + weight;
        bar->SetFgColor(over ? kOverColour : table->normalColour);
    }
}

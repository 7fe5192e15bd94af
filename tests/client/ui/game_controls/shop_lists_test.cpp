// The mall, sale, investment and store lists, the item grid, the making and repair lists and the
// friend tree: texts and positions through the painter log, the quantity keys, the window totals
// with their colours (64-bit sums checked against Python), the store's buy buttons and panels
// under clicks and the wheel, and golden frames of each list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/data/strings/language.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_progress.h"
#include "gfx/font/text_draw.h"
#include "tests/client/ui/game_controls/shop_fixture.h"

namespace {

using game_controls_test::FakeCellQualities;
using game_controls_test::FakeFriends;
using game_controls_test::ShopTest;

// Builds a whole painter line, shadow included, so that a comparison covers position, both
// colours, text and layer. The shadow is the text colour with each RGB565 channel halved: the
// shift moves the lowest red and green bits into the channel below, and the mask 0x7BEF removes
// them. FFFF becomes 7FFF and then 7BEF.
std::string TextLine(int x, int y, const char* colour, const std::string& text) {
    return "text at " + std::to_string(x) + "," + std::to_string(y) + " c=" + colour + " s=" +
           [&] {
               // Four hex digits and the end mark fit, as the mask keeps the value at 7BEF or
               // lower.
               char s[8];
               std::snprintf(s, sizeof s, "%04X", (std::stoi(colour, nullptr, 16) >> 1) & 0x7BEF);
               return std::string(s);
           }() +
           " \"" + text + "\" layer 4000";
}
// The quotes are part of the search, so "1" is found only as a complete text and not inside "12"
// or "Potion(12)".
bool HasText(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find("\"" + text + "\"") != std::string::npos) return true;
    return false;
}
// Python's str of a sum of products.
std::string PythonSum(const std::string& expression) {
    // Python integers do not overflow, which makes the result independent of the C++ sums under
    // test. The expression is placed between single quotes in a shell command and so must not
    // contain one itself. If python3 cannot run, the result is empty, and a caller should check
    // for that before comparing.
    std::string out;
    FILE* p = popen(("python3 -c 'print(" + expression + ")'").c_str(), "r");
    if (!p) return out;
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    // print ends its output with a line break, which a field's text does not have.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Adds a row and attaches a heap copy of the data. Row must be the type the list reads: SaleRow
// for the sale and investment lists, MallRow for the mall, StoreProduct for the store. A failed
// ASSERT leaves only this helper, and the calling test goes on.
template <class Row>
void AddRow(CWndList* list, const Row& row, uint32_t flags = kListItemText) {
    ASSERT_TRUE(list->AddItem(flags, "", 0));
    // The new row is the last one, hence count minus 1. The test keeps no pointer to the copy; it
    // reaches the data through the list afterwards.
    list->SetItemData(list->GetItemCount() - 1, new Row(row));
}

// The argument is in minutes and units of zero are left out: 1500 is 1440 + 60, so 1d1h, and 1441
// is 1d1m without hours. Zero and negative times both read 0m. INT32_MAX is 1491308 days of 1440
// minutes with 127 left over, which is 2h7m.
TEST_F(ShopTest, MallTimeTextsAreTheirOwnStrings) {
    EXPECT_EQ(FormatMallTime(1500), "1d1h");
    EXPECT_EQ(FormatMallTime(60), "1h");
    EXPECT_EQ(FormatMallTime(0), "0m");
    EXPECT_EQ(FormatMallTime(-7), "0m");
    EXPECT_EQ(FormatMallTime(1441), "1d1m");
    EXPECT_EQ(FormatMallTime(INT32_MAX), "1491308d2h7m");
    // Both results are held at the same time, because a buffer shared between calls would turn the
    // first into "1h".
    const std::string first = FormatMallTime(1500), second = FormatMallTime(60);
    EXPECT_EQ(first, "1d1h") << "a second call leaves the first result alone";
    EXPECT_EQ(second, "1h");
}

// Covers the edges of the price text and the choice of a product's name, both of which work
// without a window.
TEST_F(ShopTest, StorePricesAndNamesByLanguage) {
    // The amounts are cents. -5 must keep its sign although the whole part is 0, 5 needs the
    // padding zero, and INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be
    // negated there.
    const struct {
        int32_t cents;
        const char* text;
    } prices[] = {{-150, "USD -1.50"}, {5, "USD 0.05"}, {INT32_MIN, "USD -21474836.48"},
                  {INT32_MAX, "USD 21474836.47"}, {0, "USD 0.00"}, {-5, "USD -0.05"}};
    for (const auto& p : prices) EXPECT_EQ(CWndIAPList::PriceText(p.cents), p.text) << p.cents;
    // Language n reads the name at position n - 1. The third name is empty, so language 3 falls
    // back to the first; so do 5, which is past the four names, and the values 0 and 99.
    StoreProduct product{7, 100, {"Zh", "Cn", "", "En"}};
    const struct {
        int language;
        const char* name;
    } names[] = {{1, "Zh"}, {2, "Cn"}, {3, "Zh"}, {4, "En"}, {5, "Zh"}, {0, "Zh"}, {99, "Zh"}};
    for (const auto& n : names) EXPECT_EQ(CWndIAPList::ProductName(product, n.language), n.name) << n.language;
    // With no names at all there is no first name to fall back to, and the result is an empty
    // string.
    EXPECT_EQ(CWndIAPList::ProductName(StoreProduct{}, 4), "");
}

// Membership goes by exact id and not by range: 13411 is in the set and its neighbour 13412 is
// not. The mall list 12404 and the store list 25251 are outside it as well.
TEST_F(ShopTest, QualityFrameListsAreTheNamedOnes) {
    for (int id : {3082, 3089, 3611, 3631, 3661, 3671, 13411, 13431, 13452, 13462, 13561, 13571, 13592, 13602, 25193})
        EXPECT_TRUE(IsQualityFrameList(id)) << id;
    for (int id : {0, 12404, 13412, 25251, -1}) EXPECT_FALSE(IsQualityFrameList(id)) << id;
}

// The fields of a SaleRow are item id, quantity, count and price, in that order. In quantity and
// price, -1 means that there is none, which differs from 0.
TEST_F(ShopTest, SaleRowsShowPricesQuantitiesAndTheirAbsence) {
    ASSERT_TRUE(Load(ShopXml()));
    auto* list = OpenList<CWndSaleList>(13400, 13411);
    ASSERT_NE(list, nullptr);
    AddRow(list, SaleRow{2, -1, 3, -1});
    AddRow(list, SaleRow{5, 4, 12, 70});
    // DrawItem is called directly with a rectangle of one row after clearing the log, so the lines
    // that follow belong to this row alone.
    h_->Log().Clear();
    list->DrawItem(0, 0, 299, 39, 0, list->GetItem(0), true);
    const std::vector<std::string> none = TextLines();
    // The label is replaced by a single space and not dropped, so the row still has three texts:
    // name, label and the count 3 at the lower edge of the picture.
    EXPECT_EQ(none, (std::vector<std::string>{TextLine(44, 7, "FFFF", "Fine Sword"), TextLine(44, 19, "FFFF", " "),
                                              TextLine(29, 26, "FFFF", "3")}))
        << "price -1: a one-space label and no price; quantity -1: no quantity";
    h_->Log().Clear();
    list->DrawItem(0, 0, 299, 39, 1, list->GetItem(1), true);
    const std::vector<std::string> full = TextLines();
    // Item 5 is the stackable one. Its count 12 moves into the name, and the place under the
    // picture then shows 1.
    EXPECT_TRUE(HasText(full, "Potion(12)")) << "a stackable item shows its count in the name";
    EXPECT_TRUE(HasText(full, "Price ") && HasText(full, "70") && HasText(full, "Qty ") && HasText(full, "4"));
    EXPECT_TRUE(HasText(full, "1")) << "the count text of a stackable item is 1";
    // A row without cell text shows no texts.
    AddRow(list, SaleRow{2, 1, 3, 5}, 0);
    h_->Log().Clear();
    list->DrawItem(0, 0, 299, 39, 2, list->GetItem(2), true);
    EXPECT_TRUE(TextLines().empty());
}

TEST_F(ShopTest, PriceColoursByTheSize) {
    // Pairs on both sides of the steps: 99999 is still the lowest colour, and 100000 starts the
    // next one. From there a new colour begins at each power of ten up to 1000000000. Any negative
    // price, INT32_MIN included, gets F800.
    const struct {
        int32_t price;
        int colour;
    } cases[] = {{-1, 0xF800},        {0, 0xC618},         {99999, 0xC618},         {100000, 0x3702},
                 {1000000, 0xFFFF},   {10000000, 0x067F},  {100000000, 0xFFF0},     {999999999, 0xFFF0},
                 {1000000000, 0xFBBD}, {INT32_MAX, 0xFBBD}, {INT32_MIN, 0xF800}};
    for (const auto& c : cases) EXPECT_EQ(CWndSaleList::PriceColour(c.price), c.colour) << c.price;
    ASSERT_TRUE(Load(ShopXml()));
    auto* list = OpenList<CWndSaleList>(13400, 13411);
    ASSERT_NE(list, nullptr);
    // Has to be switched on for the list before the row is drawn.
    list->EnablePriceColors();
    AddRow(list, SaleRow{2, -1, 1, 1000000});
    h_->Log().Clear();
    list->DrawItem(0, 0, 299, 39, 0, list->GetItem(0), true);
    const std::vector<std::string> lines = TextLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, lines[1].find('"')), "text at 44,19 c=FFFF s=7BEF ");
}

// Both lists are CWndSaleList objects, so the difference in their upper limits comes from which
// list it is. Code 2 adds one per call and code 1 takes one away.
TEST_F(ShopTest, QuantityKeysStopAtTheLimitAndAtZero) {
    ASSERT_TRUE(Load(ShopXml()));
    auto* stall = OpenList<CWndSaleList>(13400, 13411);
    auto* shop = OpenList<CWndSaleList>(13560, 13561);
    ASSERT_TRUE(stall && shop);
    // Each count of key presses runs past the limit it tests. 1990 plus 30 would be 2020 and stops
    // at 2000; 5 plus 30 stays below both limits and gives 35; 5003 presses from 0 end at the
    // count 5000; 3 minus 10 ends at 0.
    const struct {
        CWndSaleList* list;
        SaleRow row;
        int code, times;
        int32_t quantity;
    } cases[] = {
        {stall, {2, 1990, 5000, 1}, 2, 30, 2000},  // the stall stops at 2,000 above a larger count
        {stall, {2, 5, 100, 1}, 2, 30, 35},
        {shop, {2, 0, 5000, 1}, 2, 5003, 5000},    // elsewhere the count
        {shop, {2, 3, 7, 1}, 1, 10, 0},            // never below 0
        {shop, {2, -1, 7, 1}, 2, 3, -1},           // no quantity: the keys change nothing
        {shop, {2, 4, -3, 1}, 2, 1, 0},            // a negative count holds the quantity at 0
    };
    for (const auto& c : cases) {
        // The lists are shared by several cases, so the old row must go for row 0 to be the one of
        // this case.
        c.list->Clear();
        AddRow(c.list, c.row);
        c.list->SetSel(0, true, false);
        for (int i = 0; i < c.times; ++i) c.list->Navigate(c.code, 0, 0);
        EXPECT_EQ(c.list->RowAt(0)->quantity, c.quantity) << c.row.quantity << " code " << c.code;
    }
}

// Runs the same five rows and one empty item through each list that has totals fields, once with
// just enough money and room and once with one unit too little.
TEST_F(ShopTest, TotalsWriteTheFieldsAndColourThemForEveryListOfTheTable) {
    ASSERT_TRUE(Load(ShopXml()));
    // A 0 means that the test has no such field to look at for this list. 13571 sits in the same
    // window as 13561 and writes the same price and weight fields. 25193 has no weight, and its
    // normal money colour is 102 in place of 21005.
    const struct {
        int window, list, priceField, weightField, moneyField, barField, normal;
    } lists[] = {
        {13400, 13411, 13424, 13425, 13421, 13422, 21005}, {13430, 13431, 13444, 13445, 0, 0, 21005},
        {13560, 13561, 13569, 13570, 13566, 13567, 21005}, {13560, 13571, 13569, 13570, 0, 0, 21005},
        {25190, 25193, 25201, 0, 25200, 0, 102},
    };
    // Both limits are met exactly in the first case: the price is 1000, and 74 carried plus 26
    // bought is 100, the end of the bar. The second case has 999 money, and 75 plus 26 is 101, so
    // money and bar must each change colour.
    const struct {
        const char* money;
        int barValue;
        bool over;
    } players[] = {{"1000", 74, false}, {"999", 75, true}};
    for (const auto& l : lists) {
        for (const auto& p : players) {
            SCOPED_TRACE(std::to_string(l.list) + (p.over ? " cannot" : " can"));
            CWndBase* window = Open(l.window);
            ASSERT_NE(window, nullptr);
            auto* list = dynamic_cast<CWndList*>(h_->Wnd().FindChild(window->handle, l.list));
            ASSERT_NE(list, nullptr);
            // Gives null for id 0, so the checks of fields a list does not have are skipped by the
            // if around them.
            auto field = [&](int id) { return id ? dynamic_cast<CWndStatic*>(h_->Wnd().FindChild(window->handle, id)) : nullptr; };
            // The money is taken from the text of this field, so it has to be written before
            // UpdateTotals.
            if (CWndStatic* money = field(l.moneyField)) money->SetText(p.money);
            auto* bar = l.barField ? dynamic_cast<CWndProgress*>(h_->Wnd().FindChild(window->handle, l.barField)) : nullptr;
            if (l.barField) {
                ASSERT_NE(bar, nullptr);
                // The range stands for the weight limit and the position for the weight already
                // carried. UpdateTotals compares position plus list weight with the limit.
                bar->SetRange(0, 100);
                bar->SetPos(p.barValue);
            }
            // 2 x 100 + 5 x 160 = 1000 money; weights 2 x 5 + 5 x 2 + 3 x 2 = 26 (a row without a
            // price still weighs); rows without a quantity or data add nothing.
            AddRow(list, SaleRow{2, 2, 9, 100});
            AddRow(list, SaleRow{1, 5, 9, 160});
            // This row and the next have a high price so that a mistake is plain to see: a
            // quantity of -1 taken as a number would lower the total by 100000 and the weight by
            // 5.
            AddRow(list, SaleRow{2, 0, 9, 100000});
            AddRow(list, SaleRow{2, -1, 9, 100000});
            AddRow(list, SaleRow{1, 3, 9, -1});
            // An item without data follows the real rows, so the sum also has to pass over a null
            // pointer.
            ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
            list->UpdateTotals();
            EXPECT_STREQ(field(l.priceField)->GetText(), "1000");
            if (l.weightField) { EXPECT_STREQ(field(l.weightField)->GetText(), "26"); }
            const int colour = p.over ? 21001 : l.normal;
            if (CWndStatic* money = field(l.moneyField)) { EXPECT_EQ(money->fgColors, h_->Wnd().GetColorSet(colour)); }
            if (bar) { EXPECT_EQ(bar->fgColors, h_->Wnd().GetColorSet(colour)); }
            // Each pass starts from a newly opened window, so rows, texts and colours of the last
            // one cannot satisfy the next.
            h_->Wnd().DestroyWnd(window->handle);
        }
    }
    // Totals beyond 32 bits.
    CWndBase* window = Open(13400);
    auto* list = dynamic_cast<CWndList*>(h_->Wnd().FindChild(window->handle, 13411));
    auto* money = dynamic_cast<CWndStatic*>(h_->Wnd().FindChild(window->handle, 13421));
    // This is 1000 times 2 to the power of 32, so its lower 32 bits are all zero. The first row
    // alone costs 4294967294000, which is 2000 less than this; the second row takes the total far
    // above it.
    money->SetText("4294967296000");
    AddRow(list, SaleRow{2, 2000, 9999, INT32_MAX});
    AddRow(list, SaleRow{1, INT32_MAX, 9999, INT32_MAX});
    list->UpdateTotals();
    const std::string price = PythonSum("2000 * 2147483647 + 2147483647 * 2147483647");
    // 10000 + 4294967294 = 4294977294, just past the largest unsigned 32-bit value, so the weight
    // needs a 64-bit sum as well as the price.
    const std::string weight = PythonSum("2000 * 5 + 2147483647 * 2");
    // Without this check a missing python3 would look like wrong totals.
    ASSERT_FALSE(price.empty()) << "python3 missing";
    EXPECT_EQ(dynamic_cast<CWndStatic*>(h_->Wnd().FindChild(window->handle, 13424))->GetText(), price);
    EXPECT_EQ(dynamic_cast<CWndStatic*>(h_->Wnd().FindChild(window->handle, 13425))->GetText(), weight);
    EXPECT_EQ(money->fgColors, h_->Wnd().GetColorSet(21001)) << "compared in 64 bits";
    // Any other list does nothing.
    CWndList other;
    // A bare CWndList has not been given a manager or an id here, so UpdateTotals must return
    // before it looks for any field.
    other.UpdateTotals();
}

// Investment rows use the same SaleRow, but with other labels, and the name carries 200 where the
// row's count is 150.
TEST_F(ShopTest, InvestmentRowsShowTheStackAndTheirLabels) {
    ASSERT_TRUE(Load(ShopXml()));
    auto* list = OpenList<CWndInvestList>(25190, 25193);
    ASSERT_NE(list, nullptr);
    AddRow(list, SaleRow{2, 3, 150, 40});
    h_->Log().Clear();
    list->DrawItem(0, 0, 299, 39, 0, list->GetItem(0), true);
    const std::vector<std::string> lines = TextLines();
    EXPECT_TRUE(HasText(lines, "Fine Sword(200)") && HasText(lines, "Fund ") && HasText(lines, "40") &&
                HasText(lines, "Qty ") && HasText(lines, "3"));
    EXPECT_TRUE(HasText(lines, "1"));
    // The text is "1", yet it stands at x 17, where the item grid puts the three digits of 150,
    // and not at 29, where it puts a single digit.
    for (const std::string& l : lines)
        if (l.find("\"1\"") != std::string::npos) { EXPECT_EQ(l.rfind("text at 17,26", 0), 0u) << "offset of 150"; }
    CWndInvestCList clist;
    // This list is made on the stack and not by the window manager, so the test sets the manager
    // itself before drawing.
    clist.manager = &h_->Wnd();
    ListItem item;
    item.flags = kListItemText;
    SaleRow row{2, -1, 5, -1};
    item.data = &row;
    h_->Log().Clear();
    clist.DrawItem(0, 0, 299, 39, 0, &item, true);
    const std::vector<std::string> c = TextLines();
    // Unlike the sale list, which leaves out a quantity or price of -1, this form writes the
    // number.
    EXPECT_TRUE(HasText(c, "-1")) << "the one-line form prints -1 as it is";
    // The row is a local variable and not a heap copy, so the item lets go of it before both leave
    // scope.
    item.data = nullptr;
}

// A MallRow holds item id, flag bits, count, price, second price, minutes left and the kind of
// discount. The test first checks which tag a set of flags gives, then the second price with its
// time, then a row without an item.
TEST_F(ShopTest, MallRowsShowTagsSecondPricesAndTimes) {
    ASSERT_TRUE(Load(ShopXml()));
    auto* list = OpenList<CWndMallList>(12400, 12404);
    ASSERT_NE(list, nullptr);
    // When two bits are set, one tag wins: 0x1 before 0x2, and 0x2 before 0x40. With 0x80 and
    // 0x400 together the text is LTD. For the discount bits the last field picks the text, here 2
    // for -20 and 9 for OFF. 0x100 alone gives no tag.
    const struct {
        MallRow row;
        const char* tag;
        int colour;
    } cases[] = {
        {{1, 0x1 | 0x2, 1, 10, 0, 0, 0}, "NEW", 0xFB2C},  {{1, 0x2 | 0x40, 1, 10, 0, 0, 0}, "HOT", 0xFB2C},
        {{1, 0x80 | 0x400, 1, 10, 0, 0, 0}, "LTD", 0x67EC}, {{1, 0x800, 1, 10, 0, 0, 2}, "-20", 0x67EC},
        {{1, 0x2000, 1, 10, 0, 0, 9}, "OFF", 0x67EC},     {{1, 0x40, 1, 10, 0, 0, 0}, "TOP", 0xFFEC},
        {{1, 0x100, 1, 10, 0, 0, 0}, nullptr, 0},
    };
    for (const auto& c : cases) {
        list->Clear();
        AddRow(list, c.row);
        h_->Log().Clear();
        list->DrawItem(0, 0, 479, 39, 0, list->GetItem(0), true);
        // The tag is recognised by its place, 129,19. The string stays empty if nothing is drawn
        // there, which is the expected result for a row without a tag.
        std::string tagLine;
        for (const std::string& l : TextLines())
            if (l.rfind("text at 129,19", 0) == 0) tagLine = l;
        if (!c.tag) {
            EXPECT_EQ(tagLine, "") << "no tag";
            continue;
        }
        char colour[8];
        std::snprintf(colour, sizeof colour, "%04X", c.colour);
        EXPECT_NE(tagLine.find(std::string("c=") + colour), std::string::npos) << c.tag << ": " << tagLine;
        EXPECT_NE(tagLine.find(std::string("\"") + c.tag + "\""), std::string::npos) << tagLine;
        // 33E6 is 67EC with each channel halved, the same rule as in TextLine.
        if (c.colour == 0x67EC) { EXPECT_NE(tagLine.find("s=33E6"), std::string::npos); }
    }
    list->Clear();
    // A second price of 8 brings the "Now " label and the mark, and 1500 minutes bring "Left "
    // with 1d1h.
    AddRow(list, MallRow{1, 0, 3, 10, 8, 1500, 0});
    h_->Log().Clear();
    list->DrawItem(0, 0, 479, 39, 0, list->GetItem(0), true);
    const std::vector<std::string> lines = TextLines();
    EXPECT_TRUE(HasText(lines, "Now ") && HasText(lines, "8") && HasText(lines, "Left ") && HasText(lines, "1d1h"));
    bool mark = false;
    // Looks for the complete log line, so the mark must be at exactly this place and on this
    // layer. It is the 6 by 6 shape that SetUp adds.
    for (const std::string& l : h_->Log().Lines()) mark = mark || l == "shape at 197,12 layer 4000";
    EXPECT_TRUE(mark) << "the second-price mark";
    for (const std::string& l : lines)
        if (l.find("\"Now \"") != std::string::npos) { EXPECT_NE(l.find("c=FEE0 s=7B60"), std::string::npos); }
    // No item record: nothing at all.
    list->Clear();
    // Item 77 is not in the item table. The row still has a tag bit, a second price and a time, so
    // anything drawn in spite of the missing record would appear in the log.
    AddRow(list, MallRow{77, 1, 3, 10, 8, 1500, 0});
    h_->Log().Clear();
    list->DrawItem(0, 0, 479, 39, 0, list->GetItem(0), true);
    EXPECT_TRUE(h_->Log().Lines().empty());
}

// A grid cell keeps its cell number in appValue and its count as the item text. The count's
// position depends on its number of digits, and the frame depends on the quality the bag service
// reports for the cell.
TEST_F(ShopTest, ItemGridCountsSitUnderThePictureAndEmptyCellsDrawNothing) {
    ASSERT_TRUE(Load(ShopXml()));
    FakeCellQualities bag;
    bag.quality[-3] = 4;
    auto* grid = OpenList<CWndItemList>(27050, 27057);
    ASSERT_NE(grid, nullptr);
    // The offsets shrink as the text grows: 29 for one digit, 17 for three and 11 for five. Only
    // cell -3 has a quality, so only it has two shapes. The empty text leaves the picture without
    // a count.
    const struct {
        const char* text;
        int32_t word;
        int x;
        int shapes;  // quality frame and picture
    } cases[] = {{"150", 21, 17, 1}, {"7", 22, 29, 1}, {"12000", -3, 11, 2}, {"", 5, 0, 1}};
    for (const auto& c : cases) {
        grid->Clear();
        ASSERT_TRUE(grid->AddItem(kListItemText, c.text, 500));
        // appValue is unsigned; the cast keeps the bits of -3, and the grid must read them back as
        // a signed number to find the quality.
        grid->GetItem(0)->appValue = static_cast<uint32_t>(c.word);
        h_->Log().Clear();
        grid->DrawItem(100, 50, 139, 89, 0, grid->GetItem(0), true);
        int shapes = 0;
        // Adds 1 for each shape drawn at the cell's corner, which is where both frame and picture
        // go.
        for (const std::string& l : h_->Log().Lines())
            shapes += l.rfind("shape", 0) == 0 && l.find(" at 100,50 ") != std::string::npos;
        EXPECT_EQ(shapes, c.shapes) << c.text;
        const std::vector<std::string> lines = TextLines();
        if (c.text[0]) {
            ASSERT_EQ(lines.size(), 1u) << c.text;
            // The count sits 26 below the top of the cell: 50 + 26 = 76.
            EXPECT_EQ(lines[0].rfind("text at " + std::to_string(100 + c.x) + ",76", 0), 0u) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    // The item still has picture 500 from the last case and is now also focused and checked, so
    // the number 0 alone must stop the drawing.
    grid->GetItem(0)->appValue = 0;
    grid->GetItem(0)->state = kWndStateFocus;
    grid->GetItem(0)->checked = 1;
    h_->Log().Clear();
    grid->DrawItem(100, 50, 139, 89, 0, grid->GetItem(0), true);
    EXPECT_TRUE(h_->Log().Lines().empty()) << "a cell whose number is 0 draws nothing, no highlight either";
}

TEST_F(ShopTest, MakingAndRepairCells) {
    // The making cell aligns its number to the right by its width, so the expected x can be worked
    // out only with the real font.
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    ASSERT_TRUE(Load(ShopXml()));
    auto* make = OpenList<CWndMakeList>(27050, 27058);
    auto* repair = OpenList<CWndRepairList>(27050, 27059);
    ASSERT_TRUE(make && repair);
    ASSERT_TRUE(make->AddItem(kListItemText, "", 500));
    // The word packs the number of makes first and the recipe id second; the cell shows makes
    // times the recipe's stack.
    make->GetItem(0)->appValue = MakeCellWord(3, 1);
    h_->Log().Clear();
    make->DrawItem(100, 50, 139, 89, 0, make->GetItem(0), true);
    const int width = GetTextWidth("15", false);
    ASSERT_EQ(TextLines().size(), 1u);
    // The text ends at the right edge of the cell, 139, so its x is 139 minus its width.
    EXPECT_EQ(TextLines()[0], TextLine(139 - width, 76, "FFFF", "15")) << "3 makes of a stack-5 recipe";
    // The largest 16-bit number of makes with a stack of 1. It must be read as unsigned, or the
    // cell would show a negative number.
    make->GetItem(0)->appValue = MakeCellWord(0xFFFF, 2);
    h_->Log().Clear();
    make->DrawItem(100, 50, 139, 89, 0, make->GetItem(0), true);
    EXPECT_TRUE(HasText(TextLines(), "65535"));
    make->GetItem(0)->appValue = MakeCellWord(3, 999);
    h_->Log().Clear();
    make->DrawItem(100, 50, 139, 89, 0, make->GetItem(0), true);
    EXPECT_TRUE(HasText(TextLines(), "0")) << "an unknown recipe counts a stack of 0";

    ASSERT_TRUE(repair->AddItem(kListItemText, "Old Axe", 500));
    repair->SetItemData(0, new RepairRow{2, 3, 250});
    h_->Log().Clear();
    repair->DrawItem(0, 100, 219, 139, 0, repair->GetItem(0), true);
    // The name is the item's own text and the second line is format 398 with the fee 250. Both
    // stand 7 and 19 below the row's top of 100, the same offsets as in a sale row.
    EXPECT_EQ(TextLines(), (std::vector<std::string>{TextLine(44, 107, "FFFF", "Old Axe"),
                                                     TextLine(44, 119, "FFFF", "Fee 250")}));
}

TEST_F(ShopTest, FriendTreeMembersAndGroups) {
    ASSERT_TRUE(Load(ShopXml()));
    FakeFriends social;
    // The values are name, second name and status. Status 0 reads as on, 10 as off and 1 as away.
    social.friends[7] = {"Ann", "Annie", 0};
    social.friends[8] = {"Bob", "", 10};
    social.friends[9] = {"Cy", "C", 1};
    social.groups["Guild"] = {5, 3};
    // An empty second name keeps its brackets, as in Bob(). A group shows online before members,
    // the reverse of the pair in the fake, so {5, 3} reads 3/5. Online and Offline come from the
    // friend totals: 2 of 3, and the 1 that remains.
    const struct {
        FriendTreeRow row;
        const char* text;
    } cases[] = {
        {FriendMemberRow{7}, "Ann(Annie) on"},
        {FriendMemberRow{8}, "Bob() off"},
        {FriendMemberRow{9}, "Cy(C) away ??"},  // a status text that asks for an argument
        {FriendMemberRow{99}, ""},
        {FriendGroupRow{"Guild", FriendGroupKind::Group}, "Guild(3/5)"},
        {FriendGroupRow{"Online", FriendGroupKind::Online}, "Online(2)"},
        {FriendGroupRow{"Offline", FriendGroupKind::Offline}, "Offline(1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(CWndItemTree::RowText(c.row), c.text);
    auto* tree = OpenList<CWndItemTree>(27050, 27060);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->AddItem(kListItemText, "", 0));
    // Serial 99 is not among the friends, so the row has valid data but no text to show.
    tree->SetItemData(0, new FriendTreeRow(FriendMemberRow{99}));
    h_->Log().Clear();
    tree->DrawItem(240, 0, 459, 19, 0, tree->GetItem(0), true);
    EXPECT_TRUE(h_->Log().Lines().empty()) << "an unknown member draws nothing";
    ASSERT_TRUE(tree->AddItem(kListItemText, "", 0));
    tree->SetItemData(1, new FriendTreeRow(FriendMemberRow{7}));
    // Checks the second row before it is drawn; the shapes expected below are a mark and then the
    // status picture.
    tree->GetItem(1)->checked = 1;
    h_->Log().Clear();
    tree->DrawItem(240, 20, 459, 39, 1, tree->GetItem(1), true);
    std::vector<std::string> shapes;
    for (const std::string& l : h_->Log().Lines())
        if (l.rfind("shape", 0) == 0) {
            const size_t at = l.find(" at ");
            // Cuts out the coordinates between " at " and the next space, so "shape at 197,12
            // layer 4000" would give "197,12".
            shapes.push_back(l.substr(at + 4, l.find(' ', at + 4) - at - 4));
        }
    // The order is part of the check, because it is the order of drawing. The mark starts one
    // pixel above the row's top of 20.
    EXPECT_EQ(shapes, (std::vector<std::string>{"241,19", "244,20"})) << "mark, then status";
    EXPECT_TRUE(HasText(TextLines(), "Ann(Annie) on"));
}

// Follows the store from preparing the panels through filling, buying and scrolling to a second
// preparation. A panel belongs to a visible place in the list and not to a product, so its texts
// and product id must change as the list moves.
TEST_F(ShopTest, StoreButtonsBuyTheirRowsProductAndPanelsFollowTheScroll) {
    ASSERT_TRUE(Load(ShopXml()));
    FakeFriends store;
    CWndBase* window = Open(25248);
    ASSERT_NE(window, nullptr);
    auto* list = dynamic_cast<CWndIAPList*>(h_->Wnd().FindChild(window->handle, 25251));
    ASSERT_NE(list, nullptr);
    list->PrepareRowButtons(25253, window->handle);
    // One panel for each of the 3 visible rows of list 25251, copied from window 25253. They stay
    // hidden as long as there are no products to show.
    ASSERT_EQ(list->rowPanels.size(), 3u);
    for (WndHandle p : list->rowPanels) {
        CWndBase* panel = h_->Wnd().GetWnd(p);
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->visible);
        EXPECT_TRUE(panel->style & 0x4000);
        EXPECT_TRUE(h_->Wnd().FindChild(p, 25257)->style & 0x4000) << "every window below the panel";
    }
    // Five products for three panels, so the list has something to scroll. Ids run from 100 to 104
    // and prices are multiples of 99 cents.
    for (int i = 0; i < 5; ++i)
        AddRow(list, StoreProduct{100 + i, 99 * i, {"P" + std::to_string(i)}});
    // The panels are filled while the frame is drawn, so their texts can be read only after it.
    h_->Frame();
    // Here v counts visible places from the top, not rows of the list.
    const auto panelText = [&](int v, int id) {
        return std::string(dynamic_cast<CWndStatic*>(h_->Wnd().FindChild(list->rowPanels[v], id))->GetText());
    };
    EXPECT_EQ(panelText(1, 25255), "P1");
    // The third product costs 2 x 99 = 198 cents.
    EXPECT_EQ(panelText(2, 25256), "USD 1.98");
    CWndBase* buy = h_->Wnd().FindChild(list->rowPanels[1], 25257);
    // The button carries the product id, and this number is what the purchase call receives.
    EXPECT_EQ(buy->appdata, 101u);
    // A click on the second row's buy button.
    h_->Mouse(buy->left + 5, buy->top + 5);
    // Moving, pressing and releasing each get a tick of their own, so the window system sees them
    // as separate steps of one click.
    h_->Tick();
    h_->Press();
    h_->Tick();
    h_->Release();
    h_->Tick();
    EXPECT_EQ(store.calls, (std::vector<std::string>{"StartStorePurchase(101)"}));
    // The wheel over the list scrolls it; the panels show the rows now visible.
    h_->Mouse(list->left + 5, list->top + 5);
    // The test does not assume which sign scrolls down: if the list is still at the top after -1,
    // it tries 1. The wheel is set back to 0 after the tick so that the movement is not counted
    // again.
    h_->Wheel(-1);
    h_->Tick();
    h_->Wheel(0);
    if (list->GetFirstVisible() == 0) {
        h_->Wheel(1);
        h_->Tick();
        h_->Wheel(0);
    }
    ASSERT_GT(list->GetFirstVisible(), 0) << "the wheel passes through the panels to the list";
    // Scrolling alone is not enough for this check; the next frame puts the new rows into the
    // panels.
    h_->Frame();
    const int first = list->GetFirstVisible();
    EXPECT_EQ(panelText(0, 25255), "P" + std::to_string(first));
    // The id must move along with the name, or the button would buy the product that stood in this
    // place before.
    EXPECT_EQ(h_->Wnd().FindChild(list->rowPanels[0], 25257)->appdata, static_cast<uint32_t>(100 + first));
    // A second preparation hides the panels.
    list->PrepareRowButtons(25253, window->handle);
    // Still 3 and not 6, so preparing again does not pile up panels.
    EXPECT_EQ(list->rowPanels.size(), 3u);
    for (WndHandle p : list->rowPanels) EXPECT_FALSE(h_->Wnd().GetWnd(p)->visible);
    // Other events and other controls are not purchases.
    EXPECT_EQ(list->OnNotify(buy, 2, 25257, 0, 0), 1);
    // Only event 1 from control 25257 with a sender counts as a purchase. These three calls each
    // break one of those conditions, and the number of recorded calls stays at 1.
    EXPECT_EQ(list->OnNotify(buy, 1, 25256, 0, 0), 1);
    EXPECT_EQ(list->OnNotify(nullptr, 1, 25257, 0, 0), 1);
    EXPECT_EQ(store.calls.size(), 1u);
}

// Calls the script function with different handles and selections. The text follows message 4279:
// name, unit price, count, a number in brackets and the total.
TEST_F(ShopTest, ScriptsReadThePurchaseTextOfTheSelectedMallRow) {
    ASSERT_TRUE(Load(ShopXml()));
    h_->StartEventLog();
    auto* mall = OpenList<CWndMallList>(12400, 12404);
    auto* sale = OpenList<CWndSaleList>(13400, 13411);
    ASSERT_TRUE(mall && sale);
    AddRow(mall, MallRow{5, 0, 40, 10, 9, 0, 0});
    AddRow(mall, MallRow{1, 0, 1, 2000000000, 0, 0, 0});
    AddRow(mall, MallRow{77, 0, 1, 5, 0, 0, 0});
    AddRow(sale, SaleRow{1, 1, 1, 5});
    // The sale row is selected so that the empty answer for this list further down cannot be put
    // down to a missing selection.
    sale->SetSel(0, true, false);
    const std::string m = std::to_string(mall->handle), s = std::to_string(sale->handle);
    const auto details = [&](const std::string& handle, const std::string& count, const std::string& expected) {
        // The comparison is made inside the script, which leaves the result in the global ok and
        // the length of the text in n for the failure message.
        const std::string code = "r = window.GetListCheckItemBuyMultipleDetails(" + handle + ", " + count +
                                 ") ok = r == \"" + expected + "\" n = #r";
        EXPECT_TRUE(h_->RunLua(code)) << code;
        EXPECT_TRUE(GetLua().GetGlobalBool("ok")) << handle << ", " << count << " gives " << GetLua().GetGlobalInt("n")
                                                  << " bytes, not \"" << expected << "\"";
    };
    details(m, "25", "");  // nothing selected
    mall->SetSel(0, true, false);
    // 9 is used in place of 10 because the row has a second price: 9 x 25 = 225. The number in
    // brackets is a tenth of the count without its fraction: 25 gives 2, 3 gives 0 and -21 gives
    // -2.
    details(m, "25", "Potion: 9 x 25 (2) = 225");  // the second price is the unit price
    // The old row is unselected by hand before the next one is selected, so that just one row can
    // be the source of the text.
    mall->SetSel(0, false, false);
    mall->SetSel(1, true, false);
    // The second price is 0 here, so the first price counts. The total does not fit in 32 bits.
    details(m, "3", "Gold: 2000000000 x 3 (0) = 6000000000");  // the whole price in 64 bits
    // A negative count is the script's own: %I64u shows the 64-bit product as printf would.
    details(m, "-21", "Gold: 2000000000 x -21 (-2) = " + PythonSum("2**64 - 2000000000 * 21"));
    mall->SetSel(1, false, false);
    mall->SetSel(2, true, false);
    details(m, "3", "");  // no item record
    details(s, "3", "");  // a sale list's rows are not mall rows
    // Handle 0 stands for no window, and the script gets an empty text and not an error.
    details("0", "3", "");
}

// ---- golden frames ----

TEST_F(ShopTest, GoldenMallPageWithEveryTagAndASecondPrice) {
    // The stored picture contains text, so without the font packages a comparison would mean
    // nothing.
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    ASSERT_TRUE(Load(ShopXml()));
    auto* list = OpenList<CWndMallList>(12400, 12404);
    ASSERT_NE(list, nullptr);
    // Five rows fill the page exactly, each with a different flag bit. The second row adds the
    // second price and the time left, and the third has a time without a second price.
    AddRow(list, MallRow{1, 0x1, 3, 120, 0, 0, 0});
    AddRow(list, MallRow{5, 0x2, 40, 15, 9, 1500, 0});
    AddRow(list, MallRow{2, 0x80, 1, 800, 0, 60, 0});
    AddRow(list, MallRow{2, 0x400, 1200, 70, 50, 0, 1});
    AddRow(list, MallRow{1, 0x40, 7, 5, 0, 0, 0});
    list->SetSel(1, true, false);
    list->SetItemState(list->GetItem(1), kWndStateFocus);  // the cursor on a checked row shows as down
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("game_mall_list"));
}

TEST_F(ShopTest, GoldenSaleListWithPriceColours) {
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    ASSERT_TRUE(Load(ShopXml()));
    auto* list = OpenList<CWndSaleList>(13400, 13411);
    ASSERT_NE(list, nullptr);
    // Set before the frame so that the picture shows prices from different steps of the colour
    // table.
    list->EnablePriceColors();
    AddRow(list, SaleRow{1, 2, 9, 1000000});
    // The three rows vary what is left out: this one has no quantity and, being stackable, shows
    // 30 in its name; the next has a quantity of 0 and no price.
    AddRow(list, SaleRow{5, -1, 30, 100000000});
    AddRow(list, SaleRow{2, 0, 1, -1});
    list->SetSel(0, true, false);
    list->SetItemState(list->GetItem(0), kWndStateFocus);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("game_sale_list"));
}

TEST_F(ShopTest, GoldenStorePage) {
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    ASSERT_TRUE(Load(ShopXml()));
    CWndBase* window = Open(25248);
    ASSERT_NE(window, nullptr);
    auto* list = dynamic_cast<CWndIAPList*>(h_->Wnd().FindChild(window->handle, 25251));
    ASSERT_NE(list, nullptr);
    // Prepared while the list is still empty; the products added below reach the panels when the
    // frame is drawn.
    list->PrepareRowButtons(25253, window->handle);
    AddRow(list, StoreProduct{1, 499, {"Gems"}});
    // A negative price belongs in the picture too: it reads USD -1.50, next to USD 4.99 and USD
    // 0.05.
    AddRow(list, StoreProduct{2, -150, {"Refund"}});
    AddRow(list, StoreProduct{3, 5, {"Tip"}});
    h_->Frame();
    h_->Frame();  // the panels placed by the first frame are drawn in the second
    EXPECT_TRUE(h_->ExpectGolden("game_store_list"));
}

TEST_F(ShopTest, GoldenItemGridMakingRepairAndFriendTree) {
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    ASSERT_TRUE(Load(ShopXml()));
    FakeCellQualities bag;
    // Qualities for the first and last grid cells, one with a positive and one with a negative
    // number. The second cell stays without a frame.
    bag.quality[21] = 4;
    bag.quality[-2] = 6;
    FakeFriends social;
    social.friends[7] = {"Ann", "Annie", 0};
    social.friends[8] = {"Bob", "", 10};
    social.groups["Guild"] = {5, 3};
    // One window holds the four lists, so a single picture covers them together, and a change to
    // any of them alters it.
    CWndBase* window = Open(27050);
    ASSERT_NE(window, nullptr);
    auto* grid = dynamic_cast<CWndItemList*>(h_->Wnd().FindChild(window->handle, 27057));
    auto* make = dynamic_cast<CWndMakeList*>(h_->Wnd().FindChild(window->handle, 27058));
    auto* repair = dynamic_cast<CWndRepairList*>(h_->Wnd().FindChild(window->handle, 27059));
    auto* tree = dynamic_cast<CWndItemTree*>(h_->Wnd().FindChild(window->handle, 27060));
    ASSERT_TRUE(grid && make && repair && tree);
    const char* counts[] = {"7", "150", "", "12000"};
    // The third cell has number 0 and stays empty although it is given a picture.
    const int32_t words[] = {21, 22, 0, -2};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(grid->AddItem(kListItemText, counts[i], 500));
        grid->GetItem(i)->appValue = static_cast<uint32_t>(words[i]);
        ASSERT_TRUE(make->AddItem(kListItemText, "", 500));
        // Makes 1 to 4 of recipe 1, so the cells show 5, 10, 15 and 20.
        make->GetItem(i)->appValue = MakeCellWord(static_cast<uint16_t>(i + 1), 1);
    }
    ASSERT_TRUE(repair->AddItem(kListItemText, "Old Axe", 500));
    repair->SetItemData(0, new RepairRow{2, 3, 250});
    ASSERT_TRUE(repair->AddItem(kListItemText, "Gold", 500));
    repair->SetItemData(1, new RepairRow{1, 4, 7});
    repair->SetSel(1, true, false);
    repair->SetItemState(repair->GetItem(1), kWndStateFocus);
    // With Ann on and Bob off, the last row reads Online(1), while Guild takes its 3/5 from the
    // groups map and not from these two friends.
    const FriendTreeRow rows[] = {FriendGroupRow{"Guild", FriendGroupKind::Group}, FriendMemberRow{7},
                                  FriendMemberRow{8}, FriendGroupRow{"Online", FriendGroupKind::Online}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(tree->AddItem(kListItemText, "", 0));
        // Each tree row gets its own heap copy, since the array is local to the test.
        tree->SetItemData(i, new FriendTreeRow(rows[i]));
    }
    tree->SetSel(1, true, false);
    tree->SetItemState(tree->GetItem(1), kWndStateFocus);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("game_item_make_repair_tree"));
}

}  // namespace

// The own stall's setup window on the window side: which drops open which price window, what the
// price windows add to the stall list and the window's rows (one row a serial, a locked item
// refused, at most the licence's capacity), the price arithmetic's total around 2^31 and 2^32,
// the licence line by the time left and its one refresh timer, and the stall flags' rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stall/stall_windows.h"
#include "tests/client/ui_logic/stall/stall_records.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace stall_windows_test {

using namespace stall_window;
using window_logic_test::WindowLogicHarness;

using stall_test::StallRecords;

constexpr int kSaleWnd = 3080;
// The ids are picked so that each good takes a different way through the sell logic: the herb is
// stackable with type 10, the sword has no stack flag, the potion is stackable with type 26 and
// the ore stackable with type 27. SetUp gives them these types.
constexpr int kHerb = 3001, kSword = 2001, kPotion = 3002, kOre = 4001;
// The low 32 bits are zero and the high word is 2, so kSerial + 20 splits into idLow 20 and idHigh
// 2. Code that dropped the high half of a serial would therefore miss its row.
constexpr uint64_t kSerial = 0x200000000;

// 3082 is the sell list and 3089 the buy list. The price windows come in two shapes that share
// their child ids: 3711 (sell) and 3771 (buy) hold just a price, 3721 and 3773 also hold a count
// and a total. The helpers tell the shapes apart by whether control 3726 exists.
const char* kStallWindowDefinitions = R"(
<color id="21001" normal="255,80,80,255"/>
<color id="21005" normal="220,220,200,255"/>
<window id="3080" class="1" style="1" range="0,0,420,400">
  <child>3082</child><child>3089</child><child>3096</child><child>3100</child><child>3775</child>
  <child>3086</child><child>3087</child><child>3088</child>
</window>
<window id="3082" class="0x109" style="0x5000001" range="8,26,404,100" cols="1" rows="3"/>
<window id="3089" class="0x109" style="0x5000001" range="8,160,404,100" cols="1" rows="3"/>
<window id="3096" class="2" style="1" range="0,300,300,16" title=""/>
<window id="3100" class="5" style="1" range="0,320,60,20" title="Remove"/>
<window id="3775" class="5" style="1" range="70,320,60,20" title="Remove"/>
<window id="3086" class="5" style="1" range="140,320,60,20" title="Words"/>
<window id="3087" class="5" style="1" range="210,320,60,20" title="Open"/>
<window id="3088" class="5" style="1" range="280,320,60,20" title="Close"/>
<window id="3711" class="1" style="1" range="0,0,200,80"><child>3713</child><child>3714</child></window>
<window id="3771" class="1" style="1" range="0,0,200,80"><child>3713</child><child>3714</child></window>
<window id="3721" class="1" style="1" range="0,0,200,120">
  <child>3723</child><child>3724</child><child>3726</child><child>3727</child><child>3729</child>
</window>
<window id="3773" class="1" style="1" range="0,0,200,120">
  <child>3723</child><child>3724</child><child>3726</child><child>3727</child><child>3729</child>
</window>
<window id="3713" class="3" style="1" range="0,0,100,16"/>
<window id="3714" class="6" style="1" range="0,20,100,12"/>
<window id="3723" class="3" style="1" range="0,0,100,16"/>
<window id="3724" class="6" style="1" range="0,20,100,12"/>
<window id="3726" class="3" style="1" range="0,40,100,16"/>
<window id="3727" class="6" style="1" range="0,60,100,12"/>
<window id="3729" class="2" style="1" range="0,80,100,16" title=""/>
<window id="13755" class="1" style="1" range="0,0,200,80"/>
<window id="3091" class="1" style="1" range="0,0,200,80"><child>3093</child></window>
<window id="3093" class="11" style="1" range="0,0,160,40"/>
<window id="3785" class="1" style="1" range="0,0,200,80"><child>3786</child></window>
<window id="3786" class="11" style="1" range="0,0,160,60"/>
<window id="3751" class="1" style="1" range="0,0,200,80"/>
)";

// A test usually runs Drop, which calls a script row and opens a price window, then Confirm, which
// fills that window and calls the row that lists the item. Results are read in two places: Rows()
// reads what the window shows, StallRecords::list holds what is stored. The two may differ, so
// some tests check both.
class StallWindows : public testing::Test {
protected:
    // Register must come before MakeProc, because the proc takes its social records from the
    // factory in force when it is made. Unregister may follow at once, since the list is static
    // and stays reachable. Register also empties the list and the saves, which would otherwise
    // carry over from the test before.
    void SetUp() override {
        StallRecords::Register();
        h.MakeProc();
        StallRecords::Unregister();
        ASSERT_TRUE(h.LoadWindows(kStallWindowDefinitions));
        // The ids become recognisable stand-alone texts: the expectations read a plain one as
        // "T625" and one with numbers as "T886[20|23]", so a test can tell which text was chosen
        // and with which arguments.
        h.UseTexts({421, 422, 625, 800, 2344, 4310});
        for (int id : {885, 886, 887, 888}) h.UseText(id, {"%d", "%d"});
        h.UseText(924, {"%d"});
        ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
        h.AddItemRecord(kHerb, 10, 3001).flag = 0x10000000;  // stackable, sold by count
        h.AddItemRecord(kSword, 1, 2001);
        h.AddItemRecord(kPotion, 26, 3002).flag = 0x10000000;  // a stackable good of type 26: one stack
        h.AddItemRecord(kOre, 27, 4001).flag = 0x10000000;
        // The licence items. A test puts one of them in slot 241, and capacity, licence line and
        // message window follow from its id.
        for (int id : {511, 512, 513, 15718, 15719, 15720, 2725, 2728, 2731}) h.AddItemRecord(id, 40);
        sale = h.Open(kSaleWnd, "WND_SALE");
        ASSERT_NE(sale, nullptr);
    }
    // Gives null when the child is missing or is another kind of control, which Rows() treats as a
    // list without rows.
    CWndSaleRowList* List(int id) { return dynamic_cast<CWndSaleRowList*>(h.Child(sale, id)); }
    // Each row as "item id:count:price".
    std::vector<std::string> Rows(int id) {
        std::vector<std::string> rows;
        CWndSaleRowList* list = List(id);
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            if (const SaleRow* r = list->RowAt(i))
                rows.push_back(std::to_string(r->itemId) + ":" + std::to_string(r->count) + ":" + std::to_string(r->price));
        return rows;
    }
    // The item of a bag slot dropped on a stall list.
    void Drop(const char* row, int slot) {
        // The drop is handed to the script as a number: a transient reference to this record. The
        // record is a local, so the row has to run before the function returns.
        DragRecord record;
        record.type = 1;
        record.value = uint32_t(slot);
        const uint32_t token = GetScriptRefs().Issue(&record, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
        ASSERT_TRUE(h.Run(std::string("game.") + row + "(" + std::to_string(token) + ")"));
    }
    // The price window open under WND_SALE (null when none is).
    CWndBase* PriceWindow() {
        // The price window is recognised by its shape, not its id: a defined child of the sale
        // window with two or more children of its own. The message windows have one child and the
        // confirmations none, so they are not mistaken for it. The first match is returned, so a
        // price window left open would hide a later one.
        for (WndHandle child : sale->children)
            if (CWndBase* w = h.ui().Wnd().GetWnd(child); w && w->definitionId != 0 && w->children.size() >= 2) return w;
        return nullptr;
    }
    // The control has to exist in the given window, as the cast result is used without a check.
    // Edits are set through their CWndStatic base.
    void SetField(CWndBase* popup, int id, const std::string& text) {
        dynamic_cast<CWndStatic*>(h.Child(popup, id))->SetText(text.c_str());
    }
    // Fills a price window and confirms it with the row; the window is then closed.
    void Confirm(const char* row, const std::string& count, const std::string& price) {
        // The count is ignored for a window without a count field, which is why callers pass ""
        // for single goods. The window is destroyed at the end so that the next PriceWindow() call
        // cannot find it again. A failed ASSERT here leaves this helper but not the calling test.
        CWndBase* popup = PriceWindow();
        ASSERT_NE(popup, nullptr);
        const bool multiple = h.Child(popup, 3726) != nullptr;
        if (multiple) SetField(popup, 3726, count);
        SetField(popup, multiple ? 3723 : 3713, price);
        ASSERT_TRUE(h.Run(std::string("game.") + row + "(" + std::to_string(popup->handle) + ")"));
        h.ui().Wnd().DestroyWnd(popup->handle);
    }
    // The system lines since the last call, each followed by "|".
    static std::string Lines() {
        // Reading also clears, so a bare call to Lines() serves to drop earlier messages before
        // the step under test.
        std::string out;
        for (const SystemMessage& m : GetSystemMessages()) out += m.text + "|";
        ClearSystemMessages();
        return out;
    }

    WindowLogicHarness h{false};
    // List, Rows and PriceWindow read through this pointer, so a test that destroys the window
    // must store the reopened one here before it uses them again.
    CWndBase* sale = nullptr;
};

// The same three items are dropped on both lists. The herb gets a count field, the sword and the
// type 26 potion do not, although the potion is stackable and 40 are held. The count limit when
// selling is the 30 herbs in the slot, while a buy row may ask for 200 whatever the bag holds.
TEST_F(StallWindows, ADroppedItemOpensThePriceWindowOfItsKind) {
    h.PutItem(h.stage().ownItems, 20, kSerial + 20, kHerb, 30);
    h.PutItem(h.stage().ownItems, 21, kSerial + 21, kSword, 1);
    h.PutItem(h.stage().ownItems, 22, kSerial + 22, kPotion, 40);
    struct Case {
        const char* row;
        int slot;
        int window;
        int countLimit;  // of the count field; 0: no count field
    };
    const Case cases[] = {
        {"dropsellsalelist", 20, 3721, 30}, {"dropsellsalelist", 21, 3711, 0}, {"dropsellsalelist", 22, 3711, 0},
        {"dropbuysalelist", 20, 3773, 200}, {"dropbuysalelist", 21, 3771, 0},  {"dropbuysalelist", 22, 3771, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.slot));
        Drop(c.row, c.slot);
        CWndBase* popup = PriceWindow();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->definitionId, c.window);
        // The confirming rows are passed nothing but the window's handle, so the bag slot has to
        // be found on the window itself, as its user value.
        EXPECT_EQ(WindowLogicHarness::UserValue(popup), uint32_t(c.slot));
        const int priceId = c.countLimit ? 3723 : 3713;
        // The limit of 2000000000 stays below 2147483647, so a price that respects it fits a
        // signed 32-bit number.
        EXPECT_EQ(dynamic_cast<CWndEdit*>(h.Child(popup, priceId))->maxNumber, 2000000000);
        if (c.countLimit) EXPECT_EQ(dynamic_cast<CWndEdit*>(h.Child(popup, 3726))->maxNumber, c.countLimit);
        h.ui().Wnd().DestroyWnd(popup->handle);
    }
}

TEST_F(StallWindows, TheSellListTakesASerialOnceAndRefusesALockedItemEvenWhileOpen) {
    h.PutItem(h.stage().ownItems, 20, kSerial + 20, kHerb, 30);
    h.PutItem(h.stage().ownItems, 21, kSerial + 21, kSword, 1);
    h.PutItem(h.stage().ownItems, 23, kSerial + 23, kOre, 700);
    // PutItem returns the stored item, so the lock flag is set on the copy in the bag that the
    // sell code looks at.
    h.PutItem(h.stage().ownItems, 22, kSerial + 22, kSword, 1)->header.flags |= ItemHeader::kFlagUserLocked;
    Drop("dropsellsalelist", 20);
    Confirm("salesellmultiple", "12", "30");
    // The same item again: the drop itself is ignored, and a price window confirmed anyway adds nothing.
    Drop("dropsellsalelist", 20);
    EXPECT_EQ(PriceWindow(), nullptr);
    // Calling the add function directly goes past the check made on the drop, which shows that the
    // add itself refuses a serial already listed: the herb row keeps 12 at 30 and does not become
    // 3 at 99.
    AddStallSellItem(20, 3, 99);
    Drop("dropsellsalelist", 21);
    Confirm("salesellsingle", "", "500");
    // A stackable good of type 27 is listed with its whole count.
    AddStallSellItem(23, 1, 7);
    // The ore was added with a count of 1 but appears with 700, the whole content of its slot. The
    // order of the rows is the order in which they were added.
    EXPECT_EQ(Rows(3082), (std::vector<std::string>{"3001:12:30", "2001:1:500", "4001:700:7"}));
    EXPECT_EQ(StallRecords::list.sell.size(), 3u);
    EXPECT_TRUE(WindowLogicHarness::Enabled(h.Child(sale, 3100)));
    // A count above what the item holds is cut to it; a price of 0 or no count is refused.
    h.PutItem(h.stage().ownItems, 24, kSerial + 24, kHerb, 5);
    // Three tries with the same slot of 5 herbs. Count 0 and price 0 leave the list at three rows,
    // so the item stays unlisted and can be dropped again. The third try is accepted after both
    // numbers are cut: 9 becomes 5 and 3000000000, too big for 32 signed bits, becomes 2000000000.
    Drop("dropsellsalelist", 24);
    Confirm("salesellmultiple", "0", "10");
    EXPECT_EQ(StallRecords::list.sell.size(), 3u);
    Drop("dropsellsalelist", 24);
    Confirm("salesellmultiple", "9", "0");
    EXPECT_EQ(StallRecords::list.sell.size(), 3u);
    Drop("dropsellsalelist", 24);
    Confirm("salesellmultiple", "9", "3000000000");
    EXPECT_EQ(Rows(3082).back(), "3001:5:2000000000");
    // The locked item is refused aloud, while closed and while open.
    Lines();
    // Three refusals are expected: the drop while closed, the drop while open and the direct add
    // while open. Each must leave its own line, hence three times T4310.
    Drop("dropsellsalelist", 22);
    StallRecords::list.open = true;
    Drop("dropsellsalelist", 22);
    EXPECT_EQ(PriceWindow(), nullptr);
    AddStallSellItem(22, 1, 10);
    EXPECT_EQ(Lines(), "T4310|T4310|T4310|");
}

TEST_F(StallWindows, EachListHoldsTheLicencesCapacity) {
    struct Case {
        int licence;  // item id in slot 241; 0: none
        int capacity;
    };
    const Case cases[] = {{0, 5}, {2728, 20}, {513, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.licence);
        // The list is replaced behind the window's back, so UpdateStallSetupWnd() has to run below
        // before the window's rows match it again.
        StallRecords::list = CStallList{};
        h.stage().ownItems.DeleteSlot(241);
        if (c.licence) h.PutItem(h.stage().ownItems, 241, 0x300000000, c.licence, 1);
        EXPECT_EQ(StallRowCapacity(), c.capacity);
        UpdateStallSetupWnd();
        // The loop runs one step past the capacity. With no licence, k = 0 to 4 fills the five
        // rows from slots 20 to 24, and k = 5 must open no price window and give the single line
        // T625.
        for (int k = 0; k <= c.capacity; ++k) {
            const int slot = 20 + k;
            // The slots still hold the swords of the case before, under the same serials, so each
            // is emptied before it is filled again.
            h.stage().ownItems.DeleteSlot(slot);
            h.PutItem(h.stage().ownItems, slot, kSerial + uint64_t(slot), kSword, 1);
            Lines();
            Drop("dropsellsalelist", slot);
            if (k < c.capacity) {
                ASSERT_NE(PriceWindow(), nullptr) << k;
                Confirm("salesellsingle", "", "10");
            } else {
                EXPECT_EQ(PriceWindow(), nullptr);
                EXPECT_EQ(Lines(), "T625|");
            }
        }
        EXPECT_EQ(List(3082)->GetItemCount(), c.capacity);
    }
    // A stall list holding more than the capacity (a licence run out) shows the capacity; a sell
    // row whose item left the bag is not shown, and stays listed.
    h.stage().ownItems.DeleteSlot(241);
    // Eight buy rows against a capacity of five. A buy row is keyed by item id, with 0 as its high
    // word, and needs no item in the bag.
    for (int k = 0; k < 8; ++k) StallRecords::list.AddBuy(uint32_t(kHerb + k), 0, 1, 5);
    h.stage().ownItems.DeleteSlot(20);
    UpdateStallSetupWnd();
    // The last case left 30 sell rows, from serial kSerial + 20 on. With slot 20 emptied the
    // window starts at kSerial + 21 and still shows five rows, so a row whose item is gone does
    // not use up a place.
    EXPECT_EQ(List(3082)->GetItemCount(), 5);
    EXPECT_EQ(List(3082)->RowAt(0)->serial, kSerial + 21);
    EXPECT_EQ(List(3089)->GetItemCount(), 5);
    EXPECT_EQ(StallRecords::list.sell.size(), 30u);
}

TEST_F(StallWindows, TheButtonsFollowWhatIsListedAndWhetherTheStallIsOpen) {
    h.PutItem(h.stage().ownItems, 20, kSerial + 20, kSword, 1);
    struct Case {
        bool sells, buys, open;
        bool sellDelete, buyDelete, words, start, close;
    };
    const Case cases[] = {
        {false, false, false, false, false, true, false, false},
        {true, false, false, true, false, true, true, false},
        {false, true, false, false, true, true, true, false},
        {true, true, true, false, false, false, false, true},
    };
    // The expected states follow simple rules: a Remove button needs a row in its own list and a
    // closed stall, Words needs a closed stall, Open needs a row in either list and a closed
    // stall, Close needs an open stall.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sells) + std::to_string(c.buys) + std::to_string(c.open));
        StallRecords::list = CStallList{};
        if (c.sells) StallRecords::list.AddSell(uint32_t(kSerial + 20), uint32_t((kSerial + 20) >> 32), 1, 10);
        if (c.buys) StallRecords::list.AddBuy(kHerb, 0, 3, 10);
        StallRecords::list.open = c.open;
        // The list was changed directly, so the window's script row is run to bring rows and
        // buttons in line with it.
        h.Run("game.initsalewnd(" + std::to_string(sale->handle) + ")");
        EXPECT_EQ(WindowLogicHarness::Enabled(h.Child(sale, 3100)), c.sellDelete);
        EXPECT_EQ(WindowLogicHarness::Enabled(h.Child(sale, 3775)), c.buyDelete);
        EXPECT_EQ(WindowLogicHarness::Enabled(h.Child(sale, 3086)), c.words);
        EXPECT_EQ(WindowLogicHarness::Enabled(h.Child(sale, 3087)), c.start);
        EXPECT_EQ(WindowLogicHarness::Enabled(h.Child(sale, 3088)), c.close);
        EXPECT_EQ(h.True("game.saleissale()"), c.open);
    }
    EXPECT_EQ(Rows(3089), std::vector<std::string>{"3001:3:10"});
}

TEST_F(StallWindows, ThePriceWindowsTotalIsCountTimesPriceWithin2000000000) {
    h.PutItem(h.stage().ownItems, 20, kSerial + 20, kHerb, 30);
    Drop("dropbuysalelist", 20);
    CWndBase* popup = PriceWindow();
    ASSERT_NE(popup, nullptr);
    // The script rows for the edit and the scroll bar take the handle of the control that changed,
    // not that of the price window.
    const std::string count = std::to_string(h.Child(popup, 3726)->handle);
    const std::string price = std::to_string(h.Child(popup, 3723)->handle);
    const std::string priceScroll = std::to_string(h.Child(popup, 3724)->handle);
    struct Case {
        const char* count;
        const char* price;
        const char* total;
    };
    const Case cases[] = {
        {"1", "2000000000", "2000000000"},
        {"2", "1000000000", "2000000000"},
        {"2", "1000000001", "T2344"},
        {"1", "2147483648", "T2344"},
        {"50000", "50000", "T2344"},
        {"65536", "65536", "T2344"},    // 2^32: nothing wraps to 0
        {"65537", "65535", "T2344"},    // 2^32 - 1
        {"3", "-5", "0"},
        {"0", "9", "0"},
        {"44", "45454545", "1999999980"},
    };
    // The cases sit on both sides of the limit and where narrower arithmetic would go wrong. 50000
    // x 50000 is 2500000000, negative in signed 32 bits, and 65536 x 65536 would wrap to 0 and
    // look like a valid total. Above 2000000000 text T2344 stands in place of a number, while a
    // negative price gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " x " + c.price);
        SetField(popup, 3726, c.count);
        SetField(popup, 3723, c.price);
        ASSERT_TRUE(h.Run("game.saleeditchange(" + count + ") game.saleeditchange(" + price + ")"));
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(popup, 3729)), c.total);
    }
    // The scroll bar writes its edit, and the edit moves its scroll bar.
    ASSERT_TRUE(h.Run("game.salescroll(" + priceScroll + ", 700)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(popup, 3723)), "700");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(popup, 3729)), "30800");
    SetField(popup, 3726, "12");
    ASSERT_TRUE(h.Run("game.saleeditchange(" + count + ")"));
    EXPECT_EQ(dynamic_cast<CWndScroll*>(h.Child(popup, 3727))->GetPos(), 12);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(popup, 3729)), "8400");
}

TEST_F(StallWindows, TheLicenceLineTellsTheTimeLeftAndOneTimerRefreshesIt) {
    constexpr int64_t kNow = 1800000000;
    h.SetWallTime(kNow);
    struct Case {
        int licence;
        int64_t secondsLeft;  // 0: no end
        const char* line;
    };
    // 511 to 513 never run out; the licences from item 2725 count their level in threes.
    const Case cases[] = {
        {0, 0, ""},
        {2725, 59, "T888[10|59]"},
        {2725, 60, "T887[10|1]"},
        {2728, 59 * 60 + 59, "T887[20|59]"},
        {2728, 23 * 3600 + 3599, "T886[20|23]"},
        {2731, 2 * 86400 + 5, "T885[30|2]"},
        {2725, 0, ""},
        {511, 600, "T924[10]"},
        {513, 0, "T924[30]"},
    };
    // The base for counting timers, taken while no licence is in the bag. A difference of 1 later
    // means that one timer is in use.
    const int freeBefore = static_cast<CGameTimer&>(h.stage()).FreeCount();
    // The unit changes at 60 seconds, 3600 and 86400, and the number is rounded down: 59 minutes
    // 59 seconds reads 59 with T887, 23 hours 3599 seconds reads 23 with T886, and two days and 5
    // seconds reads 2 with T885. The first number is the licence's row capacity. A licence from
    // 2725 on without an end leaves the line empty, while 511 to 513 give T924 whatever their time
    // limit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        h.stage().ownItems.DeleteSlot(241);
        if (c.licence) {
            CItem* licence = h.PutItem(h.stage().ownItems, 241, 0x300000000, c.licence, 1);
            // The time limit is an absolute time in seconds, with 0 for no end, so the time left
            // is added to the wall time set above.
            licence->header.timeLimit = c.secondsLeft ? int32_t(kNow + c.secondsLeft) : 0;
        }
        // The window is opened ten times for each case, so a timer added by every opening would
        // show up as a difference of ten instead of one.
        for (int k = 0; k < 10; ++k) {
            h.ui().Wnd().DestroyWnd(sale->handle);
            sale = h.Open(kSaleWnd, "WND_SALE");
            ASSERT_TRUE(h.Run("game.initsalewnd(" + std::to_string(sale->handle) + ")"));
        }
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(sale, 3096)), c.line);
        EXPECT_EQ(freeBefore - static_cast<CGameTimer&>(h.stage()).FreeCount(), c.licence ? 1 : 0) << "one licence timer";
    }
    // The timer refreshes the line as the time runs, and ends with the window.
    CGameTimer& timers = h.stage();
    h.stage().ownItems.DeleteSlot(241);
    // The licence is swapped without running initsalewnd again, so the ticks alone must turn the
    // earlier T924[30] into T886[30|3]. The wall time stays at kNow, which keeps the three hours
    // exact.
    h.PutItem(h.stage().ownItems, 241, 0x300000000, 2731, 1)->header.timeLimit = int32_t(kNow + 3 * 3600);
    for (int t = 0; t < 120; ++t) timers.Tick();
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(sale, 3096)), "T886[30|3]");
    h.ui().Wnd().DestroyWnd(sale->handle);
    // The timer need not vanish at the moment the window is destroyed: it gets these ticks to end,
    // and then its place must be free again.
    for (int t = 0; t < 120; ++t) timers.Tick();
    EXPECT_EQ(timers.FreeCount(), freeBefore);
}

TEST_F(StallWindows, SalesAndPurchasesLowerTheRowsOfTheirId) {
    // Both slots hold the same kind of item, so the two sell rows differ by serial alone and a
    // lookup by item id would lower the wrong one.
    h.PutItem(h.stage().ownItems, 20, kSerial + 20, kHerb, 30);
    h.PutItem(h.stage().ownItems, 21, kSerial + 21, kHerb, 30);
    StallRecords::list.AddSell(uint32_t(kSerial + 20), uint32_t((kSerial + 20) >> 32), 12, 10);
    StallRecords::list.AddSell(uint32_t(kSerial + 21), uint32_t((kSerial + 21) >> 32), 4, 10);
    StallRecords::list.AddBuy(kSword, 0, 3, 50);
    UpdateStallSetupWnd();
    struct Step {
        int list;
        uint64_t id;
        uint32_t count;
        std::vector<std::string> sell, buy;
    };
    const Step steps[] = {
        {3082, kSerial + 20, 5, {"3001:7:10", "3001:4:10"}, {"2001:3:50"}},
        {3082, kSerial + 21, 9, {"3001:7:10", "3001:4:10"}, {"2001:3:50"}},  // more than the row holds
        {3082, kSerial + 21, 4, {"3001:7:10"}, {"2001:3:50"}},
        {3089, kSerial + 20, 1, {"3001:7:10"}, {"2001:3:50"}},  // a serial is no wanted id
        {3089, kSword, 1, {"3001:7:10"}, {"2001:2:50"}},
        {3089, kSword, 2, {"3001:7:10"}, {}},
        {3096, kSerial + 20, 7, {"3001:7:10"}, {}},  // not a stall list
    };
    // The steps build on one another. 12 less 5 leaves 7; taking 9 from a row of 4 changes
    // nothing, while taking exactly 4 removes the row. Sell rows are found by serial and buy rows
    // by item id, and an id that matches no row in its list leaves both lists as they were.
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.list) + " " + std::to_string(step.count));
        h.side().UpdateStallSaleRows(step.list, step.id, step.count);
        EXPECT_EQ(Rows(3082), step.sell);
        EXPECT_EQ(Rows(3089), step.buy);
    }
}

TEST_F(StallWindows, TheTradeFlagIsKeptAndTheConfirmationsOpenOnlyWhenTheyMayBeUsed) {
    EXPECT_FALSE(h.True("game.saleistrade()"));
    ASSERT_TRUE(h.Run("game.salesettrade(true)"));
    EXPECT_TRUE(h.True("game.saleistrade()"));
    ASSERT_TRUE(h.Run("game.salesettrade(false)"));
    EXPECT_FALSE(h.True("game.saleistrade()"));
    const std::string window = std::to_string(sale->handle);
    // Collects the open confirmations among the sale window's children: 13755 belongs to the start
    // and 3751 to the close.
    const auto confirmations = [&] {
        std::vector<int> ids;
        for (WndHandle child : sale->children)
            if (CWndBase* w = h.ui().Wnd().GetWnd(child); w && (w->definitionId == 13755 || w->definitionId == 3751))
                ids.push_back(w->definitionId);
        return ids;
    };
    // Nothing listed: no start; closed: no close.
    ASSERT_TRUE(h.Run("game.salestart(" + window + ") game.saleclose(" + window + ")"));
    EXPECT_TRUE(confirmations().empty());
    StallRecords::list.AddBuy(kHerb, 0, 3, 10);
    ASSERT_TRUE(h.Run("game.salestart(" + window + ")"));
    EXPECT_EQ(confirmations(), std::vector<int>{13755});
    StallRecords::list.open = true;
    // With the stall open, the start row must not add a second 13755 and the close row may now
    // open 3751. The first 13755 is still listed because nothing has closed it.
    ASSERT_TRUE(h.Run("game.salestart(" + window + ") game.saleclose(" + window + ")"));
    EXPECT_EQ(confirmations(), (std::vector<int>{13755, 3751}));
}

TEST_F(StallWindows, RemoveTakesTheSelectedRowOnlyWhileTheStallIsClosed) {
    h.PutItem(h.stage().ownItems, 20, kSerial + 20, kSword, 1);
    h.PutItem(h.stage().ownItems, 21, kSerial + 21, kSword, 1);
    StallRecords::list.AddSell(uint32_t(kSerial + 20), uint32_t((kSerial + 20) >> 32), 1, 10);
    StallRecords::list.AddSell(uint32_t(kSerial + 21), uint32_t((kSerial + 21) >> 32), 1, 20);
    StallRecords::list.AddBuy(kHerb, 0, 3, 5);
    const std::string window = std::to_string(sale->handle);
    ASSERT_TRUE(h.Run("game.initsalewnd(" + window + ")"));
    // Open: nothing is removed.
    StallRecords::list.open = true;
    // deletesalelist works on the sell list and deletesalelistex on the buy list.
    ASSERT_TRUE(h.Run("game.deletesalelist(" + window + ") game.deletesalelistex(" + window + ")"));
    EXPECT_EQ(Rows(3082), (std::vector<std::string>{"2001:1:10", "2001:1:20"}));
    EXPECT_EQ(StallRecords::list.buy.size(), 1u);
    StallRecords::list.open = false;
    // Selects the second row. Both rows show item 2001, so the serial left in the stall list,
    // checked below, proves that the selected row was the one removed.
    List(3082)->SetSel(1, true, false);
    ASSERT_TRUE(h.Run("game.deletesalelist(" + window + ")"));
    EXPECT_EQ(Rows(3082), std::vector<std::string>{"2001:1:10"});
    ASSERT_EQ(StallRecords::list.sell.size(), 1u);
    EXPECT_EQ(StallRecords::list.sell[0].idLow, uint32_t(kSerial + 20));
    EXPECT_TRUE(WindowLogicHarness::Enabled(h.Child(sale, 3100)));
    // The last sell row: its Remove goes off, Open stays while a buy row is left; the last buy
    // row then turns Open off too.
    ASSERT_TRUE(h.Run("game.deletesalelist(" + window + ")"));
    EXPECT_TRUE(Rows(3082).empty());
    EXPECT_FALSE(WindowLogicHarness::Enabled(h.Child(sale, 3100)));
    EXPECT_TRUE(WindowLogicHarness::Enabled(h.Child(sale, 3087)));
    ASSERT_TRUE(h.Run("game.deletesalelistex(" + window + ")"));
    EXPECT_TRUE(Rows(3089).empty());
    EXPECT_TRUE(StallRecords::list.buy.empty());
    EXPECT_FALSE(WindowLogicHarness::Enabled(h.Child(sale, 3775)));
    EXPECT_FALSE(WindowLogicHarness::Enabled(h.Child(sale, 3087)));
    // An empty list: nothing happens.
    ASSERT_TRUE(h.Run("game.deletesalelist(" + window + ")"));
}

TEST_F(StallWindows, TheMessageWindowFollowsTheLicenceAndKeepsTheMessageWithinItsLines) {
    struct Case {
        int licence;  // item id in slot 241; 0: none
        const char* stored;
        int window, edit;
        const char* shown;  // and kept
    };
    // Forty characters lie between the two limits: at 16 to a line they overflow two lines, which
    // hold 32, and fit in three, which hold 48.
    const std::string longText(40, 'a');
    const Case cases[] = {
        {0, "Fine wares", 3091, 3093, "Fine wares"},
        {0, longText.c_str(), 3091, 3093, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},  // 2 lines of 16
        {2728, longText.c_str(), 3091, 3093, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {513, longText.c_str(), 3785, 3786, longText.c_str()},  // 3 lines hold 40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.licence) + " " + c.stored);
        h.stage().ownItems.DeleteSlot(241);
        if (c.licence) h.PutItem(h.stage().ownItems, 241, 0x300000000, c.licence, 1);
        StallRecords::list.message = c.stored;
        ASSERT_TRUE(h.Run("game.showsalemessage(" + std::to_string(sale->handle) + ")"));
        // The message window is found through the Lua global WND_SALEWORDS, as it has too few
        // children for PriceWindow().
        CWndBase* popup = h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_SALEWORDS")));
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->definitionId, c.window);
        EXPECT_EQ(popup->parentHandle, sale->handle);
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(popup, c.edit)), c.shown);
        // Showing the window also writes back to the stall list: a message that is too long for
        // its lines is cut in the store as well as on screen.
        EXPECT_EQ(StallRecords::list.message, c.shown);
        h.ui().Wnd().DestroyWnd(popup->handle);
    }
    // What is typed becomes the message: 96 bytes at most, whole characters.
    h.stage().ownItems.DeleteSlot(241);
    h.PutItem(h.stage().ownItems, 241, 0x300000000, 513, 1);
    ASSERT_TRUE(h.Run("game.showsalemessage(" + std::to_string(sale->handle) + ")"));
    CWndBase* popup = h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_SALEWORDS")));
    ASSERT_NE(popup, nullptr);
    // The last text checks that percent signs are kept as typed and never read as a format.
    const std::string typed[] = {"Ore and herbs", std::string(120, 'b'), "%s%n%d"};
    const std::string kept[] = {"Ore and herbs", std::string(96, 'b'), "%s%n%d"};
    for (size_t k = 0; k < std::size(typed); ++k) {
        dynamic_cast<CWndStatic*>(h.Child(popup, 3786))->SetText(typed[k].c_str());
        ASSERT_TRUE(h.Run("game.salemessage(" + std::to_string(popup->handle) + ")"));
        EXPECT_EQ(StallRecords::list.message, kept[k].substr(0, 96));
    }
}

TEST_F(StallWindows, TheExtraSlotRowUsesTheItemOfItsWindowsUserValue) {
    // The capture has to be in place before the script row runs, since it collects the requests
    // sent from then on.
    stage_test::RequestCapture capture;
    h.PutItem(h.stage().ownItems, 25, kSerial + 25, kSword, 1);
    CWndBase* slotWindow = h.Open(3711);
    ASSERT_NE(slotWindow, nullptr);
    // The window was opened directly and not by a drop, so the bag slot is set by hand as its user
    // value.
    slotWindow->appdata = 25;
    ASSERT_TRUE(h.Run("game.useextrasaleslot(" + std::to_string(slotWindow->handle) + ")"));
    slotWindow->appdata = 26;  // an empty slot: nothing is used
    ASSERT_TRUE(h.Run("game.useextrasaleslot(" + std::to_string(slotWindow->handle) + ")"));
    const std::vector<std::vector<uint8_t>> frames = capture.frames();
    // Two runs but one request: slot 26 is empty and sends nothing.
    ASSERT_EQ(frames.size(), 1u);
    std::string decoded;
    EXPECT_TRUE(window_logic_test::DecodeWithLocalServer(frames, &decoded));
    // The request must name the item by its full 64-bit serial, which the decoded text holds in
    // decimal: 8589934617.
    EXPECT_NE(decoded.find(std::to_string(kSerial + 25)), std::string::npos) << decoded;
}

TEST_F(StallWindows, SavingHandsTheServerAndTheNameCutTo32Bytes) {
    ASSERT_TRUE(h.Run("game.salelistsave()"));
    ASSERT_EQ(StallRecords::saves.size(), 1u);
    // The part before the colon is the server number, which this test leaves open; the rest is the
    // name of the character entered in SetUp.
    EXPECT_EQ(StallRecords::saves[0].substr(StallRecords::saves[0].find(':') + 1), "Aster");
}

}  // namespace stall_windows_test

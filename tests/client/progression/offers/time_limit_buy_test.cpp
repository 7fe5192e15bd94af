// The time-limited offers through the stage's handlers of the local server's messages 430 to
// 433: the countdown on the injected clock, the offer window's list and panel, the mini-map icon,
// the purchase behind the second-password gate (its request checked by the local server's
// decoder) and its answer, and messages that break their length rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/data/tables/drop_tables.h"
#include "client/progression/offers/time_limit_buy.h"
#include "client/stage/net/time_limit_buy_messages.h"
#include "client/stage/notices/safe_verify_password.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"
#include "tests/client/world/items/item_fixtures.h"

namespace time_limit_buy_test {

using stage_test::EncodeServerMessage;
using stage_test::FeatureFixture;

// Offers built by Offer() name item 5200 as their package. SetUp gives that item param1 12, the id
// of the Drop record whose entries fill the content slots, so an offer reaches its contents in two
// steps: package item to drop, drop to items.
constexpr int kPackage = 5200, kDrop = 12;
// 15 June 2026, 12:00 UTC.
constexpr int64_t kNow = 1781524800;

// The offer window: its list and panel with the pictures, the time text, the control destroyed
// on each refresh, the two digit groups and the eight content slots; the mini map with its icon.
std::string Windows() {
    // Ranges read as left, top, width, height: the list takes the left 200 units of the 600 wide
    // window and the panel the 400 to its right. Some child ids below are listed by several
    // parents, so a control is looked up under its parent's handle and not by id alone.
    std::string xml = R"(<window id="16130" class="1" style="1" range="0,0,600,400"><child>16131</child><child>16133</child></window>)"
                      R"(<window id="16131" class="0xF0009" style="0x5000001" range="0,0,200,380" cols="1" rows="5"/>)"
                      R"(<window id="16133" class="1" style="1" range="200,0,400,400">)"
                      R"(<child>16134</child><child>16135</child><child>16137</child><child>16151</child><child>16152</child>)";
    for (int i = 0; i < 8; ++i) xml += "<child>" + std::to_string(16140 + i) + "</child>";
    xml += "</window>";
    xml += R"(<window id="16134" class="1" style="1" range="0,0,40,40"/>)"
           R"(<window id="16135" class="2" style="1" range="0,50,200,20" fcolor="1" title=""/>)"
           R"(<window id="16137" class="1" style="1" range="0,80,40,40"><child>16153</child></window>)"
           R"(<window id="16153" class="1" style="1" range="0,0,10,10"/>)";
    // Both digit groups list the same seven child ids, 16157 to 16163. ShownDigits therefore finds
    // the group first and then the digit under that group's handle.
    for (int group : {16151, 16152}) {
        xml += "<window id=\"" + std::to_string(group) + "\" class=\"1\" style=\"1\" range=\"0,120,140,20\">";
        for (int i = 0; i < 7; ++i) xml += "<child>" + std::to_string(16157 + i) + "</child>";
        xml += "</window>";
    }
    for (int i = 0; i < 7; ++i)
        xml += "<window id=\"" + std::to_string(16157 + i) + "\" class=\"1\" style=\"1\" range=\"" + std::to_string(i * 20) +
               ",0,20,20\"/>";
    // The eight slots stand 40 units apart, the last from 280 to 320, inside the 400 wide panel.
    // Each of them has its own 16138 and 16139, so these two ids mean something only together with
    // a slot's handle.
    for (int i = 0; i < 8; ++i)
        xml += "<window id=\"" + std::to_string(16140 + i) + "\" class=\"1\" style=\"1\" range=\"" + std::to_string(i * 40) +
               ",200,40,80\"><child>16138</child><child>16139</child></window>";
    xml += R"(<window id="16138" class="2" style="1" range="0,0,40,40" fcolor="1" title=""/>)"
           R"(<window id="16139" class="2" style="1" range="0,40,40,40" fcolor="1" title=""/>)"
           R"(<window id="16400" class="1" style="1" range="0,0,100,100"><child>16164</child></window>)"
           R"(<window id="16164" class="1" style="0" range="0,0,40,40"><child>16165</child></window>)"
           R"(<window id="16165" class="2" style="1" range="0,0,40,20" fcolor="1" title=""/>)";
    return xml;
}

// The values of one offer record as JSON. The same text serves as an element of the 430 list and,
// alone, as the whole body of message 431.
std::string Offer(int id, int remaining, int first = 1, int second = 2) {
    return "{\"id\": " + std::to_string(id) + ", \"list_picture\": 16301, \"panel_picture\": 16302, \"package_item\": " +
           std::to_string(kPackage) + ", \"first_value\": " + std::to_string(first) + ", \"second_value\": " +
           std::to_string(second) + ", \"remaining\": " + std::to_string(remaining) + "}";
}
// With the default count of -1 the field is left out of the JSON. An explicit count lets a message
// announce another number than it holds, such as 4 with three offers. A negative count cannot be
// asked for here, so the test that needs one patches the encoded bytes.
std::string OfferList(const std::vector<std::string>& offers, int count = -1) {
    std::string json = "{";
    if (count >= 0) json += "\"count\": " + std::to_string(count) + ", ";
    json += "\"records\": [";
    for (size_t k = 0; k < offers.size(); ++k) json += (k ? ", " : "") + offers[k];
    return json + "]}";
}

// Drives the offers from outside: Send encodes a server message and feeds it to the stage, Lua
// code run by the fixture plays the clicks, and Tick moves the clock. The results are read back
// from the controls, the recorded Lua calls, the message boxes and the decoded requests. Calls and
// Sent empty what they read, so each result covers the time since the last such call.
class TimeLimitOffers : public ::testing::Test {
protected:
    // The item, drop and string tables are loaded before the windows open, and the clock is set
    // before any message arrives. Each load is asserted, so a broken fixture stops the test here
    // and not in a later expectation.
    void SetUp() override {
        // The package names drop 12; its contents: a named item, an item without its first name,
        // an item without a record, then two more.
        ItemDefine& package = items_.AddItem(kPackage, 0);
        package.param1 = kDrop;
        struct Content {
            int id;
            const char* prefix;
            const char* name;
        };
        // Item 5203 is left out although drop 12 names it; that gives the entry without an item
        // record. Items 5202 and 5205 cover the two forms of a missing first name, an empty string
        // and a null pointer.
        for (const Content& c : {Content{5201, "Shiny", "Sword"}, Content{5202, "", "Bread"}, Content{5204, "Old", "Map"},
                                 Content{5205, nullptr, "Salt"}}) {
            ItemDefine& d = items_.AddItem(c.id, 0);
            d.prefix = c.prefix;
            d.name = c.name;
            d.icon = uint32_t(c.id - 5000);
        }
        // Five entries for eight slots: the last three slots have nothing to show, and the third
        // entry points at the missing item 5203.
        ASSERT_TRUE(f_.LoadTable(kDropTable, LoadDropTable,
                                 R"(<drop id="12" item_count="5" item1="5201" count1="3" item2="5202" count2="10" )"
                                 R"(item3="5203" count3="1" item4="5204" count4="1" item5="5205" count5="99"/>)"));
        ASSERT_TRUE(f_.LoadStrings({{803, "A purchase is waiting"}, {805, "Bought"}}));
        ASSERT_TRUE(f_.LoadWindows(Windows()));
        ASSERT_TRUE(msgbox_test::LoadMsgBoxDefinitions(f_.ui().Wnd()));
        f_.Record({"CloseTimeLimitBuyWnd"});
        // The wall clock is set in microseconds while kNow is in seconds, hence the factor of a
        // million.
        f_.clock().SetWallMicroseconds(kNow * 1000000);
        // The last clock second is reached through the class and not through an object, so a value
        // from an earlier test would survive into this one. At 0 the next tick with offers only
        // stores the current second and subtracts nothing.
        CTimeLimitBuy::LastClockSecond() = 0;
        window_ = f_.Open(16130, "WND_TIME_LIMIT_BUY");
        miniMap_ = f_.Open(16400, "WND_MINIMAP");
        ASSERT_NE(window_, nullptr);
        ASSERT_NE(miniMap_, nullptr);
    }
    void TearDown() override { CTimeLimitBuy::LastClockSecond() = 0; }

    CTimeLimitBuy& offers() { return f_.progression().timeLimitBuy; }
    void Send(int id, const std::string& values) { f_.Receive(EncodeServerMessage(id, values)); }
    // Advances the wall clock by whole seconds and runs one in-game tick of the offers.
    void Tick(int seconds) {
        // Advance takes milliseconds, so Tick(2) moves the clock by 2000. Tick(0) runs the
        // countdown again within the same second.
        f_.clock().Advance(uint64_t(seconds) * 1000);
        f_.stage().progression().TickTimeLimitOffers();
    }
    CWndBase* Control(int id) { return f_.ui().Wnd().FindChild(window_->handle, id); }
    CWndList* List() { return dynamic_cast<CWndList*>(Control(CTimeLimitBuy::kList)); }
    // Gives "(none)" for a missing control, for one that is not a static text and for a null text,
    // so that these cases differ from an empty text.
    std::string Text(CWndBase* control) {
        auto* s = dynamic_cast<CWndStatic*>(control);
        return s && s->GetText() ? s->GetText() : "(none)";
    }
    // The list's offer ids in row order, the selected row's marked with '*'.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        CWndList* list = List();
        for (int i = 0; list && i < list->GetItemCount(); ++i) {
            // The row's item data is read as an OfferRow. A row without data is reported as -1,
            // which keeps it visible in the comparison.
            const auto* row = static_cast<const OfferRow*>(list->GetItemData(i));
            rows.push_back(std::to_string(row ? row->id : -1) + (list->GetSelIndex() == i ? "*" : ""));
        }
        return rows;
    }
    // The shown digit pictures of a group, as positions 0..6.
    std::string ShownDigits(int group) {
        // A missing group gives an empty string, while a group with all its digits hidden gives
        // seven dots, so the two cannot be confused. A missing digit reads like a hidden one.
        std::string shown;
        CWndBase* g = Control(group);
        for (int i = 0; g && i < 7; ++i) {
            CWndBase* digit = f_.ui().Wnd().FindChild(g->handle, 16157 + i);
            shown += digit && digit->visible ? char('0' + i) : '.';
        }
        return shown;
    }
    CWndBase* MiniMapIcon() { return f_.ui().Wnd().FindChild(miniMap_->handle, CTimeLimitBuy::kMiniMapIcon); }
    std::string MiniMapText() { return Text(f_.ui().Wnd().FindChild(miniMap_->handle, CTimeLimitBuy::kMiniMapText)); }
    std::vector<std::string> Calls() {
        std::vector<std::string> calls = f_.RecordedCalls();
        f_.ForgetRecordedCalls();
        return calls;
    }
    // Reads the open boxes without closing them. A test that expects a fresh set has to destroy
    // the old ones first.
    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (CWndMsgBox* box : msgbox_test::OpenMsgBoxes(f_.ui().Wnd())) texts.push_back(box->text);
        return texts;
    }
    // The requests sent since the last call, as the local server decodes them.
    std::string Sent() {
        // The requests are forgotten once decoded, so calling this and dropping the result clears
        // what the setup of a case has sent.
        std::string decoded;
        EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests(), &decoded)) << decoded;
        f_.ForgetRequests();
        return decoded;
    }

    // Declared before f_, so the item table is built before the feature fixture and destroyed
    // after it.
    ItemTableFixture items_;
    FeatureFixture f_;
    CWndBase* window_ = nullptr;
    CWndBase* miniMap_ = nullptr;
};

TEST_F(TimeLimitOffers, TheListSortsByRemainingTimeAndThePanelShowsTheFirst) {
    // The times 3661, 59, 0 and 600 give the row order 2, 4, 1. Offer 3 is kept among the offers,
    // which is why the size is 4 while the list has three rows.
    Send(430, OfferList({Offer(1, 3661, 42, 20000005), Offer(2, 59), Offer(3, 0), Offer(4, 600)}));
    EXPECT_EQ(offers().offers().size(), 4u);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2*", "4", "1"})) << "an offer at 0 gets no row";
    EXPECT_EQ(offers().selectedId(), 2);
    EXPECT_EQ(Control(CTimeLimitBuy::kDestroyedControl), nullptr) << "destroyed on refresh";
    CWndBase* panel = Control(CTimeLimitBuy::kPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->visible, 0);
    EXPECT_EQ(Text(Control(CTimeLimitBuy::kTimeText)), "59s");
    EXPECT_TRUE(Calls().empty());

    // Clicking another row shows its offer: its values as digits without leading zeros.
    List()->SetSel(0, false, true);
    // Setting the selection does not stand for the click by itself; the Lua handler that follows
    // does. Row 2 holds offer 1, whose 3661 seconds are 3600 + 60 + 1, or 1h 1m 1s.
    List()->SetSel(2, true, true);
    ASSERT_TRUE(f_.Run("game.TimeLimitBuyOnClickListBtn()"));
    EXPECT_EQ(offers().selectedId(), 1);
    EXPECT_EQ(Text(Control(CTimeLimitBuy::kTimeText)), "1h 1m 1s");
    // Positions count from the left, so the two digits of 42 stand at 5 and 6. The value 20000005
    // has eight digits; the seven that fit are 0000005, of which only the last is shown.
    EXPECT_EQ(ShownDigits(CTimeLimitBuy::kFirstDigitGroup), ".....56") << "42: two digits";
    EXPECT_EQ(ShownDigits(CTimeLimitBuy::kSecondDigitGroup), "......6") << "20,000,005: only the 5";

    // The contents: the Drop record's entries in order, an entry without an item record hidden.
    struct Slot {
        bool shown;
        uint32_t item;
        std::string count, name;
    };
    // Slots follow the entries of the drop by position: the entry without an item record leaves a
    // gap at slot 2 and the later items do not move up. A first name goes on its own line above
    // the name, and without one there is no empty line.
    const Slot slots[8] = {{true, 5201, "3", "Shiny\nSword"}, {true, 5202, "10", "Bread"}, {false, 0, "", ""},
                           {true, 5204, "1", "Old\nMap"},      {true, 5205, "99", "Salt"},  {false, 0, "", ""},
                           {false, 0, "", ""},                 {false, 0, "", ""}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        CWndBase* slot = Control(CTimeLimitBuy::kFirstSlot + i);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->visible != 0, slots[i].shown);
        if (!slots[i].shown) continue;
        EXPECT_EQ(slot->appdata, slots[i].item);
        EXPECT_EQ(Text(f_.ui().Wnd().FindChild(slot->handle, CTimeLimitBuy::kSlotPicture)), slots[i].count);
        EXPECT_EQ(Text(f_.ui().Wnd().FindChild(slot->handle, CTimeLimitBuy::kSlotName)), slots[i].name);
    }
}

TEST_F(TimeLimitOffers, DigitGroupsHideLeadingZeros) {
    struct Case {
        int32_t value;
        const char* shown;
    };
    // Only the seven lowest digits count. 10000000 leaves 0000000, which shows nothing, just like
    // 0 itself, while 1000000 fills all seven places because its zeros follow the 1.
    const Case cases[] = {{42, ".....56"}, {20000005, "......6"}, {0, "......."}, {9999999, "0123456"},
                          {10000000, "......."}, {1000000, "0123456"}, {7, "......6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // One value goes into both fields, so both groups must show the same positions. The offer
        // id stays 1, so each pass replaces the values of the same offer.
        Send(430, OfferList({Offer(1, 100, c.value, c.value)}));
        EXPECT_EQ(ShownDigits(CTimeLimitBuy::kFirstDigitGroup), c.shown);
        EXPECT_EQ(ShownDigits(CTimeLimitBuy::kSecondDigitGroup), c.shown);
    }
}

// The long form lists each unit from the largest one in use down to seconds, zeros included; the
// short form keeps at most the two largest.
TEST_F(TimeLimitOffers, TimeFormsInThePanelAndOnTheMiniMap) {
    struct Case {
        int64_t seconds;
        const char* panel;
        const char* miniMap;
    };
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit. The value -5 checks that a time below zero
    // reads as 0s.
    const Case cases[] = {
        {90061, "1d 1h 1m 1s", "1d 1h"}, {59, "59s", "59s"},         {184, "3m 4s", "3m 4s"},
        {3600, "1h 0m 0s", "1h 0m"},     {86400, "1d 0h 0m 0s", "1d 0h"}, {0, "0s", "0s"},
        {-5, "0s", "0s"},                {1, "1s", "1s"},           {3 * 86400 + 7, "3d 0h 0m 7s", "3d 0h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(CTimeLimitBuy::LongTime(c.seconds), c.panel);
        EXPECT_EQ(CTimeLimitBuy::ShortTime(c.seconds), c.miniMap);
    }
    // Through the window and the mini map: the panel of the selected (shortest) offer and the
    // mini map's shortest time, each second.
    Send(430, OfferList({Offer(5, 90062), Offer(6, 90100)}));
    Tick(1);  // the first tick only starts the clock
    EXPECT_EQ(Text(Control(CTimeLimitBuy::kTimeText)), "1d 1h 1m 2s");
    // The first counted second takes offer 5 from 90062 to 90061.
    Tick(1);
    EXPECT_EQ(Text(Control(CTimeLimitBuy::kTimeText)), "1d 1h 1m 1s");
    EXPECT_EQ(MiniMapText(), "1d 1h");
    ASSERT_NE(MiniMapIcon(), nullptr);
    EXPECT_NE(MiniMapIcon()->visible, 0);
    // Offer 6 has counted down as well, though it is not selected: 90100 - 1 = 90099, which is one
    // day, one hour and 99 seconds.
    EXPECT_STREQ(UiOfferRemainingText(6), "1d 1h 1m 39s") << "the list's rows read the same time";
    EXPECT_STREQ(UiOfferRemainingText(99), "");
    Send(430, OfferList({Offer(7, 61)}));
    // The clock is already running from the ticks above, so both seconds count here: 61 - 2 = 59.
    Tick(2);
    EXPECT_EQ(Text(Control(CTimeLimitBuy::kTimeText)), "59s");
    EXPECT_EQ(MiniMapText(), "59s");
}

TEST_F(TimeLimitOffers, CountdownRemovesOffersThatRunOut) {
    Send(430, OfferList({Offer(1, 3), Offer(2, 10)}));
    Tick(0);
    EXPECT_EQ(CTimeLimitBuy::LastClockSecond(), uint32_t(kNow)) << "the first tick starts the clock";
    Tick(0);
    EXPECT_EQ(offers().offers().at(1).remaining, 3) << "nothing within one second";
    // Two seconds in a single tick take 2 from each offer, 3 to 1 and 10 to 8; the countdown
    // follows the clock and not the number of ticks.
    Tick(2);
    EXPECT_EQ(offers().offers().at(1).remaining, 1);
    EXPECT_EQ(offers().offers().at(2).remaining, 8);
    // The clock goes back: one second counts.
    f_.clock().SetWallMicroseconds((kNow - 100) * 1000000);
    // The clock now stands 102 seconds before the last counted one. The tick takes one second all
    // the same, so offer 1 goes from 1 to 0 and offer 2 from 8 to 7.
    f_.stage().progression().TickTimeLimitOffers();
    EXPECT_EQ(offers().offers().count(1), 0u) << "at 0: removed";
    EXPECT_EQ(Rows(), std::vector<std::string>{"2*"}) << "the list was refilled";
    EXPECT_EQ(offers().offers().at(2).remaining, 7);
    // 30 seconds are more than the 7 left, so the last offer goes too. The stored second returns
    // to 0, and a later list starts its countdown afresh.
    Tick(30);
    EXPECT_TRUE(offers().offers().empty());
    EXPECT_EQ(CTimeLimitBuy::LastClockSecond(), 0u) << "nothing counts any more";
    // The calls were not read before in this test, so a single entry also shows that removing
    // offer 1, while offer 2 remained, did not close the window.
    EXPECT_EQ(Calls(), std::vector<std::string>{"CloseTimeLimitBuyWnd()"});
    EXPECT_EQ(MiniMapIcon()->visible, 0) << "no offer: no icon";
    EXPECT_EQ(MiniMapText(), "0s");
}

TEST_F(TimeLimitOffers, AClosedOfferGoesAtTheNextSecondUnlessItIsBeingBought) {
    // Both passes share one fixture. The stored second is reset in each, so that the first tick
    // only starts the clock and offer 1 is still at 100 when it is closed.
    for (bool buying : {false, true}) {
        SCOPED_TRACE(buying ? "being bought" : "not bought");
        CTimeLimitBuy::LastClockSecond() = 0;
        Send(430, OfferList({Offer(1, 100), Offer(2, 500)}));
        Tick(1);
        if (buying) {
            ASSERT_TRUE(f_.Run("game.TimeLimitBuyDoBuy()"));
            ASSERT_EQ(offers().pendingId(), 1);
            Sent();
        }
        // Message 432 sets the time to 0 and leaves the offer in place. The removal is the work of
        // the next tick that sees a new second, and that tick skips the offer whose purchase is
        // pending.
        Send(432, R"({"offer_id": 1})");
        EXPECT_EQ(offers().offers().at(1).remaining, 0) << "closed, still there";
        Tick(0);
        EXPECT_EQ(offers().offers().count(1), 1u) << "within the second";
        Tick(1);
        EXPECT_EQ(offers().offers().count(1), buying ? 1u : 0u);
        Tick(5);
        EXPECT_EQ(offers().offers().count(1), buying ? 1u : 0u);
        if (buying) EXPECT_EQ(offers().offers().at(1).remaining, 0) << "stays at 0";
        // The answer closes it and frees the purchase; the next second removes it.
        Send(433, R"({"offer_id": 1, "text_id": 0})");
        // In the pass without a purchase, offer 1 is already gone and nothing is pending, so the
        // answer has to be harmless for an unknown offer too.
        EXPECT_EQ(offers().pendingId(), -1);
        Tick(1);
        EXPECT_EQ(offers().offers().count(1), 0u);
        EXPECT_EQ(Rows(), std::vector<std::string>{"2*"});
    }
}

TEST_F(TimeLimitOffers, BuyingGoesThroughTheGateOnceWithASelectedLiveOffer) {
    struct Case {
        const char* name;
        bool passwordSet;
        bool pending;
        bool selected;
        // Only the value 0 matters: it makes the case send message 432 for the selected offer. The
        // offer itself is always built with 100 seconds.
        int remaining;
        bool sent;
    };
    const Case cases[] = {
        {"a live selected offer", false, false, true, 100, true},
        {"the gate refuses", true, false, true, 100, false},
        {"a purchase is pending", false, true, true, 100, false},
        {"no selection", false, false, false, 100, false},
        {"the offer is at 0 seconds", false, false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state of the password gate outlives a case. It is cleared together with the verified
        // mark, so that one case cannot open or block the gate for the next.
        GetSafeVerifyRun() = {};
        f_.stage().Notices().ForgetVerified();
        // The second password stays off during the setup, since the pending case must get its
        // first purchase through the gate. The case's own setting follows just before the purchase
        // under test.
        f_.stage().Character().Own().secondPasswordSet = 0;
        Send(433, R"({"offer_id": 99, "text_id": 0})");  // no purchase pending, window enabled
        // Without a selection: the only offer is at 0 seconds and gets no row.
        Send(430, c.selected ? OfferList({Offer(4, 100), Offer(5, 200)}) : OfferList({Offer(4, 0)}));
        if (c.pending) {
            ASSERT_TRUE(f_.Run("game.TimeLimitBuyDoBuy()"));
            ASSERT_EQ(offers().pendingId(), 4);
        }
        if (c.remaining == 0) Send(432, R"({"offer_id": 4})");
        f_.stage().Character().Own().secondPasswordSet = c.passwordSet ? 1 : 0;
        // Drops the requests of the setup. Without this the pending case would find the command 80
        // of its first purchase and take it for a second one.
        Sent();
        f_.Record({"CloseTimeLimitBuyWnd", "CreateSafeVerifyWnd"});
        ASSERT_TRUE(f_.Run("game.TimeLimitBuyDoBuy()"));
        const std::string sent = Sent();
        if (c.sent) {
            EXPECT_NE(sent.find("\"command\": 80"), std::string::npos) << sent;
            EXPECT_NE(sent.find("\"first\": 4"), std::string::npos) << sent;
            EXPECT_NE(sent.find("\"second\": 0"), std::string::npos) << sent;
            // The decoder's text is expected to hold one line break per request, so a count of 1
            // means that the purchase was sent once and nothing else went with it.
            EXPECT_EQ(std::count(sent.begin(), sent.end(), '\n'), 1) << sent;
            EXPECT_EQ(offers().pendingId(), 4);
            // List and panel are disabled while the purchase waits; message 433 enables them
            // again.
            EXPECT_EQ(List()->enabled, 0);
            EXPECT_EQ(Control(CTimeLimitBuy::kPanel)->enabled, 0);
        } else {
            EXPECT_EQ(sent.find("\"command\": 80"), std::string::npos) << sent;
        }
        f_.ForgetRecordedCalls();
    }
}

TEST_F(TimeLimitOffers, ThePurchaseAnswerShowsItsTextAndEnablesTheWindow) {
    struct Case {
        int textId;
        std::vector<std::string> boxes;
    };
    // Only a positive text id opens a box; 0 and a negative id finish the purchase without a word.
    const Case cases[] = {{805, {"Bought"}}, {0, {}}, {-3, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textId);
        // A box from the case before would still be open and be counted in this one.
        for (CWndMsgBox* box : msgbox_test::OpenMsgBoxes(f_.ui().Wnd())) f_.ui().Wnd().DestroyWnd(box->handle);
        Send(430, OfferList({Offer(4, 100), Offer(5, 200)}));
        ASSERT_TRUE(f_.Run("game.TimeLimitBuyDoBuy()"));
        ASSERT_EQ(offers().pendingId(), 4);
        ASSERT_EQ(List()->enabled, 0);
        Send(433, "{\"offer_id\": 4, \"text_id\": " + std::to_string(c.textId) + "}");
        // The answer does its work without a tick: the box, the pending id, the enabled controls
        // and the refilled list are all checked with the clock standing still. Offer 4 now has 0
        // seconds and gets no row, so the selection passes to offer 5.
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(offers().pendingId(), -1);
        EXPECT_NE(List()->enabled, 0);
        EXPECT_NE(Control(CTimeLimitBuy::kPanel)->enabled, 0);
        EXPECT_EQ(Rows(), std::vector<std::string>{"5*"}) << "the bought offer is closed and left out";
        f_.ForgetRequests();
    }
}

TEST_F(TimeLimitOffers, OpeningTheWindowWhileAPurchaseWaits) {
    // No offers: the window closes and the icon hides.
    ASSERT_TRUE(f_.Run("game.TimeLimitBuyOpenWndInitData()"));
    EXPECT_EQ(Calls(), std::vector<std::string>{"CloseTimeLimitBuyWnd()"});
    EXPECT_TRUE(Boxes().empty());
    // Offers: the list is filled.
    Send(430, OfferList({Offer(4, 100)}));
    // The list was already filled by message 430. It is emptied so that the row found below can
    // only come from opening the window.
    List()->Clear();
    ASSERT_TRUE(f_.Run("game.TimeLimitBuyOpenWndInitData()"));
    EXPECT_EQ(Rows(), std::vector<std::string>{"4*"});
    // A purchase waits: text 803, the window closes.
    ASSERT_TRUE(f_.Run("game.TimeLimitBuyDoBuy()"));
    // Forgets the calls so far, so that the close call expected below belongs to this opening.
    Calls();
    ASSERT_TRUE(f_.Run("game.TimeLimitBuyOpenWndInitData()"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"A purchase is waiting"});
    EXPECT_EQ(Calls(), std::vector<std::string>{"CloseTimeLimitBuyWnd()"});
}

TEST_F(TimeLimitOffers, MessagesThatBreakTheirLengthRulesAreDropped) {
    Send(430, OfferList({Offer(1, 100), Offer(2, 200), Offer(3, 300)}));
    ASSERT_EQ(offers().offers().size(), 3u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> fourAnnounced = EncodeServerMessage(430, OfferList({Offer(7, 1), Offer(8, 1), Offer(9, 1)}, 4));
    std::vector<uint8_t> negative = EncodeServerMessage(430, OfferList({}, 0));
    // The count is the 32-bit field after the two bytes of the message id. Four bytes of 0xFF make
    // it -1 when read as signed; the message holds no records, so the count is its only fault.
    negative[2] = negative[3] = negative[4] = negative[5] = 0xFF;
    std::vector<uint8_t> shortAdd = EncodeServerMessage(431, Offer(7, 1));
    shortAdd.pop_back();
    std::vector<uint8_t> shortAnswer = EncodeServerMessage(433, R"({"offer_id": 1, "text_id": 805})");
    // Two bytes of id and two 32-bit values make 10 bytes. The assertion makes sure that the cut
    // below leaves 9, the length named in the case.
    ASSERT_EQ(shortAnswer.size(), 10u);
    shortAnswer.pop_back();
    std::vector<uint8_t> shortClose = EncodeServerMessage(432, R"({"offer_id": 1})");
    shortClose.pop_back();
    const Case cases[] = {{"430 announcing 4 offers with 3 present", fourAnnounced},
                          {"430 with a negative count", negative},
                          {"431 one byte short", shortAdd},
                          {"432 one byte short", shortClose},
                          {"433 with 9 bytes", shortAnswer}};
    // No tick runs here, so the times can only change through a message. The short 432 and 433
    // name offer 1, whose 100 seconds would drop to 0 if they were applied, and the 433 carries
    // text 805, which would open a box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f_.Receive(c.bytes);
        ASSERT_EQ(offers().offers().size(), 3u);
        EXPECT_EQ(offers().offers().at(1).remaining, 100);
        EXPECT_TRUE(Boxes().empty());
    }
    // Every cut of the samples of 430 to 433 is dropped or applied whole.
    const int ids[] = {430, 431, 432, 433};
    // The sweep compares this text, so it gathers what the four messages can change: the pending
    // and selected ids, each offer with its time, the rows and the boxes. It starts as "-1/1 1:100
    // 2:200 3:300 rows 3 boxes 0", and a cut message applied in part would show as a difference.
    stage_test::SweepMessagePrefixes(f_.stageHarness(), ids, [&] {
        std::string state = std::to_string(offers().pendingId()) + "/" + std::to_string(offers().selectedId());
        for (const auto& [id, o] : offers().offers()) state += " " + std::to_string(id) + ":" + std::to_string(o.remaining);
        return state + " rows " + std::to_string(List()->GetItemCount()) + " boxes " + std::to_string(Boxes().size());
    });
}

}  // namespace time_limit_buy_test

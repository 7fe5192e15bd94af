// The player trade through the stage proc and the real trade record: another player's request
// (refused by the own name, "NoTrade" and the second-password lockout; a second one ignored), the
// trade window and both offers from the local server's messages, the own side's requests with
// their checks in order (each passing the local server's decoder), the money colours, and every
// end of a trade emptying the record so that no offered item stays blocked.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "client/progression/trade/trade_slots.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/notices/safe_verify_password.h"
#include "client/stage/trade/trade_area.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/world/items/item_fixtures.h"

namespace trade_test {

using namespace trade_ui;
using stage_test::EncodeServerMessage;
using stage_test::FeatureFixture;

// The character ids and the object id 20001 used in SetUp are different numbers. kOwnId goes into
// the own character's record, and kPartnerId is what requests carry and what the decoded answers
// are searched for.
constexpr uint32_t kOwnId = 1001, kPartnerId = 30001;
// kMissingItem is never added to the item table in SetUp, so a message that carries it names an
// item without a record.
constexpr int kHerb = 3001, kSword = 2001, kMissingItem = 3999;
constexpr uint32_t kHerbIcon = 401, kSwordIcon = 402;
constexpr int kBagWnd = 3000;
// Own bag: a sword, herbs, a bound ring and a ring bound but released (bound-state byte set).
constexpr uint64_t kSwordSerial = 0x100000001, kHerbSerial = 0x100000002, kBoundSerial = 0x100000003,
                   kReleasedSerial = 0x100000004;
// Bag slots, not trade slots. The own offer has slots 0 to 7, so a drop always names two unrelated
// slot numbers.
constexpr int kSwordSlot = 20, kHerbSlot = 21, kBoundSlot = 22, kReleasedSlot = 23;

// Builds the window file the fixture loads: the trade window with its 7 single controls and 16
// item slots, then the smaller windows and the icons. Each child id is written twice, once as a
// child of 3061 and once as a window of its own, so both loops must run over the same list.
std::string TradeWindows() {
    std::string xml = R"(<window id="3061" class="1" style="1" range="0,0,400,300">)";
    std::vector<int> children = {kPartnerName, kPartnerMoney, kOwnName, kConcludeControl, kPartnerLock, kOwnLock,
                                 kFinalConfirm};
    // The comma joins both calls into the one loop body, so each pass adds a partner slot and the
    // own slot with the same index.
    for (int k = 0; k < 8; ++k) children.push_back(kPartnerFirstSlot + k), children.push_back(kOwnFirstSlot + k);
    for (int id : children) xml += "<child>" + std::to_string(id) + "</child>";
    xml += "</window>\n";
    for (int id : children) {
        // The two names and the partner's money become class 2, which Text() can read as
        // CWndStatic; the other ids become class 5. A new text control must be added to this test,
        // or Text() gives "(none)" for it.
        const bool button = id != kPartnerName && id != kPartnerMoney && id != kOwnName;
        xml += "<window id=\"" + std::to_string(id) + "\" class=\"" + (button ? "5" : "2") +
               "\" style=\"1\" range=\"0,0,40,20\" fcolor=\"1\" title=\"\"/>\n";
    }
    xml += R"(<window id="3074" class="1" style="1" range="0,0,160,60"><child>3075</child><child>3076</child></window>
<window id="3075" class="2" style="1" range="0,0,160,20" fcolor="1" title=""/>
<window id="3076" class="5" style="1" range="0,30,60,20" fcolor="1" title=""/>
<window id="3000" class="1" style="1" range="0,0,200,300"><child>3039</child></window>
<window id="3039" class="5" style="1" range="0,0,40,20" fcolor="1" title=""/>
<icon id="3071" dir="wnd" normal="a" attrib="0x400" basebias="3071"/>
<icon id="401" dir="wnd" normal="a" attrib="0x400" basebias="401"/>
<icon id="402" dir="wnd" normal="a" attrib="0x400" basebias="402"/>
)";
    return xml;
}

// Writes one item record as JSON for the message encoder. The container is fixed at 1, and "extra"
// is left out entirely when empty, so a plain item has no such key. Strings go in unescaped, so
// the callers must pass text without quotes.
std::string Item(uint64_t serial, int itemId, int slot, int count, const std::string& extra = "") {
    return "{\"serial\": " + std::to_string(serial) + ", \"item_id\": " + std::to_string(itemId) +
           ", \"container\": 1, \"slot\": " + std::to_string(slot) + ", \"count\": " + std::to_string(count) +
           (extra.empty() ? "" : ", \"extra\": \"" + extra + "\"") + "}";
}
std::vector<uint8_t> Request(uint32_t id, const char* name) {
    return EncodeServerMessage(57, "{\"requester_id\": " + std::to_string(id) + ", \"name\": \"" + name + "\"}");
}
std::vector<uint8_t> Open(const char* name) { return EncodeServerMessage(58, std::string("{\"name\": \"") + name + "\"}"); }
// The name decides whose side the item lands on: "Aster", the own name set in SetUp, fills the own
// slots and "Wren" the partner's. The slot is unsigned so that a test can send 0xFFFFFFFF.
std::vector<uint8_t> ItemIn(const char* name, uint32_t slot, const std::string& item) {
    return EncodeServerMessage(70, std::string("{\"name\": \"") + name + "\", \"slot\": " + std::to_string(slot) +
                                       ", \"item\": " + item + "}");
}

class Trade : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.LoadWindows(TradeWindows()));
        // Each text is built from its own id, with the placeholder in brackets. An expected line
        // such as "T373[Wren]" therefore proves both which string was chosen and which argument
        // was put in.
        ASSERT_TRUE(f.LoadStrings({{1001, "T1001"},
                                   {370, "T370[%s]"},
                                   {901, "T901[%s]"},
                                   {371, "T371"},
                                   {372, "T372"},
                                   {373, "T373[%s]"},
                                   {337, "T337"},
                                   {418, "T418"},
                                   {789, "T789"},
                                   {790, "T790"},
                                   {799, "T799"},
                                   {895, "T895"},
                                   {889, "T889[%d]"}}));
        // The two items have different icons, and each icon's basebias in the window file equals
        // its id. The tests can so tell from mainIcon->baseBias which item a button shows: 401 for
        // herbs, 402 for the sword.
        items.AddItem(kHerb, 1).icon = kHerbIcon;
        items.AddItem(kSword, 1).icon = kSwordIcon;
        f.WriteFile("trade.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n");
        ASSERT_EQ(LoadThingsFile((f.folder() / "trade.def").c_str()), 0);
        f.stage().spriteManager_ = &sprites;
        own = f.stage().GetOrCreatePlayerObject(20001, true);
        ASSERT_NE(own, nullptr);
        // The own character is known in two places, as the sprite manager's handle and as the
        // stage's pointer. Both are set here, and the test without an own character clears both.
        sprites.mainPlayer = own->handle;
        f.stage().ownCharacter = own;
        f.stage().Character().Own().id = kOwnId;
        std::strcpy(f.stage().Character().Own().name, "Aster");
        CItems& bag = f.stage().ownItems;
        bag.Reset(743);
        ASSERT_TRUE(bag.SetFromRecord(ServerRecord().Header(kSwordSerial, kSword, kSwordSlot, 1).bytes));
        ASSERT_TRUE(bag.SetFromRecord(ServerRecord().Header(kHerbSerial, kHerb, kHerbSlot, 5).bytes));
        // This record and the next both carry the 1 at offset 57 and differ, apart from serial and
        // slot, only in the byte at offset 56. That byte alone decides whether the drop test sees
        // a refusal with T799 or a request. Both use the sword's item id.
        ASSERT_TRUE(bag.SetFromRecord(ServerRecord().Header(kBoundSerial, kSword, kBoundSlot, 1).Put32(57, 1).bytes));
        ASSERT_TRUE(bag.SetFromRecord(
            ServerRecord().Header(kReleasedSerial, kSword, kReleasedSlot, 1).Put32(57, 1).Put8(56, 1).bytes));
        bagWnd = f.Open(kBagWnd, "WND_ITEM");
        ASSERT_NE(bagWnd, nullptr);
        // These accessors hand out state that outlives a single test, as do the system messages.
        // Clearing it here and again in TearDown keeps a lockout or a leftover line from reaching
        // the next test.
        GetStageLoginFacts() = {};
        GetSafeVerifyRun() = {};
        ClearSystemMessages();
    }
    void TearDown() override {
        GetStageLoginFacts() = {};
        GetSafeVerifyRun() = {};
        // The stage holds a raw pointer to the sprites member, so the proc ends while the sprites
        // still exist. Only then are the sprites deleted, and the loaded things last.
        f.EndProc();
        sprites.DeleteAll();
        FreeAllThings();
    }

    TradeArea& trade() { return f.stage().Trade(); }
    CTradeSlots& record() { return f.progression().tradeSlots; }
    // Gives each system message as text and kind, such as "T337/7", and empties the list. Every
    // call so returns only what was written since the last one, and tests also call it just to
    // drop lines they don't check.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text + "/" + std::to_string(m.kind));
        ClearSystemMessages();
        return out;
    }
    // Looks the window up anew through the Lua global that holds its handle. A global of 0 means
    // no trade window, and a handle that no longer resolves gives null as well, so no stale
    // pointer is kept.
    CWndBase* TradeWnd() {
        const uint32_t handle = GetLua().GetGlobalNumber("WND_TRADE");
        return handle ? f.ui().Wnd().GetWnd(handle) : nullptr;
    }
    // Null when no trade window is open. Most tests use the result directly, so the window must be
    // open before they call this.
    CWndBase* Control(int id) {
        CWndBase* w = TradeWnd();
        return w ? f.ui().Wnd().FindChild(w->handle, id) : nullptr;
    }
    // Returns "(none)" when the control is missing or is no static text, which keeps that case
    // apart from a label that is merely empty.
    std::string Text(int id) {
        auto* s = dynamic_cast<CWndStatic*>(Control(id));
        return s ? s->GetText() : "(none)";
    }
    bool BagControlEnabled() { return f.ui().Wnd().FindChild(bagWnd->handle, kBagTradeControl)->enabled != 0; }
    WndHandle Attached() { return f.stage().GetObjectAttachedWnd(kSlotInvitation, own->handle); }
    // The out-ids of the requests sent since the last call, each checked by the local server's
    // decoder, and the decoder's lines.
    std::vector<int> Sent(std::string* decoded = nullptr) {
        std::vector<int> ids;
        for (const auto& frame : f.Requests()) ids.push_back(frame[2] | frame[3] << 8);
        if (!f.Requests().empty()) EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f.Requests(), decoded));
        f.ForgetRequests();
        return ids;
    }
    // A second password with a lockout of ten minutes from the server, or no second password.
    void LockOut(bool lockedOut) {
        f.stage().Character().Own().secondPasswordSet = lockedOut ? 1 : 0;
        if (lockedOut) {
            f.Receive(EncodeServerMessage(99, R"({"result": 1, "lockout": 600})"));
            // Drops what the refusal itself wrote, so that a test sees only the line its own
            // action causes, such as T889[600].
            Lines();
        }
    }
    // The saved position must be in Lua before the opening message arrives. Only X is negative
    // here, yet the whole trade test expects both default coordinates, so one negative value
    // discards the pair and Y = 40 isn't used.
    void OpenTrade() {
        GetLua().SetGlobalInt("WND_TRADE_X", -1);
        GetLua().SetGlobalInt("WND_TRADE_Y", 40);
        f.Receive(Open("Wren"));
        ASSERT_NE(TradeWnd(), nullptr);
        Lines();
    }

    // Members are destroyed in reverse order, so the sprites go before the fixture whose stage
    // points to them; TearDown has to end the proc first. The two raw pointers below own nothing
    // and are set anew in SetUp.
    FeatureFixture f;
    ItemTableFixture items;
    CSpriteManager sprites;
    CSprite* own = nullptr;
    CWndBase* bagWnd = nullptr;
};

TEST_F(Trade, RequestsRefusedByTheOwnNameNoTradeAndTheLockoutAndASecondOneIgnored) {
    struct Case {
        const char* what;
        const char* name;
        bool noTrade, lockedOut;
        std::vector<int> sent;
        std::vector<std::string> lines;
        bool attached;
    };
    // The "asked" row has to stay last. It leaves its window attached, which would make any later
    // request ignored, and the checks after the loop work on that very window. The own name is
    // turned down with a line but no answer, while the other two refusals send 53.
    const Case cases[] = {
        {"own name", "Aster", false, false, {}, {"T1001/7"}, false},
        {"NoTrade", "Wren", true, false, {53}, {}, false},
        {"lockout", "Wren", false, true, {53}, {"T889[600]/7"}, false},
        {"asked", "Wren", false, false, {}, {"T901[Wren]/7"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetLua().SetGlobalBool("NoTrade", c.noTrade);
        LockOut(c.lockedOut);
        // Counts all windows, not just the attached one, so that a request window that was created
        // and then left unattached would also be noticed.
        const int windowsBefore = f.ui().Wnd().UsedSlots();
        f.Receive(Request(kPartnerId, c.name));
        std::string decoded;
        EXPECT_EQ(Sent(&decoded), c.sent);
        if (!c.sent.empty()) EXPECT_NE(decoded.find("\"inviter_id\": 30001"), std::string::npos) << decoded;
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(Attached() != 0, c.attached);
        if (!c.attached) EXPECT_EQ(f.ui().Wnd().UsedSlots(), windowsBefore) << "no request window stays";
    }
    // The attached window names the requester and keeps his id.
    const WndHandle first = Attached();
    ASSERT_EQ(first, trade().RequestWindow());
    auto* text = dynamic_cast<CWndStatic*>(f.ui().Wnd().FindChild(first, kRequestText));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetText(), "T370[Wren]");
    CWndBase* data = f.ui().Wnd().FindChild(first, kRequestData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->appdata, kPartnerId);
    // A second request while the first is attached changes nothing.
    f.Receive(Request(30002, "Moss"));
    EXPECT_EQ(Attached(), first);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Sent().empty());
    // Refusing answers the first requester and takes the window away.
    trade().SendTradeReject(data->handle);
    std::string decoded;
    EXPECT_EQ(Sent(&decoded), std::vector<int>{53});
    EXPECT_NE(decoded.find("\"inviter_id\": 30001"), std::string::npos) << decoded;
    EXPECT_EQ(Attached(), 0u);
    EXPECT_EQ(f.ui().Wnd().GetWnd(first), nullptr);
}

TEST_F(Trade, AWholeTradeOpensOffersLocksAndConcludesWithTheRecordEmptiedAfter) {
    f.Receive(Request(kPartnerId, "Wren"));
    CWndBase* data = f.ui().Wnd().FindChild(Attached(), kRequestData);
    ASSERT_NE(data, nullptr);
    // Accepting sends 44 and removes the request window, but the trade window opens only with the
    // server's message in OpenTrade.
    trade().SendTradeInviteOk(data->handle);
    EXPECT_EQ(Attached(), 0u);
    ASSERT_EQ(Sent(), std::vector<int>{44});
    Lines();

    // The window opens at (100, 100) for a negative saved coordinate, with both names, the bag's
    // control disabled and the own slots taking bag items only.
    OpenTrade();
    EXPECT_EQ(TradeWnd()->left, kDefaultX);
    EXPECT_EQ(TradeWnd()->top, kDefaultY);
    EXPECT_EQ(Text(kPartnerName), "Wren");
    EXPECT_EQ(Text(kOwnName), "Aster");
    EXPECT_FALSE(BagControlEnabled());
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(Control(kOwnFirstSlot + k)->dropType, kOwnSlotDropKind);
        EXPECT_EQ(Control(kOwnFirstSlot + k)->dropSet, kOwnSlotDropSet);
        EXPECT_EQ(Control(kPartnerFirstSlot + k)->dropType, 0) << "the partner's slots take nothing";
    }
    const WndHandle window = TradeWnd()->handle;
    f.Receive(Open("Wren"));
    EXPECT_EQ(TradeWnd()->handle, window) << "a second opening keeps the window";

    // The partner's herbs in his slot 0, the own sword in own slot 2 (an owned copy each).
    f.Receive(ItemIn("Wren", 0, Item(0x500000001, kHerb, 20, 3)));
    f.Receive(ItemIn("Aster", 2, Item(kSwordSerial, kSword, kSwordSlot, 1)));
    ASSERT_NE(Control(kPartnerFirstSlot)->mainIcon, nullptr);
    EXPECT_EQ(Control(kPartnerFirstSlot)->mainIcon->baseBias, int(kHerbIcon));
    ASSERT_NE(Control(kOwnFirstSlot + 2)->mainIcon, nullptr);
    EXPECT_EQ(Control(kOwnFirstSlot + 2)->mainIcon->baseBias, int(kSwordIcon));
    EXPECT_EQ(record().partnerItems[0].header.count, 3);
    EXPECT_TRUE(record().ContainsSerial(kSwordSerial));
    EXPECT_TRUE(record().HasSlot(2));

    // Offers in the checks' order: the item already offered and the occupied slot send nothing;
    // a bound item is refused before any slot test; a released one and the herbs go.
    struct Drop {
        int slot, bagSlot;
        std::vector<int> sent;
        std::vector<std::string> lines;
    };
    // Every row runs against the offer as the messages above left it: the sword in own slot 2. The
    // bound item is aimed at that occupied slot on purpose: a slot test made first would stay
    // silent, so the T799 line shows the order. The two sending rows come last but don't change
    // the offer.
    const Drop drops[] = {
        {3, kSwordSlot, {}, {}},              // already in the offer
        {2, kHerbSlot, {}, {}},               // slot 2 taken
        {2, kBoundSlot, {}, {"T799/7"}},      // bound: refused first
        {8, kHerbSlot, {}, {}},               // no own slot control
        {4, 99, {}, {}},                      // nothing in that bag slot
        {5, kReleasedSlot, {50}, {}},
        {3, kHerbSlot, {50}, {}},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.slot * 1000 + d.bagSlot);
        trade().SendTradeDrop(kOwnFirstSlot + d.slot, d.bagSlot);
        EXPECT_EQ(Sent(), d.sent);
        EXPECT_EQ(Lines(), d.lines);
    }
    // The herbs were already sent for slot 3, yet they go out again for slot 6. A request alone
    // doesn't put an item into the record; only the server's item message does, so the check for
    // an item already offered still passes. The expected 4294967298 is kHerbSerial, 0x100000002.
    trade().SendTradeDrop(kOwnFirstSlot + 6, kHerbSlot);
    std::string decoded;
    Sent(&decoded);
    EXPECT_NE(decoded.find("\"serial\": 4294967298"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("\"slot\": 6"), std::string::npos) << decoded;

    // The partner's money and lock; the own lock then enables the final confirm.
    f.Receive(EncodeServerMessage(71, R"({"amount": 3000000000})"));
    EXPECT_EQ(Text(kPartnerMoney), "/c#ff75ef3000000000");
    // Switched off by hand so that the later check can only pass if the trade code itself enables
    // it.
    Control(kFinalConfirm)->Enable(false);
    f.Receive(EncodeServerMessage(69));
    EXPECT_FALSE(Control(kPartnerLock)->enabled);
    ASSERT_NE(Control(kPartnerLock)->mainIcon, nullptr);
    EXPECT_EQ(Control(kPartnerLock)->mainIcon->baseBias, 3071);
    EXPECT_FALSE(Control(kFinalConfirm)->enabled) << "the own side has not locked yet";
    trade().SendTradeMoney(250);
    trade().SendTradeSetOk();
    EXPECT_EQ(Lines(), std::vector<std::string>{"T790/7"});
    EXPECT_TRUE(Control(kFinalConfirm)->enabled);
    trade().SendTradeTrade();
    EXPECT_FALSE(Control(kConcludeControl)->enabled);
    // One call collects all three requests, so this also fixes their order: the money 51, the lock
    // 49, the conclusion 52.
    EXPECT_EQ(Sent(&decoded), (std::vector<int>{51, 49, 52}));
    EXPECT_NE(decoded.find("\"amount\": 250"), std::string::npos) << decoded;

    // The conclusion: the window goes, the bag's control comes back, both sides are empty.
    f.Receive(EncodeServerMessage(68));
    EXPECT_EQ(TradeWnd(), nullptr);
    EXPECT_EQ(GetLua().GetGlobalNumber("WND_TRADE"), 0u);
    EXPECT_TRUE(BagControlEnabled());
    EXPECT_EQ(Lines(), std::vector<std::string>{"T372/7"});
    // Checked after the window has gone, because the record lives apart from it. A serial left
    // here would keep the sword counted as offered.
    EXPECT_FALSE(record().ContainsSerial(kSwordSerial));
    EXPECT_EQ(record().partnerItems[0].header.itemId, 0);
    EXPECT_EQ(record().ownItems[2].header.itemId, 0);
    // The server's message 73 arrives when the trade window is already closed and must still write
    // its line with the name.
    f.Receive(EncodeServerMessage(73, R"({"name": "Wren"})"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"T373[Wren]/7"});
}

TEST_F(Trade, LockingFirstShowsTheWaitingTextAndThePartnersLockThenEnablesTheConfirm) {
    OpenTrade();
    Control(kFinalConfirm)->Enable(false);
    trade().SendTradeSetOk();
    EXPECT_EQ(Lines(), std::vector<std::string>{"T789/7"});
    EXPECT_FALSE(Control(kFinalConfirm)->enabled);
    // In the whole trade test message 69 came while this button was still enabled, and the confirm
    // stayed off. Here it is disabled first, and the same message switches the confirm on.
    Control(kOwnLock)->Enable(false);  // the own lock button as the window's script leaves it
    f.Receive(EncodeServerMessage(69));
    EXPECT_TRUE(Control(kFinalConfirm)->enabled);
    EXPECT_EQ(Sent(), std::vector<int>{49});
}

TEST_F(Trade, ItemMessagesOutsideTheSlotsOrRunningPastTheMessageChangeNothing) {
    OpenTrade();
    // Fills partner slot 1 with herbs as a known state. Each ignored message below tries something
    // else, so any that got through would change the serial or the icon.
    f.Receive(ItemIn("Wren", 1, Item(0x500000001, kHerb, 20, 3)));
    ASSERT_NE(Control(kPartnerFirstSlot + 1)->mainIcon, nullptr);
    const std::vector<uint8_t> good = ItemIn("Wren", 1, Item(0x500000002, kSword, 20, 1, "0a0b"));
    std::vector<uint8_t> pastTheEnd = good;
    pastTheEnd.pop_back();  // the record's tail names one byte more than the message holds
    // Slots 0 to 7 exist, so 8 is the first one outside. 0xFFFFFFFF would read as -1 in a signed
    // comparison and slip under an upper limit alone. The last two are cut copies of the good
    // message, one short by a single byte and one cut to its first 39 + 84 = 123 bytes.
    const std::vector<std::vector<uint8_t>> ignored = {
        ItemIn("Wren", 8, Item(0x500000002, kSword, 20, 1)),
        ItemIn("Wren", 0xFFFFFFFF, Item(0x500000002, kSword, 20, 1)),
        ItemIn("Aster", 8, Item(kHerbSerial, kHerb, kHerbSlot, 1)),
        pastTheEnd,
        std::vector<uint8_t>(good.begin(), good.begin() + 39 + 84),
    };
    for (const auto& m : ignored) {
        f.Receive(m);
        EXPECT_EQ(record().partnerItems[1].header.serial, 0x500000001u);
        EXPECT_EQ(Control(kPartnerFirstSlot + 1)->mainIcon->baseBias, int(kHerbIcon));
        EXPECT_FALSE(record().ContainsSerial(kHerbSerial));
    }
    // The whole message is taken; an item id without a record clears the button.
    f.Receive(good);
    EXPECT_EQ(Control(kPartnerFirstSlot + 1)->mainIcon->baseBias, int(kSwordIcon));
    f.Receive(ItemIn("Wren", 1, Item(0x500000003, kMissingItem, 20, 1)));
    EXPECT_EQ(Control(kPartnerFirstSlot + 1)->mainIcon, nullptr);
}

TEST_F(Trade, MoneyColoursByAmount) {
    // The rows come in pairs, the lowest and the highest amount of each colour. 99999 still has
    // the first colour and 100000 has the second; from there each limit is ten times the last, up
    // to 1000000000. The final row is the largest 32-bit unsigned value.
    const std::map<uint32_t, std::string> cases = {
        {0, "/c#c6c3c60"},
        {99999, "/c#c6c3c699999"},
        {100000, "/c#31e310100000"},
        {999999, "/c#31e310999999"},
        {1000000, "/c#ffffff1000000"},
        {9999999, "/c#ffffff9999999"},
        {10000000, "/c#00cfff10000000"},
        {99999999, "/c#00cfff99999999"},
        {100000000, "/c#ffff84100000000"},
        {999999999, "/c#ffff84999999999"},
        {1000000000, "/c#ff75ef1000000000"},
        {4294967295u, "/c#ff75ef4294967295"},
    };
    OpenTrade();
    for (const auto& [amount, shown] : cases) {
        // Checks the function by itself and then the same amount through message 71, so a failure
        // tells whether the formatting or the label is at fault.
        EXPECT_EQ(FormatTradeMoney(amount), shown);
        f.Receive(EncodeServerMessage(71, "{\"amount\": " + std::to_string(amount) + "}"));
        EXPECT_EQ(Text(kPartnerMoney), shown);
    }
}

TEST_F(Trade, EveryEndOfATradeFreesTheOfferedItems) {
    struct End {
        const char* what;
        std::vector<std::string> lines;
        std::vector<int> sent;
    };
    // The texts also choose the action in the loop below, by the words "reason 0" and "reason 1"
    // or by the whole text. Rewording a row can change what it does, since anything unmatched
    // falls through to message 68.
    const End ends[] = {
        {"cancelled (72, reason 0)", {"T337/7"}, {}},
        {"ended by the other side (72, reason 1)", {"T418/7"}, {}},
        {"cancelled here", {"T372/7"}, {48}},
        {"map change", {}, {}},
        {"concluded (68)", {"T372/7"}, {}},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.what);
        OpenTrade();
        f.Receive(ItemIn("Aster", 0, Item(kHerbSerial, kHerb, kHerbSlot, 5)));
        f.Receive(ItemIn("Wren", 0, Item(0x500000001, kHerb, 20, 3)));
        // Both asserts make sure that there is something to free and that the bag's control is
        // really disabled. Without them the checks after the end could pass on a trade that never
        // started.
        ASSERT_TRUE(record().ContainsSerial(kHerbSerial));
        ASSERT_FALSE(BagControlEnabled());
        const std::string what = e.what;
        if (what.find("reason 0") != std::string::npos) f.Receive(EncodeServerMessage(72, R"({"reason": 0})"));
        else if (what.find("reason 1") != std::string::npos) f.Receive(EncodeServerMessage(72, R"({"reason": 1})"));
        else if (what == "cancelled here") trade().SendTradeClose();
        else if (what == "map change") trade().EndTrade();
        else f.Receive(EncodeServerMessage(68));
        EXPECT_EQ(Lines(), e.lines);
        EXPECT_EQ(Sent(), e.sent);
        // For "cancelled here" this runs before the server has answered, so the own close has to
        // free the items by itself rather than wait for message 72.
        EXPECT_FALSE(record().ContainsSerial(kHerbSerial));
        EXPECT_FALSE(record().HasSlot(0));
        EXPECT_EQ(record().partnerItems[0].header.itemId, 0);
        EXPECT_TRUE(BagControlEnabled());
        if (what == "cancelled here") {
            // The server's end closes the window.
            f.Receive(EncodeServerMessage(72, R"({"reason": 0})"));
            Lines();
        }
        EXPECT_EQ(TradeWnd(), nullptr);
    }
}

TEST_F(Trade, InvitingChecksTheStallTheGateAndTheOwnId) {
    struct Case {
        const char* what;
        bool stall, lockedOut;
        uint32_t target;
        std::vector<int> sent;
        std::vector<std::string> lines;
        uint32_t pending;
    };
    // The stall row comes first, while no target has been set yet, so a pending 0 shows that it
    // stored none. The later rows keep their target even when nothing is sent: the lockout and the
    // own id are tested after it is remembered. The own id is dropped without a line.
    const Case cases[] = {
        {"stall open: no gate asked, no target kept", true, false, kPartnerId, {}, {"T895/7"}, 0},
        {"locked out", false, true, kPartnerId, {}, {"T889[600]/7"}, kPartnerId},
        {"the own id", false, false, kOwnId, {}, {}, kOwnId},
        {"invited", false, false, 30002, {43}, {}, 30002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.social().stalls.open = c.stall;
        LockOut(c.lockedOut);
        f.stage().SendTradeInvite(c.target);
        std::string decoded;
        EXPECT_EQ(Sent(&decoded), c.sent);
        if (!c.sent.empty()) EXPECT_NE(decoded.find("\"character_id\": 30002"), std::string::npos) << decoded;
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(trade().PendingTarget(), c.pending);
    }
}

// With a second password the invitation waits for it: the password window is asked for, the
// digits go out, and the server's acceptance sends the invitation to the remembered player; a
// refusal with a lockout forgets it.
TEST_F(Trade, AnInvitationWaitsForTheSecondPassword) {
    f.Record({"CreateSafeVerifyWnd"});
    // The refusal must come first. An accepted password is remembered, so after it an invitation
    // no longer asks, and a refusal pass could not see the password window.
    for (bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        f.stage().Character().Own().secondPasswordSet = 1;
        f.stage().SendTradeInvite(30002);
        ASSERT_EQ(f.RecordedCalls().size(), 1u) << "the password window is asked for";
        f.ForgetRecordedCalls();
        EXPECT_TRUE(Sent().empty());
        ASSERT_TRUE(f.stage().Notices().EnterSafeVerify("2468"));
        std::string decoded;
        EXPECT_EQ(Sent(&decoded), std::vector<int>{73});
        f.Receive(EncodeServerMessage(99, accepted ? R"({"result": 0, "lockout": 0})" : R"({"result": 1, "lockout": 5})"));
        Lines();
        // Only the accepted password releases the waiting invitation. After the refusal the
        // digits' own request, 73, remains the last thing sent.
        EXPECT_EQ(Sent(&decoded), accepted ? std::vector<int>{43} : std::vector<int>{});
        if (accepted) EXPECT_NE(decoded.find("\"character_id\": 30002"), std::string::npos) << decoded;
        // Moves the clock past the lockout of 5 seconds from the refusal, 6000 milliseconds being
        // 6 seconds, so that the accepted pass isn't stopped at the gate.
        f.clock().Advance(6000);
    }
    // Accepted once: the next invitation goes out at once.
    f.stage().SendTradeInvite(30003);
    EXPECT_EQ(Sent(), std::vector<int>{43});
    EXPECT_TRUE(f.RecordedCalls().empty());
}

// A request that arrives while a second password is set hides its window until the password is
// accepted; given up, the trade is closed and the window leaves the own character.
TEST_F(Trade, ARequestWindowWaitsForTheSecondPassword) {
    f.Record({"CreateSafeVerifyWnd"});
    for (bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "given up");
        // The accepted pass runs first here, so its remembered password has to be forgotten.
        // Otherwise the second request would show its window at once and nothing would be left to
        // give up.
        GetSafeVerifyRun() = {};
        f.stage().Notices().ForgetVerified();
        f.stage().Character().Own().secondPasswordSet = 1;
        f.Receive(Request(kPartnerId, "Wren"));
        Lines();
        const WndHandle window = Attached();
        ASSERT_NE(window, 0u);
        CWndBase* request = f.ui().Wnd().GetWnd(window);
        EXPECT_EQ(request->visible, 0) << "hidden while the password is asked";
        EXPECT_EQ(f.RecordedCalls().size(), 1u);
        f.ForgetRecordedCalls();
        if (accepted) {
            ASSERT_TRUE(f.stage().Notices().EnterSafeVerify("2468"));
            f.Receive(EncodeServerMessage(99, R"({"result": 0, "lockout": 0})"));
            EXPECT_NE(request->visible, 0) << "shown again";
            EXPECT_NE(request->enabled, 0);
            EXPECT_EQ(Sent(), std::vector<int>{73});
            // Takes the shown window away so that the next pass can attach its own; a request that
            // finds one attached is ignored. The answer this sends is dropped by the following
            // call.
            trade().SendTradeReject(f.ui().Wnd().FindChild(window, kRequestData)->handle);
            Sent();
        } else {
            f.stage().CancelPendingVerifiedAction();
            // Giving up the password sends 48, the request of a trade close, and not the 53 that
            // refuses a request.
            EXPECT_EQ(Sent(), std::vector<int>{48}) << "the trade is closed";
            EXPECT_EQ(Attached(), 0u);
        }
        Lines();
    }
}

TEST_F(Trade, TheTradeCursorInvitesTheClickedPlayerOnly) {
    CSprite* wren = f.stage().GetOrCreatePlayerObject(kPartnerId, false);
    ASSERT_NE(wren, nullptr);
    auto* ownChar = dynamic_cast<CCharObject*>(own);
    ASSERT_NE(ownChar, nullptr);
    // A click on the map or on the own character invites nobody; a click on another player
    // invites him by his id. The cursor mode ends with the click.
    for (CSprite* picked : {static_cast<CSprite*>(nullptr), own, wren}) {
        f.stage().cursorMode = 9;
        f.stage().RunCursorAction(ownChar, picked, 10, 10);
        EXPECT_EQ(f.stage().cursorMode, 0);
    }
    std::string decoded;
    // The requests of all three clicks are read together, so exactly one 43 means that the map and
    // the own character added none.
    EXPECT_EQ(Sent(&decoded), std::vector<int>{43});
    EXPECT_NE(decoded.find("\"character_id\": 30001"), std::string::npos) << decoded;
    EXPECT_EQ(trade().PendingTarget(), kPartnerId);
}

TEST_F(Trade, WithoutTheOwnCharacterNothingHappens) {
    // Both ways to the own character are cleared. The bag still holds the herbs, so the drop below
    // has a real item and stays silent only because the character is absent.
    sprites.mainPlayer = 0;
    f.stage().ownCharacter = nullptr;
    f.Receive(Request(kPartnerId, "Wren"));
    f.Receive(Open("Wren"));
    f.Receive(EncodeServerMessage(71, R"({"amount": 5})"));
    f.Receive(EncodeServerMessage(72, R"({"reason": 1})"));
    trade().SendTradeSetOk();
    trade().SendTradeDrop(kOwnFirstSlot, kHerbSlot);
    trade().SendTradeClose();
    // Read once after all seven calls, so a request or a line from any one of them fails the test.
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(TradeWnd(), nullptr);
}

}  // namespace trade_test

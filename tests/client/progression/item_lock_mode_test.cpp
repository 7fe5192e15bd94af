// The item-lock mode through the stage proc with the real record sets: the lock button (the Lua
// row) enters the mode, clicks on the item window's slots mark items through the toolkit's event
// filter, the button again sends request 370 (decoded by the local server), and message 438 or
// the time-out ends it. Also the refusals, the confirmation when the item window closes, the
// items that move or change meanwhile, the event filter as a case table and the button marks.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/progression/item_lock/item_lock_mode.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_msgbox.h"
#include "client/world/items/items.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"
#include "tests/client/world/items/item_fixtures.h"

namespace item_lock_mode_test {

constexpr int kSword = 2001, kHerb = 3001, kCharm = 8144, kPebble = 8145;
constexpr uint64_t kSwordA = 0x100000005, kSwordB = 0x100000003, kHerbSerial = 0x100000009, kCharmSerial = 0x100000001;
constexpr int kEvCommand = 1, kEvDrag = 6, kEvDrop = 7, kEvDropX = 8, kEvCommandEx = 9, kEvClose = 15;

// The item window (carried slots 3151-3154, the lock button, a sort button and its neighbour),
// the equipment window (3901), the package window (3801), the pet-equipment window (16102 with
// slots 16110-16111) and another window with a slot control of the same ids.
std::string Windows() {
    std::string xml = R"(<window id="3150" class="1" style="1" range="0,0,300,60">)";
    for (int id : {3151, 3152, 3153, 3154, 24409, 3039, 24410}) xml += "<child>" + std::to_string(id) + "</child>";
    xml += "</window>";
    for (int i = 0; i < 4; ++i)
        xml += "<window id=\"" + std::to_string(3151 + i) + "\" class=\"0x105\" style=\"0x301\" range=\"" +
               std::to_string(22 * i) + ",0,20,20\"/>";
    xml += R"(<window id="24409" class="5" style="1" range="100,30,20,20"/>)"
           R"(<window id="3039" class="5" style="1" range="130,30,20,20"/>)"
           R"(<window id="24410" class="5" style="1" range="160,30,20,20"/>)"
           R"(<window id="3900" class="1" style="1" range="0,100,300,60"><child>3901</child></window>)"
           R"(<window id="3901" class="0x105" style="0x301" range="0,0,20,20"/>)"
           R"(<window id="3800" class="1" style="1" range="0,200,300,60"><child>3801</child></window>)"
           R"(<window id="3801" class="0x105" style="0x301" range="0,0,20,20"/>)"
           R"(<window id="16100" class="1" style="1" range="300,0,200,200"><child>16102</child></window>)"
           R"(<window id="16102" class="1" style="1" range="0,0,200,100"><child>16110</child></window>)"
           R"(<window id="16110" class="0x105" style="0x301" range="0,0,20,20"/>)"
           R"(<window id="7000" class="1" style="1" range="300,300,100,60"><child>7001</child></window>)"
           R"(<window id="7001" class="0x105" style="0x301" range="0,0,20,20"/>)";
    // Slots of other windows: the bank (its first page 25121 and two later slots, and a first-page
    // slot outside 25121), the equipment pets, the house pets, the PDComp slot, and an
    // equipment-pet slot control under a window that is not its own.
    xml += R"(<window id="2100" class="1" style="1" range="0,300,300,100">)"
           R"(<child>25121</child><child>2102</child><child>2126</child><child>24854</child></window>)"
           R"(<window id="25121" class="1" style="1" range="0,0,100,40"><child>2101</child></window>)";
    for (int id : {2101, 2102, 2126, 24854, 18001, 18002, 27210, 24692})
        xml += "<window id=\"" + std::to_string(id) + "\" class=\"0x105\" style=\"0x301\" range=\"40,0,20,20\"/>";
    xml += R"(<window id="17100" class="1" style="1" range="300,300,200,100"><child>17150</child></window>)"
           R"(<window id="17150" class="1" style="1" range="0,0,100,40"><child>18001</child></window>)"
           R"(<window id="27200" class="1" style="1" range="300,400,200,100"><child>27202</child></window>)"
           R"(<window id="27202" class="1" style="1" range="0,0,100,40"><child>27210</child></window>)"
           R"(<window id="24640" class="1" style="1" range="300,500,200,100"><child>24645</child></window>)"
           R"(<window id="24645" class="1" style="1" range="0,0,100,40"><child>24692</child></window>)"
           R"(<window id="7100" class="1" style="1" range="500,300,100,60"><child>18002</child></window>)";
    return xml;
}

class ItemLock : public ::testing::Test {
protected:
    void SetUp() override {
        items_.AddItem(kSword, 5);
        items_.AddItem(kHerb, 26);
        items_.AddItem(kCharm, 55);
        items_.AddItem(kPebble, 55);
        std::map<int64_t, std::string> texts;
        for (int id : {2369, 4303, 4304, 4305, 4306, 4307, 4308, 4309, 4311}) texts[id] = "T" + std::to_string(id);
        ASSERT_TRUE(f_.LoadStrings(texts));
        ASSERT_TRUE(f_.LoadWindows(Windows()));
        ASSERT_TRUE(msgbox_test::LoadMsgBoxDefinitions(f_.ui().Wnd()));
        f_.Record({"UpdateAutoSortItemButton"});
        f_.WriteFile("lock.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        FreeAllThings();
        ASSERT_EQ(LoadThingsFile((f_.folder() / "lock.def").c_str()), 0);
        f_.stage().spriteManager_ = &sprites_;
        own_ = f_.stage().GetOrCreatePlayerObject(20001, true);
        ASSERT_NE(own_, nullptr);
        sprites_.mainPlayer = own_->handle;
        f_.stage().ownCharacter = own_;
        f_.stage().ownItems.Reset(743);
        Put(kSwordA, kSword, 20);
        Put(kSwordB, kSword, 21, true);
        Put(kHerbSerial, kHerb, 22);
        Put(kCharmSerial, kCharm, 1);
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
        itemWnd_ = f_.Open(3150, "WND_ITEM");
        equipWnd_ = f_.Open(3900, "WND_EQUIP");
        ASSERT_TRUE(itemWnd_ && equipWnd_);
        f_.ForgetRequests();
    }
    void TearDown() override {
        f_.EndProc();
        FreeAllThings();
        ClearSystemMessages();
    }
    void Put(uint64_t serial, int id, uint16_t slot, bool locked = false) { PutIn(f_.stage().ownItems, 1, serial, id, slot, locked); }
    static void PutIn(CItems& items, uint8_t container, uint64_t serial, int id, uint16_t slot, bool locked) {
        ServerRecord record;
        record.Header(serial, id, slot, 1).Put8(32, container).Put32(57, locked ? 4 : 0);
        ASSERT_TRUE(items.SetFromRecord(record.bytes));
    }
    CItemLockMode& mode() { return f_.progression().itemLock; }
    CWndBase* Control(CWndBase* window, int id) { return f_.ui().Wnd().FindChild(window->handle, id); }
    // Fires the event on a control of the item window: true when something swallowed it.
    bool Fire(CWndBase* window, int id, int event) {
        CWndBase* control = Control(window, id);
        EXPECT_NE(control, nullptr) << id;
        return control && control->FireEvent(event, 0, 0) == 0;
    }
    void Click(int id) { Fire(itemWnd_, id, kEvCommand); }
    void Toggle() { ASSERT_TRUE(f_.Run("game.toggleitemlockmode()")); }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        ClearSystemMessages();
        return out;
    }
    // An entry of the local server's line of the request (its keys in order).
    static std::string Entry(uint64_t serial, int slot, int now, int wanted) {
        return "{\"container\": 1, \"current\": " + std::to_string(now) + ", \"serial\": " + std::to_string(serial) +
               ", \"slot\": " + std::to_string(slot) + ", \"wanted\": " + std::to_string(wanted) + "}";
    }
    static bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }
    void Answer(uint32_t number, int result) {
        f_.Receive(stage_test::EncodeServerMessage(
            438, "{\"number\": " + std::to_string(number) + ", \"result\": " + std::to_string(result) + "}"));
    }
    ItemLockMarks Marks(CWndBase* window, int id) {
        ItemLockMarks marks;
        UiGameServices* services = GetUiGameServices();
        EXPECT_NE(services, nullptr);
        if (services) EXPECT_TRUE(services->ItemLockMarksOf(Control(window, id), &marks)) << id;
        return marks;
    }

    ItemTableFixture items_;
    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
    CSprite* own_ = nullptr;
    CWndBase* itemWnd_ = nullptr;
    CWndBase* equipWnd_ = nullptr;
};

// Marked items go out in one request in serial order with the state wanted; the server's answer
// of that number ends the mode, another number does not.
TEST_F(ItemLock, MarkedItemsGoInOneRequestAndTheAnswerEndsTheMode) {
    Toggle();
    ASSERT_TRUE(mode().IsActive());
    Click(3151);
    Click(3152);
    Fire(equipWnd_, 3901, kEvCommand);
    Click(3151);  // unmarked again
    Click(3151);
    EXPECT_TRUE(Lines().empty());
    const ItemLockMarks marked = Marks(itemWnd_, 3152);
    EXPECT_TRUE(marked.active && marked.mark2 && !marked.mark1 && !marked.greyed) << "the locked sword, to be unlocked";
    Toggle();
    EXPECT_TRUE(mode().IsPending());
    const std::vector<std::string> lines = f_.DecodedRequests();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Has(lines[0], "\"count\": 3, \"number\": 1")) << lines[0];
    EXPECT_TRUE(Has(lines[0], Entry(kCharmSerial, 1, 0, 1) + ", " + Entry(kSwordB, 21, 1, 0) + ", " +
                                  Entry(kSwordA, 20, 0, 1)))
        << lines[0];
    EXPECT_FALSE(Control(itemWnd_, 24409)->enabled) << "the button waits with the request";
    Answer(2, 1);
    EXPECT_TRUE(mode().IsPending()) << "another request's answer";
    Answer(1, 0);
    EXPECT_FALSE(mode().IsPending());
    EXPECT_FALSE(mode().IsActive());
    EXPECT_EQ(Lines(), std::vector<std::string>{"T4307"}) << "result 0: refused";
    EXPECT_TRUE(Control(itemWnd_, 24409)->enabled);
    // The next request carries the next number.
    f_.clock().Advance(5000);
    Toggle();
    Click(3152);
    Toggle();
    const std::vector<std::string> next = f_.DecodedRequests();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(Has(next[0], "\"count\": 1, \"number\": 2")) << next[0];
}

TEST_F(ItemLock, NothingMarkedLeavesWithoutARequestAndASecondRequestWaitsFiveSeconds) {
    Toggle();
    Toggle();
    EXPECT_FALSE(mode().IsActive());
    EXPECT_TRUE(f_.Requests().empty());
    Toggle();
    Click(3151);
    Toggle();
    ASSERT_EQ(f_.DecodedRequests().size(), 1u);
    Answer(1, 1);
    EXPECT_TRUE(Lines().empty()) << "a result other than 0 shows nothing";
    f_.clock().Advance(4999);
    Toggle();
    Click(3151);
    Toggle();
    EXPECT_EQ(Lines(), std::vector<std::string>{"T2369"});
    EXPECT_TRUE(f_.Requests().empty());
    EXPECT_TRUE(mode().IsActive());
    f_.clock().Advance(1);
    Toggle();
    EXPECT_EQ(f_.DecodedRequests().size(), 1u);
}

// Message 27 between marking and sending: a moved item goes with its new slot, an item whose
// lock state changed is dropped; the request names only items as they are.
TEST_F(ItemLock, ItemsThatMoveOrChangeFollowOrAreDropped) {
    Toggle();
    Click(3151);
    Click(3152);
    f_.Receive(stage_test::EncodeServerMessage(
        27, "{\"changes\": [{\"kind\": 2, \"container\": 1, \"slot\": 20}, {\"kind\": 1, \"item\": {\"serial\": " +
                std::to_string(kSwordA) + ", \"item_id\": 2001, \"container\": 1, \"slot\": 23, \"count\": 1}}, "
                "{\"kind\": 1, \"item\": {\"serial\": " + std::to_string(kSwordB) +
                ", \"item_id\": 2001, \"container\": 1, \"slot\": 21, \"count\": 1, \"flags\": 0}}]}"));
    ASSERT_EQ(mode().Selection().size(), 1u);
    EXPECT_EQ(mode().Selection().at(kSwordA).slot, 23);
    Toggle();
    const std::vector<std::string> lines = f_.DecodedRequests();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Has(lines[0], "\"count\": 1, \"number\": 1, \"records\": [" + Entry(kSwordA, 23, 0, 1) + "]")) << lines[0];
}

// Closing the item window while items are marked asks first; the first button leaves the mode
// and closes the window without a request. While a request waits the window stays.
TEST_F(ItemLock, ClosingTheItemWindowAsksAndConfirmingLeavesWithoutARequest) {
    EXPECT_FALSE(itemWnd_->FireEvent(kEvClose, 0, 0) == 0) << "the mode off: the window may close";
    Toggle();
    Click(3151);
    EXPECT_EQ(itemWnd_->FireEvent(kEvClose, 0, 0), 0) << "swallowed";
    CWndMsgBox* box = msgbox_test::TopMsgBox(f_.ui().Wnd());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "T4306");
    Click(3152);
    EXPECT_EQ(mode().Selection().size(), 1u) << "no marking while the box asks";
    EXPECT_FALSE(f_.True("game.requestcloseitemlock(1)")) << "one box at a time";
    const WndHandle itemHandle = itemWnd_->handle;
    f_.stage().OnMsgBox(0, 0, CItemLockMode::kConfirmBoxUserValue);
    EXPECT_FALSE(mode().IsActive());
    EXPECT_EQ(f_.ui().Wnd().GetWnd(itemHandle), nullptr);
    EXPECT_EQ(f_.Number("WND_ITEM"), 0);
    EXPECT_TRUE(f_.Requests().empty());
    // The second button keeps the mode.
    itemWnd_ = f_.Open(3150, "WND_ITEM");
    Toggle();
    EXPECT_FALSE(f_.True("game.requestcloseitemlock(0)"));
    f_.stage().OnMsgBox(1, 0, CItemLockMode::kConfirmBoxUserValue);
    EXPECT_TRUE(mode().IsActive());
    // A waiting request keeps the window with text 4305.
    Click(3151);
    Toggle();
    ClearSystemMessages();
    EXPECT_EQ(itemWnd_->FireEvent(kEvClose, 0, 0), 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"T4305"});
}

// No answer within five seconds ends the request with text 4308, not while the connection waits
// to reconnect, also across the wrap of the tick count.
TEST_F(ItemLock, NoAnswerEndsAfterFiveSecondsAcrossTheWrap) {
    struct Case {
        const char* what;
        uint64_t start;
    };
    for (const Case& c : {Case{"ticks from 1000", 1000}, Case{"ticks 1 s before the wrap", (1ull << 32) - 1000}}) {
        SCOPED_TRACE(c.what);
        f_.clock().SetMonotonic(c.start);
        Toggle();
        Click(3151);
        Toggle();
        ASSERT_TRUE(mode().IsPending());
        f_.clock().Advance(4999);
        f_.progression().ItemLockCheckTimeout();
        EXPECT_TRUE(mode().IsPending());
        f_.clock().Advance(1);
        f_.stage().reconnectPending = true;
        f_.progression().ItemLockCheckTimeout();
        EXPECT_TRUE(mode().IsPending()) << "the connection waits to reconnect";
        f_.stage().reconnectPending = false;
        ClearSystemMessages();
        f_.progression().ItemLockCheckTimeout();
        EXPECT_FALSE(mode().IsPending());
        EXPECT_EQ(Lines(), std::vector<std::string>{"T4308"});
        f_.ForgetRequests();
        f_.clock().Advance(5000);
    }
}

// What cannot be marked: an item of a type without lock (4311), an item on the own stall's sell
// list or in the trade offer; the mode cannot start while a stall is open.
TEST_F(ItemLock, ItemsOfOtherTypesOnTheStallOrInTheTradeAreNotMarked) {
    Toggle();
    Click(3153);
    EXPECT_EQ(Lines(), std::vector<std::string>{"T4311"});
    const ItemLockMarks herb = Marks(itemWnd_, 3153);
    EXPECT_TRUE(herb.greyed && !herb.mark2);
    f_.social().stalls.AddSell(uint32_t(kSwordA), uint32_t(kSwordA >> 32), 1, 5);
    Click(3151);
    EXPECT_EQ(Lines(), std::vector<std::string>{"T4311"});
    f_.progression().tradeSlots.ownSerials[3] = kSwordB;
    Click(3152);
    EXPECT_EQ(Lines(), std::vector<std::string>{"T4311"});
    EXPECT_TRUE(mode().Selection().empty());
    Toggle();
    f_.social().stalls.open = true;
    Toggle();
    EXPECT_EQ(Lines(), std::vector<std::string>{"T4304"});
    EXPECT_FALSE(mode().IsActive());
    f_.social().stalls.open = false;
    f_.stage().Stall().viewPending = true;
    Toggle();
    EXPECT_EQ(Lines(), std::vector<std::string>{"T4304"}) << "a stall's goods asked for";
    f_.stage().Stall().viewPending = false;
    Toggle();
    EXPECT_TRUE(mode().IsActive());
}

// The event filter as a table: window, control, event; swallowed or not, and the text.
TEST_F(ItemLock, EventFilterAnswersByWindowControlAndEvent) {
    CWndBase* package = f_.Open(3800, "WND_PACKAGE");
    CWndBase* pet = f_.Open(16100, "WND_PET_EQUIP_WINDOW");
    CWndBase* other = f_.Open(7000, "WND_OTHER");
    ASSERT_TRUE(package && pet && other);
    CWndBase* petInner = Control(pet, 16102);
    struct Case {
        const char* what;
        CWndBase* window;
        int control;
        int event;
        bool swallowed;
        const char* text;  // "" none
    };
    const Case cases[] = {
        {"a drop on an item slot", itemWnd_, 3151, kEvDrop, true, "T4303"},
        {"an extra drop on the package", package, 3801, kEvDropX, true, "T4303"},
        {"a drag from an item slot", itemWnd_, 3151, kEvDrag, true, ""},
        {"the second command of an item slot", itemWnd_, 3151, kEvCommandEx, true, "T4303"},
        {"a sort button", itemWnd_, 3039, kEvCommand, true, "T4303"},
        {"the lock button's neighbour", itemWnd_, 24410, kEvCommandEx, true, ""},
        {"the lock button itself", itemWnd_, 24409, kEvCommand, false, ""},
        {"a drag from a button", itemWnd_, 24409, kEvDrag, true, ""},
        {"another event of a button", itemWnd_, 24409, 12, false, ""},
        {"another event of an item slot", itemWnd_, 3151, 12, false, ""},
        {"a slot of another window", other, 7001, kEvCommand, false, ""},
        {"a drop on another window", other, 7001, kEvDrop, false, ""},
        {"a pet-equipment slot dragged", petInner, 16110, kEvDrag, true, "T4303"},
        {"a pet-equipment slot's command", petInner, 16110, kEvCommand, false, ""},
    };
    Toggle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearSystemMessages();
        EXPECT_EQ(Fire(c.window, c.control, c.event), c.swallowed);
        EXPECT_EQ(Lines(), std::string(c.text).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    }
    EXPECT_TRUE(mode().Selection().empty());
    // Off: nothing is filtered.
    Toggle();
    for (const Case& c : cases) EXPECT_FALSE(Fire(c.window, c.control, c.event)) << c.what;
    EXPECT_TRUE(Lines().empty());
}

// Slots of other windows show the lock picture of the item they hold, under their own parents
// only, bank slots 26 to 115 only for the own bank; never selected or dimmed, also while the
// mode runs (none of those items could be marked).
TEST_F(ItemLock, OtherWindowsSlotsShowTheLockPictureOfTheirItems) {
    f_.stage().bankItems.Reset(414);
    PutIn(f_.stage().bankItems, 2, 0x200000001, kSword, 1, true);
    PutIn(f_.stage().bankItems, 2, 0x200000002, kSword, 2, true);
    PutIn(f_.stage().bankItems, 2, 0x200000003, kSword, 26, true);
    PutIn(f_.stage().bankItems, 2, 0x200000004, kHerb, 171, false);
    Put(0x300000001, kSword, 674, true);  // pet equipment 16110
    Put(0x300000002, kSword, 634, true);  // equipment pet 18001
    Put(0x300000003, kSword, 635, true);  // 18002, shown under another window
    Put(0x300000004, kSword, 552, true);  // house pet 27210
    Put(0x300000005, kSword, 30, true);   // the PDComp slot
    CWndBase* bank = f_.Open(2100, "WND_BANK");
    CWndBase* pet = f_.Open(16100, "WND_PET_EQUIP_WINDOW");
    CWndBase* equipPets = f_.Open(17100, "WND_EQUIP_PET_NEW");
    CWndBase* housePets = f_.Open(27200, "WND_HOUSEPET_SLOT");
    CWndBase* pdcomp = f_.Open(24640, "WND_PDCOMP");
    CWndBase* other = f_.Open(7100, "WND_OTHER");
    ASSERT_TRUE(bank && pet && equipPets && housePets && pdcomp && other);
    ASSERT_TRUE(f_.Run("CUR_BANK_TYPE = 0 function GetPDCompItemSlot() return 30 end"));
    struct Case {
        const char* what;
        CWndBase* frame;  // the control is looked up under it
        int control;
        bool shown;       // the button shows an item's marks
        bool locked;
    };
    const Case cases[] = {
        {"bank slot 1 under the first page", Control(bank, 25121), 2101, true, true},
        {"bank slot 2 outside the first page", bank, 2102, false, false},
        {"bank slot 26 of the own bank", bank, 2126, true, true},
        {"bank slot 171 (safe 10), unlocked", bank, 24854, true, false},
        {"pet equipment under 16102", Control(pet, 16102), 16110, true, true},
        {"an equipment pet under 17150", Control(equipPets, 17150), 18001, true, true},
        {"an equipment-pet control under another window", other, 18002, false, false},
        {"a house pet under 27202", Control(housePets, 27202), 27210, true, true},
        {"the PDComp slot", Control(pdcomp, 24645), 24692, true, true},
    };
    UiGameServices* services = GetUiGameServices();
    ASSERT_NE(services, nullptr);
    for (bool active : {false, true}) {
        if (active) Toggle();
        ASSERT_EQ(mode().IsActive(), active);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (active ? ", mode on" : ", mode off"));
            CWndBase* button = Control(c.frame, c.control);
            ASSERT_NE(button, nullptr);
            ItemLockMarks marks;
            ASSERT_EQ(services->ItemLockMarksOf(button, &marks), c.shown);
            if (!c.shown) continue;
            EXPECT_EQ(marks.mark1, c.locked);
            EXPECT_FALSE(marks.mark2);
            EXPECT_FALSE(marks.greyed);
            EXPECT_EQ(marks.active, active);
        }
    }
    // Another bank than the own one hides the later slots; the PDComp slot follows its function.
    ASSERT_TRUE(f_.Run("CUR_BANK_TYPE = 1 function GetPDCompItemSlot() return 31 end"));
    ItemLockMarks marks;
    EXPECT_FALSE(services->ItemLockMarksOf(Control(bank, 2126), &marks));
    EXPECT_TRUE(services->ItemLockMarksOf(Control(bank, 24854), &marks));
    EXPECT_TRUE(services->ItemLockMarksOf(Control(Control(bank, 25121), 2101), &marks));
    EXPECT_FALSE(services->ItemLockMarksOf(Control(Control(pdcomp, 24645), 24692), &marks));
    // Clicking them marks nothing.
    EXPECT_FALSE(Fire(Control(bank, 25121), 2101, kEvCommand));
    EXPECT_TRUE(mode().Selection().empty());
}

}  // namespace item_lock_mode_test

// The bank window and its rows: the own and the guild bank's pages with their keys and guild
// values, the page windows' slots and icons, drags and drops between bag and bank, money moved
// both ways (the requests read byte for byte and decoded by the local server), and the answers
// about keys, rented pages and the rented bag.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/data/strings/durations.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/bank/bank_rows.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "engine/core/clock.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace bank_rows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// The bank window (25 slots, money, page buttons) and the windows of pages 1 to 4 and 7, each
// with its 15 slots, found by Lua GetBankBagWnd; the bag's carried slots.
const char* const kBankWindows = R"(icon id=501 dir=wnd normal=a
icon id=2276 dir=wnd normal=a
icon id=2277 dir=wnd normal=a
icon id=2278 dir=wnd normal=a
icon id=2279 dir=wnd normal=a
window 2100 size=600,100
  controls 2101-2125 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22 OnDrag=OnBankDrag OnDrop=OnBankDrop
  controls 2261 class=2 at=0,30 size=80,16
  controls 2263 class=0x105 style=0x301 at=100,30 size=20,20
  controls 2264-2269 class=5 at=0,60 size=20,20 step=22,22
window 34001 size=400,30 at=0,110
  controls 2126-2140 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22 OnDrag=OnBankDrag OnDrop=OnBankDrop
window 34002 size=400,30 at=0,140
  controls 2141-2155 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22
window 34003 size=400,30 at=0,170
  controls 2156-2170 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22
window 34004 size=400,30 at=0,200
  controls 2171-2185 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22
window 34007 size=400,30 at=0,230
  controls 2216-2230 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22
window 3150 size=600,60 at=0,300
  controls 3151-3200 class=0x105 style=0x301 at=0,0 size=20,20 grid=25x2 step=22,22 OnDrag=OnBagDrag OnDrop=OnBagDrop
)";

const char* const kBankScripts = R"(
pages = {}
function GetBankBagWnd(page) return pages[page] or 0 end
function OnBankDrag(h, id, p1, p2) game.dragbankitem(h, id, p1, p2) end
function OnBankDrop(h, id, p1, p2) game.dropbankitem(h, id, p1, p2) return 1 end
function OnBagDrag(h, id, p1, p2) game.dragcharitem(h, id, p1, p2) end
function OnBagDrop(h, id, p1, p2) game.dropcharitem(h, id, p1, p2) return 1 end
)";

constexpr int kHerb = 3001, kSword = 2001, kPageKey = 1999, kPermanentKey = 2734, kSafeKey = 35771, kTimedKey = 35770;

class BankRows : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_NE(h.EnterOwnCharacter(), nullptr);
        ASSERT_TRUE(h.GenerateWindows(kBankWindows));
        ASSERT_TRUE(h.Run(kBankScripts));
        ItemDefine& herb = h.AddItemRecord(kHerb, 10, 501);
        herb.flag = 0x90000000u;  // stackable
        h.AddItemRecord(kSword, 9, 501).flag = 0x80000008u;
        for (int key : {kPageKey, kPermanentKey, kSafeKey, kTimedKey, 79742, 79744}) h.AddItemRecord(key, 30, 501);
        h.AddItemRecord(1, 0);  // money
        bankWnd = h.Open(2100, "WND_BANK");
        ASSERT_NE(bankWnd, nullptr);
        for (int page : {1, 2, 3, 4, 7}) {
            CWndBase* w = h.Open(34000 + page);
            ASSERT_NE(w, nullptr);
            pages[page] = w;
            ASSERT_TRUE(h.Run("pages[" + std::to_string(page) + "] = " + std::to_string(w->handle)));
        }
        bag = h.Open(3150, "WND_ITEM");
        h.UseTexts({549, 866, 919, 4255, 4281, 4310});
        h.UseText(867, {"%s"});
        ClearSystemMessages();
    }
    void TearDown() override { ClearSystemMessages(); }
    CItems& bank() { return h.stage().bankItems; }
    CItems& own() { return h.stage().ownItems; }
    void SetBankMoney(uint32_t money) {
        ASSERT_NE(h.PutItem(bank(), 0, 900, 1, int32_t(money)), nullptr);
        h.stage().UpdateBankMoneyMirror();
    }
    void SetGuildBankValue(uint32_t value) { h.stage().Guild().Guild().block.bank = value; }
    static std::string Shown(CWndBase* control) {
        auto* text = dynamic_cast<CWndStatic*>(control);
        return text ? text->ShownText() : "<none>";
    }
    static std::string Lines() {
        std::string out;
        for (const SystemMessage& m : GetSystemMessages()) out += m.text + "|";
        ClearSystemMessages();
        return out;
    }
    int Drop(int sourceDefId, uint32_t slotWord, int targetDefId) {
        DragRecord record{0, 1, 0, uint32_t(sourceDefId), slotWord};
        const uint32_t token = GetScriptRefs().Issue(&record, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
        return h.Run("game.dropbankitem(0, " + std::to_string(targetDefId) + ", 0, " + std::to_string(token) + ")");
    }
    WindowLogicHarness h;
    CWndBase* bankWnd = nullptr;
    CWndBase* bag = nullptr;
    std::map<int, CWndBase*> pages;
};

// The own bank: its slots and money, every page button enabled, each page window's icon by its
// key and its slots, pages 7 to 24 included.
TEST_F(BankRows, OwnBankShowsItsSlotsMoneyAndKeyedPages) {
    ASSERT_NE(h.PutItem(bank(), 1, 11, kHerb, 7), nullptr);
    ASSERT_NE(h.PutItem(bank(), 26, 12, kSword), nullptr);  // page 1, first slot
    ASSERT_NE(h.PutItem(bank(), 126, 13, kHerb, 3), nullptr);  // safe 7, first slot
    ASSERT_NE(h.PutItem(bank(), 116, 14, kPageKey), nullptr);  // the key of page 1
    ASSERT_NE(h.PutItem(bank(), 396, 15, kPageKey), nullptr);  // the key of page 7
    SetBankMoney(4321);
    ASSERT_TRUE(h.Run("CUR_BANK_TYPE = 0 game.initbankwnd(WND_BANK, 0, 0)"));

    EXPECT_EQ(Shown(h.Child(bankWnd, 2101)), "7");
    EXPECT_EQ(WindowLogicHarness::UserValue(h.Child(bankWnd, 2101)), uint32_t(kHerb));
    EXPECT_EQ(h.ControlIcon(h.Child(bankWnd, 2102)), -1);
    EXPECT_EQ(Shown(h.Child(bankWnd, 2261)), "4321");
    for (int id = 2264; id <= 2269; ++id) EXPECT_TRUE(WindowLogicHarness::Enabled(h.Child(bankWnd, id))) << id;
    EXPECT_EQ(h.ControlIcon(pages[1]), 2277) << "page 1 has its key";
    EXPECT_EQ(h.ControlIcon(pages[2]), 2276);
    EXPECT_EQ(h.ControlIcon(pages[7]), 2277) << "safe 7 has its key";
    EXPECT_EQ(WindowLogicHarness::UserValue(h.Child(pages[1], 2126)), uint32_t(kSword));
    EXPECT_EQ(Shown(h.Child(pages[7], 2216)), "3");

    // The money follows the bank's mirror live; the count follows its item.
    SetBankMoney(99);
    bank().GetAt(1)->header.count = 2;
    EXPECT_EQ(Shown(h.Child(bankWnd, 2261)), "99");
    EXPECT_EQ(Shown(h.Child(bankWnd, 2101)), "2");
}

// The guild bank with pages 1 to 3 open (guild bank value 6): buttons 2264 to 2266 enabled,
// 2267 to 2269 not, page icons 2279 and 2278, safes 7 to 24 not refreshed; bank type 2 keeps
// what the window showed.
TEST_F(BankRows, GuildBankOpensPagesByItsValueAndOtherTypesKeepTheWindow) {
    SetGuildBankValue(6);
    ASSERT_NE(h.PutItem(bank(), 126, 13, kHerb, 3), nullptr);
    ASSERT_TRUE(h.Run("CUR_BANK_TYPE = 1 game.initbankwnd(WND_BANK, 1, 0)"));
    for (int id = 2264; id <= 2269; ++id)
        EXPECT_EQ(WindowLogicHarness::Enabled(h.Child(bankWnd, id)), id <= 2266) << id;
    for (int page : {1, 2, 3}) EXPECT_EQ(h.ControlIcon(pages[page]), 2279) << page;
    EXPECT_EQ(h.ControlIcon(pages[4]), 2278);
    EXPECT_EQ(h.ControlIcon(pages[7]), -1);
    EXPECT_EQ(Shown(h.Child(pages[7], 2216)), "") << "safes are the own bank's";

    ASSERT_NE(h.PutItem(bank(), 1, 11, kHerb, 7), nullptr);
    ASSERT_TRUE(h.Run("CUR_BANK_TYPE = 2 game.initbankwnd(WND_BANK, 0, 0)"));
    h.side().UpdateBankWnd();
    EXPECT_EQ(h.ControlIcon(h.Child(bankWnd, 2101)), -1) << "type 2 shows nothing new";
    EXPECT_EQ(h.ControlIcon(pages[1]), 2279);
}

// Which slots take item drops after game.initbankwnd, and whether the window is refreshed.
TEST_F(BankRows, InitBankWndGivesDropFiltersByPageAndType) {
    ASSERT_NE(h.PutItem(bank(), 116, 14, kPageKey), nullptr);
    ASSERT_NE(h.PutItem(bank(), 396, 15, kPageKey), nullptr);
    ASSERT_NE(h.PutItem(bank(), 1, 11, kHerb, 7), nullptr);
    struct Case {
        const char* what;
        int window, type, page, control;
        bool filtered, refreshed;
    };
    const Case cases[] = {
        {"page 0 of bank type 2", 0, 2, 0, 2101, false, false},
        {"page 0 of the own bank", 0, 0, 0, 2101, true, true},
        {"page 1 with its key", 1, 0, 1, 2126, true, true},
        {"page 2 without its key", 2, 0, 2, 2141, false, true},
        {"safe 7 of the guild bank", 7, 1, 7, 2216, false, true},
        {"safe 7 of the own bank with its key", 7, 0, 7, 2216, true, true},
        {"page 25", 7, 0, 25, 2216, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWndBase* window = c.window ? pages[c.window] : bankWnd;
        CWndBase* control = h.Child(window, c.control);
        control->dropType = 0;
        control->dropSet = 0;
        CWndBase* shown = h.Child(bankWnd, 2101);
        shown->SetIcon(0, nullptr);
        ASSERT_TRUE(h.Run("CUR_BANK_TYPE = " + std::to_string(c.type == 2 ? 0 : c.type) + " game.initbankwnd(" +
                          std::to_string(window->handle) + ", " + std::to_string(c.type) + ", " +
                          std::to_string(c.page) + ")"));
        EXPECT_EQ(control->dropType, c.filtered ? 1 : 0);
        EXPECT_EQ(control->dropSet, c.filtered ? 0x80000000u : 0u);
        EXPECT_EQ(h.ControlIcon(shown) != -1, c.refreshed);
    }
    CWndBase* extra = h.Child(bankWnd, 2263);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->dropType, 1);
}

// Drops on the bank: a bag item goes in (out-id 56), a split stack from the bag is refused with
// text 549, bank items move (net command 14) or split (15); other sources and targets that are no
// slot do nothing.
TEST_F(BankRows, DropsOnTheBankSendTheirRequests) {
    ASSERT_NE(h.PutItem(own(), 20, 21, kHerb, 12), nullptr);
    ASSERT_NE(h.PutItem(bank(), 3, 31, kHerb, 9), nullptr);
    h.stage().Events().bankOpen = true;
    stage_test::RequestCapture capture;
    ASSERT_TRUE(Drop(3151, 20 | 5u << 16, 2105));
    EXPECT_EQ(Lines(), "T549|");
    EXPECT_TRUE(capture.frames().empty());
    ASSERT_TRUE(Drop(3151, 20, 2105));
    ASSERT_TRUE(Drop(2103, 3, 2110));
    ASSERT_TRUE(Drop(2103, 3 | 4u << 16, 2110));
    ASSERT_TRUE(Drop(3151, 21, 2105));    // an empty bag slot
    ASSERT_TRUE(Drop(12542, 0, 2105));    // the mall storage
    ASSERT_TRUE(Drop(2103, 3, 9999));     // no slot
    const std::vector<std::vector<uint8_t>>& f = capture.frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(FrameField(f[0], 2, 2), 56u);
    EXPECT_EQ(FrameField(f[0], 4, 2), 20u);
    EXPECT_EQ(FrameField(f[0], 6, 2), 5u);
    EXPECT_EQ(FrameField(f[0], 8, 4), 0u);
    EXPECT_EQ(FrameField(f[1], 2, 2), 47u);
    EXPECT_EQ(FrameField(f[1], 4, 1), 14u);
    EXPECT_EQ(FrameField(f[1], 5, 4), 3u);
    EXPECT_EQ(FrameField(f[1], 9, 4), 10u);
    EXPECT_EQ(FrameField(f[2], 4, 1), 15u);
    EXPECT_EQ(FrameField(f[2], 5, 4), 3u << 16 | 10u);
    EXPECT_EQ(FrameField(f[2], 9, 4), 4u);
    EXPECT_TRUE(DecodeWithLocalServer(f));
    EXPECT_EQ(Lines(), "");
}

// The player's drag from a bank slot: the record's words and the drop through the window
// manager; with the split modifier the stack asks for a count; a targeting mode drags nothing.
TEST_F(BankRows, DragFromTheBankThroughTheWindowManager) {
    ASSERT_NE(h.PutItem(bank(), 2, 31, kHerb, 9), nullptr);
    ASSERT_TRUE(h.Run("CUR_BANK_TYPE = 0 game.initbankwnd(WND_BANK, 0, 0) game.inititemwnd(WND_ITEM, 0)"));
    auto click = [&](CWndBase* c) {
        h.ui().Mouse(c->left + 5, c->top + 5);
        h.ui().Press();
        h.ui().Tick();
        h.ui().Release();
        h.ui().Tick();
    };
    CWndBase* from = h.Child(bankWnd, 2102);
    click(from);
    ASSERT_EQ(h.ui().Wnd().drag.data, &h.side().dragRecord);
    const DragRecord& r = h.side().dragRecord;
    EXPECT_EQ(r.sourceHandle, from->handle);
    EXPECT_EQ(r.type, 1u);
    EXPECT_EQ(r.set, 0x90000000u);
    EXPECT_EQ(r.sourceDefId, 2102u);
    EXPECT_EQ(r.value, 2u);
    stage_test::RequestCapture capture;
    click(h.Child(bag, 3152));
    ASSERT_EQ(capture.frames().size(), 1u);
    EXPECT_EQ(FrameField(capture.frames()[0], 2, 2), 57u) << "a bank item dropped in the bag";

    h.ForgetRecordedCalls();
    h.ui().In().SetCommandKey(5, true);
    click(from);
    h.ui().In().SetCommandKey(5, false);
    EXPECT_EQ(h.ui().Wnd().drag.data, nullptr);
    EXPECT_EQ(h.RecordedCalls(),
              (std::vector<std::string>{"CreateSplitItemWnd(" + std::to_string(from->handle) + ", 9)"}));
    h.stage().cursorMode = 26;
    click(from);
    EXPECT_EQ(h.ui().Wnd().drag.data, nullptr);
    h.stage().cursorMode = 0;
}

// Money between bag and bank: only amounts from 1 up to what the giving side holds are sent;
// game.getmoney caps at 2,000,000,000.
TEST_F(BankRows, SplitMoneySendsOnlyAmountsTheGivingSideHolds) {
    SetBankMoney(500);
    ASSERT_NE(h.PutItem(own(), 0, 901, 1, 70), nullptr);
    struct Case {
        int field;
        const char* amount;
        int outId;  // 0: nothing sent
    };
    const Case cases[] = {
        {2262, "0", 0},   {2262, "-5", 0},  {2262, "-4294967295", 0}, {2262, "1", 57}, {2262, "500", 57},
        {2262, "501", 0}, {2262, "0.5", 0}, {3036, "70", 56},         {3036, "71", 0}, {3037, "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.amount);
        stage_test::RequestCapture capture;
        ASSERT_TRUE(h.Run("RES_SPLIT_MONEY = " + std::to_string(c.field) + " game.setsplitmoneynum(" + c.amount + ")"));
        if (c.outId == 0) {
            EXPECT_TRUE(capture.frames().empty());
            continue;
        }
        ASSERT_EQ(capture.frames().size(), 1u);
        const std::vector<uint8_t>& f = capture.frames()[0];
        EXPECT_EQ(FrameField(f, 2, 2), uint64_t(c.outId));
        EXPECT_EQ(FrameField(f, 4, 4), 0u);
        EXPECT_EQ(FrameField(f, 8, 4), uint64_t(std::stoll(c.amount)));
        EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));
    }
    EXPECT_EQ(h.Number("game.getmoney(2262)"), 500);
    EXPECT_EQ(h.Number("game.getmoney(3036)"), 70);
    EXPECT_EQ(h.Number("game.getmoney(1)"), 0);
    SetBankMoney(3000000000u);
    EXPECT_EQ(h.Number("game.getmoney(2262)"), 2000000000);
}

// The rent requests and the page questions: sendrentbank's bounds, canusebankbag by guild
// value, isbankrent by key.
TEST_F(BankRows, RentRequestsAndPageQuestions) {
    struct Rent {
        const char* args;
        bool sent;
    };
    for (const Rent& c : {Rent{"23, 3", true}, Rent{"24, 0", false}, Rent{"0, 4", false}, Rent{"-1, 0", false},
                          Rent{"0, 0", true}}) {
        SCOPED_TRACE(c.args);
        stage_test::RequestCapture capture;
        ASSERT_TRUE(h.Run(std::string("game.sendrentbank(") + c.args + ")"));
        ASSERT_EQ(capture.frames().size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(FrameField(capture.frames()[0], 4, 1), 23u);
            EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));
        }
    }
    struct Page {
        uint32_t value;
        int kind, page;
        bool open;
    };
    const Page cases[] = {{5, 1, 3, false},      {6, 1, 3, true},      {9998, 1, 6, false}, {9999, 1, 6, true},
                          {0xFFFFFFFF, 1, 7, false}, {65535, 1, 0, false}, {65536, 1, 0, true}, {100, 1, -1, false},
                          {100, 2, 1, false},    {100, 0, 1, false}};
    for (const Page& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.kind) + " " + std::to_string(c.page));
        SetGuildBankValue(c.value);
        EXPECT_EQ(h.True("game.canusebankbag(" + std::to_string(c.kind) + ", " + std::to_string(c.page) + ")"), c.open);
    }
    ASSERT_NE(h.PutItem(bank(), 121, 14, kPageKey), nullptr);  // page 6
    ASSERT_NE(h.PutItem(bank(), 413, 15, kPageKey), nullptr);  // page 24
    for (int page : {0, 1, 6, 7, 24, 25}) {
        SCOPED_TRACE(page);
        const bool expected = page == 6 || page == 24;
        EXPECT_EQ(h.True("game.isbankrent(" + std::to_string(page) + ")"), expected);
        EXPECT_EQ(h.True("game.canusebankbag(0, " + std::to_string(page) + ")"), expected);
    }
}

// The page texts: no key or a page outside 0 to 23 shows 866, a permanent key 919, a timed key
// 867 with the time left.
TEST_F(BankRows, PageTextsByKey) {
    h.SetWallTime(1000000);
    ASSERT_NE(h.PutItem(bank(), 116, 14, kPermanentKey), nullptr);  // page 0
    ASSERT_NE(h.PutItem(bank(), 117, 15, kTimedKey), nullptr);      // page 1
    bank().GetAt(117)->header.timeLimit = 1000000 + 90;
    ASSERT_NE(h.PutItem(bank(), 396, 16, kSafeKey), nullptr);  // page 6
    ASSERT_NE(h.PutItem(bank(), 397, 17, kSafeKey), nullptr);  // page 7... read at 397
    ASSERT_NE(h.PutItem(bank(), 118, 18, kSafeKey), nullptr);  // page 2: a safe key is not permanent there
    struct Case {
        int page;
        std::string text;
    };
    EXPECT_EQ(h.Text("game.getbankbagmsg(1)"), "T867[" + FormatDuration(90) + "]");
    const Case cases[] = {{-1, "T866"}, {0, "T919"}, {3, "T866"}, {6, "T919"}, {7, "T919"}, {23, "T866"}, {24, "T866"}};
    for (const Case& c : cases) {
        EXPECT_EQ(h.Text("game.getbankbagmsg(" + std::to_string(c.page) + ")"), c.text) << c.page;
    }
    EXPECT_EQ(h.Text("game.getbankbagmsg(2)").rfind("T867[", 0), 0u);
}

// The key questions: a key counts only in a usable bag slot; the rented bag's time left.
TEST_F(BankRows, KeysAndTheRentedBag) {
    h.SetWallTime(5000);
    EXPECT_FALSE(h.True("game.hasbankkey(0)"));
    ASSERT_NE(h.PutItem(own(), 60, 41, kPageKey), nullptr);  // the rented part, not active
    EXPECT_FALSE(h.True("game.hasbankkey(0)"));
    EXPECT_EQ(Lines(), "T4255|");
    ASSERT_NE(h.PutItem(own(), 21, 42, 79744), nullptr);
    own().DeleteSlot(60);
    EXPECT_TRUE(h.True("game.hasbankkey(0)"));
    EXPECT_FALSE(h.True("game.hasbankkey(2)"));
    EXPECT_FALSE(h.True("game.hasbankkey(9)"));
    ASSERT_NE(h.PutItem(own(), 22, 43, kSafeKey), nullptr);
    ASSERT_TRUE(h.Run("RENT_BANK_INDEX = 6"));
    EXPECT_TRUE(h.True("game.hasbankkey(3)"));
    ASSERT_TRUE(h.Run("RENT_BANK_INDEX = 7"));
    EXPECT_FALSE(h.True("game.hasbankkey(3)"));

    EXPECT_EQ(h.Number("game.getbagrenttimeleft()"), 0);
    EXPECT_FALSE(h.True("game.isbagrent()"));
    h.AddItemRecord(4001, 30);
    ASSERT_NE(h.PutItem(own(), 742, 44, 4001), nullptr);
    EXPECT_EQ(h.Number("game.getbagrenttimeleft()"), 999999999);
    own().GetAt(742)->header.timeLimit = 5000 + 77;
    EXPECT_EQ(h.Number("game.getbagrenttimeleft()"), 77);
    EXPECT_TRUE(h.True("game.isbagrent()"));
    own().GetAt(742)->header.timeLimit = 4000;
    EXPECT_EQ(h.Number("game.getbagrenttimeleft()"), 0);
    EXPECT_FALSE(h.True("game.isbagrent()"));
}

// Using and closing: the take-out and close requests only while the bank is open.
TEST_F(BankRows, UseAndCloseOnlyWhileTheBankIsOpen) {
    stage_test::RequestCapture capture;
    h.stage().Events().bankOpen = true;
    ASSERT_TRUE(h.Run("game.usebankitem(4) game.closebank() game.sendrentbag()"));
    EXPECT_FALSE(h.stage().Events().bankOpen);
    ASSERT_TRUE(h.Run("WND_BANK = 0 game.usebankitem(4) game.closebank()"));
    const std::vector<std::vector<uint8_t>>& f = capture.frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(FrameField(f[0], 4, 1), 16u);
    EXPECT_EQ(FrameField(f[0], 5, 4), 4u);
    EXPECT_EQ(FrameField(f[1], 2, 2), 22u);
    EXPECT_EQ(FrameField(f[1], 4, 1), 18u);
    EXPECT_EQ(FrameField(f[2], 4, 1), 79u);
    EXPECT_TRUE(DecodeWithLocalServer(f));
}

}  // namespace bank_rows_test

// The roulette through the stage's handlers of the local server's messages 390 to 393: opening
// (errors, the window's scripts and prize buttons), results and their seats, the free countdown
// on the injected clock, the spin's animation and its request, the data checks shown to
// characters with state bit 31, and the prize log in SQLite read and written by Python's sqlite3
// module and by two processes at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "client/data/tables/drop_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/progression/roulette/roulette.h"
#include "client/progression/roulette/roulette_log.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/tooltips/tooltip_members.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using stage_test::EncodeServerMessage;
using stage_test::FeatureFixture;

constexpr uint32_t kRoulette = 1;
constexpr int kToken = 3100, kDrop = 7;
// The stage finds the own character by this id, and the prize log stores it in its PlayerID column
// as the text '20001'.
constexpr uint32_t kOwnServerId = 20001;
// The ten seats: item and count. Seats 2 and 6 hold the same prize.
constexpr int kSeatItem[10] = {3101, 3102, 3103, 3104, 3105, 3106, 3103, 3107, 3108, 3109};
// A prize matches a seat by item and count together: 3103 with count 1 fits seats 2 and 6, while
// 3103 with count 2 fits none.
constexpr int kSeatCount[10] = {5, 1, 1, 1, 2, 1, 1, 1, 3, 1};
// Stackable items (type 0: up to 1000 a stack); the others take one.
constexpr int kStackable[] = {3100, 3101, 3105, 3108};
// The index is the item id minus 3100, not the seat. Item 3103 thus has quality 3, which gives
// both of its seats a frame; the first entry belongs to the token.
constexpr int kQuality[] = {0, 1, 2, 3, 4, 1, 2, 3, 4, 1};

// Calls to these script functions are kept as text such as "SetRouletteBG(88)", in the order made.
// A recorded DoRouletteClose does not end the roulette by itself, so tests that need it closed
// call Close or the Lua function.
constexpr const char* kRecorded[] = {"DoRouletteClose",     "CreateRouletteWnd",      "SetRouletteBG",
                                     "SetRouletteNPC",      "SetRouletteTitle",       "SetRoulettePrizeItem",
                                     "SetRouletteFreeInfo", "SetRouletteCountdown",   "ChangeRouletteGridSeat",
                                     "SetRouletteStartBtnType"};

// The wheel with its prize buttons, its prize-list control 16903 and start button 16922, and the
// log with its list; the last three show tooltip window 500.
std::string Windows() {
    // The wheel names its children by id, so each child tag needs a window record with the same id
    // further on. Seat i has its button at 16910 + i, which gives 16910 to 16919.
    std::string xml = R"(<window id="500" class="10" style="0" range="0,0,10,10" fcolor="1" lines="1" words="0"/>)"
                      R"(<window id="16900" class="1" style="1" range="0,0,500,400">)"
                      R"(<child>16903</child><child>16922</child>)";
    for (int i = 0; i < 10; ++i) xml += "<child>" + std::to_string(16910 + i) + "</child>";
    xml += "</window>";
    xml += R"(<window id="16903" class="1" style="1" range="0,300,60,20" tooltip="500"/>)"
           R"(<window id="16922" class="1" style="1" range="100,300,60,20" tooltip="500"/>)";
    for (int i = 0; i < 10; ++i)
        xml += "<window id=\"" + std::to_string(16910 + i) +
               "\" class=\"0x105\" style=\"1\" range=\"0,0,40,40\" fcolor=\"1\" title=\"\"/>";
    xml += R"(<window id="16925" class="1" style="1" range="0,0,300,300"><child>16928</child></window>)"
           R"(<window id="16928" class="0x50009" style="0x1000001" range="0,0,300,280" cols="1" rows="5" tooltip="500"/>)";
    return xml;
}

// A roulette record's attributes (the good one by default) with some replaced.
std::string RouletteXml(std::map<std::string, std::string> changes = {}) {
    // The times hold year, month, day, hour and minute in two digits each: 2601010000 is the first
    // minute of 2026 and 2612312359 its last. A spin costs two of item 3100, and the prizes come
    // from drop 7.
    std::map<std::string, std::string> a = {{"id", "1"},          {"start_time", "2601010000"}, {"end_time", "2612312359"},
                                            {"npc_icon", "77"},   {"board_icon", "88"},         {"token_id", "3100"},
                                            {"expense_count", "2"}, {"free_max", "3"},         {"free_countdown", "600"},
                                            {"prizes_id", "7"}};
    // A change overwrites the good value under the same key, so a test names just the one
    // attribute it wants to break and the rest of the record stays valid.
    for (auto& [k, v] : changes) a[k] = v;
    std::string xml = "<roulette";
    for (auto& [k, v] : a) xml += " " + k + "=\"" + v + "\"";
    return xml + "/>";
}

// With the default changedSeat of -1 no seat is replaced. DropXml(10, 0, 3101, 1001) keeps ten
// entries and puts 1001 of item 3101 on seat 0; DropXml(9) leaves the last seat out. Attributes
// count from 1, so seat 0 is item1 and count1.
std::string DropXml(int entries = 10, int changedSeat = -1, int changedItem = 0, int changedCount = 0) {
    std::string xml = "<drop id=\"7\" item_count=\"" + std::to_string(entries) + "\"";
    for (int i = 0; i < entries; ++i) {
        const int item = i == changedSeat ? changedItem : kSeatItem[i];
        const int count = i == changedSeat ? changedCount : kSeatCount[i];
        xml += " item" + std::to_string(i + 1) + "=\"" + std::to_string(item) + "\" count" + std::to_string(i + 1) +
               "=\"" + std::to_string(count) + "\"";
    }
    return xml + "/>";
}

// The values of messages 390 and 392. The countdown is in seconds: above 0 the free spin has to
// wait, 0 offers it now, and -1 means there is none to wait for.
std::string Free(uint32_t id, int freeCount, int countdown) {
    return "{\"roulette_id\": " + std::to_string(id) + ", \"free_count\": " + std::to_string(freeCount) +
           ", \"countdown\": " + std::to_string(countdown) + "}";
}
// The values of message 391. The hint is a seat counted from 0; it matters only with code 0 and a
// prize item, since other results pick no seat.
std::string Result(int code, int item, int count, int hint) {
    return "{\"roulette_id\": 1, \"code\": " + std::to_string(code) + ", \"prize_item\": " + std::to_string(item) +
           ", \"prize_count\": " + std::to_string(count) + ", \"seat_hint\": " + std::to_string(hint) + "}";
}
// The values of message 393. The cost is fixed at two of item 3100, so a test that wants the row
// of a free spin has to write its own values.
std::string Prize(uint32_t id, uint32_t time, int item, int count) {
    return "{\"roulette_id\": " + std::to_string(id) + ", \"result_time\": " + std::to_string(time) +
           ", \"prize_item\": " + std::to_string(item) + ", \"prize_count\": " + std::to_string(count) +
           ", \"token_item\": 3100, \"token_count\": 2}";
}

// Runs a Python program with the arguments; its standard output.
std::string Python(const std::string& program, const std::vector<std::string>& args) {
    const std::string dir = testing_support::TempDir().path();
    // The shell gets the program and its arguments in single quotes, so neither may contain one.
    // That is why the Python and SQL texts in these tests use double quotes throughout.
    std::string command = "python3 -c '" + program + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        // The output is read to its end before the close, so the program cannot stall on a full
        // pipe. A Python error gives an exit status other than 0 and fails the test here with its
        // command.
        EXPECT_EQ(pclose(p), 0) << command << "\n" << out;
    }
    return out;
}

class Roulette : public ::testing::Test {
protected:
    // The order matters: the item records come before the roulette data that names them, the
    // windows before they are opened, and the sprite definition before the player object built
    // from it. Handlers look up the own character, so without it they would do nothing.
    void SetUp() override {
        for (int id : {kToken, 3101, 3102, 3103, 3104, 3105, 3106, 3107, 3108, 3109}) {
            ItemDefine& d = items_.AddItem(id, 0);
            d.flag = 0;
            for (int s : kStackable)
                if (s == id) d.flag = 0x10000000u;
            // For the ids listed above, id - 3100 runs from 0 to 9, which stays inside the ten
            // entries of kQuality.
            d.quality_color = id == kToken ? 0 : kQuality[id - 3100];
        }
        ASSERT_TRUE(f_.LoadStrings({{3779, "Roulette error %d"},
                                    {3780, "Busy, try in %d"},
                                    {3778, "Next free %02d:%02d"},
                                    {3790, "No free spins"},
                                    {5, "Text five"},
                                    {1270000001, "Lucky Wheel"}}));
        LoadData(RouletteXml(), DropXml());
        ASSERT_TRUE(f_.LoadWindows(Windows()));
        f_.Record(std::vector<std::string>(std::begin(kRecorded), std::end(kRecorded)));
        // 15 June 2026, inside the roulette's period.
        f_.clock().SetWallMicroseconds(1781524800LL * 1000000);
        // The last counted second is shared by the whole class and not held per object, so a value
        // left by an earlier test would make the first tick here count from a foreign time.
        CRoulette::LastClockSecond() = 0;
        // The player object's sprite definition (freed with the test).
        f_.WriteFile("roulette.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        // Thing definitions are global to the process, so leftovers are released before this
        // test's file is loaded.
        FreeAllThings();
        ASSERT_EQ(LoadThingsFile((f_.folder() / "roulette.def").c_str()), 0);
        f_.stage().spriteManager_ = &sprites_;
        own_ = f_.stage().GetOrCreatePlayerObject(kOwnServerId, true);
        ASSERT_NE(own_, nullptr);
        // The handle in the sprite manager and the pointer on the stage must name the same sprite.
        // Clearing the handle alone is enough to make the message handlers ignore their messages.
        sprites_.mainPlayer = own_->handle;
        f_.stage().ownCharacter = own_;
        f_.stage().ownItems.Reset(743);
        // Four tokens pay for two spins at two each, so the paid start button, type 1, is
        // available unless a test empties the bag.
        SetTokens(4);
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
        wnd_ = f_.Open(16900, "WND_ROULETTE");
        log_ = f_.Open(16925, "WND_ROULETTE_LOG");
        ASSERT_NE(wnd_, nullptr);
        ASSERT_NE(log_, nullptr);
    }
    void TearDown() override {
        // The proc ends first because its sprites still use the thing definitions that the next
        // call releases.
        f_.EndProc();
        FreeAllThings();
    }
    void LoadData(const std::string& roulette, const std::string& drop) {
        // Both stores are emptied before loading, so a test can call this again and see the new
        // records alone, without the pair loaded in SetUp.
        kRouletteTable.store->Release();
        kDropTable.store->Release();
        ASSERT_TRUE(f_.LoadTable(kDropTable, LoadDropTable, drop));
        ASSERT_TRUE(f_.LoadTable(kRouletteTable, LoadRouletteTable, roulette));
    }
    void SetTokens(int count) {
        CItems& bag = f_.stage().ownItems;
        // The bag is emptied first, so the count replaces the old one and does not add to it. With
        // 0 no record is set and the bag stays without tokens.
        bag.Reset(743);
        if (count > 0) ASSERT_TRUE(bag.SetFromRecord(ServerRecord().Header(0x500000001, kToken, 30, count).bytes));
    }
    CCharObject* Own() { return own_->AsCharObject(); }
    CRoulette& roulette() { return f_.progression().roulette; }
    void Send(int id, const std::string& values) { f_.Receive(EncodeServerMessage(id, values)); }
    // Hands over the recorded calls and forgets them, so each check sees just what happened since
    // the one before. Calling it for no result is how a test drops calls it does not care about.
    std::vector<std::string> Calls() {
        std::vector<std::string> calls = f_.RecordedCalls();
        f_.ForgetRecordedCalls();
        return calls;
    }
    // Like Calls, this empties what it reads: a second call with nothing in between returns an
    // empty list, which the tests use to show that no further line was written.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        ClearSystemMessages();
        return out;
    }
    CWndRouletteLogList* LogList() {
        return dynamic_cast<CWndRouletteLogList*>(f_.ui().Wnd().FindChild(log_->handle, CRoulette::kLogList));
    }
    // The lines of the first tooltip window of a control of the wheel or the log, opened first.
    // An item record of the fixture's, to name.
    ItemDefine& Item(int id) { return *const_cast<ItemDefine*>(datas::GetItemData(id)); }
    CWndBase* Control(CWndBase* window, int id) { return f_.ui().Wnd().FindChild(window->handle, id); }
    std::vector<std::string> TipLines(CWndBase* control) {
        std::vector<std::string> out;
        if (!control) return {"no control"};
        // The tooltip window exists only once the control has opened it, and the tooltip functions
        // fill a window that is already there. So a test calls this first for an empty list and
        // again after filling. The marker texts make a missing control or tooltip fail as a
        // readable mismatch.
        if (!control->tooltipHandles[0]) control->OpenTooltip();
        auto* tip = dynamic_cast<CWndTooltip*>(f_.ui().Wnd().GetWnd(control->tooltipHandles[0]));
        if (!tip) return {"no tooltip"};
        for (const MultiStaticLine& line : tip->lines) out.push_back(line.text);
        return out;
    }
    // The log list's rows as "time:item*count".
    std::vector<std::string> LogRows() {
        std::vector<std::string> rows;
        if (CWndRouletteLogList* list = LogList())
            for (int i = 0; i < list->GetItemCount(); ++i)
                if (auto* r = static_cast<const RouletteLogRow*>(list->GetItemData(i)))
                    rows.push_back(std::to_string(uint32_t(r->time)) + ":" + std::to_string(r->prizeId) + "*" +
                                   std::to_string(r->prizeCount));
        return rows;
    }
    std::string DbPath() { return f_.folder() / "save/Roulette/RouletteLog.db"; }
    // Opens the roulette with a countdown; the calls forgotten.
    void OpenRoulette(int countdown = 600, int freeCount = 1) {
        Send(390, Free(kRoulette, freeCount, countdown));
        // A failed assertion leaves just this helper, not the test that called it. The pending
        // system lines are printed with the failure, as they hold the error number that kept the
        // roulette closed.
        ASSERT_TRUE(roulette().IsOpen()) << ::testing::PrintToString(Lines());
        Calls();
        Lines();
    }
    // Advances both clocks by ms and runs one in-game tick of the roulette.
    void Tick(uint64_t ms = 0) {
        // The clock moves before the tick, so the tick already sees the later time. Tick() with no
        // argument runs the roulette again at the same instant.
        f_.clock().Advance(ms);
        f_.stage().progression().TickRoulette();
    }

    // The tables and the sprites outlive the proc (which deletes its sprites when it goes).
    ItemTableFixture items_;
    CSpriteManager sprites_;
    FeatureFixture f_;
    CSprite* own_ = nullptr;
    CWndBase* wnd_ = nullptr;
    CWndBase* log_ = nullptr;
};

// With the roulette closed, message 390 checks the data and then drives the window through the
// scripts in a fixed order: frame, pictures, title, ten prizes, free-spin information and the
// start button.
TEST_F(Roulette, OpeningFillsTheWindowAndAnswersErrors) {
    Send(390, Free(kRoulette, 1, 90));
    ASSERT_TRUE(roulette().IsOpen());
    std::vector<std::string> expected = {"CreateRouletteWnd()", "SetRouletteBG(88)", "SetRouletteNPC(77)",
                                         std::string("SetRouletteTitle(") + datas::GetRouletteData(1)->name + ")"};
    for (int i = 0; i < 10; ++i)
        expected.push_back("SetRoulettePrizeItem(" + std::to_string(i) + ", " + std::to_string(kSeatItem[i]) + ", " +
                           std::to_string(kSeatCount[i]) + ")");
    // One free spin of at most three reads 01/03, and 90 seconds read 01:30. The button is type 1
    // because the countdown still runs and the bag holds enough tokens.
    expected.insert(expected.end(), {"SetRouletteFreeInfo(01/03)", "SetRouletteCountdown(Next free 01:30)",
                                     "SetRouletteStartBtnType(1)"});
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(Lines(), std::vector<std::string>{});
    for (int i = 0; i < 10; ++i) {
        auto* button = dynamic_cast<CWndItemButton*>(f_.ui().Wnd().FindChild(wnd_->handle, 16910 + i));
        ASSERT_NE(button, nullptr);
        // Qualities 2 and above have a frame.
        EXPECT_EQ(button->qualityFrame != nullptr, kQuality[kSeatItem[i] - 3100] >= 2) << i;
    }
    EXPECT_EQ(roulette().GetPrizeDropId(), kDrop);

    // A second 390 while open: the script closes it, the error is a system line.
    Send(390, Free(kRoulette, 1, 90));
    EXPECT_EQ(Calls(), std::vector<std::string>{"DoRouletteClose()"});
    EXPECT_EQ(Lines(), std::vector<std::string>{"Roulette error -101"});

    // An unknown roulette after closing: -103, and nothing opens.
    roulette().Close();
    Send(390, Free(42, 1, 90));
    EXPECT_FALSE(roulette().IsOpen());
    EXPECT_EQ(Lines(), std::vector<std::string>{"Roulette error -103"});
    EXPECT_EQ(Calls(), std::vector<std::string>{});

    // Without the own character the handlers do nothing at all.
    sprites_.mainPlayer = 0;
    Send(390, Free(kRoulette, 1, 90));
    Send(392, Free(kRoulette, 1, 90));
    Send(391, Result(-3, 0, 0, 0));
    EXPECT_FALSE(roulette().IsOpen());
    EXPECT_EQ(Lines(), std::vector<std::string>{});
    EXPECT_EQ(Calls(), std::vector<std::string>{});
}

// A good result sets the target and lets the wheel spin on. A hint counts only if its seat holds
// the prize, else the first matching seat is taken. The other results leave the target at -1.
TEST_F(Roulette, ResultsPickTheirSeatOrClose) {
    struct Case {
        const char* name;
        int code, item, count, hint;
        int target;  // -1: none
        bool spinning;  // a result on no seat leaves the closing to the script
        std::vector<std::string> calls, lines;
    };
    const Case cases[] = {
        {"the hint seat with the right prize wins over an earlier one", 0, 3103, 1, 6, 6, true, {}, {}},
        {"a hint on another prize: the first matching seat", 0, 3103, 1, 5, 2, true, {}, {}},
        {"a hint outside the seats", 0, 3108, 3, 10, 8, true, {}, {}},
        {"a prize on no seat", 0, 3103, 2, 2, -1, true, {"DoRouletteClose()"}, {"Roulette error -104"}},
        {"a negative code", -3, 0, 0, 0, -1, false, {"DoRouletteClose()"}, {}},
        {"a positive code", 5, 3101, 5, 0, -1, false, {"ChangeRouletteGridSeat(-1)", "SetRouletteStartBtnType(1)"}, {}},
        {"no item", 0, 0, 1, 0, -1, false, {"ChangeRouletteGridSeat(-1)", "SetRouletteStartBtnType(1)"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing first keeps OpenRoulette from running into the -101 answer, as some cases leave
        // the roulette open or even spinning. Nothing takes tokens from the bag in this loop, so
        // Start(1) works for each case.
        roulette().Close();
        OpenRoulette(600);
        roulette().Start(1);
        ASSERT_TRUE(roulette().IsSpinning());
        Calls();
        Send(391, Result(c.code, c.item, c.count, c.hint));
        EXPECT_EQ(roulette().target(), c.target);
        // With a prize on no seat the roulette still spins after the message, because the closing
        // script was asked to end it and here that script is just recorded.
        EXPECT_EQ(roulette().IsSpinning(), c.spinning);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(Lines(), c.lines);
    }
}

TEST_F(Roulette, ResultCodesShowTheirMessageBox) {
    struct Case {
        int code;
        std::string text;
    };
    ASSERT_TRUE(msgbox_test::LoadMsgBoxDefinitions(f_.ui().Wnd()));
    // A negative code goes as a number into the general text 3779. A positive code is itself the
    // id of the text: 3780 has a place for a number, 5 has none and is shown as it stands.
    const Case cases[] = {{-3, "Roulette error -3"}, {3780, "Busy, try in 2"}, {5, "Text five"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        OpenRoulette();
        // Boxes from earlier rounds stay open, so the number is compared with the count just
        // before the message, and the newest box is the last in the list.
        const size_t before = msgbox_test::OpenMsgBoxes(f_.ui().Wnd()).size();
        Send(391, Result(c.code, 3101, 5, 0));
        const std::vector<CWndMsgBox*> boxes = msgbox_test::OpenMsgBoxes(f_.ui().Wnd());
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back()->text, c.text);
        roulette().Close();
    }
    // A result of 0 shows no box.
    OpenRoulette();
    const size_t before = msgbox_test::OpenMsgBoxes(f_.ui().Wnd()).size();
    Send(391, Result(0, 3101, 5, 0));
    EXPECT_EQ(msgbox_test::OpenMsgBoxes(f_.ui().Wnd()).size(), before);
}

// The button types seen here: 2 offers the free spin, 1 the paid one, and 0 neither. The free spin
// goes first when the countdown is 0; otherwise the tokens decide between 1 and 0.
TEST_F(Roulette, FreeCountdownRunsOnTheWallClock) {
    // -1: no countdown, never ticks, no free spin.
    OpenRoulette(-1, 0);
    Tick(5000);
    Tick(5000);
    EXPECT_EQ(roulette().countdown(), -1);
    EXPECT_EQ(roulette().startButtonType(), 1);
    EXPECT_TRUE(f_.Requests().empty());
    // Both texts come from the message alone: a free count of 0 out of 3 gives 00/03, and a
    // countdown of -1 picks the text without a time.
    Send(392, Free(kRoulette, 0, -1));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetRouletteFreeInfo(00/03)", "SetRouletteCountdown(No free spins)"}));

    // 0: the free spin at once; without tokens too.
    SetTokens(0);
    Send(392, Free(kRoulette, 1, 0));
    EXPECT_EQ(roulette().startButtonType(), 2);
    // Five seconds are left and the bag is empty, so neither kind of spin can be offered.
    Send(392, Free(kRoulette, 1, 5));
    EXPECT_EQ(roulette().startButtonType(), 0);
    // Another roulette's information is ignored.
    Send(392, Free(2, 1, 0));
    EXPECT_EQ(roulette().startButtonType(), 0);
    Calls();

    // 5 seconds: the first tick starts counting, 2 s later 3 are left, a clock gone back counts
    // one, and at 0 request 357 goes and the free spin is offered.
    Tick();
    EXPECT_EQ(roulette().countdown(), 5);
    Tick(2000);
    EXPECT_EQ(roulette().countdown(), 3);
    Tick(400);  // the same second: nothing
    EXPECT_EQ(roulette().countdown(), 3);
    // The clock now stands 100 seconds before the time set in SetUp. Taking the difference as it
    // is would raise the countdown from 3 to more than 100; one second is counted instead and 2
    // are left.
    f_.clock().SetWallMicroseconds(1781524800LL * 1000000 - 100 * 1000000LL);
    Tick();
    EXPECT_EQ(roulette().countdown(), 2);
    EXPECT_TRUE(f_.Requests().empty());
    // Ten seconds pass with 2 left. The countdown stops at 0 and does not go to -8, which matters
    // because negative values mean that there is no countdown.
    Tick(10000);
    EXPECT_EQ(roulette().countdown(), 0);
    ASSERT_EQ(f_.Requests().size(), 1u);
    // The low byte comes first: 6 is the length of what follows the first two bytes, 0x65 0x01 is
    // request 357 (0x0165), and the last four bytes are roulette id 1.
    EXPECT_EQ(f_.Requests()[0], (std::vector<uint8_t>{6, 0, 0x65, 0x01, 1, 0, 0, 0}));
    EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests()));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetRouletteCountdown(Next free 00:05)", "SetRouletteCountdown(Next free 00:03)",
                                                 "SetRouletteCountdown(Next free 00:02)", "SetRouletteCountdown(Next free 00:00)"}));
    // The tick that reaches 0 makes no start-button call, as the four recorded calls show, so the
    // type is worked out anew here before it is read.
    roulette().RefreshStartButton();
    EXPECT_EQ(roulette().startButtonType(), 2);
    Tick(5000);
    EXPECT_EQ(f_.Requests().size(), 1u) << "no second request at 0";
}

// A spin has two clocks of its own: the step interval, which shrinks as the wheel turns, and the
// four seconds until the request. The request goes out while the wheel turns, and the result later
// decides where it stops.
TEST_F(Roulette, SpinSlowsDownStopsOnItsSeatAndAsksOnceAfterFourSeconds) {
    OpenRoulette(600);
    f_.ForgetRequests();
    // Type 2 is not offered (the countdown runs); type 1 is.
    ASSERT_TRUE(f_.Run("game.roulettestart(2)"));
    EXPECT_FALSE(roulette().IsSpinning());
    ASSERT_TRUE(f_.Run("game.roulettestart(1)"));
    ASSERT_TRUE(roulette().IsSpinning());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetRouletteStartBtnType(0)", "ChangeRouletteGridSeat(0)"}));
    // A second start during a spin is ignored: it must not put the wheel back on seat 0 or begin
    // the four seconds again.
    roulette().Start(1);
    EXPECT_EQ(Calls(), std::vector<std::string>{});

    // Each step waits more than its interval: 400, 350, ..., 50, then 15.
    const uint32_t intervals[] = {400, 350, 300, 250, 200, 150, 100, 50, 15, 15, 15, 15};
    uint64_t elapsed = 0;
    size_t requestAt = 0;
    std::vector<int> seats;
    for (uint32_t interval : intervals) {
        // A step needs strictly more than the interval. After exactly 400 ms the wheel is still on
        // seat 0, and the one extra millisecond below moves it to seat 1.
        Tick(interval);  // not more than the interval: no step
        elapsed += interval;
        EXPECT_EQ(roulette().seat(), seats.empty() ? 0 : seats.back());
        Tick(1);
        elapsed += 1;
        seats.push_back(roulette().seat());
        if (!requestAt && !f_.Requests().empty()) requestAt = elapsed;
    }
    // Twelve steps from seat 0 pass seat 9 and go on at 0, ending on 2. The intervals add up to
    // 1860 ms and the extra milliseconds to 12, so 1872 ms have passed.
    EXPECT_EQ(seats, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));
    // The request went once, in the tick where four seconds had passed.
    ASSERT_EQ(f_.Requests().size(), 0u) << "less than four seconds so far";
    // This moves the clock by 4000 - 1872 - 1 = 2127 ms, to 3999 ms after the start. Unlike a
    // step, the request goes when its time is reached exactly, at 4000 ms.
    Tick(4000 - elapsed - 1);
    EXPECT_TRUE(f_.Requests().empty());
    Tick(1);
    ASSERT_EQ(f_.Requests().size(), 1u);
    // Length 7, request 356 (0x0164), roulette id 1 in four bytes, and a last byte that is 0 for a
    // paid spin and 1 for a free one.
    EXPECT_EQ(f_.Requests()[0], (std::vector<uint8_t>{7, 0, 0x64, 0x01, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests()));
    Tick(3000);
    EXPECT_EQ(f_.Requests().size(), 1u);

    // The result names seat 6: the wheel runs on (15 ms a step) and stops there.
    Send(391, Result(0, 3106, 1, 5));
    EXPECT_EQ(roulette().target(), 5);
    Calls();
    // One millisecond over the shortest interval moves the wheel on. Thirty ticks are room for
    // three full turns, so a wheel that misses its seat fails the test and does not loop forever.
    for (int i = 0; i < 30 && roulette().IsSpinning(); ++i) Tick(16);
    EXPECT_FALSE(roulette().IsSpinning());
    EXPECT_EQ(roulette().seat(), 5);
    std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    // Ticks can also record countdown calls among the seat changes, so just the end is compared:
    // the last seat first, then the button that offers the next spin.
    EXPECT_EQ(calls.back(), "SetRouletteStartBtnType(1)");
    EXPECT_EQ(calls[calls.size() - 2], "ChangeRouletteGridSeat(5)");

    // A free spin sends its flag.
    f_.ForgetRequests();
    Send(392, Free(kRoulette, 1, 0));
    roulette().Start(2);
    ASSERT_TRUE(roulette().IsSpinning());
    Tick(4000);
    ASSERT_EQ(f_.Requests().size(), 1u);
    EXPECT_EQ(f_.Requests()[0], (std::vector<uint8_t>{7, 0, 0x64, 0x01, 1, 0, 0, 0, 1}));
}

// Message 393 may arrive while the wheel still turns, and showing the row then would give the
// result away. Prizes therefore wait in a list, and a tick after the stop moves them to the file
// and the window.
TEST_F(Roulette, PrizesReachTheLogOnlyAfterTheWheelStops) {
    OpenRoulette(600);
    roulette().Start(1);
    Send(393, Prize(kRoulette, 3000000000u, 3106, 1));
    Send(393, Prize(2, 3000000001u, 3101, 5));  // another roulette: stored, not listed
    Tick(1);
    // A tick has run and both prizes are still waiting, because the wheel is spinning.
    EXPECT_EQ(roulette().pendingLogs(), 2u);
    // Opening read the log (and made the empty file); nothing is written yet.
    EXPECT_EQ(Python("import sqlite3,sys\nprint(sqlite3.connect(sys.argv[1]).execute(\"SELECT count(*) FROM sqlite_master\").fetchone())",
                     {DbPath()}),
              "(0,)\n");
    EXPECT_EQ(LogRows(), std::vector<std::string>{});
    Tick(4000);
    Send(391, Result(0, 3106, 1, 5));
    // 401 ms is more than the longest interval of 400, so the wheel can move at each tick whatever
    // its speed is by then.
    for (int i = 0; i < 100 && roulette().IsSpinning(); ++i) Tick(401);
    ASSERT_FALSE(roulette().IsSpinning());
    // The stop and the writing are separate steps, so one more tick is run before the waiting list
    // and the file are checked.
    Tick(1);
    EXPECT_EQ(roulette().pendingLogs(), 0u);
    EXPECT_EQ(LogRows(), std::vector<std::string>{"3000000000:3106*1"});
    // Both are in the file, as Python reads it.
    EXPECT_EQ(Python("import sqlite3,sys\n"
                     "for r in sqlite3.connect(sys.argv[1]).execute(\"SELECT PlayerID, typeof(PlayerID), RouletteIdx, "
                     "ResultTime, PrizeItemID, PrizeCount, TokenID, TokenCount FROM RouletteLog ORDER BY ID\"): print(r)",
                     {DbPath()}),
              "('20001', 'text', '1', 3000000000, 3106, 1, 3100, 2)\n"
              "('20001', 'text', '2', 3000000001, 3101, 5, 3100, 2)\n");

    // Closed: a prize is stored but listed nowhere.
    ASSERT_TRUE(f_.Run("game.rouletteclose()"));
    EXPECT_FALSE(roulette().IsOpen());
    Send(393, Prize(kRoulette, 5, 3101, 5));
    Tick(1);
    EXPECT_EQ(LogRows().size(), 1u);
    OpenRoulette(600);
    // The file now holds three rows, two of them for roulette 1. Those two are added to the one
    // row still in the list control, which makes three.
    EXPECT_EQ(LogRows().size(), 3u) << "the list of the list's own, with the two rows of this roulette loaded again";
}

// The limit of 100 has to count the rows of this character alone. The other character's rows fall
// after 50, 100 and 150; if they counted, two of them would be among the newest hundred and leave
// 98.
TEST_F(Roulette, ListShowsTheNewestHundredInStorageOrder) {
    ASSERT_TRUE(CRoulette::EnsureLogFolder());
    for (uint32_t i = 1; i <= 150; ++i) {
        RouletteLogEntry e{kRoulette, i, int(3100 + i % 10), int(i), kToken, 2};
        // The item, count and time all derive from i, so a row that is misplaced or mixed up with
        // another shows in the comparison below.
        ASSERT_TRUE(SaveRoulettePrize(DbPath().c_str(), kOwnServerId, e));
        if (i % 50 == 0) ASSERT_TRUE(SaveRoulettePrize(DbPath().c_str(), kOwnServerId + 1, e));  // another character
    }
    OpenRoulette();
    const std::vector<std::string> rows = LogRows();
    ASSERT_EQ(rows.size(), 100u);
    // The 150 own rows minus the newest 100 leave 51 as the oldest one listed. It comes first, so
    // row 0 is "51:3101*51" and row 99 is "150:3100*150".
    for (uint32_t i = 51; i <= 150; ++i)
        EXPECT_EQ(rows[i - 51], std::to_string(i) + ":" + std::to_string(3100 + i % 10) + "*" + std::to_string(i));
}

TEST_F(Roulette, LogFilesWrittenWithThePrintfStatementsReadAlike) {
    // Python writes rows with the old printf-built statement ("%lu, %d, %lu, %d, ..."), including a
    // character id of 4294967295, a roulette id of 0x80000001 (written as -2147483647) and a time
    // above 2^31; a fresh file without the table first.
    std::filesystem::create_directories(f_.folder() / "save/Roulette");
    {
        // The vector starts with a row in it to show that a failed load empties it and does not
        // leave old rows to be listed.
        std::vector<RouletteLogRow> rows = {{1, 2, 3, 4, 5}};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(LoadRoulettePrizes(DbPath().c_str(), 1, 1, &rows));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("Roulette Load Log Fail, ErrMsg: no such table: RouletteLog\n", 0), 0u) << out;
        EXPECT_TRUE(rows.empty());
    }
    // Of the four rows, the second has another roulette and the fourth another character, so the
    // load below finds the first and the third. The id 0x80000001 is 2147483649 unsigned, and
    // taken as a signed 32-bit number it is 2147483649 - 4294967296 = -2147483647.
    Python(std::string("import sqlite3,sys\n"
                       "c = sqlite3.connect(sys.argv[1])\n"
                       "c.execute(\"") + kRouletteLogTable + "\")\n"
                       "f = \"INSERT INTO RouletteLog (PlayerID, RouletteIdx, ResultTime, PrizeItemID, PrizeCount, "
                       "TokenID, TokenCount) VALUES(%lu, %d, %lu, %d, %d, %d, %d)\"\n"
                       "for v in [(4294967295, -2147483647, 4000000000, 3101, 5, 3100, 2), (4294967295, 1, 7, 3102, 1, 0, 0),"
                       " (4294967295, -2147483647, 8, -1, 2, 3100, 2), (1, -2147483647, 9, 3103, 1, 3100, 2)]:\n"
                       "    c.execute(f.replace(\"%lu\", \"%d\") % v)\n"
                       "c.commit()\n",
           {DbPath()});
    std::vector<RouletteLogRow> rows;
    ASSERT_TRUE(LoadRoulettePrizes(DbPath().c_str(), 4294967295u, 0x80000001u, &rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(uint32_t(rows[0].time), 4000000000u);
    EXPECT_EQ(rows[0].prizeId, 3101);
    EXPECT_EQ(rows[0].prizeCount, 5);
    EXPECT_EQ(rows[0].tokenId, 3100);
    EXPECT_EQ(rows[0].tokenCount, 2);
    EXPECT_EQ(rows[1].time, 8);
    EXPECT_EQ(rows[1].prizeId, -1);

    // The client's own rows are stored as those statements store them.
    ASSERT_TRUE(SaveRoulettePrize(DbPath().c_str(), 4294967295u, {0x80000001u, 4000000001u, 3104, 1, 3100, 2}));
    EXPECT_EQ(Python("import sqlite3,sys\n"
                     "for r in sqlite3.connect(sys.argv[1]).execute(\"SELECT PlayerID, typeof(PlayerID), RouletteIdx, "
                     "typeof(RouletteIdx), ResultTime, typeof(ResultTime) FROM RouletteLog WHERE ID IN (1, 5) ORDER BY ID\"): print(r)",
                     {DbPath()}),
              "('4294967295', 'text', '-2147483647', 'text', 4000000000, 'integer')\n"
              "('4294967295', 'text', '-2147483647', 'text', 4000000001, 'integer')\n");
    ASSERT_TRUE(LoadRoulettePrizes(DbPath().c_str(), 4294967295u, 0x80000001u, &rows));
    EXPECT_EQ(rows.size(), 3u);

    // Texts in the number columns read as 0; a damaged file fails with its line and lists nothing.
    Python("import sqlite3,sys\nc = sqlite3.connect(sys.argv[1])\n"
           "c.execute(\"INSERT INTO RouletteLog (PlayerID, RouletteIdx, ResultTime, PrizeItemID, PrizeCount, TokenID, "
           "TokenCount) VALUES(7, 7, \\\"abc\\\", \\\"x\\\", 3, \\\"\\\", 1)\")\nc.commit()\n",
           {DbPath()});
    ASSERT_TRUE(LoadRoulettePrizes(DbPath().c_str(), 7, 7, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].time, 0);
    EXPECT_EQ(rows[0].prizeId, 0);
    EXPECT_EQ(rows[0].prizeCount, 3);
    {
        // Opening with "r+b" writes over the start of the file without cutting it. An SQLite file
        // begins with its header, so replacing the first 4096 bytes makes it unrecognisable as a
        // database.
        FILE* f = std::fopen(DbPath().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const std::string junk(4096, '\x5a');
        std::fseek(f, 0, SEEK_SET);
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadRoulettePrizes(DbPath().c_str(), 7, 7, &rows));
    // Saving starts by creating the table, and the damage already stops it there. So it prints one
    // line about the table and none about an insert.
    EXPECT_FALSE(SaveRoulettePrize(DbPath().c_str(), 7, {7, 1, 1, 1, 1, 1}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Roulette Load Log Fail, ErrMsg: file is not a database\n"
              "Roulette Create Table Fail, ErrMsg: file is not a database\n");
    EXPECT_TRUE(rows.empty());
}

// No prize is saved before the fork, so the two children meet at creating the table as well as at
// the inserts. Each writes under its own character id, 100 or 101, which lets their rows be
// counted apart.
TEST_F(Roulette, TwoProcessesInsertingAtOnceLoseNoPrize) {
    std::filesystem::create_directories(f_.folder() / "save/Roulette");
    const std::string path = DbPath();
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            bool ok = true;
            for (uint32_t i = 0; i < 500; ++i)
                ok = SaveRoulettePrize(path.c_str(), 100 + c, {kRoulette, i, 3101, int(i), kToken, 2}) && ok;
            // The child leaves with _exit so that it does not run the test program's own cleanup
            // or print the parent's buffered output a second time.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Python("import sqlite3,sys\n"
                     "print(list(sqlite3.connect(sys.argv[1]).execute(\"SELECT PlayerID, count(*), sum(PrizeCount), "
                     "count(DISTINCT ResultTime) FROM RouletteLog GROUP BY PlayerID ORDER BY PlayerID\")))",
                     {path}),
              "[('100', 500, 124750, 500), ('101', 500, 124750, 500)]\n");
}

TEST_F(Roulette, KilledWriterKeepsEverySavedPrizeAndTheLogStaysShort) {
    // A child saves prize after prize and reports each saved one on a pipe; it is killed in the
    // middle of a save. Every reported prize is in the file, which is whole, and the write-ahead
    // log beside it was emptied again and again (it stays near a megabyte after 400 prizes, where
    // a log never emptied would hold some 1,200 pages).
    std::filesystem::create_directories(f_.folder() / "save/Roulette");
    const std::string path = DbPath();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        for (uint32_t i = 0;; ++i) {
            // The number goes into the pipe only after the save has returned true, so a number the
            // parent has read stands for a finished save. The exit codes 1 and 2 tell a failed
            // save from a failed report.
            if (!SaveRoulettePrize(path.c_str(), 100, {kRoulette, i, 3101, int(i), kToken, 2})) _exit(1);
            if (write(report[1], &i, sizeof i) != sizeof i) _exit(2);
        }
    }
    // The parent must give up its own writing end, or read would wait forever and not report the
    // end of the pipe if the child stopped early.
    close(report[1]);
    uint32_t saved = 0, last = 0;
    while (saved < 400 && read(report[0], &last, sizeof last) == sizeof last) saved = last + 1;
    // The numbers start at 0, so reading 399 means 400 saved prizes and ends the loop. The child
    // is not told to stop and has usually begun another save by then.
    kill(child, SIGKILL);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
    ASSERT_EQ(saved, 400u);
    const std::string walPath = path + "-wal";
    std::error_code error;
    const auto walBytes = std::filesystem::file_size(walPath, error);
    // The limit is 300 pages of 4096 bytes, each with the 24-byte header it has in the log:
    // 1,236,000 bytes. If the log file is gone, file_size sets the error and its return value is
    // no size, so 0 is used.
    EXPECT_LE(error ? 0 : walBytes, uintmax_t(300) * (4096 + 24)) << "the write-ahead log was never emptied";
    // Python reads the file after the killed writer: whole, in write-ahead-log mode, the prizes
    // in the order saved with none missing, at least the 400 reported (the child runs on a little
    // before the kill reaches it).
    const std::string out = Python("import sqlite3,sys\n"
                                   "c = sqlite3.connect(sys.argv[1])\n"
                                   "print(c.execute(\"PRAGMA integrity_check\").fetchone()[0], "
                                   "c.execute(\"PRAGMA journal_mode\").fetchone()[0])\n"
                                   "t = [r[0] for r in c.execute(\"SELECT ResultTime FROM RouletteLog ORDER BY ID\")]\n"
                                   "print(t == list(range(len(t))), len(t) >= 400)",
                                   {path});
    EXPECT_EQ(out, "ok wal\nTrue True\n");
}

TEST_F(Roulette, StartButtonAndPrizeListTooltipsFollowTheOpenRoulette) {
    ASSERT_TRUE(f_.LoadStrings({{3791, "Spinning..."},
                                {3792, "Spin the wheel"},
                                {3765, "Prizes, %d a spin:"},
                                {3779, "Roulette error %d"},
                                {3778, "Next free %02d:%02d"},
                                {3790, "No free spins"}}));
    // Names of up to 31 columns; chances prob / (factor / 100).
    const char* names[10] = {"Gem", "Herb", "Ore", "Feather", "Long Sword of the Northern Seas", "Bell",
                             "Ore", "Lamp", "Scroll", "Coin"};
    // Seats 2 and 6 share item 3103, so the later name replaces the earlier one in the same
    // record; both must be "Ore" for the expected list to fit.
    for (int i = 0; i < 10; ++i) Item(kSeatItem[i]).name = names[i];
    // With a factor of 20000 each chance is prob / 200. Seat 0 has prob 107 and so 0.53500
    // percent, seat 9 has 1007 and so 5.03500 percent.
    std::string drop = "<drop id=\"7\" item_count=\"10\" num=\"1\" factor=\"20000\"";
    for (int i = 0; i < 10; ++i)
        drop += " item" + std::to_string(i + 1) + "=\"" + std::to_string(kSeatItem[i]) + "\" count" +
                std::to_string(i + 1) + "=\"" + std::to_string(kSeatCount[i]) + "\" prob" + std::to_string(i + 1) +
                "=\"" + std::to_string(100 * (i + 1) + 7) + "\"";
    LoadData(RouletteXml(), drop + "/>");
    CWndBase* prizes = Control(wnd_, 16903);
    CWndBase* start = Control(wnd_, 16922);
    // Both tooltips are opened here and have no lines yet. The functions called below need these
    // windows to write into.
    ASSERT_EQ(TipLines(prizes), std::vector<std::string>{});
    ASSERT_EQ(TipLines(start), std::vector<std::string>{});

    // No roulette open: the prize list is empty; the button tells how to spin.
    TipToggleText(f_.stage(), start, 0, 0);
    EXPECT_EQ(TipLines(start), std::vector<std::string>{"Spin the wheel"});
    TipComposedText(f_.stage(), prizes, 0, 0);
    EXPECT_EQ(TipLines(prizes), std::vector<std::string>{});

    OpenRoulette(600);
    roulette().Start(1);
    ASSERT_TRUE(roulette().IsSpinning());
    TipToggleText(f_.stage(), start, 0, 0);
    EXPECT_EQ(TipLines(start), std::vector<std::string>{"Spinning..."});
    // The list as Python formats it: the widest name (31 columns) sets the name column and the
    // wrap at 53 columns keeps every 49-column line whole.
    std::string program = "names = [";
    // The expected text is built from the same names and counts. A line is 31 columns of name, 5
    // for the star and its spaces, 1 for the count, 2 spaces, 9 for the number and 1 for the
    // percent sign, 49 in all.
    for (const char* n : names) program += std::string("\"") + n + "\",";
    program += "]\ncounts = [";
    for (int c : kSeatCount) program += std::to_string(c) + ",";
    program += "]\nprint(\"Prizes, 1 a spin:\")\n"
               "for i in range(10): print(\"%-31s  *  %d  %9.5f%%\" % (names[i], counts[i], (100 * (i + 1) + 7) / 200.0))";
    std::vector<std::string> expected;
    std::string out = Python(program, {});
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        expected.push_back(out.substr(at, end - at));
    // One heading and ten prizes. A Python failure that printed less would otherwise show up only
    // as a confusing difference in the tooltip.
    ASSERT_EQ(expected.size(), 11u) << out;
    TipComposedText(f_.stage(), prizes, 0, 0);
    EXPECT_EQ(TipLines(prizes), expected);
    auto* tip = dynamic_cast<CWndTooltip*>(f_.ui().Wnd().GetWnd(prizes->tooltipHandles[0]));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->wrapFlag, 0) << "the wrap ends with the list";

    // Closed again: the list clears and shows nothing.
    ASSERT_TRUE(f_.Run("game.rouletteclose()"));
    // The tooltip still holds the eleven lines from before, so an empty result shows that they
    // were removed and not merely left unextended.
    TipComposedText(f_.stage(), prizes, 0, 0);
    EXPECT_EQ(TipLines(prizes), std::vector<std::string>{});
}

// The tooltip has three parts, time, prize and cost, set apart by lines of one space. The row
// number picks the entry, in the order the prizes arrived and not by their times.
TEST_F(Roulette, LogTooltipShowsTheRowsDateItsPrizeAndItsCost) {
    ASSERT_TRUE(f_.LoadStrings({{3785, "Time"}, {3786, "Prize"}, {3787, "Cost"}, {3784, "Free spin"},
                                {3779, "Roulette error %d"}, {3778, "Next free %02d:%02d"}, {3790, "No free spins"}}));
    Item(3106).name = "Bell";
    ItemDefine& token = Item(kToken);
    token.prefix = "Old ";
    token.name = "Herb";
    OpenRoulette(600);
    // Prize() fixes the cost at two tokens; this one sets the token as well, since a cost of item
    // 0 and count 0 is what marks a free spin.
    const auto prize = [&](uint32_t time, int item, int count, int tokenItem, int tokenCount) {
        Send(393, "{\"roulette_id\": 1, \"result_time\": " + std::to_string(time) + ", \"prize_item\": " +
                      std::to_string(item) + ", \"prize_count\": " + std::to_string(count) + ", \"token_item\": " +
                      std::to_string(tokenItem) + ", \"token_count\": " + std::to_string(tokenCount) + "}");
    };
    prize(1781524800, 3106, 1, kToken, 2);  // a paid spin
    prize(3000000000u, 3106, 3, 0, 0);      // a free one, after 2038
    prize(1781524900, 0, 0, kToken, 1);     // no prize item
    // No spin is running, so a single tick moves the three waiting prizes into the list.
    Tick(1);
    ASSERT_EQ(LogRows().size(), 3u);
    // The dates as Python writes the local times.
    std::vector<std::string> dates;
    // Python formats the times on the same machine and so in the same time zone, which lets the
    // test pass in whatever zone it runs.
    const std::string out = Python("import time\n"
                                   "for t in (1781524800, 3000000000, 1781524900): print(time.strftime(\"%Y/%m/%d %H:%M:%S\", "
                                   "time.localtime(t)))",
                                   {});
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        dates.push_back(out.substr(at, end - at));
    ASSERT_EQ(dates.size(), 3u) << out;
    struct Case {
        int row;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {0, {"Time:", dates[0], " ", "Prize:", "Bell * 1", " ", "Cost:", "Old Herb * 2"}},
        {1, {"Time:", dates[1], " ", "Prize:", "Bell * 3", " ", "Cost:", "Free spin"}},
        {2, {"Time:", dates[2], " ", "Prize:", " ", "Cost:", "Old Herb * 1"}},
        {3, {}},
        {-1, {}},
    };
    CWndBase* list = LogList();
    ASSERT_EQ(TipLines(list), std::vector<std::string>{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Each call clears what the row before left.
        ASSERT_TRUE(f_.Run("game.roulettelogtooltip(" + std::to_string(c.row) + ", 2)"));
        EXPECT_EQ(TipLines(list), c.lines);
    }
    // pcall turns the script error for the absent second argument into false, which the expression
    // makes 0.
    EXPECT_EQ(f_.Number("pcall(game.roulettelogtooltip, 1) and 1 or 0"), 0) << "both values are needed";
}

// Each case breaks one thing in an otherwise good pair of records, so its line names the check
// that stopped it. The player sees the plain -103 in each case; the detailed line goes just to a
// character with the bit set.
TEST_F(Roulette, DataChecksFailInOrderAndShowOnlyWithStateBit31) {
    struct Case {
        const char* name;
        std::string roulette, drop;
        uint32_t id;
        const char* line;
    };
    const Case cases[] = {
        {"no roulette", RouletteXml(), DropXml(), 9, "[C] Roulette No Data, ID(9)"},
        {"no token item", RouletteXml({{"token_id", "3999"}}), DropXml(), 1,
         "[C] Roulette No Token Item Data, ID(1), TokenID(3999)"},
        {"no price", RouletteXml({{"expense_count", "0"}}), DropXml(), 1, "[C] Roulette Token Expense Count Err, ID(1)"},
        {"free spins without a countdown", RouletteXml({{"free_countdown", "0"}}), DropXml(), 1,
         "[C] Roulette Free Countdown Err, ID(1)"},
        {"over", RouletteXml({{"end_time", "2606011200"}}), DropXml(), 1, "[C] Roulette Time Overdue, ID(1)"},
        {"not yet", RouletteXml({{"start_time", "2607011200"}}), DropXml(), 1, "[C] Roulette Time Overdue, ID(1)"},
        {"no drop", RouletteXml({{"prizes_id", "8"}}), DropXml(), 1, "[C] Roulette No Drop Data, ID(1), DropID(8)"},
        {"nine prizes", RouletteXml(), DropXml(9), 1, "[C] Roulette Drop Item Count Err, ID(1), DropID(7)"},
        {"a prize without an item", RouletteXml(), DropXml(10, 3, 3998, 1), 1,
         "[C] Roulette No Drop Item Data, ID(1), DropID(7), DropItemID(3998)"},
        {"a stack over its limit", RouletteXml(), DropXml(10, 0, 3101, 1001), 1,
         "[C] Roulette Drop Item Count Err, ID(1), DropID(7), DropItemID(3101), DropItemCount(1001)"},
        {"a stack below one", RouletteXml(), DropXml(10, 4, 3105, -1), 1,
         "[C] Roulette Drop Item Count Err, ID(1), DropID(7), DropItemID(3105), DropItemCount(-1)"},
        {"two of a single item", RouletteXml(), DropXml(10, 1, 3102, 2), 1,
         "[C] Roulette Drop Item Stack Count Err, ID(1), DropID(7), DropItemID(3102), DropItemCount(2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadData(c.roulette, c.drop);
        for (bool bit31 : {false, true}) {
            // The value without bit 31 has the other 31 bits set, so a check that looked at a
            // wrong bit would show the line and fail.
            Own()->stateWord1 = bit31 ? 0x80000000u : 0x7FFFFFFFu;
            EXPECT_FALSE(roulette().CheckData(c.id, nullptr, nullptr));
            EXPECT_EQ(Lines(), bit31 ? std::vector<std::string>{c.line} : std::vector<std::string>{});
            Send(390, Free(c.id, 1, 0));
            EXPECT_FALSE(roulette().IsOpen());
            // Opening runs the same check and can write its detailed line first, so just the last
            // line is compared.
            EXPECT_EQ(Lines().back(), "Roulette error -103");
        }
    }
    // The loop left bit 31 set, so the empty list of lines below means that no check failed and
    // not that its line was hidden.
    LoadData(RouletteXml(), DropXml());
    EXPECT_TRUE(roulette().CheckData(kRoulette, nullptr, nullptr));
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

// The roulette is open so that a message taken too early could change something. The snapshot
// covers what the four messages can move: open state, countdown, target, button and waiting
// prizes.
TEST_F(Roulette, EveryStrictPrefixChangesNothing) {
    OpenRoulette(600);
    auto snapshot = [&] {
        std::string s;
        for (int64_t v : {int64_t(roulette().IsOpen()), int64_t(roulette().countdown()), int64_t(roulette().target()),
                          int64_t(roulette().startButtonType()), int64_t(roulette().pendingLogs())})
            s += std::to_string(v) + " ";
        return s;
    };
    const int ids[] = {390, 391, 392, 393};
    // Whatever is printed during the sweep is caught and dropped, which keeps it out of the test's
    // output.
    testing::internal::CaptureStdout();
    stage_test::SweepMessagePrefixes(f_.stageHarness(), ids, snapshot);
    testing::internal::GetCapturedStdout();
}

}  // namespace

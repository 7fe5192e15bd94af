// The display, interface-setting and forwarding rows of the "game" library: the stage map's page
// and name switches, the trade-advert choice, the command notice, the shadow switch, the cursor
// position kept once, the requests of the equipment view and the tower pick-up, and the rows that
// do nothing (registered, reading nothing, pushing nothing) or forward to records not present.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/data/tables/stage_tables.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui_logic/display/display_rows.h"
#include "client/world/maps/stage_map.h"
#include "engine/util/page_opener.h"
#include "platform/input/dxinput.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::WindowLogicHarness;

namespace {

// Addresses the rows tried to open. The tests here expect it to stay empty; the recorder keeps a
// wrong start from reaching a real browser.
std::vector<std::string> g_displaySpawns;
bool RecordDisplaySpawn(const std::string&, const std::string& address) {
    g_displaySpawns.push_back(address);
    return true;
}

}  // namespace

TEST(DisplayRows, TheStageMapTakesOnlyPagesZeroToSix) {
    WindowLogicHarness h;
    CStageMap& map = *h.stage().stageMap;
    struct Case {
        const char* argument;
        int page;  // the page afterwards, starting from 3
    };
    // The fraction of 2.9 is cut off, giving page 2. 4294967296 is 2 to the power of 32, whose low
    // 32 bits are 0, so it arrives as page 0 and is accepted. 7, -1 and 100 lie outside the range
    // and leave the page alone.
    const Case cases[] = {{"0", 0}, {"6", 6}, {"2.9", 2}, {"7", 3}, {"-1", 3}, {"4294967296", 0}, {"100", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Starting each case from 3 makes a refused page visible, as no accepted argument in the
        // list gives 3.
        map.page = 3;
        ASSERT_TRUE(h.Run(std::string("game.setstagemappage(") + c.argument + ")"));
        EXPECT_EQ(map.page, c.page);
    }
    // The map-open row with 1 clears the page; with 0 the page stays.
    map.page = 4;
    ASSERT_TRUE(h.Run("game.openmap(0, 0)"));
    EXPECT_EQ(map.page, 4);
    ASSERT_TRUE(h.Run("game.openmap(1, 0)"));
    EXPECT_EQ(map.page, 0);
}

TEST(DisplayRows, TheWorldMapNameSwitchesAreOnOnlyForOne) {
    WindowLogicHarness h;
    CStageMap& map = *h.stage().stageMap;
    struct Switch {
        const char* row;
        bool CStageMap::*field;
    };
    // Pairs the common ending of the show and isshow rows with the map's field, so that one loop
    // checks the setter, the field and the getter together.
    const Switch switches[] = {{"mapname", &CStageMap::worldNames},
                               {"guildname", &CStageMap::worldOwners},
                               {"placename", &CStageMap::stageLabels}};
    for (const Switch& s : switches) {
        // The order matters: 0 and -1 each follow a 1, which shows that they turn a switch off
        // instead of being ignored. 2 comes while the switch is off and must not turn it on.
        for (auto [value, on] : {std::pair{"1", true}, {"0", false}, {"2", false}, {"1", true}, {"-1", false}}) {
            SCOPED_TRACE(std::string(s.row) + " " + value);
            ASSERT_TRUE(h.Run(std::string("game.show") + s.row + "(" + value + ")"));
            EXPECT_EQ(map.*s.field, on);
            // Comparing with true demands a real boolean from the row; in Lua the number 1 is not
            // equal to true.
            EXPECT_EQ(h.True(std::string("game.isshow") + s.row + "() == true"), on);
        }
    }
    // Each switch is its own: the last one set is the only one off.
    ASSERT_TRUE(h.Run("game.showmapname(1) game.showguildname(1) game.showplacename(0)"));
    EXPECT_TRUE(h.True("game.isshowmapname() and game.isshowguildname() and not game.isshowplacename()"));
    // Ends the stage that the map reference above belongs to, so from here on only the script row
    // is asked and the reference is no longer used.
    h.EndProc();
    EXPECT_TRUE(h.True("game.isshowmapname() == false")) << "without a stage";
}

TEST(DisplayRows, TheTradeAdvertChoiceShowsItsTextAndKeepsTheIndex) {
    WindowLogicHarness h;
    h.UseTexts({231, 232, 233, 271, 272, 273});
    ASSERT_TRUE(h.LoadWindows(R"(
  <window id="3520" class="1" style="1" range="0,0,300,200"><child>3524</child><child>3527</child><child>3530</child></window>
  <window id="3524" class="2" style="1" range="0,0,100,20"/>
  <window id="3527" class="2" style="1" range="0,20,100,20"/>
  <window id="3530" class="2" style="1" range="0,40,100,20"/>)"));
    CWndBase* window = h.Open(3520, "WND_AD");
    ASSERT_NE(window, nullptr);
    CWndBase* kind = h.Child(window, 3524);
    CWndBase* price = h.Child(window, 3527);
    CWndBase* other = h.Child(window, 3530);
    // The text id is the control's first id plus the index: 231 + 2 = 233 for control 3524, and
    // below 271 + 1 = 272 for control 3527. The index itself is kept as the control's user value.
    ASSERT_TRUE(h.Run("game.adtradeselectchange(2, WND_AD, 3524)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(kind), "T233");
    EXPECT_EQ(WindowLogicHarness::UserValue(kind), 2u);
    ASSERT_TRUE(h.Run("game.adtradeselectchange(1, WND_AD, 3527)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(price), "T272");
    EXPECT_EQ(WindowLogicHarness::UserValue(price), 1u);
    EXPECT_EQ(WindowLogicHarness::ControlText(kind), "T233") << "the other control keeps its text";
    // Control 3530 exists in the window but is neither of the two known ones, so it gets no text
    // and its user value stays 0.
    ASSERT_TRUE(h.Run("game.adtradeselectchange(0, WND_AD, 3530)"));
    EXPECT_EQ(WindowLogicHarness::ControlText(other), "");
    EXPECT_EQ(WindowLogicHarness::UserValue(other), 0u) << "any other control id does nothing";
}

TEST(DisplayRows, TheCommandNoticeHidesOnlyForKindFiveAndValueZero) {
    WindowLogicHarness h;
    ASSERT_TRUE(h.LoadWindows(R"(
  <window id="50000" class="1" style="1" range="0,0,300,200"><child>50005</child></window>
  <window id="50005" class="1" style="1" range="0,0,10,10"/>)"));
    CWndBase* bar = h.Open(50000, "WND_COMMAND");
    ASSERT_NE(bar, nullptr);
    CWndBase* notice = h.Child(bar, 50005);
    ASSERT_TRUE(WindowLogicHarness::Shown(notice));
    // Each call misses the hiding pair (5, 0) by one argument. They have to run before the hiding
    // call, while the notice is still shown, or a wrong hide could not be seen.
    for (const char* call : {"game.setcommandnotify(5, 1)", "game.setcommandnotify(4, 0)", "game.setcommandnotify(6, 0)"}) {
        ASSERT_TRUE(h.Run(call));
        EXPECT_TRUE(WindowLogicHarness::Shown(notice)) << call;
    }
    ASSERT_TRUE(h.Run("game.setcommandnotify(5, 0)"));
    EXPECT_FALSE(WindowLogicHarness::Shown(notice));
}

TEST(DisplayRows, TheShadowSwitchAndTheStageRenderFlag) {
    WindowLogicHarness h;
    // The script passes no window, so the row has to reach this object by itself; it must exist
    // before the first call.
    CGameWnd game;
    // The field holds the opposite of the argument: 0 sets shadowOff_ to 1, while 1 and 2 both
    // clear it.
    for (auto [value, off] : {std::pair{"0", 1}, {"1", 0}, {"2", 0}, {"0", 1}}) {
        ASSERT_TRUE(h.Run(std::string("game.setshowshadow(") + value + ")"));
        EXPECT_EQ(game.shadowOff_, off) << value;
    }
    // Stricter than the shadow switch: only 1 turns rendering on, so 2 means off here although it
    // leaves the shadows on.
    for (auto [value, on] : {std::pair{"0", false}, {"1", true}, {"2", false}, {"1", true}}) {
        ASSERT_TRUE(h.Run(std::string("game.setstagerender(") + value + ")"));
        EXPECT_EQ(GetDisplayState().stageRender, on) << value;
    }
}

TEST(DisplayRows, TheCursorGoesBackToTheStoredPlaceOnce) {
    WindowLogicHarness h;
    ASSERT_TRUE(InputInit(nullptr, nullptr, 1));
    // Both pairs of sizes are equal, so a position is read back with the numbers it was set with.
    SetInputViewport(640, 480, 640, 480);
    // Starting from -1 makes it visible if GetMousePos writes nothing, since no position in this
    // test is negative.
    auto at = [] {
        int x = -1, y = -1;
        GetMousePos(&x, &y);
        return std::pair{x, y};
    };
    SetMousePos(10, 20);
    ASSERT_TRUE(h.Run("game.storemousepos()"));
    // Moves the cursor away from the stored place, as otherwise a restore that did nothing would
    // pass.
    SetMousePos(300, 200);
    ASSERT_TRUE(h.Run("game.restoremousepos()"));
    EXPECT_EQ(at(), (std::pair{10, 20}));
    SetMousePos(50, 60);
    ASSERT_TRUE(h.Run("game.restoremousepos()"));
    EXPECT_EQ(at(), (std::pair{50, 60})) << "a second restore without a new store leaves the cursor";
    InputShutdown();
}

TEST(DisplayRows, TheEquipmentViewAndTheTowerPickUpSendTheirRequests) {
    WindowLogicHarness h;
    h.EnterOwnCharacter();
    stage_test::RequestCapture capture;
    // The display state is shared and outlives the harness, so the test sets the id itself and
    // puts it back to 0 after the last request.
    GetDisplayState().pickupTowerId = 0;
    ASSERT_TRUE(h.Run("game.pickuptower()"));
    EXPECT_TRUE(capture.frames().empty()) << "no tower held: nothing is sent";
    ASSERT_TRUE(h.Run("game.viewotherplayerequip(5001)"));
    // Four different bytes, so that a wrong byte order would show in the frame.
    GetDisplayState().pickupTowerId = 0x01020304;
    ASSERT_TRUE(h.Run("game.pickuptower()"));
    GetDisplayState().pickupTowerId = 0;
    using F = std::vector<uint8_t>;
    // The first two bytes count the six that follow, then come two bytes of command and four of
    // argument, low byte first. 5001 is 0x1389 and so is sent as 89 13 00 00; 0x01020304 goes out
    // as 04 03 02 01. The call without a tower added no frame.
    EXPECT_EQ(capture.frames(), (std::vector<F>{F{6, 0, 80, 0, 0x89, 0x13, 0, 0}, F{6, 0, 0x2E, 0x01, 4, 3, 2, 1}}));
    std::string decoded;
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames(), &decoded));
    // The ids must also come out of the server's decoder as decimal numbers, the second one as
    // 16909060.
    EXPECT_NE(decoded.find("5001"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(std::to_string(0x01020304)), std::string::npos) << decoded;
}

TEST(DisplayRows, RowsThatDoNothingReadNothingAndPushNothing) {
    WindowLogicHarness h;
    h.EnterOwnCharacter();
    stage_test::RequestCapture capture;
    // Installed because openWebPage is among the rows called below with an address; a start would
    // land in the list and fail the check at the end.
    SetPageSpawnRecorder(&RecordDisplaySpawn);
    g_displaySpawns.clear();
    h.ForgetRecordedCalls();
    const char* rows[] = {"doshinewindow", "settipshow", "padsetmenumode", "openWebPage", "createcardsettree",
                          "onclickcardsettreeitem", "cardsettreesortitem", "ontooltipatcardsetreward",
                          "sentmsgtorewardcardset", "changecardlistdisplayclass", "onclickcardlistitem",
                          "cardlistsortitem", "usecardaddtocardbook", "viewotherplayercardbook",
                          "setotherplayercardbooktitle", "createsimplfycardsettree", "onclicksimplfycardsettreeitem",
                          "createsimplfycardlist", "onclicksimplfycardlistitem"};
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        // Each row is called without arguments, with a number, an address and a table, and with
        // nils. select('#', ...) counts the results, which tells a row returning nothing (0) from
        // one returning nil (1).
        for (const char* args : {"", "1, 'https://x.example/', {}", "nil, nil"})
            EXPECT_EQ(h.Number(std::string("select('#', game.") + row + "(" + args + "))"), 0) << args;
    }
    // The tip-show question answers the top: its argument, or the function without one.
    EXPECT_EQ(h.Number("game.gettipshow(5)"), 5);
    // Two arguments go in and one value comes back, the last of them.
    EXPECT_TRUE(h.True("select('#', game.gettipshow('a', 'b')) == 1 and game.gettipshow('a', 'b') == 'b'"));
    EXPECT_TRUE(capture.frames().empty());
    EXPECT_TRUE(g_displaySpawns.empty());
    EXPECT_EQ(h.RecordedCalls(), std::vector<std::string>{});
    SetPageSpawnRecorder(nullptr);
}

namespace {

// Hands itself to both registrations through its members, so creating the object is all a test
// needs to connect it. Functions not overridden here keep the behaviour of their base classes.
struct RecordingForwardServices : UiProgressionServices, UiSocialServices {
    UiServiceRegistration<UiProgressionServices> progression{this};
    UiServiceRegistration<UiSocialServices> social{this};
    std::vector<std::string> calls;
    void OpenRewardConditions() override { calls.push_back("OpenRewardConditions"); }
    void RedeemGiftCode(const char* code) override { calls.push_back(std::string("RedeemGiftCode ") + code); }
    void RequestTopUpPage() override { calls.push_back("RequestTopUpPage"); }
};

}  // namespace

TEST(DisplayRows, ForwardingRowsWithoutTheirRecordsDoNothing) {
    WindowLogicHarness h;
    h.EnterOwnCharacter();
    stage_test::RequestCapture capture;
    SetPageSpawnRecorder(&RecordDisplaySpawn);
    g_displaySpawns.clear();
    h.ForgetRecordedCalls();
    const char* calls[] = {"game.OpenRC()",
                           "game.serialredeem('GIFT-1')",
                           "game.TopUp()",
                           "game.WorldBossOpen()",
                           "game.OnOpenMailURL()",
                           "game.BattlePassOpen(1)",
                           "game.BattlePassAction(2)",
                           "game.BattlePassChangePage(1)",
                           "game.OnTranslate(1, 2, 3)",
                           "game.OnTranslate(3)",
                           "game.rouletteclose()",
                           "game.roulettestart(1)",
                           "game.roulettelogtooltip(1, 2)"};
    // Success here means that the script call ran without an error; that nothing happened is
    // checked by the three empty lists below.
    for (const char* call : calls) EXPECT_TRUE(h.Run(call)) << call;
    EXPECT_TRUE(capture.frames().empty());
    EXPECT_TRUE(g_displaySpawns.empty());
    EXPECT_EQ(h.RecordedCalls(), std::vector<std::string>{});

    // With the records the three rows of this library reach them; an empty code does not.
    RecordingForwardServices services;
    for (const char* call : {"game.OpenRC()", "game.serialredeem('GIFT-1')", "game.serialredeem('')", "game.TopUp()"})
        EXPECT_TRUE(h.Run(call)) << call;
    // Four calls leave three entries: the empty gift code is dropped before it reaches the
    // service.
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"OpenRewardConditions", "RedeemGiftCode GIFT-1", "RequestTopUpPage"}));
    // A missing code raises a script error, unlike the empty string above, which is ignored
    // without one.
    EXPECT_NE(h.LuaError("game.serialredeem()"), "") << "the code is a required argument";
    SetPageSpawnRecorder(nullptr);
}

TEST(DisplayRows, TheMapIdAndThePlayerName) {
    WindowLogicHarness h;
    EXPECT_EQ(h.Text("game.getplayername()"), "") << "no own character yet";
    h.EnterOwnCharacter(1001, "Blue Sky");
    h.stage().currentMapId = 141;
    EXPECT_EQ(h.Number("game.getmapid()"), 141);
    EXPECT_EQ(h.Text("game.getplayername()"), "Blue Sky");
    h.EndProc();
    // Without a stage the map id falls back to 0 instead of keeping the last 141.
    EXPECT_EQ(h.Number("game.getmapid()"), 0);
}

// Walks through the order of the choice: state 1898 gives text 1884; otherwise the return stage's
// record gives text 584 with its name; without such a record the answer is empty.
TEST(DisplayRows, TheRevivalTextNamesTheWaitingStateOrTheReturnStage) {
    WindowLogicHarness h;
    h.UseTexts({1884});
    h.UseText(584, {"%s"});
    CPlayerObject* own = h.EnterOwnCharacter();
    ASSERT_NE(own, nullptr);
    h.stage().Events().returnStage = 77;  // no Stage record
    EXPECT_EQ(h.Text("game.getrebornstring()"), "");
    // The stored value is 0, so it is the presence of the key that counts. That is why the state
    // is ended below with erase and not by setting a value.
    own->stateMap[1898] = 0;
    EXPECT_EQ(h.Text("game.getrebornstring()"), "T1884");
    own->stateMap.erase(1898);
    own->stateMap[1897] = 0;
    EXPECT_EQ(h.Text("game.getrebornstring()"), "") << "another state";
    // With the Stage record of the return stage: text 584 names its sheet name; the waiting state
    // still goes first.
    static const char kStageName[] = "Morningwind";
    kStageTable.store->Allocate(size_t(kStageTable.max));
    auto* stage = static_cast<StageDefine*>(kStageTable.store->NewRecord());
    stage->name = kStageName;
    // Placed under 77, the return stage set at the start, so the next call finds a name where the
    // earlier ones found no record.
    kStageTable.store->Place(77, stage);
    EXPECT_EQ(h.Text("game.getrebornstring()"), "T584[Morningwind]");
    h.stage().Events().returnStage = 78;
    EXPECT_EQ(h.Text("game.getrebornstring()"), "") << "another stage without a record";
    // Now the record and the state are both there, which is the only combination that shows which
    // of them goes first.
    h.stage().Events().returnStage = 77;
    own->stateMap[1898] = 0;
    EXPECT_EQ(h.Text("game.getrebornstring()"), "T1884");
    kStageTable.store->Release();
    h.EndProc();
    // The waiting state was still set when the proc ended, yet without a stage and a character the
    // answer is empty.
    EXPECT_EQ(h.Text("game.getrebornstring()"), "");
}

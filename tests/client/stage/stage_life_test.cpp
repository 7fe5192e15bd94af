// The stage proc's life over the recording seams: construction order and links, Init with and
// without the test stage, the social timer, leaving the world, message-box answers, Exit and
// destruction, and the generated seam forwarders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/app/settings/login_state.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/world/links/world_links.h"
#include "engine/core/file_api.h"
#include "engine/util/client_utils.h"
#include "gfx/blit/blitter.h"
#include "gfx/render/render_state.h"
#include "platform/net/net.h"
#include "client/world/items/item_data_lua.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

using stage_test::RecordingSeams;
using stage_test::RequestCapture;
using stage_test::SeamCall;
using stage_test::SeamCalls;
using stage_test::SeamCallsOf;
using stage_test::StageHarness;

namespace {

// The initialiser runs before main, so the variable is set before the first test starts. The comma
// expression makes the setenv call part of a constant's definition; the tests read the resulting
// trace lines from stderr.
const bool kLifeDebugOutput = (setenv("VEYRUN_DEBUG", "1", 1), true);

// The global Lua state for the proc's registrations, the recording seams, and the proc made
// without Init inside its own temporary folder.
class StageLifeTest : public testing::Test {
protected:
    // The window Lua must exist before Make builds a proc, because the constructor registers its
    // globals there. No proc is made here, so a test can prepare files, login data or Lua
    // variables first.
    void SetUp() override {
        ASSERT_TRUE(NetStartup());
        ASSERT_TRUE(InitWindowLua(&luaWnd_));
        // The proc reads and writes relative paths such as save/data and save/cfg. Inside the
        // temporary folder they cannot meet files from another run.
        chdir_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        // Login state and soft cursor are shared by the whole process, so values from an earlier
        // test are wiped before the proc can see them.
        GetLoginState() = LoginState{};
        ResetSoftCursor();
    }
    // The proc goes first, while Lua and the network that its destruction works with are still up.
    // The working directory is released before the member dir_ is destroyed.
    void TearDown() override {
        harness_.reset();
        DestroyWindowLua();
        chdir_.reset();
        GetLoginState() = LoginState{};
        GameConnectionIndex = 0;
        NetCleanup();
    }
    // Assigning a new harness builds it before the old one is deleted, so two procs would overlap
    // for a moment. Tests that loop therefore reset harness_ at the end of each round.
    StageHarness& Make() {
        harness_ = std::make_unique<StageHarness>();
        return *harness_;
    }
    // Returns false when there is no Lua object or when the code fails, so a failed assert inside
    // the Lua text becomes a failed expectation instead of ending the run.
    bool Lua(const std::string& code) { return GetLuaObj() && GetLuaObj()->RunBuffer(code.data(), code.size(), "test"); }
    // An unset global gives "nil". The name is copied into a string and the value popped, which
    // leaves the Lua stack as it was found.
    std::string LuaType(const char* name) {
        lua_State* L = GetLuaObj()->state();
        lua_getglobal(L, name);
        std::string type = lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return type;
    }
    // Drops the arguments, for tests that check the order of calls and not their values.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const SeamCall& c : SeamCalls()) names.push_back(c.name);
        return names;
    }

    // This manager carries the Lua state and is separate from the harness's own windows. Members
    // are destroyed in reverse order, so it outlives the recorders and a harness that is still
    // held.
    CWndManagerEx luaWnd_;
    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
    // Declared before harness_, so that the calls made while the proc is being built are already
    // recorded.
    RecordingSeams seams_;
    std::unique_ptr<StageHarness> harness_;
};

// A missing name gives names.size(), one past the last index. Comparing the result with
// names.size() is therefore the test for presence.
size_t IndexOf(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return names.size();
}

// Probes connection handles 1 to 128 and stops at the first one with a socket.
bool NoConnectionOpen() {
    for (int handle = 1; handle <= 128; ++handle)
        if (NetGetSocket(handle)) return false;
    return true;
}

}  // namespace

TEST_F(StageLifeTest, ConstructionRegistersInOrderAndDestructionClearsEverything) {
    EXPECT_EQ(GetStageLink(), nullptr);
    // The creation line goes to stderr from the constructor, so the capture has to start before
    // Make.
    testing::internal::CaptureStderr();
    StageHarness& h = Make();
    CStageProc& stage = h.stage();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("stage created\n"), std::string::npos);
    EXPECT_EQ(CurrentStageProc, &stage);
    const std::vector<std::string> names = Names();
    // Checked first and fatally: without this name the index would be names.size(), and the order
    // checks that follow would say little about the cause.
    ASSERT_LT(IndexOf(names, "RegisterGameLibraries"), names.size());
    EXPECT_LT(IndexOf(names, "RegisterGameLibraries"), IndexOf(names, "ProgressionRecords:created"));
    EXPECT_LT(IndexOf(names, "ProgressionRecords:created"), IndexOf(names, "SocialRecords:created"));
    EXPECT_EQ(LuaType("gPDComp"), "userdata");
    EXPECT_EQ(LuaType("PDComp"), "table");
    EXPECT_EQ(LuaType("ItemData"), "table");
    // PDComp is the table with the methods, and gPDComp is the userdata that uses it as metatable.
    // That link is what makes the colon calls below work.
    EXPECT_TRUE(Lua("assert(getmetatable(gPDComp) == PDComp)"));
    EXPECT_TRUE(Lua("gPDComp:settoken(7)"));
    EXPECT_EQ(stage.pdComp.token, 7) << "the global is the proc's own record";
    // Stores a second Lua reference to the same userdata, which survives when the proc clears its
    // own global. The end of the test uses it.
    EXPECT_TRUE(Lua("kept = gPDComp"));
    // The world and the toolkit reach the proc while it lives.
    ASSERT_NE(GetStageLink(), nullptr);
    ASSERT_NE(GetUiService<UiStageServices>(), nullptr);
    // The view centre is taken from the renderer's current width, half of it: a width of 320 would
    // give 160.
    EXPECT_EQ(stage.viewCentreX, g_render.screenWidth / 2);
    EXPECT_EQ(stage.itemKindTextIds[0], 12940);
    EXPECT_EQ(stage.itemKindTextIds[15], 12936);
    // -1 means that no slot is pending, since 0 would be a possible slot index.
    EXPECT_EQ(stage.pendingItemSlot, -1);
    testing::internal::CaptureStderr();
    // Exit is not called here, yet its trace line is expected. Destroying the proc runs the exit
    // by itself, and does so before the line that reports the destruction.
    harness_.reset();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(err.find("stage exit\n"), err.find("stage destroyed\n")) << err;
    // The link, the toolkit service and the current-proc pointer must be cleared, or later callers
    // would reach a destroyed object.
    EXPECT_EQ(GetStageLink(), nullptr);
    EXPECT_EQ(GetUiService<UiStageServices>(), nullptr);
    EXPECT_EQ(CurrentStageProc, nullptr);
    EXPECT_EQ(LuaType("gPDComp"), "nil");
    // The global is nil now, so calling a method on it raises a Lua error, which the helper
    // reports as false.
    EXPECT_FALSE(Lua("return gPDComp:gettoken()")) << "an error inside the protected call";
    // The userdata lives as long as Lua holds it and can outlast the record it spoke for. Its
    // methods must detect this and return quietly.
    EXPECT_TRUE(Lua("kept:settoken(9)")) << "a kept reference does nothing";
    // One deletion of each record set shows that the proc owns both and frees them once.
    EXPECT_EQ(SeamCallsOf("ProgressionRecords:deleted").size(), 1u);
    EXPECT_EQ(SeamCallsOf("SocialRecords:deleted").size(), 1u);
}

TEST_F(StageLifeTest, ItemDataOfTheProcsContainersAnswersZeroOnceTheProcIsGone) {
    ItemTableFixture items;
    // The containers look items up by id, so 1001 is put into the item table before SetItemId uses
    // it.
    items.AddItem(1001, 1);
    StageHarness& h = Make();
    // The containers are sized first; slots 20 and 21 of 170 and slot 5 of 400 lie well inside.
    h.stage().ownItems.Reset(170);
    h.stage().bankItems.Reset(400);
    ASSERT_TRUE(h.stage().ownItems.SetItemId(20, 1001));
    ASSERT_TRUE(h.stage().ownItems.SetItemId(21, 1001));
    ASSERT_TRUE(h.stage().bankItems.SetItemId(5, 1001));
    lua_State* L = GetLuaObj()->state();
    // PushItemData leaves its value on the Lua stack and lua_setglobal takes it off again, so the
    // three pairs of calls leave the stack level.
    ASSERT_GT(PushItemData(L, h.stage().ownItems, 20), 0);
    lua_setglobal(L, "bag20");
    ASSERT_GT(PushItemData(L, h.stage().ownItems, 21), 0);
    lua_setglobal(L, "bag21");
    ASSERT_GT(PushItemData(L, h.stage().bankItems, 5), 0);
    lua_setglobal(L, "bank5");
    ASSERT_TRUE(Lua("assert(bag20:getproto() == 1001 and bank5:getproto() == 1001)"));
    // One slot is emptied while its container lives on. The reference to it answers 0 and its
    // neighbour in slot 21 keeps 1001, so validity is judged for a slot and not for the whole
    // container.
    h.stage().ownItems.DeleteSlot(20);
    EXPECT_TRUE(Lua("assert(bag20:getproto() == 0)")) << "the emptied slot";
    EXPECT_TRUE(Lua("assert(bag21:getproto() == 1001)"));
    // Both containers are members of the proc and vanish with it, while the Lua globals remain.
    // Their references must answer 0 rather than read the freed containers.
    harness_.reset();
    EXPECT_TRUE(Lua("assert(bag21:getproto() == 0 and bank5:getproto() == 0)")) << "the containers went with the proc";
    // Dropping the globals and collecting now runs the cleanup of the userdata after their
    // containers are gone, which has to work as well.
    EXPECT_TRUE(Lua("bag20 = nil bag21 = nil bank5 = nil collectgarbage()"));
}

TEST_F(StageLifeTest, TestStageHandsOverAndNeverConnects) {
    StageHarness& h = Make();
    // The second start argument selects the test stage, and Init reads it, so it has to be set
    // before that call.
    h.stage().startArgs[1] = 1;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(h.stage().Init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("stage init teststage\n"), std::string::npos);
    EXPECT_TRUE(h.stage().testStage);
    EXPECT_EQ(SeamCallsOf("StartTestStage").size(), 1u);
    // The ordinary part of Init is skipped: no window events are bound and no update state is
    // installed.
    EXPECT_TRUE(SeamCallsOf("BindWindowEvents").empty());
    EXPECT_EQ(h.stage().updateState, nullptr);
    // Process and Draw must accept a null state and still report success. Several ticks are run,
    // because in the ordinary case it is the first tick that connects.
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_TRUE(h.stage().Process());
        EXPECT_TRUE(h.stage().Draw()) << "no state: a black frame";
    }
    EXPECT_TRUE(NoConnectionOpen());
    // The destruction must not open a connection either, for instance to send a farewell.
    harness_.reset();
    EXPECT_TRUE(NoConnectionOpen());
}

TEST_F(StageLifeTest, InitInstallsTheWaitingStatesAndResetsTheAutoPlayVariables) {
    // The globals hold variable ids, and Init reads the ids from Lua instead of using fixed ones.
    // The number given here for a name is the first argument of the matching call in the expected
    // list: 1038 is switched on, 5050 off.
    ASSERT_TRUE(Lua("DATAID_AUTOROBOT_ISOPEN_CHECK = 1038 AF_BOL_ISAUTOFIGHT = 5050 DATAID_AUTO_GATHER_CHECK = 5054 "
                    "AF_INT_ORGPOSX = 7001 AF_INT_ORGPOSY = 7002 AF_INT_ORGMAPID = 'x' "
                    "DATAID_EXERCISE_SKILL_CHECK = 5058 AM_BOL_ENABLE_AUTOMALL = 6000"));
    StageHarness& h = Make();
    // Forgets the calls of the constructor, so that the exact list below starts with the first
    // call of Init.
    SeamCalls().clear();
    // Shown on purpose, because otherwise the check that Init hides the cursor would pass without
    // Init doing anything.
    ShowSoftCursor(true);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(h.stage().Init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("stage init\n"), std::string::npos);
    // Step 0 with the two waiting functions is the start of the connecting phase. UpdateWaiting
    // then has its work done by ticks and not by Init.
    EXPECT_EQ(h.stage().waitingStep, 0);
    EXPECT_EQ(h.stage().updateState, &CStageProc::UpdateWaiting);
    EXPECT_EQ(h.stage().drawState, &CStageProc::DrawWaiting);
    EXPECT_FALSE(GetSoftCursorState().shown);
    EXPECT_EQ(GetLuaObj()->GetGlobalInt("PET_CURRENT_AI"), 2);
    // The whole list is compared, so an additional call, a changed argument or a new order fails.
    // The modules are created in the order 2, 6, 3, 4, 5, and the window handler is attached
    // before window events are bound.
    const std::vector<SeamCall> expected = {
        {"AttachWndHandler", {}},
        {"BindWindowEvents", {}},
        {"RobotSetBool", {"1038", "true"}},
        {"RobotSetBool", {"5050", "false"}},
        {"RobotSetBool", {"5054", "false"}},
        {"RobotSetInt", {"7001", "-1"}},
        {"RobotSetInt", {"7002", "-1"}},
        // AF_INT_ORGMAPID is no number: it addresses nothing.
        {"RobotSetBool", {"5058", "false"}},
        {"RobotClearDirty", {}},
        {"RobotSetBool", {"6000", "false"}},
        {"CreateModuleManager", {"ptr"}},
        {"CreateModule", {"2"}},
        {"CreateModule", {"6"}},
        {"CreateModule", {"3"}},
        {"CreateModule", {"4"}},
        {"CreateModule", {"5"}},
        {"CreateGvGManager", {"ptr"}},
    };
    EXPECT_EQ(SeamCalls(), expected);
    EXPECT_TRUE(NoConnectionOpen()) << "the first tick connects";
}

// Drives the timers through the proc's timer base, without Process, so that no connection or frame
// step takes part in the count.
TEST_F(StageLifeTest, TheSocialTimerFiresOnThe300thTick) {
    StageHarness& h = Make();
    h.stage().Init();
    // Timer id 0 would mean that Init started no timer, and the counts below would then say
    // nothing.
    ASSERT_NE(h.stage().socialTimer, 0u);
    SeamCalls().clear();
    CGameTimer& timers = h.stage();
    // Starts at 1 and stops below the period, which makes 299 ticks; the single Tick that follows
    // is the 300th.
    for (int tick = 1; tick < CStageProc::kSocialTimerTicks; ++tick) timers.Tick();
    EXPECT_TRUE(SeamCallsOf("SendPendingFriendRefresh").empty()) << "not on the 299th tick";
    timers.Tick();
    EXPECT_EQ(SeamCallsOf("SendPendingFriendRefresh").size(), 1u);
    // Another full period gives a second call, so the timer restarts itself and the interval does
    // not drift.
    for (int tick = 0; tick < CStageProc::kSocialTimerTicks; ++tick) timers.Tick();
    EXPECT_EQ(SeamCallsOf("SendPendingFriendRefresh").size(), 2u) << "every 300 ticks";
}

TEST_F(StageLifeTest, LeaveGameSendsCloseHouseOnlyWithTheOwnCharacterThenLeave) {
    // Both rounds build a proc of their own. They differ in whether an own character is present
    // and should differ in one frame.
    for (bool own : {true, false}) {
        StageHarness& h = Make();
        SeamCalls().clear();
        RequestCapture capture;
        // The address of an int serves as a non-null character pointer. LeaveGame may test it but
        // must not read through it.
        int object = 0;
        h.stage().ownCharacter = own ? reinterpret_cast<CSprite*>(&object) : nullptr;
        testing::internal::CaptureStderr();
        h.stage().LeaveGame();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("stage leave\n"), std::string::npos);
        std::vector<std::vector<uint8_t>> expected;
        // These frames have no body, so the length is 2 for the id alone. The bytes 0x39, 0x01 are
        // id 0x0139, which is 313. It has to come before the leave request with id 17.
        if (own) expected.push_back({2, 0, 0x39, 0x01});
        expected.push_back({2, 0, 17, 0});
        EXPECT_EQ(capture.frames(), expected) << own;
        // The switch to the login proc is requested at once. Waiting for a reply would leave the
        // player stuck on a dead connection.
        EXPECT_EQ(h.manager.pendingKind_, kProcLogin) << "also when the server never answers";
        const std::vector<std::string> names = Names();
        // The item lock is reset before anything else, and the robot's data is saved before the
        // robot is deleted, because nothing would be left to save afterwards.
        EXPECT_EQ(names.front(), "ItemLockReset");
        EXPECT_LT(IndexOf(names, "RobotSave"), IndexOf(names, "RobotDelete"));
        EXPECT_LT(IndexOf(names, "RobotDelete"), names.size());
        // Destroying the harness runs the exit, so the false pointer is removed first and cannot
        // be taken for a real character.
        h.stage().ownCharacter = nullptr;
        harness_.reset();
    }
}

TEST_F(StageLifeTest, MessageBoxAnswers) {
    // Boxes 165 and 166 lead to the login, and -1 stands for no change of proc. Box 166 appears
    // twice to show that an answer taken by the item lock goes no further. Box 100 belongs to
    // nobody and has no effect.
    struct Case {
        int boxId;
        bool itemLockTakes;
        int pendingKind;
    } const cases[] = {
        {165, false, kProcLogin}, {166, false, kProcLogin}, {166, true, -1}, {80010, true, -1}, {100, false, -1},
    };
    for (const Case& c : cases) {
        StageHarness& h = Make();
        // Sets what the recorded ItemLockConfirmAnswer returns, and so decides whether the item
        // lock claims the answer.
        stage_test::SeamAnswers()["ItemLockConfirmAnswer"] = c.itemLockTakes;
        SeamCalls().clear();
        h.stage().OnMsgBox(0, 0, c.boxId);
        EXPECT_EQ(h.manager.pendingKind_, c.pendingKind) << c.boxId;
        // The item lock is asked exactly once in each case, even for a box it does not claim. It
        // therefore comes first, and the proc's own boxes follow.
        ASSERT_EQ(SeamCallsOf("ItemLockConfirmAnswer").size(), 1u);
        EXPECT_EQ(SeamCallsOf("ItemLockConfirmAnswer")[0].args, (std::vector<std::string>{"0", std::to_string(c.boxId)}));
        harness_.reset();
    }
}

TEST_F(StageLifeTest, ExitWithoutOwnCharacterWritesNoPlayerFilesAndFreesEverything) {
    // Server number, account and the name in the first slot make up the file name
    // Quest_3_alice_Knight.data that is checked below.
    GetLoginState().serverId = 3;
    std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "%s", "alice");
    // The limit of 33 counts the terminating zero, so a name can have 32 bytes.
    std::snprintf(GetLoginState().accountBlock.slots[0].name, 33, "%s", "Knight");
    StageHarness& h = Make();
    h.stage().Init();
    // Both marks are set, although one of them must lead to a file and the other must not: the
    // layout belongs to the screen, the stall setup to a character that is missing here.
    h.stage().layoutDirty = true;
    h.stage().stallSetupDirty = true;
    // Some slots must be taken and some free after Init. Otherwise the later check that the timers
    // are cleared would hold from the start.
    ASSERT_GT(h.stage().FreeCount(), 0);
    ASSERT_LT(h.stage().FreeCount(), CStageProc::kTimerSlots);
    SeamCalls().clear();
    h.stage().Exit();
    EXPECT_TRUE(SeamCallsOf("SaveStallList").empty());
    EXPECT_FALSE(FileExists("save/data/Quest_3_alice_Knight.data"));
    // The screen size is part of the name, so layouts for different sizes do not overwrite one
    // another. At 320 x 240 the file would be save/cfg/vav_320_240.xml.
    const std::string layout = "save/cfg/vav_" + std::to_string(g_render.screenWidth) + "_" +
                               std::to_string(g_render.screenHeight) + ".xml";
    EXPECT_TRUE(FileExists(layout.c_str())) << layout;
    // Exit empties the window manager itself; the harness, which still holds it, does not have to.
    EXPECT_EQ(h.wnd.UsedSlots(), 0);
    EXPECT_EQ(h.stage().FreeCount(), CStageProc::kTimerSlots) << "every timer is cleared";
    EXPECT_EQ(h.stage().connection, -1);
    // Set to -1 first, so that the zeros must come from the draw origin that Exit has put back.
    int x = -1, y = -1;
    GetDrawOrigin(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Exit frees these while the proc object lives on. The null pointers matter because the
    // destructor runs the exit again.
    EXPECT_EQ(h.stage().zBuffer, nullptr);
    EXPECT_EQ(h.stage().fileProc, nullptr);
    const std::vector<std::string> names = Names();
    // The item lock is reset first. Robot scripts stop before the objects are deleted, then the
    // mini game, the treasure maps and the previews follow in this order.
    EXPECT_EQ(names.front(), "ItemLockReset");
    EXPECT_LT(IndexOf(names, "StopRobotScripts"), IndexOf(names, "DeleteMiniGame"));
    EXPECT_LT(IndexOf(names, "DeleteMiniGame"), IndexOf(names, "DeleteTreasureMaps"));
    EXPECT_LT(IndexOf(names, "DeleteTreasureMaps"), IndexOf(names, "DeletePreviews"));
}

TEST_F(StageLifeTest, ExitWithTheOwnCharacterSavesTheStallSetupWhenMarked) {
    GetLoginState().serverId = 3;
    std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "%s", "alice");
    std::snprintf(GetLoginState().accountBlock.slots[0].name, 33, "%s", "Knight");
    // No quest window: an existing quest-track file stays as it was.
    ASSERT_TRUE(MakeDirectory("save") && MakeDirectory("save/data"));
    // One quest number stands on each line. The file exists before the proc does, so the test can
    // tell reading it in Init from reading it in the constructor.
    testing_support::WriteFile("save/data/Quest_3_alice_Knight.data", "12\n34\n");
    StageHarness& h = Make();
    EXPECT_EQ(h.stage().trackedQuests.size(), 0u) << "Init has not run";
    h.stage().Init();
    // Init finds the file through server, account and character name, and keeps the numbers as a
    // set, so a repeated line would count once.
    EXPECT_EQ(h.stage().trackedQuests, (std::set<int>{12, 34}));
    int object = 0;
    // Any non-null address will do, because this path tests whether there is a character and does
    // not look into it.
    h.stage().ownCharacter = reinterpret_cast<CSprite*>(&object);
    h.stage().stallSetupDirty = true;
    SeamCalls().clear();
    h.stage().Exit();
    // The difference to the test before is the character: with one present, the marked stall setup
    // is saved once, under the server number and the character's name.
    ASSERT_EQ(SeamCallsOf("SaveStallList").size(), 1u);
    EXPECT_EQ(SeamCallsOf("SaveStallList")[0].args, (std::vector<std::string>{"3", "Knight"}));
    // Without a quest window there is no list to write. Saving an empty one would wipe the
    // player's tracked quests, so the file must stay byte for byte.
    EXPECT_EQ(testing_support::ReadFile("save/data/Quest_3_alice_Knight.data"), "12\n34\n");
    // Cleared by Exit itself, so the second exit during destruction sees no character.
    EXPECT_EQ(h.stage().ownCharacter, nullptr);
}

TEST_F(StageLifeTest, StageLinkSendsTheBodyUnderItsId) {
    StageHarness& h = Make();
    (void)h;
    // The capture must exist before the request, since it collects the frames that are sent from
    // then on.
    RequestCapture capture;
    const uint8_t body[] = {0xAA, 0xBB, 0xCC};
    // World code has no access to the proc and sends through the link that the constructor
    // installed. The length 5 counts the two id bytes and the three of the body; the length field
    // itself is not included.
    EXPECT_TRUE(WorldSendRequest(99, body));
    ASSERT_EQ(capture.frames().size(), 1u);
    EXPECT_EQ(capture.frames()[0], (std::vector<uint8_t>{5, 0, 99, 0, 0xAA, 0xBB, 0xCC}));
}

// ---- The seams: every generated forwarder once; the null answers ----

TEST(StageSeams, EveryUiForwarderRecordsOneCallWithItsArguments) {
    // While this object lives, the forwarders reach the recorders instead of a real window side.
    // The functions are static, so no proc is needed.
    RecordingSeams seams;
    int extra = 0;
    // The calls from here on stand in the same order as the rows of the expected list. A new
    // operation needs a call here and a row at the same place there.
    CStageProc::RegisterGameLibraries();
    CStageProc::ReleaseStageWindows();
    CStageProc::AttachWndHandler();
    CStageProc::BindWindowEvents();
    CStageProc::StartTestStage();
    CStageProc::TestStageTick();
    CStageProc::RunConsoleFreeWin("12 3");
    CStageProc::RefreshAchievementWnd();
    // The address of extra is recorded as "ptr". Its real value would change from run to run and
    // could not be compared.
    CStageProc::AddSystemMessage("hello", 7, 3, &extra);
    CStageProc::BindItemTooltip(4711);
    CStageProc::BindMagicTooltip(4712);
    CStageProc::ResetStageBanners();
    CStageProc::LayoutCommandBar(12);
    CStageProc::HideWndIfShown("WND_QUEST");
    CStageProc::DestroyWndByName("WND_MAKE");
    CStageProc::DestroyWndById(12970);
    CStageProc::CallWndFunction("DoRouletteClose");
    CStageProc::CloseSaleTradeWnd();
    CStageProc::HideGatherWnd();
    CStageProc::HideMakeWnd();
    CStageProc::ShowDeadOptionWindow(true);
    // The two arguments are different numbers, so a forwarder that swapped them would be noticed.
    // The other calls with several arguments follow the same idea where the types allow it.
    CStageProc::CreateEquipPetAllCheck(40, 9001);
    CStageProc::CreateEquipPetAttribCheck();
    CStageProc::CreateEquipPetValueCheck(1);
    CStageProc::BuildFriendStatusTree();
    CStageProc::BuildFriendGroupTree();
    CStageProc::RefreshNameLists(7);
    CStageProc::ClearPendingSale();
    CStageProc::CloseSkillChangeWnd();
    CStageProc::ClearItemSlotTexts();
    CStageProc::UpdateNpcInfoWnd(0);
    CStageProc::UpdateHoverPlate(65543);
    CStageProc::OpenChatOptionForChar(65544, true);
    CStageProc::StepHeadPlates();
    CStageProc::AttachTitleWndToObject(65537, 1, "Open");
    CStageProc::ShowNpcPlate(65538);
    CStageProc::ShowPlayerPlate(65539);
    CStageProc::AttachCrownPlate(65540);
    CStageProc::AttachOwnCrownPlate(65541);
    CStageProc::UpdatePetPicture();
    CStageProc::SendPetEquipSuit();
    CStageProc::UpdateItemUI();
    CStageProc::UpdateQuickCommandWnd();
    // Some operations return an answer. It is dropped here, because this test is about the call
    // and its arguments.
    CStageProc::IsAutoSortReady();
    CStageProc::ResetAutoSort();
    CStageProc::StepServerBanner();
    CStageProc::StepHeadPictureMessage();
    CStageProc::StepNoticeAnimations();
    CStageProc::StepNotices();
    CStageProc::UpdateQuestMarksByName("Elder", "Smith");
    CStageProc::ResetQuickCommandSlots(3);
    CStageProc::CreateWndWithHandler(24150);
    CStageProc::ShowPartyHpBars(true);
    CStageProc::ShowPartyInviteBubble("Wren", 1, 1800);
    CStageProc::ShowMiniGameInviteBubble("Juna", 2, 300);
    CStageProc::ShowObjectIdPlates(false);
    CStageProc::RefreshListUnderMouse();
    CStageProc::ToggleTooltipCompare();
    CStageProc::CloseTopWindow(true);
    CStageProc::UpdateSkillWnds();
    CStageProc::UpdateSkillList(1);
    CStageProc::MakeWndItemKind();
    CStageProc::UpdateMakeItemList(7);
    CStageProc::UpdateMakeButtons();
    CStageProc::UpdateMakeMaterials(55, true);
    CStageProc::UpdateMakeTimes();
    CStageProc::ShowMakeDuration();
    CStageProc::UpdateStallSetupWnd();
    CStageProc::OpenWordBuyConfirm(91u);
    // The middle argument needs more than 32 bits: 0x500000001 is 5 x 2^32 + 1, or 21474836481. A
    // forwarder that cut it to 32 bits would record 1.
    CStageProc::UpdateStallSaleRows(3082, 0x500000001ull, 2);
    CStageProc::RefreshSaleLicence();
    CStageProc::OpenNpcSaleWnd(3);
    CStageProc::RefreshNpcSaleWnd(3001);
    CStageProc::RefreshRepairWnd(77);
    CStageProc::OpenSkillChangeWnd(8193);
    CStageProc::FillChangeSkillsWnd(8194);
    CStageProc::OpenClassSkillsWnd(8195);
    CStageProc::FillClassSkillsWnd(8196);
    CStageProc::OnSkillPresetClick(8197, 13302);
    CStageProc::UpdateQuestWnd();
    CStageProc::UpdateQuestListEntry(513, 1);
    CStageProc::SetQuestTracked(513, true);
    CStageProc::AddQuestMarkRequest("Morningwind", "Elder");
    CStageProc::SetChatFilter(2, 31, 135);
    CStageProc::AddChatLine("hi", 3, "Mia", true);
    // Two names of the same type stand side by side, so distinct values are needed to see that
    // sender and receiver keep their places.
    CStageProc::AddWhisperLine("psst", "Mia", "Hero", false);
    CStageProc::AddChatNoticeLine("Room", 2100, "opened");
    CStageProc::AddChatRoomLine("welcome");
    CStageProc::AddChatRoomText("said", 7);
    CStageProc::CreateChatBubbleWnd("psst", 8200);
    CStageProc::SetBubbleText(8201, "boo");
    CStageProc::SetObjectTitle(65537, "Sir");
    CStageProc::ShowHeadTextPopup("look");
    CStageProc::ChatKindToFilterGroup(5);
    CStageProc::QueueRoomBanner("centre");
    CStageProc::ShowServerBanner("top");
    CStageProc::RefreshMallWindow(927);
    CStageProc::CallWithWndHandler("CreateSafeVerifyWnd", 9);
    // Seven arguments of mixed types, among them two flags with opposite values, which shows up an
    // exchange of the last two.
    CStageProc::QueueChatRoomMessage("speak", "Mia", 30001, 2, 7, true, false);
    CStageProc::QueueNpcSpeech("roar", 40001);
    CStageProc::OnOwnChatRoomOpened("Tea house");
    CStageProc::CreateChatRoomWnd(41);
    CStageProc::OpenChatRoomWnd(42, "Wren");
    CStageProc::ShowConversationWnd(42);
    CStageProc::CloseChatRoomWnd(42);
    CStageProc::LayoutChatWnds();
    CStageProc::NextSpeechMode();
    CStageProc::PrevSpeechMode();
    CStageProc::UpdateStateIcons();
    CStageProc::UpdatePetStateIcons();
    CStageProc::UpdatePartnerStateIcons(4);
    CStageProc::UpdateQuickEmotes();
    CStageProc::ShowChatRoomMaster(41, "Wren", true);
    CStageProc::DestroyChatRoomWnds();
    // The -1 has to arrive with its sign; passed on as unsigned it would read 4294967295.
    CStageProc::ShowRoundKillBoard(-1, 345, false);
    CStageProc::ShowScoreDigits(1, 42);
    CStageProc::ShowTeamScore(4, 99, 24430);
    CStageProc::UpdateEventMapSpeech();
    CStageProc::CreateHitParadeWin();
    CStageProc::SetupHitParadeHouseLists();
    CStageProc::UpdateHitParadeHouseList();
    CStageProc::UpdateHouseScoreList();
    CStageProc::UpdateHouseBillboardList();
    // A list has no printed form in the recorder and appears as "value", so an empty one is
    // enough. The arguments around it are still compared exactly.
    CStageProc::FillHitParadeList(7, 12800, {}, 11);
    CStageProc::ShowGuildInviteBubble("Wren invites you");
    CStageProc::OpenPartnerNameWnd("partner Wren");
    CStageProc::OnEventFuse(20, -1);
    CStageProc::ShowPetPreviewResult("pet");
    CStageProc::ShowEquippedCrownName(12);
    CStageProc::UpdateCrownPrestigePanel();
    CStageProc::UpdatePrestigeList();
    CStageProc::UpdateCollectionWnd();
    // Written in hex here and recorded in decimal: 0x10005 is 65541.
    CStageProc::ShowGuildEmblem(0x10005);
    CStageProc::UpdateAutoFightWnd();
    CStageProc::UpdateAutoOtherWnd();
    CStageProc::UpdatePetWnd();
    CStageProc::UpdateCharInfoPlate(65542);
    CStageProc::NpcInfoTarget();
    CStageProc::QueueQuestNpcMarks();
    CStageProc::UnlockFeaturesByLevel(57);
    CStageProc::UpdatePetInfoEnable();
    CStageProc::UpdatePetInfoIcons();
    CStageProc::InitPetInfoWnd();
    CStageProc::InitCharInfoWnd();
    CStageProc::UpdateLifeSkillTitle();
    CStageProc::UpdateFriendWndHead();
    CStageProc::UpdateBankWnd();
    CStageProc::UpdateQuestContent();
    CStageProc::UpdateQuestTrack();
    CStageProc::UpdateGuildContribList();
    CStageProc::RefreshSaleWnd();
    CStageProc::GameMenu();
    CStageProc::UpdateMallItemUI();
    CStageProc::MallWndExists();
    CStageProc::FillMallList(12404, {});
    CStageProc::SelectedMallId(12602);
    CStageProc::UpdateMallPointUI();
    CStageProc::UpdateMallStorage();
    CStageProc::UpdatePendingCoin();
    CStageProc::ShowMallTabs(3, true);
    CStageProc::OpenMallMessageWnd(12575, 12443);
    CStageProc::AddAutoMallLine("bought");
    CStageProc::AddAutoHistoryLine("picked");
    CStageProc::UpdatePetResurrectList();
    CStageProc::UpdateWordPrizeList();
    CStageProc::UpdateExchangeWnd(0);
    CStageProc::UpdateFurnitureInfoWnd(1);
    CStageProc::UpdateHouseInfo(HouseInfo{});
    CStageProc::UpdateFurnitureList();
    CStageProc::UpdateHousePetWnd();
    CStageProc::OpenFurnitureMenu(7);
    CStageProc::OpenHouseObjMenu(8);
    CStageProc::OpenFarmControl(9, 10, 11);
    CStageProc::ShowHouseWaitList(12);
    CStageProc::SetEquipViewSlot(4);
    CStageProc::IsDraggingFrom(2, 120);
    CStageProc::ClearFuseSlots();
    // 0x100000002 is 4294967298. Cut to 32 bits it would be 2, which the expected row would
    // expose.
    CStageProc::FuseContains(0x100000002ull);
    CStageProc::FuseSlotSerial(3);
    // A null pointer is recorded as "null" and any other as "ptr", so the recorder keeps this
    // difference although it hides addresses.
    CStageProc::SetFuseSlot(2, nullptr);
    CStageProc::ClearFuseResult();
    CStageProc::UpdateFuseSlots();
    CStageProc::SlotKindOfControl(15004);
    CStageProc::OpenConversationWnds();
    CStageProc::OpenFurnitureRecycleWnd();
    CStageProc::StageWndNotify();
    CStageProc::ChangeCollectionPage(24, 3);
    // 4000000000 is above 2147483647, the largest signed 32-bit value. It comes out unchanged only
    // if the argument stays unsigned on its way.
    CStageProc::AttachItemUseConfirm(70001, 13, 33, 4000000000u, true);
    CStageProc::UpdateQuestionChances();
    CStageProc::SetQuestionResult(1);
    // The recorder notes byte blocks as "value" and does not compare their content, so a few bytes
    // are enough to make the call.
    const uint8_t captcha[] = {0x89, 'P', 'N', 'G'};
    CStageProc::ShowCaptchaWnd(7, 9, captcha);
    CStageProc::OpenVoteDrawDlg();
    // One block serves three operations, which is possible because its content is not part of the
    // recorded arguments.
    const uint8_t voteDraw[] = {181, 1, 0, 0};
    CStageProc::UpdateVoteDrawList(voteDraw);
    CStageProc::UpdateGuildWnd();
    CStageProc::LoadDailyEvent(voteDraw);
    CStageProc::UpdateDailyEvent(voteDraw);
    CStageProc::RefreshDailyEvent();
    CStageProc::GetDailyEventValue();
    CStageProc::ShowFinalTowerBoard(12, 34);
    CStageProc::DestroyFinalTowerBoard();
    CStageProc::ShowTotemPlate(65539);
    CStageProc::HasTotemPlate();
    // The nine arguments have different values apart from the two flags, which are opposite, so a
    // shifted or swapped argument changes the row.
    CStageProc::ShowStageScores(true, 7, 42, false, 1, 2, 3, 4, 12345);
    CStageProc::InitQuestList();
    CStageProc::SlotIndexOfControl(24409);
    // Names, arguments, order and number of calls are compared at once. Numbers appear in decimal,
    // flags as true or false, texts as they are, and pointers and blocks as the words ptr, null
    // and value.
    const std::vector<SeamCall> expected = {
        {"RegisterGameLibraries", {}},
        {"ReleaseStageWindows", {}},
        {"AttachWndHandler", {}},
        {"BindWindowEvents", {}},
        {"StartTestStage", {}},
        {"TestStageTick", {}},
        {"RunConsoleFreeWin", {"12 3"}},
        {"RefreshAchievementWnd", {}},
        {"AddSystemMessage", {"hello", "7", "3", "ptr"}},
        {"BindItemTooltip", {"4711"}},
        {"BindMagicTooltip", {"4712"}},
        {"ResetStageBanners", {}},
        {"LayoutCommandBar", {"12"}},
        {"HideWndIfShown", {"WND_QUEST"}},
        {"DestroyWndByName", {"WND_MAKE"}},
        {"DestroyWndById", {"12970"}},
        {"CallWndFunction", {"DoRouletteClose"}},
        {"CloseSaleTradeWnd", {}},
        {"HideGatherWnd", {}},
        {"HideMakeWnd", {}},
        {"ShowDeadOptionWindow", {"true"}},
        {"CreateEquipPetAllCheck", {"40", "9001"}},
        {"CreateEquipPetAttribCheck", {}},
        {"CreateEquipPetValueCheck", {"1"}},
        {"BuildFriendStatusTree", {}},
        {"BuildFriendGroupTree", {}},
        {"RefreshNameLists", {"7"}},
        {"ClearPendingSale", {}},
        {"CloseSkillChangeWnd", {}},
        {"ClearItemSlotTexts", {}},
        {"UpdateNpcInfoWnd", {"0"}},
        {"UpdateHoverPlate", {"65543"}},
        {"OpenChatOptionForChar", {"65544", "true"}},
        {"StepHeadPlates", {}},
        {"AttachTitleWndToObject", {"65537", "1", "Open"}},
        {"ShowNpcPlate", {"65538"}},
        {"ShowPlayerPlate", {"65539"}},
        {"AttachCrownPlate", {"65540"}},
        {"AttachOwnCrownPlate", {"65541"}},
        {"UpdatePetPicture", {}},
        {"SendPetEquipSuit", {}},
        {"UpdateItemUI", {}},
        {"UpdateQuickCommandWnd", {}},
        {"IsAutoSortReady", {}},
        {"ResetAutoSort", {}},
        {"StepServerBanner", {}},
        {"StepHeadPictureMessage", {}},
        {"StepNoticeAnimations", {}},
        {"StepNotices", {}},
        {"UpdateQuestMarksByName", {"Elder", "Smith"}},
        {"ResetQuickCommandSlots", {"3"}},
        {"CreateWndWithHandler", {"24150"}},
        {"ShowPartyHpBars", {"true"}},
        {"ShowPartyInviteBubble", {"Wren", "1", "1800"}},
        {"ShowMiniGameInviteBubble", {"Juna", "2", "300"}},
        {"ShowObjectIdPlates", {"false"}},
        {"RefreshListUnderMouse", {}},
        {"ToggleTooltipCompare", {}},
        {"CloseTopWindow", {"true"}},
        {"UpdateSkillWnds", {}},
        {"UpdateSkillList", {"1"}},
        {"MakeWndItemKind", {}},
        {"UpdateMakeItemList", {"7"}},
        {"UpdateMakeButtons", {}},
        {"UpdateMakeMaterials", {"55", "true"}},
        {"UpdateMakeTimes", {}},
        {"ShowMakeDuration", {}},
        {"UpdateStallSetupWnd", {}},
        {"OpenWordBuyConfirm", {"91"}},
        {"UpdateStallSaleRows", {"3082", "21474836481", "2"}},
        {"RefreshSaleLicence", {}},
        {"OpenNpcSaleWnd", {"3"}},
        {"RefreshNpcSaleWnd", {"3001"}},
        {"RefreshRepairWnd", {"77"}},
        {"OpenSkillChangeWnd", {"8193"}},
        {"FillChangeSkillsWnd", {"8194"}},
        {"OpenClassSkillsWnd", {"8195"}},
        {"FillClassSkillsWnd", {"8196"}},
        {"OnSkillPresetClick", {"8197", "13302"}},
        {"UpdateQuestWnd", {}},
        {"UpdateQuestListEntry", {"513", "1"}},
        {"SetQuestTracked", {"513", "true"}},
        {"AddQuestMarkRequest", {"Morningwind", "Elder"}},
        {"SetChatFilter", {"2", "31", "135"}},
        {"AddChatLine", {"hi", "3", "Mia", "true"}},
        {"AddWhisperLine", {"psst", "Mia", "Hero", "false"}},
        {"AddChatNoticeLine", {"Room", "2100", "opened"}},
        {"AddChatRoomLine", {"welcome"}},
        {"AddChatRoomText", {"said", "7"}},
        {"CreateChatBubbleWnd", {"psst", "8200"}},
        {"SetBubbleText", {"8201", "boo"}},
        {"SetObjectTitle", {"65537", "Sir"}},
        {"ShowHeadTextPopup", {"look"}},
        {"ChatKindToFilterGroup", {"5"}},
        {"QueueRoomBanner", {"centre"}},
        {"ShowServerBanner", {"top"}},
        {"RefreshMallWindow", {"927"}},
        {"CallWithWndHandler", {"CreateSafeVerifyWnd", "9"}},
        {"QueueChatRoomMessage", {"speak", "Mia", "30001", "2", "7", "true", "false"}},
        {"QueueNpcSpeech", {"roar", "40001"}},
        {"OnOwnChatRoomOpened", {"Tea house"}},
        {"CreateChatRoomWnd", {"41"}},
        {"OpenChatRoomWnd", {"42", "Wren"}},
        {"ShowConversationWnd", {"42"}},
        {"CloseChatRoomWnd", {"42"}},
        {"LayoutChatWnds", {}},
        {"NextSpeechMode", {}},
        {"PrevSpeechMode", {}},
        {"UpdateStateIcons", {}},
        {"UpdatePetStateIcons", {}},
        {"UpdatePartnerStateIcons", {"4"}},
        {"UpdateQuickEmotes", {}},
        {"ShowChatRoomMaster", {"41", "Wren", "true"}},
        {"DestroyChatRoomWnds", {}},
        {"ShowRoundKillBoard", {"-1", "345", "false"}},
        {"ShowScoreDigits", {"1", "42"}},
        {"ShowTeamScore", {"4", "99", "24430"}},
        {"UpdateEventMapSpeech", {}},
        {"CreateHitParadeWin", {}},
        {"SetupHitParadeHouseLists", {}},
        {"UpdateHitParadeHouseList", {}},
        {"UpdateHouseScoreList", {}},
        {"UpdateHouseBillboardList", {}},
        {"FillHitParadeList", {"7", "12800", "value", "11"}},
        {"ShowGuildInviteBubble", {"Wren invites you"}},
        {"OpenPartnerNameWnd", {"partner Wren"}},
        {"OnEventFuse", {"20", "-1"}},
        {"ShowPetPreviewResult", {"pet"}},
        {"ShowEquippedCrownName", {"12"}},
        {"UpdateCrownPrestigePanel", {}},
        {"UpdatePrestigeList", {}},
        {"UpdateCollectionWnd", {}},
        {"ShowGuildEmblem", {"65541"}},
        {"UpdateAutoFightWnd", {}},
        {"UpdateAutoOtherWnd", {}},
        {"UpdatePetWnd", {}},
        {"UpdateCharInfoPlate", {"65542"}},
        {"NpcInfoTarget", {}},
        {"QueueQuestNpcMarks", {}},
        {"UnlockFeaturesByLevel", {"57"}},
        {"UpdatePetInfoEnable", {}},
        {"UpdatePetInfoIcons", {}},
        {"InitPetInfoWnd", {}},
        {"InitCharInfoWnd", {}},
        {"UpdateLifeSkillTitle", {}},
        {"UpdateFriendWndHead", {}},
        {"UpdateBankWnd", {}},
        {"UpdateQuestContent", {}},
        {"UpdateQuestTrack", {}},
        {"UpdateGuildContribList", {}},
        {"RefreshSaleWnd", {}},
        {"GameMenu", {}},
        {"UpdateMallItemUI", {}},
        {"MallWndExists", {}},
        {"FillMallList", {"12404", "value"}},
        {"SelectedMallId", {"12602"}},
        {"UpdateMallPointUI", {}},
        {"UpdateMallStorage", {}},
        {"UpdatePendingCoin", {}},
        {"ShowMallTabs", {"3", "true"}},
        {"OpenMallMessageWnd", {"12575", "12443"}},
        {"AddAutoMallLine", {"bought"}},
        {"AddAutoHistoryLine", {"picked"}},
        {"UpdatePetResurrectList", {}},
        {"UpdateWordPrizeList", {}},
        {"UpdateExchangeWnd", {"0"}},
        {"UpdateFurnitureInfoWnd", {"1"}},
        {"UpdateHouseInfo", {"value"}},
        {"UpdateFurnitureList", {}},
        {"UpdateHousePetWnd", {}},
        {"OpenFurnitureMenu", {"7"}},
        {"OpenHouseObjMenu", {"8"}},
        {"OpenFarmControl", {"9", "10", "11"}},
        {"ShowHouseWaitList", {"12"}},
        {"SetEquipViewSlot", {"4"}},
        {"IsDraggingFrom", {"2", "120"}},
        {"ClearFuseSlots", {}},
        {"FuseContains", {"4294967298"}},
        {"FuseSlotSerial", {"3"}},
        {"SetFuseSlot", {"2", "null"}},
        {"ClearFuseResult", {}},
        {"UpdateFuseSlots", {}},
        {"SlotKindOfControl", {"15004"}},
        {"OpenConversationWnds", {}},
        {"OpenFurnitureRecycleWnd", {}},
        {"StageWndNotify", {}},
        {"ChangeCollectionPage", {"24", "3"}},
        {"AttachItemUseConfirm", {"70001", "13", "33", "4000000000", "true"}},
        {"UpdateQuestionChances", {}},
        {"SetQuestionResult", {"1"}},
        {"ShowCaptchaWnd", {"7", "9", "value"}},
        {"OpenVoteDrawDlg", {}},
        {"UpdateVoteDrawList", {"value"}},
        {"UpdateGuildWnd", {}},
        {"LoadDailyEvent", {"value"}},
        {"UpdateDailyEvent", {"value"}},
        {"RefreshDailyEvent", {}},
        {"GetDailyEventValue", {}},
        {"ShowFinalTowerBoard", {"12", "34"}},
        {"DestroyFinalTowerBoard", {}},
        {"ShowTotemPlate", {"65539"}},
        {"HasTotemPlate", {}},
        {"ShowStageScores", {"true", "7", "42", "false", "1", "2", "3", "4", "12345"}},
        {"InitQuestList", {}},
        {"SlotIndexOfControl", {"24409"}},
    };
    EXPECT_EQ(SeamCalls(), expected);
    int rows = 0;
// The operations are listed once in a .def file, and including it with this macro turns each row
// into ++rows. The sum is the number of operations that exist, found without a second list to
// maintain.
#define STAGE_UI_OP(R, name, params, args, absent) ++rows;
#include "client/stage/stage_ui_ops.def"
#undef STAGE_UI_OP
    // and the window logic's services that the proc forwards by the same names.
#define UI_WINDOW_LOGIC_OP(R, name, params, args, neutral) ++rows;
#include "client/ui/wnd/game_service_ops.def"
#undef UI_WINDOW_LOGIC_OP
    // and the exchange window's refill, which the exchange list asks of the toolkit's services.
    ++rows;
    // The comparison above cannot notice an operation that has neither a call nor a row. This
    // count does: adding an operation to the .def file alone makes rows larger than the list.
    EXPECT_EQ(size_t(rows), expected.size()) << "one call above for every row";
}

TEST(StageSeams, EveryRecordOperationRecordsOneCallWithItsArguments) {
    RecordingSeams seams;
    // Needed as a real object, so that one manager call can record "ptr" while another passes
    // nullptr and records "null".
    CWndManagerEx wnd;
    {
        // The record sets are made inside a block, because their deletion at its end is recorded
        // too and belongs to the expected list.
        auto p = std::make_unique<stage_test::RecordingProgressionRecords>();
        auto s = std::make_unique<stage_test::RecordingSocialRecords>();
        // Making the two objects has already recorded their creation. Those entries are dropped,
        // so the list starts with the first operation.
        SeamCalls().clear();
        p->ItemLockCheckTimeout();
        p->ItemLockConfirmAnswer(1, 80010);
        p->ItemLockReset();
        p->ItemLockBusy();
        p->ItemLockToggle();
        p->ItemLockAskExit(true);
        p->ItemLockRefreshSelection();
        p->ItemLockAnswer(7, 1);
        p->CreateModuleManager(&wnd);
        p->CreateModule(6);
        // Two bytes stand in for several kinds of message below. Blocks are recorded as "value",
        // so the same bytes can be passed again and again.
        const uint8_t moduleMessage[] = {0x6f, 0x01};
        p->DispatchModuleMessage(2, moduleMessage);
        p->SetPetSuitStyle(3);
        p->PetSuitStyle();
        // This buffer is recorded as "ptr", unlike the messages, because the operation takes a
        // plain pointer and not a block with a length.
        uint8_t slotRequest[15] = {};
        p->PetSlotSettingRequest(slotRequest);
        p->PetInlayUsableItems(2);
        p->RobotLoad();
        p->RobotClearDirty();
        p->RobotSave();
        p->RobotDelete();
        p->StopRobotScripts();
        p->DeleteMiniGame();
        p->HasMiniGame();
        const uint8_t players[37] = {};
        p->StartMiniGame(1, 1001, players);
        p->MiniGameWindow();
        p->MiniGamePacket(moduleMessage);
        p->ClearMiniGamePictures();
        p->DeleteTreasureMaps();
        p->FillTreasureMapPanel(3, 9, 2, 4, 1, 200);
        p->TickRoulette();
        p->TickActivityBoard();
        p->TickTimeLimitOffers();
        p->CreateActivityBoard();
        // The two offers differ in their first and last numbers, but the recorder writes the list
        // as "value". The single offer and the closing by number 8 are checked through their own
        // rows.
        const TimeLimitOffer offers[2] = {{7, 1, 2, 3, 4, 5, 60}, {8, 1, 2, 3, 4, 5, 1}};
        p->TimeLimitOffersReplace(offers);
        p->TimeLimitOfferSet(offers[0]);
        p->TimeLimitOfferClose(8);
        p->TimeLimitBuyAnswer(7, 805);
        p->UpdateModules();
        p->UpdateWorldBossCountdowns();
        p->StepQuestResetPeriods();
        p->RobotIsDirty();
        p->DrawModules();
        s->SendPendingFriendRefresh();
        s->GetOnlineFriendKeys();
        s->GetOfflineFriendKeys();
        s->GetUngroupedFriendKeys();
        s->GetFriendGroupNames();
        s->GetFriendGroupMembers("Guild");
        s->GetFriendNames();
        s->GetNameListPage(1);
        s->ResetNameListPages();
        s->FriendOwnStatus();
        s->SetFriendOwnStatus(4);
        s->FriendGroupedView();
        s->SetFriendGroupedView(true);
        s->HasFriendGroup("Guild");
        s->AddFriendGroup("Guild");
        // A page turn has a direction, so the -1 also checks that the sign survives.
        s->TurnNameListPage(1, -1);
        s->NameListPageNumber(0);
        s->CreateGvGManager(nullptr);
        s->SaveStallList(2, "Knight");
        s->StallSellListHas(77);
        s->DeletePreviews();
        s->BindSalonPreview(70001, 12915);
        s->GetFurnitureObjectKeys();
        s->FindFurnitureKeyBySerial(77);
        s->RemoveFurnitureRecord(65537);
        s->IsFurnitureEditing();
        // Variables for results. The recorder sees three addresses and notes three times "ptr",
        // whatever the variables hold.
        int itemId = 0, rotation = 0;
        bool mirrored = false;
        s->StepHouseEditor();
        s->GetMovingFurniture(&itemId, &rotation, &mirrored);
        s->SetMovingFurniture(65540);
        s->MovingFurnitureKey();
        // A negative coordinate next to a positive one shows both that the sign is kept and that
        // the order is right.
        s->TestFurnitureWallSide(40, -2);
        // Zeroed records are enough, since the recorder does not look at their fields. The keys
        // 65537 to 65539 tell the insert, update and find calls apart.
        const HouseFurnitureRecord piece{};
        HouseFurnitureRecord found{};
        const HouseVoteNote notes[2] = {};
        HouseVoteNote note{};
        int snapX = 1, snapY = 2, facing = 0;
        s->InsertFurnitureRecord(65537, piece);
        s->UpdateFurnitureRecord(65538, piece);
        s->FindFurnitureRecord(65539, &found);
        s->ResetPendingFurniture();
        // A 64-bit serial next to a small number: 0x100000002 must come out as 4294967298 and
        // leave the 9 in second place.
        s->RemovePendingFurniture(0x100000002ull, 9);
        s->FindPendingFurniture(5, &found);
        s->SetFurnitureEditing(true);
        s->SetHousePetSlots(3, 7);
        s->SetHouseMobGenSlots(11);
        s->SetHouseVoteNotes(2, 40, notes);
        s->GetHouseVoteNote(29, &note);
        s->HousePetSlots();
        s->HouseMobGenSlots();
        s->StashFurnitureRecord(piece);
        s->SnapFurniture(4, &snapX, &snapY, &facing);
        s->CanPlaceFurniture(5801, 10, 20);
        s->SetHouseGrid(3, 100, -200);
        s->IsHouseGroupHidden(12);
        s->FindFurnitureKeyAt(360, 0, 4);
        s->HouseFurnitureLimit();
        // A writable array, because the operation may change the text in place. The recorder
        // therefore notes "ptr", while constant texts are written out in full.
        char masked[] = "text";
        s->MaskBannedWords(masked);
        s->TimedMallEntriesDue(1700000000);
        s->MallLayoutMainPage(2);
        s->MallLayoutPageKind(4, 1);
        s->MallTabCount();
        s->MallTabTitle(3);
        s->MallTabPageCount(4);
        s->MallPageTitle(5, 6);
        s->PendingCoinTotal();
        s->PendingCoinCount();
        // The name, amount and time are results handed back through pointers, so the row shows the
        // index 1 followed by three times "ptr".
        std::string coinName;
        int32_t coinAmount = 0;
        int64_t coinTime = 0;
        s->GetPendingCoin(1, &coinName, &coinAmount, &coinTime);
        const uint8_t coins[77] = {};
        s->ReceiveMallRecordList(3, 40, coins);
        const uint8_t products[652] = {};
        s->ReceiveIapProductChunk(0, 3, 1, 1, products);
        s->ShowIapTxnResult(841, 100, -2);
        p->SetQuickEmote(3, -1);
        p->GetQuickEmote(2);
        p->EmoteIconId(9);
        p->CrownSetOwned(1023, false);
        p->CrownSetEquipped(5);
        p->CrownSetPrestigeLevel(2);
        // 0x40123456 is 1074934870 in decimal, the form in which it appears both here and inside
        // the list of CollectionLoad.
        p->CollectionAddCode(4, 0x40123456u);
        p->CollectionSetSlotMask(12);
        p->CloseCollection();
        // Lists of 16-bit and 32-bit numbers are written out element by element, as "[1,0]" and
        // "[1074934870]". Byte blocks are not, so here the content does matter.
        const uint16_t counts[2] = {1, 0};
        const uint32_t codes[1] = {0x40123456u};
        p->CollectionLoad(16, counts, codes);
        p->EmoteMotionId(13);
        p->EmoteVoiceFile(13, true);
        p->MarkQuestFinished(77);
        p->CompleteQuest(78);
        p->RefreshAvailableQuests(12, 3);
        p->MarkQuestTaken(513);
        p->ReturnQuestToAvailable(514);
        // The ids and the times are passed as two lists of equal length, and the recorder prints
        // both. A change in either one, or an exchange of the two, alters the row.
        const uint16_t questIds[] = {3, 4};
        const uint32_t doneTimes[] = {1700000000u, 5};
        p->MarkQuestList(questIds);
        p->SetQuestCooldowns(-2, questIds, doneTimes);
        const uint8_t crowns[2] = {0x02, 0x00};
        p->CrownSetAll(crowns);
        // The operation fills this block, but for the recorder it is a block like the others and
        // appears as "value".
        uint8_t seen[128] = {};
        p->CrownGetSeenSet(seen);
        p->CrownHas(2);
        p->CrownIsNew(3);
        p->CrownEquipped();
        p->CrownMarkSeen(4);
        p->CrownCountOwned();
        p->PrestigePoints();
        p->PrestigeLevel();
        const uint8_t emotes[3] = {1, 0, 1};
        p->SetEmoteList(emotes);
        p->BattlePassSetState(2);
        // Seven numbers in a row, with one negative among them, check the order and the signs in a
        // single call.
        p->BattlePassSetSeason(4, 77, 6, 5, -1, 1, 0);
        p->BattlePassSetTaskValue(3, 7, -4);
        p->BattlePassClearTaskValues(2);
        p->BattlePassRefreshTaskPage();
        p->BattlePassSetClaimedLevel(2, 8);
        p->BattlePassSetLevel(9, 12);
        p->BattlePassUpdateButtons();
        p->BattlePassScrollPrizeList();
        p->BattlePassSetClosed();
        p->BattlePassSetPassBought(1, 3);
        p->BattlePassDoAction(4);
        // 0x80000001 is 2147483649 and has the top bit set, so reading it as signed would give a
        // negative number. The -1 at the end is the opposite case and must stay negative.
        p->RouletteOpen(0x80000001u, 2, -1);
        p->RouletteResult(1, -104, 3101, 5, 9);
        p->RouletteSetFreeInfo(1, 0, 600);
        // Unsigned and signed values are mixed: 4000000000 must not turn negative, and -2 must not
        // turn into a large positive number.
        p->RouletteQueueLog(1, 4000000000u, 3101, 5, 3100, -2);
        p->RouletteRefreshStartButton();
        p->RouletteIsSpinning();
        p->RoulettePrizeDropId();
        p->TradeOfferContainsSerial(0x100000002ull);
        s->GvGEvent63(30001, 1, 2);
        s->GvGEvent64(9);
        s->CloseGvGUI();
        s->ResumeGvGPurchase();
        const GvGBattleEntry battles[1] = {};
        s->GvGSetBattleList(battles);
        s->GvGShowInfo(GvGInfoRecord{});
        const GvGRankRecord ranks[1] = {};
        s->GvGSetRankList(ranks);
        const GvGShopRecord goods[1] = {};
        s->GvGSetShopList(goods);
        s->GvGSetSideName(2, "Dusk");
        s->FindChatRoomWnd(7);
        s->OnTranslateResult(0x100000002ull, "hola", true);
        const uint8_t record[3] = {1, 2, 3};
        // The same bytes go to the own and to the partner's side. The slots 2 and 7 and the two
        // names keep the calls apart.
        p->TradeSetOwnSlot(2, record);
        p->TradeSetPartnerSlot(7, record);
        p->TradeSlotUsed(3);
        p->TradeClear();
        p->TradeSlotItem(false, 5);
        s->OwnStallOpen();
        s->StallClearRows();
        s->StallAddSell(1, 2, 3, 4);
        s->StallAddBuy(5, 6, 7, 8);
        // The flag chooses between the stall's two lists. It is true here and false for
        // StallRemoveRow with the same serial, so both values are seen.
        s->StallLowerCount(true, 0x500000001ull, 2);
        s->StallRowWords(false);
        s->StallMessage();
        s->SetOwnStallOpen(true);
        s->StallRemoveRow(false, 0x500000001ull);
        s->SetStallMessage("Fine wares");
        s->NameListContains(1, "Bob");
        s->AddToNameList(0, "Ann");
        s->GetNameList(0);
        const uint8_t conversationMessage[] = {0x24, 0x01};
        s->ChatRoomSideMessage(conversationMessage);
        s->ChatTableHasRoom(42);
        s->ChatTableAddRoom(42);
        // Room, member and name are distinct, as are the small numbers 1 and 3, so each of the
        // five positions can be recognised in the row.
        s->ChatTableAddMember(42, 30001, 1, "Wren", 3);
        s->ChatTableRemoveMember(42, 30001);
        s->ChatTableRemoveMembers(42);
        s->ChatTableRemoveWnd(42);
        s->ChatTableSetWnd(42, 8300);
        s->ChatTableRoomIds();
        s->ChatTableHasMember(42, 30001);
        s->ChatTableClear();
        s->RoomDirectoryAdd(41, "Tea house", "Wren", 2, 50);
        s->RoomDirectorySetMaster(41, "Juna");
        s->RoomDirectoryClear();
        const uint8_t guildEntry[56] = {7};
        s->DeleteGuildApplyList();
        s->DeleteGuildApplyReviewList();
        s->HasGuildApplyList();
        s->HasGuildApplyReviewList();
        // An empty list is a valid argument and is recorded as "value" in the same way as a filled
        // one.
        s->GuildApplySetAll({});
        s->GuildApplySetPage(2, guildEntry);
        s->GuildApplyAdd(5, guildEntry);
        s->GuildApplyRemove(0, 7);
        s->GuildApplyRefresh();
        s->GuildApplyReviewSet({});
        s->GuildApplyReviewRemove(1003);
        s->LoadStallList(3, "Wren");
        p->RobotStart();
        p->RobotDropMissingItems();
        p->TimeLimitOffersCheckItems();
        s->StallSetupActive();
        // A 64-bit serial and a negative number together, for the width of the one and the sign of
        // the other.
        s->StallListsItem(0x100000002ull, -5);
        p->CapsuleEnqueue(9);
        p->CapsuleStart(66560);
        p->CapsuleWaiting();
        p->CapsuleTakeNext();
        p->CapsuleEnd();
        p->CollectionSetPending(7, 2, 4, 1, 50, 0x100000002ull);
        p->CollectionTestPending();
        p->CollectionPendingSlot();
        p->CollectionClearPending();
        p->RewardCondSetAll(moduleMessage);
        p->RewardCondSetProgress(moduleMessage);
        p->RewardCondSetClaimed(moduleMessage);
        const WorldBossAnnouncement boss{};
        // The single announcement is wrapped as a list of length 1 over the local variable, which
        // has to live until the call returns.
        p->WorldBossReplace(std::span<const WorldBossAnnouncement>(&boss, 1));
        p->WorldBossAdd(boss);
        p->WorldBossRemove(12, true);
        p->WorldBossRanking(moduleMessage);
    }
    // The last two rows come from the end of the block. Locals are destroyed in reverse order, so
    // the social records, made second, are deleted first.
    const std::vector<SeamCall> expected = {
        {"ItemLockCheckTimeout", {}},     {"ItemLockConfirmAnswer", {"1", "80010"}},
        {"ItemLockReset", {}},            {"ItemLockBusy", {}},
        {"ItemLockToggle", {}},           {"ItemLockAskExit", {"true"}},
        {"ItemLockRefreshSelection", {}}, {"ItemLockAnswer", {"7", "1"}},
        {"CreateModuleManager", {"ptr"}},
        {"CreateModule", {"6"}},          {"DispatchModuleMessage", {"2", "value"}},
        {"SetPetSuitStyle", {"3"}},       {"PetSuitStyle", {}},
        {"PetSlotSettingRequest", {"ptr"}},
        {"PetInlayUsableItems", {"2"}},
        {"RobotLoad", {}},                {"RobotClearDirty", {}},
        {"RobotSave", {}},                {"RobotDelete", {}},
        {"StopRobotScripts", {}},         {"DeleteMiniGame", {}},
        {"HasMiniGame", {}},              {"StartMiniGame", {"1", "1001", "value"}},
        {"MiniGameWindow", {}},           {"MiniGamePacket", {"value"}}, {"ClearMiniGamePictures", {}},
        {"DeleteTreasureMaps", {}},
        {"FillTreasureMapPanel", {"3", "9", "2", "4", "1", "200"}},
        {"TickRoulette", {}},             {"TickActivityBoard", {}},
        {"TickTimeLimitOffers", {}},      {"CreateActivityBoard", {}},
        {"TimeLimitOffersReplace", {"value"}}, {"TimeLimitOfferSet", {"value"}},
        {"TimeLimitOfferClose", {"8"}},   {"TimeLimitBuyAnswer", {"7", "805"}},
        {"UpdateModules", {}},
        {"UpdateWorldBossCountdowns", {}}, {"StepQuestResetPeriods", {}},
        {"RobotIsDirty", {}},             {"DrawModules", {}},
        {"SendPendingFriendRefresh", {}},      {"GetOnlineFriendKeys", {}},
        {"GetOfflineFriendKeys", {}},     {"GetUngroupedFriendKeys", {}},
        {"GetFriendGroupNames", {}},      {"GetFriendGroupMembers", {"Guild"}},
        {"GetFriendNames", {}},           {"GetNameListPage", {"1"}},       {"ResetNameListPages", {}},
        {"FriendOwnStatus", {}},          {"SetFriendOwnStatus", {"4"}},
        {"FriendGroupedView", {}},        {"SetFriendGroupedView", {"true"}},
        {"HasFriendGroup", {"Guild"}},    {"AddFriendGroup", {"Guild"}},
        {"TurnNameListPage", {"1", "-1"}}, {"NameListPageNumber", {"0"}},
        {"CreateGvGManager", {"null"}},
        {"SaveStallList", {"2", "Knight"}}, {"StallSellListHas", {"77"}}, {"DeletePreviews", {}},
        {"BindSalonPreview", {"70001", "12915"}},
        {"GetFurnitureObjectKeys", {}},   {"FindFurnitureKeyBySerial", {"77"}},
        {"RemoveFurnitureRecord", {"65537"}}, {"IsFurnitureEditing", {}},
        {"StepHouseEditor", {}},          {"GetMovingFurniture", {"ptr", "ptr", "ptr"}},
        {"SetMovingFurniture", {"65540"}}, {"MovingFurnitureKey", {}},
        {"TestFurnitureWallSide", {"40", "-2"}},
        {"InsertFurnitureRecord", {"65537", "value"}}, {"UpdateFurnitureRecord", {"65538", "value"}},
        {"FindFurnitureRecord", {"65539", "ptr"}}, {"ResetPendingFurniture", {}},
        {"RemovePendingFurniture", {"4294967298", "9"}}, {"FindPendingFurniture", {"5", "ptr"}},
        {"SetFurnitureEditing", {"true"}}, {"SetHousePetSlots", {"3", "7"}}, {"SetHouseMobGenSlots", {"11"}},
        {"SetHouseVoteNotes", {"2", "40", "value"}}, {"GetHouseVoteNote", {"29", "ptr"}},
        {"HousePetSlots", {}}, {"HouseMobGenSlots", {}}, {"StashFurnitureRecord", {"value"}},
        {"SnapFurniture", {"4", "ptr", "ptr", "ptr"}},
        {"CanPlaceFurniture", {"5801", "10", "20"}}, {"SetHouseGrid", {"3", "100", "-200"}},
        {"IsHouseGroupHidden", {"12"}}, {"FindFurnitureKeyAt", {"360", "0", "4"}}, {"HouseFurnitureLimit", {}}, {"MaskBannedWords", {"ptr"}},
        {"TimedMallEntriesDue", {"1700000000"}},
        {"MallLayoutMainPage", {"2"}},    {"MallLayoutPageKind", {"4", "1"}},
        {"MallTabCount", {}},             {"MallTabTitle", {"3"}},  {"MallTabPageCount", {"4"}},
        {"MallPageTitle", {"5", "6"}},    {"PendingCoinTotal", {}}, {"PendingCoinCount", {}},
        {"GetPendingCoin", {"1", "ptr", "ptr", "ptr"}},
        {"ReceiveMallRecordList", {"3", "40", "value"}},
        {"ReceiveIapProductChunk", {"0", "3", "1", "1", "value"}}, {"ShowIapTxnResult", {"841", "100", "-2"}},
        {"SetQuickEmote", {"3", "-1"}},   {"GetQuickEmote", {"2"}}, {"EmoteIconId", {"9"}},
        {"CrownSetOwned", {"1023", "false"}},
        {"CrownSetEquipped", {"5"}},      {"CrownSetPrestigeLevel", {"2"}},
        {"CollectionAddCode", {"4", "1074934870"}}, {"CollectionSetSlotMask", {"12"}},
        {"CloseCollection", {}},          {"CollectionLoad", {"16", "[1,0]", "[1074934870]"}},
        {"EmoteMotionId", {"13"}},        {"EmoteVoiceFile", {"13", "true"}},          {"MarkQuestFinished", {"77"}},
        {"CompleteQuest", {"78"}},
        {"RefreshAvailableQuests", {"12", "3"}}, {"MarkQuestTaken", {"513"}}, {"ReturnQuestToAvailable", {"514"}},
        {"MarkQuestList", {"[3,4]"}}, {"SetQuestCooldowns", {"-2", "[3,4]", "[1700000000,5]"}},
        {"CrownSetAll", {"value"}}, {"CrownGetSeenSet", {"value"}}, {"CrownHas", {"2"}}, {"CrownIsNew", {"3"}},
        {"CrownEquipped", {}}, {"CrownMarkSeen", {"4"}}, {"CrownCountOwned", {}}, {"PrestigePoints", {}},
        {"PrestigeLevel", {}}, {"SetEmoteList", {"value"}},
        {"BattlePassSetState", {"2"}}, {"BattlePassSetSeason", {"4", "77", "6", "5", "-1", "1", "0"}},
        {"BattlePassSetTaskValue", {"3", "7", "-4"}}, {"BattlePassClearTaskValues", {"2"}},
        {"BattlePassRefreshTaskPage", {}}, {"BattlePassSetClaimedLevel", {"2", "8"}},
        {"BattlePassSetLevel", {"9", "12"}}, {"BattlePassUpdateButtons", {}}, {"BattlePassScrollPrizeList", {}},
        {"BattlePassSetClosed", {}}, {"BattlePassSetPassBought", {"1", "3"}}, {"BattlePassDoAction", {"4"}},
        {"RouletteOpen", {"2147483649", "2", "-1"}}, {"RouletteResult", {"1", "-104", "3101", "5", "9"}},
        {"RouletteSetFreeInfo", {"1", "0", "600"}}, {"RouletteQueueLog", {"1", "4000000000", "3101", "5", "3100", "-2"}},
        {"RouletteRefreshStartButton", {}},
        {"RouletteIsSpinning", {}}, {"RoulettePrizeDropId", {}},
        {"TradeOfferContainsSerial", {"4294967298"}},
        {"GvGEvent63", {"30001", "1", "2"}}, {"GvGEvent64", {"9"}}, {"CloseGvGUI", {}},
        {"ResumeGvGPurchase", {}}, {"GvGSetBattleList", {"value"}}, {"GvGShowInfo", {"value"}},
        {"GvGSetRankList", {"value"}}, {"GvGSetShopList", {"value"}}, {"GvGSetSideName", {"2", "Dusk"}},
        {"FindChatRoomWnd", {"7"}},
        {"OnTranslateResult", {"4294967298", "hola", "true"}},
        {"TradeSetOwnSlot", {"2", "value"}}, {"TradeSetPartnerSlot", {"7", "value"}},
        {"TradeSlotUsed", {"3"}}, {"TradeClear", {}}, {"TradeSlotItem", {"false", "5"}},
        {"OwnStallOpen", {}},
        {"StallClearRows", {}},
        {"StallAddSell", {"1", "2", "3", "4"}},
        {"StallAddBuy", {"5", "6", "7", "8"}},
        {"StallLowerCount", {"true", "21474836481", "2"}},
        {"StallRowWords", {"false"}},
        {"StallMessage", {}},
        {"SetOwnStallOpen", {"true"}},
        {"StallRemoveRow", {"false", "21474836481"}},
        {"SetStallMessage", {"Fine wares"}},
        {"NameListContains", {"1", "Bob"}}, {"AddToNameList", {"0", "Ann"}}, {"GetNameList", {"0"}},
        {"ChatRoomSideMessage", {"value"}}, {"ChatTableHasRoom", {"42"}}, {"ChatTableAddRoom", {"42"}},
        {"ChatTableAddMember", {"42", "30001", "1", "Wren", "3"}}, {"ChatTableRemoveMember", {"42", "30001"}},
        {"ChatTableRemoveMembers", {"42"}}, {"ChatTableRemoveWnd", {"42"}}, {"ChatTableSetWnd", {"42", "8300"}},
        {"ChatTableRoomIds", {}}, {"ChatTableHasMember", {"42", "30001"}}, {"ChatTableClear", {}},
        {"RoomDirectoryAdd", {"41", "Tea house", "Wren", "2", "50"}}, {"RoomDirectorySetMaster", {"41", "Juna"}},
        {"RoomDirectoryClear", {}},
        {"DeleteGuildApplyList", {}}, {"DeleteGuildApplyReviewList", {}}, {"HasGuildApplyList", {}},
        {"HasGuildApplyReviewList", {}}, {"GuildApplySetAll", {"value"}}, {"GuildApplySetPage", {"2", "value"}},
        {"GuildApplyAdd", {"5", "value"}}, {"GuildApplyRemove", {"0", "7"}}, {"GuildApplyRefresh", {}},
        {"GuildApplyReviewSet", {"value"}}, {"GuildApplyReviewRemove", {"1003"}},
        {"LoadStallList", {"3", "Wren"}}, {"RobotStart", {}}, {"RobotDropMissingItems", {}},
        {"TimeLimitOffersCheckItems", {}}, {"StallSetupActive", {}}, {"StallListsItem", {"4294967298", "-5"}},
        {"CapsuleEnqueue", {"9"}}, {"CapsuleStart", {"66560"}}, {"CapsuleWaiting", {}},
        {"CapsuleTakeNext", {}}, {"CapsuleEnd", {}},
        {"CollectionSetPending", {"7", "2", "4", "1", "50", "4294967298"}}, {"CollectionTestPending", {}},
        {"CollectionPendingSlot", {}}, {"CollectionClearPending", {}},
        {"RewardCondSetAll", {"value"}}, {"RewardCondSetProgress", {"value"}}, {"RewardCondSetClaimed", {"value"}},
        {"WorldBossReplace", {"value"}}, {"WorldBossAdd", {"value"}}, {"WorldBossRemove", {"12", "true"}},
        {"WorldBossRanking", {"value"}},
        {"SocialRecords:deleted", {}},    {"ProgressionRecords:deleted", {}},
    };
    EXPECT_EQ(SeamCalls(), expected);
    int rows = 0;
// Both kinds of operation stand in one .def file. Each macro counts its own rows into the same
// sum.
#define PROGRESSION_OP(R, name, params, args, neutral) ++rows;
#define SOCIAL_OP(R, name, params, args, neutral) ++rows;
#include "client/stage/stage_feature_ops.def"
#undef PROGRESSION_OP
#undef SOCIAL_OP
    // The two deletions at the end of the list are not operations of the .def file, so they are
    // taken off before comparing.
    EXPECT_EQ(size_t(rows), expected.size() - 2) << "one call above for every row";
}

TEST(StageSeams, NullImplementationsGiveTheNeutralAnswers) {
    // The null records are what a proc works with when no feature is registered. Their answers
    // must lead callers onto the path where nothing happens.
    NullProgressionRecords p;
    NullSocialRecords s;
    // An answer of true would mean that the item lock had claimed the box, and the proc would then
    // ignore its own boxes 165 and 166.
    EXPECT_FALSE(p.ItemLockConfirmAnswer(1, 80010)) << "the item-lock mode takes no box answer";
    // False tells the caller that nothing was written, which is true when there is no robot behind
    // the call.
    EXPECT_FALSE(p.RobotSave());
    EXPECT_FALSE(s.SendPendingFriendRefresh());
    EXPECT_FALSE(s.SaveStallList(1, "x")) << "nothing saved";
    {
        // No RecordingSeams object lives in this test, so the proc has to create its records
        // without a registered maker. The casts check the type it falls back to.
        StageHarness h;
        EXPECT_NE(dynamic_cast<NullProgressionRecords*>(&h.stage().progression()), nullptr) << "none registered";
        EXPECT_NE(dynamic_cast<NullSocialRecords*>(&h.stage().social()), nullptr);
    }
    // The null window side keeps a system line and prints it.
    ClearSystemMessages();
    testing::internal::CaptureStdout();
    // The last two parameters are left to their defaults, which the call in the forwarder test
    // gives explicitly.
    CStageProc::AddSystemMessage("Server going down.", 7);
    // The line break is added by the null window side, as the text that was passed in has none.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Server going down.\n");
    ASSERT_EQ(GetSystemMessages().size(), 1u);
    EXPECT_EQ(GetSystemMessages()[0].kind, 7);
    // Leaves no line behind for tests that run later in the same process.
    ClearSystemMessages();
}

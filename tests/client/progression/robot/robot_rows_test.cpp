// The auto-play robot's "game" rows through a real Lua state and the binder: the settings store
// read and written by variable id (type rules, missing arguments, texts longer than the script's
// string), the world's link seeing what Lua set, the history line kept in the store, the
// auto-fight check's timer and its request, and the robot's routines started and stopped by the
// item and map-change messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/progression/robot/robot_data.h"
#include "client/stage/notices/notices_area.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/script/script.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/engine/script/script_test_support.h"

namespace {

using stage_test::FeatureFixture;

// Runs Lua calls through the feature fixture and compares them with the store behind them. The
// store and the stopped flag of the auto-fight check outlive a single test, so both are reset
// before and after each one. Without that, a test in which the server stops the check would keep
// later tests from arming it.
class RobotRows : public testing::Test {
protected:
    void SetUp() override {
        CRobotData::Instance(true);
        NoticesArea::SetAutoFightCheckStopped(false);
    }
    void TearDown() override {
        CRobotData::Instance(true);
        NoticesArea::SetAutoFightCheckStopped(false);
    }
    // Looks the instance up on each call instead of keeping a reference, because leaving the game
    // releases the store and a kept reference would then dangle.
    CRobotData& Store() { return *CRobotData::Instance(); }
    // The error text of a call made through pcall ("" when it succeeded).
    std::string ErrorOf(const std::string& call) {
        // The call runs inside pcall within a function that is invoked at once, so the whole is a
        // single expression that Text can evaluate. An empty string counts as true in Lua, so "ok
        // and '' or e" gives the error only when the call failed.
        return f.Text("(function() local ok, e = pcall(function() " + call + " end) return ok and '' or e end)()");
    }
    FeatureFixture f;
};

TEST_F(RobotRows, ReadersAnswerOnlyTheirOwnTypeAndWritersReplaceIt) {
    ASSERT_TRUE(f.Run("game.setrobotvar_string(10, 'herb', 4) game.setrobotvar_int(11, 77) "
                      "game.robotvar_add_intlist(12, 5) game.robotvar_add_intlist(12, 6)"));
    // The expressions cross the types on purpose: id 10 is a text, 11 an integer and 12 an integer
    // list of 5 and 6. A wrong type answers like a missing variable, with 0, false or nil, and
    // does not raise an error.
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"game.getrobotvar_int(10)", "0"},                      // a text read as an integer
        {"tostring(game.getrobotvar_string(11))", "nil"},       // an integer read as a text
        {"game.getrobotvar_string(10)", "herb"},
        {"game.getrobotvar_int(11)", "77"},
        {"tostring(game.getrobotvar_bool(11))", "false"},
        {"game.robotvar_getnum_list(12)", "2"},
        {"game.getrobotvar_intlist(12, 1)", "6"},
        {"game.getrobotvar_intlist(12, 2)", "0"},               // past the end
        {"tostring(game.getrobotvar_stringlist(12, 0))", "nil"},
        {"game.robotvar_getnum_list(11)", "0"},                 // not a list
    };
    // tostring turns numbers, booleans and nil into text, so one table can hold all the expected
    // answers.
    for (const Case& c : cases) EXPECT_EQ(f.Text("tostring(" + std::string(c.expression) + ")"), c.expected) << c.expression;

    // A boolean written over the integer list replaces it.
    ASSERT_TRUE(f.Run("game.setrobotvar_bool(12, true)"));
    EXPECT_TRUE(f.True("game.getrobotvar_bool(12) == true"));
    // The list is gone together with its two entries, so its count is 0 and not the earlier 2.
    EXPECT_EQ(f.Number("game.robotvar_getnum_list(12)"), 0);
    ASSERT_NE(Store().FindVar(12), nullptr);
    EXPECT_EQ(Store().FindVar(12)->type, kRobotVarBool);
}

TEST_F(RobotRows, ListsThroughLuaKeepTheirOrderAndTexts) {
    const std::string big5 = "\xA4\xFB\xAF\xF3";  // two Big5 characters
    // List 20 goes from wolf, the Big5 text and bat to the Big5 text and owl: index 2 is
    // overwritten first, then index 0 is removed and the rest moves down. List 21 ends with the
    // pair 8 and 9. List 22 ends with -4, because its second entry is removed again.
    ASSERT_TRUE(f.Run("game.robotvar_add_stringlist(20, 'wolf') game.robotvar_add_stringlist(20, '" + big5 +
                      "') game.robotvar_add_stringlist(20, 'bat') "
                      "game.setrobotvar_stringlist(20, 2, 'owl') game.removerobotvar_stringlist(20, 0) "
                      "game.robotvar_add_int2list(21, 4294967295, 7) game.robotvar_add_int2list(21, 2, 3) "
                      "game.setrobotvar_int2list(21, 1, 8, 9) game.removerobotvar_int2list(21, 0) "
                      "game.robotvar_add_intlist(22, 1) game.setrobotvar_intlist(22, 0, -4) "
                      "game.robotvar_add_intlist(22, 2) game.removerobotvar_intlist(22, 1)"));
    EXPECT_EQ(f.Number("game.robotvar_getnum_list(20)"), 2);
    EXPECT_EQ(f.Text("game.getrobotvar_stringlist(20, 0)"), big5);
    EXPECT_EQ(f.Text("game.getrobotvar_stringlist(20, 1)"), "owl");
    // The first pair, with 4294967295, was removed before this read. The test therefore shows that
    // such an argument is accepted, not what is stored for it.
    EXPECT_EQ(f.Number("game.robotvar_getnum_list(21)"), 1);
    EXPECT_EQ(f.Number("game.getrobotvar1_int2list(21, 0)"), 8);
    EXPECT_EQ(f.Number("game.getrobotvar2_int2list(21, 0)"), 9);
    EXPECT_EQ(f.Number("game.getrobotvar_intlist(22, 0)"), -4);
    EXPECT_EQ(f.Number("game.robotvar_getnum_list(22)"), 1);

    // The two calls differ in what they leave behind: clearing keeps the variable as an empty
    // list, removing takes the variable away.
    ASSERT_TRUE(f.Run("game.robotvar_clear_list(20) game.robotvar_removevar(22)"));
    EXPECT_EQ(f.Number("game.robotvar_getnum_list(20)"), 0);
    EXPECT_NE(Store().FindVar(20), nullptr) << "a cleared list stays";
    EXPECT_EQ(Store().FindVar(22), nullptr);
}

TEST_F(RobotRows, EveryWriterMarksTheStoreDirtyAlsoWhenItChangesNothing) {
    ASSERT_TRUE(f.Run("game.robotvar_add_stringlist(30, 'a')"));
    // List 30 has one entry, so indexes 5, 9 and -1 all miss it. The last call writes to id 31,
    // which does not exist yet, and touches nothing in list 30.
    const char* writers[] = {
        "game.removerobotvar_stringlist(30, 5)", "game.setrobotvar_stringlist(30, 9, 'x')",
        "game.removerobotvar_stringlist(30, -1)", "game.setrobotvar_intlist(31, 0, 1)",
    };
    for (const char* call : writers) {
        // Lowered before each call, since the add above and each earlier writer have already
        // raised it.
        Store().SetDirty(false);
        ASSERT_TRUE(f.Run(call));
        EXPECT_TRUE(Store().IsDirty()) << call;
    }
    EXPECT_EQ(Store().GetListCount(30), 1);
    EXPECT_EQ(Store().GetStringListItem(30, 0), std::string("a"));
}

TEST_F(RobotRows, AMissingArgumentRaisesForTheLastPositionAndChangesNothing) {
    Store().SetInt(40, 5);
    Store().SetDirty(false);
    // The reported position is the last one the function needs, not the first one missing.
    // setrobotvar_int2list(40, 0) lacks arguments 3 and 4 and names 4, and
    // setrobotvar_stringlist(40) lacks 2 and 3 and names 3.
    struct Case {
        const char* call;
        int position;
    } cases[] = {
        {"game.setrobotvar_int(40)", 2},
        {"game.setrobotvar_bool(40)", 2},
        {"game.setrobotvar_string(40, 'abc')", 3},
        {"game.setrobotvar_intlist(40, 0)", 3},
        {"game.setrobotvar_int2list(40, 0)", 4},
        {"game.setrobotvar_stringlist(40)", 3},
        {"game.robotvar_add_int2list(40, 1)", 3},
        {"game.robotvar_add_stringlist(40)", 2},
        {"game.removerobotvar_intlist(40)", 2},
        {"game.robotvar_removevar()", 1},
        {"game.getrobotvar_intlist(40)", 2},
    };
    for (const Case& c : cases) {
        // Skips the five characters of "game." and stops before the bracket, so
        // "game.setrobotvar_int(40)" gives "setrobotvar_int", the name that the error text
        // carries.
        const std::string call = c.call, name = call.substr(5, call.find('(') - 5);
        EXPECT_EQ(ErrorOf(call), "[string \"harness\"]:1: bad argument #" + std::to_string(c.position) + " to '" + name +
                                     "' (Not enough parameters)");
    }
    // Id 40 holds an integer, and most of these calls would replace or remove it if they ran. Its
    // value 5 and the lowered flag show that the arguments are checked before the store is
    // touched.
    EXPECT_EQ(Store().VarCount(), 1u);
    EXPECT_EQ(Store().GetInt(40), 5);
    EXPECT_FALSE(Store().IsDirty());
}

TEST_F(RobotRows, ATextLengthBeyondTheScriptsStringStoresZerosWithoutReadingPastIt) {
    ASSERT_TRUE(f.Run("game.setrobotvar_string(50, 'abc', 4096) game.setrobotvar_string(51, 'abcdef', 2) "
                      "game.setrobotvar_string(52, 'abc', -3)"));
    // The cast gives null for a variable of another type as well, so the assertion checks the type
    // and the presence together.
    const auto* text = dynamic_cast<const CRobotVarString*>(Store().FindVar(50));
    ASSERT_NE(text, nullptr);
    // The three bytes of the text are followed by 4093 zeros. The comparison covers the whole
    // length, which a check through the Lua reader would not show as plainly.
    std::string expected(4096, '\0');
    expected.replace(0, 3, "abc");
    EXPECT_EQ(text->value, expected);
    EXPECT_EQ(f.Text("game.getrobotvar_string(51)"), "ab");
    EXPECT_EQ(f.Text("game.getrobotvar_string(52)"), "");
    // The file keeps the stored length: 4096 bytes and the terminator.
    const std::string bytes = Store().Serialize();
    // The record begins with the id 50 (0x32) in four little-endian bytes, then type 3 and the
    // length 4096, stored as 00 10 00 00, and then the text. These are 4 + 1 + 4 + 3 = 12 bytes,
    // and the count is given because the pattern contains zeros.
    EXPECT_NE(bytes.find(std::string("\x32\0\0\0\x03\x00\x10\0\0abc", 12)), std::string::npos);
}

TEST_F(RobotRows, TheWorldsLinkSeesWhatLuaSet) {
    // The link is the interface through which the world reads the same store. Writes go in through
    // Lua and come out through the link, and the last lines go the other way round.
    RobotStore* link = GetRobotStore();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(f.Run("game.setrobotvar_int(60, 1234) game.setrobotvar_bool(61, true) "
                      "game.setrobotvar_string(62, 'Sentry', 6) game.robotvar_add_stringlist(63, 'Imp') "
                      "game.robotvar_add_intlist(64, 42) game.robotvar_add_int2list(65, 3, 4)"));
    EXPECT_EQ(link->RobotInt(60), 1234);
    EXPECT_TRUE(link->RobotBool(61));
    EXPECT_STREQ(link->RobotString(62), "Sentry");
    EXPECT_EQ(link->RobotListCount(63), 1);
    EXPECT_STREQ(link->RobotStringListItem(63, 0), "Imp");
    // Past the end the link answers an empty text, where the store's own reader answers null.
    EXPECT_STREQ(link->RobotStringListItem(63, 1), "");
    EXPECT_EQ(link->RobotIntListItem(64, 0), 42);
    EXPECT_EQ(link->RobotPairFirst(65, 0), 3);
    EXPECT_EQ(link->RobotPairSecond(65, 0), 4);
    // And Lua sees what the world wrote.
    ASSERT_TRUE(link->RobotSetInt(60, -9));
    EXPECT_EQ(f.Number("game.getrobotvar_int(60)"), -9);
}

TEST_F(RobotRows, ControlRowsWithoutEffectAndTheDefinitionTest) {
    EXPECT_TRUE(f.True("game.isdef('__CLOTHES_AND_MONEY') == true"));
    // The name must match exactly: a trailing blank, lower case, an empty name and a name one
    // letter short all answer false.
    for (const char* other : {"__CLOTHES_AND_MONEY ", "__clothes_and_money", "", "__CLOTHES_AND_MONE"})
        EXPECT_TRUE(f.True(std::string("game.isdef('") + other + "') == false")) << other;
    ASSERT_TRUE(f.Run("game.setrobotisrun(true) game.autosetsearchpoint() game.autoviewsearcharea()"));
    // The row has no visible effect, yet it still insists on its argument.
    EXPECT_EQ(ErrorOf("game.setrobotisrun()"),
              "[string \"harness\"]:1: bad argument #1 to 'setrobotisrun' (Not enough parameters)");
    // None of the control rows may write a variable or send a request to the server.
    EXPECT_EQ(Store().VarCount(), 0u);
    EXPECT_TRUE(f.Requests().empty());
}

TEST_F(RobotRows, HistoryLinesAreKeptInTheStoreAndAnsweredAsAFlag) {
    // The script global holds the id of the list that receives the lines, so the test sets it
    // before the first call and then looks at list 70.
    ASSERT_TRUE(f.Run("DATAID_HISTORY_LOG_LIST = 70"));
    // No history window: the line is written (one true result) and kept in the store.
    EXPECT_EQ(f.Number("select('#', game.insertstringtohistory('first'))"), 1);
    EXPECT_TRUE(f.True("game.insertstringtohistory('second') == true"));
    ASSERT_EQ(Store().GetListCount(70), 2);
    const std::string first = Store().GetStringListItem(70, 0);
    // A line is stored with something in front of its text, so the test compares the last six
    // characters, ">first", and leaves the rest open.
    EXPECT_EQ(first.substr(first.size() - 6), ">first");
    // With the two lines above, 302 lines are written. The two oldest, first and second, drop out,
    // which leaves n0 at index 0 and n299 at index 299.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(f.Run("game.insertstringtohistory('n" + std::to_string(i) + "')"));
    ASSERT_EQ(Store().GetListCount(70), 300) << "the 300 newest stay";
    const std::string oldest = Store().GetStringListItem(70, 0), newest = Store().GetStringListItem(70, 299);
    EXPECT_EQ(oldest.substr(oldest.size() - 3), ">n0");
    EXPECT_EQ(newest.substr(newest.size() - 5), ">n299");

    // A history window without its list: the line is not shown and there is no result.
    ASSERT_TRUE(f.LoadWindows(R"(<window id="51000" class="1" style="1" range="0,0,200,100"/>)"));
    ASSERT_NE(f.Open(51000, "WND_AUTOHISTORYLOG"), nullptr);
    EXPECT_EQ(f.Number("select('#', game.insertstringtohistory('third'))"), 0);
}

TEST_F(RobotRows, TheAutoFightCheckArmsClearsAndSendsItsRequestOnce) {
    CStageProc& proc = f.stage();
    ASSERT_TRUE(f.Run("game.checkautofight(true)"));
    ASSERT_NE(proc.autoFightCheckTimer, 0u);
    // Enabling works as a switch: a call while a check is pending clears it, and the next call
    // arms a new one. Code that enables twice in a row therefore ends up with no check.
    ASSERT_TRUE(f.Run("game.checkautofight(true)"));
    EXPECT_EQ(proc.autoFightCheckTimer, 0u) << "a second enable clears the pending check";
    ASSERT_TRUE(f.Run("game.checkautofight(true)"));
    // The id is kept because the stage's field is set to 0 when the check is cleared, and the test
    // still has to ask whether that timer is inactive.
    const GameTimerId armed = proc.autoFightCheckTimer;
    ASSERT_NE(armed, 0u);
    EXPECT_TRUE(proc.IsTimerActive(armed));
    ASSERT_TRUE(f.Run("game.checkautofight(false)"));
    EXPECT_EQ(proc.autoFightCheckTimer, 0u);
    EXPECT_FALSE(proc.IsTimerActive(armed));

    ASSERT_TRUE(f.Run("game.checkautofight(true)"));
    // Forgets earlier requests, so that the final comparison sees those of the waiting check
    // alone.
    f.ForgetRequests();
    // Starting at 1, the loop runs 35999 ticks, one short of the due time. The single tick after
    // it is number 36000.
    for (int tick = 1; tick < 36000; ++tick) proc.Tick();
    EXPECT_TRUE(f.Requests().empty()) << "not before 36000 ticks";
    proc.Tick();
    // 40000 more ticks are longer than a whole further period, so a timer that repeated would send
    // a second request and fail the comparison.
    for (int tick = 0; tick < 40000; ++tick) proc.Tick();
    EXPECT_EQ(f.DecodedRequests(), std::vector<std::string>{
        R"({"fields": {}, "id": 78, "name": "AutoFightCheck", "violations": []})"});
}

TEST_F(RobotRows, AfterTheServerStopsTheCheckNothingArmsForTheRestOfTheRun) {
    CStageProc& proc = f.stage();
    ASSERT_TRUE(f.Run("game.checkautofight(true)"));
    const GameTimerId armed = proc.autoFightCheckTimer;
    // Message 108 does two things: it clears the pending check and it blocks later ones. The block
    // is not kept in the stage proc, which is why it still holds after the proc is replaced below.
    f.Receive(stage_test::EncodeServerMessage(108));
    EXPECT_FALSE(proc.IsTimerActive(armed));
    EXPECT_EQ(proc.autoFightCheckTimer, 0u);
    // Also a later stage proc (the next world entry).
    f.EndProc();
    f.MakeProc();
    // Enable, disable, enable would leave a check armed if the block were not in force, so the 0
    // below cannot come from the switching alone.
    ASSERT_TRUE(f.Run("game.checkautofight(true) game.checkautofight(false) game.checkautofight(true)"));
    EXPECT_EQ(f.stage().autoFightCheckTimer, 0u);
}

// The robot's routines in three compiled script files under the names the runner stops.
class RobotRoutines : public RobotRows {
protected:
    // The base part runs first to reset the store. Then come the scripts, and last the own
    // character, which needs the sprite definition loaded and the sprite manager attached before
    // it is created.
    void SetUp() override {
        RobotRows::SetUp();
        ScriptUnloadAll();
        // The long wait keeps a started routine running for the whole test, so a routine that is
        // no longer running was stopped and did not end by itself.
        const char* wait = " PUSHI 1000000\n WAIT\n RET 0\n";
        std::string game;
        for (const char* routine : {"AutoFight", "AutoAssist", "AutoPet", "AutoProduce", "AutoOther"})
            game += std::string("func ") + routine + " 0\n" + wait;
        Load(game, "script\\game.so");
        Load(std::string("func AutoSupply 0\n") + wait, "script\\autosupply.so");
        // Bystander is not one of the robot's routines but shares a file with one, while Other
        // sits in a file of its own. Together they show whether stopping works by file or by
        // routine name.
        Load(std::string("func AutoMall 0\n") + wait + "func Bystander 0\n" + wait, "script\\automall.so");
        Load(std::string("func Other 0\n") + wait, "script\\other.so");
        // The item messages are read for an own character (its sprite definition freed with the test).
        f.WriteFile("robot.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        FreeAllThings();
        ASSERT_EQ(LoadThingsFile((f.folder() / "robot.def").c_str()), 0);
        f.stage().spriteManager_ = &sprites_;
        CSprite* own = f.stage().GetOrCreatePlayerObject(0x1001, true);
        ASSERT_NE(own, nullptr);
        sprites_.mainPlayer = own->handle;
        f.stage().ownCharacter = own;
        f.stage().ownItems.Reset(743);
    }
    // The scripts stop before their files are unloaded, and the stage proc ends before the sprite
    // definitions are freed. Ending the proc here also matters because it points to sprites_,
    // which is destroyed before the base fixture's f.
    void TearDown() override {
        ScriptStopAll();
        ScriptUnloadAll();
        f.EndProc();
        FreeAllThings();
        RobotRows::TearDown();
    }
    // Assembles the source text and loads the bytes under the given name. A failed assertion
    // leaves this helper but not SetUp, which goes on with the next file.
    void Load(const std::string& source, const char* name) {
        const std::string bytes = script_test::Assemble(source);
        ASSERT_GE(ScriptLoadMemoryAt(bytes.data(), bytes.size(), name, -1), 0) << name;
    }
    // Gives one count per routine in the order of kRoutines. The counts are compared with vectors
    // of seven entries, so a routine added to that array needs kNone and kOnce to grow with it.
    std::vector<int> Running() {
        std::vector<int> counts;
        for (const char* routine : kRoutines) counts.push_back(ScriptIsFunctionRunning(routine, nullptr));
        return counts;
    }
    static constexpr const char* kRoutines[] = {"AutoFight", "AutoAssist", "AutoPet", "AutoProduce",
                                                "AutoOther", "AutoSupply", "AutoMall"};
    const std::vector<int> kNone = std::vector<int>(7, 0), kOnce = std::vector<int>(7, 1);
    CSpriteManager sprites_;
};

TEST_F(RobotRoutines, ItemListsStartEachRoutineOnceAndAMapChangeStopsThem) {
    ScriptHandle bystander = ScriptStart(nullptr, "Bystander");
    ScriptHandle other = ScriptStart(nullptr, "Other");
    ASSERT_TRUE(ScriptIsRunning(bystander));
    EXPECT_EQ(Running(), kNone);
    // Three item lists arrive, but the counts must stay at 1: a routine that is already running is
    // not started again.
    for (int i = 0; i < 3; ++i) f.Receive(stage_test::EncodeServerMessage(26, R"({"items": []})"));
    EXPECT_EQ(Running(), kOnce);
    f.Receive(stage_test::EncodeServerMessage(12, R"({"map_id": 2})"));
    EXPECT_EQ(Running(), kNone);
    EXPECT_FALSE(ScriptIsRunning(bystander)) << "every routine of the three files stops";
    EXPECT_TRUE(ScriptIsRunning(other)) << "another file's routine runs on";
    f.Receive(stage_test::EncodeServerMessage(26, R"({"items": []})"));
    EXPECT_EQ(Running(), kOnce) << "the next item list starts them again";
}

// Covers the order in which the map change comes first: stopping routines that never ran must not
// keep the next item list from starting them.
TEST_F(RobotRoutines, AStopBeforeAnyStartLetsTheNextItemListStartThem) {
    f.Receive(stage_test::EncodeServerMessage(12, R"({"map_id": 2})"));
    EXPECT_EQ(Running(), kNone);
    f.Receive(stage_test::EncodeServerMessage(26, R"({"items": []})"));
    EXPECT_EQ(Running(), kOnce);
}

}  // namespace

namespace {

// Entering the world, its ticks and leaving it, with the store's file under the fixture's folder.
TEST_F(RobotRows, EnteringLoadsTheStoreATickSavesItAndLeavingSavesAndReleasesIt) {
    ASSERT_TRUE(f.Run("DATAID_AUTOROBOT_ISOPEN_CHECK = 1038 AF_BOL_ISAUTOFIGHT = 5050 DATAID_AUTO_GATHER_CHECK = 5054 "
                      "AF_INT_ORGPOSX = 7001 AF_INT_ORGPOSY = 7002 AF_INT_ORGMAPID = 7003 "
                      "DATAID_EXERCISE_SKILL_CHECK = 5058 AM_BOL_ENABLE_AUTOMALL = 5070"));
    // The character's settings of an earlier run.
    {
        // A separate object, not the shared instance, writes the file. The shared store therefore
        // holds none of these values until it loads them.
        CRobotData earlier;
        earlier.SetOwner(3, "Acct", "Wren", 7);
        earlier.SetInt(900, 42);
        // Set to true on purpose, so that the false read after entering shows that the switch is
        // cleared after the load.
        earlier.SetBool(5050, true);
        ASSERT_TRUE(earlier.Save(nullptr));
    }
    const std::string path = "save/data/RobotData_3_Acct_Wren.data";
    const std::string before = testing_support::ReadFile(f.folder() / path);
    ASSERT_FALSE(before.empty());
    // The owner decides the file name, so it must be the same as the one above and must be set
    // before Init loads the store.
    Store().SetOwner(3, "Acct", "Wren", 7);

    ASSERT_TRUE(f.stage().Init());
    EXPECT_EQ(Store().GetInt(900), 42) << "loaded";
    EXPECT_FALSE(Store().GetBool(5050));
    EXPECT_TRUE(Store().GetBool(1038));
    // The stored position starts without a value: the map id is -1 here, and the x coordinate is
    // read back as -1 from the saved file below.
    EXPECT_EQ(Store().GetInt(7003), -1);
    EXPECT_TRUE(Store().IsDirty()) << "the auto-mall switch is set after the clear";
    EXPECT_EQ(testing_support::ReadFile(f.folder() / path), before) << "nothing written yet";

    // The first in-game tick checks (the check time starts at 0) and saves.
    f.clock().SetWallMicroseconds(1781524800LL * 1000000);
    f.stage().updateState = &CStageProc::UpdateInGame;
    f.stage().UpdateInGame();
    f.stage().updateState = nullptr;
    EXPECT_FALSE(Store().IsDirty());
    CRobotData saved;
    saved.SetOwner(3, "Acct", "Wren", 7);
    ASSERT_TRUE(saved.Load(nullptr));
    // Comparing the serialized bytes covers all variables at once, including those the test does
    // not name.
    EXPECT_EQ(saved.Serialize(), Store().Serialize());
    EXPECT_EQ(saved.GetInt(7001), -1);
    EXPECT_FALSE(saved.GetBool(5070));

    // Leaving for the login saves the switches it resets and releases the store.
    Store().SetBool(5050, true);
    // This value is new since the last save. Finding it in the file later proves that leaving
    // wrote the store again.
    Store().SetInt(901, 5);
    // The flag is lowered by hand, yet 901 must still reach the file when the game is left.
    Store().SetDirty(false);
    f.stage().LeaveGame();
    CRobotData left;
    left.SetOwner(3, "Acct", "Wren", 7);
    ASSERT_TRUE(left.Load(nullptr));
    // Memory held true just before leaving, so the false in the file shows that the switch is
    // reset before the save and not after it.
    EXPECT_FALSE(left.GetBool(5050));
    EXPECT_EQ(left.GetInt(901), 5);
    EXPECT_EQ(left.GetInt(900), 42);
    // Store() creates a new instance here, because the old one was released. It has neither
    // variables nor an owner.
    EXPECT_EQ(Store().VarCount(), 0u) << "a fresh store after the release";
    EXPECT_EQ(Store().account, "");
}

}  // namespace

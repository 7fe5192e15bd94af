// The stage proc's progression record set: registered for the proc, the auto-play variables that
// Init resets (by the numbers their Lua globals hold) with the store's dirty flag, the modules in
// their order, the item-lock mode's neutral answers, and leaving the world deleting the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "client/progression/minigame/mini_game.h"
#include "client/progression/robot/robot_data.h"
#include "client/progression/stage/progression_records.h"
#include "client/ui/lua/lua_obj.h"
#include "tests/client/stage/support/stage_harness.h"

namespace {

// Checks the progression records that a stage proc reaches through progression(), together with
// the robot store and the toolkit services tied to them. SetUp opens Lua and registers the records
// before a test builds its StageHarness, because the proc gets its records from that registration.
// Lua globals set through Lua() supply the variable numbers, so a test must define them before it
// calls Init. CRobotData is one shared instance, and Instance(true) runs on both sides of a test
// so that values do not carry over.
class ProgressionRecordsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitWindowLua(&luaWnd_));
        RegisterProgressionStageRecords();
        CRobotData::Instance(true);
    }
    void TearDown() override {
        RegisterProgressionRecords(nullptr);
        CRobotData::Instance(true);
        DestroyWindowLua();
    }
    bool Lua(const std::string& code) { return GetLuaObj()->RunBuffer(code.data(), code.size(), "test"); }
    CWndManagerEx luaWnd_;
};

}  // namespace

TEST_F(ProgressionRecordsTest, InitResetsTheAutoPlayVariablesAndMakesTheModulesInOrder) {
    // AF_INT_ORGMAPID and AM_BOL_ENABLE_AUTOMALL stay undefined here; the checks on variable 0 and
    // on the dirty flag depend on that.
    ASSERT_TRUE(Lua("DATAID_AUTOROBOT_ISOPEN_CHECK = 1038 AF_BOL_ISAUTOFIGHT = 5050 DATAID_AUTO_GATHER_CHECK = 5054 "
                    "AF_INT_ORGPOSX = 7001 AF_INT_ORGPOSY = 7002 DATAID_EXERCISE_SKILL_CHECK = 5058"));
    CRobotData* robot = CRobotData::Instance();
    // Starts as true so that the false read after Init can come only from the reset.
    robot->SetBool(5050, true);
    // A marker: a reset that took the number of an undefined global as 0 would overwrite this 99.
    robot->SetInt(0, 99);
    stage_test::StageHarness h;
    // The cast gives null if the proc holds some other implementation, so the assert below must
    // come before the first use of records.
    auto* records = dynamic_cast<ProgressionRecords*>(&h.stage().progression());
    ASSERT_NE(records, nullptr);
    h.stage().Init();
    EXPECT_TRUE(robot->GetBool(1038));
    EXPECT_FALSE(robot->GetBool(5050));
    EXPECT_FALSE(robot->GetBool(5054));
    EXPECT_FALSE(robot->GetBool(5058));
    // An int variable that was never written reads 0, so -1 shows that Init really wrote the
    // position.
    EXPECT_EQ(robot->GetInt(7001), -1);
    EXPECT_EQ(robot->GetInt(7002), -1);
    EXPECT_EQ(robot->GetInt(0), 99) << "the missing AF_INT_ORGMAPID writes no variable 0";
    EXPECT_FALSE(robot->IsDirty()) << "AM_BOL_ENABLE_AUTOMALL is missing: nothing is set after the clear";
    ASSERT_NE(records->modules, nullptr);
    // This is the order of creation, not of number: module 6 comes second.
    EXPECT_EQ(records->modules->Order(), (std::vector<int>{2, 6, 3, 4, 5}));
    // The result tells whether a module has that number, even for an empty payload: 6 is in the
    // list above and 7 is not.
    EXPECT_TRUE(records->modules->Dispatch(6, {}));
    EXPECT_FALSE(records->modules->Dispatch(7, {}));
    EXPECT_FALSE(records->ItemLockConfirmAnswer(1, CItemLockMode::kConfirmBoxUserValue)) << "the mode is idle";
    EXPECT_FALSE(records->itemLock.CheckBusy());
}

// With the global defined, Init's write of false comes after the flag was cleared, so the store
// ends dirty although the value is only a reset. Together with the test above this fixes the
// order: resets, clear, auto-mall.
TEST_F(ProgressionRecordsTest, AutoMallAfterTheClearMarksTheStoreAgain) {
    ASSERT_TRUE(Lua("AM_BOL_ENABLE_AUTOMALL = 6000"));
    stage_test::StageHarness h;
    h.stage().Init();
    EXPECT_FALSE(CRobotData::Instance()->GetBool(6000));
    EXPECT_TRUE(CRobotData::Instance()->IsDirty());
}

TEST_F(ProgressionRecordsTest, LeavingTheWorldDeletesTheStore) {
    ASSERT_TRUE(Lua("AF_BOL_ISAUTOFIGHT = 5050"));
    stage_test::StageHarness h;
    CRobotData::Instance()->SetBool(5050, true);
    CRobotData::Instance()->SetInt(3, 4);
    h.stage().LeaveGame();
    // The store is fetched again because a pointer kept from before LeaveGame would refer to the
    // deleted one.
    EXPECT_EQ(CRobotData::Instance()->GetInt(3), 0) << "a new store";
    EXPECT_EQ(h.manager.pendingKind_, kProcLogin);
}

// The robot's int-pair lists through the world's store: replaced whole, read pair by pair (0
// outside the list), marking the store for saving.
TEST_F(ProgressionRecordsTest, TheRobotsPairListsAreReplacedWhole) {
    // Constructing the object is enough to make it the one GetRobotStore returns; no separate
    // registration call is made.
    ProgressionRobotStore store;
    ASSERT_EQ(GetRobotStore(), &store);
    const std::pair<int, int> three[] = {{13, 0}, {12, 5}, {30, 7}}, one[] = {{31, 2}};
    EXPECT_TRUE(store.RobotSetPairList(9101, three));
    EXPECT_TRUE(CRobotData::Instance()->IsDirty());
    EXPECT_EQ(store.RobotListCount(9101), 3);
    EXPECT_EQ(store.RobotPairFirst(9101, 1), 12);
    EXPECT_EQ(store.RobotPairSecond(9101, 1), 5);
    // Three pairs have the indices 0 to 2, so 3 is one past the end. A stored value can be 0 too,
    // as in {13, 0}, so a caller that must tell the two apart has to ask RobotListCount.
    EXPECT_EQ(store.RobotPairSecond(9101, 3), 0);
    EXPECT_EQ(store.RobotPairFirst(9101, -1), 0);
    EXPECT_EQ(store.RobotListCount(9102), 0);
    EXPECT_TRUE(store.RobotSetPairList(9101, one));
    // The second list is shorter than the first, so a count of 1 shows that no pair of the old
    // three is left behind it.
    EXPECT_EQ(store.RobotListCount(9101), 1);
    EXPECT_EQ(store.RobotPairFirst(9101, 0), 31);
}

namespace {
// A table game that notes its deletion.
class NotedMiniGame : public CMiniGame {
public:
    // The flag belongs to the caller and must outlive the game, because the destructor writes
    // through this pointer.
    NotedMiniGame(bool* deleted) : CMiniGame(nullptr, nullptr), deleted_(deleted) {}
    ~NotedMiniGame() override { *deleted_ = true; }
    WndHandle OnMouse(WndHandle handle, int, int, int, uint32_t) override { return handle; }
    void Draw(int, int) override {}
    WndHandle CreateWnd() override { return 0; }
    void OnPacket(std::span<const uint8_t>) override {}

private:
    bool* deleted_;
};
}  // namespace

TEST_F(ProgressionRecordsTest, TheTreasureMapsLiveFromConstructionToExitAndTheMiniGameGoesInExit) {
    stage_test::StageHarness h;
    auto* records = dynamic_cast<ProgressionRecords*>(&h.stage().progression());
    ASSERT_NE(records, nullptr);
    // The views are checked before Init runs, which shows that they come with the record set
    // itself.
    for (const std::unique_ptr<CTreasureMap>& view : records->treasureMaps) {
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->owner(), &h.stage());
        EXPECT_EQ(view->wndManager(), h.stage().wndManager_);
        EXPECT_EQ(view->OnMouse(7, 1, 2, 0, 0), 7u) << "the view takes no input";
    }
    bool deleted = false;
    records->miniGame = std::make_unique<NotedMiniGame>(&deleted);
    h.stage().Init();
    h.stage().Exit();
    EXPECT_TRUE(deleted);
    // The flag shows that the object was destroyed, and this shows that the record set no longer
    // points to it.
    EXPECT_EQ(records->miniGame, nullptr);
    for (const std::unique_ptr<CTreasureMap>& view : records->treasureMaps) EXPECT_EQ(view, nullptr);
}

TEST_F(ProgressionRecordsTest, TheItemLockModeAnswersTheToolkitWhileTheProcLives) {
    ASSERT_EQ(GetUiGameServices(), nullptr) << "outside the game world";
    {
        // The inner block ends the harness's life early, so that the check after it can see the
        // services withdrawn.
        stage_test::StageHarness h;
        auto* records = dynamic_cast<ProgressionRecords*>(&h.stage().progression());
        ASSERT_NE(records, nullptr);
        UiGameServices* services = GetUiGameServices();
        ASSERT_NE(services, nullptr);
        EXPECT_FALSE(services->ItemLockFilter(nullptr, 1)) << "the idle mode lets events through";
        EXPECT_FALSE(services->ItemLockFilter(nullptr, 15));
        ItemLockMarks marks;
        EXPECT_FALSE(services->ItemLockMarksOf(nullptr, &marks));
        records->itemLock.confirmBox = 0x10005;
        // A release clears the field only when the handles match: 0x10006 leaves 0x10005 in place,
        // and the second call sets it to 0.
        services->ItemLockRelease(0x10006);
        EXPECT_EQ(records->itemLock.confirmBox, 0x10005u);
        services->ItemLockRelease(0x10005);
        EXPECT_EQ(records->itemLock.confirmBox, 0u) << "a destroyed confirm box is forgotten";
        UiOwnCharacter own;
        EXPECT_FALSE(services->OwnCharacter(&own)) << "no own character before the map entry";
    }
    EXPECT_EQ(GetUiGameServices(), nullptr) << "cleared with the proc";
}

TEST_F(ProgressionRecordsTest, TheSetAnswersTheToolkitWhileTheProcLives) {
    EXPECT_EQ(GetUiService<UiProgressionServices>(), nullptr);
    {
        stage_test::StageHarness h;
        UiProgressionServices* services = GetUiService<UiProgressionServices>();
        ASSERT_NE(services, nullptr);
        EXPECT_EQ(services->ModuleRewardState(2, 1), 0);
        EXPECT_STREQ(services->OfferRemainingText(3), "");
        UiBattlePass pass;
        // Set to 7 first, so the 0 below proves that BattlePass fills in the struct and does not
        // merely return true.
        pass.level = 7;
        EXPECT_TRUE(services->BattlePass(&pass)) << "the record answers before any season";
        EXPECT_EQ(pass.level, 0);
        EXPECT_EQ(pass.paidClaimedLevel, -1);
        EXPECT_FALSE(pass.paidUnlocked);
    }
    EXPECT_EQ(GetUiService<UiProgressionServices>(), nullptr) << "the registration goes with the proc";
}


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
    ASSERT_TRUE(Lua("DATAID_AUTOROBOT_ISOPEN_CHECK = 1038 AF_BOL_ISAUTOFIGHT = 5050 DATAID_AUTO_GATHER_CHECK = 5054 "
                    "AF_INT_ORGPOSX = 7001 AF_INT_ORGPOSY = 7002 DATAID_EXERCISE_SKILL_CHECK = 5058"));
    CRobotData* robot = CRobotData::Instance();
    robot->SetBool(5050, true);
    robot->SetInt(0, 99);
    stage_test::StageHarness h;
    auto* records = dynamic_cast<ProgressionRecords*>(&h.stage().progression());
    ASSERT_NE(records, nullptr);
    h.stage().Init();
    EXPECT_TRUE(robot->GetBool(1038));
    EXPECT_FALSE(robot->GetBool(5050));
    EXPECT_FALSE(robot->GetBool(5054));
    EXPECT_FALSE(robot->GetBool(5058));
    EXPECT_EQ(robot->GetInt(7001), -1);
    EXPECT_EQ(robot->GetInt(7002), -1);
    EXPECT_EQ(robot->GetInt(0), 99) << "the missing AF_INT_ORGMAPID writes no variable 0";
    EXPECT_FALSE(robot->IsDirty()) << "AM_BOL_ENABLE_AUTOMALL is missing: nothing is set after the clear";
    ASSERT_NE(records->modules, nullptr);
    EXPECT_EQ(records->modules->Order(), (std::vector<int>{2, 6, 3, 4, 5}));
    EXPECT_TRUE(records->modules->Dispatch(6, {}));
    EXPECT_FALSE(records->modules->Dispatch(7, {}));
    EXPECT_FALSE(records->ItemLockConfirmAnswer(1, CItemLockMode::kConfirmBoxUserValue)) << "the mode is idle";
    EXPECT_FALSE(records->itemLock.CheckBusy());
}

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
    EXPECT_EQ(CRobotData::Instance()->GetInt(3), 0) << "a new store";
    EXPECT_EQ(h.manager.pendingKind_, kProcLogin);
}

namespace {
// A table game that notes its deletion.
class NotedMiniGame : public CMiniGame {
public:
    NotedMiniGame(bool* deleted) : CMiniGame(nullptr, nullptr), deleted_(deleted) {}
    ~NotedMiniGame() override { *deleted_ = true; }
    WndHandle OnMouse(WndHandle handle, int, int, int, uint32_t) override { return handle; }
    void Draw(int, int) override {}
    WndHandle CreateWnd() override { return 0; }
    void OnPacket(const uint8_t*, int) override {}

private:
    bool* deleted_;
};
}  // namespace

TEST_F(ProgressionRecordsTest, TheTreasureMapsLiveFromConstructionToExitAndTheMiniGameGoesInExit) {
    stage_test::StageHarness h;
    auto* records = dynamic_cast<ProgressionRecords*>(&h.stage().progression());
    ASSERT_NE(records, nullptr);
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
    EXPECT_EQ(records->miniGame, nullptr);
    for (const std::unique_ptr<CTreasureMap>& view : records->treasureMaps) EXPECT_EQ(view, nullptr);
}

TEST_F(ProgressionRecordsTest, TheItemLockModeAnswersTheToolkitWhileTheProcLives) {
    ASSERT_EQ(GetUiGameServices(), nullptr) << "outside the game world";
    {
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
        pass.level = 7;
        EXPECT_TRUE(services->BattlePass(&pass)) << "the record answers before any season";
        EXPECT_EQ(pass.level, 0);
        EXPECT_EQ(pass.paidClaimedLevel, -1);
        EXPECT_FALSE(pass.paidUnlocked);
    }
    EXPECT_EQ(GetUiService<UiProgressionServices>(), nullptr) << "the registration goes with the proc";
}

// The records the event stream writes through the record set: quick emotes (slots 0 to 3, kept
// as signed bytes), crowns (1 to 1023; losing one clears its second bit and unequips it) and the
// collection book's entries unpacked from their 32-bit form.
TEST_F(ProgressionRecordsTest, EmotesCrownsAndCollectionEntriesFromTheEventStream) {
    stage_test::StageHarness h;
    auto* records = dynamic_cast<ProgressionRecords*>(&h.stage().progression());
    ASSERT_NE(records, nullptr);
    IProgressionRecords& ops = *records;

    EXPECT_TRUE(ops.SetQuickEmote(0, 12));
    EXPECT_TRUE(ops.SetQuickEmote(3, 0xFF));
    EXPECT_FALSE(ops.SetQuickEmote(4, 5));
    EXPECT_FALSE(ops.SetQuickEmote(-1, 5));
    EXPECT_EQ(records->emotes.GetQuickEmote(0), 12);
    EXPECT_EQ(records->emotes.GetQuickEmote(1), -1);
    EXPECT_EQ(records->emotes.GetQuickEmote(3), -1) << "255 as a signed byte";
    EXPECT_EQ(records->emotes.GetQuickEmote(4), -1);

    CCrownData& crowns = records->crowns;
    for (int id : {1, 5, 1023, 0, 1024, -3}) ops.CrownSetOwned(id, true);
    EXPECT_EQ(crowns.OwnedCount(), 3);
    crowns.SetSecond(5, true);
    ops.CrownSetEquipped(5);
    EXPECT_EQ(crowns.Equipped(), 5);
    ops.CrownSetOwned(5, false);
    EXPECT_FALSE(crowns.Has(5));
    EXPECT_FALSE(crowns.HasSecond(5));
    EXPECT_EQ(crowns.Equipped(), 0) << "a lost crown is unequipped";
    EXPECT_EQ(crowns.OwnedCount(), 2);
    ops.CrownSetEquipped(2000);
    EXPECT_EQ(crowns.Equipped(), 0);

    // The owned set of the data message replaces every owned crown: bit n of byte n / 8, lowest
    // bit first; bit 0 stays unused and a short set leaves the rest unowned.
    std::vector<uint8_t> set(128, 0);
    set[0] = 0x03;    // crowns 0 (unused) and 1
    set[1] = 0x80;    // crown 15
    set[127] = 0x80;  // crown 1023
    ops.CrownCopyOwnedSet(set);
    EXPECT_TRUE(crowns.Has(1) && crowns.Has(15) && crowns.Has(1023));
    EXPECT_FALSE(crowns.Has(0) || crowns.Has(14) || crowns.Has(16) || crowns.Has(1022));
    EXPECT_EQ(crowns.OwnedCount(), 3);
    ops.CrownCopyOwnedSet(std::vector<uint8_t>{0x04});
    EXPECT_TRUE(crowns.Has(2));
    EXPECT_EQ(crowns.OwnedCount(), 1) << "the crowns of the earlier set are gone";

    // Packed: state in bits 30-31, grade in 20-29, slot in 17-19, points in 0-16.
    struct Entry {
        uint32_t index, packed;
        CollectionEntry expected;
    };
    const Entry entries[] = {
        {0, 0x00000000u, {0, 0, 0, 0}},
        {3, 0x40123456u, {1, 0x001, 1, 0x03456}},
        {4499, 0xFFFFFFFFu, {3, 0x3FF, 7, 0x1FFFF}},
        {10, (2u << 30) | (513u << 20) | (5u << 17) | 99u, {2, 513, 5, 99}},
    };
    for (const Entry& e : entries) {
        EXPECT_TRUE(ops.StoreCollectionEntry(e.index, e.packed)) << e.index;
        EXPECT_EQ(records->collections->Entry(e.index), e.expected) << e.index;
    }
    EXPECT_EQ(records->collections->Count(), 3) << "the entries that hold points";
    // An index outside the book stores nothing and leaves the count.
    for (uint32_t index : {4500u, 65535u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(ops.StoreCollectionEntry(index, 0x40123456u)) << index;
        EXPECT_EQ(records->collections->Entry(index), CollectionEntry{}) << index;
    }
    EXPECT_EQ(records->collections->Count(), 3);
    ops.SetCollectionTotal(77);
    ops.CloseCollection();
    EXPECT_EQ(records->collections->Total(), 77u);
    EXPECT_TRUE(records->collections->Closed());
}

// The crown sets of the own character's full message: the first owned set counts as seen, a
// later one keeps only the seen crowns still owned; the seen set read back for the map change.
TEST_F(ProgressionRecordsTest, CrownSetsOverAMapChangeAndTheEmoteList) {
    stage_test::StageHarness h;
    auto* records = dynamic_cast<ProgressionRecords*>(&h.stage().progression());
    ASSERT_NE(records, nullptr);
    IProgressionRecords& ops = *records;
    std::array<uint8_t, 128> seen{};
    EXPECT_FALSE(ops.CrownGetSeenSet(seen)) << "nothing given yet";
    const uint8_t first[2] = {0x26, 0x01};  // crowns 1, 2, 5 and 8
    ops.CrownSetAll(first);
    EXPECT_EQ(records->crowns.OwnedCount(), 4);
    for (int id : {1, 2, 5, 8}) EXPECT_TRUE(records->crowns.HasSecond(id)) << id;
    const uint8_t later[2] = {0x06, 0x02};  // crowns 1, 2 and 9: 9 is new and not seen
    ops.CrownSetAll(later);
    EXPECT_TRUE(records->crowns.Has(9));
    EXPECT_FALSE(records->crowns.HasSecond(9));
    EXPECT_FALSE(records->crowns.HasSecond(5)) << "no longer owned";
    ASSERT_TRUE(ops.CrownGetSeenSet(seen));
    EXPECT_EQ(seen[0], 0x06);
    EXPECT_EQ(seen[1], 0x00);
    EXPECT_EQ(std::count(seen.begin() + 2, seen.end(), uint8_t(0)), 126);

    std::array<uint8_t, 70> emotes{};
    emotes[0] = 1, emotes[2] = 7, emotes[65] = 1, emotes[69] = 1;
    ops.SetEmoteList(emotes);
    EXPECT_TRUE(records->emotes.IsAvailable(0));
    EXPECT_FALSE(records->emotes.IsAvailable(1));
    EXPECT_TRUE(records->emotes.IsAvailable(2));
    EXPECT_TRUE(records->emotes.IsAvailable(65));
    EXPECT_FALSE(records->emotes.IsAvailable(66)) << "66 emotes: the bytes past them are not read";
    EXPECT_FALSE(records->emotes.IsAvailable(-1));
}

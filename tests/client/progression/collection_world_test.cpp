// The demo character's collection book, crowns and emotes as the local game server
// (tools/loginserver) sends them on entering the demo town: the book with its scores, crown 1
// owned and worn at login, crown 2 won after entering and shown as new with the prestige it
// brings, and the bought emotes.
#include <gtest/gtest.h>

#include "client/progression/stage/progression_records.h"
#include "client/social/stage/social_records.h"
#include "client/stage/stage_features.h"
#include "client/ui/lua/lua_obj.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/world_entry_fixture.h"

namespace collection_world_test {

const char* kDemoKinds = "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

class CollectionInTheDemoTown : public stage_test::WorldEntryTest {
protected:
    CollectionInTheDemoTown() : WorldEntryTest(kDemoKinds, true) {}
    void SetUp() override {
        WorldEntryTest::SetUp();
        if (IsSkipped()) return;
        RegisterProgressionStageRecords();
        RegisterSocialStageRecords();
        ASSERT_TRUE(InitWindowLua(&wnd));
    }
    void TearDown() override {
        WorldEntryTest::TearDown();
        RegisterProgressionRecords(nullptr);
        RegisterSocialRecords(nullptr);
        DestroyWindowLua();
    }
};

}  // namespace collection_world_test

using namespace collection_world_test;

TEST_F(CollectionInTheDemoTown, TheBookCrownsAndEmotesArriveOnEntering) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "600", "--rejoin-interval", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    auto* records = dynamic_cast<ProgressionRecords*>(&proc->progression());
    ASSERT_NE(records, nullptr);
    ASSERT_TRUE(TickUntil([&] {
        return proc->IsEntered() && records->crowns.Has(2) && records->collections->Requested() &&
               records->emotes.IsPurchased(12);
    }));
    const CCrownData& crowns = records->crowns;
    EXPECT_TRUE(crowns.Has(1));
    EXPECT_FALSE(crowns.IsNew(1)) << "owned at login: seen";
    EXPECT_TRUE(crowns.IsNew(2)) << "won after entering";
    EXPECT_EQ(crowns.Equipped(), 1);
    EXPECT_EQ(crowns.CountOwned(), 2);
    EXPECT_EQ(crowns.Points(), 100);
    EXPECT_EQ(crowns.Level(), 2) << "the demo's prestige level 2 needs 100 points";
    const CCollectionData& book = *records->collections;
    EXPECT_EQ(book.Score(0), 42);
    EXPECT_EQ(book.Score(7), 5);
    EXPECT_EQ(book.Total(), 47);
    for (int emote = 0; emote < 24; ++emote)
        EXPECT_EQ(records->emotes.IsPurchased(emote), emote >= 12 && emote < 22) << emote;
}

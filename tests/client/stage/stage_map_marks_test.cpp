// What the maps mark from the stage proc: message 314 sets the flag-point stage and its two
// points, which the world link answers (a short message changes nothing), and the player looked
// for by name is the highlighted player, and the NPC in view named by the world map's target is
// the tracked object.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/stage_harness.h"

namespace map_marks_test {

void PutI32(std::vector<uint8_t>& m, int32_t v) {
    for (int k = 0; k < 4; ++k) m.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}

std::vector<uint8_t> StageCounters(int32_t stage, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    std::vector<uint8_t> m = {314 & 0xFF, 314 >> 8};
    for (int32_t v : {stage, ax, ay, bx, by}) PutI32(m, v);
    return m;
}

}  // namespace map_marks_test

using namespace map_marks_test;

TEST(StageMapMarks, FlagPointsOfMessage314AndTheLookedForPlayerReachTheMaps) {
    stage_test::StageHarness h;
    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    int x = 0, y = 0;
    EXPECT_EQ(link->FlagPointStage(), 0);
    ASSERT_TRUE(link->FlagPoint(0, &x, &y));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);

    h.Receive(StageCounters(7, 640, 320, -1, -1));
    EXPECT_EQ(link->FlagPointStage(), 7);
    ASSERT_TRUE(link->FlagPoint(0, &x, &y));
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 320);
    ASSERT_TRUE(link->FlagPoint(1, &x, &y));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_FALSE(link->FlagPoint(2, &x, &y));
    EXPECT_FALSE(link->FlagPoint(-1, &x, &y));

    // One byte short: dropped, nothing changes.
    std::vector<uint8_t> shortMessage = StageCounters(9, 1, 2, 3, 4);
    shortMessage.pop_back();
    h.Receive(shortMessage);
    EXPECT_EQ(link->FlagPointStage(), 7);
    ASSERT_TRUE(link->FlagPoint(0, &x, &y));
    EXPECT_EQ(x, 640);

    // Extreme values pass unchanged (the maps map them in 64 bits and skip non-positive ones).
    h.Receive(StageCounters(INT32_MIN, INT32_MAX, INT32_MIN, 0, 5));
    EXPECT_EQ(link->FlagPointStage(), INT32_MIN);
    ASSERT_TRUE(link->FlagPoint(1, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 5);

    EXPECT_STREQ(link->HighlightedPlayerName(), "");
    h.stage().watchedPlayerName = "Rook";
    EXPECT_STREQ(link->HighlightedPlayerName(), "Rook");
}

TEST(StageMapMarks, TheTrackedObjectIsTheNpcInViewNamedByTheWorldMapsTarget) {
    stage_test::StageHarness h;
    CSpriteManager sprites;
    h.stage().spriteManager_ = &sprites;
    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    struct Placed {
        uint32_t code, serverId;
        const char* name;
    };
    // A player and an NPC of the same name, and a second NPC.
    for (const Placed& p : {Placed{0x80000102, 30001, "Elder"}, Placed{0x80000202, 10002, "Smith"},
                            Placed{0x80000202, 10001, "Elder"}}) {
        auto* o = dynamic_cast<CNetObject*>(sprites.CreateBareObject(p.code, 0, 0, 0, 0, 0));
        ASSERT_NE(o, nullptr);
        std::strcpy(o->name, p.name);
        sprites.RegisterServerId(p.serverId, o->handle);
    }
    EXPECT_EQ(link->TrackedServerId(), 0u) << "no target name";
    h.stage().trackedNpcName = "Elder";
    EXPECT_EQ(link->TrackedServerId(), 10001u) << "the NPC, not the player of that name";
    h.stage().trackedNpcName = "Smith";
    EXPECT_EQ(link->TrackedServerId(), 10002u);
    h.stage().trackedNpcName = "Nobody";
    EXPECT_EQ(link->TrackedServerId(), 0u);
    h.stage().spriteManager_ = nullptr;
    EXPECT_EQ(link->TrackedServerId(), 0u);
    sprites.DeleteAll();
}

// The demo world of the local game server (tools/loginserver) against the stage proc: after
// entering, every object of the town stands where the world file puts it, the other player walks
// to his target, and after the map change on the same server the town's objects are gone and the
// proc is in game on the new map.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "client/app/procs/proc_manager.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/shell_links.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "platform/net/net.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/world_entry_fixture.h"
#include "tests/support/test_support.h"

namespace objects_world_test {

// The kinds of the demo's object definitions (content/demo/setting/objects.def).
const char* kDemoKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5001\nProcess = 0x80000202\n[OBJECT]\nSequence = 5002\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5003\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5101\nProcess = 0x80000202\n[OBJECT]\nSequence = 5102\nProcess = 0x80010202\n"
    "[OBJECT]\nSequence = 6002\nProcess = 2\n[OBJECT]\nSequence = 6101\nProcess = 2\n"
    "[OBJECT]\nSequence = 6405\nProcess = 0x80000004\n[OBJECT]\nSequence = 6406\nProcess = 0x80000004\n"
    "[OBJECT]\nSequence = 6401\nProcess = 0x80000004\n[OBJECT]\nSequence = 6402\nProcess = 0x80000004\n"
    "[OBJECT]\nSequence = 6403\nProcess = 0x80002004\n[OBJECT]\nSequence = 6404\nProcess = 0x80000001\n";

int32_t CellCentre(int cell) { return (cell * 32 + 16) << 16; }

class DemoWorldObjects : public stage_test::WorldEntryTest {
protected:
    DemoWorldObjects() : WorldEntryTest(kDemoKinds, true) {}
    CSprite* Find(uint32_t serverId) { return sprites.GetObject(sprites.FindHandleByServerId(serverId)); }
};

}  // namespace objects_world_test

using namespace objects_world_test;

TEST_F(DemoWorldObjects, TheTownFillsTheWalkerArrivesAndTheMapChangeClearsIt) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "0.5"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->currentMapId == 1 && Find(40301); }));

    struct Placed {
        uint32_t serverId;
        int32_t x, y;
    };
    const Placed town[] = {
        {10001, CellCentre(12), CellCentre(14)},  // the elder (message 8)
        {40001, 816 << 16, 400 << 16},            // the well (message 14)
        {11001, CellCentre(16), CellCentre(16)},  // the slime (message 8)
        {60001, CellCentre(25), CellCentre(13)},  // the pup (message 80)
        {40101, 208 << 16, 368 << 16},            // the copper vein (message 15)
        {50001, CellCentre(33), CellCentre(16)},  // the haystack (message 16)
        {40201, 464 << 16, 336 << 16},            // the table (message 323)
        {40301, 656 << 16, 528 << 16},            // the farm plot (message 349)
    };
    for (const Placed& p : town) {
        CSprite* o = Find(p.serverId);
        ASSERT_NE(o, nullptr) << p.serverId;
        EXPECT_EQ(o->x, p.x) << p.serverId;
        EXPECT_EQ(o->y, p.y) << p.serverId;
    }
    EXPECT_EQ(Find(10001)->classCode, 0x80000202u);
    EXPECT_EQ(Find(40001)->classCode, 0x80000004u);
    EXPECT_EQ(Find(40201)->classCode, 0x80001004u);
    EXPECT_EQ(Find(40301)->classCode, 0x80002004u);
    EXPECT_EQ(Find(60001)->classCode, 0x80010202u);

    // Wren walks between the cells (24, 12) and (30, 12) and stops at each end.
    ASSERT_TRUE(TickUntil([&] { return Find(30001) != nullptr; }));
    const ObjectHandle wren = Find(30001)->handle;
    ASSERT_TRUE(TickUntil([&] {
        CSprite* o = sprites.GetObject(wren);
        return o && o->x == CellCentre(30) && o->vx == 0;
    }));
    EXPECT_EQ(sprites.GetObject(wren)->y, CellCentre(12));
    EXPECT_EQ(proc->Objects().Companions(), std::vector<uint32_t>{wren});

    // The test server's chat command "warp 2" (out-id 1) answers with message 12 to map 2 on the
    // same connection: the town's objects go with the old map.
    const char command[] = "warp 2";
    RequestWriter warp(1, 2 + sizeof command);
    warp.bytes(2, command, sizeof command);
    ASSERT_TRUE(::SendRequest(warp));
    ASSERT_TRUE(TickUntil([&] { return proc->currentMapId == 2 && proc->waitingStep == -1 && Find(30002); }));
    for (const Placed& p : town) EXPECT_EQ(Find(p.serverId), nullptr) << p.serverId;
    // The field's haystack (message 14) stands where the world file puts it.
    ASSERT_TRUE(TickUntil([&] { return Find(40002) != nullptr; }));
    EXPECT_EQ(Find(40002)->x, 600 << 16);
    EXPECT_EQ(Find(40002)->y, 700 << 16);
    EXPECT_EQ(Find(40002)->classCode, 0x80000004u);
    EXPECT_EQ(Find(30001), nullptr);
    EXPECT_EQ(proc->Objects().Companions(), std::vector<uint32_t>{Find(30002)->handle});
    EXPECT_EQ(server.Violations(), "");
}

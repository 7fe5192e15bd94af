// Entering the world against the local game server (tools/loginserver, ports from 0): the
// sequence in the server's log, the orders of messages 2 and 26, map changes on the same server
// and to the second game port, the kick; and, offline, the map change's host rule, the windows
// it closes, the environment changes and the item list.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/shell_links.h"
#include "client/data/strings/string_tables.h"
#include "client/data/loader/table_description.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/world_boss.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/client_utils.h"
#include "gfx/things/things_manager.h"
#include "platform/net/net.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/world_entry_fixture.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace enter_world_test {

const char* kPlayerDefinitions = "[OBJECT]\nSequence = 1000\nProcess = 0x80000001\n"
                                 "[OBJECT]\nSequence = 999\nProcess = 0x80000001\n";

using stage_test::GameServerProcess;
using stage_test::HaveServerTools;

// The stage proc against the local game server, with the players' object kinds and the demo
// folder's tables and maps (a map that does not load sends the proc back to the character
// selection).
class EnterWorld : public stage_test::WorldEntryTest {
protected:
    EnterWorld() : WorldEntryTest(kPlayerDefinitions, true) {}
    void Connect(int port) {
        proc = ConnectStage(port);
        ASSERT_NE(proc, nullptr);
    }

    CStageProc* proc = nullptr;
};

}  // namespace enter_world_test

using namespace enter_world_test;

TEST_F(EnterWorld, FirstFramesAndMessageOrdersEnterTheWorld) {
    struct Case {
        const char* name;
        std::vector<std::string> switches;
    };
    const Case cases[] = {
        {"key frame, 2 and 26 in one frame", {}},
        {"plain first frame", {"--game-first-frame", "plain"}},
        {"compressed first frame", {"--game-first-frame", "lzo"}},
        {"2 and 26 in two frames", {"--enter-split"}},
        {"2 and 26 after out-id 2", {"--enter-early"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameServerProcess server;
        ASSERT_TRUE(server.Start(c.switches));
        Connect(server.game());
        ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1; }));
        EXPECT_TRUE(proc->IsEntered());
        EXPECT_EQ(proc->updateState, &CStageProc::UpdateInGame);
        EXPECT_EQ(proc->drawState, &CStageProc::DrawInGame);
        ASSERT_NE(proc->OwnCharacter(), nullptr);
        EXPECT_EQ(proc->Character().Own().id, 1001u);
        EXPECT_STREQ(proc->Character().Own().name, "Aster");
        EXPECT_EQ(proc->currentMapId, 1u);
        // The own character stands at the world file's cell (10, 14): the centre of that cell.
        EXPECT_EQ(proc->OwnCharacter()->x, (10 * 32 + 16) << 16);
        EXPECT_EQ(proc->OwnCharacter()->y, (14 * 32 + 16) << 16);
        ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Requests().size() >= 2; }));
        const std::vector<std::string> requests = server.Requests();
        EXPECT_EQ(requests[0], "game:2");
        EXPECT_EQ(requests[1], "game:3");
        EXPECT_EQ(server.Violations(), "");
        EXPECT_EQ(server.Count("bad"), 0);
        manager.SwitchTo(9);
        proc = nullptr;
        sprites.DeleteAll();
    }
}

TEST_F(EnterWorld, ItemsBeforeTheOwnCharacterKeepWaiting) {
    GameServerProcess server;
    ASSERT_TRUE(server.Start({"--enter-items-first"}));
    Connect(server.game());
    // The server has sent its whole entering bundle once it logs the entry.
    ASSERT_TRUE(TickUntil([&] { return server.Count("entered") == 1 && proc->entryBits == 1u; }));
    for (int i = 0; i < 20; ++i) manager.Process();
    EXPECT_EQ(proc->waitingStep, 4);
    EXPECT_FALSE(proc->IsEntered());
}

// Neither the own character nor the items arrive: the proc keeps waiting; the server's close then
// shows box 165, and its answer leads back to the login.
TEST_F(EnterWorld, NeitherOwnCharacterNorItemsKeepWaitingUntilTheClose) {
    ASSERT_TRUE(msgbox_test::LoadMsgBoxDefinitions(wnd));
    GameServerProcess server;
    ASSERT_TRUE(server.Start({"--enter-never"}));
    Connect(server.game());
    ASSERT_TRUE(TickUntil([&] { return server.Count("entered") == 1 && proc->waitingStep == 4; }));
    for (int i = 0; i < 20; ++i) manager.Process();
    EXPECT_EQ(proc->waitingStep, 4);
    EXPECT_EQ(proc->entryBits, 0u);
    EXPECT_FALSE(proc->IsEntered());
    EXPECT_EQ(proc->updateState, &CStageProc::UpdateWaiting);
    EXPECT_TRUE(msgbox_test::OpenMsgBoxes(wnd).empty());
    server.Stop();
    ASSERT_TRUE(TickUntil([&] { return proc->connectionLost; }));
    CWndMsgBox* box = msgbox_test::TopMsgBox(wnd);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->userValue, 165);
    EXPECT_EQ(box->text, GetMsgString(165));
    CWndBase* button = msgbox_test::MsgBoxButton(wnd, box, 0);
    ASSERT_NE(button, nullptr);
    button->FireEvent(kWndEvCommand, 0, 0);
    EXPECT_EQ(manager.pendingKind_, kProcLogin);
}

TEST_F(EnterWorld, MapChangeOnTheSameServerAndToTheSecondPort) {
    GameServerProcess server;
    ASSERT_TRUE(server.Start({"--warp-after", "0.3:2"}));
    Connect(server.game());
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->currentMapId == 1; }));
    const int firstConnection = proc->connection;
    // The warp: message 12 without a host, out-id 9, then in game on map 2.
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->currentMapId == 2; }));
    EXPECT_EQ(proc->connection, firstConnection);
    EXPECT_FALSE(proc->reconnectPending);
    std::vector<std::string> requests = server.Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[2], "game:9");
    EXPECT_EQ(server.Violations(), "");
}

TEST_F(EnterWorld, MoveToTheSecondGameServer) {
    GameServerProcess server;
    ASSERT_TRUE(server.Start({"--warp-after", "0.3:2:far"}));
    Connect(server.game());
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->currentMapId == 1; }));
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->currentMapId == 2; }));
    EXPECT_EQ(GetGameServerEndpoint().port, server.game2());
    EXPECT_FALSE(proc->connectionLost) << "the old connection closed without a box";
    ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Requests().size() >= 5; }));
    // Each port's requests in their order (the two connections' lines may interleave in the log):
    // 323 was the last request on the old connection, 2 and 3 the first on the new one.
    std::vector<std::string> first, second;
    for (const std::string& r : server.Requests()) (r.rfind("game2:", 0) == 0 ? second : first).push_back(r);
    EXPECT_EQ(first, (std::vector<std::string>{"game:2", "game:3", "game:323"}));
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0], "game2:2");
    EXPECT_EQ(second[1], "game2:3");
    EXPECT_EQ(server.Violations(), "");
}

// Requests that windows or scripts try between the connect and out-id 3, and between the map
// change and out-id 9, never reach the server (nor later); out-ids 2, 3 and 9 do.
TEST_F(EnterWorld, SendingIsBlockedUntilTheEntryRequestsAreSent) {
    GameServerProcess server;
    ASSERT_TRUE(server.Start({"--warp-after", "0.3:2"}));
    Connect(server.game());
    auto tryToSend = [] {
        RequestWriter request(45, 2);
        SendRequest(request);
    };
    tryToSend();
    ASSERT_TRUE(TickUntil([&] {
        if (proc->waitingStep >= 1 && proc->waitingStep <= 2) tryToSend();
        return proc->waitingStep == 3;
    }));
    tryToSend();
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1; }));
    const uint32_t firstOwn = sprites.mainPlayer;
    ASSERT_NE(sprites.GetObject(firstOwn), nullptr);
    // Message 12 arrives in the manager's poll and step 10 runs in the same tick: the map is
    // loaded and out-id 9 not yet sent once the step reads 11.
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == 11; })) << proc->waitingStep;
    EXPECT_EQ(proc->keptOwnObject, firstOwn);
    EXPECT_NE(sprites.GetObject(firstOwn), nullptr) << "kept while the new map loads";
    tryToSend();
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->currentMapId == 2; }));
    EXPECT_EQ(sprites.GetObject(firstOwn), nullptr) << "gone once in game";
    EXPECT_EQ(proc->keptOwnObject, 0u);
    ASSERT_NE(proc->OwnCharacter(), nullptr);
    for (int i = 0; i < 10; ++i) manager.Process();
    const std::vector<std::string> requests = server.Requests();
    EXPECT_EQ(requests, (std::vector<std::string>{"game:2", "game:3", "game:9"}));
    EXPECT_EQ(server.Lines("bad"), "");
}

TEST_F(EnterWorld, KickShowsTheConnectionLostBox) {
    GameServerProcess server;
    ASSERT_TRUE(server.Start({"--kick-after", "0.3"}));
    Connect(server.game());
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1; }));
    ASSERT_TRUE(TickUntil([&] { return proc->connectionLost; }));
}

TEST_F(EnterWorld, RefusedGamePortShowsTheConnectionLostBox) {
    // A port that was listening a moment ago and is closed now: the connect is refused.
    int port = 0;
    {
        stage_test::GameServerStub probe;
        port = probe.port();
    }
    Connect(port);
    ASSERT_TRUE(TickUntil([&] { return proc->connectionLost; }));
    EXPECT_EQ(proc->waitingStep, 1);
}

// ---- offline: the handlers through the proc's dispatch ----

namespace enter_world_test {

std::vector<uint8_t> MapChange(uint32_t mapId, uint16_t port, const std::string& host) {
    std::vector<uint8_t> m(29, 0);
    m[0] = 12;
    for (int k = 0; k < 4; ++k) m[2 + size_t(k)] = uint8_t(mapId >> (8 * k));
    m[6] = uint8_t(port);
    m[7] = uint8_t(port >> 8);
    std::memcpy(m.data() + 8, host.data(), std::min<size_t>(host.size(), 15));
    m[24] = 5;
    m[28] = 1;
    return m;
}

}  // namespace enter_world_test

TEST(EnterWorldOffline, MapChangeHostsThatChangeNothing) {
    const std::string hosts[] = {"localhost", "1.2.3.4.5", "999.1.1.1", "127.0.0.1:80", "abcdefghijklmno"};
    for (const std::string& host : hosts) {
        stage_test::StageHarness h;
        h.stage().waitingStep = -1;
        const uint32_t mark = GetTraceRing().Counter();
        h.Receive(MapChange(2, 7002, host));
        EXPECT_EQ(h.stage().waitingStep, -1) << host;
        bool traced = false;
        for (const auto& t : stage_test::TracesSince(mark)) traced = traced || t.name == "NetEvent:badPacket";
        EXPECT_TRUE(traced) << host;
    }
    stage_test::StageHarness h;
    h.stage().waitingStep = -1;
    h.Receive(MapChange(2, 0, "127.0.0.1"));
    EXPECT_EQ(h.stage().waitingStep, -1) << "port 0";
}

TEST(EnterWorldOffline, MapChangeWithoutHostClosesTheMapWindowsInOrder) {
    stage_test::RecordingSeams seams;
    stage_test::StageHarness h;
    LoginState saved = GetLoginState();
    GetLoginState().enteredSlot = 0;
    h.stage().waitingStep = -1;
    stage_test::SeamCalls().clear();
    h.Receive(MapChange(0x10002, 0, ""));
    EXPECT_EQ(h.stage().waitingStep, 10);
    EXPECT_FALSE(h.stage().reconnectPending);
    EXPECT_EQ(h.stage().updateState, &CStageProc::UpdateWaiting);
    EXPECT_EQ(GetLoginState().accountBlock.slots[0].mapId, 0x10002u);
    EXPECT_EQ(GetLoginState().entryValue[0], 5);
    EXPECT_EQ(GetLoginState().entryByte[0], 1);
    std::vector<std::string> names;
    for (const auto& c : stage_test::SeamCalls()) names.push_back(c.name + (c.args.empty() ? "" : " " + c.args[0]));
    ASSERT_GE(names.size(), 8u);
    EXPECT_EQ(names.front(), "StopRobotScripts");
    const std::vector<std::string> tail(names.end() - 4, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"CallWndFunction DoRouletteClose", "CallWndFunction CloseActBoardWnd",
                                              "CallWndFunction CloseBattlePassWnd",
                                              "CallWndFunction CloseTimeLimitBuyWnd"}));
    auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("HideWndIfShown WND_QUEST"), at("CloseSaleTradeWnd"));
    EXPECT_LT(at("DestroyWndByName WND_MAKE"), at("DestroyWndById 12970"));
    EXPECT_LT(at("DestroyWndById 12970"), at("CloseSkillChangeWnd"));
    EXPECT_LT(at("CloseSkillChangeWnd"), at("DestroyWndByName WND_VT_DRAW"));
    GetLoginState() = saved;
}

TEST(EnterWorldOffline, EnvironmentChanges) {
    stage_test::StageHarness h;
    h.Receive({20, 0, 7, 0, 0, 0, 23, 2, 3, 0xff, 0xff, 0xff, 0xff});
    EXPECT_EQ(h.stage().Map().DayHour(), 23);
    EXPECT_EQ(h.stage().Map().MapValue(), 7u);
    EXPECT_EQ(h.stage().Map().RegionId(), -1);
    EXPECT_EQ(h.stage().Map().LightLevel(), 96) << "the hour table's light of hour 23";
    h.Receive({21, 0, 1, 0});
    EXPECT_EQ(h.stage().Map().DayHour(), 0);
    EXPECT_TRUE(h.stage().Map().DayHourFaded()) << "0 follows 23";
    h.Receive({20, 0, 7, 0, 0, 0, 5, 2, 3, 0xff, 0xff, 0xff, 0xff});
    EXPECT_FALSE(h.stage().Map().DayHourFaded()) << "message 20 sets the hour at once";
    h.Receive({21, 0, 1, 7});
    EXPECT_EQ(h.stage().Map().DayHour(), 7);
    EXPECT_FALSE(h.stage().Map().DayHourFaded()) << "7 does not follow 5";
    h.Receive({21, 0, 1, 8});
    EXPECT_TRUE(h.stage().Map().DayHourFaded());
    h.Receive({21, 0, 1, 0});
    h.Receive({21, 0, 0, 9, 0, 0, 0});
    EXPECT_EQ(h.stage().Map().MapValue(), 9u);
    h.Receive({21, 0, 2, 4, 5});
    EXPECT_EQ(h.stage().Map().ScreenEffectKind(), 4);
    EXPECT_EQ(h.stage().Map().ScreenEffectValue(), 5);
    h.Receive({21, 0, 7, 1, 2, 3, 4});
    EXPECT_EQ(h.stage().Map().MapValue(), 9u) << "other kinds change nothing";
    EXPECT_EQ(h.stage().Map().DayHour(), 0);
}

TEST(EnterWorldOffline, ItemsWithoutTheOwnCharacterChangeNothing) {
    stage_test::StageHarness h;
    std::vector<uint8_t> items = {26, 0, 0, 0, 0, 0};
    h.Receive(items);
    EXPECT_EQ(h.stage().entryBits, 0u);
}

// Regions of the region table (the world-boss descriptions): message 20 turns the override on
// and off; message 21 kind 3 with a region without an entry changes neither the name nor the
// music, and region -1 takes the light value of the map's Stage record.
TEST(EnterWorldOffline, RegionOverrideFromTheRegionTable) {
    testing_support::TempDir dir;
    testing_support::ScopedChdir cd(dir.path());
    testing_support::WriteFile(dir / "setting/worldboss.xml",
                               "<root><worldboss id=\"5\" monster_id=\"13\" bgm_file=\"music\\boss.ogg\" "
                               "field_brightness=\"80\"/></root>");
    ASSERT_TRUE(WorldBoss::Load());
    kNpcTable.store->Allocate(size_t(kNpcTable.max));
    NpcDefine keeper{};
    keeper.name = "Keeper";
    PlaceNpcRecord(13, keeper);
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    h.Receive({20, 0, 7, 0, 0, 0, 12, 0, 0, 5, 0, 0, 0});
    EXPECT_TRUE(proc.Map().HasRegionOverride());
    EXPECT_EQ(proc.Map().RegionId(), 5);
    EXPECT_STREQ(proc.Map().RegionName(), "Keeper");
    EXPECT_STREQ(proc.Map().GetRegionMusicName(), "music\\boss.ogg");
    EXPECT_EQ(proc.Map().LightLevel(), 80) << "the region's light value";
    EXPECT_EQ(proc.Map().DayHour(), 12);
    // Kind 3 with a region without an entry: nothing changes.
    h.Receive({21, 0, 3, 9, 0, 0, 0});
    EXPECT_EQ(proc.Map().RegionId(), 5);
    EXPECT_STREQ(proc.Map().RegionName(), "Keeper");
    EXPECT_STREQ(proc.Map().GetRegionMusicName(), "music\\boss.ogg");
    // Kind 3 with -1: the override goes, the light value is the map's (no Stage record here).
    h.Receive({21, 0, 3, 0xff, 0xff, 0xff, 0xff});
    EXPECT_FALSE(proc.Map().HasRegionOverride());
    EXPECT_EQ(proc.Map().RegionId(), -1);
    EXPECT_STREQ(proc.Map().RegionName(), "");
    EXPECT_STREQ(proc.Map().GetRegionMusicName(), "");
    // Message 20 with a region without an entry leaves the override off.
    h.Receive({20, 0, 7, 0, 0, 0, 12, 0, 0, 6, 0, 0, 0});
    EXPECT_FALSE(proc.Map().HasRegionOverride());
    h.Receive({20, 0, 7, 0, 0, 0, 12, 0, 0, 5, 0, 0, 0});
    EXPECT_TRUE(proc.Map().HasRegionOverride());
    h.Receive({20, 0, 7, 0, 0, 0, 12, 0, 0, 0xff, 0xff, 0xff, 0xff});
    EXPECT_FALSE(proc.Map().HasRegionOverride());
    EXPECT_STREQ(proc.Map().RegionName(), "");
    WorldBoss::Release();
    kNpcTable.store->Release();
}

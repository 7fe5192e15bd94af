// The placeholder game-world proc: created as kind 1 through the proc manager, connects to the
// game server endpoint and closes in Exit; system messages; the client identity digest.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "client/app/procs/proc_manager.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/shell_links.h"
#include "client/stage/client_identity.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/stage_proc.h"
#include "engine/core/keys.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "platform/net/net.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace {

// The links, the proc factory and the message list are global, so each test installs them anew and
// TearDown takes them out again.
class StageProcTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(NetStartup());
        RegisterStageLinks();
        ClearSystemMessages();
    }
    void TearDown() override {
        RegisterProcFactory(kProcStage, nullptr);
        ResetShellLinks();
        NetCleanup();
    }
};

}  // namespace

TEST_F(StageProcTest, KindOneConnectsOnItsFirstTickAndClosesInExit) {
    stage_test::GameServerStub server;
    GameServerEndpoint& endpoint = GetGameServerEndpoint();
    // The endpoint is a reference to shared settings; this copy restores them at the end of the
    // test.
    GameServerEndpoint saved = endpoint;
    std::snprintf(endpoint.address, sizeof endpoint.address, "%s", "127.0.0.1");
    endpoint.port = server.port();
    CProcManager manager;
    ASSERT_TRUE(manager.SwitchTo(kProcStage));
    auto* stage = dynamic_cast<CStageProc*>(manager.proc());
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->connection, -1) << "Init only installs the waiting state";
    // The first tick opens the connection and moves the proc to step 1. The connect itself
    // completes later, while the network is polled, which is why the wait below calls NetPollAll.
    EXPECT_TRUE(manager.Process());
    EXPECT_GT(stage->connection, 0);
    EXPECT_EQ(GameConnectionIndex, stage->connection);
    EXPECT_EQ(stage->waitingStep, 1);
    EXPECT_TRUE(testing_support::WaitUntil([&] {
        NetPollAll();
        return stage->connected;
    }));
    EXPECT_TRUE(testing_support::WaitUntil([&] { return server.Accept(); }));
    // Another tick on an established connection leaves the step at 1, as the stub server has not
    // sent a frame.
    manager.Process();
    EXPECT_EQ(stage->waitingStep, 1) << "nothing is sent before the server's first frame";
    SetScreenSize(64, 32);
    // Drawing needs a screen size and a frame pool. The list is emptied first so that the count
    // covers this one Draw.
    ASSERT_EQ(CreateFramePool(4096), 1);
    ResetDrawList();
    EXPECT_TRUE(manager.Draw());
    EXPECT_EQ(GetRecordedCount(), 1) << "one black fill of the frame (no windows)";
    ResetDrawList();
    FreeFramePool();
    manager.SwitchTo(9);  // no proc of that kind: the stage proc's Exit runs
    EXPECT_EQ(manager.proc(), nullptr);
    // Exit sets the shared index back to 0, so other code no longer finds the closed connection
    // through it.
    EXPECT_EQ(GameConnectionIndex, 0);
    // The close reaches the server only while the network is served, so polling and deletion of
    // closed connections run until the server sees it.
    EXPECT_TRUE(testing_support::WaitUntil([&] {
        NetPollAll();
        NetDeleteClosed();
        return server.PeerClosed();
    }));
    endpoint = saved;
}

TEST_F(StageProcTest, SystemMessagesAreKeptAndPrinted) {
    testing::internal::CaptureStdout();
    UiWindowLogic().AddSystemMessage("Server going down.", 7);
    // The line break belongs to the printed form only; the kept text has none.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Server going down.\n");
    ASSERT_EQ(GetSystemMessages().size(), 1u);
    EXPECT_EQ(GetSystemMessages()[0].text, "Server going down.");
    EXPECT_EQ(GetSystemMessages()[0].kind, 7);
}

// A hundred worlds made and left through the proc manager leave nothing behind.
TEST_F(StageProcTest, HundredCyclesThroughTheProcManager) {
    CProcManager manager;
    // Both the creation and the exit are checked in each round through the global pointer, so the
    // test stops at the first round that leaves a proc behind.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(manager.SwitchTo(kProcStage));
        ASSERT_NE(CurrentStageProc, nullptr);
        manager.SwitchTo(9);
        ASSERT_EQ(CurrentStageProc, nullptr);
    }
}

TEST_F(StageProcTest, IdentityDigestIsTheMd5OfTextDigitAndExtra) {
    testing_support::TempDir dir;
    // The hashed bytes are the text from the key file, the charset digit and the extra text in a
    // row: "ab" + 'c' + nothing = "abc". A null extra adds no bytes, while "x" makes it "abcx" and
    // so changes the digest.
    testing_support::WriteFile(dir / "keys.ini", "[KEYS]\nClientIdentityText = ab\n");
    ASSERT_TRUE(KeysLoadFile(dir / "keys.ini"));
    SetClientCharsetDigit('c');
    ResetClientIdentityDigest();
    // RFC 1321: MD5 ("abc") = 900150983cd24fb0d6963f7d28e17f72.
    const ClientIdentityDigest abc = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                      0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(ShellGetClientIdentityDigest(nullptr), abc);
    EXPECT_NE(GetClientIdentityDigest("x"), abc);
    // The same bytes from text "a", digit 'b' and extra text "c".
    testing_support::WriteFile(dir / "keys.ini", "[KEYS]\nClientIdentityText = a\n");
    // Moves the borders between the three parts, "a" + 'b' + "c", and keeps the joined bytes, so
    // the digest must stay the same: no separator or length goes into it.
    ASSERT_TRUE(KeysLoadFile(dir / "keys.ini"));
    SetClientCharsetDigit('b');
    EXPECT_EQ(GetClientIdentityDigest("c"), abc);
    // The key text, the digit and the digest are global, so they are put back before the last
    // check, which then runs on the built-in text.
    KeysLoadFile("");
    SetClientCharsetDigit('0');
    ResetClientIdentityDigest();
    EXPECT_NE(GetClientIdentityDigest(nullptr), abc) << "the built-in text";
}

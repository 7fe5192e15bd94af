// The stage proc through the proc manager, with a window manager and a sprite manager, for the
// tests that enter the world of the local game server (tools/loginserver): the demo account's
// slot 0 (character 1001 on map 1) is chosen and the object kinds come from the test's own
// definitions; the login state, the game server's address and the stage's factory and links are
// put back afterwards.
#pragma once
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
#include "tests/support/test_support.h"

namespace stage_test {

class WorldEntryTest : public testing::Test {
protected:
    // `kinds`: the object definitions (a things file) that the world's objects are made from;
    // null when the test has loaded its own before this SetUp.
    explicit WorldEntryTest(const char* kinds) : kinds_(kinds) {}

    void SetUp() override {
        if (!HaveServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        ASSERT_TRUE(NetStartup());
        if (kinds_) {
            testing_support::WriteFile(dir_ / "kinds.def", kinds_);
            ASSERT_EQ(LoadThingsFile((dir_ / "kinds.def").c_str()), 0);
        }
        RegisterStageLinks();
        saved_ = GetLoginState();
        LoginState& login = GetLoginState();
        login.enteredSlot = 0;
        login.accountBlock.slots[0].characterId = 1001;
        login.accountBlock.slots[0].mapId = 1;
        login.entryValue[0] = 0;
        login.entryByte[0] = 0;
        GetStageLoginFacts() = {};
        savedEndpoint_ = GetGameServerEndpoint();
        manager.wndManager_ = &wnd;
        manager.spriteManager_ = &sprites;
    }
    void TearDown() override {
        manager.SwitchTo(9);
        sprites.DeleteAll();
        FreeAllThings();
        GetLoginState() = saved_;
        GetGameServerEndpoint() = savedEndpoint_;
        RegisterProcFactory(kProcStage, nullptr);
        ResetShellLinks();
        NetCleanup();
    }

    // Points the game connection at the server's port on 127.0.0.1 and switches to the stage
    // proc, which connects: the proc, null (a failure) when none came.
    CStageProc* ConnectStage(int port) {
        GameServerEndpoint& endpoint = GetGameServerEndpoint();
        std::snprintf(endpoint.address, sizeof endpoint.address, "%s", "127.0.0.1");
        endpoint.port = port;
        EXPECT_TRUE(manager.SwitchTo(kProcStage));
        auto* stage = dynamic_cast<CStageProc*>(manager.proc());
        EXPECT_NE(stage, nullptr);
        return stage;
    }
    // Ticks the proc until the condition holds (a generous limit only ends a hung run).
    bool TickUntil(const std::function<bool()>& condition) {
        return testing_support::WaitUntil([&] {
            manager.Process();
            return condition();
        });
    }

    testing_support::TempDir dir_;
    CWndManagerEx wnd;
    CSpriteManager sprites;
    CProcManager manager;

private:
    const char* kinds_;
    LoginState saved_;
    GameServerEndpoint savedEndpoint_;
};

}  // namespace stage_test

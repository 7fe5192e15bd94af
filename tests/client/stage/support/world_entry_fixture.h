// The stage proc through the proc manager, with a window manager and a sprite manager, for the
// tests that enter the world of the local game server (tools/loginserver): the demo account's
// slot 0 (character 1001 on map 1) is chosen and the object kinds come from the test's own
// definitions; the login state, the game server's address and the stage's factory and links are
// put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "client/app/procs/proc_manager.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/shell_links.h"
#include "client/data/loader/game_folder.h"
#include "client/data/loader/master_loader.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/object_env.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "gfx/things/things_manager.h"
#include "platform/net/net.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/support/data_loaders.h"
#include "tests/support/test_support.h"

namespace stage_test {

// The demo game folder's archives, strings and tables for the life of the object (in English),
// with the folder as the working folder: the maps of the demo town and field load as the player
// enters them (a map that does not load sends the stage proc back to the character selection).
class DemoTablesAndMaps {
public:
    static std::string Folder() { return std::string(VEYRUN_BINARY_DIR) + "/demo/game"; }
    DemoTablesAndMaps() : cd_(Folder()) {
        EngineInit();
        PakInit();
        mounted = MountGameArchives();
        CreateStringArena();
        SetLanguage(4);
        ApplySystemCharset(kSystemFile);
        test_loaders::SetBattlePassLoader([] {
            if (XmlOpen("setting\\battlepass.xml") != 0) return false;
            XmlClose();
            return true;
        });
        testing::internal::CaptureStdout();
        loaded = LoadStringTables(kSystemFile, GetTextCodePageKind()) && LoadXmlDefine(kSystemFile);
        testing::internal::GetCapturedStdout();
    }
    ~DemoTablesAndMaps() {
        CObjectEnvData::Instance().Clear();
        FreeXmlDefine();
        FreeStringTables();
        test_loaders::SetBattlePassLoader([] { return true; });
        PakUnmountAllPaks();
        PakShutdown();
        EngineShutdown();
    }
    static constexpr const char* kSystemFile = "setting\\system_global.xml";
    int mounted = 0;
    bool loaded = false;

private:
    testing_support::ScopedChdir cd_;
};

class WorldEntryTest : public testing::Test {
protected:
    // `kinds`: the object definitions (a things file) that the world's objects are made from;
    // null when the test has loaded its own before this SetUp.
    // `demo`: the demo folder's tables and maps are loaded first (DemoTablesAndMaps).
    explicit WorldEntryTest(const char* kinds, bool demo = false) : kinds_(kinds), demo_(demo) {}

    void SetUp() override {
        if (!HaveServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        if (demo_) {
            ASSERT_TRUE(std::filesystem::exists(DemoTablesAndMaps::Folder() + "/data2.pak")) << "build the demo target";
            demoData_ = std::make_unique<DemoTablesAndMaps>();
            ASSERT_GT(demoData_->mounted, 0);
            ASSERT_TRUE(demoData_->loaded);
        }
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
        demoData_.reset();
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
    bool demo_;
    std::unique_ptr<DemoTablesAndMaps> demoData_;
    LoginState saved_;
    GameServerEndpoint savedEndpoint_;
};

}  // namespace stage_test

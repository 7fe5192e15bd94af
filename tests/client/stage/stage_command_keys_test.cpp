// The command keys over the demo's map windows and script: Alt+M opens and closes the large map
// through "OnTryOpenWnd" and the feature's function, the cancel key closes it (or first the
// talk message), and M without Alt or with Ctrl does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace command_keys_test {

namespace ts = testing_support;

constexpr int kLeftCtrl = 1, kLeftAlt = 3, kRightAlt = 4, kMapKey = 16;

// One tick's keys: the bindings held, the bindings pressed this tick, the cancel key.
class TickKeys : public CommandKeyInput {
public:
    TickKeys(std::set<int> down, std::set<int> pressed, bool cancel = false)
        : down_(std::move(down)), pressed_(std::move(pressed)), cancel_(cancel) {}
    bool Down(int binding) override { return down_.count(binding) || pressed_.count(binding); }
    bool Pressed(int binding) override { return pressed_.count(binding) != 0; }
    bool CancelPressed() override { return cancel_; }

private:
    std::set<int> down_, pressed_;
    bool cancel_;
};

class CommandKeys : public testing::Test {
protected:
    void SetUp() override {
        const std::string demo = ts::SourceDir() + "/content/demo";
        std::filesystem::create_directories(dir_ / "setting");
        std::filesystem::create_directories(dir_ / "script");
        std::filesystem::copy_file(demo + "/setting/window_maps.xml", dir_ / "setting/window_maps.xml");
        std::filesystem::copy_file(demo + "/script/maps.lua", dir_ / "script/maps.lua");
        ASSERT_TRUE(InitWindowLua(&h_.wnd));
        ASSERT_TRUE(h_.wnd.LoadWindowResource("setting\\window_maps.xml", true));
        ASSERT_TRUE(GetLuaObj()->RunBuffer(kRecorder, sizeof kRecorder - 1, "recorder"));
        GetLua().CallFunction("CreateMainWnd");
        ASSERT_NE(h_.wnd.GetWnd(GetLua().GetGlobalNumber("WND_STAGEMAP")), nullptr);
    }
    void TearDown() override {
        h_.wnd.DestroyAllWindows();
        DestroyWindowLua();
    }
    void Tick(std::set<int> down, std::set<int> pressed, bool cancel = false) {
        TickKeys keys(std::move(down), std::move(pressed), cancel);
        h_.stage().RunCommandKeys(keys, true);
    }
    bool MapShown() { return h_.stage().IsStageMapOpen(); }

    static constexpr char kRecorder[] = "TALK_CLOSED = 0 function DestroyMessageWnd() TALK_CLOSED = TALK_CLOSED + 1 end";
    ts::TempDir dir_;
    ts::ScopedChdir cd_{dir_.path()};
    stage_test::StageHarness h_;
};

}  // namespace command_keys_test

using namespace command_keys_test;

TEST_F(CommandKeys, AltMOpensAndClosesTheLargeMapAndTheCancelKeyClosesIt) {
    EXPECT_FALSE(MapShown()) << "the large map starts hidden";
    struct Case {
        const char* what;
        std::set<int> down, pressed;
        bool cancel;
        bool shownAfter;
    };
    const Case cases[] = {
        {"M alone", {}, {kMapKey}, false, false},
        {"Ctrl+M", {kLeftCtrl}, {kMapKey}, false, false},
        {"Alt held, no M", {kLeftAlt}, {}, false, false},
        {"left Alt+M opens", {kLeftAlt}, {kMapKey}, false, true},
        {"M held over the next tick", {kLeftAlt, kMapKey}, {}, false, true},
        {"right Alt+M closes", {kRightAlt}, {kMapKey}, false, false},
        {"Alt+M opens again", {kLeftAlt}, {kMapKey}, false, true},
        {"the cancel key closes", {}, {}, true, false},
        {"the cancel key with the map closed", {}, {}, true, false},
    };
    for (const Case& c : cases) {
        Tick(c.down, c.pressed, c.cancel);
        EXPECT_EQ(MapShown(), c.shownAfter) << c.what;
    }
    // A shown talk message takes the cancel key first; the map stays.
    Tick({kLeftAlt}, {kMapKey});
    ASSERT_TRUE(MapShown());
    GetLua().SetGlobalInt("MESSAGE_IS_TALK", 1);
    Tick({}, {}, true);
    EXPECT_EQ(GetLua().GetGlobalInt("TALK_CLOSED"), 1);
    EXPECT_TRUE(MapShown());
    GetLua().SetGlobalInt("MESSAGE_IS_TALK", 0);
    Tick({}, {}, true);
    EXPECT_FALSE(MapShown());
    EXPECT_EQ(GetLua().GetGlobalInt("TALK_CLOSED"), 1);
}

// Without the map window (or without scripts) the keys do nothing.
TEST_F(CommandKeys, WithoutTheMapWindowTheKeysDoNothing) {
    h_.wnd.DestroyAllWindows();
    Tick({kLeftAlt}, {kMapKey});
    Tick({}, {}, true);
    EXPECT_FALSE(MapShown());
    GetLuaObj()->RunBuffer("OnTryOpenWnd = nil", 18, "clear");
    GetLua().CallFunction("CreateMainWnd");
    Tick({kLeftAlt}, {kMapKey});
    EXPECT_FALSE(MapShown());
}

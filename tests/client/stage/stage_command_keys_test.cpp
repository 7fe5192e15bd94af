// The command keys over the demo's map windows and script: Alt+M opens and closes the large map
// through "OnTryOpenWnd" and the feature's function, the cancel key closes it (or first the
// talk message), and M without Alt or with Ctrl does nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chars/char_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lua.h>
}

namespace command_keys_test {

namespace ts = testing_support;

constexpr int kLeftCtrl = 1, kLeftAlt = 3, kRightAlt = 4, kMapKey = 16;

// One tick's keys: the bindings held, the bindings pressed this tick, the cancel key.
class TickKeys : public CommandKeyInput {
public:
    TickKeys(std::set<int> down, std::set<int> pressed, bool cancel = false, std::set<int> quick = {})
        : down_(std::move(down)), pressed_(std::move(pressed)), quick_(std::move(quick)), cancel_(cancel) {}
    bool Down(int binding) override { return down_.count(binding) || pressed_.count(binding); }
    bool Pressed(int binding) override { return pressed_.count(binding) != 0; }
    bool CancelPressed() override { return cancel_; }
    bool QuickPressed(int slot) override { return quick_.count(slot) != 0; }

private:
    std::set<int> down_, pressed_, quick_;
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
    void Tick(std::set<int> down, std::set<int> pressed, bool cancel = false, std::set<int> quick = {}) {
        TickKeys keys(std::move(down), std::move(pressed), cancel, std::move(quick));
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

namespace command_keys_test {

constexpr char kKeyRecorder[] =
    "CALLS = '' "
    "function OnTryOpenWnd(kind, id) CALLS = CALLS .. 'F' .. id .. ' ' end "
    "function ChangeQuickPage(d) CALLS = CALLS .. 'Q' .. d .. ' ' end "
    "function SetTell(name) CALLS = CALLS .. 'T:' .. name .. ' ' end "
    "function CreateEquipWnd() CALLS = CALLS .. 'E ' end "
    "function SwitchWeaponSet() CALLS = CALLS .. 'W ' end "
    "function UpdateCharInfoWnd() CALLS = CALLS .. 'U ' end "
    "function CreateSystemWnd() CALLS = CALLS .. 'S ' end "
    "function ShowHideCommand(v) CALLS = CALLS .. 'C' .. v .. ' ' end "
    "function OnOpenOrCloseRobot(v) CALLS = CALLS .. 'R' .. tostring(v) .. ' ' end "
    "function ShowDeadOptionWindow(v) CALLS = CALLS .. 'D' .. v .. ' ' end";

std::string TakeCalls() { return stage_test::TakeLuaText("CALLS"); }

}  // namespace command_keys_test

// The rows of the command-key table: M (Alt) and S (Ctrl) columns, S only without M except in
// the rows that test S first, the rows that act without either, and the rows' own actions.
TEST_F(CommandKeys, TheTableOpensFeaturesAndRunsTheRowsActions) {
    ASSERT_TRUE(GetLuaObj()->RunBuffer(kKeyRecorder, sizeof kKeyRecorder - 1, "keys"));
    CSpriteManager sprites;
    h_.stage().spriteManager_ = &sprites;
    CSprite* own = sprites.CreateBareObject(0x80000102, 0, 0, 0, 0, 0);
    ASSERT_NE(own, nullptr);
    sprites.mainPlayer = own->handle;
    stage_test::RequestCapture requests;
    constexpr int kRightCtrl = 2;
    struct Case {
        const char* what;
        std::set<int> down;
        int key;
        const char* calls;
    };
    const Case cases[] = {
        {"Alt+8", {kLeftAlt}, 8, "F117 "},
        {"Ctrl+8", {kRightCtrl}, 8, "F28201 "},
        {"Alt+Ctrl+8: S only without M", {kLeftAlt, kLeftCtrl}, 8, "F117 "},
        {"8 alone", {}, 8, ""},
        {"Alt+Ctrl+21: S first", {kLeftAlt, kLeftCtrl}, 21, "F28318 "},
        {"Alt+21 opens the closed robot", {kLeftAlt}, 21, "Rtrue "},
        {"Ctrl+12", {kLeftCtrl}, 12, "F122 "},
        {"Alt+12: no M column", {kLeftAlt}, 12, ""},
        {"23 alone turns the quick page back", {}, 23, "Q-1 "},
        {"Alt+24", {kLeftAlt}, 24, "Q1 "},
        {"Alt+15", {kLeftAlt}, 15, "E "},
        {"Ctrl+15", {kLeftCtrl}, 15, "F16199 "},
        {"Alt+0", {kLeftAlt}, 0, "W "},
        {"Alt+19 switches the character information", {kLeftAlt}, 19, "U "},
        {"Alt+20 switches the skill experience", {kLeftAlt}, 20, "U "},
        {"Alt+33 without a whisper partner", {kLeftAlt}, 33, ""},
    };
    for (const Case& c : cases) {
        Tick(c.down, {c.key});
        EXPECT_EQ(TakeCalls(), c.calls) << c.what;
    }
    EXPECT_TRUE(GetLua().GetGlobalBool("SWITCH_CHARINFO"));
    EXPECT_TRUE(GetLua().GetGlobalBool("SWITCH_SKILLEXP"));
    Tick({kLeftAlt}, {19});
    EXPECT_FALSE(GetLua().GetGlobalBool("SWITCH_CHARINFO")) << "toggled back";
    TakeCalls();

    h_.stage().lastWhisperPartner = "Wren";
    Tick({kLeftAlt}, {33});
    EXPECT_EQ(TakeCalls(), "T:Wren ");
    // Two pressed bindings: only the first row of the table acts.
    Tick({kLeftAlt}, {8, 9});
    EXPECT_EQ(TakeCalls(), "F117 ");

    // Alt+22 arms the trade cursor; Alt+25 switches the party HP bars.
    Tick({kLeftAlt}, {22});
    EXPECT_EQ(h_.stage().cursorMode, 9);
    Tick({kLeftAlt}, {25});
    EXPECT_TRUE(h_.stage().Party().HpBarsOption());

    // 7 sits down while waiting and stands up while sitting (net commands 4 and 5), with or
    // without modifiers; another action sends nothing.
    const std::pair<const char*, int> sitCases[] = {{"Wait", 4}, {"sit", 5}, {"walk", -1}};
    for (const auto& [action, command] : sitCases) {
        std::snprintf(own->actionName, sizeof own->actionName, "%s", action);
        requests.clear();
        Tick({}, {7});
        if (command < 0) {
            EXPECT_TRUE(requests.frames().empty()) << action;
        } else {
            ASSERT_EQ(requests.frames().size(), 1u) << action;
            EXPECT_EQ(requests.frames()[0].at(2), 22) << "net command request";
            EXPECT_EQ(requests.frames()[0].at(4), command) << action;
        }
    }
    h_.stage().spriteManager_ = nullptr;
    sprites.DeleteAll();
}

// The cancel key with nothing of the map to close: from the keyboard, the system window when no
// window closed; from a window, the command bar; while gathering, the stand-up command.
TEST_F(CommandKeys, TheCancelKeyWithoutTheMapClosesTheTopWindowOrOpensTheSystemWindow) {
    ASSERT_TRUE(GetLuaObj()->RunBuffer(kKeyRecorder, sizeof kKeyRecorder - 1, "keys"));
    stage_test::RecordingSeams seams;
    stage_test::RequestCapture requests;
    h_.stage().OnCancelKey(false);
    EXPECT_EQ(TakeCalls(), "S ") << "nothing closed: the system window";
    h_.stage().OnCancelKey(true);
    EXPECT_EQ(TakeCalls(), "C1 ") << "from a window: the command bar";
    stage_test::SeamAnswers()["CloseTopWindow"] = 1;
    h_.stage().OnCancelKey(false);
    h_.stage().OnCancelKey(true);
    EXPECT_EQ(TakeCalls(), "") << "a window was closed";
    size_t closes = 0;
    for (const stage_test::SeamCall& c : stage_test::SeamCalls()) closes += c.name == "CloseTopWindow";
    EXPECT_EQ(closes, 4u);

    // A shown gathering window: the key stands the character up instead.
    CWndBase* gathering = h_.wnd.CreateWnd(9300, 0, 0, nullptr);
    ASSERT_NE(gathering, nullptr);
    GetLua().SetGlobalInt("WND_GATHERING", int(gathering->handle));
    requests.clear();
    h_.stage().OnCancelKey(false);
    ASSERT_EQ(requests.frames().size(), 1u);
    EXPECT_EQ(requests.frames()[0].at(4), 5);
    // With the large map open (its button's function), the key only closes the map.
    GetLua().CallFunction("OnCommandMap");
    ASSERT_TRUE(MapShown());
    requests.clear();
    h_.stage().OnCancelKey(false);
    EXPECT_FALSE(MapShown());
    EXPECT_TRUE(requests.frames().empty());
}

// Every binding of the command keys and the cancel key, with every modifier, over the demo's whole
// window list and its scripts: no call names a function the demo does not define.
// Alt with binding 27 steps the pet's behaviour 0, 1, 2 in turn: request 62 and the global.
TEST_F(CommandKeys, AltWithThePetKeySendsThePetsNextBehaviour) {
    stage_test::RequestCapture capture;
    GetLua().SetGlobalInt("PET_CURRENT_AI", 1);
    for (int expected : {2, 0, 1}) {
        capture.clear();
        Tick({kLeftAlt}, {27});
        ASSERT_EQ(capture.frames().size(), 1u);
        const std::vector<uint8_t> want = {3, 0, 62, 0, uint8_t(expected)};
        EXPECT_EQ(capture.frames()[0], want);
        EXPECT_EQ(GetLua().GetGlobalInt("PET_CURRENT_AI"), expected);
    }
    capture.clear();
    Tick({}, {27});
    EXPECT_TRUE(capture.frames().empty()) << "without Alt or Ctrl nothing is sent";
}

// The game window with its debug setting.
class DebugHost : public UiHost {
public:
    bool DebugEnabled() const override { return debug; }
    bool debug = false;
};

// The quick-slot keys: F1 to F12 use the quick command of their slot on the current page (with
// or without Alt; a command entry sends the generic command 1 with its value), the number keys 1 to 4 send the quick emotes with Alt only, and F10 reloads
// the window scripts only while debugging.
TEST_F(CommandKeys, QuickSlotBindingsWithAndWithoutAlt) {
    CSpriteManager sprites;
    h_.stage().spriteManager_ = &sprites;
    CSprite* own = sprites.CreateBareObject(0x80000102, 0, 0, 0, 0, 0);
    ASSERT_NE(own, nullptr);
    sprites.mainPlayer = own->handle;
    GetLua().SetGlobalInt("QUICK_COMMAND_PAGE", 2);
    for (int slot = 0; slot < 12; ++slot) ASSERT_TRUE(h_.stage().SetQuickCommand(2, slot, 3, 100 + slot, false));
    ASSERT_TRUE(h_.stage().SetQuickCommand(0, 0, 3, 99, false)) << "another page, never used here";
    h_.stage().quickEmotes = {41, 42, 43, 0};
    stage_test::RequestCapture requests;
    // Each slot's request: the net command and its value, "" for none.
    auto sent = [&] {
        std::string out;
        for (const auto& f : requests.frames())
            out += std::to_string(f.at(2)) + ":" + std::to_string(f.at(4)) + "," + std::to_string(f.at(5)) + " ";
        requests.clear();
        return out;
    };
    for (const bool alt : {false, true}) {
        for (int slot = 0; slot < 16; ++slot) {
            SCOPED_TRACE(testing::Message() << "slot " << slot << (alt ? " with Alt" : ""));
            Tick(alt ? std::set<int>{kLeftAlt} : std::set<int>{}, {}, false, {slot});
            std::string expected;
            if (slot < 12) expected = "22:1," + std::to_string(100 + slot) + " ";
            else if (alt && slot < 15) expected = "22:1," + std::to_string(41 + slot - 12) + " ";
            EXPECT_EQ(sent(), expected);
        }
    }
    // Slot 9 reloads the window scripts (a new Lua state) only with the debug setting.
    DebugHost shell;
    UiHost* previous = GetUiHost();
    SetUiHost(&shell);
    GetLua().SetGlobalInt("KEPT", 5);
    Tick({}, {}, false, {9});
    EXPECT_EQ(GetLua().GetGlobalInt("KEPT"), 5) << "no reload without the debug setting";
    shell.debug = true;
    Tick({}, {}, false, {8});
    EXPECT_EQ(GetLua().GetGlobalInt("KEPT"), 5) << "only slot 9 reloads";
    Tick({}, {}, false, {9});
    EXPECT_EQ(GetLua().GetGlobalInt("KEPT"), 0) << "reloaded";
    SetUiHost(previous);
    h_.stage().spriteManager_ = nullptr;
    sprites.DeleteAll();
}

// While debugging, binding 6 held over a character with state bit 31 asks for the object-id
// plates every tick (objects that come into view get theirs) and its release removes them once.
TEST_F(CommandKeys, TheDebugBindingShowsTheObjectIdPlatesWhileHeld) {
    constexpr int kObjectIdKey = 6;
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    h_.stage().spriteManager_ = &sprites;
    CCharObject* own = sprites.CreateBareObject(0x80000102, 0, 320 << 16, 320 << 16, 0, 0)->AsCharObject();
    ASSERT_NE(own, nullptr);
    sprites.mainPlayer = own->handle;
    DebugHost shell;
    UiHost* previous = GetUiHost();
    SetUiHost(&shell);
    struct Step {
        const char* what;
        bool debug, bit31, held;
        const char* calls;
    } steps[] = {
        {"held", true, true, true, "true "},
        {"still held", true, true, true, "true "},
        {"released", true, true, false, "false "},
        {"not held", true, true, false, ""},
        {"without state bit 31", true, false, true, ""},
        {"without the debug setting", false, true, true, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        shell.debug = s.debug;
        own->stateWord1 = s.bit31 ? 0x80000000u : 0;
        stage_test::SeamCalls().clear();
        Tick(s.held ? std::set<int>{kObjectIdKey} : std::set<int>{}, {});
        std::string calls;
        for (const stage_test::SeamCall& c : stage_test::SeamCallsOf("ShowObjectIdPlates")) calls += c.args.at(0) + " ";
        EXPECT_EQ(calls, s.calls);
    }
    SetUiHost(previous);
    h_.stage().spriteManager_ = nullptr;
    sprites.DeleteAll();
}

// Binding 6 held is the pet-detail mode, set every tick whatever else the keys did: a change asks
// the list under the mouse again, an unchanged mode does not.
TEST_F(CommandKeys, ThePetDetailModeFollowsBindingSixEveryTick) {
    constexpr int kPetDetailKey = 6, kTargetKey = 2;
    stage_test::RecordingSeams seams;
    struct Step {
        const char* what;
        std::set<int> down, pressed, quick;
        int mode;
        size_t refreshes;
    } const steps[] = {
        {"held", {kPetDetailKey}, {}, {}, 1, 1},
        {"still held", {kPetDetailKey}, {}, {}, 1, 0},
        {"still held while a quick slot acts", {kPetDetailKey}, {}, {0}, 1, 0},
        {"released while a quick slot acts", {}, {}, {0}, 0, 1},
        {"not held", {}, {}, {}, 0, 0},
        {"held while the target key acts", {kPetDetailKey}, {kTargetKey}, {}, 1, 1},
        {"released with Alt and the map key", {kLeftAlt}, {kMapKey}, {}, 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        stage_test::SeamCalls().clear();
        Tick(s.down, s.pressed, false, s.quick);
        EXPECT_EQ(h_.stage().petDetailMode, s.mode);
        EXPECT_EQ(stage_test::SeamCallsOf("RefreshListUnderMouse").size(), s.refreshes);
    }
}

// Binding 5 pressed turns the tooltip comparison over once a press, whatever else the keys did;
// held without a new press, or another key, does nothing.
TEST_F(CommandKeys, TheCompareKeyTogglesTheTooltipComparisonOncePerPress) {
    constexpr int kCompareKey = 5, kTargetKey = 2;
    stage_test::RecordingSeams seams;
    struct Step {
        const char* what;
        std::set<int> down, pressed, quick;
        size_t toggles;
    } const steps[] = {
        {"pressed", {kCompareKey}, {kCompareKey}, {}, 1},
        {"still held", {kCompareKey}, {}, {}, 0},
        {"pressed again while a quick slot acts", {kCompareKey}, {kCompareKey}, {0}, 1},
        {"pressed with the target key", {kCompareKey}, {kCompareKey, kTargetKey}, {}, 1},
        {"pressed with Alt and the map key", {kCompareKey, kLeftAlt}, {kCompareKey, kMapKey}, {}, 1},
        {"the pet-detail key instead", {6}, {6}, {}, 0},
        {"nothing", {}, {}, {}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        stage_test::SeamCalls().clear();
        Tick(s.down, s.pressed, false, s.quick);
        EXPECT_EQ(stage_test::SeamCallsOf("ToggleTooltipCompare").size(), s.toggles);
    }
}

TEST_F(CommandKeys, HoldingTheInfoKeyTogglesTheCharacterInformationOnce) {
    EXPECT_FALSE(GetLua().GetGlobalBool("ShowCharInfo"));
    Tick({kRightAlt}, {kRightAlt});
    EXPECT_TRUE(GetLua().GetGlobalBool("ShowCharInfo"));
    for (int tick = 0; tick < 3; ++tick) Tick({kRightAlt}, {});
    EXPECT_TRUE(GetLua().GetGlobalBool("ShowCharInfo")) << "held, not pressed again";
    Tick({kRightAlt}, {kRightAlt});
    EXPECT_FALSE(GetLua().GetGlobalBool("ShowCharInfo"));
}

// Ctrl with the right Ctrl steps through the enemies around the own character, nearest first and
// round again; the right Ctrl alone attacks the stepped target.
TEST_F(CommandKeys, TargetSteppingGoesThroughTheEnemiesNearby) {
    constexpr int kRightCtrl = 2;
    CSpriteManager sprites;
    h_.stage().spriteManager_ = &sprites;
    h_.stage().stage = std::make_unique<CStage>();
    h_.stage().stage->CreateEmpty(64 * 32, 64 * 32);
    CCharObject* own = sprites.CreateBareObject(0x80000102, 0, (10 * 32) << 16, (10 * 32) << 16, 0, 0)->AsCharObject();
    ASSERT_NE(own, nullptr);
    own->pairA = 1;
    sprites.mainPlayer = own->handle;
    auto enemyAt = [&](int cellX, uint32_t id, bool enemy) {
        CCharObject* c = sprites.CreateBareObject(0x80000202, 0, (cellX * 32) << 16, (10 * 32) << 16, 0, 0)->AsCharObject();
        c->pairA = enemy ? 2 : 0;
        c->SetServerId(int32_t(id));
        sprites.RegisterServerId(id, c->handle);
        return c->handle;
    };
    const ObjectHandle farther = enemyAt(14, 1, true);
    enemyAt(11, 2, false);  // a friendly NPC between them
    const ObjectHandle nearest = enemyAt(12, 3, true);
    enemyAt(40, 4, true);  // out of reach
    for (ObjectHandle expected : {nearest, farther, nearest}) {
        Tick({kLeftCtrl}, {kRightCtrl});
        EXPECT_EQ(h_.stage().steppedTarget, expected);
    }
    Tick({}, {kRightCtrl});
    EXPECT_EQ(own->targetHandle, nearest) << "the attack goes to the stepped target";
    h_.stage().stage.reset();
    h_.stage().spriteManager_ = nullptr;
    sprites.DeleteAll();
}

// A dead character's cancel key offers the revival choices (with its waiting bit) instead of
// closing windows, unless the map is the one its death keeps.
TEST_F(CommandKeys, TheCancelKeyOfADeadCharacterOffersRevival) {
    ASSERT_TRUE(GetLuaObj()->RunBuffer(kKeyRecorder, sizeof kKeyRecorder - 1, "keys"));
    CSpriteManager sprites;
    h_.stage().spriteManager_ = &sprites;
    h_.stage().stage = std::make_unique<CStage>();
    h_.stage().stage->CreateEmpty(10 * 32, 10 * 32, 12);
    CCharObject* own = sprites.CreateBareObject(0x80000102, 0, 0, 0, 0, 0)->AsCharObject();
    ASSERT_NE(own, nullptr);
    sprites.mainPlayer = own->handle;
    GetLua().CallFunction("OnCommandMap");
    ASSERT_TRUE(MapShown());
    own->specialPose = 7;
    own->stateWord1 = 0x8000000;
    h_.stage().OnCancelKey(false);
    EXPECT_EQ(TakeCalls(), "D1 ");
    EXPECT_TRUE(MapShown()) << "the dead character's key leaves the map";
    own->stateWord1 = 0;
    h_.stage().OnCancelKey(true);
    EXPECT_EQ(TakeCalls(), "D0 ");
    own->specialPose = 0;
    h_.stage().OnCancelKey(false);
    EXPECT_FALSE(MapShown()) << "alive again: the key closes the map";
    EXPECT_EQ(TakeCalls(), "");
    h_.stage().stage.reset();
    h_.stage().spriteManager_ = nullptr;
    sprites.DeleteAll();
}

TEST(DemoCommandKeys, EveryBindingCallsAFunctionTheDemoDefines) {
    const std::string demo = ts::SourceDir() + "/content/demo";
    ts::TempDir dir;
    ts::ScopedChdir cd(dir.path());
    std::filesystem::copy(demo + "/setting", dir / "setting", std::filesystem::copy_options::recursive);
    std::filesystem::copy(demo + "/script", dir / "script", std::filesystem::copy_options::recursive);
    stage_test::StageHarness h;
    ASSERT_TRUE(InitWindowLua(&h.wnd));
    GetLua().reportErrors = true;
    // The window files of the define file's window list, as the client loads them.
    const std::string system = ts::ReadFile(dir / "setting/system_global.xml");
    int files = 0;
    for (size_t at = system.find("<load>setting\\window_"); at != std::string::npos;
         at = system.find("<load>setting\\window_", at + 1)) {
        const size_t end = system.find("</load>", at);
        const std::string file = system.substr(at + 6, end - at - 6);
        ASSERT_TRUE(h.wnd.LoadWindowResource(file.c_str(), true)) << file;
        ++files;
    }
    ASSERT_GT(files, 0);
    CSpriteManager sprites;
    h.stage().spriteManager_ = &sprites;
    CSprite* own = sprites.CreateBareObject(0x80000102, 0, 0, 0, 0, 0);
    ASSERT_NE(own, nullptr);
    sprites.mainPlayer = own->handle;
    h.stage().lastWhisperPartner = "Wren";
    // The "game" library comes with the window logic, above the stage: here every row the
    // windows' scripts call answers nothing.
    const std::string stubs = "game = setmetatable({}, {__index = function() return function() end end})";
    std::string stubError;
    ASSERT_TRUE(GetLuaObj()->RunBuffer(stubs.data(), stubs.size(), "game rows", &stubError)) << stubError;
    testing::internal::CaptureStderr();
    GetLua().CallFunction("CreateMainWnd");
    const std::set<int> modifiers[] = {{}, {kLeftAlt}, {kRightAlt}, {kLeftCtrl}, {kLeftAlt, kLeftCtrl}};
    for (int pass = 0; pass < 2; ++pass) {  // the second pass with the large map open
        for (const std::set<int>& down : modifiers)
            for (int binding = 0; binding < 40; ++binding) {
                TickKeys keys(down, {binding});
                h.stage().RunCommandKeys(keys, true);
            }
        for (bool fromWindow : {false, true}) h.stage().OnCancelKey(fromWindow);
        GetLua().CallFunction("OnCommandMap");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("error calling function"), std::string::npos) << err;
    h.wnd.DestroyAllWindows();
    h.stage().spriteManager_ = nullptr;
    sprites.DeleteAll();
    DestroyWindowLua();
}

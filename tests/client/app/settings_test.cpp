// The settings file: the [SYSTEM] keys, the window size against a mode list of the test's own,
// the game area, the options as Lua globals and the whole file written back (checked with
// Python's configparser), a save that fails part way, and the start-up line of the running
// program.
#include <gtest/gtest.h>

#include <lua.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "client/app/settings/settings_file.h"
#include "client/app/settings/shell_settings.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "platform/video/dxvideo.h"
#include "platform/video/video_layout.h"
#include "tests/client/app/app_test_support.h"

// Checks how the settings file is read, applied and written back. SettingsTest works in a
// temporary folder with a bare CGameWnd, whose constructor already reads the [SYSTEM] keys, so the
// file must be in place before the object is made. SaveTest starts the whole demo client on a
// given settings text, changes fields or Lua globals, saves and examines the new file. The readers
// also change process-wide state, which both fixtures reset around each test. The last test runs
// the real executable and reads its output.
extern char** environ;

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Clears what the readers change outside the game window.
void ResetSettingGlobals() {
    // These values live outside CGameWnd and survive it, so a mode list or frame limit left behind
    // by one test would change the results of the next.
    SetMaxFrameSize(0, 0);
    SetDisplayModeProbe(nullptr);
    SetQuickKeyLock(false);
    SetActboardHideDate(0);
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSettingGlobals(); }
    void TearDown() override {
        // The Lua object is global too and is still there after the test body's CGameWnd has gone.
        DestroyWindowLua();
        ResetSettingGlobals();
    }
    void Ini(const std::string& text) { WriteFile(dir_ / "veyrun.ini", text); }

    // cd_ takes its path from dir_, hence this order. It makes relative names such as veyrun.ini
    // and system.xml resolve inside the test's own folder.
    TempDir dir_;
    testing_support::ScopedChdir cd_{dir_.path()};
};

// ---- [SYSTEM] ----

TEST_F(SettingsTest, SystemKeysAndDefaults) {
    struct Expect {
        int kind, arg0, arg1, switchScreen, sound, loop, debug;
        const char* capture;
        int convert, cpuDelay;
        const char* systemFile;
    };
    // Values are normalised while reading: ConvertChinese = 7 and CPUDelay = 9 are stored as 1,
    // and Capture keeps three characters, so pngx becomes png. A Jump under [OPTION] is not seen,
    // which leaves the same defaults as having no file.
    const struct {
        const char* text;  // null: no file
        Expect e;
    } cases[] = {
        {nullptr, {5, 0, 0, 1, 2, 1, 0, "jpg", 0, 1, "setting\\system_global.xml"}},
        {"[SYSTEM]\nJump = 8\nSwitchScreen = 0\nSound = 1\nLoop = 3\nDebug = 0\nCapture = pngx\n"
         "ConvertChinese = 7\nCPUDelay = 0\nSystemFile = setting\\other.xml\n",
         {8, 0, 0, 0, 1, 3, 0, "png", 1, 0, "setting\\other.xml"}},
        {"[SYSTEM]\nJump = 1, 3 2\nCPUDelay = 9\n", {1, 3, 2, 1, 2, 1, 0, "jpg", 0, 1, "setting\\system_global.xml"}},
        {"[SYSTEM]\nJump = 1\t3\t2\n", {1, 3, 2, 1, 2, 1, 0, "jpg", 0, 1, "setting\\system_global.xml"}},
        // Debug forces the switch-screen permission on; any non-zero flag is stored as 1.
        {"[SYSTEM]\nDebug = 5\nSwitchScreen = 0\n", {5, 0, 0, 1, 2, 1, 1, "jpg", 0, 1, "setting\\system_global.xml"}},
        {"[OPTION]\nJump = 8\n", {5, 0, 0, 1, 2, 1, 0, "jpg", 0, 1, "setting\\system_global.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no file");
        std::filesystem::remove(dir_ / "veyrun.ini");
        if (c.text) Ini(c.text);
        // The constructor reads the file; no load call is needed before the checks.
        CGameWnd wnd;
        EXPECT_EQ(wnd.startProcKind_, c.e.kind);
        EXPECT_EQ(wnd.startArgs_[0], c.e.arg0);
        EXPECT_EQ(wnd.startArgs_[1], c.e.arg1);
        EXPECT_EQ(wnd.switchScreen_, c.e.switchScreen);
        EXPECT_EQ(wnd.fullScreenSwitchAllowed_, c.e.switchScreen != 0);
        EXPECT_EQ(wnd.soundMode_, c.e.sound);
        EXPECT_EQ(wnd.loopCount_, c.e.loop);
        EXPECT_EQ(wnd.debug_, c.e.debug);
        EXPECT_STREQ(wnd.captureType_, c.e.capture);
        EXPECT_EQ(wnd.convertChinese_, c.e.convert);
        EXPECT_EQ(wnd.cpuDelay_, c.e.cpuDelay);
        EXPECT_STREQ(wnd.systemFile_, c.e.systemFile);
    }
}

TEST(JumpTextTest, ReadsUpToThreeNumbers) {
    // A run of separators counts as one, so "1,,3" gives kind 1 and first argument 3. A word that
    // is no number still takes its place: "2 x 4" leaves a0 at 0 and puts 4 into a1. A fourth
    // number is dropped. Empty text, or a number too large for an int, leaves kind at its preset
    // 5.
    const struct {
        const char* text;
        int kind, a0, a1;
    } cases[] = {
        {"8", 8, 0, 0}, {"1, 3 2", 1, 3, 2}, {"1\t3\t2", 1, 3, 2}, {"1,,3", 1, 3, 0},
        {"2 x 4", 2, 0, 4}, {"", 5, 0, 0}, {"1 2 3 4", 1, 2, 3}, {"99999999999", 5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int kind = 5, args[2] = {0, 0};
        ParseJumpText(c.text, &kind, args);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(args[0], c.a0);
        EXPECT_EQ(args[1], c.a1);
    }
}

// ---- Window size ----

std::set<std::pair<int, int>> g_modes;
// The full-screen argument is ignored, so a size is offered either in both modes or in neither.
bool FakeModes(int w, int h, bool) { return g_modes.count({w, h}) != 0; }

TEST_F(SettingsTest, WindowSizeAgainstTheModeList) {
    // A file without size keys counts as a first launch. One key is enough to end that: width 1280
    // alone is looked up as 1280x0 and rejected, although 1280x720 is offered. The 800x600
    // fallback is not checked against the list, as the row that offers only 1920x1080 shows.
    const struct {
        const char* text;  // null: no file (first launch)
        std::set<std::pair<int, int>> modes;
        int w, h;
        const char* out;
    } cases[] = {
        {"[OPTION]\nGameWndSizeWidth = 1366\nGameWndSizeHeight = 768\n", {{1366, 768}, {1920, 1080}}, 1366, 768, ""},
        {"[OPTION]\nGameWndSizeWidth = 1366\nGameWndSizeHeight = 768\n", {{1920, 1080}}, 800, 600,
         "[Resolution] INI contains unsupported resolution 1366x768, fallback to 800x600\n"},
        {"[OPTION]\nGameWndSizeWidth = 1280\n", {{1280, 720}, {800, 600}}, 800, 600,
         "[Resolution] INI contains unsupported resolution 1280x0, fallback to 800x600\n"},
        {nullptr, {{1280, 720}, {1600, 900}, {1024, 768}}, 1600, 900,
         "[Resolution] First launch: selected best supported resolution 1600x900\n"},
        {"[SYSTEM]\nDebug = 0\n", {{1024, 768}}, 800, 600,
         "[Resolution] First launch: no supported resolution found, fallback to 800x600\n"},
        {"[OPTION]\nGameWndSizeWidth = 800\nGameWndSizeHeight = 600\nMaxRenderWidth = 0\nMaxRenderHeight = 720\n",
         {{800, 600}}, 800, 600, "[Resolution] INI contains invalid max render size 0x720, ignored\n"},
        {"[OPTION]\nGameWndSizeWidth = 800\nGameWndSizeHeight = 600\nMaxRenderWidth = 1280\nMaxRenderHeight = 720\n",
         {{800, 600}}, 800, 600, "[Resolution] Max render size set to 1280x720\n"},
        {"[OPTION]\nGameWndSizeWidth = 800\nGameWndSizeHeight = 600\nMaxRenderWidth = 0\nMaxRenderHeight = 0\n",
         {{800, 600}}, 800, 600, "[Resolution] Max render size set to 0x0\n"},
        {"[OPTION]\nGameWndSizeWidth = 800\nGameWndSizeHeight = 600\nMaxRenderWidth = 1280\n", {{800, 600}}, 800, 600, ""},
    };
    SetDisplayModeProbe(FakeModes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no file");
        std::filesystem::remove(dir_ / "veyrun.ini");
        if (c.text) Ini(c.text);
        // 640 x 480 marks an untouched limit. A valid pair overwrites it, 0x0 included. A pair
        // with one zero is reported and ignored, and a single key is ignored silently.
        SetMaxFrameSize(640, 480);
        g_modes = c.modes;
        CGameWnd wnd;
        int w = 0, h = 0;
        testing::internal::CaptureStdout();
        wnd.LoadWindowSize(&w, &h);
        // The whole output is compared, so an unexpected extra message fails the row as well.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // The expected limit is derived from the row: 1280 or 0 where the message says it was set,
        // otherwise the 640 from above. In those rows "= 1280" can only match MaxRenderWidth,
        // because the window is 800 wide. The row with null text has no such message, so its text
        // is not touched here.
        const bool set = std::string(c.out).find("Max render size set") != std::string::npos;
        EXPECT_EQ(GetMaxFrameWidth(), set ? (std::string(c.text).find("= 1280") != std::string::npos ? 1280 : 0) : 640);
    }
}

// The video layer's rule over a stubbed display: a 1280 x 800 X desktop listing only its own size.
const DisplayOffer kXDesktop{{{1280, 800}}, {1280, 800}};
// Unlike FakeModes this passes the full-screen flag on, so LoadWindowSize must have read that flag
// before it asks about a size.
bool XDesktop(int w, int h, bool fullScreen) { return IsSizeOffered(kXDesktop, {w, h}, fullScreen); }

TEST_F(SettingsTest, WindowSizeInAWindowAndInFullScreenOnADesktopThatListsItsOwnSize) {
    // In a window 1280x720 is accepted because it fits the desktop; in full screen only the listed
    // 1280x800 is. A width of 1366 exceeds the desktop and fails even in a window. A first launch
    // in full screen finds nothing although 1280x800 is offered, so the automatic choice does not
    // consider that size.
    const struct {
        const char* text;  // null: no file (first launch)
        int w, h;
        const char* out;
    } cases[] = {
        {"[OPTION]\nGameWndSizeWidth = 1280\nGameWndSizeHeight = 720\n", 1280, 720, ""},
        {"[OPTION]\nGameWndSizeWidth = 1280\nGameWndSizeHeight = 720\nGameWndFullScreen = 1\n", 800, 600,
         "[Resolution] INI contains unsupported resolution 1280x720, fallback to 800x600\n"},
        {"[OPTION]\nGameWndSizeWidth = 1280\nGameWndSizeHeight = 800\nGameWndFullScreen = 1\n", 1280, 800, ""},
        {"[OPTION]\nGameWndSizeWidth = 1366\nGameWndSizeHeight = 768\n", 800, 600,
         "[Resolution] INI contains unsupported resolution 1366x768, fallback to 800x600\n"},
        {nullptr, 1280, 720, "[Resolution] First launch: selected best supported resolution 1280x720\n"},
        {"[OPTION]\nGameWndFullScreen = 1\n", 800, 600,
         "[Resolution] First launch: no supported resolution found, fallback to 800x600\n"},
    };
    SetDisplayModeProbe(XDesktop);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no file");
        std::filesystem::remove(dir_ / "veyrun.ini");
        if (c.text) Ini(c.text);
        CGameWnd wnd;
        int w = 0, h = 0;
        testing::internal::CaptureStdout();
        wnd.LoadWindowSize(&w, &h);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(SettingsTest, FullScreenFlagIsReadWithTheSize) {
    Ini("[OPTION]\nGameWndFullScreen = 4\n");
    SetDisplayModeProbe(FakeModes);
    g_modes = {{800, 600}};
    CGameWnd wnd;
    int w = 0, h = 0;
    testing::internal::CaptureStdout();
    wnd.LoadWindowSize(&w, &h);
    // The captured text is dropped: without size keys a first-launch message is printed, which
    // does not matter here.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(wnd.fullScreen_, 1);
}

// ---- Options as Lua globals ----

TEST_F(SettingsTest, OptionsBecomeLuaGlobalsAndApply) {
    Ini("[OPTION]\nEquipmentCompareEnabled = 0\nMusicVolume = 40\nCharSound = 2\nShowShadow = 0\n"
        "SetSysTheme = 3\nLockQuickKey = 9\nActboardHideDate = 20261214\nNoGame = 0\n[LOGIN]\nSET = 2\n");
    CGameWnd wnd;
    // The Lua object must exist before the options are loaded, since they are stored as its
    // globals.
    ASSERT_TRUE(InitWindowLua(nullptr));
    CLuaObj* lua = GetLuaObj();
    EXPECT_TRUE(wnd.LoadOptionSettings());
    EXPECT_EQ(wnd.equipmentCompare_, 0);
    // Two fields do not hold the file's number: shadowOff_ is the inverse of ShowShadow, so 0
    // gives 1, and theme_ is one more than SetSysTheme, so 3 gives 4.
    EXPECT_EQ(wnd.shadowOff_, 1);
    EXPECT_EQ(wnd.theme_, 4);
    EXPECT_TRUE(GetQuickKeyLock());
    EXPECT_EQ(GetActboardHideDate(), 20261214);
    EXPECT_EQ(wnd.savedServerIndex_, 2);
    EXPECT_TRUE(lua->IsGlobalOfType("MusicVolume", LUA_TNUMBER));
    EXPECT_EQ(lua->GetGlobalInt("MusicVolume"), 40);
    // On/off options become booleans because Lua treats the number 0 as true: NoGame = 0 passed on
    // as a number would read as switched on.
    EXPECT_TRUE(lua->IsGlobalOfType("CharSound", LUA_TBOOLEAN));
    EXPECT_TRUE(lua->GetGlobalBool("CharSound"));
    EXPECT_TRUE(lua->IsGlobalOfType("NoGame", LUA_TBOOLEAN));
    EXPECT_FALSE(lua->GetGlobalBool("NoGame"));
    EXPECT_FALSE(lua->IsGlobalOfType("EquipmentCompareEnabled", LUA_TNUMBER));
    EXPECT_FALSE(lua->IsGlobalOfType("SoundVolume", LUA_TNUMBER));  // not in the file
    // This key is not in the file either, yet its global is set, unlike that of SoundVolume.
    EXPECT_TRUE(lua->IsGlobalOfType("UseBigFont", LUA_TBOOLEAN));
    EXPECT_TRUE(lua->IsGlobalOfType("SYSTEM_SCREEN_WIDTH", LUA_TNUMBER));
    EXPECT_TRUE(lua->IsGlobalOfType("GameWndFullScreenTemp", LUA_TBOOLEAN));
}

TEST_F(SettingsTest, WithoutAFileOnlyTheSizeGlobalsAreSet) {
    CGameWnd wnd;
    ASSERT_TRUE(InitWindowLua(nullptr));
    wnd.LoadOptionSettings();
    // With no file at all even UseBigFont is left out, while the size globals still appear.
    EXPECT_FALSE(GetLuaObj()->IsGlobalOfType("UseBigFont", LUA_TBOOLEAN));
    EXPECT_TRUE(GetLuaObj()->IsGlobalOfType("GameWndSizeWidthTemp", LUA_TNUMBER));
    EXPECT_TRUE(wnd.optionFileValues_.empty());
}

// ---- The window lists ----

TEST_F(SettingsTest, WindowListsHaveNoLimitAndAListedFileStopsStartUp) {
    std::string xml = "<root><window>";
    for (int i = 0; i < 20; ++i) xml += "<load>wnd" + std::to_string(i) + ".xml</load>";
    xml += "</window><windowtext><load>text.xml</load></windowtext></root>";
    WriteFile(dir_ / "system.xml", xml);
    CGameWnd wnd;
    // None of the listed files exists, so loading stops at the first, wnd0.xml. Both lists are
    // complete all the same, so they are collected before the first window file is loaded.
    EXPECT_FALSE(wnd.LoadWindowLayout("system.xml"));
    EXPECT_EQ(wnd.windowFiles_.size(), 20u);
    EXPECT_EQ(wnd.windowTextFiles_, std::vector<std::string>{"text.xml"});
    EXPECT_NE(std::string(GetDxErrorText()).find("wnd0.xml"), std::string::npos);
    EXPECT_NE(std::string(GetDxErrorText()).find("Line=1179"), std::string::npos);
    EXPECT_FALSE(wnd.LoadWindowLayout("missing.xml"));
    EXPECT_NE(std::string(GetDxErrorText()).find("Line=1143"), std::string::npos);
    WriteFile(dir_ / "empty.xml", "<root/>");
    // A file with neither list is valid, and the object can load it after two failed attempts.
    EXPECT_TRUE(wnd.LoadWindowLayout("empty.xml"));
    ClearDxErrorText();
}

// ---- Save ----

// Every key the writer writes, in its order (the frame and window of the demo client: 1280 x 720).
const char kFullFile[] =
    "[OPTION]\r\nEquipmentCompareEnabled = 0\r\nMaxRenderWidth = 1280\r\nMaxRenderHeight = 720\r\n"
    "MusicVolume = 11\r\nSoundVolume = 12\r\nVoiceVolume = 13\r\nCharSound = 1\r\nMonsSound = 0\r\nEmotSound = 1\r\n"
    "GameWndSizeWidth = 1280\r\nGameWndSizeHeight = 720\r\nGameWndFullScreen = 0\r\n"
    "ScreenLeft = 32\r\nScreenTop = 16\r\nScreenWidth = 1216\r\nScreenHeight = 688\r\n"
    "ShowWndMix = 2\r\nShowWeather = 3\r\nShowShadow = 0\r\nShowShop = 4\r\nDollEffect = 5\r\nSkillEffect = 6\r\n"
    "ShowNoHeadEQ = 1\r\nShowEarthquake = 0\r\nSpeechBubbleEffect = 7\r\nShowObjMsg = 1\r\nShowCharExpMsg = 0\r\n"
    "ShowSkillExpMsg = 1\r\nNoShoutSP = 0\r\nShowCharInfo = 1\r\nShowCharImage = 8\r\nShowCharWords = 9\r\n"
    "NoEqCrown = 1\r\nNoTrade = 0\r\nNoFriend = 1\r\nNoGroup = 0\r\nNoGuild = 1\r\nNoGame = 0\r\nSetSysTheme = 2\r\n"
    "LockQuickKey = 1\r\nActboardHideDate = 20261215\r\n"
    "[SYSTEM]\r\nDebug = 1\r\nSwitchscreen = 1\r\nSound = 0\r\n"
    "Capture = png\r\nConvertChinese = 1\r\nCPUDelay = 0\r\n[LOGIN]\r\nSET = 3\r\n";

// The demo client started in this process over a copy whose settings file is the test's.
class SaveTest : public ::testing::Test {
protected:
    // The settings text must be in the folder before the client is made, because its CGameWnd
    // reads the file on construction. wnd_ is only borrowed from client_ and becomes invalid as
    // soon as client_ is reset or replaced.
    void Start(const std::string& settings) {
        ResetSettingGlobals();
        WriteFile(game_ / "veyrun.ini", settings);
        client_ = std::make_unique<app_test::InProcessClient>(game_.path());
        wnd_ = client_->wnd.get();
        testing::internal::CaptureStdout();
        const bool started = client_->Start();
        // The capture ends before the assertion; returning from a failed one earlier would leave
        // stdout captured.
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started) << GetDxErrorText();
    }
    void TearDown() override {
        // The client is destroyed first, so nothing it does while shutting down can alter the
        // globals after they have been reset.
        client_.reset();
        ResetSettingGlobals();
    }
    std::string Saved() {
        wnd_->SaveSettings();
        return ReadFile(game_ / "veyrun.ini");
    }

    app_test::DemoCopy game_;
    std::unique_ptr<app_test::InProcessClient> client_;
    CGameWnd* wnd_ = nullptr;
};

TEST_F(SaveTest, AFileOfEveryKeyRewritesByteIdentical) {
    // The in-process client runs without sound, so the file says so.
    Start(kFullFile);
    // A file that was neither read nor written would compare equal too, so this first shows that
    // its values reached the window.
    ASSERT_EQ(wnd_->screenRect_[0], 32);
    // Comparing bytes covers key order, spacing and CRLF endings. It can hold because the values
    // are already in stored form; CPUDelay = 9, for example, would come back as 1.
    EXPECT_EQ(Saved(), kFullFile);
}

TEST_F(SaveTest, EveryLuaGlobalIsWrittenBack) {
    Start(kFullFile);
    CLuaObj* lua = GetLuaObj();
    ASSERT_NE(lua, nullptr);
    const char* ints[] = {"MusicVolume", "SoundVolume", "VoiceVolume", "ShowWndMix", "ShowWeather", "ShowShadow",
                          "ShowShop", "DollEffect", "SkillEffect", "SpeechBubbleEffect", "ShowCharImage",
                          "ShowCharWords", "SetSysTheme"};
    const char* bools[] = {"CharSound", "MonsSound", "EmotSound", "GameWndFullScreen", "ShowNoHeadEQ",
                           "ShowEarthquake", "ShowObjMsg", "ShowCharExpMsg", "ShowSkillExpMsg", "NoShoutSP",
                           "ShowCharInfo", "NoEqCrown", "NoTrade", "NoFriend", "NoGroup", "NoGuild", "NoGame"};
    for (const char* name : ints) {
        SCOPED_TRACE(name);
        // 77 occurs nowhere in kFullFile, so a match cannot come from the old value. The CRLF on
        // both sides ties the match to one whole line.
        lua->SetGlobalInt(name, 77);
        EXPECT_NE(Saved().find(std::string("\r\n") + name + " = 77\r\n"), std::string::npos);
    }
    for (const char* name : bools) {
        SCOPED_TRACE(name);
        const bool was = lua->GetGlobalBool(name);
        // Flipping the loaded value guarantees a changed line whatever the file held: CharSound =
        // 1 must come back as 0.
        lua->SetGlobalBool(name, !was);
        EXPECT_NE(Saved().find(std::string("\r\n") + name + " = " + (was ? "0" : "1") + "\r\n"), std::string::npos);
    }
}

TEST_F(SaveTest, OnOffOptionsThatScriptsSetAsNumbersAreWrittenByTheirValue) {
    Start(kFullFile);
    CLuaObj* lua = GetLuaObj();
    ASSERT_NE(lua, nullptr);
    // Lua itself counts 0 as true, so the writer has to judge a number by its value: 0 is saved as
    // off and 5 as 1.
    lua->SetGlobalInt("ShowCharInfo", 0);  // the file says 1
    lua->SetGlobalInt("NoShoutSP", 5);     // the file says 0
    const std::string saved = Saved();
    EXPECT_NE(saved.find("\r\nShowCharInfo = 0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nNoShoutSP = 1\r\n"), std::string::npos) << saved;
}

TEST_F(SaveTest, MissingOrMistypedGlobalsKeepTheFilesValues) {
    Start(kFullFile);
    // The three globals are spoiled in different ways: nil removes one, a string replaces an
    // on/off value and a boolean replaces a number. Each time the file's value is kept instead of
    // a zero or a missing line. lua_setglobal pops what was pushed, so the stack stays level.
    lua_State* L = GetLuaObj()->state();
    lua_pushnil(L);
    lua_setglobal(L, "MusicVolume");
    lua_pushstring(L, "loud");
    lua_setglobal(L, "CharSound");
    lua_pushboolean(L, 1);
    lua_setglobal(L, "ShowWndMix");
    EXPECT_EQ(Saved(), kFullFile);
}

TEST_F(SaveTest, WithoutTheLuaObjectTheOptionBlockComesFromTheFile) {
    Start(kFullFile);
    // This takes away all option globals at once, where the test above spoils single ones.
    DestroyWindowLua();
    EXPECT_EQ(Saved(), kFullFile);
}

TEST_F(SaveTest, SoundOneSurvivesAndLoopAndJumpAreLost) {
    Start("[SYSTEM]\r\nLoop = 2\r\nJump = 8\r\n[OPTION]\r\nGameWndSizeWidth = 1280\r\nGameWndSizeHeight = 720\r\n");
    // Set after Start, because the in-process client runs without sound.
    wnd_->soundMode_ = 1;
    const std::string text = Saved();
    EXPECT_NE(text.find("\r\nSound = 1\r\n"), std::string::npos);
    // Both keys are read at start-up but have no line in the writer, so a save drops them.
    EXPECT_EQ(text.find("Loop"), std::string::npos);
    EXPECT_EQ(text.find("Jump"), std::string::npos);
    // No option of the file, no line; the game area is the whole frame: no rectangle lines.
    EXPECT_EQ(text.find("MusicVolume"), std::string::npos);
    EXPECT_EQ(text.find("ScreenLeft"), std::string::npos);
    // An absent Sound key reads as 2, so leaving the line out loses nothing. The pattern would
    // also match "CharSound =", but this file has no such option.
    wnd_->soundMode_ = 2;
    EXPECT_EQ(Saved().find("Sound ="), std::string::npos);
}

TEST_F(SaveTest, DebugWithSwitchScreenOffSavesSwitchScreenOn) {
    Start("[SYSTEM]\r\nDebug = 1\r\nSwitchScreen = 0\r\n");
    // Debug turns the permission on while reading, and the save writes the resulting field, so the
    // file's 0 is replaced by 1.
    EXPECT_EQ(wnd_->switchScreen_, 1);
    EXPECT_NE(Saved().find("\r\nSwitchscreen = 1\r\n"), std::string::npos);
}

TEST_F(SaveTest, EquipmentCompareSavesOnlyOnAChange) {
    Start(kFullFile);
    // With the file gone, its reappearance proves that a save took place. kFullFile holds 0, so
    // false is no change and true is one.
    std::filesystem::remove(game_ / "veyrun.ini");
    wnd_->SetEquipmentCompare(false);  // unchanged: nothing written
    EXPECT_FALSE(std::filesystem::exists(game_ / "veyrun.ini"));
    wnd_->SetEquipmentCompare(true);
    EXPECT_NE(ReadFile(game_ / "veyrun.ini").find("EquipmentCompareEnabled = 1\r\n"), std::string::npos);
}

TEST_F(SaveTest, ConfigparserReadsEveryValueBack) {
    if (!testing_support::HavePythonModule("configparser")) GTEST_SKIP();
    Start(kFullFile);
    Saved();
    std::string out;
    // interpolation=None leaves percent signs alone, and optionxform=str keeps the case of the
    // keys, which configparser would otherwise turn to lower case.
    ASSERT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import configparser,sys\n"
                                        "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
                                        "c.optionxform=str\nc.read(sys.argv[1])\n"
                                        "print(';'.join(s+'.'+k+'='+v for s in c.sections() for k,v in c[s].items()))",
                                        game_ / "veyrun.ini"},
                                       &out),
              0);
    std::string expected;
    std::string section;
    std::string text = kFullFile;
    // Builds the same list from kFullFile: "MusicVolume = 11" under [OPTION] becomes
    // "OPTION.MusicVolume=11". Each line of that text ends in CRLF, so the search succeeds and end
    // + 2 is the next line or the end of the text.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        std::string line = text.substr(at, end - at);
        at = end + 2;
        if (line[0] == '[') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find(" = ");
        expected += (expected.empty() ? "" : ";") + section + "." + line.substr(0, eq) + "=" + line.substr(eq + 3);
    }
    EXPECT_EQ(out, expected + "\n");
}

TEST_F(SaveTest, ASaveThatFailsPartWayLeavesTheOldFile) {
    Start(kFullFile);
    // This text is shorter than the limit set below, and its comment line is something the writer
    // does not produce, so a rewritten file cannot pass for the old one.
    const std::string old = "[SYSTEM]\r\nDebug = 0\r\n; the user's old file\r\n";
    WriteFile(game_ / "veyrun.ini", old);
    // The new file may grow to 100 bytes only: its write fails part way.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {}, previous {};
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write returns an error instead, and SaveSettings gets to handle it.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because an ordinary process can raise that again but could
    // not restore a lowered hard limit.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    wnd_->SaveSettings();
    // The limit applies to every file the process writes, so it is lifted before the checks run
    // and report.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(ReadFile(game_ / "veyrun.ini"), old);
    // The unfinished new file must not stay behind under a name that starts with "veyrun.ini.".
    for (const auto& entry : std::filesystem::directory_iterator(game_.path()))
        EXPECT_EQ(entry.path().filename().string().find("veyrun.ini."), std::string::npos) << entry.path();
}

TEST_F(SaveTest, TheWindowTitleIsTheGamesName) {
    Start(kFullFile);
    char title[64];
    wnd_->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Corvanta Global");
    EXPECT_TRUE(wnd_->utf8Title_);
    // Started by Steam (its environment variable set): the title says so.
    setenv("SteamAppId", "480", 1);
    // The title is put together inside this call, so a changed environment shows only after
    // calling it again. The variable is removed right away to keep it from later tests.
    wnd_->SetWindowTitle();
    unsetenv("SteamAppId");
    wnd_->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Corvanta Global(Steam)");
}

TEST_F(SaveTest, TheCaptureTypeOfTheFileChoosesTheScreenshot) {
    Start("[SYSTEM]\r\nCapture = png\r\n[OPTION]\r\nGameWndSizeWidth = 1280\r\nGameWndSizeHeight = 720\r\n");
    EXPECT_STREQ(wnd_->captureType_, "png");
    EXPECT_TRUE(wnd_->SaveScreenshot());
    // The first eight bytes are the fixed PNG signature, so this checks the format and not just
    // the file name.
    EXPECT_EQ(ReadFile(game_ / "cap/cap0000.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The first client has to go before Start, since make_unique would build the second while the
    // first still exists. Removing the folder keeps the earlier picture from spoiling the last
    // check.
    client_.reset();
    std::filesystem::remove_all(game_ / "cap");
    Start("[SYSTEM]\r\nCapture = bmpx\r\n[OPTION]\r\nGameWndSizeWidth = 1280\r\nGameWndSizeHeight = 720\r\n");
    // The type is cut to three letters and stored, but no screenshot can be taken with it: the
    // call fails and leaves at most an empty folder.
    EXPECT_STREQ(wnd_->captureType_, "bmp");
    EXPECT_FALSE(wnd_->SaveScreenshot());
    EXPECT_TRUE(!std::filesystem::exists(game_ / "cap") || std::filesystem::is_empty(game_ / "cap"));
}

// ---- Game area ----

TEST_F(SaveTest, TheGameAreaFollowsTheDesignsCases) {
    Start("[OPTION]\r\nGameWndSizeWidth = 1280\r\nGameWndSizeHeight = 720\r\n");
    ASSERT_EQ(GetScreenWidth(), 1280);
    ASSERT_EQ(GetScreenHeight(), 720);
    // An area that does not fit keeps its left and top and takes the frame's size: 32 + 1280 =
    // 1312 exceeds 1280, so the result is 32, 16, 1280, 720. The row 0, 16, 1280, 704 just fits,
    // as 16 + 704 = 720. In the last row left plus width is 2147484000, beyond the int range, and
    // it must still count as too large.
    const struct {
        int l, t, w, h;
        int el, et, ew, eh;
        bool replaced;
    } cases[] = {
        {32, 16, 1216, 688, 32, 16, 1216, 688, false},
        {0, 0, 1000, 600, 0, 0, 1280, 720, true},      // left and top 0: the whole frame buffer
        {0, 16, 1280, 704, 0, 16, 1280, 704, false},   // only top away from the corner
        {32, 16, 1280, 688, 32, 16, 1280, 720, true},  // does not fit
        {32, 16, 0, 688, 32, 16, 1280, 720, true},
        {-8, 16, 1000, 600, -8, 16, 1280, 720, true},  // a negative left does not fit
        {32, 16, -100, 600, 32, 16, 1280, 720, true},
        {2147483000, 16, 1000, 600, 2147483000, 16, 1280, 720, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.l) + "," + std::to_string(c.t) + "," + std::to_string(c.w));
        WriteFile(game_ / "veyrun.ini", "[OPTION]\nScreenLeft = " + std::to_string(c.l) + "\nScreenTop = " +
                                            std::to_string(c.t) + "\nScreenWidth = " + std::to_string(c.w) +
                                            "\nScreenHeight = " + std::to_string(c.h) + "\n");
        // Only the area is loaded again; the client keeps running at 1280 x 720. The result is
        // true when the file's area was replaced.
        EXPECT_EQ(wnd_->LoadScreenRect(), c.replaced);
        EXPECT_EQ(wnd_->screenRect_[0], c.el);
        EXPECT_EQ(wnd_->screenRect_[1], c.et);
        EXPECT_EQ(wnd_->screenRect_[2], c.ew);
        EXPECT_EQ(wnd_->screenRect_[3], c.eh);
        const WndRect& r = wnd_->wndManager_->screenRect;
        // right and bottom are the last pixels inside, so a width of 1216 gives 1215. They come
        // from the size alone; left and top are not added.
        EXPECT_EQ(r.right, c.ew - 1);
        EXPECT_EQ(r.bottom, c.eh - 1);
        const WndRect& m = wnd_->wndManager_->moveLimits;
        // The move limits follow the frame and not the area, so they are the same in each row:
        // 1280 - 3 = 1277 and 720 - 3 = 717.
        EXPECT_EQ(m.left, 2);
        EXPECT_EQ(m.right, 1277);
        EXPECT_EQ(m.bottom, 717);
    }
}

// ---- The running program ----

TEST(SettingsProgramTest, TheInvalidMaxRenderSizeLineAppearsOnStdout) {
    const std::string program = std::string(VEYRUN_BINARY_DIR) + "/veyrun";
    ASSERT_TRUE(std::filesystem::exists(program)) << "build veyrun";
    app_test::DemoCopy game;
    TempDir runtime;
    WriteFile(game / "veyrun.ini", "[OPTION]\r\nMaxRenderWidth = 0\r\nMaxRenderHeight = 720\r\n");
    // This list replaces the whole environment. SDL's dummy drivers need no display or sound
    // device, HOME points into a temporary folder, and a SteamAppId set in the calling shell is
    // not passed on.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + runtime.path(),
                                    "HOME=" + runtime.path(), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    // envp points into the strings of env, so env must stay unchanged until the program has been
    // spawned.
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string out = game / "out.txt";
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The actions run in this order in the child, which enters the game folder before the program
    // starts. Stdout goes to a file, so the child cannot block on a full pipe while the test
    // polls.
    posix_spawn_file_actions_addchdir_np(&fa, game.path().c_str());
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn reports an error through its return value, not through errno.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    // The Steam report is the last start-up step: once its closing line is out, start-up is done.
    const std::string reportEnd =
        "[STEAM] [OK] MicroTxnAuthorizationResponse_t callback registered\n"
        "=================================================\n";
    // The separator line also occurs earlier in the report, so the search text includes the
    // callback line before it.
    const bool started = testing_support::WaitUntil([&] { return ReadFile(out).find(reportEnd) != std::string::npos; });
    // The child is stopped and reaped before the assertion on started, so a timeout does not leave
    // it running.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(started) << ReadFile(out);
    const std::string text = ReadFile(out);
    EXPECT_NE(text.find("[Resolution] INI contains invalid max render size 0x720, ignored\n"), std::string::npos) << text;
    const std::string report =
        "=================================================\n"
        "[STEAM] Checking Steam Configuration...\n"
        "=================================================\n"
        "[STEAM] [FAIL] Steam User NOT initialized!\n"
        "[STEAM]   Game must be launched through Steam!\n"
        "[STEAM] [FAIL] Steam Utils NOT initialized!\n" +
        reportEnd;
    // The report is matched as one block, so its lines must follow each other without other output
    // between them.
    EXPECT_NE(text.find(report), std::string::npos) << text;
    // SIGTERM has to lead to an orderly exit with code 0; a process ended by the signal itself
    // would not satisfy WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

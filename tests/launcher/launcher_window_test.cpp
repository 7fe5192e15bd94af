#include "launcher/launcher_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "launcher/launcher_strings.h"
#include "launcher/patch_builder.h"
#include "launcher/patch_log.h"
#include "tests/launcher/golden.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/launcher/patch_server.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        cd = std::make_unique<testing_support::ScopedChdir>(dir.path());
        ResourceLanguageId = 1033;
        CurrentLanguage = 1;
        RestartLauncherLogs();
    }
    void TearDown() override {
        window.reset();
        cd.reset();
        GlobalUpdateSettings() = UpdateSettings();
        TTF_Quit();
        SDL_Quit();
    }
    CLauncherWindow& Make(bool withWindow = false) {
        window = std::make_unique<CLauncherWindow>(withWindow);
        window->hooks.languageDialog = [this] {
            ++dialogs;
            if (dialogAnswer) CurrentLanguage = 4;
            return dialogAnswer;
        };
        window->hooks.messageBox = [this](const std::string& text, bool) { messages.push_back(text); };
        window->hooks.openUrl = [this](const std::string& url) {
            urls.push_back(url);
            return true;
        };
        EXPECT_TRUE(window->OnCreate());
        return *window;
    }
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        window->HandleEvent(e);
        window->Pump();
    }

    // A game folder at version 1.0.0.1 (the current folder from now on) and the step to 1.0.0.2
    // in the patch server's folder, which is returned.
    std::string PrepareGameAndStep(PatchStepOptions& step, GameTrees& trees) {
        trees = MakeGameTrees(dir.path());
        const std::string root = dir / "server";
        step.OldDir = trees.v1;
        step.NewDir = trees.v2;
        step.ServerRoot = root;
        step.Version = "1.0.0.2";
        std::string error;
        EXPECT_TRUE(BuildPatchStep(step, error)) << error;
        fs::copy(trees.v1, dir / "game", fs::copy_options::recursive);
        cd.reset();
        cd = std::make_unique<testing_support::ScopedChdir>(dir / "game");
        WriteFile("reg.ini", "[PROFILE]\nVersion = 1.0.0.1\nGameDir = .\n");
        return root;
    }

    TempDir dir;
    std::unique_ptr<testing_support::ScopedChdir> cd;
    std::unique_ptr<CLauncherWindow> window;
    int dialogs = 0;
    bool dialogAnswer = false;
    std::vector<std::string> messages, urls;
};
}  // namespace

TEST_F(WindowTest, ModeComesFromSteamIni) {
    struct Case {
        const char* steamIni;
        bool patchMode;
        int dialogs;
    } cases[] = {
        {nullptr, true, 0},
        {"[SOURCE]\nSteam=1\n[SETTING]\nDoPatch=0\n", false, 1},
        {"[SOURCE]\nSteam=1\n[SETTING]\nDoPatch=1\n[DATA]\nSelectedLanguage=1\n", true, 0},
        {"[SOURCE]\nSteam=0\n", true, 0},
    };
    for (const Case& c : cases) {
        unlink("steam.ini");
        if (c.steamIni) WriteFile("steam.ini", c.steamIni);
        dialogs = 0;
        Make();
        EXPECT_EQ(window->PatchMode(), c.patchMode) << (c.steamIni ? c.steamIni : "none");
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(window->Commands().Find(c.patchMode ? kCmdUpdate : kCmdStartGame) != nullptr, true);
    }
}

TEST_F(WindowTest, LanguageQuestionCancelSetsOnlySelectedLanguage) {
    WriteFile("steam.ini", "[SOURCE]\nSteam=1\n");
    WriteFile("language.ini", "[SETTING]\nLanguage=2\n");
    dialogAnswer = false;
    Make();
    EXPECT_EQ(ReadFile("language.ini"), "[SETTING]\nLanguage=2\n");
    EXPECT_EQ(ReadLauncherIniInt("steam.ini", "DATA", "SelectedLanguage", 0), 1);
    window.reset();
    Make();  // asked once per installation
    EXPECT_EQ(dialogs, 1);

    WriteFile("steam.ini", "[SOURCE]\nSteam=1\n");
    dialogAnswer = true;
    Make();
    EXPECT_EQ(ReadLauncherIniInt("language.ini", "SETTING", "Language", 0), 4);
}

// The language button: the choice is saved and applies from the next start, which a box in the
// chosen language says while the window keeps its texts; choosing the language shown says nothing.
TEST_F(WindowTest, AChosenLanguageIsSavedAndTheBoxSaysItAppliesFromTheNextStart) {
    WriteFile("steam.ini", "[SOURCE]\nSteam=1\n[DATA]\nSelectedLanguage=1\n");
    WriteFile("language.ini", "[SETTING]\nLanguage=1\n");
    ResourceLanguageId = 1028;  // started in Traditional Chinese
    dialogAnswer = true;        // English chosen
    Make();
    window->Render();
    auto pixels = [&] {
        SDL_Surface* f = window->Frame();
        return std::string(static_cast<const char*>(f->pixels), size_t(f->pitch) * size_t(f->h));
    };
    const std::string before = pixels();
    auto clickLanguage = [&] {
        Mouse(SDL_MOUSEBUTTONDOWN, 160, 478);
        Mouse(SDL_MOUSEBUTTONUP, 160, 478);
    };
    clickLanguage();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(ReadLauncherIniInt("language.ini", "SETTING", "Language", 0), 4);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LauncherText(1033, kTextLanguageNextStart));
    EXPECT_NE(messages[0].find("next time the launcher starts"), std::string::npos);
    EXPECT_EQ(ResourceLanguageId, 1028);
    Mouse(SDL_MOUSEMOTION, 0, 0);
    window->Render();
    EXPECT_EQ(pixels() == before, true) << "the window keeps its language for the run";
    // Every language of the dialog has the text.
    for (int index = 1; index <= 4; ++index) EXPECT_FALSE(LauncherText(ResourceLanguageFromIndex(index), kTextLanguageNextStart).empty());
    // English again, or a cancelled dialog: no box.
    ResourceLanguageId = 1033;
    clickLanguage();
    dialogAnswer = false;
    clickLanguage();
    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(WindowTest, GoldenPicturesOfBothModes) {
    Make();
    window->Render();
    EXPECT_EQ(CompareWithGolden("patch_mode", window->Frame()), "");
    WriteFile("steam.ini", "[SOURCE]\nSteam=1\n[DATA]\nSelectedLanguage=1\n");
    Make();
    Mouse(SDL_MOUSEMOTION, 240, 470);  // hover over the home page button
    window->Render();
    EXPECT_EQ(CompareWithGolden("bulletin_mode_hover", window->Frame()), "");
}

TEST_F(WindowTest, ButtonStatesFromMouseEvents) {
    Make();
    CCommands& c = window->Commands();
    Mouse(SDL_MOUSEMOTION, 240, 470);
    EXPECT_EQ(c.Find(kCmdHomePage)->state, kCmdHover);
    EXPECT_EQ(c.Find(kCmdUpdate)->state, kCmdDisabled);
    Mouse(SDL_MOUSEBUTTONDOWN, 240, 470);
    EXPECT_EQ(c.Find(kCmdHomePage)->state, kCmdPressed);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], "https://www.corvanta.example/en/index.php");
    Mouse(SDL_MOUSEBUTTONUP, 240, 470);
    // A disabled button does nothing: the press only holds the skin.
    Mouse(SDL_MOUSEBUTTONDOWN, 20, 470);
    EXPECT_EQ(c.Find(kCmdUpdate)->state, kCmdDisabled);
    EXPECT_EQ(c.At(0)->state, kCmdHeld);
    Mouse(SDL_MOUSEBUTTONUP, 20, 470);
    Mouse(SDL_MOUSEBUTTONDOWN, 460, 470);  // close
    EXPECT_TRUE(window->Closed());
}

TEST_F(WindowTest, DragMovesEveryFifthMouseMessage) {
    Make();
    int x0 = window->WindowX(), y0 = window->WindowY();
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 100);  // skin, no button
    for (int i = 1; i <= 6; ++i) Mouse(SDL_MOUSEMOTION, 100 + 10 * i, 100);
    EXPECT_EQ(window->WindowX(), x0 + 10 + 60);  // moves 1 and 6
    EXPECT_EQ(window->WindowY(), y0);
    Mouse(SDL_MOUSEBUTTONUP, 160, 100);
    Mouse(SDL_MOUSEMOTION, 300, 100);
    EXPECT_EQ(window->WindowX(), x0 + 70);
    // Pressing a button and moving does not drag.
    Mouse(SDL_MOUSEBUTTONDOWN, 240, 470);
    Mouse(SDL_MOUSEMOTION, 260, 470);
    EXPECT_EQ(window->WindowX(), x0 + 70);
}

TEST_F(WindowTest, StartButtonRunsTheClientAndCloses) {
    WriteFile("steam.ini", "[SOURCE]\nSteam=1\n[DATA]\nSelectedLanguage=1\n");
    Make();
    window->StartGame();
    EXPECT_FALSE(window->Closed());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Execution of Corvanta Global failed.");
    EXPECT_EQ(window->Commands().Find(kCmdStartGame)->state, kCmdNormal);
    EXPECT_NE(ReadFile("patch.log").find("[ERROR] ExecuteGame: CreateProcess failed path=\"./corvan.dat\""), std::string::npos);

    // The file appears whole (renamed into place), so a reader never sees it half written.
    WriteFile("corvan.dat", "#!/bin/sh\necho started > started.tmp && mv started.tmp started.txt\n");
    chmod("corvan.dat", 0755);
    Mouse(SDL_MOUSEBUTTONDOWN, 20, 470);
    EXPECT_TRUE(window->Closed());
    // A loaded machine (or a sanitizer build) can take seconds to start the shell.
    EXPECT_EQ(testing_support::WaitForFileContent("started.txt", "started\n"), "started\n");
}

TEST_F(WindowTest, SystemReportReachesStartLog) {
    WriteFile("steam.ini", "[SOURCE]\nSteam=1\n[DATA]\nSelectedLanguage=1\n");
    Make();
    std::string log = ReadFile("start.log");
    EXPECT_EQ(log.rfind("=== System Information ===\nGameDir: ", 0), 0u);
    for (const char* line : {"\nOS: ", "\nCPU: ", "\nLanguage: ", "\nGPU: ", "\nResolution: ", "\nRAM: ", "\nDisk: Total ",
                             "\n========================\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(WindowTest, RealWindowPresentsAndClosesOnQuit) {
    Make(true);
    window->Render();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(window->RunLoop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(WindowTest, VersionShownAsDesigned) {
    EXPECT_EQ(DisplayVersion("9.1.3.0"), "10.0.3.0");
    EXPECT_EQ(DisplayVersion("9.10"), "10.00");
    EXPECT_EQ(DisplayVersion("9.1"), "10.0");
    EXPECT_EQ(DisplayVersion("19.1"), "19.1");
}

TEST_F(WindowTest, PatchModeUpdatesThenOffersStartAndClosingCancelsQuickly) {
    GameTrees trees;
    PatchStepOptions o;
    PatchServer server(PrepareGameAndStep(o, trees));
    Make();
    GlobalUpdateSettings().PatchHost = "127.0.0.1";
    GlobalUpdateSettings().UpdatePort = server.port();
    window->BeginUpdate();
    testing_support::WaitUntil([&] {
        window->Pump();
        return window->Commands().Find(kCmdStartGame) != nullptr;
    });
    ASSERT_NE(window->Commands().Find(kCmdStartGame), nullptr);
    EXPECT_EQ(window->Progress(), 100);
    EXPECT_EQ(window->Commands().Find(kCmdLanguage)->state, kCmdNormal);
    EXPECT_NE(ReadFile("reg.ini").find("Version = 1.0.0.2"), std::string::npos);

    // A second update against a stalled server, closed while it downloads.
    PatchStepOptions o2 = o;
    o2.OldDir = trees.v2;
    o2.NewDir = trees.v3;
    o2.Version = "1.0.0.3";
    std::string error;
    ASSERT_TRUE(BuildPatchStep(o2, error)) << error;
    server.SetFault("files/1.0.0.3/B.TXT", ServeFault::Stall);  // the plan names it in capitals
    GlobalUpdateSettings().StallSeconds = 30;
    window->BeginUpdate();
    // Closed once the stalled file is being served.
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return window->Update()->StatusCode == 5 && server.Requests("files/1.0.0.3/B.TXT") > 0; }));
    auto start = std::chrono::steady_clock::now();
    window->OnDestroy();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The first attempt cannot read the version list and the second one succeeds: the window keeps
// watching through the retry (no failure, Update stays off, a click or a start of an update does
// nothing) and then offers the game.
TEST_F(WindowTest, AnUpdateThatSucceedsOnItsRetryShowsOnlyTheSuccess) {
    GameTrees trees;
    PatchStepOptions o;
    PatchServer server(PrepareGameAndStep(o, trees));
    server.SetFault("version.ini", ServeFault::NotFoundFirst);
    server.Hold("desc_1.0.0.2.pak");  // the second attempt waits here
    Make();
    GlobalUpdateSettings().PatchHost = "127.0.0.1";
    GlobalUpdateSettings().UpdatePort = server.port();
    window->BeginUpdate();
    COnlineUpdate* update = window->Update();
    ASSERT_NE(update, nullptr);
    const auto watching = [&] {
        const CCommand* button = window->Commands().Find(kCmdUpdate);
        return messages.empty() && button && button->state == kCmdDisabled && window->Update() == update;
    };
    // The status is looked at as often as a driver could, not only on the window's timer.
    ASSERT_TRUE(testing_support::WaitUntil([&] {
        window->RefreshStatus();
        window->Pump();
        EXPECT_TRUE(watching()) << window->StatusLine();
        return server.Requests("desc_1.0.0.2.pak") == 1 || !watching();
    }));
    ASSERT_TRUE(watching());
    EXPECT_EQ(server.Requests("version.ini"), 2);
    window->RefreshStatus();
    EXPECT_FALSE(window->StatusLine().empty());  // the running retry's status
    Mouse(SDL_MOUSEBUTTONDOWN, 20, 470);  // on the Update button
    Mouse(SDL_MOUSEBUTTONUP, 20, 470);
    window->BeginUpdate();
    EXPECT_TRUE(watching());
    EXPECT_EQ(server.Requests("version.ini"), 2);

    server.Release("desc_1.0.0.2.pak");
    ASSERT_TRUE(testing_support::WaitUntil([&] {
        window->RefreshStatus();
        window->Pump();
        return window->Commands().Find(kCmdStartGame) != nullptr || !messages.empty();
    }));
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_NE(window->Commands().Find(kCmdStartGame), nullptr);
    EXPECT_EQ(window->Progress(), 100);
    EXPECT_EQ(server.Requests("version.ini"), 2);
    EXPECT_TRUE(GlobalUpdateSettings().PassiveMode);
    EXPECT_NE(ReadFile("reg.ini").find("Version = 1.0.0.2"), std::string::npos);
    const std::string log = ReadFile("patch.log");
    EXPECT_NE(log.find("[CONNECT] retry attempt#2 passive=0"), std::string::npos) << log;
    EXPECT_EQ(log.find("OnError"), std::string::npos) << log;
}

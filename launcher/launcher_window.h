// The launcher's one window (551 x 500, drawn from a skin with picture buttons, a progress bar,
// a version line and a status line around the news area). In patch mode it drives the patch
// engine by timers and shows its progress; in bulletin mode it only offers the game start.
// Rendering goes into a software frame, which a real SDL window (when there is one) presents.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "launcher/commands.h"
#include "launcher/launcher_settings.h"
#include "launcher/net_view.h"
#include "launcher/online_update.h"

constexpr int kLauncherWidth = 551;
constexpr int kLauncherHeight = 500;

// The text that a language chosen in the dialog applies from the next start.
constexpr int kTextLanguageNextStart = 208;

// Button command ids.
enum LauncherCommand { kCmdStartGame = 1, kCmdUpdate = 2, kCmdHomePage = 3, kCmdDownloadPage = 4, kCmdClose = 5,
                       kCmdSkin = 6, kCmdLanguage = 7, kCmdNews = 8 };

class CLauncherWindow {
public:
    struct Hooks {
        // The language dialog: returns true for OK (CurrentLanguage then holds the choice).
        std::function<bool()> languageDialog;
        std::function<void(const std::string& text, bool error)> messageBox;
        // Opens an http or https address in the system browser.
        std::function<bool(const std::string& url)> openUrl;
    };

    // withWindow: a real SDL window presents the frame; otherwise the window only renders.
    explicit CLauncherWindow(bool withWindow);
    ~CLauncherWindow();
    bool OnCreate();
    // The window's destruction: timers stop, a running update is cancelled and waited for.
    void OnDestroy();

    void HandleEvent(const SDL_Event& event);
    // One turn of the message loop: posted button messages, then due timers.
    void Pump();
    void Render();
    // Runs until the window is closed; returns the program's exit status.
    int RunLoop();

    void BeginUpdate();
    void RefreshStatus();
    void UpdateProgressBar();
    void OnFinish();
    void OnError();
    void StartGame();
    bool ExecuteGame(const std::string& commandLine);
    void DeleteOldLoaders();
    void StopTimers();
    void OnCommand(int state, int index);
    bool CheckSteamLanguage();
    // The language dialog and what follows an OK: the choice saved, the player told it applies
    // from the next start.
    void ChooseLanguage();
    void OpenNewsPage();

    bool Closed() const { return closed_; }
    bool PatchMode() const { return patchMode_; }
    const std::string& VersionLine() const { return versionLine_; }
    const std::string& StatusLine() const { return statusLine_; }
    int Progress() const { return progress_; }
    int WindowX() const { return x_; }
    int WindowY() const { return y_; }
    SDL_Surface* Frame() const { return frame_; }
    CCommands& Commands() { return commands_; }
    COnlineUpdate* Update() const { return update_.get(); }
    Hooks hooks;

private:
    void StartTimer(int slot, uint32_t interval);
    void DrawText(const std::string& text, int x, int y, int w, int h, int align, SDL_Color color, TTF_Font* font);
    void DrawButton(const CCommand& c);
    void Post(int state, int index) { commands_.Posted().push_back({state, index}); }
    void ShowMessage(const std::string& text, bool error);
    void Close() { closed_ = true; }

    bool withWindow_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* frame_ = nullptr;
    TTF_Font* font_ = nullptr;
    TTF_Font* small_ = nullptr;
    TTF_Font* title_ = nullptr;
    CCommands commands_;
    CNetView net_;
    std::unique_ptr<COnlineUpdate> update_;
    GameProfile profile_;
    bool patchMode_ = true;
    bool newsPending_ = true;
    bool closed_ = false;
    bool dragging_ = false;
    int dragX_ = 0, dragY_ = 0, moves_ = 0;
    int x_ = 0, y_ = 0;
    int progress_ = 0;
    std::string versionLine_, statusLine_;
    uint32_t timerDue_[4] = {0, 0, 0, 0};
    uint32_t timerInterval_[4] = {0, 0, 0, 0};
    bool timerOn_[4] = {false, false, false, false};
    int dots_ = 0, dotStep_ = 1;
};

// Reads the launcher's small ini files ("language.ini", "steam.ini"); they are written through the
// engine's one private-profile writer (WriteIniFileValue).
int ReadLauncherIniInt(const std::string& file, const std::string& section, const std::string& key, int fallback);
// The version text as the window shows it: a leading "9.1" reads "10.0".
std::string DisplayVersion(const std::string& version);
// Writes the system report to "start.log".
void LogSystemInfo();
// Holds the launcher's lock file; false when another launcher holds it.
bool AcquireLauncherLock();
// The modal language dialog over SDL; true for OK (CurrentLanguage then holds the choice).
bool RunLanguageDialog();

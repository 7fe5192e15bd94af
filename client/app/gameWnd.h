// The game window, which is also the application object: it owns the proc manager, the sprite
// manager, the window manager, the server list and the settings; brings every service up in
// one fixed order (OnInit) and down in another (OnExit); runs the paced logic ticks and draws
// the frames (Update, Render), the debug overlay and screenshots.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/app/settings/server_list.h"
#include "platform/window/dxwnd.h"

class CSpriteManager;
class CProcManager;
class CWndManagerEx;

// Deletes the window manager where its type is complete (client/app/shell_services.cpp).
struct WndManagerDeleter {
    void operator()(CWndManagerEx* wnd) const;
};
using WndManagerPtr = std::unique_ptr<CWndManagerEx, WndManagerDeleter>;

// Key devices: slots of the command key device and the function key device.
constexpr int kCommandKeyCount = 35;
constexpr int kFunctionKeyCount = 21;
extern const int kCommandKeys[kCommandKeyCount];
extern const int kFunctionKeys[kFunctionKeyCount];

// Slots of the command key device that the shell reads.
enum CommandKeySlot : int {
    kCmdGrave = 0,
    kCmdLeftCtrl = 1,
    kCmdLeftAlt = 3,
    kCmdRightAlt = 4,
    kCmdRightShift = 6,
};

// The start-up steps of OnInit, for the recorded trace and the tests' step faults.
constexpr int kStartupStepCount = 26;
struct StartupStepRow {
    int step;           // 1 .. 26
    bool (*run)(class CGameWnd& wnd);
    int engineError;    // engine error code of a failure (0: the step sets none)
    int line;           // error text line (0: the step writes no text of its own here)
    const char* tag;    // error text tag (null: none)
};
const StartupStepRow* StartupSteps();  // kStartupStepCount rows in order

class CGameWnd : public CDXWnd {
public:
    CGameWnd();
    ~CGameWnd() override;

    bool OnInit(int unused1, int unused2, int bits, int baseFlags) override;
    void OnExit() override;
    void Close() override;
    void OnKeyDown(uint32_t virtualKey, uint32_t flags) override;
    void OnActivateApp(bool active) override;  // the design's OnActivate
    void OnFullScreenToggled() override { SwitchFullScreen(); }
    void Update() override;
    void Render() override;

    void SwitchFullScreen();
    bool CheckRequiredFiles();
    void CreateKeyDevices();
    bool LoadSystemObjects(const char* systemFile);
    void ReloadSystemObjects();
    // Text id, or 0 and a text (801 formats it); 2346 when both are absent. Only in the world.
    void ShowSystemNotice(int64_t textId, const char* text);
    void DrawDebugOverlay();
    bool SaveScreenshot();

    // Settings, command line, character set, server list (their own files fill them in).
    void LoadSystemSettings();
    void LoadWindowSize(int* width, int* height);
    bool LoadScreenRect();
    bool LoadOptionSettings();
    bool LoadWindowLayout(const char* systemFile);
    void SaveSettings();
    void SetEquipmentCompare(bool on);
    void ParseCommandLine(int argc, char** argv);
    bool LoadCharset(const char* systemFile);
    void SetWindowTitle();
    void DetectWindowsVersion();
    void ReportSteam();
    bool LoadServerList(const char* fileName);
    ServerInfo FindServerById(int id) const;
    const ServerInfo* FindServerByIdOrNull(int id) const;

    // The path of the overlay lines, for tests: each line's text as it was formatted.
    const std::vector<std::string>& LastOverlayLines() const { return overlayLines_; }
    // The steps OnInit ran, in order (a failed step is the last).
    const std::vector<int>& StartupTrace() const { return startupTrace_; }

    // State in the design's order.
    int logicTicks_ = 0;
    int loopCount_ = 1;
    int soundMode_ = 2;
    int textCodePageKind_ = 2;
    uint8_t fullScreen_ = 0;
    uint8_t debug_ = 0;
    uint8_t debugOverlay_ = 0;
    int screenRect_[4] = {0, 0, 0, 0};  // left, top, width, height
    int theme_ = 1;
    uint8_t shadowOff_ = 1;
    uint8_t equipmentCompare_ = 1;
    int cpuDelay_ = 1;
    std::vector<std::string> systemObjectNames_;  // no limit on the count
    std::vector<int> systemObjects_;              // handles, -1 when free
    char systemFile_[64] = "setting\\system_global.xml";
    char captureType_[4] = "jpg";
    uint8_t convertChinese_ = 0;
    std::unique_ptr<CSpriteManager> spriteManager_;
    std::unique_ptr<CProcManager> procManager_;
    WndManagerPtr wndManager_;
    int startProcKind_ = 5;
    int startArgs_[2] = {0, 0};
    int commandKeys_ = -1;
    int functionKeys_ = -1;
    std::vector<ServerInfo> serverList_;
    std::map<int, std::vector<std::string>> serverNames_, serverTips_;
    int windowsVersion_ = 0;

    // Beside the design's fields: the switch-screen permission, the saved server index
    // ("LOGIN\SET"), the requested window size (the settings file's, else 1280 x 720).
    uint8_t switchScreen_ = 1;
    int savedServerIndex_ = -1;
    int windowWidth_ = 1280, windowHeight_ = 720;
    // The option values the settings file held at start-up ("OPTION\Key" -> value): a save
    // writes them where the Lua global is missing or mistyped, or there is no Lua object.
    std::map<std::string, int> optionFileValues_;
    // The window definition and window text files the system define file lists.
    std::vector<std::string> windowFiles_, windowTextFiles_;

private:
    friend struct GameWndSteps;
    int bits_ = 16;
    int baseFlags_ = 12;
    std::vector<std::string> overlayLines_;
    std::vector<int> startupTrace_;
};

// The one game window (null when none exists).
CGameWnd* GetGameWnd();

// Tests: make start-up step `step` fail as if its work had failed (0: none).
void SetStartupStepFault(int step);

// The game window: construction with its defaults, the start-up steps as one table, the
// shut-down in its order, the key devices, the system object files and the system notice.
#include "client/app/gameWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/app/crash/crash_report.h"
#include "client/app/procs/loading_proc.h"
#include "client/app/procs/pad_control.h"
#include "client/app/procs/proc_manager.h"
#include "client/app/settings/steam_api.h"
#include "client/app/shell_services.h"
#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/ui/wnd/ui_host.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sf_effect.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/config/ini_store.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "engine/script/script.h"
#include "engine/startup/startup_globals.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "gfx/font/font_slots.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "platform/input/dxinput.h"
#include "platform/movie/dxmovie.h"
#include "platform/net/net.h"
#include "platform/sound/dxsound.h"
#include "platform/video/dxvideo.h"
#include "platform/window/dxerror.h"
#include "client/ui/wnd/game_services.h"

namespace {

// Brings the game up and down around one registered window object. The constructor publishes the
// window and the two links through which the world and the UI reach it, and reads the settings.
// OnInit then runs the rows of kSteps in order; each step works on the members of the window, and
// later ones use what earlier ones created, such as the sprite and window managers handed to the
// proc manager. The first failing step ends the start-up with its error recorded. OnExit waits for
// loading to end and then releases everything, users before the things they use.
CGameWnd* g_gameWnd = nullptr;
// The step that OnInit treats as failed without running it. The rows start at 1, so 0 matches
// none.
int g_stepFault = 0;

// The source file name the error texts carry.
constexpr const char kSourceName[] = "gameWnd.cpp";
constexpr uint32_t kEFail = 0x80004005;

// The line is a fixed number handed in by the caller or the step table, not a position in the
// present source; together with the tag it tells the failures apart.
void WriteStepError(int line, const char* tag) { FormatDxError(kEFail, kSourceName, line, tag); }

// How the world reaches the shell: a proc request (the scripts' native) becomes the proc
// manager's pending kind.
class GameWndShellLink : public ShellLink {
public:
    void SetPendingProcKind(int kind) override {
        // Only notes the wish; no proc is switched here. Without a proc manager the request is
        // dropped.
        if (CProcManager* manager = GetProcManager()) manager->pendingKind_ = kind;
    }
};
GameWndShellLink g_shellLink;

// What the UI toolkit reads from the game window.
class GameWndUiHost : public UiHost {
public:
    // Like the other answers of this host, it falls back to a neutral value while no window is
    // registered: 0, false, or -1 for a key device.
    uint32_t LogicTickCount() const override {
        const CGameWnd* w = GetGameWnd();
        return w ? static_cast<uint32_t>(w->logicTicks_) : 0;
    }
    bool DebugEnabled() const override {
        const CGameWnd* w = GetGameWnd();
        return w && w->debug_ != 0;
    }
    // The game area inside the frame buffer (0 until the settings give it).
    int ScreenWidth() const override {
        const CGameWnd* w = GetGameWnd();
        // Elements 2 and 3 are returned as width and height just as they are, without subtracting
        // the origin in elements 0 and 1.
        return w ? w->screenRect_[2] : 0;
    }
    int ScreenHeight() const override {
        const CGameWnd* w = GetGameWnd();
        return w ? w->screenRect_[3] : 0;
    }
    int CommandKeyDevice() const override {
        const CGameWnd* w = GetGameWnd();
        return w ? w->commandKeys_ : -1;
    }
    int QuickSlotKeyDevice() const override {
        const CGameWnd* w = GetGameWnd();
        return w ? w->functionKeys_ : -1;
    }
    bool ShadowSwitch() const override {
        const CGameWnd* w = GetGameWnd();
        // The answer follows the off flag itself: true while shadowOff_ is non-zero.
        return w && w->shadowOff_ != 0;
    }
};
GameWndUiHost g_uiHost;

}  // namespace

// CreateKeyDevices adds these codes in this order. The array size comes from the constant, so a
// list that is too short would be filled up with zeros, and those would be added as keys too.
const int kCommandKeys[kCommandKeyCount] = {41, 29, 157, 56,  184, 42, 54, 210, 48, 31, 16, 33,
                                            34, 49, 44,  18, 50,  19, 17, 30,  45, 32, 20, 201,
                                            209, 47, 23, 25, 24,  46, 35, 37, 36,  22, 38};
const int kFunctionKeys[kFunctionKeyCount] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87,
                                              88, 2,  3,  4,  5,  6,  7,  8,  9,  21};

CGameWnd* GetGameWnd() { return g_gameWnd; }
// The fault stays set for later start-ups until 0 is passed.
void SetStartupStepFault(int step) { g_stepFault = step; }

CGameWnd::CGameWnd() {
    // Only the first window registers itself and the links; a further one leaves them alone, and
    // its destructor does too.
    if (!g_gameWnd) {
        g_gameWnd = this;
        SetShellLink(&g_shellLink);
        SetUiHost(&g_uiHost);
    }
    // Comes before the tests of debug_ and switchScreen_ below, which act on the loaded settings.
    LoadSystemSettings();
    // The debug setting's full dump: the system's own core dump, as large as the hard limit allows.
    if (debug_) AllowCoreDumps();
    // The debug setting overrides the screen-switch setting, so this must precede the call that
    // passes it on.
    if (debug_) switchScreen_ = 1;
    SetFullScreenSwitchAllowed(switchScreen_ != 0);
    DetectWindowsVersion();
}

// Also covers a window that never went through OnExit; after OnExit the managers are already empty
// and these resets do nothing. The global pointer is cleared after the managers, so code run by
// their destructors can still find the window.
CGameWnd::~CGameWnd() {
    procManager_.reset();  // first: a proc's Exit deletes its map objects through the sprite manager
    spriteManager_.reset();
    wndManager_.reset();
    DeletePadControl();
    if (g_gameWnd == this) {
        g_gameWnd = nullptr;
        SetShellLink(nullptr);
        SetUiHost(nullptr);
    }
    serverNames_.clear();
    serverTips_.clear();
    serverList_.clear();
}

// ---- Start-up ----

struct GameWndSteps {
    static bool Net(CGameWnd&) { return NetStartup(); }
    static bool Charset(CGameWnd& w) { return w.LoadCharset(w.systemFile_); }
    static bool Strings(CGameWnd& w) { return LoadStringTables(w.systemFile_, w.textCodePageKind_); }
    static bool Title(CGameWnd& w) {
        w.utf8Title_ = true;
        w.SetWindowTitle();
        return true;
    }
    static bool Required(CGameWnd& w) { return w.CheckRequiredFiles(); }
    // Must run before Devices, which opens the window with the two sizes read here.
    static bool WindowSize(CGameWnd& w) {
        IniSetParseMode(1);
        w.LoadWindowSize(&w.windowWidth_, &w.windowHeight_);
        return true;
    }
    // Combines the flags given to OnInit with the settings, and the settings win: the full-screen
    // bit is set or cleared outright. Sound mode 0 asks for no sound, 2 for 3D sound, and other
    // values clear both sound bits.
    static bool Devices(CGameWnd& w) {
        int flags = w.baseFlags_;
        if (w.fullScreen_) {
            flags |= kDxFullScreen;
        } else {
            flags &= ~kDxFullScreen;
        }
        if (w.soundMode_ == 0) {
            flags |= kDxNoSound;
        } else if (w.soundMode_ == 2) {
            flags |= kDxSound3D;
        } else {
            flags &= ~(kDxNoSound | kDxSound3D);
        }
        flags |= kDxWindowInput;
        // Remembers whether an error text was already there, so that only one that appeared during
        // the device start is taken for the sound message and cleared.
        const bool hadText = GetDxErrorText()[0] != '\0';
        // The base class is named on purpose: a plain OnInit call would pick CGameWnd::OnInit and
        // start the step table again.
        if (!w.CDXWnd::OnInit(w.windowWidth_, w.windowHeight_, w.bits_, flags)) return false;
        // A sound device that cannot be opened leaves its text and the start-up goes on: the game
        // runs without sound. Said once here, so the text is not taken for a failed start-up.
        if (!hadText && GetDxErrorText()[0] != '\0') {
            std::fprintf(stderr, "sound: no sound device, the game runs without sound (%s)\n", GetDxErrorText());
            std::fflush(stderr);
            ClearDxErrorText();
        }
        return true;
    }
    static bool Keys(CGameWnd& w) {
        w.CreateKeyDevices();
        SoundSetFolder("sound");
        return true;
    }
    static bool Renderer(CGameWnd&) { return StartRenderer() != 0; }
    static bool Shapes(CGameWnd& w) {
        InitShapeSystem("shape");
        SetNullShapeName(GetNullShapeFileName());
        // Reads back the mode actually in use, which replaces the one asked for in the settings.
        w.fullScreen_ = IsFullScreen() ? 1 : 0;
        SetScreenSize(GetScreenWidth(), GetScreenHeight());
        SetClipRect(0, 0, GetScreenWidth(), GetScreenHeight());
        return true;
    }
    static bool Servers(CGameWnd& w) { return w.LoadServerList("server.xml"); }
    static bool Objects(CGameWnd& w) { return w.LoadSystemObjects(w.systemFile_); }
    static bool Tables(CGameWnd& w) { return LoadXmlDefine(w.systemFile_); }
    // The footprints are not loaded when the route cache fails, and either failure is reported
    // under the same row, "obje".
    static bool RouteAndFootprints(CGameWnd&) { return ShellInitRouteCache() && ShellLoadObjectFootprints(); }
    static bool WordFilter(CGameWnd& w) {
        // The result is not examined, so a problem with the word list does not stop the start-up.
        ShellLoadWordFilter(w.systemFile_, 0);
        return true;
    }
    static bool Sprites(CGameWnd& w) {
        RegisterSFEffect();
        w.spriteManager_ = std::make_unique<CSpriteManager>();
        // When Init fails the manager stays owned by the window and is freed by the normal
        // clean-up.
        return w.spriteManager_->Init();
    }
    static bool Stables(CGameWnd& w) {
        // Dereferences the sprite manager, so this step has to stay behind Sprites.
        ShellReadStablesFile(*w.spriteManager_, "setting\\stables.dat");
        return true;
    }
    static bool Windows(CGameWnd& w) { return ShellCreateWindowManager(w.wndManager_); }
    static bool Lua(CGameWnd& w) {
        ShellStartWindowLua(w.wndManager_.get(), w.convertChinese_ != 0, w.debug_ != 0);
        return true;
    }
    static bool Layout(CGameWnd& w) {
        // From here on the UI host can report the size of the game area, which is why the
        // rectangle is loaded before the window layout.
        w.LoadScreenRect();
        return w.LoadWindowLayout(w.systemFile_);
    }
    static bool Options(CGameWnd& w) {
        w.LoadOptionSettings();
        ShellInitPathBuffers();
        return true;
    }
    static bool Fonts(CGameWnd& w) {
        if (!InitFonts(w.systemFile_)) return false;
        SetFont(1);
        return true;
    }
    static bool Scripts(CGameWnd& w) {
        w.procManager_ = std::make_unique<CProcManager>();
        // The proc manager only borrows both managers. It must therefore be destroyed before them,
        // as OnExit and the destructor do.
        w.procManager_->spriteManager_ = w.spriteManager_.get();
        w.procManager_->wndManager_ = w.wndManager_.get();
        ScriptInit();
        return ShellLoadScripts(w.systemFile_, w.spriteManager_.get());
    }
    static bool Cursor(CGameWnd& w) {
        ShowSystemCursor(false);
        ShellShowSoftCursor();
        w.runWhenInactive_ = true;
        SetPresentByLock(0);
        ShellLoadCharDef();
        CreatePadControl(-1, nullptr);
        return true;
    }
    static bool FirstProc(CGameWnd& w) {
        // Needs the proc manager made in Scripts. The switch may leave no current proc, hence the
        // test before the theme is applied.
        w.procManager_->SwitchTo(w.startProcKind_);
        if (CBaseProc* proc = w.procManager_->proc()) proc->ApplyTheme(w.theme_);
        return true;
    }
    static bool Steam(CGameWnd& w) {
        w.ReportSteam();
        return true;
    }
};

namespace {

using S = GameWndSteps;
const StartupStepRow kSteps[kStartupStepCount] = {
    {1, S::Net, 3, 1521, nullptr},
    {2, S::Charset, 1, 1535, "cset"},
    {3, S::Strings, 0, 0, nullptr},
    {4, S::Title, 0, 0, nullptr},
    {5, S::Required, 0, 0, nullptr},  // writes its own text (code 6)
    {6, S::WindowSize, 0, 0, nullptr},
    {7, S::Devices, 0, 0, nullptr},
    {8, S::Keys, 0, 0, nullptr},
    {9, S::Renderer, 0, 0, nullptr},
    {10, S::Shapes, 0, 0, nullptr},
    {11, S::Servers, 1, 1613, "svrx"},
    {12, S::Objects, 1, 1620, "sysf"},
    {13, S::Tables, 0, 0, nullptr},
    {14, S::RouteAndFootprints, 1, 1649, "obje"},
    {15, S::WordFilter, 0, 0, nullptr},
    {16, S::Sprites, 4, 1659, nullptr},
    {17, S::Stables, 0, 0, nullptr},
    {18, S::Windows, 4, 1670, nullptr},
    {19, S::Lua, 0, 0, nullptr},
    {20, S::Layout, 0, 0, nullptr},  // writes its own text (code 1)
    {21, S::Options, 0, 0, nullptr},
    {22, S::Fonts, 1, 1714, "fnt"},
    {23, S::Scripts, 1, 1725, "sc"},
    {24, S::Cursor, 0, 0, nullptr},
    {25, S::FirstProc, 0, 0, nullptr},
    {26, S::Steam, 0, 0, nullptr},
};

}  // namespace

const StartupStepRow* StartupSteps() { return kSteps; }

// The size arguments are ignored because the WindowSize step reads the size. The other two are
// stored for the Devices step. A failure undoes nothing here; what earlier steps created stays in
// the members.
bool CGameWnd::OnInit(int, int, int bits, int baseFlags) {
    bits_ = bits;
    baseFlags_ = baseFlags;
    startupTrace_.clear();
    for (const StartupStepRow& row : kSteps) {
        // Recorded before the step runs, so after a failure the last entry of the trace is the
        // step that failed.
        startupTrace_.push_back(row.step);
        const bool ok = g_stepFault != row.step && row.run(*this);
        if (ok) continue;
        if (row.engineError) SetEngineError(row.engineError);
        if (row.line) WriteStepError(row.line, row.tag);
        return false;
    }
    return true;
}

// Tests only that both files can be opened, and stops at the first that cannot. It reports by
// itself because its row in kSteps carries neither code nor line.
bool CGameWnd::CheckRequiredFiles() {
    static const struct {
        const char* file;
        int line;
        const char* text;
    } kRequired[] = {
        {"music\\39.ogg", 1489, "lost file 39.ogg"},
        {"brush\\brush.b5a", 1497, "lost file brush.b5a"},
    };
    for (const auto& r : kRequired) {
        int handle = PakOpen(r.file, 0);
        if (handle < 0) {
            SetEngineError(6);
            WriteStepError(r.line, r.text);
            return false;
        }
        PakClose(handle);
    }
    return true;
}

// Two separate devices, since the UI host hands out the command keys and the quick-slot keys under
// different handles.
void CGameWnd::CreateKeyDevices() {
    commandKeys_ = InputCreateDevice(2, 0);
    InputResetDevice(commandKeys_);
    for (int key : kCommandKeys) InputAddKey(commandKeys_, key);
    functionKeys_ = InputCreateDevice(2, 0);
    InputResetDevice(functionKeys_);
    for (int key : kFunctionKeys) InputAddKey(functionKeys_, key);
}

// Reads all names first and then loads the files, keeping names and handles in two lists with
// matching indexes. A failure is reported here with the file name, and OnInit then adds the report
// of its own row, "sysf".
bool CGameWnd::LoadSystemObjects(const char* systemFile) {
    systemObjectNames_.clear();
    {
        // The extra block ends the parser's life before the object files are loaded.
        CXMLParse xml;
        if (!xml.Load(systemFile, GetTextCodePageKind(), 0)) {
            SetEngineError(1);
            WriteStepError(1108, systemFile);
            return false;
        }
        XmlNode* node = xml.FindNode("object");
        char name[64];
        for (int index = 1; XmlIsNode(node); ++index) {
            // Indexes count from 1 and the first missing or empty name ends the list: with entries
            // 1, 2 and 4 only two are read. No "object" node means an empty list, which is not an
            // error.
            if (!xml.GetAttrString(node, "load", index, name, sizeof name) || name[0] == 0) break;
            systemObjectNames_.emplace_back(name);
        }
    }
    // Every slot starts as -1, so after a failure part-way the files not yet tried are marked as
    // not loaded.
    systemObjects_.assign(systemObjectNames_.size(), -1);
    for (size_t i = 0; i < systemObjectNames_.size(); ++i) {
        const int handle = ShellLoadThingsFile(systemObjectNames_[i].c_str());
        systemObjects_[i] = handle;
        if (handle == -1) {
            SetEngineError(1);
            WriteStepError(1128, systemObjectNames_[i].c_str());
            return false;
        }
    }
    return true;
}

// Frees all handles before loading again from the remembered names, so each object keeps its index
// though its handle may change. A file that fails to load is not reported; its slot simply takes
// the returned value.
void CGameWnd::ReloadSystemObjects() {
    for (int& handle : systemObjects_) {
        if (handle >= 0) ShellFreeThingsFile(handle);
        handle = -1;
    }
    for (size_t i = 0; i < systemObjectNames_.size(); ++i) {
        systemObjects_[i] = ShellLoadThingsFile(systemObjectNames_[i].c_str());
    }
    ShellRefreshCursorShape();
    ResetDrawList();
}

void CGameWnd::ShowSystemNotice(int64_t textId, const char* text) {
    // Outside the stage proc the notice is dropped without a word.
    if (!procManager_ || procManager_->kind() != kProcStage || !procManager_->proc()) return;
    std::string message;
    // A non-zero id wins over the text. A text alone is put into message 801, which serves as the
    // format, and with neither the fixed message 2346 is shown.
    if (textId) {
        message = GetMsgString(textId);
    } else if (text) {
        char buffer[1024];
        FormatChecked(buffer, sizeof buffer, GetMsgString(801), text);
        message = buffer;
    } else {
        message = GetMsgString(2346);
    }
    UiWindowLogic().AddSystemMessage(message.c_str(), 7);
}

// ---- Window events ----

void CGameWnd::Close() {
    CDXWnd::Close();
    // Loading is only asked to stop here; OnExit does the waiting.
    ShellRequestWindowLoadStop();
    RequestLoadStop();
}

void CGameWnd::OnKeyDown(uint32_t virtualKey, uint32_t) {
    // 27 is the Escape key, which ends a running movie.
    if (virtualKey == 27) MovieStop();
}

void CGameWnd::OnActivateApp(bool active) {
    // While a browser is open, losing the focus does not count as leaving the game: the window
    // stays active and the base class is not told.
    if (!active && ShellBrowserCount() > 0) {
        active_ = true;
        return;
    }
    CDXWnd::OnActivateApp(active);
}

void CGameWnd::SwitchFullScreen() {
    fullScreen_ = fullScreen_ ? 0 : 1;
    ShellFullScreenChanged(fullScreen_ != 0);
}

// ---- Shut-down ----

void CGameWnd::OnExit() {
    // Both loaders must have finished before anything is released, since they could still be using
    // it.
    ShellWaitWindowLoading();
    WaitLoadingThread();
    ShellSaveRobotData();
    // Goes before the sprite and window managers, to which it holds plain pointers.
    procManager_.reset();
    if (IsSteamLaunch()) SteamApiShutdown();
    if (commandKeys_ >= 0) InputDestroyDevice(commandKeys_);
    if (functionKeys_ >= 0) InputDestroyDevice(functionKeys_);
    // Marks the devices as gone, so the UI host answers -1 and a repeated call would not destroy
    // them twice.
    commandKeys_ = functionKeys_ = -1;
    // The files scripts still hold are closed, and the natives let go of the sprite manager,
    // before the Lua state and the sprite manager go.
    ShellShutdownScripts();
    ShellDeleteWindowLua();
    spriteManager_.reset();
    wndManager_.reset();
    ShellFreeWordFilter();
    ShellClearObjectFootprints();
    FreeXmlDefine();
    ShellFreePathBuffers();
    ScriptShutdown();
    ShellFreeAllThings();
    ShutdownShapes();
    ShutdownRenderer();
    CDXWnd::OnExit();
    // Last, as the counterpart of the network start in the first step.
    NetCleanup();
}

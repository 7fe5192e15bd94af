// The launcher window over SDL2 and SDL2_ttf.
#include "launcher/launcher_window.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/config/profile_writer.h"
#include "engine/core/clock.h"
#include "engine/core/lock_file.h"
#include "engine/util/page_opener.h"
#include "launcher/ini_documents.h"
#include "launcher/launcher_strings.h"
#include "launcher/patch_log.h"
#include "launcher/patch_paths.h"

extern char** environ;

namespace {
const char* const kFontPaths[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

TTF_Font* OpenFont(int size) {
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    for (const char* p : kFontPaths)
        if (TTF_Font* f = TTF_OpenFont(p, size)) return f;
    return nullptr;
}

// The picture of each button bitmap: its label (string id) and its look.
enum ButtonLook { kLookNormal, kLookHover, kLookDisabled };
struct ButtonPicture {
    int bitmap;
    int label;
    ButtonLook look;
};
const ButtonPicture kPictures[] = {
    {132, 200, kLookNormal}, {133, 200, kLookHover}, {134, 200, kLookDisabled},
    {135, 201, kLookNormal}, {136, 201, kLookHover}, {137, 201, kLookDisabled},
    {138, 204, kLookNormal}, {139, 204, kLookHover},
    {140, 203, kLookNormal}, {141, 203, kLookHover},
    {142, 205, kLookNormal}, {143, 205, kLookHover},
    {144, 202, kLookNormal}, {145, 202, kLookHover}, {146, 202, kLookDisabled},
    {150, 206, kLookNormal}, {151, 206, kLookHover},
};

void Fill(SDL_Surface* s, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    SDL_Rect rc{x, y, w, h};
    SDL_FillRect(s, &rc, SDL_MapRGB(s->format, r, g, b));
}

void Outline(SDL_Surface* s, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Fill(s, x, y, w, 1, r, g, b);
    Fill(s, x, y + h - 1, w, 1, r, g, b);
    Fill(s, x, y, 1, h, r, g, b);
    Fill(s, x + w - 1, y, 1, h, r, g, b);
}

std::string Replace1(std::string format, const std::string& value) {
    size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, value);
    return format;
}
}  // namespace

// ---------------------------------------------------------------- small files and helpers

int ReadLauncherIniInt(const std::string& file, const std::string& section, const std::string& key, int fallback) {
    return ReadIniFileInt(file, section.c_str(), key.c_str(), fallback);
}

std::string DisplayVersion(const std::string& version) {
    if (version.compare(0, 3, "9.1") == 0) return "10.0" + version.substr(3);
    return version;
}

void LogSystemInfo() {
    StartLog("=== System Information ===\n");
    char folder[260];
    if (getcwd(folder, sizeof folder)) StartLog("GameDir: %s\n", folder);
    else {
        StartLog("GameDir: Unknown (GetCurrentDirectory failed)\n");
        folder[0] = '.';
        folder[1] = '\0';
    }
    struct utsname u{};
    std::string osName;
    {
        std::ifstream in("/etc/os-release");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("PRETTY_NAME=", 0) == 0) osName = line.substr(12);
        if (osName.size() >= 2 && osName.front() == '"') osName = osName.substr(1, osName.size() - 2);
    }
    if (uname(&u) == 0) StartLog("OS: %s %s (%s)\n", u.sysname, u.release, osName.empty() ? "unknown" : osName.c_str());
    else StartLog("OS: Unknown\n");
    std::string cpu;
    {
        std::ifstream in("/proc/cpuinfo");
        std::string line;
        while (cpu.empty() && std::getline(in, line))
            if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) cpu = line.substr(line.find(':') + 2);
    }
    if (!cpu.empty()) StartLog("CPU: %s\n", cpu.substr(0, 511).c_str());
    else StartLog("CPU: Unknown\n");
    const char* lang = getenv("LANG");
    if (lang && *lang) StartLog("Language: %.64s\n", lang);
    else StartLog("Language: Unknown\n");
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver) StartLog("GPU: %s video driver\n", driver);
    else StartLog("GPU: Unknown\n");
    SDL_DisplayMode mode{};
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) StartLog("Resolution: %dx%d\n", mode.w, mode.h);
    else StartLog("Resolution: 0x0\n");
    struct sysinfo si{};
    if (sysinfo(&si) == 0) {
        unsigned long long bytes = static_cast<unsigned long long>(si.totalram) * si.mem_unit;
        StartLog("RAM: %llu GB\n", (bytes + 536870912ull) / 1073741824ull);
    }
    struct statvfs st{};
    if (statvfs(folder, &st) == 0)
        StartLog("Disk: Total %.1f GB / Free %.1f GB\n", static_cast<double>(st.f_blocks) * st.f_frsize / 1073741824.0,
                 static_cast<double>(st.f_bavail) * st.f_frsize / 1073741824.0);
    StartLog("========================\n");
}

bool AcquireLauncherLock() {
    static CLockFile lock;  // held until the process ends
    std::string folder = GetPrivateRuntimeFolder();
    if (folder.empty()) return true;  // no lock possible: do not keep the user out
    return lock.TryLock(folder + "corvanta-start.lock");
}

// ---------------------------------------------------------------- the window

CLauncherWindow::CLauncherWindow(bool withWindow) : withWindow_(withWindow) {
    frame_ = SDL_CreateRGBSurfaceWithFormat(0, kLauncherWidth, kLauncherHeight, 32, SDL_PIXELFORMAT_XRGB8888);
    font_ = OpenFont(13);
    small_ = OpenFont(12);
    title_ = OpenFont(30);
    hooks.languageDialog = [] { return RunLanguageDialog(); };
    hooks.openUrl = [](const std::string& url) { return OpenPageInBrowser("xdg-open", url); };
    hooks.messageBox = [this](const std::string& text, bool error) {
        if (window_ &&
            SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                                     LauncherText(ResourceLanguageId, 2).c_str(), text.c_str(), window_) == 0)
            return;
        fprintf(stderr, "%s\n", text.c_str());
    };
}

CLauncherWindow::~CLauncherWindow() {
    OnDestroy();
    if (font_) TTF_CloseFont(font_);
    if (small_) TTF_CloseFont(small_);
    if (title_) TTF_CloseFont(title_);
    if (frame_) SDL_FreeSurface(frame_);
    if (window_) SDL_DestroyWindow(window_);
}

void CLauncherWindow::ShowMessage(const std::string& text, bool error) {
    if (hooks.messageBox) hooks.messageBox(text, error);
}

bool CLauncherWindow::OnCreate() {
    if (!frame_) return false;
    SDL_Rect area{0, 0, kLauncherWidth, kLauncherHeight};
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayUsableBounds(0, &area) == 0) {
        x_ = area.x + (area.w - kLauncherWidth) / 2;
        y_ = area.y + (area.h - kLauncherHeight) / 2;
    }
    if (withWindow_) {
        window_ = SDL_CreateWindow(LauncherText(ResourceLanguageId, 2).c_str(), x_, y_, kLauncherWidth, kLauncherHeight,
                                   SDL_WINDOW_BORDERLESS);
        if (!window_) return false;
    }
    progress_ = 0;
    commands_.Add(std::make_unique<CCommand>(0, 0, 551, 500, kCmdSkin, 129, 129, 129, 129));
    commands_.Add(std::make_unique<CCommand>(121, 468, 91, 23, kCmdLanguage, 144, 145, 145, 146));
    commands_.Add(std::make_unique<CCommand>(230, 468, 91, 23, kCmdHomePage, 140, 141, 141, 140));
    commands_.Add(std::make_unique<CCommand>(339, 468, 91, 23, kCmdDownloadPage, 138, 139, 139, 138));
    commands_.Add(std::make_unique<CCommand>(448, 468, 91, 23, kCmdClose, 142, 143, 143, 142));
    // The news page opens in the system browser: a link in the middle of the news area.
    commands_.Add(std::make_unique<CCommand>(150, 380, 253, 23, kCmdNews, 150, 151, 151, 150));
    bool steam = CheckSteamLanguage();
    patchMode_ = !(steam && ReadLauncherIniInt("steam.ini", "SETTING", "DoPatch", 0) == 0);
    if (patchMode_) {
        commands_.Add(std::make_unique<CCommand>(12, 468, 91, 23, kCmdUpdate, 135, 136, 136, 137));
        commands_.Enable(kCmdUpdate, false, false);
        commands_.Enable(kCmdLanguage, false, false);
        DeleteOldLoaders();
        StartTimer(1, 1000);
        ReadUpdateSettings(GlobalUpdateSettings());
    } else {
        commands_.Add(std::make_unique<CCommand>(12, 468, 91, 23, kCmdStartGame, 132, 133, 133, 134));
        OpenNewsPage();
    }
    Render();
    return true;
}

void CLauncherWindow::OnDestroy() {
    StopTimers();
    if (update_) {
        update_->RequestCancel();  // status 12
        update_.reset();           // waits for the update thread
    }
    net_.CloseSession();
}

void CLauncherWindow::DeleteOldLoaders() {
    char folder[256];
    if (!getcwd(folder, sizeof folder)) return;
    for (int n = 1; n <= 6; ++n) {
        char name[300];
        snprintf(name, sizeof name, "%s/loader%02d.exe", folder, n);
        unlink(name);
    }
}

bool CLauncherWindow::CheckSteamLanguage() {
    bool steam = ReadLauncherIniInt("steam.ini", "SOURCE", "Steam", 0) == 1;
    if (steam && ReadLauncherIniInt("steam.ini", "DATA", "SelectedLanguage", 0) != 1) {
        ChooseLanguage();
        WriteIniFileValue("steam.ini", "DATA", "SelectedLanguage", "1");
    }
    return steam;
}

// The language dialog. A choice is written to language.ini and applies from the next start: the
// launcher's texts and the patch engine's keep the language they started with for the whole run.
// A language other than the one shown is answered with a box, in the chosen language, that says
// so.
void CLauncherWindow::ChooseLanguage() {
    if (hooks.languageDialog && hooks.languageDialog()) {
        WriteIniFileValue("language.ini", "SETTING", "Language", std::to_string(CurrentLanguage % 100));
        const int chosen = ResourceLanguageFromIndex(CurrentLanguage);
        if (chosen != ResourceLanguageId && hooks.messageBox) hooks.messageBox(LauncherText(chosen, kTextLanguageNextStart), false);
    }
    commands_.ResetState(kCmdLanguage, 0);
}

void CLauncherWindow::OpenNewsPage() {
    LogSystemInfo();
    StartLog("News page: %s (opened in the system browser on request)\n", LauncherText(ResourceLanguageId, 166).c_str());
}

void CLauncherWindow::StartTimer(int slot, uint32_t interval) {
    timerOn_[slot] = true;
    timerInterval_[slot] = interval;
    timerDue_[slot] = ClockTickCount() + interval;
}

void CLauncherWindow::StopTimers() {
    for (bool& on : timerOn_) on = false;
}

void CLauncherWindow::BeginUpdate() {
    // An update whose thread has not ended (a retry may be running) is never replaced.
    if (update_ && !update_->Ended) return;
    StopTimers();
    const UpdateSettings& s = GlobalUpdateSettings();
    PatchLog("[CONNECT] update started gameName=\"%s\" host=%s port=%d passive=%d", profile_.GameName.c_str(),
             s.PatchHost.c_str(), s.UpdatePort, s.PassiveMode ? 1 : 0);
    if (!ReadGameProfile(profile_)) {
        ShowMessage(LauncherText(ResourceLanguageId, 19), true);
        commands_.Enable(kCmdUpdate, true, true);
        commands_.Enable(kCmdLanguage, true, true);
        return;
    }
    if (newsPending_) {
        newsPending_ = false;
        OpenNewsPage();
    }
    progress_ = 0;
    update_.reset();
    update_ = std::make_unique<COnlineUpdate>(
        profile_, [](const GameProfile& p) { WriteGameProfile(p, GlobalUpdateSettings()); }, &net_);
    update_->StartThread();
    StartTimer(2, 500);
    StartTimer(3, 0);
}

void CLauncherWindow::UpdateProgressBar() {
    if (!update_ || !net_.CanRead()) return;
    int64_t done = 0, total = 0;
    std::string name;
    if (update_->GetJobProgress(done, total, name) && total > 0)
        progress_ = static_cast<int>(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
}

void CLauncherWindow::RefreshStatus() {
    versionLine_.clear();
    statusLine_.clear();
    if (!update_) return;
    // The outcome is final only once the update thread has ended; until then it shows progress.
    const bool ended = update_->Ended;
    if (ended && update_->Failed) {
        if (update_->Finished) OnFinish();
        else OnError();
        ShowMessage(update_->GetStatusText(), true);
        return;
    }
    if (ended && !update_->Finished) {  // ended without an outcome: nothing more will come
        OnError();
        return;
    }
    std::string version = update_->GetLatestDescribedVersion();
    if (!version.empty()) versionLine_ = (LauncherText(ResourceLanguageId, 20) + DisplayVersion(version)).substr(0, 255);
    if (ended) {
        OnFinish();
        progress_ = 100;
        return;
    }
    std::string text = update_->GetStatusText();
    switch (update_->StatusCode) {
        case 5: {
            int count = update_->PlanFileCount;
            if (count < 1) break;
            int64_t done = 0, total = 0;
            std::string name;
            if (update_->GetJobProgress(done, total, name))
                statusLine_ = LauncherText(ResourceLanguageId, 21) + name + "(" + LauncherText(ResourceLanguageId, 22) +
                              std::to_string(update_->FilesDone.load()) + "/" + std::to_string(count) + ")";
            else
                statusLine_ = "(" + LauncherText(ResourceLanguageId, 22) + "0/" + std::to_string(count) + ")";
            break;
        }
        case 8:
            statusLine_ = Replace1(text, update_->GetDetail());
            break;
        case 17:
            dots_ += dotStep_;
            if (dots_ >= 8 || dots_ <= 0) dotStep_ = -dotStep_;
            statusLine_ = text + std::string(dots_ > 0 ? static_cast<size_t>(dots_) : 0, '.');
            break;
        default:
            statusLine_ = text;
    }
    statusLine_ = statusLine_.substr(0, 255);
}

void CLauncherWindow::OnFinish() {
    StopTimers();
    PatchLog("[RESULT] OnFinish entered total_bytes=%lld", static_cast<long long>(update_ ? update_->TotalBytes.load() : 0));
    progress_ = 100;
    PatchLog(access("corvan.dat", F_OK) == 0 ? "[RESULT] corvan.dat: Exists\n" : "[RESULT] corvan.dat: Not Found\n");
    commands_.Replace(kCmdUpdate, 12, 468, 91, 23, kCmdStartGame, 132, 133, 133, 134);
    commands_.Enable(kCmdStartGame, true, true);
    commands_.Enable(kCmdLanguage, true, true);
}

void CLauncherWindow::OnError() {
    StopTimers();
    PatchLog("[ERROR] OnError status=%d msg=\"%s\"", update_ ? update_->StatusCode.load() : -1,
             update_ ? update_->GetStatusText().c_str() : "");
    commands_.Enable(kCmdUpdate, true, true);
    commands_.Enable(kCmdLanguage, true, true);
    progress_ = 100;
    versionLine_.clear();
    statusLine_.clear();
    if (update_ && update_->StatusCode == 16) Close();
}

bool CLauncherWindow::ExecuteGame(const std::string& commandLine) {
    std::string folder = FolderOf(commandLine);
    // The child starts in the program's folder, so a relative path is made absolute first.
    std::error_code error;
    std::string program = std::filesystem::absolute(commandLine, error).string();
    if (error) program = commandLine;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        PatchLog("[ERROR] ExecuteGame: CreateProcess failed path=\"%s\" err=%lu", commandLine.c_str(),
                 static_cast<unsigned long>(rc));
        return false;
    }
    return true;
}

void CLauncherWindow::StartGame() {
    commands_.Enable(kCmdStartGame, false, true);
    std::string commandLine = "./" + LauncherText(ResourceLanguageId, 24);
    if (ExecuteGame(commandLine)) {
        Close();
        return;
    }
    commands_.Enable(kCmdStartGame, true, true);
    ShowMessage(LauncherText(ResourceLanguageId, 23), true);
}

void CLauncherWindow::OnCommand(int state, int index) {
    if (index < 0 || index >= commands_.Count()) return;
    if (state == kCmdHeld) {
        if (!dragging_) {
            dragging_ = true;
            if (window_) SDL_CaptureMouse(SDL_TRUE);
        }
        return;
    }
    if (state != kCmdPressed) return;
    switch (commands_.At(index)->id) {
        case kCmdStartGame: StartGame(); break;
        case kCmdUpdate:
            BeginUpdate();
            commands_.Enable(kCmdUpdate, false, false);
            commands_.Enable(kCmdLanguage, false, false);
            break;
        case kCmdHomePage: hooks.openUrl(LauncherText(ResourceLanguageId, 167)); break;
        case kCmdDownloadPage: hooks.openUrl(LauncherText(ResourceLanguageId, 168)); break;
        case kCmdNews: hooks.openUrl(LauncherText(ResourceLanguageId, 166)); break;
        case kCmdClose: Close(); break;
        case kCmdLanguage: ChooseLanguage(); break;
        default: break;
    }
    if (dragging_) {
        dragging_ = false;
        if (window_) SDL_CaptureMouse(SDL_FALSE);
    }
}

void CLauncherWindow::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: Close(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) Close();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                dragX_ = e.button.x;
                dragY_ = e.button.y;
                commands_.OnLButtonDown(e.button.x, e.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (dragging_) {
                if (++moves_ % 5 == 1) {
                    x_ += e.motion.x - dragX_;
                    y_ += e.motion.y - dragY_;
                    if (window_) SDL_SetWindowPosition(window_, x_, y_);
                }
            } else {
                commands_.OnMouseMove(e.motion.x, e.motion.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && dragging_) {
                dragging_ = false;
                if (window_) SDL_CaptureMouse(SDL_FALSE);
            }
            break;
        default: break;
    }
}

void CLauncherWindow::Pump() {
    for (int guard = 0; guard < 1000 && !commands_.Posted().empty(); ++guard) {
        CommandMessage m = commands_.Posted().front();
        commands_.Posted().pop_front();
        OnCommand(m.state, m.index);
    }
    uint32_t now = ClockTickCount();
    for (int slot = 1; slot <= 3; ++slot) {
        if (!timerOn_[slot] || static_cast<int32_t>(now - timerDue_[slot]) < 0) continue;
        timerDue_[slot] = now + timerInterval_[slot];
        if (slot == 1) BeginUpdate();
        else if (slot == 2) RefreshStatus();
        else UpdateProgressBar();
    }
}

void CLauncherWindow::DrawText(const std::string& text, int x, int y, int w, int h, int align, SDL_Color color,
                               TTF_Font* font) {
    if (text.empty() || !font) return;
    SDL_Surface* t = TTF_RenderUTF8_Blended(font, text.c_str(), color);
    if (!t) return;
    int tx = align == 0 ? x : align == 1 ? x + (w - t->w) / 2 : x + w - t->w;
    SDL_Rect clip{x, y, w, h};
    SDL_SetClipRect(frame_, &clip);
    SDL_Rect dst{tx, y + (h - t->h) / 2, t->w, t->h};
    SDL_BlitSurface(t, nullptr, frame_, &dst);
    SDL_SetClipRect(frame_, nullptr);
    SDL_FreeSurface(t);
}

void CLauncherWindow::DrawButton(const CCommand& c) {
    int bitmap = c.Bitmap();
    const ButtonPicture* pic = nullptr;
    for (const ButtonPicture& p : kPictures)
        if (p.bitmap == bitmap) pic = &p;
    if (!pic) return;  // the skin entry and unknown pictures
    int w = c.right - c.left + 1, h = c.bottom - c.top + 1;
    bool pressed = c.state == kCmdPressed;
    switch (pic->look) {
        case kLookNormal: Fill(frame_, c.left, c.top, w, h, 52, 78, 128); break;
        case kLookHover: Fill(frame_, c.left, c.top, w, h, pressed ? 36 : 78, pressed ? 56 : 116, pressed ? 96 : 184); break;
        case kLookDisabled: Fill(frame_, c.left, c.top, w, h, 70, 72, 78); break;
    }
    Outline(frame_, c.left, c.top, w, h, 150, 160, 190);
    SDL_Color color = pic->look == kLookDisabled ? SDL_Color{140, 140, 140, 255} : SDL_Color{240, 240, 240, 255};
    DrawText(LauncherText(ResourceLanguageId, pic->label), c.left, c.top + (pressed ? 1 : 0), w, h, 1, color, small_);
}

void CLauncherWindow::Render() {
    // The skin: a dark gradient, the title and the frame of the news area.
    for (int y = 0; y < kLauncherHeight; ++y) {
        uint8_t v = static_cast<uint8_t>(40 - y * 28 / kLauncherHeight);
        Fill(frame_, 0, y, kLauncherWidth, 1, static_cast<uint8_t>(v / 2 + 6), static_cast<uint8_t>(v / 2 + 8), v);
    }
    Outline(frame_, 0, 0, kLauncherWidth, kLauncherHeight, 90, 100, 140);
    DrawText(LauncherText(ResourceLanguageId, 2), 20, 40, 511, 70, 1, SDL_Color{230, 200, 120, 255}, title_);
    Fill(frame_, 10, 161, 534, 264, 16, 20, 32);
    Outline(frame_, 9, 160, 536, 266, 80, 90, 120);
    DrawText(LauncherText(ResourceLanguageId, 207), 20, 170, 513, 20, 0, SDL_Color{230, 200, 120, 255}, font_);
    DrawText(LauncherText(ResourceLanguageId, 166), 20, 200, 513, 20, 0, SDL_Color{170, 190, 230, 255}, small_);
    // Progress bar.
    Fill(frame_, 10, 428, 535, 10, 30, 34, 44);
    Outline(frame_, 10, 428, 535, 10, 90, 100, 130);
    int fill = progress_ < 0 ? 0 : progress_ > 100 ? 100 : progress_;
    if (fill > 0) Fill(frame_, 11, 429, 533 * fill / 100, 8, 80, 170, 90);
    // Buttons in table order, then the two text lines.
    for (int i = 0; i < commands_.Count(); ++i) DrawButton(*commands_.At(i));
    DrawText(versionLine_, 8, 442, 533, 17, 0, SDL_Color{220, 220, 220, 255}, small_);
    DrawText(statusLine_, 8, 442, 533, 17, 2, SDL_Color{220, 220, 220, 255}, small_);
    if (window_) {
        if (SDL_Surface* screen = SDL_GetWindowSurface(window_)) {
            SDL_BlitSurface(frame_, nullptr, screen, nullptr);
            SDL_UpdateWindowSurface(window_);
        }
    }
}

int CLauncherWindow::RunLoop() {
    while (!closed_) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 20)) {
            HandleEvent(e);
            while (SDL_PollEvent(&e)) HandleEvent(e);
        }
        Pump();
        Render();
    }
    OnDestroy();
    return 0;
}

// ---------------------------------------------------------------- language dialog

bool RunLanguageDialog() {
    static const char* const kNames[4] = {"繁體中文 (Traditional Chinese)", "简体中文 (Simplified Chinese)",
                                          "日本語 (Japanese)", "English"};
    SDL_Window* w = SDL_CreateWindow("Corvanlux Global - Select Language", SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, 330, 200, 0);
    if (!w) return false;
    TTF_Font* font = OpenFont(13);
    int selected = CurrentLanguage >= 1 && CurrentLanguage <= 4 ? CurrentLanguage - 1 : 0;
    int result = -1;
    while (result < 0) {
        SDL_Surface* s = SDL_GetWindowSurface(w);
        if (!s) break;
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 240, 240, 240));
        auto text = [&](const char* t, int x, int y, SDL_Color c) {
            if (!font) return;
            if (SDL_Surface* r = TTF_RenderUTF8_Blended(font, t, c)) {
                SDL_Rect d{x, y, r->w, r->h};
                SDL_BlitSurface(r, nullptr, s, &d);
                SDL_FreeSurface(r);
            }
        };
        text("Please select your language", 60, 10, SDL_Color{0, 0, 0, 255});
        for (int i = 0; i < 4; ++i) {
            SDL_Rect row{20, 40 + i * 26, 290, 24};
            bool sel = i == selected;
            SDL_FillRect(s, &row, sel ? SDL_MapRGB(s->format, 0, 120, 215) : SDL_MapRGB(s->format, 255, 255, 255));
            text(kNames[i], 28, 43 + i * 26, sel ? SDL_Color{255, 255, 255, 255} : SDL_Color{0, 0, 0, 255});
        }
        SDL_Rect ok{80, 155, 70, 26}, cancel{180, 155, 70, 26};
        SDL_FillRect(s, &ok, SDL_MapRGB(s->format, 210, 210, 210));
        SDL_FillRect(s, &cancel, SDL_MapRGB(s->format, 210, 210, 210));
        text("OK", 104, 159, SDL_Color{0, 0, 0, 255});
        text("Cancel", 190, 159, SDL_Color{0, 0, 0, 255});
        SDL_UpdateWindowSurface(w);
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100)) continue;
        if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) result = 0;
        if (e.type == SDL_KEYDOWN) {
            if (e.key.keysym.sym == SDLK_ESCAPE) result = 0;
            if (e.key.keysym.sym == SDLK_RETURN) result = 1;
            if (e.key.keysym.sym == SDLK_UP && selected > 0) --selected;
            if (e.key.keysym.sym == SDLK_DOWN && selected < 3) ++selected;
        }
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
            SDL_Point p{e.button.x, e.button.y};
            for (int i = 0; i < 4; ++i) {
                SDL_Rect row{20, 40 + i * 26, 290, 24};
                if (SDL_PointInRect(&p, &row)) selected = i;
            }
            if (SDL_PointInRect(&p, &ok)) result = 1;
            if (SDL_PointInRect(&p, &cancel)) result = 0;
        }
    }
    if (font) TTF_CloseFont(font);
    SDL_DestroyWindow(w);
    if (result == 1) CurrentLanguage = selected + 1;
    return result == 1;
}

// The main window over SDL2: window creation, device start-up order, the event loop with its
// active / inactive / minimised rules, and the event table that calls the virtual operations.
#include "platform/window/dxwnd.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/util/text_convert.h"
#include "platform/input/dxinput.h"
#include "platform/movie/dxmovie.h"
#include "platform/sound/audio_mixer.h"
#include "platform/sound/dxsound.h"
#include "platform/input/key_table.h"
#include "platform/video/dxvideo.h"
#include "platform/window/dxerror.h"
#include "platform/window/dxwnd_devices.h"

namespace {

CDXWnd* g_window = nullptr;

// Focus gained starts the audio engine and resumes the streams paused by focus loss; focus
// lost pauses them and stops the engine.
void SetAudioActive(bool active) {
    CAudioEngine* engine = SoundGetEngine();
    if (active) {
        if (engine) engine->StartEngine();
        SoundResumeMusic();
        SoundResumeVoice();
    } else {
        SoundPauseMusic();
        SoundPauseVoice();
        if (engine) engine->StopEngine();
    }
}

DxDeviceHooks DefaultDevices() {
    DxDeviceHooks h;
    h.soundInit = [](SDL_Window* w, bool listener3D, int sources) { return SoundInit(w, listener3D, sources); };
    h.soundShutdown = SoundShutdown;
    h.soundUpdate = SoundUpdate;
    h.soundApplyVolumes = SoundApplyVolumes;
    h.setAudioActive = SetAudioActive;
    h.movieInit = [] { MovieInit(); };
    h.movieShutdown = MovieShutdown;
    h.movieStop = MovieStop;
    h.movieIsPlaying = MovieIsPlaying;
    h.moviePause = MoviePause;
    h.movieResume = MovieResume;
    h.movieDeviceChanged = MovieDeviceChanged;
    h.movieSetActive = MovieSetActive;
    h.movieSetRect = [](int x, int y, int w, int h) {
        MovieRect r;
        r.left = x;
        r.top = y;
        r.right = x + w;
        r.bottom = y + h;
        MovieSetRect(&r);
    };
    return h;
}

DxDeviceHooks g_devices = DefaultDevices();

uint32_t PackLParam(int lo, int hi) {
    return static_cast<uint32_t>(static_cast<uint16_t>(lo)) | static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16;
}

uint32_t MouseFlags() {
    uint32_t state = SDL_GetMouseState(nullptr, nullptr);
    uint32_t mk = 0;
    if (state & SDL_BUTTON_LMASK) mk |= kMkLButton;
    if (state & SDL_BUTTON_RMASK) mk |= kMkRButton;
    if (state & SDL_BUTTON_MMASK) mk |= kMkMButton;
    return mk;
}

}  // namespace

DxDeviceHooks& DxDevices() { return g_devices; }
void ResetDxDevices() { g_devices = DefaultDevices(); }

CDXWnd* GetDXWnd() { return g_window; }

void ShowSystemCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

bool SetWindowIconFromFile(const char* bmpPath) {
    CDXWnd* w = g_window;
    if (!w || !w->window() || !bmpPath) return false;
    SDL_Surface* icon = SDL_LoadBMP(bmpPath);
    if (!icon) return false;
    SDL_SetWindowIcon(w->window(), icon);
    SDL_FreeSurface(icon);
    return true;
}

bool IsForegroundProcess() {
    CDXWnd* w = g_window;
    return w && w->window() && (SDL_GetWindowFlags(w->window()) & SDL_WINDOW_INPUT_FOCUS);
}

CDXWnd::CDXWnd() {
    g_window = this;
    ClearDxErrorText();
}

CDXWnd::~CDXWnd() {
    DestroyWindow();
    if (sdlVideo_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdlVideo_ = false;
    }
    if (g_window == this) g_window = nullptr;
}

void CDXWnd::DestroyWindow() {
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

bool CDXWnd::RegisterGameWindow(void* instance, const char* className, const char* title, SDL_Window* parent,
                                int icon) {
    instance_ = instance;
    if (!sdlVideo_) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "video: %s\n", SDL_GetError());
            FormatDxError(kDxErrFail, __FILE__, __LINE__, nullptr);
            return false;
        }
        sdlVideo_ = true;
    }
    // A 1 x 1 borderless window; the video layer gives it its style, size and place. OpenGL is
    // asked for where the driver has it, so the video layer can present through a shader.
    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    window_ = SDL_CreateWindow(title ? title : "", 0, 0, 1, 1, flags | SDL_WINDOW_OPENGL);
    if (!window_) window_ = SDL_CreateWindow(title ? title : "", 0, 0, 1, 1, flags);
    if (!window_) {
        std::fprintf(stderr, "video: %s\n", SDL_GetError());
        FormatDxError(kDxErrFail, __FILE__, __LINE__, nullptr);
        return false;
    }
    (void)className;
    (void)parent;
    (void)icon;
    OnCreate(0, 0);
    return true;
}

bool CDXWnd::OnInit(int width, int height, int bits, int flags) {
    if (!(flags & kDxNoSound)) {
        if (!g_devices.soundInit(window_, (flags & kDxSound3D) != 0, 32)) FormatLastDxError();
    }
    UpdateFocus(true);
    if (!InputStart(instance_, window_, (flags & kDxWindowInput) ? 1 : 0)) {
        FormatLastDxError();
        return false;
    }
    if (!VideoStart(window_, width, height, bits, (flags & kDxFullScreen) != 0, (flags & kDxLockFrameBuffer) != 0)) {
        FormatLastDxError();
        return false;
    }
    videoStarted_ = true;
    OnInputLangChange(0, 0);
    g_devices.movieInit();
    UpdateFocus(true);
    SetMousePos(width / 2, height / 2);
    LogDisplayModes();
    return true;
}

void CDXWnd::OnExit() {
    g_devices.movieShutdown();
    g_devices.soundShutdown();
    InputShutdown();
    VideoShutdown();
    videoStarted_ = false;
}

void CDXWnd::Close() {
    if (!window_) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(window_);
    SDL_PushEvent(&e);
}

void CDXWnd::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    OnActivateApp(active);
}

void CDXWnd::UpdateFocus(bool force) {
    bool focused = active_ && !minimised_ && IsForegroundProcess();
    if (focused == focused_ && !force) return;
    focused_ = focused;
    g_devices.movieSetActive(focused);
    // Without a display (SDL's dummy video driver) no window ever takes the focus and no other
    // program is in front: the sound plays (to SDL's disk driver in headless runs).
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless = driver && std::strcmp(driver, "dummy") == 0;
    g_devices.setAudioActive(focused || headless);
}

void CDXWnd::OnActivateApp(bool active) {
    UpdateFocus(false);
    if (IsFullScreen() && window_) {
        if (active) {
            SDL_RestoreWindow(window_);
        } else {
            SDL_MinimizeWindow(window_);
        }
    }
    if (active) activationCountdown_ = 60;
    InputSetAcquire(active);
    InputXInputEnable(active);
}

void CDXWnd::OnMove(uint32_t, uint32_t) {
    if (!window_) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    g_devices.movieSetRect(x, y, w, h);
    SetInputViewport(GetScreenWidth(), GetScreenHeight(), w, h);
}

void CDXWnd::OnSize(uint32_t wParam, uint32_t lParam) { CDXWnd::OnMove(wParam, lParam); }

void CDXWnd::ToggleFullScreen() {
    bool paused = false;
    if (g_devices.movieIsPlaying()) {
        g_devices.moviePause();
        paused = true;
    }
    if (VideoToggleFullScreen(window_)) OnFullScreenToggled();
    if (paused) {
        g_devices.movieDeviceChanged();
        g_devices.movieResume();
    }
}

void CDXWnd::OnSysKeyDown(uint32_t virtualKey, uint32_t) {
    if (virtualKey == 0x0D) {
        if (fullScreenSwitchAllowed_) ToggleFullScreen();
    } else if (virtualKey == 0x73) {
        if (altF4Closes_) Close();
    }
}

bool CDXWnd::OnSysCommand(uint32_t command, uint32_t) {
    switch (command & 0xFFF0) {
        case kScMaximize:
            if (!fullScreenSwitchAllowed_) return false;
            ToggleFullScreen();
            return true;
        case kScClose:
            Close();
            return true;
        default:
            return false;
    }
}

void CDXWnd::OnDestroy() {
    g_devices.movieStop();
    quit_ = true;
}

bool CDXWnd::OnInputLangChange(uint32_t, uint32_t) {
    // SDL does not tell whether the keyboard layout is an input method's; composition events
    // arrive either way.
    ClearImeLayoutMark();
    return false;
}

void CDXWnd::Update() {
    UpdateFocus(false);
    if (activationCountdown_ > 0) {
        --activationCountdown_;
        g_devices.soundApplyVolumes();
    }
    g_devices.soundUpdate();
    InputUpdate();
    if (reenumerationCountdown_ > 0 && --reenumerationCountdown_ == 0) {
        if (InputReenumerate()) OnInputDevicesChanged();
    }
}

void CDXWnd::OnDeviceChange(uint32_t event, uint32_t) {
    if (event == kDeviceArrival || event == kDeviceRemoveComplete) reenumerationCountdown_ = 60;
}

void CDXWnd::WindowProc(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MOVED: OnMove(0, PackLParam(e.window.data1, e.window.data2)); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    bool minimised = e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                     (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) &&
                                      e.window.event != SDL_WINDOWEVENT_RESTORED);
                    if (minimised != minimised_) {
                        minimised_ = minimised;
                        UpdateFocus(false);
                    }
                    OnSize(0, 0);
                    break;
                }
                case SDL_WINDOWEVENT_MAXIMIZED:
                    // The system's maximise: the full-screen switch when it is allowed.
                    if (OnSysCommand(kScMaximize, 0) && window_) SDL_RestoreWindow(window_);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: SetActive(true); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: SetActive(false); break;
                case SDL_WINDOWEVENT_LEAVE:
                    if (!systemCursorShown_) {
                        SDL_ShowCursor(SDL_ENABLE);
                        systemCursorShown_ = true;
                    }
                    break;
                case SDL_WINDOWEVENT_EXPOSED: OnPaint(); break;
                case SDL_WINDOWEVENT_CLOSE:
                    // The default close: the window goes away and the loop ends.
                    if (window_) SDL_HideWindow(window_);
                    OnDestroy();
                    break;
                default: break;
            }
            break;
        case SDL_QUIT: OnSysCommand(kScClose, 0); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            InputHandleEvent(e);
            VirtualKeyInfo k = ScancodeToVirtualKey(e.key.keysym.scancode);
            if (k.vk == 0) break;
            const uint32_t lParam = KeyMessageLParam(k);
            const bool system = (e.key.keysym.mod & KMOD_ALT) || k.vk == 0x79;
            if (e.type == SDL_KEYDOWN) {
                if (system) {
                    OnSysKeyDown(k.vk, lParam);
                } else {
                    OnKeyDown(k.vk, lParam);
                }
            } else if (system) {
                OnSysKeyUp(k.vk, lParam);
            } else {
                OnKeyUp(k.vk, lParam);
            }
            break;
        }
        case SDL_TEXTINPUT:
            InputHandleEvent(e);
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text.text); *p; ++p) OnChar(*p, 0);
            break;
        case SDL_TEXTEDITING:
        case SDL_MOUSEWHEEL: InputHandleEvent(e); break;
        case SDL_MOUSEMOTION:
            if (systemCursorShown_) {
                SDL_ShowCursor(SDL_DISABLE);
                systemCursorShown_ = false;
            }
            InputHandleEvent(e);
            OnMouseMove(MouseFlags(), PackLParam(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            InputHandleEvent(e);
            const uint32_t lp = PackLParam(e.button.x, e.button.y);
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down && !active_ && IsForegroundProcess()) SetActive(true);
            switch (e.button.button) {
                case SDL_BUTTON_LEFT: down ? OnLButtonDown(MouseFlags(), lp) : OnLButtonUp(MouseFlags(), lp); break;
                case SDL_BUTTON_RIGHT: down ? OnRButtonDown(MouseFlags(), lp) : OnRButtonUp(MouseFlags(), lp); break;
                case SDL_BUTTON_MIDDLE: down ? OnMButtonDown(MouseFlags(), lp) : OnMButtonUp(MouseFlags(), lp); break;
                default: break;
            }
            break;
        }
        case SDL_JOYDEVICEADDED:
        case SDL_CONTROLLERDEVICEADDED: OnDeviceChange(kDeviceArrival, 0); break;
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMOVED: OnDeviceChange(kDeviceRemoveComplete, 0); break;
        default: break;
    }
}

bool CDXWnd::NextEvent(SDL_Event* e) {
    if (held_) {
        if (InputEventNeedsTick(*held_)) return false;
        *e = *held_;
        held_.reset();
        return true;
    }
    if (!SDL_PollEvent(e)) return false;
    if (!InputEventNeedsTick(*e)) return true;
    // A release (or press) that would undo a change no tick has seen: it waits for the tick,
    // and SDL's queue keeps every later event behind it.
    held_ = std::make_unique<SDL_Event>(*e);
    return false;
}

void CDXWnd::RunLoopStep() {
    SDL_Event e;
    if (NextEvent(&e)) {
        WindowProc(e);
    } else if (active_ && !minimised_) {
        Update();
        Render();
    } else if (runWhenInactive_) {
        while (!quit_ && !(active_ && !minimised_)) {
            if (NextEvent(&e)) {
                WindowProc(e);
            } else {
                Update();
                if (renderWhenInactive_) Render();
            }
        }
    } else {
        // Inactive or minimised: sleep in the event queue until the window is back. No tick runs
        // meanwhile, so a held event goes first.
        while (!quit_) {
            if (held_) {
                e = *held_;
                held_.reset();
            } else if (!SDL_WaitEvent(&e)) {
                quit_ = true;
                break;
            }
            WindowProc(e);
            if (active_ && !minimised_) break;
        }
    }
}

void CDXWnd::RunMessageLoop() {
    while (!quit_) RunLoopStep();
}

void CDXWnd::SetTitle(const char* text) {
    if (!window_ || !text) return;
    if (utf8Title_) {
        SDL_SetWindowTitle(window_, text);
        return;
    }
    std::string utf8;
    SDL_SetWindowTitle(window_, AnsiToUtf8String(utf8, text) ? utf8.c_str() : text);
}

int CDXWnd::GetTitle(char* buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    const char* title = window_ ? SDL_GetWindowTitle(window_) : "";
    int n = static_cast<int>(std::min<size_t>(std::strlen(title), static_cast<size_t>(size - 1)));
    std::memcpy(buffer, title, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

void CDXWnd::Show(int command) {
    if (!window_) return;
    switch (command) {
        case 0: SDL_HideWindow(window_); break;          // SW_HIDE
        case 6: SDL_MinimizeWindow(window_); break;      // SW_MINIMIZE
        case 9: SDL_RestoreWindow(window_); break;       // SW_RESTORE
        default: SDL_ShowWindow(window_); break;
    }
}

void CDXWnd::Repaint() {}

void CDXWnd::AllowInputLangChange(bool allow) {
    inputLangChangeAllowed_ = allow;
    if (!allow) DisableImeLayout();
}

int CDXWnd::ShowMessageBox(const char* text, const char* caption, int kind) {
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((kind & 0xF0) == 0x10) flags = SDL_MESSAGEBOX_ERROR;
    if ((kind & 0xF0) == 0x30) flags = SDL_MESSAGEBOX_WARNING;
    SDL_ShowCursor(SDL_ENABLE);
    if (SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "", window_) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    }
    SDL_ShowCursor(SDL_DISABLE);
    return 1;  // OK
}

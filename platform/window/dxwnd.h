// The main window: creates the one SDL window, starts and stops the device layers, runs the
// event loop that calls the per-frame Update and Render, and turns window, key and mouse
// events into calls of its virtual operations. The game window derives from it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

// Start flags of OnInit.
constexpr int kDxFullScreen = 0x01;
constexpr int kDxNoSound = 0x02;
constexpr int kDxSound3D = 0x04;
constexpr int kDxWindowInput = 0x08;
constexpr int kDxLockFrameBuffer = 0x10;

// Device-change events.
constexpr uint32_t kDeviceArrival = 0x8000;
constexpr uint32_t kDeviceRemoveComplete = 0x8004;
// System commands.
constexpr uint32_t kScMaximize = 0xF030;
constexpr uint32_t kScClose = 0xF060;

class CDXWnd {
public:
    CDXWnd();
    virtual ~CDXWnd();
    CDXWnd(const CDXWnd&) = delete;
    CDXWnd& operator=(const CDXWnd&) = delete;

    virtual bool OnInit(int width, int height, int bits, int flags);
    virtual void OnExit();
    virtual void Close();
    virtual void OnKeyDown(uint32_t wParam, uint32_t lParam) {}
    virtual void OnKeyUp(uint32_t wParam, uint32_t lParam) {}
    virtual void OnSysKeyUp(uint32_t wParam, uint32_t lParam) {}
    virtual void OnCreate(uint32_t wParam, uint32_t lParam) {}
    virtual void OnMouseMove(uint32_t wParam, uint32_t lParam) {}
    virtual void OnLButtonDown(uint32_t wParam, uint32_t lParam) {}
    virtual void OnLButtonUp(uint32_t wParam, uint32_t lParam) {}
    virtual void OnLButtonDblClk(uint32_t wParam, uint32_t lParam) {}
    virtual void OnRButtonDown(uint32_t wParam, uint32_t lParam) {}
    virtual void OnRButtonUp(uint32_t wParam, uint32_t lParam) {}
    virtual void OnRButtonDblClk(uint32_t wParam, uint32_t lParam) {}
    virtual void OnMButtonDown(uint32_t wParam, uint32_t lParam) {}
    virtual void OnMButtonUp(uint32_t wParam, uint32_t lParam) {}
    virtual void OnMButtonDblClk(uint32_t wParam, uint32_t lParam) {}
    virtual void OnChar(uint32_t wParam, uint32_t lParam) {}
    virtual void OnSysChar(uint32_t wParam, uint32_t lParam) {}
    virtual void OnActivateApp(bool active);
    virtual void OnMove(uint32_t wParam, uint32_t lParam);
    virtual void OnSize(uint32_t wParam, uint32_t lParam);
    virtual void OnSysKeyDown(uint32_t virtualKey, uint32_t flags);
    virtual bool OnSysCommand(uint32_t command, uint32_t lParam);
    virtual void OnDestroy();
    virtual void OnPaint() {}
    virtual void OnFullScreenToggled() {}
    virtual bool OnInputLangChangeRequest() { return inputLangChangeAllowed_; }
    virtual bool OnInputLangChange(uint32_t wParam, uint32_t lParam);
    virtual void Update();
    virtual void Render() {}
    virtual void OnDeviceChange(uint32_t event, uint32_t data);
    virtual void OnInputDevicesChanged() {}
    // The window procedure: one SDL event (the system's window message).
    virtual void WindowProc(const SDL_Event& event);

    // Creates the window (borderless, 1 x 1 at (0, 0), top-most until the video layer styles
    // it). False with the error text written when SDL or the window cannot be made.
    bool RegisterGameWindow(void* instance, const char* className, const char* title, SDL_Window* parent, int icon);
    void RunMessageLoop();
    // One pass of the loop: one event handed to the window, or a frame (Update and Render), or
    // the inactive waits. A press and release of one button or key never land in one tick: the
    // second waits (held) until a tick has seen the first.
    void RunLoopStep();
    void SetTitle(const char* text);
    void Show(int command);
    void Repaint();
    void AllowInputLangChange(bool allow);
    void EnableDeviceNotifications(bool on) { deviceNotifications_ = on; }
    void SetFullScreenSwitchAllowed(bool allow) { fullScreenSwitchAllowed_ = allow; }
    int GetTitle(char* buffer, int size) const;
    int ShowMessageBox(const char* text, const char* caption, int kind);
    void SetActive(bool active);
    void UpdateFocus(bool force);

    SDL_Window* window() const { return window_; }
    bool active() const { return active_; }
    bool minimised() const { return minimised_; }
    bool focused() const { return focused_; }
    bool quit() const { return quit_; }

    // Flags the game window sets during its start-up.
    bool runWhenInactive_ = false;
    bool renderWhenInactive_ = false;
    bool altF4Closes_ = true;
    bool utf8Title_ = false;
    bool fullScreenSwitchAllowed_ = true;

protected:
    SDL_Window* window_ = nullptr;
    void* instance_ = nullptr;
    bool active_ = false;
    bool minimised_ = false;
    bool focused_ = false;
    bool systemCursorShown_ = false;
    bool inputLangChangeAllowed_ = false;
    bool quit_ = false;
    int activationCountdown_ = 0;
    bool deviceNotifications_ = false;
    int reenumerationCountdown_ = 0;
    bool videoStarted_ = false;
    bool sdlVideo_ = false;

private:
    // The next event to hand to the window; false when none is due now (the queue is empty, or
    // an event is held for the next tick).
    bool NextEvent(SDL_Event* event);
    void ToggleFullScreen();
    void DestroyWindow();
    std::unique_ptr<SDL_Event> held_;  // null when none
};

// Shows or hides the system mouse cursor over the window.
void ShowSystemCursor(bool show);
// Sets the window's icon from a BMP file; false (and nothing changed) when it cannot be read.
bool SetWindowIconFromFile(const char* bmpPath);

// The one window (null when none exists).
CDXWnd* GetDXWnd();
// True when this program's window has the input focus.
bool IsForegroundProcess();

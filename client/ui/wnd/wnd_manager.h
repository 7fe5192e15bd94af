// The window manager as far as the shell and the pre-game procs use it before window definitions
// exist: the shell's fields, window creation that yields no window, and a message box that keeps
// what it was asked to show (tests read it) and writes the text to stderr.
#pragma once
#include <cstdint>
#include <string>

class CWndBase;
struct ColorSet;

// Receiver of the events of a window and its children (event kinds below).
class IWndNotify {
public:
    virtual ~IWndNotify() = default;
    virtual void OnWndEvent(CWndBase* wnd, int event, int controlId, uint32_t p1, uint32_t p2) = 0;
};

// Receiver of a message box's answer: the result (0 to 3, the pressed button) and both user values.
class IMBNotify {
public:
    virtual ~IMBNotify() = default;
    virtual void OnMsgBoxResult(int result, int userValue, int userValue2) = 0;
};

// Window event kinds.
enum WndEventKind : int {
    kWndOnCommand = 1,
    kWndOnEditInput = 2,
    kWndOnMoveIn = 3,
    kWndOnTooltip = 5,
    kWndOnListSelChange = 10,
    kWndOnEnter = 19,
};

struct WndRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The layout ids of the message box: box definition, text child, and two pairs of button
// children; the start-up sets them to 10004, 10005, 10006, 10007, 10006, 10007.
struct MsgBoxLayoutIds {
    int box = 0, text = 0, buttonA1 = 0, buttonA2 = 0, buttonB1 = 0, buttonB2 = 0;
};
MsgBoxLayoutIds& GetMsgBoxLayoutIds();
void SetMsgBoxLayoutIds(int box, int text, int buttonA1, int buttonA2, int buttonB1, int buttonB2);

class CWndManager {
public:
    CWndManager() = default;
    virtual ~CWndManager();
    CWndManager(const CWndManager&) = delete;
    CWndManager& operator=(const CWndManager&) = delete;

    // Prepares the manager's tables; false on failure.
    bool Init();
    // No window definitions are loaded yet: traces "CreateWnd:LoadWindowRes" and yields null.
    CWndBase* CreateWnd(int definitionId, uint32_t parentHandle, uint32_t style, IWndNotify* notify, int userValue);
    void DestroyWnd(uint32_t handle);
    void DestroyAllWindows();
    CWndBase* FindChild(uint32_t parentHandle, int definitionId);
    const ColorSet* GetColorSet(int id);
    // Recreates the Lua state (the window scripts run again once window definitions exist).
    void ReloadScripts();
    // Window definition files cannot be read yet: every file is refused.
    bool LoadWindowResource(const char* file, int mode);
    bool ReloadWindowText(const char* file, int mode);

    // Message box (button kind 0 one button, 1 and 2 two buttons). Headless: the box is recorded
    // and its text written to stderr; AnswerMessageBox gives the player's answer.
    void MessageBox(const char* text, int buttonKind, int userValue, int userValue2, IMBNotify* notify);
    struct MessageBoxRecord {
        bool open = false;
        std::string text;
        int buttonKind = 0;
        int userValue = 0, userValue2 = 0;
        IMBNotify* notify = nullptr;
        int count = 0;  // boxes shown so far
    };
    const MessageBoxRecord& LastMessageBox() const { return messageBox_; }
    // The player pressed button `result` (0 to 3): the notify receives it and the box closes.
    void AnswerMessageBox(int result);

    virtual void Update() {}
    virtual void Draw() {}

    bool initialised = false;

private:
    MessageBoxRecord messageBox_;
};

class CWndManagerEx : public CWndManager {
public:
    // Fields the shell sets.
    bool convertChinese = false;
    WndRect screenRect;
    WndRect moveLimits;
    int queuedEventCount = 0;  // each proc's Init sets it to 0
    uint32_t focusWnd = 0;     // focus window handle
};

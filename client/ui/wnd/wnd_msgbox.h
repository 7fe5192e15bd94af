// Message boxes: a modal window with a text and one or two buttons, built from four window
// definitions and centred on the screen. The owner window's "OnMsgBox" handler and an IMBNotify
// object hear which button was pressed; the box then destroys itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_base.h"

class CWndMsgBox;

// Receiver of a message box's answer: the result (0 the first button, 1 the second), the owner
// handle and the user value the box was opened with. The object is not owned by the box; boxes
// still open when it goes away forget it (they close on a press and tell nobody).
class IMBNotify {
public:
    IMBNotify() = default;
    IMBNotify(const IMBNotify&) {}
    IMBNotify& operator=(const IMBNotify&) { return *this; }
    virtual ~IMBNotify();
    virtual void OnMsgBox(int result, WndHandle ownerHandle, int32_t userValue) = 0;

private:
    friend class CWndMsgBox;
    std::vector<CWndMsgBox*> openBoxes_;
};

// The definition ids of the box: box, text child, the buttons of kind 0 and 1 (first pair) and
// of kind 2 (second pair). The start-up sets them to 10004, 10005, 10006, 10007, 10006, 10007
// (also the values before it does).
struct MsgBoxLayoutIds {
    int box = 10004, text = 10005, buttonA1 = 10006, buttonA2 = 10007, buttonB1 = 10006, buttonB2 = 10007;
};
MsgBoxLayoutIds& GetMsgBoxLayoutIds();
void SetMsgBoxLayoutIds(int box, int text, int buttonA1, int buttonA2, int buttonB1, int buttonB2);

// The button definitions a kind uses (kinds other than 0, 1 and 2 count as 0); the second is 0
// for one button.
void MsgBoxButtonIds(int kind, int* first, int* second);

class CWndMsgBox : public CWndBase, public IWndNotify {
public:
    CWndMsgBox() = default;
    ~CWndMsgBox() override;
    CWndMsgBox(const CWndMsgBox&) = delete;
    CWndMsgBox& operator=(const CWndMsgBox&) = delete;

    // Creates the box from its definition (modal, no parent), the text and the buttons as its
    // children, lays them out and centres the box. The window must already own its slot and
    // handle. False when a button the kind needs could not be created.
    bool Init(const char* text, int kind, WndHandle ownerHandle, int32_t userValue, IMBNotify* notify);
    // The buttons' events: an OnCommand tells the owner and the notify object (when there is one)
    // and destroys the box; other events pass.
    int OnNotify(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) override;
    void SetMsgBoxNotify(IMBNotify* notify);

    // Fields, in the order of the design.
    WndHandle ownerHandle = 0;
    IMBNotify* mbNotify = nullptr;  // not owned
    int32_t userValue = 0;
    // The text shown and the button kind (for tools, tests and the headless log).
    std::string text;
    int32_t buttonKind = 0;
    WndHandle textHandle = 0;
    WndHandle buttonHandles[2] = {};
};

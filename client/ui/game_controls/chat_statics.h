// The running-text controls of the game world: the chat history whose lines may carry a
// clickable payload (kind 0x104), the translate button of the translating history (kind 0x305),
// and the experience and gold strip that scrolls its messages away when none came for about five
// seconds (kind 0x204).
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_multi_static.h"

// A payload line's click: left press OnCommand, right press OnCommandEx, with the history index
// of the line and the payload as a transient text reference. The texts handed out stay with the
// control (the last kKeptPayloads); an older one's reference is revoked when it is dropped.
class ChatPayloadClicks {
public:
    static constexpr size_t kKeptPayloads = 32;
    ~ChatPayloadClicks();
    // Steps 1 and 2 of the chat statics' hit test: false when the point lies outside the window
    // (the caller then answers 0 without the base).
    bool Click(CWndMultiStatic& wnd, int x, int y, uint32_t mouseCode, int lineCount,
               const WndLineData* (*lineData)(const CWndMultiStatic&, int line));

private:
    std::deque<std::string> handedOut_;
};

// The payload of a chat line: an owned copy of a text payload, nothing for any other value.
WndLineData ChatLinePayload(const WndLineData& value);

class CWndChatStatic : public CWndMultiStatic {
public:
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    WndLineData MakeLineData(const WndLineData& value) override { return ChatLinePayload(value); }
    void FreeLineData(WndLineData& data) override { data = {}; }

private:
    ChatPayloadClicks clicks_;
};

class CWndTranslateButton : public CWndButton {
public:
    int32_t row = 0;  // the visible row of the translating history it serves
};

class CWndExpGoldStatic : public CWndMultiStatic {
public:
    static constexpr int32_t kCountdown = 300;
    // At or below this the strip pushes its blank lines.
    static constexpr int32_t kCountdownEnd = 10;

    void Draw() override;
    // Counts the frame down and never takes the pointer.
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    WndLineData MakeLineData(const WndLineData& value) override { return ChatLinePayload(value); }
    void FreeLineData(WndLineData& data) override { data = {}; }

    // A message of a kind: kinds 0 (objects), 1 (experience) and 2 (skill experience) only while
    // the Lua globals "ShowObjMsg", "ShowCharExpMsg" and "ShowSkillExpMsg" are true; any other
    // kind always. Shown messages restart the countdown.
    void AddMessage(const char* text, int kind);

    int32_t countdown = kCountdown;
};

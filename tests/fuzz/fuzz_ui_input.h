// A scripted input layer for the toolkit's fuzz targets: the target sets the mouse, its two
// buttons, the wheel and the edit-key queue (zero-ended) before each tick; edit keys taken by a
// control are cleared from the queue, clearing the typed text empties it, and clearing the mouse
// state lets go of both buttons.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "client/ui/wnd/ui_input.h"

struct FuzzUiInput : UiInput {
    int x = 0, y = 0, wheel = 0;
    bool down[2] = {}, pressed[2] = {};
    int32_t queue[17] = {};
    void GetMousePos(int* px, int* py) override {
        if (px) *px = x;
        if (py) *py = y;
    }
    int GetMouseWheel() override { return wheel; }
    bool MouseIsDown(int b) override { return b >= 0 && b < 2 && down[b]; }
    bool MouseIsPressed(int b) override { return b >= 0 && b < 2 && pressed[b]; }
    bool TabPressed() override { return false; }
    bool CommandKeyIsDown(int) override { return false; }
    const int32_t* GetEditKeyQueue() override { return queue; }
    void ClearEditKey(int code) override {
        for (int32_t& k : queue)
            if (k == code) k = 0;
    }
    const char* GetTypedText() override { return ""; }
    void ClearTypedText() override { std::fill(std::begin(queue), std::end(queue), 0); }
    const char* GetClipboardText() override { return ""; }
    void SetClipboardText(const char*) override {}
    void SetMousePos(int px, int py) override { x = px, y = py; }
    void ClearMouseState() override { down[0] = down[1] = pressed[0] = pressed[1] = false; }
};

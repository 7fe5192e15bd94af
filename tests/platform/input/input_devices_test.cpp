// Keyboard and mouse through SDL events: the key-code table, repeats, double clicks, the
// mouse mapping into the frame, the wheel, focus loss, PrintScreen and the device table.
#include <linux/input-event-codes.h>

#include <vector>

#include "platform/video/dxvideo.h"
#include "tests/platform/input/input_fixture.h"

namespace {

struct KeyCase {
    SDL_Scancode scancode;
    int code;
};

// Keys whose code is the PC scan code the kernel also uses (its KEY_ numbers), and the keys
// with an extended scan code (0x80 set), from the DirectInput keyboard list.
const std::vector<KeyCase>& KeyCases() {
    static const std::vector<KeyCase> cases = {
        {SDL_SCANCODE_ESCAPE, KEY_ESC}, {SDL_SCANCODE_1, KEY_1}, {SDL_SCANCODE_2, KEY_2}, {SDL_SCANCODE_3, KEY_3},
        {SDL_SCANCODE_4, KEY_4}, {SDL_SCANCODE_5, KEY_5}, {SDL_SCANCODE_6, KEY_6}, {SDL_SCANCODE_7, KEY_7},
        {SDL_SCANCODE_8, KEY_8}, {SDL_SCANCODE_9, KEY_9}, {SDL_SCANCODE_0, KEY_0}, {SDL_SCANCODE_MINUS, KEY_MINUS},
        {SDL_SCANCODE_EQUALS, KEY_EQUAL}, {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE}, {SDL_SCANCODE_TAB, KEY_TAB},
        {SDL_SCANCODE_Q, KEY_Q}, {SDL_SCANCODE_W, KEY_W}, {SDL_SCANCODE_E, KEY_E}, {SDL_SCANCODE_R, KEY_R},
        {SDL_SCANCODE_T, KEY_T}, {SDL_SCANCODE_Y, KEY_Y}, {SDL_SCANCODE_U, KEY_U}, {SDL_SCANCODE_I, KEY_I},
        {SDL_SCANCODE_O, KEY_O}, {SDL_SCANCODE_P, KEY_P}, {SDL_SCANCODE_LEFTBRACKET, KEY_LEFTBRACE},
        {SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHTBRACE}, {SDL_SCANCODE_RETURN, KEY_ENTER}, {SDL_SCANCODE_LCTRL, KEY_LEFTCTRL},
        {SDL_SCANCODE_A, KEY_A}, {SDL_SCANCODE_S, KEY_S}, {SDL_SCANCODE_D, KEY_D}, {SDL_SCANCODE_F, KEY_F},
        {SDL_SCANCODE_G, KEY_G}, {SDL_SCANCODE_H, KEY_H}, {SDL_SCANCODE_J, KEY_J}, {SDL_SCANCODE_K, KEY_K},
        {SDL_SCANCODE_L, KEY_L}, {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON}, {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE},
        {SDL_SCANCODE_GRAVE, KEY_GRAVE}, {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT}, {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
        {SDL_SCANCODE_Z, KEY_Z}, {SDL_SCANCODE_X, KEY_X}, {SDL_SCANCODE_C, KEY_C}, {SDL_SCANCODE_V, KEY_V},
        {SDL_SCANCODE_B, KEY_B}, {SDL_SCANCODE_N, KEY_N}, {SDL_SCANCODE_M, KEY_M}, {SDL_SCANCODE_COMMA, KEY_COMMA},
        {SDL_SCANCODE_PERIOD, KEY_DOT}, {SDL_SCANCODE_SLASH, KEY_SLASH}, {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},
        {SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK}, {SDL_SCANCODE_LALT, KEY_LEFTALT}, {SDL_SCANCODE_SPACE, KEY_SPACE},
        {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK}, {SDL_SCANCODE_F1, KEY_F1}, {SDL_SCANCODE_F2, KEY_F2},
        {SDL_SCANCODE_F3, KEY_F3}, {SDL_SCANCODE_F4, KEY_F4}, {SDL_SCANCODE_F5, KEY_F5}, {SDL_SCANCODE_F6, KEY_F6},
        {SDL_SCANCODE_F7, KEY_F7}, {SDL_SCANCODE_F8, KEY_F8}, {SDL_SCANCODE_F9, KEY_F9}, {SDL_SCANCODE_F10, KEY_F10},
        {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
        {SDL_SCANCODE_KP_7, KEY_KP7}, {SDL_SCANCODE_KP_8, KEY_KP8}, {SDL_SCANCODE_KP_9, KEY_KP9},
        {SDL_SCANCODE_KP_MINUS, KEY_KPMINUS}, {SDL_SCANCODE_KP_4, KEY_KP4}, {SDL_SCANCODE_KP_5, KEY_KP5},
        {SDL_SCANCODE_KP_6, KEY_KP6}, {SDL_SCANCODE_KP_PLUS, KEY_KPPLUS}, {SDL_SCANCODE_KP_1, KEY_KP1},
        {SDL_SCANCODE_KP_2, KEY_KP2}, {SDL_SCANCODE_KP_3, KEY_KP3}, {SDL_SCANCODE_KP_0, KEY_KP0},
        {SDL_SCANCODE_KP_PERIOD, KEY_KPDOT}, {SDL_SCANCODE_F11, KEY_F11}, {SDL_SCANCODE_F12, KEY_F12},
        {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
        // Extended keys.
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
        {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
        {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
        {SDL_SCANCODE_APPLICATION, 0xDD},
    };
    return cases;
}

int KeysDown() {
    int n = 0;
    for (int c = 0; c < 256; ++c) n += (InputGetKeyState(c) & 0x80) ? 1 : 0;
    return n;
}

TEST_F(InputTest, EveryKeyReachesItsCode) {
    for (const KeyCase& k : KeyCases()) {
        SCOPED_TRACE(SDL_GetScancodeName(k.scancode));
        Key(k.scancode, true);
        EXPECT_EQ(InputGetKeyState(k.code), 0x80);
        EXPECT_EQ(KeysDown(), 1);
        Key(k.scancode, false);
        EXPECT_EQ(KeysDown(), 0);
    }
}

TEST_F(InputTest, HeldKeyRepeatsAfterTheDelayThenAtTheInterval) {
    // Slot 0 of the start keyboard is Enter.
    Key(SDL_SCANCODE_RETURN, true);
    struct Step {
        uint64_t at;
        bool pressed, repeat;
    } steps[] = {
        {1000, true, true},    // the press
        {1016, false, false},
        {1400, false, false},  // 400 ms: not more than the delay
        {1401, false, true},   // first repeat
        {1601, false, false},  // 200 ms: not more than the interval
        {1602, false, true},
        {1700, false, false},
        {1803, false, true},
    };
    for (const Step& s : steps) {
        TickAt(s.at);
        SCOPED_TRACE(s.at);
        EXPECT_TRUE(KeyIsDown(0));
        EXPECT_EQ(KeyIsPressed(0), s.pressed);
        EXPECT_EQ(KeyIsRepeat(0), s.repeat);
    }
    Key(SDL_SCANCODE_RETURN, false);
    TickAt(1900);
    EXPECT_FALSE(KeyIsDown(0));
    EXPECT_FALSE(KeyAnyRepeat());
    // Released and pressed again: a fresh press repeats at once.
    Key(SDL_SCANCODE_RETURN, true);
    TickAt(1950);
    EXPECT_TRUE(KeyIsRepeat(0));
    EXPECT_TRUE(KeyIsPressed(0));
}

TEST_F(InputTest, DoubleClickInsideTheLimitOnly) {
    auto click = [this](uint64_t at) {
        Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT);
        TickAt(at);
        bool pressed = MouseIsPressed(0), dbl = MouseIsDoubleClick(0);
        Mouse(SDL_MOUSEBUTTONUP, 10, 10, SDL_BUTTON_LEFT);
        TickAt(at + 1);
        EXPECT_TRUE(pressed);
        return dbl;
    };
    EXPECT_FALSE(click(1000));
    EXPECT_TRUE(click(1399));   // 399 ms after the first press
    EXPECT_FALSE(click(1450));  // after a double click: a fresh first press
    EXPECT_FALSE(click(1850));  // exactly 400 ms: too late
    EXPECT_TRUE(click(1851));
    // Right button held, middle pressed, in one mouse message.
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_MIDDLE);
    TickAt(3000);
    EXPECT_TRUE(MouseIsDown(1));
    EXPECT_TRUE(MouseIsDown(2));
    EXPECT_FALSE(MouseIsDown(0));
}

TEST_F(InputTest, ClientPositionMapsIntoTheFrame) {
    SetInputViewport(800, 600, 1280, 720);
    struct Case {
        int cx, cy, fx, fy;
    } cases[] = {
        {1279, 719, 799, 599}, {0, 0, 0, 0}, {640, 360, 400, 300}, {-20, -5, 0, 0}, {5000, 5000, 799, 599}, {2, 2, 1, 1},
    };
    for (const Case& c : cases) {
        Mouse(SDL_MOUSEMOTION, c.cx, c.cy);
        Tick();
        EXPECT_EQ(GetMouseX(), c.fx) << c.cx;
        EXPECT_EQ(GetMouseY(), c.fy) << c.cy;
    }
}

TEST_F(InputTest, ScaledVideoOutputGivesTheFrameSizes) {
    SetMaxFrameSize(640, 480);
    ASSERT_TRUE(VideoStart(window_, 1024, 768, 16, false, false));
    Pump();
    Mouse(SDL_MOUSEMOTION, 1023, 767);
    Tick();
    EXPECT_EQ(GetMouseX(), 639);
    EXPECT_EQ(GetMouseY(), 479);
    Mouse(SDL_MOUSEMOTION, 512, 384);
    Tick();
    EXPECT_EQ(GetMouseX(), 320);
    EXPECT_EQ(GetMouseY(), 240);
    VideoShutdown();
    SetMaxFrameSize(1280, 720);
}

TEST_F(InputTest, WheelSumLastsOneTickAndMovementOneTick) {
    for (int notches : {1, 2, -1}) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;
        Push(e);
    }
    Pump();
    Mouse(SDL_MOUSEMOTION, 30, 40);
    Tick();
    EXPECT_EQ(GetMouseWheel(), 240);
    EXPECT_TRUE(MouseHasMoved());
    Tick();
    EXPECT_EQ(GetMouseWheel(), 0);
    EXPECT_FALSE(MouseHasMoved());
}

TEST_F(InputTest, LosingFocusForgetsHeldKeysAndButtons) {
    Key(SDL_SCANCODE_SPACE, true);
    Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT);
    Tick();
    ASSERT_TRUE(KeyIsDown(3));
    ASSERT_TRUE(MouseIsDown(0));
    Focus(false);
    EXPECT_FALSE(KeyIsDown(3));
    Tick();
    EXPECT_FALSE(KeyIsDown(3));
    EXPECT_FALSE(MouseIsDown(0));
    EXPECT_EQ(InputGetKeyState(0x39), 0);
    Focus(true);
    Tick();
    EXPECT_FALSE(KeyAnyDown());
}

TEST_F(InputTest, PrintScreenReleaseReadsAsOnePress) {
    Key(SDL_SCANCODE_PRINTSCREEN, false);  // only the release arrives
    TickAt(2000);
    EXPECT_TRUE(KeyIsPressed(4));
    EXPECT_TRUE(KeyIsDown(4));
    TickAt(2016);
    EXPECT_FALSE(KeyIsDown(4));
    TickAt(2032);
    EXPECT_FALSE(KeyAnyDown());
}

TEST_F(InputTest, PrintScreenPressAndReleaseInDifferentTicksReadAsOnePress) {
    int presses = 0;
    Key(SDL_SCANCODE_PRINTSCREEN, true);
    for (int t = 0; t < 4; ++t) {
        TickAt(3000 + 16 * t);
        presses += KeyIsPressed(4);
    }
    Key(SDL_SCANCODE_PRINTSCREEN, false);
    for (int t = 4; t < 8; ++t) {
        TickAt(3000 + 16 * t);
        presses += KeyIsPressed(4);
    }
    EXPECT_EQ(presses, 1);
}

TEST_F(InputTest, DeviceTableAndSlotLimits) {
    std::vector<int> handles;
    for (;;) {
        int h = InputCreateDevice(kInputKeyboard, 0);
        if (h < 0) break;
        handles.push_back(h);
    }
    EXPECT_EQ(handles.size(), 14u);  // the start mouse and keyboard hold two entries
    EXPECT_EQ(InputCreateDevice(kInputKeyboard, 0), -1);
    int h = handles.back();
    for (int i = 0; i < 64; ++i) EXPECT_EQ(InputAddKey(h, 0x10 + (i % 8)), i + 1);
    EXPECT_EQ(InputAddKey(h, 0x1E), 64);
    // Handles and slots out of range are refused.
    for (int bad : {-1, 16, 1000, -77}) {
        EXPECT_EQ(InputGetDevice(bad), nullptr);
        EXPECT_FALSE(InputIsDown(bad, 0));
        EXPECT_EQ(InputAddKey(bad, 1), 0);
        InputSetRepeat(bad, 1, 1);
        InputDestroyDevice(bad);
    }
    Key(SDL_SCANCODE_Q, true);
    Tick();
    EXPECT_TRUE(InputIsDown(h, 0));
    EXPECT_FALSE(InputIsDown(h, 64));
    EXPECT_FALSE(InputIsDown(h, -1));
    EXPECT_FALSE(KeyIsDown(64));
    for (int x : handles) InputDestroyDevice(x);
    EXPECT_EQ(InputCreateDevice(99, 0), -1);
    EXPECT_EQ(InputCreateDevice(kInputJoystick, 0), -1);  // no controller in window-event mode
}

TEST_F(InputTest, SetKeyMovesACodeAndGameKeyDevices) {
    int h = InputCreateDevice(kInputKeyboard, 0);
    ASSERT_GE(h, 0);
    CInputDevice* d = InputGetDevice(h);
    d->SetKey(3, 0x1E);
    EXPECT_EQ(d->slotCount, 4);
    EXPECT_EQ(d->codes[0], -1);
    d->SetKey(1, 0x1E);  // the code leaves slot 3
    EXPECT_EQ(d->codes[3], -1);
    EXPECT_EQ(d->codes[1], 0x1E);
    d->SetKey(64, 5);
    EXPECT_EQ(d->slotCount, 4);
    Key(SDL_SCANCODE_A, true);
    Tick();
    EXPECT_TRUE(InputIsPressed(h, 1));
    EXPECT_TRUE(InputAnyDown(h));
    d->SetActive(false);
    Tick();  // an inactive device keeps its (cleared) masks
    EXPECT_FALSE(InputAnyDown(h));
    InputResetDevice(h);
    EXPECT_EQ(d->slotCount, 0);
}

TEST_F(InputTest, CursorKeysSpeedUpWhileHeld) {
    SetInputViewport(1000, 1000, 1000, 1000);
    SetMousePos(500, 500);
    int h = InputCreateDevice(kInputKeyboard, 0);
    InputResetDevice(h);
    for (int code : {0xCB, 0xCD, 0xC8, 0xD0}) InputAddKey(h, code);  // left, right, up, down
    InputSetCursorKeys(h, 0, 1, 2, 3);
    InputSetCursorSpeed(h, 2, 5);
    InputEnableCursorControl(h, true);
    Key(SDL_SCANCODE_RIGHT, true);
    Key(SDL_SCANCODE_UP, true);
    std::vector<int> xs;
    for (int i = 0; i < 12; ++i) {
        Tick();
        xs.push_back(GetMouseX());
    }
    // Each tick moves at the current speed, which then grows by one at every fourth tick held:
    // 2 for ticks 1-4, 3 for 5-8, 4 for 9-12.
    std::vector<int> expected = {502, 504, 506, 508, 511, 514, 517, 520, 524, 528, 532, 536};
    EXPECT_EQ(xs, expected);
    EXPECT_LT(GetMouseY(), 500);
    Key(SDL_SCANCODE_RIGHT, false);
    Key(SDL_SCANCODE_UP, false);
    Tick();
    Key(SDL_SCANCODE_LEFT, true);
    Tick();
    EXPECT_EQ(GetMouseX(), 534);  // back at the start speed
}

}  // namespace

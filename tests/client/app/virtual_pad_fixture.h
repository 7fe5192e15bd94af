// The input layer with one SDL virtual joystick (six axes, eight buttons, one hat) attached
// before it starts, opened as stick_, and a joystick input device (device_); the pad control is
// deleted and the joystick detached again after each test.
#pragma once
#include <gtest/gtest.h>

#include <SDL.h>

#include "client/app/procs/pad_control.h"
#include "platform/input/input_device.h"
#include "tests/platform/input/input_fixture.h"

class VirtualPadTest : public InputTest {
protected:
    int Mode() const override { return 0; }
    void BeforeStart() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        d.naxes = 6;
        d.nbuttons = 8;
        d.nhats = 1;
        ASSERT_GE(SDL_JoystickAttachVirtualEx(&d), 0) << SDL_GetError();
    }
    void SetUp() override {
        InputTest::SetUp();
        stick_ = SDL_JoystickOpen(0);
        ASSERT_NE(stick_, nullptr) << SDL_GetError();
        device_ = InputCreateDevice(kInputJoystick, 0);
        ASSERT_GE(device_, 0);
    }
    void TearDown() override {
        DeletePadControl();
        InputShutdown();
        if (stick_) SDL_JoystickClose(stick_);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        InputTest::TearDown();
    }

    SDL_Joystick* stick_ = nullptr;
    int device_ = -1;
};

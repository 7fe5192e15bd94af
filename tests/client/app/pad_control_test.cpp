// The pad control: inert without a device; with SDL's virtual joystick and test bindings, a held
// modifier of a conflicting command suppresses the plain command, stick angles are reported at
// most every 300 ms on the injected clock (also when it goes backwards), and -360 once on
// centring.
#include <gtest/gtest.h>

#include <SDL.h>

#include "client/app/procs/pad_control.h"
#include "tests/client/app/virtual_pad_fixture.h"

namespace {

TEST(PadControl, WithoutADeviceEveryQueryIsFalse) {
    CreatePadControl(-1, nullptr);
    CPadControl* pad = GetPadControl();
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->IsUiMode());
    for (int c = 0; c < kPadCommandCount; ++c) EXPECT_FALSE(pad->IsBindingDown(c)) << c;
    float angle = 12.5f;
    EXPECT_FALSE(pad->GetStickAngle(&angle));
    EXPECT_EQ(angle, 12.5f);
    pad->Update(0);
    pad->SetUiMode(false);
    EXPECT_FALSE(pad->IsUiMode());
    DeletePadControl();
    EXPECT_EQ(GetPadControl(), nullptr);
}

TEST(PadControl, ConflictListsHoldTheModifiersOfCommandsSharingATrigger) {
    PadBindingTables tables;
    tables[0][0] = {-1, 5};
    tables[0][1] = {2, 5};
    tables[0][2] = {3, 5};
    tables[0][3] = {2, 6};
    tables[1][4] = {7, 5};
    CPadControl pad(-1, nullptr, &tables);
    EXPECT_EQ(pad.Conflicts(0, 0), (std::vector<int>{2, 3}));
    EXPECT_EQ(pad.Conflicts(0, 1), (std::vector<int>{3}));
    EXPECT_EQ(pad.Conflicts(0, 2), (std::vector<int>{2}));
    EXPECT_TRUE(pad.Conflicts(0, 3).empty());
    EXPECT_TRUE(pad.Conflicts(1, 4).empty());  // the other table does not count
}

class PadDeviceTest : public VirtualPadTest {
protected:
    void SetUp() override {
        VirtualPadTest::SetUp();
        InputResetDevice(device_);
        for (int button = 0; button < 4; ++button) InputAddKey(device_, button);  // slot n = button n
        // The user-interface table: command 0 is button 0 alone, command 1 is button 1 held with 0.
        PadBindingTables tables;
        tables[1][0] = {-1, 0};
        tables[1][1] = {1, 0};
        CreatePadControl(device_, nullptr, &tables);
        pad_ = GetPadControl();
        clock_.SetMonotonic(10000);
    }
    void Button(int b, bool down) {
        SDL_JoystickSetVirtualButton(stick_, b, down ? SDL_PRESSED : SDL_RELEASED);
        Tick();
    }
    void Stick(Sint16 x, Sint16 y) {
        SDL_JoystickSetVirtualAxis(stick_, 0, x);
        SDL_JoystickSetVirtualAxis(stick_, 1, y);
        Tick();
    }

    CPadControl* pad_ = nullptr;
};

TEST_F(PadDeviceTest, AHeldModifierOfAConflictingCommandSuppressesThePlainCommand) {
    ASSERT_TRUE(pad_->IsUiMode());
    Button(0, true);
    EXPECT_TRUE(pad_->IsBindingDown(0));
    EXPECT_FALSE(pad_->IsBindingDown(1));
    Tick();  // still held, no longer pressed this frame
    EXPECT_FALSE(pad_->IsBindingDown(0));
    Button(0, false);
    Button(1, true);
    Button(0, true);
    EXPECT_FALSE(pad_->IsBindingDown(0));
    EXPECT_TRUE(pad_->IsBindingDown(1));
    // The game-world table has no bindings.
    Button(0, false);
    pad_->SetUiMode(false);
    Button(0, true);
    EXPECT_FALSE(pad_->IsBindingDown(1));
}

TEST_F(PadDeviceTest, AnglesAtMostEvery300MsAndMinus360OnceOnCentring) {
    float angle = 99.0f;
    Stick(32767, 0);
    ASSERT_TRUE(pad_->GetStickAngle(&angle));
    EXPECT_FLOAT_EQ(angle, 0.0f);
    Stick(32767, -32768);  // up and right: y is negative up
    angle = 99.0f;
    EXPECT_FALSE(pad_->GetStickAngle(&angle));
    EXPECT_EQ(angle, 99.0f);
    clock_.Advance(299);
    EXPECT_FALSE(pad_->GetStickAngle(&angle));
    clock_.Advance(1);
    ASSERT_TRUE(pad_->GetStickAngle(&angle));
    EXPECT_FLOAT_EQ(angle, 45.0f);
    // The clock goes backwards: the wait starts again from there.
    clock_.SetMonotonic(5000);
    EXPECT_FALSE(pad_->GetStickAngle(&angle));
    clock_.Advance(299);
    EXPECT_FALSE(pad_->GetStickAngle(&angle));
    clock_.Advance(1);
    EXPECT_TRUE(pad_->GetStickAngle(&angle));
    // Centred: -360 once.
    Stick(0, 0);
    ASSERT_TRUE(pad_->GetStickAngle(&angle));
    EXPECT_EQ(angle, -360.0f);
    angle = 1.0f;
    EXPECT_FALSE(pad_->GetStickAngle(&angle));
    EXPECT_EQ(angle, 1.0f);
}

}  // namespace

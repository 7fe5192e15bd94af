// The look pairs: slot bounds, the body default, shape ids and the two fixed looks.
#include <gtest/gtest.h>

#include "client/world/chars/char_object.h"

TEST(CharLookPairs, SlotsOutsideTheEightAreIgnoredAndReadAsEmpty) {
    CharLook look;
    // Index 8 is one past the last pair and -1 one before the first. Both writes have to be
    // dropped, so the look still equals a fresh one.
    look.SetSlot(8, 5, 6);
    look.SetSlot(-1, 5, 6);
    EXPECT_EQ(look, CharLook{});
    look.SetSlotPair(7, 9, 10);
    EXPECT_EQ(look.GetSlot(7), (CharLookPair{9, 10}));
    EXPECT_EQ(look.GetSlot(8), CharLookPair{});
}

TEST(CharLookPairs, InitAndBodyOnlyKeepOnlyPairOne) {
    CharLook look;
    look.SetSlot(3, 1, 1);
    // Init has to wipe what was set before it: pair 3 holds 1, 1 here and must read as empty
    // afterwards.
    look.Init(42);
    EXPECT_EQ(look, CharLook::MakeBodyOnly(42));
    EXPECT_EQ(look.GetSlot(1), (CharLookPair{42, 0}));
    EXPECT_EQ(look.GetSlot(3), CharLookPair{});
}

TEST(CharLookPairs, BodyDefaultOnlyWhenEmptyOrForced) {
    CharLook look;
    EXPECT_TRUE(look.SetSlot1Default());
    EXPECT_EQ(look.GetSlot(1).value, 264);
    // A body value already present (7) survives the plain call, which then returns false; passing
    // true overwrites it with 264.
    look.SetSlot(1, 7, 0);
    EXPECT_FALSE(look.SetSlot1Default());
    EXPECT_EQ(look.GetSlot(1).value, 7);
    EXPECT_TRUE(look.SetSlot1Default(true));
    EXPECT_EQ(look.GetSlot(1).value, 264);
}

TEST(CharLookPairs, ShapeIdsAddToPositiveValuesOfTheFirstSevenPairs) {
    CharLook look;
    // Pair 3 holds -4 and pair 5 has a second number of 9. Positive numbers gain 20000 (5 becomes
    // 20005, 9 becomes 20009), zero and -4 stay, and pair 7 keeps its 7 although it is positive.
    for (int n = 0; n < 8; ++n) look.SetSlot(n, n == 3 ? -4 : n, n == 5 ? 9 : 0);
    look.ToShapeIds();
    const CharLookPair expected[8] = {{0, 0}, {20001, 0}, {20002, 0}, {-4, 0}, {20004, 0}, {20005, 20009}, {20006, 0}, {7, 0}};
    for (int n = 0; n < 8; ++n) EXPECT_EQ(look.GetSlot(n), expected[n]) << n;
}

TEST(CharLookPairs, FixedLooks) {
    const int32_t a[8] = {20127, 20263, 0, 0, 0, 0, 20058, 0};
    const int32_t b[8] = {0, 20129, 0, 0, 0, 0, 0, 0};
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(GetDefaultLookA().GetSlot(n), (CharLookPair{a[n], 0}));
        EXPECT_EQ(GetDefaultLookB().GetSlot(n), (CharLookPair{b[n], 0}));
    }
    // Equal addresses show that the call hands out a reference to one lasting object, not a fresh
    // copy.
    EXPECT_EQ(&GetDefaultLookA(), &GetDefaultLookA());
}

TEST(CharLookPairs, TheCharacterObjectKeepsWhatItIsGiven) {
    CCharObject figure;
    figure.EnableDollLayers(true);
    figure.SetLook(GetDefaultLookB());
    figure.RebuildLook(CCharObject::kRebuildCostume);
    EXPECT_TRUE(figure.dollLayers());
    EXPECT_EQ(figure.look(), GetDefaultLookB());
    // The costume rebuild places the equipment: slot 1 on layer 3.
    EXPECT_EQ(figure.PrimaryLayer(3)->lookId, 20129);
}

// The pure rules of character creation: star signs, days of the birth months, the order of the
// body forms, and the names the creation accepts.
#include <gtest/gtest.h>

#include "client/app/procs/char_proc.h"
#include "engine/charset/charset.h"
#include "engine/util/client_utils.h"

TEST(CharCreation, StarSignAtBothDaysOfEveryMonth) {
    struct Row {
        int month, lastDay, first, second;
    };
    // Each row holds the month, the last day of its earlier sign, and the text ids up to and after
    // that day. The ids run from 404 to 415 and wrap in March: day 20 gives 415, day 21 gives 404.
    const Row rows[] = {{1, 19, 413, 414},  {2, 19, 414, 415},  {3, 20, 415, 404},  {4, 20, 404, 405},
                        {5, 20, 405, 406},  {6, 21, 406, 407},  {7, 22, 407, 408},  {8, 23, 408, 409},
                        {9, 22, 409, 410},  {10, 22, 410, 411}, {11, 21, 411, 412}, {12, 21, 412, 413}};
    for (const Row& r : rows) {
        EXPECT_EQ(StarSignText(r.month, 1), r.first) << r.month;
        EXPECT_EQ(StarSignText(r.month, r.lastDay), r.first) << r.month;
        EXPECT_EQ(StarSignText(r.month, r.lastDay + 1), r.second) << r.month;
        // Day 31 is asked of short months too, so the lookup must accept it even for February.
        EXPECT_EQ(StarSignText(r.month, 31), r.second) << r.month;
    }
    // Months outside 1 to 12 fall back to text 404.
    for (int month : {0, 13, -1}) EXPECT_EQ(StarSignText(month, 10), 404) << month;
}

TEST(CharCreation, DaysOfTheBirthMonths) {
    // February has 29 days because the call takes no year.
    const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysOfBirthMonth(m), days[m - 1]) << m;
}

TEST(CharCreation, BodyFormOrderIsTwoZeroOne) {
    // The two functions must stay inverses: position 0 gives form 2, and form 2 gives position 0.
    const int order[3] = {2, 0, 1};
    for (int position = 0; position < 3; ++position) {
        EXPECT_EQ(BodyFormAtPosition(position), order[position]);
        EXPECT_EQ(BodyFormPosition(order[position]), position);
    }
}

TEST(CharCreation, NamesTheCheckAcceptsAndRefuses) {
    // The selected charset outlives the call, so it is kept here and put back below; EXPECT
    // failures do not stop the test, so the restore still runs.
    const int kind = CharSetGetKind();
    CharSetSelect(0);
    EXPECT_TRUE(IsValidName("Nova", false, false));
    // The second bytes, 0x40 and 0x41, are ASCII '@' and 'A' on their own, so the check has to
    // read pairs.
    EXPECT_TRUE(IsValidName("\xA4\x40\xA4\x41", false, false));  // two Big5 characters
    CharSetSelect(kind);
    for (const char* bad : {"No va", "Nova!", "No.va", ""}) EXPECT_FALSE(IsValidName(bad, false, false)) << bad;
}

// Compact date-time texts against Python's time.mktime in two time zones with an injected
// clock, the time window rule and the column count of the table prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

#include "client/data/loader/load_support.h"
#include "engine/core/clock.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedTimeZone;

// Puts its own manual clock behind the global clock source for one scope. The destructor takes the
// pointer out again before the member dies, so later tests do not read a destroyed clock.
class ScopedClock {
public:
    ScopedClock() { SetClockSource(&clock); }
    ~ScopedClock() { SetClockSource(nullptr); }
    void SetSeconds(int64_t s) { clock.SetWallMicroseconds(s * 1000000); }
    ManualClock clock;
};

// Python prints one line for each text, either its epoch second or "x" for a text that is refused.
// The same digits mean different seconds in the two zones: 2401311530 is 1706715000 in UTC and
// 1706686200 in Taipei. 2402300000 passes the day check of 1 to 31 and rolls over to 1 March.
TEST(LoadSupportPython, CompactDateTimeAgreesWithMktime) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    const char* texts[] = {"2401311530", "0002290000", "9912312359", "240131153", "2413010000", "2401320000",
                           "", "24013115x0", "2401312400", "2401311560", "2400010000", "2402300000"};
    for (const char* zone : {"UTC", "Asia/Taipei"}) {
        ScopedTimeZone tz(zone);
        std::vector<std::string> args = {"python3", "-c",
                                          "import os,sys,time\n"
                                          "os.environ['TZ']=sys.argv[1]; time.tzset()\n"
                                          "for t in sys.argv[2:]:\n"
                                          "  ok = len(t)==10 and t.isdigit()\n"
                                          "  if ok:\n"
                                          "    v=[int(t[i:i+2]) for i in range(0,10,2)]\n"
                                          "    ok = 1<=v[1]<=12 and 1<=v[2]<=31 and v[3]<=23 and v[4]<=59\n"
                                          "  print(int(time.mktime((2000+v[0],v[1],v[2],v[3],v[4],0,0,0,-1))) if ok else 'x')\n",
                                          zone};
        for (const char* t : texts) args.push_back(t);
        std::string out;
        ASSERT_EQ(testing_support::RunTool(args, &out), 0);
        std::istringstream lines(out);
        ScopedClock clock;
        for (const char* t : texts) {
            std::string expected;
            // Lines come in the order of the arguments, so reading one per text keeps both in
            // step; the empty text is an argument as well and gets its own "x".
            std::getline(lines, expected);
            if (expected == "x") {
                EXPECT_EQ(ParseCompactDateTime(t), 0) << zone << " " << t;
                continue;
            }
            int64_t when = std::stoll(expected);
            clock.SetSeconds(when - 1);
            EXPECT_EQ(ParseCompactDateTime(t), -1) << zone << " " << t;
            // The named second itself already counts as reached; only the second before it gives
            // -1.
            clock.SetSeconds(when);
            EXPECT_EQ(ParseCompactDateTime(t), 1) << zone << " " << t;
        }
    }
}

// The end is exclusive: at 15:30 a window ending at 2401311530 is closed, one ending a minute
// later is open. The last two cases share an end in the past and differ in the start text, which
// has nine characters in one and ten non-digits in the other.
TEST(LoadSupport, TimeWindow) {
    ScopedTimeZone tz("UTC");
    ScopedClock clock;
    clock.SetSeconds(1706715000);  // 2024-01-31 15:30 UTC
    EXPECT_TRUE(IsOutsideTimeWindow("2402010000", "2403010000"));   // not started
    EXPECT_FALSE(IsOutsideTimeWindow("2401010000", "2403010000"));  // open
    EXPECT_TRUE(IsOutsideTimeWindow("2401010000", "2401311530"));   // ended this minute
    EXPECT_FALSE(IsOutsideTimeWindow("2401010000", "2401311531"));
    EXPECT_FALSE(IsOutsideTimeWindow("2413010000", "2413010000"));  // invalid texts never close it
    EXPECT_FALSE(IsOutsideTimeWindow("240201000", "2401010000"));   // a short text: false
    EXPECT_TRUE(IsOutsideTimeWindow("xxxxxxxxxx", "2401010000"));
}

TEST(LoadSupport, CountTextColumns) {
    // The literal is split because "c" is a hex digit and would be swallowed by the escape before
    // it; the same holds for "\xFF" "b" below. Columns here are 2 + 2 + 1.
    EXPECT_EQ(CountTextColumns("ab\xA4\xA4" "c", false), 5);
    EXPECT_EQ(CountTextColumns("ab\xA4", false), 3);
    // The total fits two columns for each multi-byte character, whatever its length in bytes: 1 +
    // 2 + 2 + 2.
    EXPECT_EQ(CountTextColumns("a\xE4\xB8\xAD\xC3\xA9\xF0\x9F\x98\x80", true), 7);
    EXPECT_EQ(CountTextColumns("a\xFF" "b", true), 3);
    EXPECT_EQ(CountTextColumns("", true), 0);
}

}  // namespace

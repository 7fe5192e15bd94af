// The login reward's rows: the login-gift records as the scripts read them, and the month's name
// from the local wall clock in the player's time zone.
#include <gtest/gtest.h>

#include <string>

#include "client/data/tables/achievement_tables.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace login_rewards_test {

using window_logic_test::WindowLogicHarness;

TEST(LoginRewardRows, GiftRecordsAnswerCountsItemsAndZeroOutside) {
    WindowLogicHarness h;
    TableFixture<LoginGiftDefine> gifts{kLoginGiftTable};
    LoginGiftDefine& gift = gifts.Add(3);
    gift.gift_count = 2;
    gift.item[0] = 501, gift.item[1] = 502, gift.item[2] = 503;
    gift.num[0] = 1, gift.num[1] = 5, gift.num[2] = 9;
    struct Case {
        std::string expression;
        double value;
    };
    for (const Case& c : {Case{"game.getloginrewardcount(3)", 2}, Case{"game.getloginrewardcount(4)", 0},
                          Case{"game.getloginrewarditem(3, 0)", 501}, Case{"game.getloginrewarditem(3, 2)", 503},
                          Case{"game.getloginrewarditemnum(3, 1)", 5}, Case{"game.getloginrewarditemnum(3, 2)", 9},
                          Case{"game.getloginrewarditem(3, 3)", 0}, Case{"game.getloginrewarditemnum(3, -1)", 0},
                          Case{"game.getloginrewarditem(11, 0)", 0}, Case{"game.getloginrewarditem(-5, 0)", 0}})
        EXPECT_EQ(h.Number(c.expression), c.value) << c.expression;
}

// 2024-01-31 16:30 UTC is already February the 1st in Taipei (UTC+8), still January in New York.
TEST(LoginRewardRows, MonthTextFollowsTheLocalClock) {
    WindowLogicHarness h;
    for (int month = 0; month < 12; ++month) h.UseTextAs(3244 + month, "Month" + std::to_string(month + 1));
    constexpr int64_t kJan31At1630Utc = 1706718600;
    struct Case {
        const char* zone;
        int64_t time;
        const char* text;
    };
    for (const Case& c : {Case{"CST-8", kJan31At1630Utc, "Month2"}, Case{"EST5EDT,M3.2.0,M11.1.0", kJan31At1630Utc, "Month1"},
                          Case{"UTC0", kJan31At1630Utc, "Month1"}, Case{"UTC0", kJan31At1630Utc - 31 * 86400, "Month12"}}) {
        h.SetWallTime(c.time, c.zone);
        EXPECT_EQ(h.Text("game.getmonthstring()"), c.text) << c.zone << " " << c.time;
    }
}

}  // namespace login_rewards_test

// The rules of using one own item on another, against a Python reading of the rules as the game's
// description states them: the kind rules for every kind 0 to 90 (and a tool of every kind for the
// two targeting modes), the item pair table for every key and for keys outside it, the special
// state bonuses and rate B of mode 14.
#include "client/ui_logic/items/item_target_rules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace item_target_rules_test {

// One line a case: "kinds <equippable><wearable>" for each kind 0..90, then "m12 <d> <t> <0|1>"
// and "m14 ..." for every pair of kinds 0..90, "pair <g> <s> <t> <value>" for grades -1..5 and
// keys -2..22 (indexes clamped to the table), "state <s> <k> <l> <value>" and "rateb <g> <b> <v>".
const char* const kTargetRulesPython = R"(
def rng(a, b): return set(range(a, b + 1))
equippable = rng(2, 5) | rng(9, 17) | {63, 75, 76}
wearable = rng(2, 17) | {24, 25, 63} | rng(75, 77)
m12 = {29: rng(2, 5) | rng(9, 17) | {63}, 80: {75, 76}}
m14 = {38: equippable, 50: {25}, 54: {23}}
out = []
for k in range(91):
    out.append('kinds %d %d%d' % (k, k in equippable, k in wearable))
for t in range(91):
    for d in range(91):
        out.append('m12 %d %d %d' % (d, t, d in m12.get(t, set())))
        out.append('m14 %d %d %d' % (d, t, d in m14.get(t, set())))
def pair(g, s, t):
    g, s, t = min(max(g, 0), 4), min(max(s, 0), 20), min(max(t, 0), 20)
    if (g, s, t) == (3, 4, 3): return 55
    return 0 if t > s else min(100 - 10 * g, 80 - 10 * g + 2 * (s - t))
for g in range(-1, 6):
    for s in range(-2, 23):
        for t in range(-2, 23):
            out.append('pair %d %d %d %d' % (g, s, t, pair(g, s, t)))
def state(s, k, l):
    if s < 1 or s > 5: return 0
    if k == 37: return 4 * s
    if k not in (38, 50): return 0
    table = {1: {0: 5}, 2: {0: 10}, 3: {0: 10, 1: 10, 2: 10, -1: 10}, 4: {0: 10, 1: 20}, 5: {0: 10, 1: 20}}
    return table[s].get(l, 0)
for s in range(-1, 7):
    for k in (0, 36, 37, 38, 49, 50, 51):
        for l in (-1, 0, 1, 2):
            out.append('state %d %d %d %d' % (s, k, l, state(s, k, l)))
for g in range(0, 16):
    for b in (0, 10, 40):
        v = 100 if g <= 2 else max(b - 10 * g + 120, 20 if b == 0 else 40)
        out.append('rateb %d %d %d' % (g, b, v))
print('\n'.join(out))
)";

TEST(ItemTargetRules, EveryKindKeyAndStateAgreesWithThePythonReadingOfTheRules) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kTargetRulesPython}, &out), 0);
    std::istringstream lines(out);
    std::string what;
    int checked = 0, wrong = 0;
    while (lines >> what) {
        int a = 0, b = 0, c = 0, expected = 0;
        std::string flags;
        int got = 0;
        if (what == "kinds") {
            lines >> a >> flags;
            got = 10 * IsEquippableItemKind(a) + IsWearableItemKind(a);
            expected = std::stoi(flags.substr(0, 1)) * 10 + std::stoi(flags.substr(1, 1));
        } else if (what == "m12" || what == "m14") {
            lines >> a >> b >> expected;
            got = what == "m12" ? IsMode12TargetKind(a, b) : IsMode14TargetKind(a, b);
        } else if (what == "pair") {
            lines >> a >> b >> c >> expected;
            got = GetItemPairRule(a, b, c);
        } else if (what == "state") {
            lines >> a >> b >> c >> expected;
            got = GetStateRateBonus(a, b, c);
        } else if (what == "rateb") {
            lines >> a >> b >> expected;
            got = ItemRateBBase(a, b);
        } else {
            FAIL() << "unknown line " << what;
        }
        ++checked;
        if (got != expected && ++wrong <= 10)
            ADD_FAILURE() << what << " " << a << " " << b << " " << c << ": " << got << ", expected " << expected;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, 91 * 91 * 2) << "the script's cases were read";
}

}  // namespace item_target_rules_test

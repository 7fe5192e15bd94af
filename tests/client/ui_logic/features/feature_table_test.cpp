// The optional features' table: the level lookups for known, disabled and unknown ids, and the
// command bar registered from the same rows (every row once, its group and function, the
// character panel's own order, the buttons their own code shows).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "client/ui_logic/features/feature_table.h"
#include "client/ui_logic/features/ui_feature_table.h"

namespace feature_table_test {

// An id without a row answers level 999 and false to both questions, and 0 and -1 are no
// exception. A disabled row still reports its own level: 50001 answers 20 with enabled false, so
// the level alone does not tell whether a feature can be used.
TEST(FeatureTable, LookupsAnswerKnownDisabledAndUnknownFeatures) {
    BuildFeatureLevelTable();
    struct Case {
        int32_t id;
        int32_t level;
        bool enabled, known;
    };
    const Case cases[] = {
        {999999, 999, false, false}, {0, 999, false, false},   {-1, 999, false, false},
        {50001, 20, false, true},    {17100, 30, false, true}, {15002, 40, false, true},
        {28318, 10, false, true},    {25156, 20, true, true},  {28350, 10, true, true},
        {126, 1, true, true},        {16164, 1, true, true},   {28201, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GetFeatureRequiredLevel(c.id), c.level);
        EXPECT_EQ(IsFeatureEnabled(c.id), c.enabled);
        EXPECT_EQ(HasFeature(c.id), c.known);
    }
}

TEST(FeatureTable, TheCommandBarRegistersEveryRowOnceInItsGroupsOrder) {
    const auto rows = FeatureRows();
    ASSERT_EQ(rows.size(), 26u);
    CUIFeatureTable bar;
    EXPECT_EQ(bar.Count(), rows.size()) << "all 26 features, though room is reserved for 24";
    std::set<int32_t> ids;
    // The order is used as an index into the vector, so the final comparison checks positions as
    // well as membership.
    std::map<int32_t, std::vector<int32_t>> byOrder;  // group -> ids by their order
    for (const FeatureDefine& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(ids.insert(row.id).second) << "one row per id";
        EXPECT_GE(row.group, 0);
        EXPECT_LE(row.group, 5);
        const CUIFeatureTable::Feature* f = bar.Find(row.id);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->group, row.group);
        EXPECT_EQ(f->luaFunction, row.luaFunction);
        EXPECT_EQ(f->enabled, IsFeatureEnabled(row.id) ? 1 : 0);
        EXPECT_EQ(f->unlocked, 0);
        EXPECT_EQ(GetFeatureRequiredLevel(row.id), row.requiredLevel);
        auto& slots = byOrder[f->group];
        // The vector grows to order + 1 with 0 as the mark of a free slot: order 3 arriving first
        // gives 0, 0, 0, id. The mark works because 0 is no feature id. A skipped order would
        // leave a 0 behind and fail the comparison with the expected lists.
        if (slots.size() <= size_t(f->order)) slots.resize(size_t(f->order) + 1, 0);
        EXPECT_EQ(slots[size_t(f->order)], 0) << "orders within a group are distinct";
        slots[size_t(f->order)] = row.id;
    }
    const std::map<int32_t, std::vector<int32_t>> expected{
        {0, {126, 125, 124, 123, 122, 120, 119, 118, 117}},
        {1, {16199, 50001, 17100}},
        {2, {12600}},
        {3, {181, 28116, 27017, 28201, 24733, 15002}},
        {4, {28350, 24768, 28318, 25156}},
        {5, {16701, 16742, 16164}},
    };
    EXPECT_EQ(byOrder, expected);
    for (int32_t id : {16164, 16701, 16742}) EXPECT_EQ(bar.Find(id)->shownByDefault, 0) << id;
    EXPECT_EQ(bar.Find(126)->shownByDefault, 1);
}

// A new table already holds the built-in rows, so 126 is refused as a duplicate although group 4
// is valid, and its first group and function stay. The ids 70001 and 70002 probe the groups just
// outside 0 to 5.
TEST(FeatureTable, RegistrationRefusesGroupsOutsideTheBarAndKeepsTheFirstOfAnId) {
    CUIFeatureTable bar;
    struct Case {
        int32_t id, group;
        bool accepted;
    };
    const Case cases[] = {{70001, -1, false}, {70002, 6, false}, {70003, 5, true}, {126, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(bar.LoadFeatureConfig(c.id, c.group, "OnSomething"), c.accepted);
    }
    EXPECT_EQ(bar.Find(70001), nullptr);
    EXPECT_EQ(bar.Find(70002), nullptr);
    // Orders count from 0 within a group: the three built-in features hold 0, 1 and 2, so the
    // newcomer gets 3.
    EXPECT_EQ(bar.Find(70003)->order, 3) << "after the three features of group 5";
    EXPECT_EQ(bar.Find(70003)->enabled, 0) << "an id outside the table is never enabled";
    EXPECT_EQ(bar.Find(126)->group, 0);
    EXPECT_EQ(bar.Find(126)->luaFunction, "OnCommandSystem");
}

}  // namespace feature_table_test

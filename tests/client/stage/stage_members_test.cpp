// The stage proc's small table members: the stall licence's level by the item in bag slot 241
// (named licences, the others counted in threes from item 2725 in unsigned arithmetic), the sale
// tax by level, the furniture state values and the shape ids by kind.
#include <gtest/gtest.h>

#include <cstdint>

#include "client/stage/stage_proc.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"

TEST(StageMembers, TheStallLicenceGivesItsLevelAndTheSaleTax) {
    ItemTableFixture table;
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    proc.ownItems.Reset(743);
    EXPECT_EQ(proc.GetStallLicenceLevel(), 0) << "no licence";
    EXPECT_EQ(proc.GetSaleTaxPercent(), 0);
    struct Case {
        int32_t item;
        int level, tax;
    };
    const Case cases[] = {
        {511, 1, 5},     {512, 2, 15},    {513, 3, 25},   {15718, 4, 30}, {15719, 5, 35}, {15720, 6, 45},
        {2725, 1, 5},    {2727, 1, 5},    {2728, 2, 15},  {2740, 6, 45},  {2743, 7, 0},
        // Below the base the unsigned difference wraps: a level far beyond the table, no tax.
        {2724, int((uint32_t(2724) - 2725u) / 3 + 1), 0},
    };
    for (const Case& c : cases) table.AddItem(c.item, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        proc.ownItems.Reset(743);
        ASSERT_TRUE(proc.ownItems.SetFromRecord(ServerRecord().Header(0x7001, c.item, 241, 1).Put8(32, 1).bytes));
        EXPECT_EQ(proc.GetStallLicenceLevel(), c.level);
        EXPECT_EQ(proc.GetSaleTaxPercent(), c.tax);
    }
}

TEST(StageMembers, FurnitureStateValuesAndShapeIdsByKind) {
    const int states[][2] = {{-1, 0}, {0, 35}, {1, 60}, {2, 100}, {3, 120}, {4, 140}, {5, 160}, {6, 180}, {7, 0}};
    for (const auto& [kind, value] : states) EXPECT_EQ(CStageProc::FurnitureStateValue(kind), value) << kind;
    const int shapes[][2] = {{0, 11595}, {1, 11595}, {2, 11596}, {3, 11597}, {4, 11598}, {5, 11599}, {6, 11600}, {7, 11595}, {-3, 11595}};
    for (const auto& [kind, shape] : shapes) EXPECT_EQ(CStageProc::ShapeIdByKind(kind), shape) << kind;
}

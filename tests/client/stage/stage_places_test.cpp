// The map entry's display names (the whole table), the point lists' spacing rule, the NPC
// position table, cell centres in 16.16 and the hour fade rule.
#include <gtest/gtest.h>

#include <climits>

#include "client/stage/stage_places.h"

TEST(StagePlaces, DisplayNameTable) {
    struct Case {
        int stage, instance;
        const char* want;
        bool overlays;
    };
    // Stages 41, 141 and 241 add only the letter, whatever the instance. The numbered stages add
    // instance + 1, so 42 with instance 1 gives "TownA2" and 65535 gives 65536. Stages 40, 45, 62
    // and 67 lie just outside the numbered ranges and keep the plain name; 51 and 57 are the rows
    // without overlays.
    const Case cases[] = {
        {41, 0, "TownA", true},  {41, 3, "TownA", true},  {42, 1, "TownA2", true}, {43, 0, "TownA1", true},
        {44, 7, "TownA8", true}, {63, 0, "Town1", true},  {66, 2, "Town3", true},  {141, 0, "TownB", true},
        {142, 1, "TownB2", true}, {144, 0, "TownB1", true}, {241, 5, "TownC", true}, {242, 0, "TownC1", true},
        {244, 1, "TownC2", true}, {51, 3, "Town", false}, {57, 0, "Town", false}, {40, 1, "Town", true},
        {45, 1, "Town", true},   {62, 1, "Town", true},   {67, 1, "Town", true},   {1, 0, "Town", true},
        {42, 65535, "TownA65536", true},
    };
    for (const Case& c : cases) {
        StageDisplayName name = MakeStageDisplayName(c.stage, c.instance, "Town");
        EXPECT_EQ(name.text, c.want) << c.stage << " " << c.instance;
        EXPECT_EQ(name.overlays, c.overlays) << c.stage;
    }
    // The name is copied as it stands, conversions and all.
    EXPECT_EQ(MakeStageDisplayName(42, 0, "%s%n%d").text, "%s%n%dA1");
    EXPECT_EQ(MakeStageDisplayName(1, 0, nullptr).text, "");
}

TEST(StagePlaces, PointListsKeepFifteenCellsApart) {
    // Six lists: indices 20 to 23 map to lists 0 to 3, 0 to list 4 and 255 to list 5. Any other
    // tested index gives -1, which AddPoint refuses.
    EXPECT_EQ(StagePlaces::ListOfMatIndex(20), 0);
    EXPECT_EQ(StagePlaces::ListOfMatIndex(23), 3);
    EXPECT_EQ(StagePlaces::ListOfMatIndex(0), 4);
    EXPECT_EQ(StagePlaces::ListOfMatIndex(255), 5);
    for (int other : {1, 19, 24, 254, 256, -1}) EXPECT_EQ(StagePlaces::ListOfMatIndex(other), -1) << other;
    StagePlaces places;
    EXPECT_TRUE(places.AddPoint(0, {10, 10, 1}));
    // A point is refused when it is within 15 cells in both x and y of a point in the same list.
    // Refused points are not kept: (25, 25) would otherwise block (26, 10), which is 1 and 15
    // cells away.
    EXPECT_FALSE(places.AddPoint(0, {25, 25, 2}));   // 15 cells in both: too close
    EXPECT_FALSE(places.AddPoint(0, {-5, 20, 2}));   // 15 in x
    EXPECT_TRUE(places.AddPoint(0, {26, 10, 3}));    // 16 in x
    EXPECT_TRUE(places.AddPoint(0, {10, -6, 4}));    // 16 in y
    EXPECT_TRUE(places.AddPoint(1, {10, 10, 5}));    // another list
    EXPECT_FALSE(places.AddPoint(6, {100, 100, 0}));
    EXPECT_FALSE(places.AddPoint(-1, {100, 100, 0}));
    EXPECT_EQ(places.Points(0).size(), 3u);
    EXPECT_EQ(places.Points(0)[1].value, 3);
    places.SetNpcCell("Elder", {12, 14});
    // The first cell stored for a name stays; a second one is ignored.
    places.SetNpcCell("Elder", {1, 1});
    ASSERT_NE(places.FindNpc("Elder"), nullptr);
    EXPECT_EQ(places.FindNpc("Elder")->x, 12);
    places.Clear();
    EXPECT_EQ(places.FindNpc("Elder"), nullptr);
    EXPECT_TRUE(places.Points(0).empty());
    EXPECT_TRUE(places.Points(1).empty());
}

TEST(StagePlaces, CellCentresAndHours) {
    // The centre is cell * size + size / 2, shifted to 16.16.
    EXPECT_EQ(CellCentreFixed(10, 32), (10 * 32 + 16) * 65536);
    EXPECT_EQ(CellCentreFixed(0, 32), 16 * 65536);
    EXPECT_EQ(CellCentreFixed(1023, 32), 32752 * 65536);
    // Cell 1024 would give 32784, beyond the whole part of a signed 16.16 number, so the result
    // stops at 32767; the negative side stops at -32768.
    EXPECT_EQ(CellCentreFixed(1024, 32), 32767 * 65536);
    EXPECT_EQ(CellCentreFixed(UINT32_MAX, 32), 32767 * 65536);
    EXPECT_EQ(CellCentreFixed(-5000, 32), -32768 * 65536);
    // Only the very next hour counts, with 23 followed by 0. A skipped hour, a step back and the
    // same hour do not.
    EXPECT_TRUE(HourFollows(23, 0));
    EXPECT_TRUE(HourFollows(5, 6));
    EXPECT_FALSE(HourFollows(5, 7));
    EXPECT_FALSE(HourFollows(0, 23));
    EXPECT_FALSE(HourFollows(12, 12));
}

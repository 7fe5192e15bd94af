// The auto-play windows' item sets and the packing of assist entries: through the "game" rows of
// a real Lua state, and the world's link answering the return items the natives ask about.
#include <gtest/gtest.h>

#include <string>

#include "client/progression/autoplay/autoplay_items.h"
#include "client/world/links/world_links.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

using stage_test::FeatureFixture;

// The packed form holds the kind in bits 24 to 31 and the value in bits 0 to 23, read as a signed
// 32-bit integer. The pair (2, 0x10ABCDE) keeps 0x0ABCDE of the value and gives 0x20ABCDE. A kind
// of 128 or more sets the sign bit, so 255 with 0xFFFFFF gives -1.
TEST(AutoPlayRows, KindAndValuePackIntoOneSignedIntegerAndBack) {
    FeatureFixture f;
    struct Case {
        const char* pack;
        double packed;
        double kind, value;
    } cases[] = {
        {"game.getintfromtypevalue(2, 0x10ABCDE)", double(0x20ABCDE), 2, double(0xABCDE)},  // bits above 23 dropped
        {"game.getintfromtypevalue(200, 1)", double(int32_t(0xC8000001u)), 200, 1},        // negative, no overflow
        {"game.getintfromtypevalue(255, 0xFFFFFF)", -1, 255, double(0xFFFFFF)},
        {"game.getintfromtypevalue(0, -1)", double(0xFFFFFF), 0, double(0xFFFFFF)},
        {"game.getintfromtypevalue(1, 0)", 16777216, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack);
        EXPECT_EQ(f.Number(c.pack), c.packed);
        // The kind has to come back unsigned: 200 and 1 fold into 3355443201, while a
        // sign-extended kind of -56 would make the sum negative.
        const std::string back = "(function() local k, v = game.gettypevaluefromint(" + std::string(c.pack) +
                                 ") return k * 16777216 + v end)()";
        EXPECT_EQ(f.Number(back), c.kind * 16777216 + c.value);
        // The sum above would hide a surplus result, so the number of results is checked apart.
        EXPECT_EQ(f.Number("select('#', game.gettypevaluefromint(" + std::string(c.pack) + "))"), 2);
    }
    // pcall gives false and then the message; select(2, ...) leaves the message as the text to
    // search.
    EXPECT_TRUE(f.True("select(2, pcall(game.getintfromtypevalue, 2)):find('Not enough parameters') ~= nil"));
}

TEST(AutoPlayRows, TheWorldsLinkAnswersTheEightBackItemsOfTheReturnItems) {
    FeatureFixture f;
    ProgressionLink* link = GetProgressionLink();
    ASSERT_NE(link, nullptr) << "registered while the progression records live";
    // Back items are a subset of the return items: 14 ids have returnItem set and 8 of them
    // backItem too. The ids 1893, 1898 and 1904 sit right beside accepted ones.
    struct Case {
        int id;
        bool returnItem, backItem;
    } cases[] = {
        {1905, true, false},  {1894, true, false},  {1895, true, false},  {1896, true, false},
        {1897, true, false},  {6097, true, false},  {3694, true, true},   {15165, true, true},
        {20094, true, true},  {20569, true, true},  {20570, true, true},  {20578, true, true},
        {20579, true, true},  {74160, true, true},  {1904, false, false}, {1893, false, false},
        {1898, false, false}, {0, false, false},    {-1, false, false},   {3374, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsReturnItem(c.id), c.returnItem) << c.id;
        EXPECT_EQ(link->IsBackItemAllowed(c.id), c.backItem) << c.id;
        // Every item the link allows is one a return slot takes.
        if (link->IsBackItemAllowed(c.id)) EXPECT_TRUE(IsReturnItem(c.id)) << c.id;
    }
    for (int id : {3374, 3375, 3376, 5331, 5332, 15166, 20074, 28861}) EXPECT_TRUE(IsPetFeedItem(id)) << id;
    for (int id : {3373, 3377, 1905, 0}) EXPECT_FALSE(IsPetFeedItem(id)) << id;
    // EndProc comes last because it ends the life of the progression records, and the link taken
    // above goes with them.
    f.EndProc();
    EXPECT_EQ(GetProgressionLink(), nullptr) << "released with the records";
}

}  // namespace

// The bag pages through the "game" rows a window script calls: the page the bag's slot controls
// show, a page outside 0 to 3 ignored, and the bag's size from the own bag item and the items
// beyond its capacity.
#include <gtest/gtest.h>

#include <string>

#include "client/data/tables/item_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace bag_pages_test {

using window_logic_test::WindowLogicHarness;

struct PageCase {
    const char* calls;  // the script's page changes, in order
    int slotOf3805;     // what game.getitemslot(3805) gives afterwards
};

TEST(BagPages, SetPackagePageMovesTheBagSlotsAndIgnoresOtherPages) {
    const PageCase cases[] = {
        {"", 74},
        {"game.setpackagepage(2)", 124},
        {"game.setpackagepage(3)", 149},
        {"game.setpackagepage(2) game.setpackagepage(4)", 124},
        {"game.setpackagepage(1) game.setpackagepage(-1)", 99},
        {"game.setpackagepage(3) game.setpackagepage(0)", 74},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.calls);
        WindowLogicHarness h;  // a new proc starts on page 0, whatever the last one showed
        ASSERT_TRUE(h.Run(c.calls));
        EXPECT_EQ(h.Number("game.getitemslot(3805)"), c.slotOf3805);
        // Controls outside the bag do not move with its page.
        EXPECT_EQ(h.Number("game.getitemslot(3151)"), 20);
        EXPECT_EQ(h.Number("game.getitemslot(3150)"), -1);
    }
}

TEST(BagPages, BagSizeIsTheBagItemsCapacityRaisedToTheLastOccupiedSlot) {
    WindowLogicHarness h;
    ASSERT_NE(h.EnterOwnCharacter(), nullptr);
    CItems& own = h.stage().ownItems;
    EXPECT_EQ(h.Number("game.getbagsize()"), 0);

    h.AddItemRecord(5001, 1).param1 = 25;
    h.AddItemRecord(5002, 1);
    ASSERT_NE(h.PutItem(own, 7, 1, 5001), nullptr);
    EXPECT_EQ(h.Number("game.getbagsize()"), 25);

    ASSERT_NE(h.PutItem(own, 130, 2, 5002), nullptr);  // page 2, beyond the capacity
    EXPECT_EQ(h.Number("game.getbagsize()"), 61);
}

}  // namespace bag_pages_test

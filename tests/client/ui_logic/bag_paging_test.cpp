// The last bag page the package window can show, from the bag item's capacity and the items
// already in the bag's pages.
#include "client/ui_logic/items/bag_paging.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace bag_paging_test {

using window_logic_test::WindowLogicHarness;

struct PagingCase {
    int32_t capacity;        // the bag item's capacity; -1: no bag item
    std::vector<int> slots;  // occupied bag slots
    int lastPage;
};

TEST(BagPaging, LastUsablePageIsTheLargerOfCapacityAndItemsHeld) {
    const PagingCase cases[] = {
        {-1, {}, 0},
        {-1, {94}, 0},    // last slot of page 0
        {-1, {95}, 1},    // first slot of page 1: reachable without a bag item
        {-1, {169}, 3},
        {25, {}, 0},      // exactly one page
        {26, {}, 1},
        {75, {}, 2},
        {76, {}, 3},
        {100, {}, 3},
        {30, {150}, 3},   // an item beyond the capacity raises the page
        {100, {70}, 3},
        {50, {120, 96}, 2},
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", items " << c.slots.size());
        WindowLogicHarness h;
        ASSERT_NE(h.EnterOwnCharacter(), nullptr);
        CItems& own = h.stage().ownItems;
        h.AddItemRecord(5001, 1).param1 = c.capacity;
        h.AddItemRecord(5002, 1);
        if (c.capacity >= 0) ASSERT_NE(h.PutItem(own, 7, 1, 5001), nullptr);
        uint64_t serial = 10;
        for (int slot : c.slots) ASSERT_NE(h.PutItem(own, slot, serial++, 5002), nullptr);
        EXPECT_EQ(LastUsableBagPage(own), c.lastPage);
    }
}

// The package window with its four page buttons.
const char* const kPackageWindow = R"(
  <window id="3140" class="1" style="1" range="0,0,300,300">
    <child>3143</child><child>3144</child><child>3145</child><child>3146</child></window>
  <window id="3143" class="1" style="1" range="0,0,20,20"/>
  <window id="3144" class="1" style="1" range="20,0,20,20"/>
  <window id="3145" class="1" style="1" range="40,0,20,20"/>
  <window id="3146" class="1" style="1" range="60,0,20,20"/>)";

TEST(BagPaging, PageBeyondTheLastUsableFallsBackAndItsButtonsAreDisabled) {
    WindowLogicHarness h;
    ASSERT_NE(h.EnterOwnCharacter(), nullptr);
    ASSERT_TRUE(h.LoadWindows(kPackageWindow));
    CWndBase* package = h.Open(3140, "WND_PACKAGE");
    ASSERT_NE(package, nullptr);
    CItems& own = h.stage().ownItems;
    h.AddItemRecord(5002, 1);
    ASSERT_NE(h.PutItem(own, 100, 1, 5002), nullptr);  // page 1 in use, no bag item

    ASSERT_TRUE(h.Run("game.setpackagepage(3)"));
    EXPECT_EQ(GetStageWindowUi().bagPage, 1);
    EXPECT_EQ(h.Number("game.getitemslot(3801)"), 95);
    const int enabled[] = {1, 1, 0, 0};
    for (int page = 0; page < 4; ++page) {
        CWndBase* button = h.Child(package, 3143 + page);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->enabled, enabled[page]) << "button of page " << page;
    }

    // An item on page 3 makes every page usable again.
    ASSERT_NE(h.PutItem(own, 160, 2, 5002), nullptr);
    ASSERT_TRUE(h.Run("game.setpackagepage(3)"));
    EXPECT_EQ(GetStageWindowUi().bagPage, 3);
    EXPECT_EQ(h.Child(package, 3146)->enabled, 1);
}

}  // namespace bag_paging_test

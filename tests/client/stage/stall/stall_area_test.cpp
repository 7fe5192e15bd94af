// The own stall's content through the stage proc with the recording feature rows: what the
// handler asks of the stall list, in order, when the server confirms an empty stall.
#include <gtest/gtest.h>

#include <string>

#include "tests/client/stage/shop/shop_world.h"

namespace stall_area_test {

// Message 48 with both counts 0 empties the rows, shows no sign and still refreshes the setup
// window and saves the (empty) setup under the own name.
TEST(StallArea, EmptyContentStillSavesTheSetup) {
    shop_test::ShopStageWorld w("<root/>", "<root/>");
    std::snprintf(w.h.stage().Character().Own().name, sizeof w.h.stage().Character().Own().name, "Aster");
    w.Send(48, R"({})");
    const std::string calls = w.Calls();
    EXPECT_NE(calls.find("StallClearRows() StallRowWords(true) StallRowWords(false) UpdateStallSetupWnd() "
                         "SaveStallList("),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("Aster)"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("SetOwnStallOpen"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("AddSystemMessage"), std::string::npos) << calls;
}

}  // namespace stall_area_test

// game.isBagHaveItem over the real records: the pet-inlay module's usable lists (from the local
// server's message 377) against the items of type 32 in bag slots 20 to 169; the first usable
// item held opens its kind's check window, none gives text 3417 as a system line, and kinds or
// slots outside their ranges do nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/ui/wnd/game_services.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

using stage_test::FeatureFixture;

class PetEquipCheck : public ::testing::Test {
protected:
    void SetUp() override {
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
        f_.Record({"CreateEquipPetAllCheck", "CreateEquipPetAttribCheck", "CreateEquipPetValueCheck"});
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable,
                                 R"(<item id="501" type="32"/><item id="502" type="32"/><item id="503" type="32"/>)"
                                 R"(<item id="601" type="5"/>)"));
        ASSERT_TRUE(f_.LoadStrings({{3417, "No pet equipment"}}));
        f_.MakeModules();
        // Kind 1 may use 501 or 502, kind 2 503 or 9 (no record), kind 3 nothing.
        f_.Receive(stage_test::EncodeServerMessage(
            377, R"({"size": 4, "entries": [{"key": 1, "kind1": [501, 502], "kind2": [503, 9], "kind3": []}]})"));
    }
    void TearDown() override { ClearSystemMessages(); }
    // The bag of a case: item ids by slot.
    void Bag(const std::vector<std::pair<int, int>>& items) {
        f_.stage().ownItems.Reset(743);
        for (const auto& [slot, id] : items) ASSERT_TRUE(f_.stage().ownItems.SetItemId(slot, id)) << slot;
    }
    // What one call showed: the windows opened and the system lines, in order.
    std::string Outcome() {
        std::string out;
        for (const std::string& call : f_.RecordedCalls()) out += call + " ";
        for (const SystemMessage& m : GetSystemMessages()) out += m.text + "/" + std::to_string(m.kind) + " ";
        f_.ForgetRecordedCalls();
        ClearSystemMessages();
        return out;
    }

    FeatureFixture f_;
};

TEST_F(PetEquipCheck, TheFirstUsableItemInTheBagOpensItsKindsWindow) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> bag;
        int kind, slot;
        std::string outcome;
    } const cases[] = {
        {"no pet equipment in the bag", {{20, 601}}, 1, 5, "No pet equipment/7 "},
        {"a usable item of kind 1", {{20, 601}, {21, 502}}, 1, 5, "CreateEquipPetAllCheck() "},
        {"the last bag slot", {{169, 501}}, 1, 40, "CreateEquipPetAllCheck() "},
        {"past the bag", {{170, 501}}, 1, 1, "No pet equipment/7 "},
        {"before the bag", {{19, 501}}, 1, 1, "No pet equipment/7 "},
        {"pet equipment none of kind 2 uses", {{30, 502}}, 2, 5, "No pet equipment/7 "},
        {"kind 2's item", {{30, 502}, {31, 503}}, 2, 5, "CreateEquipPetAttribCheck() "},
        {"kind 3 uses nothing", {{30, 503}}, 3, 5, "No pet equipment/7 "},
        {"kind 0", {{30, 501}}, 0, 5, ""},
        {"kind 4", {{30, 501}}, 4, 5, ""},
        {"slot 0", {{30, 501}}, 1, 0, ""},
        {"slot 41", {{30, 501}}, 1, 41, ""},
        {"kind 257 read as a byte", {{30, 501}}, 257, 5, "CreateEquipPetAllCheck() "},
    };
    for (const Case& c : cases) {
        Bag(c.bag);
        // The answer is the top: the last argument.
        ASSERT_TRUE(f_.Run("assert(game.isBagHaveItem(" + std::to_string(c.kind) + ", 0, " + std::to_string(c.slot) +
                           ") == " + std::to_string(c.slot) + ")"))
            << c.what;
        EXPECT_EQ(Outcome(), c.outcome) << c.what;
    }
}

}  // namespace

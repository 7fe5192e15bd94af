// The item list (message 26) through the stage proc's dispatch, its records made by the local
// test server's encoder (loginserver.py encode --game): records land in the slots they name, a
// pet record whose extra data is cut short is refused alone, and a count above the records drops
// the message whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace enter_items_test {

std::vector<uint8_t> EncodeItemsMessage(const std::string& json) {
    std::string out;
    std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    EXPECT_EQ(testing_support::RunTool({"python3", server, "encode", "--game", "26", json}, &out), 0) << json;
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k + 1 < out.size() && out[k] != '\n'; k += 2)
        bytes.push_back(uint8_t(std::stoi(out.substr(k, 2), nullptr, 16)));
    return bytes;
}

constexpr int kPlainId = 2001, kSecondId = 2002, kPetId = 3001;
constexpr int kPetType = 23;

// The offline stage proc with an own character (a bare object) and the own item slots made, as
// message 2 leaves them; items 2001 and 2002 plain, 3001 a pet.
class ItemsMessage : public testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
        tables.AddItem(kPlainId, 1);
        tables.AddItem(kSecondId, 1);
        tables.AddItem(kPetId, kPetType);
        h.stage().spriteManager_ = &sprites;
        CSprite* own = sprites.CreateBareObject(0, 0, 0, 0, 0, 0);
        ASSERT_NE(own, nullptr);
        sprites.mainPlayer = own->handle;
        h.stage().ownItems.Reset(743);
    }
    void TearDown() override {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
    }
    CItems& items() { return h.stage().ownItems; }

    ItemTableFixture tables;
    CSpriteManager sprites;
    stage_test::StageHarness h;
};

}  // namespace enter_items_test

using namespace enter_items_test;

TEST_F(ItemsMessage, RecordsLandInTheirSlotsAndAShortPetTailIsRefusedAlone) {
    const std::string petTail(2 * (242 - 85), 'a');  // the whole pet extra data
    const std::string json = R"({"items": [
        {"serial": 11, "item_id": 2001, "container": 1, "slot": 0, "count": 3},
        {"serial": 12, "item_id": 3001, "container": 1, "slot": 21, "count": 1, "extra": "01020304"},
        {"serial": 13, "item_id": 2002, "container": 1, "slot": 742, "count": 7},
        {"serial": 14, "item_id": 3001, "container": 1, "slot": 30, "count": 1, "extra": ")" + petTail + R"("},
        {"serial": 15, "item_id": 2001, "container": 1, "slot": 743, "count": 1},
        {"serial": 16, "item_id": 4242, "container": 1, "slot": 40, "count": 1},
        {"serial": 17, "item_id": 2002, "container": 1, "slot": 22, "count": 2}]})";
    const std::vector<uint8_t> bytes = EncodeItemsMessage(json);
    ASSERT_FALSE(bytes.empty());
    h.Receive(bytes);
    EXPECT_EQ(h.stage().entryBits, 2u);

    struct Expected {
        int slot;
        int itemId;  // 0: the slot stays empty
        int count;
    };
    const Expected expected[] = {{0, kPlainId, 3},   {21, 0, 0},  {742, kSecondId, 7}, {30, kPetId, 1},
                                 {40, 0, 0},          {22, kSecondId, 2}, {1, 0, 0}};
    for (const Expected& e : expected) {
        SCOPED_TRACE("slot " + std::to_string(e.slot));
        CItem* item = items().GetAt(e.slot);
        if (e.itemId == 0) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->header.itemId, e.itemId);
        EXPECT_EQ(item->header.slot, e.slot);
        EXPECT_EQ(item->header.count, e.count);
    }
    EXPECT_EQ(items().GetAt(30)->header.serial, 14u);
    EXPECT_EQ(items().Size(), 743) << "slot 743 lies outside; nothing grows";
}

TEST_F(ItemsMessage, ACountAboveTheRecordsDropsTheMessageWhole) {
    std::vector<uint8_t> bytes = EncodeItemsMessage(R"({"items": [
        {"serial": 11, "item_id": 2001, "container": 1, "slot": 5, "count": 1},
        {"serial": 12, "item_id": 2002, "container": 1, "slot": 6, "count": 1}]})");
    ASSERT_GE(bytes.size(), 6u);
    ASSERT_EQ(bytes[2], 2);
    bytes[2] = 3;
    h.Receive(bytes);
    EXPECT_EQ(items().GetAt(5), nullptr);
    EXPECT_EQ(items().GetAt(6), nullptr);
    EXPECT_EQ(h.stage().entryBits, 0u) << "the list was not taken";
}

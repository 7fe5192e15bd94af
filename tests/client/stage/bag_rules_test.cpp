// The own bag's rules and the item senders: which bag slots the rented bag and the equipped bag
// offer (with an injected wall clock, and a capacity kept within the bag's last slot), the item
// lock by action kind, and the item requests checked field by field by the local server's own
// request decoder, with the checks that keep a request from being sent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/stage/character/bag_rules.h"
#include "client/stage/net/request_guards.h"
#include "client/stage/net/item_requests.h"
#include "client/stage/stage_proc.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace bag_rules_test {

constexpr int kBagItem = 5001, kRentItem = 5002, kPotion = 5003, kSword = 5004;
constexpr int64_t kNow = 1700000000;

// The own container with item records of the test's definitions.
class Bag {
public:
    Bag() : bagDefine(table.AddItem(kBagItem, 40)) {
        items.Reset(743);
        table.AddItem(kRentItem, 41);
        table.AddItem(kPotion, 26);
        table.AddItem(kSword, 3);
    }
    // An item in a slot of the own container, with its expiry and flag word.
    void Put(int id, int slot, int32_t expiry = 0, uint32_t flags = 0, uint64_t serial = 0) {
        ASSERT_TRUE(items.SetFromRecord(ServerRecord()
                                            .Header(serial ? serial : 0x1000 + uint64_t(slot), id, uint16_t(slot), 1)
                                            .Put8(32, 1)
                                            .Put32(46, uint32_t(expiry))
                                            .Put32(57, flags)
                                            .bytes));
    }
    std::string Usable(std::initializer_list<int> slots, int64_t now = kNow) {
        std::string out;
        for (int s : slots) out += std::to_string(s) + (bag_rules::IsBagSlotUsable(items, s, now) ? "+ " : "- ");
        return out;
    }

    ItemTableFixture table;
    ItemDefine& bagDefine;
    CItems items;
};

}  // namespace bag_rules_test

using namespace bag_rules_test;

TEST(BagRules, SlotsOfTheRentedAndTheEquippedBag) {
    Bag b;
    EXPECT_EQ(b.Usable({20, 59, 60, 69, 70, 169, 170, 300}), "20+ 59+ 60- 69- 70- 169- 170+ 300+ ")
        << "no rented bag, no equipped bag";
    b.Put(kRentItem, bag_rules::kRentedBagSlot, int32_t(kNow + 1));
    b.bagDefine.param1 = 10;
    b.Put(kBagItem, bag_rules::kBagItemSlot);
    EXPECT_EQ(bag_rules::BagCapacity(b.items), 10);
    EXPECT_EQ(b.Usable({60, 69, 70, 79, 80, 169}), "60+ 69+ 70+ 79+ 80- 169- ");
    EXPECT_EQ(b.Usable({60, 69, 70}, kNow + 1), "60- 69- 70+ ") << "the second the rented bag expires";
    b.Put(kRentItem, bag_rules::kRentedBagSlot, 0);
    EXPECT_EQ(b.Usable({60, 69}, kNow + 100000), "60+ 69+ ") << "expiry 0: never expires";

    EXPECT_EQ(bag_rules::BagSize(b.items), 10);
    b.Put(kPotion, 95);
    EXPECT_EQ(bag_rules::BagSize(b.items), 26) << "raised to the highest occupied extra slot";
}

// A bag item whose values sum far past the bag's end offers no more than the 100 extra slots to
// 169: every slot answers as with a bag of exactly 100.
TEST(BagRules, CapacityStaysWithinTheBag) {
    struct Case {
        int32_t param1;
        int32_t capacity;
    };
    Bag b;
    b.Put(kBagItem, bag_rules::kBagItemSlot);
    auto usable = [&] {
        std::vector<bool> out;
        for (int slot = 0; slot < 743; ++slot) out.push_back(bag_rules::IsBagSlotUsable(b.items, slot, kNow));
        return out;
    };
    for (const Case c : {Case{500, 100}, Case{0x7FFFFFFF, 100}, Case{100, 100}, Case{-50, 0}}) {
        b.bagDefine.param1 = c.param1;
        EXPECT_EQ(bag_rules::BagCapacity(b.items), c.capacity) << c.param1;
        const std::vector<bool> asSummed = usable();
        b.bagDefine.param1 = c.capacity;
        EXPECT_EQ(asSummed, usable()) << c.param1;
    }
}

TEST(BagRules, ItemLockByActionKind) {
    ItemTableFixture table;
    // One column a type: plain (1), equipment-like (2 and 77), 23, 46, 55, 58, 81; then an item
    // without a definition.
    const int types[] = {1, 2, 77, 23, 46, 55, 58, 81};
    std::vector<const ItemDefine*> defines;
    for (size_t k = 0; k < std::size(types); ++k) defines.push_back(&table.AddItem(int(6000 + k), uint32_t(types[k])));
    defines.push_back(nullptr);
    const char* expected[] = {
        // kind: types 1 2 77 23 46 55 58 81, none
        "111111111", "111111111", "111111111", "111111111", "111111111",  // 0 to 4: always
        "011110110",                                                       // 5
        "011100100",                                                       // 6
        "000000100",                                                       // 7
        "000010010",                                                       // 8
        "000001000",                                                       // 9
        "111111111", "111111111",                                          // 10, 11
        "000000000",                                                       // 12
    };
    for (int kind = 0; kind <= 12; ++kind) {
        std::string locked, unlocked;
        for (const ItemDefine* d : defines) {
            locked += bag_rules::IsItemLockedForAction(d, ItemHeader::kFlagUserLocked, kind) ? '1' : '0';
            unlocked += bag_rules::IsItemLockedForAction(d, ~ItemHeader::kFlagUserLocked, kind) ? '1' : '0';
        }
        EXPECT_EQ(locked, expected[kind]) << "kind " << kind;
        EXPECT_EQ(unlocked, "000000000") << "kind " << kind << ": an item the user did not lock";
    }
    for (int type : {9, 10, 11, 12, 63}) EXPECT_TRUE(bag_rules::IsType9to12or63(type)) << type;
    for (int type : {8, 13, 62, 64, -1}) EXPECT_FALSE(bag_rules::IsType9to12or63(type)) << type;
}

namespace bag_rules_test {

const char* kPlayerKinds = "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

// The offline stage proc with the own character and its bag, the recording record sets and a
// capture of the requests.
class ItemSenders : public testing::Test {
protected:
    void SetUp() override {
        testing_support::WriteFile(dir_ / "kinds.def", kPlayerKinds);
        ASSERT_EQ(LoadThingsFile((dir_ / "kinds.def").c_str()), 0);
        h_ = std::make_unique<stage_test::StageHarness>();
        proc().spriteManager_ = &sprites_;
        CSprite* own = proc().GetOrCreatePlayerObject(20001, true);
        ASSERT_NE(own, nullptr);
        sprites_.mainPlayer = own->handle;
        proc().ownItems.Reset(743);
        GetBagArrangeFlags() = {};
    }
    void TearDown() override {
        GetBagArrangeFlags() = {};
        proc().spriteManager_ = nullptr;
        h_.reset();
        sprites_.DeleteAll();
        FreeAllThings();
    }
    CStageProc& proc() { return h_->stage(); }
    void Put(int id, int slot, uint32_t flags = 0, uint64_t serial = 0) {
        ASSERT_TRUE(proc().ownItems.SetFromRecord(ServerRecord()
                                                      .Header(serial ? serial : 0x1000 + uint64_t(slot), id, uint16_t(slot), 1)
                                                      .Put8(32, 1)
                                                      .Put32(57, flags)
                                                      .bytes));
    }
    std::string Lines() {
        std::string lines;
        for (const std::vector<uint8_t>& frame : capture_.frames())
            lines += std::to_string(frame[2] | frame[3] << 8) + " " + testing_support::Hex(frame) + "\n";
        return lines;
    }

    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams_;
    Bag bag_;
    CSpriteManager sprites_;
    std::unique_ptr<stage_test::StageHarness> h_;
    stage_test::RequestCapture capture_;
};

}  // namespace bag_rules_test

// Every sender once, read back by the local server's request decoder (fields, length word, no
// stray byte).
TEST_F(ItemSenders, EverySenderAgainstTheServersDecoder) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    Put(kPotion, 30, 0, 0x1122334455667788ull);
    Put(kPotion, 300, 0, 0x0102030405060708ull);
    SendItemSlotCommand(44, 0x10002);
    SendItemCommand(proc(), 31, 5001);
    EXPECT_TRUE(SendUseItem(proc(), 30, 20001));
    EXPECT_TRUE(SendUseItem(proc(), 300, 0x00100020));
    SendBankTransfer(45, 0xFFFFFFFF, 0);
    SendCommand57(46, 3, 1000);
    SendCommand316(7);
    SendUseItem2ItemConfirm(0xAABBCCDD);
    std::string decoded;
    const std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    ASSERT_EQ(testing_support::RunTool({"python3", server, "--decode-requests"}, &decoded, Lines()), 0) << decoded;
    const std::string expected[] = {
        R"("fields": {"first": 44, "second": 65538}, "id": 18)",
        R"("fields": {"slot": 31, "value": 5001}, "id": 19)",
        R"("fields": {"serial": 1234605616436508552, "slot": 30, "target": 20001}, "id": 46)",
        R"("fields": {"serial": 72623859790382856, "slot": 300, "target": 1048608}, "id": 306)",
        R"("fields": {"first": 45, "second": 65535, "third": 0}, "id": 56)",
        R"("fields": {"first": 46, "second": 3, "third": 1000}, "id": 57)",
        R"("fields": {"value": 7}, "id": 316)",
        R"("fields": {"value": 2864434397}, "id": 358)",
    };
    for (const std::string& e : expected) EXPECT_NE(decoded.find(e), std::string::npos) << e << "\n" << decoded;
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
    EXPECT_EQ(decoded.find("warning"), std::string::npos) << "out-id 18 in its 8-byte form\n" << decoded;
}

TEST_F(ItemSenders, ChecksThatSendNothing) {
    bag_.table.AddItem(5010, 55);
    ItemDefine& arranged = bag_.table.AddItem(5011, 26);
    arranged.flag = 0x100;
    Put(5010, 32, ItemHeader::kFlagUserLocked);
    Put(5011, 33);
    Put(kSword, 34, ItemHeader::kFlagUserLocked);
    Put(kPotion, 35, 0, 0x777);

    struct Case {
        const char* what;
        std::function<bool()> send;
        int systemLines;
    };
    const Case cases[] = {
        {"no item in the slot", [&] { return SendUseItem(proc(), 36, 1); }, 0},
        {"a negative slot", [&] { return SendUseItem(proc(), -1, 1); }, 0},
        {"an item locked for use", [&] { return SendUseItem(proc(), 32, 1); }, 1},
        {"flags 0x81FF while the bag is arranged", [&] {
             GetBagArrangeFlags().arranging = true;
             return SendUseItem(proc(), 33, 1);
         }, 0},
        {"a slot command while the bag waits for the server", [&] {
             GetBagArrangeFlags().waitingForServer = true;
             SendItemSlotCommand(1, 2);
             return false;
         }, 0},
        {"destroying an item of the trade offer", [&] {
             stage_test::SeamAnswers()["TradeOfferContainsSerial"] = 1;
             SendItemCommand(proc(), 35, 1);
             return false;
         }, 0},
    };
    for (const Case& c : cases) {
        GetBagArrangeFlags() = {};
        stage_test::SeamAnswers().clear();
        stage_test::SeamCalls().clear();
        capture_.clear();
        EXPECT_FALSE(c.send()) << c.what;
        EXPECT_EQ(Lines(), "") << c.what;
        EXPECT_EQ(stage_test::SeamCallsOf("AddSystemMessage").size(), size_t(c.systemLines)) << c.what;
    }
    stage_test::SeamAnswers().clear();
    // The same items pass where the checks do not apply: a locked equipment item may be used
    // (kind 9 locks type 55 only), an item of flags 0x81FF while the bag is idle.
    EXPECT_TRUE(SendUseItem(proc(), 34, 1));
    EXPECT_TRUE(SendUseItem(proc(), 33, 1));
    SendItemCommand(proc(), 35, 1);
    std::string ids;
    for (const std::vector<uint8_t>& frame : capture_.frames()) ids += std::to_string(frame[2] | frame[3] << 8) + " ";
    EXPECT_EQ(ids, "46 46 19 ");
}

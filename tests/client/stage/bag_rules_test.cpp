// The own bag's rules, the item senders and the use of own items: which bag slots the rented bag
// and the equipped bag offer (with an injected wall clock, and a capacity kept within the bag's
// last slot), the item lock by action kind, the item requests checked field by field by the
// local server's own request decoder with the checks that keep a request from being sent, the
// rules of an item's use in their order, and magic casting's cursors.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/stage_cursor.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/character/bag_rules.h"
#include "client/stage/net/request_guards.h"
#include "client/stage/net/item_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/autoplay_shared.h"
#include "engine/core/clock.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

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
    proc().SendDeleteTreasureMap(0x01020304);
    std::string decoded;
    const std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    ASSERT_EQ(testing_support::RunPythonScript({"python3", server, "--decode-requests"}, &decoded, Lines()), 0) << decoded;
    const std::string expected[] = {
        R"("fields": {"first": 44, "second": 65538}, "id": 18)",
        R"("fields": {"slot": 31, "value": 5001}, "id": 19)",
        R"("fields": {"serial": 1234605616436508552, "slot": 30, "target": 20001}, "id": 46)",
        R"("fields": {"serial": 72623859790382856, "slot": 300, "target": 1048608}, "id": 306)",
        R"("fields": {"first": 45, "second": 65535, "third": 0}, "id": 56)",
        R"("fields": {"first": 46, "second": 3, "third": 1000}, "id": 57)",
        R"("fields": {"value": 7}, "id": 316)",
        R"("fields": {"value": 2864434397}, "id": 358)",
        R"("fields": {"map_id": 16909060}, "id": 298)",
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

namespace bag_rules_test {

// Using own items: the proc's UseCharItem over the ItemSenders world; every case starts from an
// empty bag and its own items, and reads what went out (requests), the cursor it armed and the
// system lines.
class ItemUse : public ItemSenders {
protected:
    void SetUp() override {
        ItemSenders::SetUp();
        kDollTable.store->Allocate(size_t(kDollTable.max));
    }
    void TearDown() override {
        kDollTable.store->Release();
        ItemSenders::TearDown();
    }
    ItemDefine& Define(int id, uint32_t type, uint32_t flag, int target = 0) {
        ItemDefine& d = bag_.table.AddItem(id, type);
        d.flag = flag;
        d.target = target;
        return d;
    }
    void Fresh() {
        proc().ownItems.Reset(743);
        proc().cursorMode = 0;
        proc().SetTargetingItemSlot(-1);
        capture_.clear();
        stage_test::SeamCalls().clear();
        stage_test::SeamAnswers().clear();
        if (CPlayerData* data = Own()->PlayerData()) data->SetLifeSkill(0, LifeSkillEntry{});
    }
    CCharObject* Own() { return proc().OwnCharacter()->AsCharObject(); }
    // "<id> <payload hex>" of each request, then the cursor and the pending slot, then the system
    // lines' count.
    std::string Outcome() {
        std::string out;
        for (const std::vector<uint8_t>& f : capture_.frames())
            out += std::to_string(f[2] | f[3] << 8) + ":" + testing_support::Hex(std::vector<uint8_t>(f.begin() + 4, f.end())) + " ";
        if (proc().cursorMode) out += "mode " + std::to_string(proc().cursorMode) + " slot " + std::to_string(proc().GetTargetingItemSlot()) + " ";
        const size_t lines = stage_test::SeamCallsOf("AddSystemMessage").size();
        if (lines) out += "lines " + std::to_string(lines) + " ";
        return out;
    }
};

constexpr uint32_t kUsable = 0x40000000;

// While it exists the world's link answers a summoned pet strong enough for pet equipment (the
// own character's use check asks it); the proc's link comes back afterwards.
class SummonedPet : public StageLink {
public:
    SummonedPet() : saved_(GetStageLink()) { SetStageLink(this); }
    ~SummonedPet() override { SetStageLink(saved_); }
    bool CurrentPet(int* petValue, int* petLevel) override {
        *petValue = 30;
        *petLevel = 1;
        return true;
    }

private:
    StageLink* saved_;
};

}  // namespace bag_rules_test

// Each case trips exactly one rule of the use, in the rules' order.
TEST_F(ItemUse, RulesInTheirOrder) {
    Define(7101, 26, kUsable, 0);            // a potion used at once
    Define(7102, 3, 0x4);                    // a weapon
    Define(7103, 75, 0);                     // pet equipment
    Define(9953, 26, kUsable, 0);            // the item-use notice
    Define(7104, 26, 0, 0);                  // not usable
    Define(7105, 37, kUsable);               // arms mode 13
    Define(4021, 43, kUsable);               // a text item always used
    Define(7106, 57, kUsable);               // a house deed
    Define(7107, 53, kUsable);               // arms mode 27
    Define(7108, 26, kUsable, 1);            // use kind 1: mode 23
    Define(7109, 26, kUsable, 11);           // an unknown use kind
    Define(7110, 26, kUsable, 0).sex = 2;    // refused by the own character (a female item)
    Define(2003, 26, kUsable, 0);            // a shout item: asks for its line
    Define(11184, 26, kUsable, 0);           // the furniture recycler
    Define(4296, 26, kUsable, 0);            // asks for a text
    Define(491, 26, kUsable, 0);             // a stall licence
    Define(7111, 49, kUsable, 0);            // a capsule
    Define(6854, 26, kUsable, 0);            // a portable bank
    Define(1, 26, 0, 0);                     // money (the bank's, slot 0)
    const std::string useSlot30 = "46:1e00000000" "1e10000000000000 ";
    struct Case {
        const char* what;
        int id;  // 0: the slot stays empty
        std::function<void()> setup;
        std::string outcome;
        // The window side's and the records' calls of these rules, in order (the windows the rules
        // open are checked with their definitions below).
        std::string calls;
    };
    auto answer = [](const char* name) { return [name] { stage_test::SeamAnswers()[name] = 1; }; };
    const Case cases[] = {
        {"1 no item", 0, {}, "", ""},
        {"2 offered in the trade", 7101, answer("TradeOfferContainsSerial"), "lines 1 ", ""},
        {"3 in the item fuse", 7101, answer("FuseContains"), "lines 1 ", "ClearFuseSlots FuseContains"},
        {"4 stall setup off: used", 7101, answer("StallListsItem"), useSlot30, "ClearFuseSlots FuseContains"},
        {"4 listed by the stall setup", 7101, [] {
             stage_test::SeamAnswers()["StallSetupActive"] = 1;
             stage_test::SeamAnswers()["StallListsItem"] = 1;
         }, "lines 1 ", "ClearFuseSlots FuseContains"},
        {"6 refused", 7110, {}, "", "ClearFuseSlots FuseContains"},
        {"7 equipment", 7102, {}, "18:1e0003000000 ", "ClearFuseSlots FuseContains"},
        {"8 pet equipment", 7103, {}, "18:1e00a2020000 ", "ClearFuseSlots FuseContains"},
        {"9 shout item", 2003, {}, "", "ClearFuseSlots FuseContains"},
        {"10 item-use notice", 9953, {}, "316:e1260000 ", "ClearFuseSlots FuseContains"},
        {"11 furniture recycler", 11184, {}, "", "ClearFuseSlots FuseContains OpenFurnitureRecycleWnd"},
        {"12 asks for a text", 4296, {}, "", "ClearFuseSlots FuseContains"},
        {"12 dead: nothing", 4296, [this] { Own()->specialPose = 7; }, "", "ClearFuseSlots FuseContains"},
        {"13 licence with none worn: used", 491, {}, useSlot30, "ClearFuseSlots FuseContains"},
        {"13 licence with one worn: asks", 491, [this] { Put(491, 241); }, "", "ClearFuseSlots FuseContains"},
        {"15 not usable", 7104, {}, "", "ClearFuseSlots FuseContains"},
        {"15 type 37", 7105, {}, "mode 13 slot 30 ", "ClearFuseSlots FuseContains"},
        {"15 type 43", 4021, {}, useSlot30, "ClearFuseSlots FuseContains"},
        {"15 house deed", 7106, {}, "18:1e00c3010000 ", "ClearFuseSlots FuseContains"},
        {"15 capsule queued: its script starts", 7111, answer("CapsuleEnqueue"), "",
         "ClearFuseSlots FuseContains CapsuleEnqueue CapsuleStart"},
        {"15 capsule queued already", 7111, {}, "", "ClearFuseSlots FuseContains CapsuleEnqueue"},
        {"16 portable bank without bank money", 6854, {}, "", "ClearFuseSlots FuseContains"},
        {"16 portable bank", 6854, [this] { proc().bankItems.SetFromRecord(ServerRecord().Header(9, 1, 0, 500).Put8(32, 2).bytes); },
         useSlot30, "ClearFuseSlots FuseContains"},
        {"17 type 53", 7107, {}, "mode 27 slot 30 ", "ClearFuseSlots FuseContains"},
        {"19 use kind 0", 7101, {}, useSlot30, "ClearFuseSlots FuseContains"},
        {"19 use kind 1", 7108, {}, "mode 23 slot 30 ", "ClearFuseSlots FuseContains"},
        {"19 other use kind", 7109, {}, "", "ClearFuseSlots FuseContains"},
    };
    const SummonedPet pet;
    proc().bankItems.Reset(414);
    for (const Case& c : cases) {
        Fresh();
        proc().bankItems.Reset(414);
        proc().portableBank = false;
        Own()->specialPose = 0;
        if (c.id) Put(c.id, 30);
        if (c.setup) c.setup();
        proc().UseCharItem(30);
        EXPECT_EQ(Outcome(), c.outcome) << c.what;
        std::string calls;
        for (const stage_test::SeamCall& call : stage_test::SeamCalls())
            if (call.name != "TradeOfferContainsSerial" && call.name != "StallSetupActive" &&
                call.name != "StallListsItem" && call.name != "AddSystemMessage" && call.name != "RobotBool" &&
                call.name != "StageWndNotify")
                calls += (calls.empty() ? "" : " ") + call.name;
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(proc().portableBank, c.id == 6854 && c.outcome == useSlot30) << c.what;
    }
    Own()->specialPose = 0;
}

// The slot an equipment item goes to, by its flag word, type and what is worn.
TEST_F(ItemUse, EquipmentSlots) {
    Define(7201, 3, 0x4);   // a weapon
    Define(7202, 9, 0x4);   // a second-hand type
    Define(7203, 46, 0x4).outlook = 11;  // a doll of kind 4
    Define(7204, 46, 0x4).outlook = 12;  // a doll of another kind
    Define(7205, 81, 0x80);
    Define(7206, 26, 0x80);
    Define(7207, 26, 0x8000).rank = 3;
    auto* doll4 = static_cast<DollDefine*>(kDollTable.store->NewRecord());
    doll4->flag = 0x4;
    kDollTable.store->Place(11, doll4);
    auto* doll8 = static_cast<DollDefine*>(kDollTable.store->NewRecord());
    doll8->flag = 0x8;
    kDollTable.store->Place(12, doll8);
    struct Case {
        const char* what;
        int id;
        std::vector<std::pair<int, int>> worn;  // (item, slot)
        bool offHandSkill;
        int rank;
        int slot;  // -1: nothing sent
    };
    const Case cases[] = {
        {"weapon", 7201, {}, false, 0, 3},
        {"second hand with skill 16 and a weapon of its kind", 7202, {{7202, 3}}, true, 0, 4},
        {"without skill 16", 7202, {{7202, 3}}, false, 0, 3},
        {"slot 4 taken", 7202, {{7202, 3}, {7202, 4}}, true, 0, 3},
        {"slot 3 of another kind", 7202, {{7201, 3}}, true, 0, 3},
        {"doll of kind 4, 244 worn", 7203, {{7204, 244}}, false, 0, 245},
        {"doll of kind 4, 244 empty", 7203, {}, false, 0, 244},
        {"doll of kind 4, 245 taken", 7203, {{7204, 244}, {7204, 245}}, false, 0, 244},
        {"doll of another kind", 7204, {{7204, 244}}, false, 0, 244},
        {"bubble", 7205, {}, false, 0, 691},
        {"bit 7, slot 9 empty", 7206, {}, false, 0, 9},
        {"bit 7, slot 9 taken", 7206, {{7206, 9}}, false, 0, 8},
        {"badge with the rank", 7207, {}, false, 3, 250},
        {"badge without the rank", 7207, {}, false, 2, -1},
    };
    for (const Case& c : cases) {
        Fresh();
        for (const auto& [id, slot] : c.worn) Put(id, slot);
        Put(c.id, 30);
        CPlayerData* data = Own()->PlayerData();
        ASSERT_NE(data, nullptr);
        data->attrCode51 = c.rank;
        if (c.offHandSkill) {
            LifeSkillEntry skill;
            skill.kind = 16;
            skill.level = 1;
            skill.active = 1;
            data->SetLifeSkill(0, skill);
        }
        proc().UseCharItem(30);
        std::string expected;
        if (c.slot >= 0) {
            char hex[32];
            std::snprintf(hex, sizeof hex, "18:1e00%02x%02x0000 ", c.slot & 0xFF, c.slot >> 8);
            expected = hex;
        }
        EXPECT_EQ(Outcome(), expected) << c.what;
    }
}

TEST_F(ItemUse, PetEquipmentTakesTheFirstFreeSlotOfItsType) {
    Define(7301, 75, 0);
    Define(7302, 77, 0);
    Fresh();
    Put(7301, 30);
    proc().UseCharItem(30);
    EXPECT_EQ(Outcome(), "") << "without a summoned pet the own character refuses pet equipment";
    const SummonedPet pet;
    Fresh();
    Put(7301, 30);
    Put(7301, 674);
    Put(7301, 677);
    proc().UseCharItem(30);
    EXPECT_EQ(Outcome(), "18:1e00a8020000 ") << "674 and 677 taken: 680";
    Fresh();
    Put(7302, 30);
    for (int s : {674, 677, 680, 675, 678, 681}) Put(7301, s);
    proc().UseCharItem(30);
    EXPECT_EQ(Outcome(), "18:1e00a4020000 ") << "type 77 takes 676 even with the type-75 slots full";
    Fresh();
    Put(7301, 30);
    for (int s : {674, 677, 680, 675, 678, 681, 676, 679, 682}) Put(7301, s);
    proc().UseCharItem(30);
    EXPECT_EQ(Outcome(), "") << "all nine taken: nothing";
}

// An item that arms the object cursor is used on the object the next click picks (the cursor
// action's item rows); a quick-command entry whose item is gone does nothing.
TEST_F(ItemUse, ArmedItemIsUsedByTheNextClickAndAGoneQuickItemDoesNothing) {
    Define(7401, 41, kUsable);
    Fresh();
    Put(7401, 31, 0, 0x55);
    proc().UseCharItem(31);
    EXPECT_EQ(Outcome(), "mode 22 slot 31 ");
    CSprite* other = proc().GetOrCreatePlayerObject(30001, false);
    ASSERT_NE(other, nullptr);
    proc().RunCursorAction(Own(), other, 0, 0);
    EXPECT_EQ(Outcome(), "46:1f31750000" "5500000000000000 ") << "slot 31 on object 30001; the cursor is cleared";

    Fresh();
    proc().Character().QuickCommands()[0][0] = {2, 7401, 0};
    proc().UseQuickCommand(0, 0, true);
    EXPECT_EQ(Outcome(), "") << "no item of that id in the bag";
    Put(7401, 32, 0, 0x66);
    proc().UseQuickCommand(0, 0, true);
    EXPECT_EQ(Outcome(), "mode 22 slot 32 ") << "the quick key uses the bag's item of that id";
}

// A magic cast from a quick slot or a list: a targeted magic without a target arms the target
// cursor (18 when its filter takes enemies, else 17; both show cursor 83), an area magic the
// area cursor, a ground magic not cast from a quick key the ground cursor; unknown magics do
// nothing. A quick-command entry of kind 1 casts its magic.
TEST_F(ItemUse, MagicWithoutATargetArmsItsCursor) {
    struct MagicStore {
        MagicStore() { kMagicTable.store->Allocate(size_t(kMagicTable.max)); }
        ~MagicStore() { kMagicTable.store->Release(); }
    } store;
    struct Magic {
        int id, target;
        uint32_t flag;
    };
    for (const Magic m : {Magic{11, 1, 0}, Magic{12, 1, 1}, Magic{13, 4, 0}, Magic{14, 3, 0}}) {
        auto* d = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
        d->target = m.target;
        d->flag = m.flag;
        kMagicTable.store->Place(m.id, d);
    }
    struct Case {
        int id;
        bool quickKey;
        int mode;
    };
    for (const Case c : {Case{11, true, 17}, Case{12, false, 18}, Case{13, true, 20}, Case{14, false, 19},
                         Case{14, true, 19}, Case{99, true, 0}, Case{0, true, 0}}) {
        Fresh();
        proc().pendingMagicId = 0;
        proc().CastMagic(c.id, c.quickKey);
        EXPECT_EQ(proc().cursorMode, c.mode) << c.id;
        EXPECT_EQ(proc().pendingMagicId, c.mode ? c.id : 0) << c.id;
        if (c.mode == 17 || c.mode == 18) {
            EXPECT_EQ(CursorForMode(c.mode, 0, 0).cursorId, 83);
        }
        EXPECT_EQ(Outcome(), c.mode ? "mode " + std::to_string(c.mode) + " slot -1 " : "") << c.id;
    }
    Fresh();
    proc().Character().QuickCommands()[1][3] = {1, 0x1000D, 0};
    proc().UseQuickCommand(3, 1, true);
    EXPECT_EQ(proc().cursorMode, 20) << "the entry's low 16 bits name the magic";
}

// Salon items: pages 6 to 9 open the salon window of their kind; the other pages do not. The
// collection book's grades by level and doll flags, categories and sub kinds as tables.
TEST_F(ItemUse, SalonItemsAndCollectionGrades) {
    struct WindowLua {
        explicit WindowLua(CWndManagerEx* wnd) { InitWindowLua(wnd); }
        ~WindowLua() { DestroyWindowLua(); }
    } lua(&h_->wnd);
    luaL_dostring(GetLuaObj()->state(), "CALLS = '' function CreateSalonWnd(a, k) CALLS = CALLS .. a .. ',' .. k .. ' ' end");
    auto calls = [] {
        lua_State* L = GetLuaObj()->state();
        lua_getglobal(L, "CALLS");
        std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        luaL_dostring(L, "CALLS = ''");
        return out;
    };
    for (int id : {7028, 7033, 7036, 8896, 8898}) Define(id, 26, kUsable, 0);
    const std::pair<int, const char*> salon[] = {
        {7028, ""}, {7033, "12940,1 "}, {7036, "12930,4 "}, {8896, "12911,2 "}, {8898, "12930,4 "}};
    for (const auto& [id, expected] : salon) {
        Fresh();
        Put(id, 30);
        proc().UseCharItem(30);
        EXPECT_EQ(calls(), expected) << id;
        EXPECT_EQ(Outcome(), "") << id << ": a salon item is not sent";
    }
    EXPECT_EQ(CharacterArea::GetSalonPage(7027), 0);
    EXPECT_EQ(CharacterArea::GetSalonPage(8899), 0);

    const std::pair<int, int> grades[] = {{-5, -1}, {0, -1}, {1, 0}, {99, 0}, {100, 1}, {119, 1},
                                          {120, 2}, {160, 4}, {179, 4}, {1000, 4}};
    for (const auto& [level, grade] : grades) EXPECT_EQ(CharacterArea::GradeByLevel(level), grade) << level;
    const std::pair<uint32_t, int> dolls[] = {{0x400, 0}, {0x601, 0}, {0x2000, 1}, {0x2, 1}, {0x10, 2},
                                              {0x20, 3}, {0x40, -1}, {0x411, 0}};
    for (const auto& [flags, grade] : dolls) EXPECT_EQ(CharacterArea::GradeByDollFlags(flags), grade) << flags;
    std::string categories;
    for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 18, 24, 25, 46, 63}) categories += std::to_string(GetCollectionCategory(kind)) + " ";
    EXPECT_EQ(categories, "-1 1 2 3 4 6 -1 6 0 0 -1 5 5 7 0 ");
    struct Sub {
        int kind, sub, expected;
    };
    for (const Sub c : {Sub{24, 3, 0}, Sub{24, 2, 1}, Sub{24, 4, 1}, Sub{24, 0, -1}, Sub{3, 0, 0}, Sub{3, 3, 1},
                        Sub{3, 2, 2}, Sub{3, 4, 2}, Sub{3, 1, -1}, Sub{46, 3, 1}, Sub{1, 0, -1}})
        EXPECT_EQ(CharacterArea::CollectionSubKind(c.kind, c.sub), c.expected) << c.kind << "/" << c.sub;
}

namespace bag_rules_test {

// The windows the item use opens: each control keeps what its answer needs.
const char* kAskingWindows = R"(<root>
<window id="23800" class="1" style="0x1" range="0,0,100,100"/>
<window id="953" class="1" style="0x1" range="0,0,100,100"><child>955</child></window>
<window id="955" class="2" style="1" range="0,0,60,16"/>
<window id="2957" class="1" style="0x1" range="0,0,100,100"><child>2958</child><child>2959</child></window>
<window id="2958" class="2" style="1" range="0,0,60,16"/>
<window id="2959" class="2" style="1" range="0,0,60,16"/>
<window id="12174" class="1" style="0x1" range="0,0,100,100"><child>12175</child><child>12176</child></window>
<window id="12175" class="2" style="1" range="0,0,60,16"/>
<window id="12176" class="2" style="1" range="0,0,60,16"/>
<window id="12960" class="1" style="0x1" range="0,0,100,100"><child>12961</child><child>12962</child></window>
<window id="12961" class="2" style="1" range="0,0,60,16"/>
<window id="12962" class="2" style="1" range="0,0,60,16"/>
<window id="24750" class="1" style="0x1" range="0,0,100,100"><child>24755</child><child>24756</child><child>24757</child><child>24758</child><child>24759</child><child>24760</child><child>24789</child></window>
<window id="24755" class="2" style="1" range="0,0,60,16"/>
<window id="24756" class="2" style="1" range="0,0,60,16"/>
<window id="24757" class="2" style="1" range="0,0,60,16"/>
<window id="24758" class="2" style="1" range="0,0,60,16"/>
<window id="24759" class="2" style="1" range="0,0,60,16"/>
<window id="24760" class="2" style="1" range="0,0,60,16"/>
<window id="24789" class="2" style="1" range="0,0,60,16"/>
<window id="18151" class="1" style="0x1" range="0,0,100,100"/>
<window id="18190" class="1" style="0x1" range="0,0,100,100"/>
</root>)";

class ItemUseWindows : public ItemUse {
protected:
    void SetUp() override {
        ItemUse::SetUp();
        ASSERT_TRUE(InitWindowLua(&h_->wnd));
        h_->wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kAskingWindows;
            return true;
        });
        ASSERT_TRUE(h_->wnd.LoadWindowResource("setting\\asking.xml", false));
        kMagicTable.store->Allocate(size_t(kMagicTable.max));
    }
    void TearDown() override {
        kMagicTable.store->Release();
        DestroyWindowLua();
        ItemUse::TearDown();
    }
    CWndBase* Top(int defId) { return h_->wnd.FindChild(0, defId); }
    CWndBase* Child(int parentDefId, int defId) {
        CWndBase* parent = Top(parentDefId);
        return parent ? h_->wnd.FindChild(parent->handle, defId) : nullptr;
    }
    void AddMagic(int id, int next, int replace, int group, int level) {
        auto* d = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
        d->add_magic = next;
        d->replace = replace;
        d->group = group;
        d->magic_level = level;
        kMagicTable.store->Place(id, d);
    }
};

}  // namespace bag_rules_test

// The shout item keeps its id in window 23800, the text item its bag slot in window 953 whose
// edit takes the keys, a stall licence with one worn its slot in window 2957's button; the salon
// boxes keep the item id and their button sends the salon command of the page (35 for pages 1
// to 4, 36 for page 5), nothing once the item has left the bag.
TEST_F(ItemUseWindows, AskingWindowsKeepWhatTheirAnswerNeeds) {
    Define(2003, 26, kUsable, 0);
    Define(4458, 26, kUsable, 0);
    Define(2701, 26, kUsable, 0);
    Define(7028, 26, kUsable, 0);
    Define(7032, 26, kUsable, 0);
    const SummonedPet pet;
    Fresh();
    Put(2003, 30);
    proc().UseCharItem(30);
    ASSERT_NE(Top(23800), nullptr);
    EXPECT_EQ(Top(23800)->appdata, 2003u);

    Put(4458, 31);
    proc().UseCharItem(31);
    ASSERT_NE(Child(953, 955), nullptr);
    EXPECT_EQ(Top(953)->appdata, 31u);
    EXPECT_EQ(h_->wnd.focusHandle, Child(953, 955)->handle);

    Put(2701, 32);
    Put(2701, 241);
    proc().mouseX = 200, proc().mouseY = 100;
    proc().UseCharItem(32);
    ASSERT_NE(Child(2957, 2959), nullptr);
    EXPECT_EQ(Child(2957, 2959)->appdata, 32u);
    EXPECT_EQ(Top(2957)->left, 121);
    EXPECT_EQ(Top(2957)->top, 67);
    EXPECT_EQ(Outcome(), "") << "nothing sent before the answer";

    struct Salon {
        int id;
        const char* sent;
    };
    for (const Salon c : {Salon{7028, "22:23741b0000 "}, Salon{7032, "22:24781b0000 "}}) {
        Fresh();
        Put(c.id, 33);
        proc().UseCharItem(33);
        CWndBase* button = Child(12174, 12176);
        ASSERT_NE(button, nullptr) << c.id;
        EXPECT_EQ(button->appdata, uint32_t(c.id));
        proc().OnNetCommandConfirm(button);
        EXPECT_EQ(Top(12174), nullptr) << "the box is closed";
        EXPECT_EQ(Outcome(), c.sent) << c.id;
    }
    Fresh();
    Put(7028, 33);
    proc().UseCharItem(33);
    proc().ownItems.DeleteSlot(33);
    proc().OnNetCommandConfirm(Child(12174, 12176));
    EXPECT_EQ(Outcome(), "") << "the item left the bag: nothing sent";
}

// A buff item asks first when its magic chain (at most five magics) overrides a state the own
// character holds: the same magic, or one of the same group at a level not above; the answer
// uses the kept slot. The robot's setting 1038 lets one use through without the box and is
// cleared.
TEST_F(ItemUseWindows, BuffThatWouldReplaceAStateAsksFirst) {
    Define(7301, 26, kUsable, 0).magic = 21;
    // 21 -> 22 -> 23 -> 24 -> 25 -> 26: only the one named decides.
    const SummonedPet pet;
    struct Case {
        const char* what;
        int overriding;  // the magic of the chain with the override flag
        int state;       // the own character's state
        bool asks;
    };
    AddMagic(31, 0, 0, 5, 1);   // a state of group 5, level 1
    AddMagic(32, 0, 0, 5, 3);   // a state of group 5, level 3
    AddMagic(33, 0, 0, 0, 0);   // a state of group 0
    const Case cases[] = {
        {"the first magic, same group, lower level", 21, 31, true},
        {"the fifth magic", 25, 31, true},
        {"the sixth magic is past the chain", 26, 31, false},
        {"a higher level is not replaced", 21, 32, false},
        {"group 0 with level 0 replaces nothing", 21, 33, false},
        {"the item's own magic as a state", 23, 21, true},
    };
    for (const Case& c : cases) {
        for (int id = 21; id <= 26; ++id) AddMagic(id, id < 26 ? id + 1 : 0, id == c.overriding ? 1 : 0, id == c.overriding ? 5 : 0, 2);
        Fresh();
        Own()->stateMap.clear();
        Own()->stateMap[c.state] = 0;
        Put(7301, 30);
        proc().UseCharItem(30);
        EXPECT_EQ(Top(12960) != nullptr, c.asks) << c.what;
        EXPECT_EQ(Outcome(), c.asks ? "" : "46:1e00000000" "1e10000000000000 ") << c.what;
        if (Top(12960) != nullptr) {
            EXPECT_EQ(Child(12960, 12962)->appdata, 30u);
            proc().OnUseItemConfirm(Child(12960, 12962));
            EXPECT_EQ(Top(12960), nullptr);
            EXPECT_EQ(Outcome(), "46:1e00000000" "1e10000000000000 ") << c.what << ": the answer uses it";
        }
    }
    Fresh();
    stage_test::SeamAnswers()["RobotBool"] = 1;
    Put(7301, 30);
    proc().UseCharItem(30);
    EXPECT_EQ(Top(12960), nullptr) << "the robot's use asks nothing";
    EXPECT_EQ(Outcome(), "46:1e00000000" "1e10000000000000 ");
    const auto cleared = stage_test::SeamCallsOf("RobotSetBool");
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].args, (std::vector<std::string>{"1038", "false"}));
}

// The robot's item uses through the world's link: the capsule the queue gives next is used when
// the bag still holds it (a capsule moved away is skipped), the queue's state and end are the
// records', and the pending item is the slot of the item waiting for a target.
TEST_F(ItemUse, RobotUsesQueuedCapsulesAndThePendingItem) {
    Define(7111, 49, kUsable, 0);
    Define(7105, 37, kUsable);
    Fresh();
    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    Put(7111, 34, 0, 0x77);
    stage_test::SeamAnswers()["CapsuleTakeNext"] = 0x77;
    link->UseQueuedItem();
    EXPECT_EQ(Outcome(), "46:2200000000" "7700000000000000 ");
    Fresh();
    Put(7111, 34, 0, 0x77);
    stage_test::SeamAnswers()["CapsuleTakeNext"] = 0x78;
    link->UseQueuedItem();
    EXPECT_EQ(Outcome(), "") << "the capsule of that serial left the bag";
    stage_test::SeamAnswers()["CapsuleWaiting"] = 1;
    EXPECT_TRUE(link->HasQueuedItemUse());
    stage_test::SeamCalls().clear();
    link->ClearItemUseFlag();
    EXPECT_EQ(stage_test::SeamCallsOf("CapsuleEnd").size(), 1u);

    // The making step of the robot asks whether a making run goes on.
    EXPECT_EQ(autoplay::NativeAutoMake(3), 0);
    proc().making = true;
    EXPECT_EQ(autoplay::NativeAutoMake(3), 1);
    proc().making = false;

    Fresh();
    EXPECT_EQ(link->GetPendingItem(), -1);
    Put(7105, 36);
    const SummonedPet pet;
    proc().UseCharItem(36);
    EXPECT_EQ(link->GetPendingItem(), 36) << "the item waiting for its target";
}

// The quiz window's five answers are disabled (24758 is not one of them) and its timer hidden;
// a pet equipment window warns when an item is dropped on it, another window does not; an item
// with an expiry text has expired from the second its time comes (injected wall clock).
TEST_F(ItemUseWindows, QuizWindowPetEquipmentWarningAndExpiry) {
    CWndBase* quiz = h_->wnd.CreateWnd(24750, 0, 0, nullptr);
    ASSERT_NE(quiz, nullptr);
    GetLua().SetGlobalInt("WND_QUESTION", int(quiz->handle));
    proc().DisableQuizAnswers();
    proc().HideQuizTimer();
    std::string states;
    for (int id : {24755, 24756, 24757, 24758, 24759, 24760})
        states += std::to_string(h_->wnd.FindChild(quiz->handle, id)->state) + " ";
    EXPECT_EQ(states, "3 3 3 0 3 3 ");
    EXPECT_FALSE(h_->wnd.FindChild(quiz->handle, 24789)->visible);

    Fresh();
    proc().WarnPetEquipDrop(h_->wnd.CreateWnd(18190, 0, 0, nullptr));
    EXPECT_EQ(Outcome(), "");
    proc().WarnPetEquipDrop(h_->wnd.CreateWnd(18151, 0, 0, nullptr));
    EXPECT_EQ(Outcome(), "lines 1 ");

    ManualClock clock(0, int64_t(1700000000) * 1000000);
    SetClockSource(&clock);
    struct RestoreClock {
        ~RestoreClock() { SetClockSource(nullptr); }
    } restore;
    CItem item;
    ItemDefine define{};
    item.define = &define;
    item.header.timeLimit = 1700000000;
    EXPECT_FALSE(IsItemExpired(&item)) << "no expiry text";
    define.delete_time = "2023-11-14";
    EXPECT_TRUE(IsItemExpired(&item)) << "its second has come";
    item.header.timeLimit = 1700000001;
    EXPECT_FALSE(IsItemExpired(&item));
    item.header.timeLimit = 0;
    EXPECT_FALSE(IsItemExpired(&item)) << "no time";
    EXPECT_FALSE(IsItemExpired(nullptr));
}

namespace bag_rules_test {

// The salon window's pages 1 and 2, the collection book with its send button and a slot, and the
// confirmation of an item used on a party member.
const char* kItemPathWindows = R"(<root>
<window id="12940" class="1" style="0x1" range="0,0,300,200"><child>12946</child><child>12949</child><child>12913</child><child>12914</child><child>12918</child></window>
<window id="12946" class="2" style="1" range="0,0,60,16"/>
<window id="12949" class="2" style="1" range="0,20,60,16"/>
<window id="12913" class="2" style="1" range="0,40,60,16"/>
<window id="12914" class="9" style="0x4000000" range="0,60,120,100" cols="1" rows="12"/>
<window id="12918" class="2" style="1" range="0,180,60,16"/>
<window id="16500" class="1" style="0x1" range="0,0,300,200"><child>16501</child><child>16502</child></window>
<window id="16501" class="2" style="1" range="0,0,32,32"/>
<window id="16502" class="2" style="1" range="40,0,60,16"/>
<window id="24200" class="1" style="0x1" range="0,0,200,100"><child>24201</child></window>
<window id="24201" class="2" style="1" range="0,0,180,40"/>
</root>)";

// The texts these paths write, each naming its argument.
const char* kItemPathTexts = R"(<?xml version="1.0" encoding="utf-8"?>
<root>
<string id="929" text="Heal %s?"/>
<string id="930" text="Raise %s?"/>
<string id="2993" text="The book refuses %s"/>
<string id="2994" text="A better one is in the book"/>
<string id="2995" text="%s cannot be collected"/>
<string id="4310" text="Locked items cannot be collected"/>
</root>
)";

class ItemPathWindows : public ItemUse {
protected:
    void SetUp() override {
        ItemUse::SetUp();
        ASSERT_TRUE(InitWindowLua(&h_->wnd));
        h_->wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kItemPathWindows;
            return true;
        });
        ASSERT_TRUE(h_->wnd.LoadWindowResource("setting\\itempath.xml", false));
        testing_support::WriteFile(dir_ / "msg.xml", kItemPathTexts);
        FreeStringTables();
        CreateStringArena();
        ASSERT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
    }
    void TearDown() override {
        FreeStringTables();
        DestroyWindowLua();
        ItemUse::TearDown();
    }
    CWndBase* Child(CWndBase* parent, int defId) { return parent ? h_->wnd.FindChild(parent->handle, defId) : nullptr; }
    std::string Lines() {
        std::string out;
        for (const stage_test::SeamCall& call : stage_test::SeamCallsOf("AddSystemMessage")) out += call.args[0] + "|";
        return out;
    }
    std::string CallsOf(const char* name) {
        std::string out;
        for (const stage_test::SeamCall& call : stage_test::SeamCallsOf(name)) {
            for (const std::string& a : call.args) out += a + " ";
            out += "| ";
        }
        return out;
    }
};

}  // namespace bag_rules_test

// Page 1 shows the own height as its choice of three (height bytes 0, 1, 2 are choices 2, 3, 1;
// another shows nothing); page 2 lists the twelve hair styles with the own one chosen (none when
// the byte is past the list); each page's item keeper is disabled.
TEST_F(ItemPathWindows, SalonPagesShowTheOwnLooks) {
    CWndBase* salon = h_->wnd.CreateWnd(12940, 0, 0, nullptr);
    ASSERT_NE(salon, nullptr);
    struct Height {
        uint8_t height;
        const char* shown;
    };
    for (const Height c : {Height{0, "02/03"}, Height{1, "03/03"}, Height{2, "01/03"}, Height{3, ""}, Height{255, ""}}) {
        Own()->heightIndex = c.height;
        Child(salon, 12946)->Enable(true);
        proc().InitSalonWndPage(salon->handle, 1);
        EXPECT_STREQ(dynamic_cast<CWndStatic*>(Child(salon, 12949))->GetText(), c.shown) << int(c.height);
        EXPECT_FALSE(Child(salon, 12946)->enabled);
    }
    auto* list = dynamic_cast<CWndList*>(Child(salon, 12914));
    ASSERT_NE(list, nullptr);
    struct Hair {
        uint8_t style;
        int chosen;
    };
    for (const Hair c : {Hair{0, 0}, Hair{11, 11}, Hair{5, 5}, Hair{12, -1}}) {
        Own()->hairStyle = c.style;
        proc().InitSalonWndPage(salon->handle, 2);
        EXPECT_EQ(list->GetItemCount(), 12) << "refilled, not added to";
        EXPECT_EQ(list->GetSelIndex(), c.chosen) << int(c.style);
        EXPECT_FALSE(Child(salon, 12918)->enabled);
    }
    // No page for another kind, for a window that is gone, or without the own character.
    Child(salon, 12946)->Enable(true);
    proc().InitSalonWndPage(salon->handle, 5);
    proc().InitSalonWndPage(salon->handle + 1, 1);
    EXPECT_TRUE(Child(salon, 12946)->enabled);
}

// An item dropped on the collection book: only from the bag (20 to 169); a locked, bound, timed
// item or one whose kind has no page is refused with its line (the name an argument, never the
// format); one the book takes becomes its pending item with its grade, slot and points, the slot
// shows it and the send button is enabled; the book's refusals clear the pending item again.
TEST_F(ItemPathWindows, ItemsDroppedOnTheCollectionBook) {
    ItemDefine& sword = Define(7501, 9, 0);  // category 0; level 10, value 0: grade 0, 1 point
    sword.level = 10;
    sword.name = "Ruby%n";
    sword.icon = 77;
    ItemDefine& doll = Define(7502, 46, 0);  // a doll of grade 1 (flags 0x2), value 2: 50 points
    doll.outlook = 21;
    doll.quality_color = 2;
    doll.name = "Doll";
    doll.icon = 78;
    auto* dollRecord = static_cast<DollDefine*>(kDollTable.store->NewRecord());
    dollRecord->flag = 0x2;
    dollRecord->cltntype = 4;
    kDollTable.store->Place(21, dollRecord);
    Define(7503, 1, 0).name = "Stone";  // a kind without a category
    CWndBase* book = h_->wnd.CreateWnd(16500, 0, 0, nullptr);
    ASSERT_NE(book, nullptr);
    GetLua().SetGlobalInt("WND_CLTN", int(book->handle));
    GetLua().SetGlobalInt("WNDID_CLTN_SEND", 16502);
    CWndBase* target = Child(book, 16501);
    struct Case {
        const char* what;
        int id, slot;
        uint32_t flags;
        int32_t expiry;
        uint32_t dragType;
        std::function<void()> setup;
        std::string lines, pending, cleared;
        bool shown;
    };
    auto answers = [](int test, int slot) {
        return [test, slot] {
            stage_test::SeamAnswers()["ChangeCollectionPage"] = 1;
            stage_test::SeamAnswers()["CollectionTestPending"] = test;
            stage_test::SeamAnswers()["CollectionPendingSlot"] = slot;
        };
    };
    const std::string serial = std::to_string(0x1000 + 30);
    const Case cases[] = {
        {"bag slot 170", 7501, 170, 0, 0, 1, answers(1, 0), "", "", "", false},
        {"an equipment slot", 7501, 3, 0, 0, 1, answers(1, 0), "", "", "", false},
        {"not a bag item's drag", 7501, 30, 0, 0, 2, answers(1, 0), "", "", "", false},
        {"a locked item", 7501, 30, 0x4, 0, 1, answers(1, 0), "Locked items cannot be collected|", "", "", false},
        {"a bound item", 7501, 30, 0x2, 0, 1, answers(1, 0), "Ruby%n cannot be collected|", "", "", false},
        {"a timed item", 7501, 30, 0, 1700000000, 1, answers(1, 0), "Ruby%n cannot be collected|", "", "", false},
        {"the book has no page for it", 7501, 30, 0, 0, 1, [] { stage_test::SeamAnswers()["ChangeCollectionPage"] = 0; },
         "Ruby%n cannot be collected|", "", "", false},
        {"a kind without a category", 7503, 30, 0, 0, 1, answers(1, 0), "Stone cannot be collected|", "", "", false},
        {"a new entry", 7501, 30, 0, 0, 1, answers(1, 0), "",
         "0 0 0 0 1 " + serial + " | 0 0 0 0 1 " + serial + " | ", "", true},
        {"it replaces slot 3", 7501, 30, 0, 0, 1, answers(2, 3), "",
         "0 0 0 0 1 " + serial + " | 0 0 0 3 1 " + serial + " | ", "", true},
        {"not better", 7501, 30, 0, 0, 1, answers(3, -1), "A better one is in the book|",
         "0 0 0 0 1 " + serial + " | ", "| ", false},
        {"refused by the book", 7501, 30, 0, 0, 1, answers(0, -1), "The book refuses Ruby%n|",
         "0 0 0 0 1 " + serial + " | ", "| ", false},
        {"a doll: its key and grade", 7502, 30, 0, 0, 1, answers(1, 0), "", "7 2 4 1 50 " + serial + " | ", "", true},
    };
    for (const Case& c : cases) {
        Fresh();
        c.setup();
        ASSERT_TRUE(proc().ownItems.SetFromRecord(ServerRecord()
                                                      .Header(0x1000 + 30, c.id, uint16_t(c.slot), 1)
                                                      .Put8(32, 1)
                                                      .Put32(46, uint32_t(c.expiry))
                                                      .Put32(57, c.flags)
                                                      .bytes));
        target->SetIcon(5, nullptr);
        Child(book, 16502)->Enable(false);
        DragRecord drag{0, c.dragType, 0, 0, uint32_t(c.slot)};
        proc().DropItemOnCollection(drag, target->handle);
        EXPECT_EQ(Lines(), c.lines) << c.what;
        EXPECT_EQ(CallsOf("CollectionSetPending"), c.pending) << c.what;
        EXPECT_EQ(CallsOf("CollectionClearPending"), c.cleared) << c.what;
        EXPECT_EQ(target->mainIcon != nullptr, c.shown || c.dragType != 1)
            << c.what << ": the slot shows the item, else it is cleared (a drag of another kind leaves it)";
        EXPECT_EQ(Child(book, 16502)->enabled, c.shown) << c.what;
        EXPECT_EQ(CallsOf("UpdateCollectionWnd"), c.shown ? "| " : "") << c.what;
        EXPECT_EQ(Outcome().find("46:"), std::string::npos) << "nothing is sent";
        proc().ownItems.DeleteSlot(c.slot);
    }
}

// Using the item that waits for a character on party member 0 to 4 asks in window 24200: its
// record keeps the item's slot and the member's character id, its text names the member by the
// item's use formula (2: text 929, 7: text 930, another: no text) and the cursor is cleared.
// Outside cursor mode 23, for an index past the party, an empty member slot or a gone item,
// nothing.
TEST_F(ItemPathWindows, ItemUsedOnAPartyMemberAsksFirst) {
    Define(7601, 26, kUsable, 1).use_formula = 2;
    Define(7602, 26, kUsable, 1).use_formula = 7;
    Define(7603, 26, kUsable, 1);
    StagePartyMember member;
    member.present = true;
    member.characterId = 424242;
    std::snprintf(member.name, sizeof member.name, "%s", "Wren%s");
    proc().Party().List().Clear();
    proc().Party().List().AddMember(member);
    struct Case {
        const char* what;
        int id, mode, index;
        bool asks;
        const char* text;
    };
    const Case cases[] = {
        {"formula 2", 7601, 23, 0, true, "Heal Wren%s?"},
        {"formula 7", 7602, 23, 0, true, "Raise Wren%s?"},
        {"another formula", 7603, 23, 0, true, ""},
        {"not waiting for a character", 7601, 10, 0, false, ""},
        {"an empty member slot", 7601, 23, 1, false, ""},
        {"past the party", 7601, 23, 5, false, ""},
        {"a negative index", 7601, 23, -1, false, ""},
        {"the item is gone", 0, 23, 0, false, ""},
    };
    for (const Case& c : cases) {
        Fresh();
        if (CWndBase* old = h_->wnd.FindChild(0, 24200)) h_->wnd.DestroyWnd(old->handle);
        if (c.id) Put(c.id, 31);
        proc().SetTargetingItemSlot(31);
        proc().cursorMode = c.mode;
        proc().OpenPartnerItemConfirm(c.index);
        CWndBase* box = h_->wnd.FindChild(0, 24200);
        EXPECT_EQ(box != nullptr, c.asks) << c.what;
        EXPECT_EQ(proc().cursorMode, c.asks ? 0 : c.mode) << c.what;
        EXPECT_EQ(Outcome().find("46:"), std::string::npos) << c.what << ": nothing is sent before the answer";
        if (!box) {
            EXPECT_EQ(CallsOf("AttachItemUseConfirm"), "") << c.what;
            continue;
        }
        EXPECT_STREQ(dynamic_cast<CWndStatic*>(Child(box, 24201))->GetText(), c.text) << c.what;
        EXPECT_EQ(CallsOf("AttachItemUseConfirm"), std::to_string(box->handle) + " 13 31 424242 false | ") << c.what;
    }
    proc().Party().List().Clear();
}

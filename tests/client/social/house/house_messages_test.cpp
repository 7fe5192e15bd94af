// The house messages against the real furniture store: the furniture rebuilt from the server's
// records (the default room and kind-9 piece when none came), the look byte and draw layer of a
// placed piece, records that place nothing, furniture editing, the pet slots, vote notes and a
// piece taken back. The messages come from the local server's encoders.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/social/stage/social_records.h"
#include "client/ui/wnd/game_services.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/support/test_support.h"

namespace house_messages_test {

// Furniture records: 1 the room (kind 10), 2 the kind-9 base piece, 3 a floor piece (kind 4),
// 4 a rotatable floor piece (kind 5, alternative object 6605), 5 the same with the reversed
// facing, 6 a wall piece (kind 1), 7 a free wall piece (kind 3). Items 9954 and 14660 are the
// default base pieces; 5807 is an item of another type.
const char* kFurniture =
    R"(<flag __name__="rotate" __value__="1"/><flag __name__="reverse" __value__="2"/>)"
    R"(<furniture id="1" decorate="10" type="10"/><furniture id="2" decorate="9" type="9"/>)"
    R"(<furniture id="3" decorate="4" type="1"/><furniture id="4" decorate="5" type="2" param1="6605" rotate="1"/>)"
    R"(<furniture id="5" decorate="5" type="2" param1="6605" rotate="1" reverse="1"/>)"
    R"(<furniture id="6" decorate="1" type="4"/><furniture id="7" decorate="3" type="4"/>)"
    R"(<furniture id="8" decorate="2" type="4"/>)";
const char* kItems =
    R"(<item id="9954" type="58" param1="1" outlook="6601"/><item id="14660" type="58" param1="2" outlook="6602"/>)"
    R"(<item id="5801" type="58" param1="3" outlook="6603"/><item id="5802" type="58" param1="4" outlook="6604"/>)"
    R"(<item id="5803" type="58" param1="5" outlook="6604"/><item id="5804" type="58" param1="6" outlook="6606"/>)"
    R"(<item id="5805" type="58" param1="7" outlook="6606"/><item id="5806" type="58" param1="8" outlook="6606"/>)"
    R"(<item id="5807" type="1" param1="3" outlook="6603"/>)";

std::string ObjectKinds() {
    std::string kinds;
    for (int id = 6601; id <= 6606; ++id) kinds += "[OBJECT]\nSequence = " + std::to_string(id) + "\nProcess = 0x80000004\n";
    return kinds;
}

class HouseMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadTable(kFurnitureTable, LoadFurnitureTable, kFurniture));
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable, kItems));
        f_.WriteFile("kinds.def", ObjectKinds());
        ASSERT_EQ(LoadThingsFile((std::filesystem::path(f_.folder().path()) / "kinds.def").c_str()), 0);
        ASSERT_TRUE(sprites_.Init());
        proc().spriteManager_ = &sprites_;
        proc().stage = std::make_unique<CStage>();
        proc().stage->CreateEmpty(2048, 1024);
        f_.Record({"CreateFurnitureWindow", "CreateHousePetSlotWindow", "UpdateHousePetSlotWindow",
                   "CreateHouseViewVoteNoteWnd", "CreateHouseCastVoteNoteWindow", "CreateListHousePWWnd"});
    }
    void TearDown() override {
        proc().spriteManager_ = nullptr;
        proc().stage.reset();
        sprites_.DeleteAll();
        FreeAllThings();
    }
    CStageProc& proc() { return f_.stage(); }
    CHouseFurniture& store() { return f_.social().houseFurniture; }
    void Receive(int id, const std::string& values) { f_.Receive(stage_test::EncodeServerMessage(id, values)); }

    // The placed pieces by item id: their objects' definition ids, mirror flags and layers.
    struct Placed {
        uint32_t itemId;
        int objectId;
        bool mirrored;
        int layer;
        int x, y;
        bool operator==(const Placed&) const = default;
    };
    std::vector<Placed> PlacedPieces() {
        std::vector<Placed> out;
        for (uint32_t key : store().GetObjectKeys()) {
            const HouseFurnitureRecord* r = store().Find(key);
            CSprite* o = sprites_.GetObject(key);
            if (!r || !o) {
                ADD_FAILURE() << "a record without its object, key " << key;
                continue;
            }
            EXPECT_EQ(r->mirrored != 0, (o->spriteFlags & kSpriteMirrored) != 0) << r->itemId;
            // The kind's layer is a draw band; the piece is seen from every room of the map.
            EXPECT_EQ(o->layerValue, -1) << r->itemId;
            out.push_back({r->itemId, o->objectId, (o->spriteFlags & kSpriteMirrored) != 0, o->drawLayer, o->x >> 16,
                           o->y >> 16});
        }
        return out;
    }
    static std::string Record(uint32_t item, uint32_t serial, int x, int y, int look = 0, int mirrored = 0) {
        return "{\"item_id\": " + std::to_string(item) + ", \"serial_low\": " + std::to_string(serial) +
               ", \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + ", \"look\": " + std::to_string(look) +
               ", \"mirrored\": " + std::to_string(mirrored) + "}";
    }

    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
};

}  // namespace house_messages_test

using namespace house_messages_test;

TEST_F(HouseMessages, TheRebuildPlacesTheDefaultRoomAndBasePieceOnlyWhenNoneCame) {
    struct Case {
        const char* what;
        std::string records;
        std::vector<uint32_t> items;  // the placed pieces' items, in placing order
        size_t pending;               // the default pieces that stay pending (a house's own stand)
    };
    const Case cases[] = {
        {"neither", Record(5801, 70001, 400, 300), {5801, 9954, 14660}, 0},
        {"a room", Record(9954, 70002, 0, 0) + ", " + Record(5801, 70001, 400, 300), {9954, 5801, 14660}, 1},
        {"both", Record(14660, 70003, 0, 0) + ", " + Record(9954, 70002, 0, 0), {14660, 9954}, 2},
        {"nothing", "", {9954, 14660}, 0},
    };
    for (const Case& c : cases) {
        Receive(319, "{\"records\": [" + c.records + "]}");
        std::vector<uint32_t> items;
        for (const Placed& p : PlacedPieces()) items.push_back(p.itemId);
        EXPECT_EQ(items, c.items) << c.what;
        // A default piece placed leaves the pending records; one the house brought itself stays.
        EXPECT_EQ(store().PendingCount(), c.pending) << c.what;
    }
}

TEST_F(HouseMessages, TheLookByteChoosesObjectAndMirrorAndTheKindTheLayer) {
    struct Case {
        uint32_t item;
        int look;
        int objectId;
        bool mirrored;
        int layer;
    };
    const Case cases[] = {
        // The rotatable piece: 64 own object mirrored, 128 the alternative mirrored, 192 the
        // alternative, others the own object; the reversed facing inverts the mirror.
        {5802, 64, 6604, true, 5},   {5802, 128, 6605, true, 5},  {5802, 192, 6605, false, 5},
        {5802, 0, 6604, false, 5},   {5802, 17, 6604, false, 5},  {5803, 64, 6604, false, 5},
        {5803, 128, 6605, false, 5}, {5803, 192, 6605, true, 5},  {5803, 0, 6604, true, 5},
        // Without the rotate flag the look byte changes nothing; the kinds' layers.
        {5801, 128, 6603, false, 4}, {5804, 192, 6606, false, 183}, {5806, 0, 6606, false, 184},
        {5805, 64, 6606, false, 185},
    };
    for (const Case& c : cases) {
        Receive(319, "{\"records\": [" + Record(c.item, 80000 + uint32_t(c.look), 600, 500, c.look) + "]}");
        const std::vector<Placed> placed = PlacedPieces();
        ASSERT_EQ(placed.size(), 3u) << c.item << " look " << c.look;
        EXPECT_EQ(placed[0], (Placed{c.item, c.objectId, c.mirrored, c.layer, 600, 500})) << c.item << " look " << c.look;
    }
}

TEST_F(HouseMessages, RecordsOutsideTheMapOrOfOtherItemsPlaceNothing) {
    const std::string records[] = {
        Record(5801, 70001, 65535, 65535), Record(5804, 70001, 2048, 10), Record(5801, 70001, 10, 1024),
        Record(5807, 70001, 400, 300), Record(7777, 70001, 400, 300),
    };
    for (const std::string& r : records) {
        Receive(319, "{\"records\": [" + r + "]}");
        std::vector<uint32_t> items;
        for (const Placed& p : PlacedPieces()) items.push_back(p.itemId);
        EXPECT_EQ(items, (std::vector<uint32_t>{9954, 14660})) << r;
    }
}

TEST_F(HouseMessages, FurnitureEditingModesAndAMessageShorterThanItsRecords) {
    Receive(318, "{\"mode\": 1, \"title\": \"Rose\", \"records\": [" + Record(5801, 70001, 400, 300) + "]}");
    EXPECT_TRUE(store().editing);
    EXPECT_EQ(f_.RecordedCalls(), (std::vector<std::string>{"CreateFurnitureWindow()"}));
    const std::vector<Placed> before = PlacedPieces();
    ASSERT_EQ(before.size(), 3u);
    // Mode 0 only clears the flag; another mode does nothing.
    Receive(318, "{\"mode\": 0, \"records\": [" + Record(5802, 70002, 400, 300) + "]}");
    EXPECT_FALSE(store().editing);
    Receive(318, "{\"mode\": 2, \"records\": [" + Record(5802, 70002, 400, 300) + "]}");
    EXPECT_FALSE(store().editing);
    EXPECT_EQ(PlacedPieces(), before);
    EXPECT_EQ(f_.RecordedCalls(), (std::vector<std::string>{"CreateFurnitureWindow()"}));
    // A count beyond the records (a 64-bit product of a count near 2^32) drops the message.
    for (const char* count : {"2", "4294967295"}) {
        std::vector<uint8_t> m =
            stage_test::EncodeServerMessage(318, "{\"mode\": 1, \"records\": [" + Record(5802, 70002, 400, 300) + "]}");
        const uint32_t n = uint32_t(std::stoul(count));
        for (int k = 0; k < 4; ++k) m[3 + k] = uint8_t(n >> (8 * k));
        f_.Receive(m);
        EXPECT_EQ(PlacedPieces(), before) << count;
        EXPECT_FALSE(store().editing) << count;
    }
}

TEST_F(HouseMessages, PetSlotsAboveTenChangeNothing) {
    Receive(324, R"({"create": 1, "count": 3, "value": 9})");
    Receive(324, R"({"create": 0, "count": 11, "value": 5})");
    Receive(324, R"({"create": 0, "count": 10, "value": 6})");
    EXPECT_EQ(f_.RecordedCalls(), (std::vector<std::string>{"CreateHousePetSlotWindow()", "UpdateHousePetSlotWindow()"}));
    EXPECT_EQ(store().petSlots, 10);
    EXPECT_EQ(store().petSlotValue, 6u);
}

TEST_F(HouseMessages, VoteNotesKeepTheirPageAndCutNamesAsWholeCharacters) {
    CharSetSelect(kCharSetBig5);
    // 31 letters and a Big5 character: the name's 33 bytes keep the letters only.
    const std::string letters(31, 'n');
    const std::string big5Name = letters + "\\u00a7\\u00da";
    const std::string text(255, 't');
    Receive(327, "{\"page\": 2, \"total\": 31, \"records\": [{\"sender_id\": 7, \"sender_name\": \"" + big5Name +
                     "\", \"time\": 1700000000, \"text\": \"" + text + "\"}, {\"sender_id\": 8, \"sender_name\": \"Birch\"}]}");
    EXPECT_EQ(proc().House().VotePage(), 2);
    EXPECT_EQ(proc().House().VoteTotal(), 31u);
    ASSERT_NE(store().GetNote(0), nullptr);
    EXPECT_EQ(std::string(store().GetNote(0)->senderName), letters);
    EXPECT_EQ(std::string(store().GetNote(0)->text), text);
    EXPECT_EQ(store().GetNote(0)->time, 1700000000u);
    EXPECT_EQ(std::string(store().GetNote(1)->senderName), "Birch");
    EXPECT_EQ(store().GetNote(2), nullptr);
    // Page 0 and page 1001 keep the old notes but open the window; a count beyond the notes drops
    // the message.
    Receive(327, R"({"page": 0, "total": 5, "records": [{"sender_id": 9, "sender_name": "Cedar"}]})");
    Receive(327, R"({"page": 1001, "total": 5, "records": [{"sender_id": 9, "sender_name": "Cedar"}]})");
    std::vector<uint8_t> over = stage_test::EncodeServerMessage(327, R"({"page": 1, "records": [{"sender_id": 9}]})");
    over[8] = 2;
    f_.Receive(over);
    EXPECT_EQ(proc().House().VotePage(), 2);
    EXPECT_EQ(std::string(store().GetNote(1)->senderName), "Birch");
    EXPECT_EQ(f_.RecordedCalls(), std::vector<std::string>(3, "CreateHouseViewVoteNoteWnd()"));
}

// One room holds one floor piece: a second clicked into the room snaps to its middle and takes
// the first down into the pending records; a click off the floor changes nothing.
TEST_F(HouseMessages, AClickIntoAnOccupiedSlotTakesTheOldPieceDown) {
    proc().ownItems.Reset(743);
    f_.social().SetHouseGrid(0, 1000, 500);
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(proc().ownItems.SetItemId(20 + k, 5801));
        proc().ownItems.GetAt(20 + k)->header.serial = 81001 + k;
    }
    proc().SetTargetingItemSlot(20);
    EXPECT_EQ(proc().PlaceFurniture(1100, 510), 1);
    EXPECT_EQ(PlacedPieces(), (std::vector<Placed>{{5801, 6603, false, 4, 1360, 500}}));
    proc().SetTargetingItemSlot(21);
    EXPECT_EQ(proc().PlaceFurniture(1300, 700), 0);
    EXPECT_EQ(store().PendingCount(), 0u);
    EXPECT_EQ(proc().PlaceFurniture(1600, 520), 1);
    EXPECT_EQ(PlacedPieces(), (std::vector<Placed>{{5801, 6603, false, 4, 1360, 500}}));
    EXPECT_NE(store().FindKeyBySerial(81002), 0u);
    EXPECT_EQ(store().FindKeyBySerial(81001), 0u);
    ASSERT_NE(store().FindPendingBySerial(81001), nullptr);
    EXPECT_EQ(store().PendingCount(), 1u);
}

TEST_F(HouseMessages, APieceTakenBackLeavesThePendingRecordsOrTheHouse) {
    Receive(319, "{\"records\": [" + Record(5801, 70001, 400, 300) + ", " + Record(5804, 70002, 800, 200) + "]}");
    ASSERT_EQ(PlacedPieces().size(), 4u);
    // A pending piece (the default room, pending again after the rebuild cleared it) goes from
    // the pending records; a placed one with its object.
    store().ClearPending();
    HouseFurnitureRecord pending{};
    pending.itemId = 5802;
    pending.serialLow = 70005;
    pending.serialHigh = 3;
    store().AddPending(pending);
    Receive(333, R"({"serial_low": 70005, "serial_high": 3})");
    EXPECT_EQ(store().PendingCount(), 0u);
    EXPECT_EQ(PlacedPieces().size(), 4u);
    const uint32_t wallKey = store().FindKeyBySerial(70002);
    ASSERT_NE(wallKey, 0u);
    Receive(333, R"({"serial_low": 70002})");
    std::vector<uint32_t> items;
    for (const Placed& p : PlacedPieces()) items.push_back(p.itemId);
    EXPECT_EQ(items, (std::vector<uint32_t>{5801, 9954, 14660}));
    EXPECT_EQ(sprites_.GetObject(wallKey), nullptr);
}

TEST_F(HouseMessages, HouseValuesOwnerAndStateReachTheHouseInfo) {
    Receive(329, R"({"grade": 2, "score": 350, "score_high": 500, "score_low": 200, "bonus": 15, "level": 3,
                     "value_a": 4, "value_b": 5, "value_c": 6, "value_d": 7, "rank": 12, "state": 10})");
    Receive(330, R"({"name": "Aster"})");
    const HouseInfoRecord& info = proc().House().Info().values;
    EXPECT_EQ(std::vector<uint32_t>({info.grade, info.score, info.scoreHigh, info.scoreLow, info.bonus, info.level,
                                     info.valueA, info.valueB, info.valueC, info.valueD, info.rank, info.state}),
              std::vector<uint32_t>({2, 350, 500, 200, 15, 3, 4, 5, 6, 7, 12, 10}));
    EXPECT_EQ(std::string(proc().House().Info().ownerName), "Aster");
    Receive(318, R"({"mode": 1})");
    Receive(322, R"({"state": 1})");
    EXPECT_TRUE(proc().House().HouseFlag());
    EXPECT_TRUE(store().editing);
    Receive(322, R"({"state": 2})");
    EXPECT_FALSE(proc().House().HouseFlag());
    EXPECT_FALSE(store().editing);
    Receive(328, R"({"value": 0})");
    Receive(328, R"({"value": 40401})");
    Receive(326, R"({"name": "Birch"})");
    EXPECT_EQ(f_.RecordedCalls(), (std::vector<std::string>{"CreateFurnitureWindow()", "CreateListHousePWWnd(40401)",
                                                            "CreateHouseCastVoteNoteWindow(Birch)"}));
}

TEST_F(HouseMessages, AClickPlacesThePendingBagItemOnlyOnTheMap) {
    proc().ownItems.Reset(743);
    ASSERT_TRUE(proc().ownItems.SetItemId(452, 5801));
    // The single room's middle at the map's top right corner.
    f_.social().SetHouseGrid(0, 2047 - 360, 1023);
    // Without a pending item nothing happens.
    EXPECT_EQ(proc().PlaceFurniture(100, 100), -1);
    proc().SetTargetingItemSlot(452);
    struct Case {
        int x, y;
        int result;
    };
    // On the map but off the room's floor: refused by the house grid.
    const Case cases[] = {{-1, 10, 0},        {10, -1, 0},  {2048, 10, 0}, {10, 1024, 0},
                          {65535, 65535, 0}, {1000, 10, 0}, {2047, 1023, 1}};
    for (const Case& c : cases) {
        store().Remove(store().FindKeyBySerial(0));
        EXPECT_EQ(proc().PlaceFurniture(c.x, c.y), c.result) << c.x << "," << c.y;
        const std::vector<Placed> placed = PlacedPieces();
        if (c.result == 1) {
            ASSERT_EQ(placed.size(), 1u);
            EXPECT_EQ(placed[0], (Placed{5801, 6603, false, 4, c.x, c.y}));
        } else {
            EXPECT_TRUE(placed.empty()) << c.x << "," << c.y;
        }
    }
    // An item of another type is refused.
    ASSERT_TRUE(proc().ownItems.SetItemId(453, 5807));
    proc().SetTargetingItemSlot(453);
    EXPECT_EQ(proc().PlaceFurniture(400, 300), 0);
}

// The house of each size holds its number of pieces besides the default room and base piece; one
// more is refused with text 2445 and stays out of the house.
TEST_F(HouseMessages, AHouseHoldsThePiecesItsSizeAllows) {
    ASSERT_TRUE(f_.LoadStrings({{2445, "The house is full"}}));
    const struct {
        int size;
        size_t limit;
    } cases[] = {{0, 35}, {1, 60}, {6, 180}};
    for (const auto& c : cases) {
        f_.social().SetHouseGrid(c.size, 0, 0);
        std::string records;
        for (size_t k = 0; k <= c.limit; ++k)
            records += (k ? ", " : "") + Record(5801, 90000 + uint32_t(k), 400 + int(k % 20) * 10, 300 + int(k / 20) * 10);
        ClearSystemMessages();
        Receive(319, "{\"records\": [" + records + "]}");
        size_t pieces = 0, defaults = 0;
        for (const Placed& p : PlacedPieces()) (p.itemId == 5801 ? pieces : defaults) += 1;
        EXPECT_EQ(pieces, c.limit) << c.size;
        EXPECT_EQ(defaults, 2u) << c.size;
        std::vector<std::string> shown;
        for (const SystemMessage& m : GetSystemMessages()) shown.push_back(m.text);
        EXPECT_EQ(shown, std::vector<std::string>{"The house is full"}) << c.size;
    }
    ClearSystemMessages();
}

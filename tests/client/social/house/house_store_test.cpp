// The house furniture store over Item and Furniture table fixtures: the pending keys, the default
// base items, the score and categories, the searches by serial, position and kind, the pet radio
// request (read back by the local server's decoder) and the vote-note page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/social/house/house_furniture.h"
#include "engine/charset/charset.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace house_store_test {

// Furniture: 1 a wall piece (decorate 1, category 1), 2 a floor piece (4, category 603), 3 an
// area piece (6, category 601), 4 a piece of category 302, and the two base pieces' records.
const char* kFurniture = R"(<furniture id="1" decorate="1" type="1" score="7"/>)"
                         R"(<furniture id="2" decorate="4" type="603" score="5"/>)"
                         R"(<furniture id="3" decorate="6" type="601" score="2"/>)"
                         R"(<furniture id="4" decorate="5" type="302" score="1"/>)"
                         R"(<furniture id="20" decorate="9" type="9" score="100"/>)"
                         R"(<furniture id="21" decorate="10" type="10" score="100"/>)";
// Items of type 58 naming them; 5899 names no Furniture record.
const char* kItems = R"(<item id="5801" type="58" param1="1" outlook="6601"/>)"
                     R"(<item id="5802" type="58" param1="2" outlook="6602"/>)"
                     R"(<item id="5803" type="58" param1="3" outlook="6603"/>)"
                     R"(<item id="5804" type="58" param1="4" outlook="6604"/>)"
                     R"(<item id="5899" type="58" param1="99" outlook="6601"/>)"
                     R"(<item id="9954" type="58" param1="21" outlook="6601"/>)"
                     R"(<item id="14660" type="58" param1="20" outlook="6601"/>)";

HouseFurnitureRecord StorePiece(uint32_t item, uint32_t serial, int x = 0, int y = 0, uint16_t bonus = 0) {
    HouseFurnitureRecord r{};
    r.itemId = item;
    r.serialLow = serial;
    r.x = uint16_t(x);
    r.y = uint16_t(y);
    r.count = bonus;
    r.mirrored = 1;
    return r;
}

class HouseStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadTable(kFurnitureTable, LoadFurnitureTable, kFurniture));
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable, kItems));
    }
    CHouseFurniture& store() { return f_.social().houseFurniture; }
    // The pending keys, ascending.
    std::vector<int> PendingKeys() {
        std::vector<int> keys;
        for (int key = -CHouseFurniture::kPendingKeys; key <= -1; ++key)
            if (store().FindPending(key)) keys.push_back(key);
        return keys;
    }

    stage_test::FeatureFixture f_;
};

}  // namespace house_store_test

using namespace house_store_test;

TEST_F(HouseStore, StashesTakeTheFirstFreePendingKeyAndAFullMapDropsSilently) {
    for (uint32_t k = 1; k <= 3; ++k) store().Insert(100 + k, StorePiece(5801, 500 + k));
    store().StashCopy(101);
    store().StashCopy(102);
    store().StashCopy(103);
    store().StashCopy(999);  // not placed: nothing
    EXPECT_EQ(PendingKeys(), (std::vector<int>{-3, -2, -1}));
    ASSERT_NE(store().FindPending(-2), nullptr);
    EXPECT_EQ(store().FindPending(-2)->serialLow, 502u);
    EXPECT_EQ(store().FindPending(-2)->mirrored, 0) << "the copy's flip is cleared";
    EXPECT_EQ(store().Find(102)->mirrored, 1) << "the placed record keeps its flip";
    ASSERT_TRUE(store().RemovePending(502, 0));
    store().StashCopy(103);
    EXPECT_EQ(store().FindPending(-2)->serialLow, 503u);
    // Up to 101 records; the 102nd (a stash or a default) is not stored.
    while (store().PendingCount() < size_t(CHouseFurniture::kPendingKeys)) store().StashCopy(101);
    store().StashCopy(102);
    store().AddPendingDefaultRoom();
    EXPECT_EQ(store().PendingCount(), size_t(CHouseFurniture::kPendingKeys));
    EXPECT_FALSE(store().HasPendingDefaultRoom());
    EXPECT_EQ(store().FindPending(-101)->serialLow, 501u);
}

TEST_F(HouseStore, RemovingPendingRecordsBySerialAndDecorate) {
    struct Case {
        uint64_t serial;
        int decorate;
        bool removed;
        uint32_t itemGone;
    };
    // Pending: the two defaults (serial 0) and a piece of serial 77.
    const Case cases[] = {
        {0, 9, true, 14660},  {0, 10, true, 9954},  {0, 4, false, 0},    {0, 1, false, 0},
        {77, 4, true, 5802},  {77, 10, true, 5802}, {77, 0, true, 5802}, {78, 4, false, 0},
    };
    for (const Case& c : cases) {
        store().ClearPending();
        store().AddPendingDefaultRoom();
        store().AddPendingDefaultType9();
        HouseFurnitureRecord piece = StorePiece(5802, 77);
        store().AddPending(piece);
        EXPECT_EQ(store().RemovePending(c.serial, c.decorate), c.removed) << c.serial << " " << c.decorate;
        EXPECT_EQ(store().PendingCount(), c.removed ? 2u : 3u) << c.serial << " " << c.decorate;
        bool room = false, base = false, other = false;
        for (int key : PendingKeys()) {
            const uint32_t item = store().FindPending(key)->itemId;
            room = room || item == 9954;
            base = base || item == 14660;
            other = other || item == 5802;
        }
        EXPECT_EQ(room, c.itemGone != 9954) << c.serial << " " << c.decorate;
        EXPECT_EQ(base, c.itemGone != 14660) << c.serial << " " << c.decorate;
        EXPECT_EQ(other, c.itemGone != 5802) << c.serial << " " << c.decorate;
    }
}

TEST_F(HouseStore, PendingCountsAndCategoryGroups) {
    store().AddPendingDefaultRoom();
    store().AddPendingDefaultType9();
    EXPECT_TRUE(store().HasPendingDefaultRoom());
    EXPECT_TRUE(store().HasPendingDefaultType9());
    EXPECT_EQ(store().GetPendingReturnCount(), 1) << "the default 14660 needs a bag slot, the room does not";
    store().AddPending(StorePiece(5802, 1));  // category 603
    store().AddPending(StorePiece(5804, 2));  // category 302
    store().AddPending(StorePiece(5899, 3));  // no Furniture record
    EXPECT_EQ(store().GetPendingReturnCount(), 4);
    struct Case {
        int category;
        bool pending;
    };
    const Case cases[] = {{603, true}, {61, true}, {62, false}, {63, false}, {302, true}, {32, true},
                          {31, false}, {64, false}, {601, false}, {10, true}, {9, true}, {0, false}};
    for (const Case& c : cases) EXPECT_EQ(store().HasPendingOfCategory(c.category), c.pending) << c.category;
    store().RemovePending(0, 10);
    EXPECT_EQ(store().GetPendingReturnCount(), 4);
    EXPECT_FALSE(store().HasPendingDefaultRoom());
}

TEST_F(HouseStore, ScoreCategoriesAndSearchesOverThePlacedPieces) {
    store().Insert(10, StorePiece(5801, 1, 100, 200, 3));     // 3 + 7, category 1
    store().Insert(11, StorePiece(5802, 2, 100, 200, 0));     // 5, category 603
    store().Insert(12, StorePiece(5802, 3, 300, 200, 4));     // 4 + 5, category 603 again
    store().Insert(13, StorePiece(9954, 0, 0, 0, 50));        // the room, left out with its bonus
    store().Insert(14, StorePiece(14660, 0, 0, 0, 60));       // the kind-9 piece, left out
    store().Insert(15, StorePiece(5899, 4, 100, 200, 90));    // no Furniture record: skipped
    store().Insert(10, StorePiece(5803, 9, 1, 1, 1000));      // an existing key keeps its record
    EXPECT_EQ(store().GetScore(), 10 + 5 + 9);
    EXPECT_EQ(store().CountCategories(), 2);
    store().Insert(16, StorePiece(5803, 5, 5, 5));
    EXPECT_EQ(store().CountCategories(), 3);

    EXPECT_EQ(store().FindKeyAt(100, 200, 4), 11u);
    EXPECT_EQ(store().FindKeyAt(100, 200, 1), 10u);
    EXPECT_EQ(store().FindKeyAt(100, 201, 4), 0u);
    EXPECT_EQ(store().FindKeyAt(0, 0, 10), 13u);
    const ItemDefine* floor = store().FindPlacedByDecorate(4);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->param1, 2);
    EXPECT_EQ(store().FindPlacedByDecorate(5), nullptr);
    EXPECT_TRUE(store().IsItemPlaced(3, 0, 0));
    EXPECT_TRUE(store().IsItemPlaced(3, 0, 5802));
    EXPECT_FALSE(store().IsItemPlaced(3, 0, 5801));
    EXPECT_FALSE(store().IsItemPlaced(3, 1, 0));
    EXPECT_EQ(store().FindKeyBySerial(3), 12u);

    // Fields of a placed key; an absent key reads 0 and changes nothing.
    store().SetRotation(12, 192);
    store().SetFlip(12, 0);
    store().SetPosition(12, 70000, 65);
    store().SetRotation(99, 64);
    EXPECT_EQ(store().GetRotation(12), 192);
    EXPECT_EQ(store().GetFlip(12), 0);
    EXPECT_EQ(store().Find(12)->x, uint16_t(70000));
    EXPECT_EQ(store().GetRotation(99), 0);
    EXPECT_FALSE(store().Contains(99));
    store().selectedKey = 12;
    EXPECT_EQ(store().GetSelectedSerial(), 3u);
    store().Remove(12);
    EXPECT_EQ(store().GetSelectedSerial(), 0u);
    store().Clear();
    EXPECT_TRUE(store().GetObjectKeys().empty());
}

// A radio change is sent once, 100 updates later, with every change made meanwhile; values
// outside 1 to 10 or above 2 change nothing.
TEST_F(HouseStore, ThePetRadioIsSentOnceAfterItsCountdown) {
    store().SetPetRadio(1, 3);
    store().SetPetRadio(11, 1);
    store().SetPetRadio(0, 1);
    EXPECT_EQ(store().PetRadioBits(), 0u);
    EXPECT_EQ(store().RadioCountdown(), -1);
    store().SetPetRadio(1, 2);
    for (int k = 0; k < 50; ++k) f_.social().StepHouseEditor();
    store().SetPetRadio(2, 1);
    EXPECT_EQ(store().GetPetRadio(1), 2);
    EXPECT_EQ(store().GetPetRadio(2), 1);
    EXPECT_EQ(store().GetPetRadio(11), 0);
    f_.ForgetRequests();
    for (int k = 0; k < 50; ++k) f_.social().StepHouseEditor();
    EXPECT_TRUE(f_.Requests().empty()) << "the countdown is not over";
    f_.social().StepHouseEditor();
    EXPECT_EQ(f_.DecodedRequests(), (std::vector<std::string>{R"({"fields": {"value": 6}, "id": 318, "name": "Command318", "violations": []})"}));
    for (int k = 0; k < 300; ++k) f_.social().StepHouseEditor();
    EXPECT_TRUE(f_.Requests().empty());
    EXPECT_EQ(store().RadioCountdown(), -1);
    // The Lua rows read and set the same values.
    EXPECT_EQ(f_.Number("game.gethousepetradio(1)"), 2);
    ASSERT_TRUE(f_.Run("game.sethousepetradio(3, 1)"));
    EXPECT_EQ(f_.Number("game.gethousepetradio(3)"), 1);
    EXPECT_EQ(f_.Number("game.gethousepetradio(12)"), 0);
    EXPECT_EQ(store().RadioCountdown(), CHouseFurniture::kRadioDelay);
    store().SetPetRadio(3, 0);
    // The server's bits are taken only while the local ones are all 0.
    store().SeedPetRadio(0x3);
    EXPECT_EQ(store().PetRadioBits(), 0x6u);
    CHouseFurniture fresh;
    EXPECT_TRUE(fresh.SetPetSlots(4, 0x24));
    EXPECT_EQ(fresh.GetPetRadio(2), 1);
    EXPECT_EQ(fresh.GetPetRadio(3), 2);
    EXPECT_FALSE(fresh.SetPetSlots(11, 0));
    EXPECT_EQ(fresh.petSlots, 4);
}

TEST_F(HouseStore, AVotePageOutsideOneToAThousandIsRefused) {
    CHouseVoteNotes notes;
    HouseVoteNote one{};
    one.senderId = 5;
    std::strcpy(one.senderName, "Aster");
    struct Case {
        int page;
        bool accepted;
        int pageAfter;
    };
    const Case cases[] = {{0, false, 1}, {1001, false, 1}, {-1, false, 1}, {65537, false, 1}, {1000, true, 1000},
                          {0, false, 1000}, {3, true, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(notes.SetPage(c.page, 40, 1, &one), c.accepted) << c.page;
        EXPECT_EQ(notes.Page(), c.pageAfter) << c.page;
    }
    ASSERT_NE(notes.GetNote(0), nullptr);
    EXPECT_EQ(notes.GetNote(0)->senderId, 5u);
    EXPECT_NE(notes.GetNote(29), nullptr);
    EXPECT_EQ(notes.GetNote(30), nullptr);
    EXPECT_EQ(notes.GetNote(-1), nullptr) << "taken as the byte 255";
    // A later page zeroes the notes it does not bring.
    EXPECT_TRUE(notes.SetPage(4, 40, 0, nullptr));
    EXPECT_EQ(notes.GetNote(0)->senderId, 0u);
}

// Message 327 through the stage proc: a page of 200 notes keeps 30; a count beyond the notes
// present drops the message; a sender name without terminator is cut within 32 bytes.
TEST_F(HouseStore, VoteNoteMessagesKeepThirtyAndDropShortOnes) {
    CharSetSelect(kCharSetBig5);
    std::string records;
    for (int k = 0; k < 200; ++k)
        records += std::string(k ? ", " : "") + R"({"sender_id": )" + std::to_string(k + 1) + R"(, "sender_name": "n"})";
    f_.Receive(stage_test::EncodeServerMessage(327, R"({"page": 2, "total": 400, "records": [)" + records + "]}"));
    EXPECT_EQ(f_.stage().House().VotePage(), 2);
    EXPECT_EQ(store().voteNotes.Count(), 30);
    ASSERT_NE(store().GetNote(29), nullptr);
    EXPECT_EQ(store().GetNote(29)->senderId, 30u);
    EXPECT_EQ(store().GetNote(30), nullptr);

    std::vector<uint8_t> shortPage = stage_test::EncodeServerMessage(
        327, R"({"page": 3, "records": [{"sender_id": 1}, {"sender_id": 2}, {"sender_id": 3}]})");
    shortPage[8] = 5;
    f_.Receive(shortPage);
    EXPECT_EQ(f_.stage().House().VotePage(), 2);
    EXPECT_EQ(store().GetNote(0)->senderId, 1u);

    // 40 bytes of name over the name field and the time, no terminator: 32 bytes kept.
    std::vector<uint8_t> longName = stage_test::EncodeServerMessage(327, R"({"page": 4, "records": [{"sender_id": 9}]})");
    for (size_t k = 0; k < 40; ++k) longName[9 + 4 + k] = 'm';
    f_.Receive(longName);
    EXPECT_EQ(f_.stage().House().VotePage(), 4);
    EXPECT_EQ(std::string(store().GetNote(0)->senderName), std::string(32, 'm'));
}

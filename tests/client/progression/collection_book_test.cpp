// The collection book as plain code: collection codes into entries (the slot and key limits),
// the fifth slot of a page, bonus entries, the slot an item would replace and the pending item's
// answer, the scores, and the debug listing compared as text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/progression/collection/collection_book.h"
#include "tests/support/test_support.h"

namespace collection_book_test {

// A collection code: page in bits 30-31, key 20-29, slot 17-19, value 0-16.
constexpr uint32_t BookCode(uint32_t page, uint32_t key, uint32_t slot, uint32_t value) {
    // Nothing is masked here, so an argument wider than its field spills into the next one: a
    // value of 0x20000 would read as slot 1. BookCode(0, 1, 0, 40) gives 1 << 20 | 40, which is
    // 1048616. The 3-bit slot field can hold 5 to 7, which a five-value entry has no place for.
    return page << 30 | key << 20 | slot << 17 | value;
}

using Entry = CCollectionData::Entry;

// Find returns null when the key has no entry. Turning that into "none" lets absent and present
// entries be compared as the same kind of text.
std::string Show(const Entry* e) {
    if (!e) return "none";
    std::string out;
    for (int32_t v : *e) out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}

TEST(CollectionBook, CodesBecomeEntriesWithinTheirLimits) {
    struct Case {
        const char* what;
        int type;
        uint32_t code;
        int page, key;  // where the entry is looked for
        const char* entry;
    };
    // The entry column is the whole five-slot entry after a single code. A new key takes slot 4
    // although no slot mask was set, while slots 5 to 7 must not even create an empty entry.
    const Case cases[] = {
        {"slot 0 of page 0", 0, BookCode(0, 1, 0, 40), 0, 1, "40 0 0 0 0"},
        {"key 1023 on page 3 with the largest value", 2, BookCode(3, 1023, 1, 0x1FFFF), 3, 1023, "0 131071 0 0 0"},
        {"slot 4 makes a new key", 1, BookCode(1, 9, 4, 7), 1, 9, "0 0 0 0 7"},
        {"slot 5 is ignored", 0, BookCode(0, 1, 5, 40), 0, 1, "none"},
        {"slot 6 is ignored", 0, BookCode(0, 1, 6, 40), 0, 1, "none"},
        {"slot 7 is ignored", 0, BookCode(2, 1, 7, 40), 2, 1, "none"},
        {"type 7 is a bonus entry", 7, BookCode(1, 4, 3, 12), 1, 4, "0 0 0 12 0"},
        {"type 8 is outside the book", 8, BookCode(0, 1, 0, 40), 0, 1, "none"},
        {"type -1 is outside the book", -1, BookCode(0, 1, 0, 40), 0, 1, "none"},
    };
    for (const Case& c : cases) {
        CCollectionData book;
        book.Init();
        UnpackCollectionEntry(book, c.type, c.code);
        // The two types outside 0 to 7 are looked up under type 0 instead, so Find gets a valid
        // index and also shows that the code did not land there.
        const int type = c.type >= 0 && c.type < 8 ? c.type : 0;
        EXPECT_EQ(Show(book.Find(type, c.page, c.key)), c.entry) << c.what;
        // Counting the entries of every type and page catches a rejected code stored under some
        // other key or page, which the single lookup above would miss.
        int entries = 0;
        for (int t = 0; t < CCollectionData::kTypes; ++t)
            for (int p = 0; p < CCollectionData::kPagesPerType; ++p) entries += int(book.Page(t, p).size());
        EXPECT_EQ(entries, std::string(c.entry) == "none" ? 0 : 1) << c.what;
    }
}

// Adds codes of type 0 page 1 (key 1) in order on a book with or without that page's fifth slot.
TEST(CollectionBook, TheFifthSlotCountsOnlyWhereItWasBought) {
    struct Case {
        const char* what;
        bool fifthSlot;
        std::vector<uint32_t> codes;
        const char* entry;
        int count;
        int32_t score;
    };
    // Entry, count and score can differ. In the third case the new key keeps the 7 in slot 4 and
    // counts as 1, but the score stays 0. In the first case both slots count, giving 10 + 7 = 17.
    const Case cases[] = {
        {"bought: slot 4 of an existing key is set and counted", true, {BookCode(1, 1, 0, 10), BookCode(1, 1, 4, 7)},
         "10 0 0 0 7", 2, 17},
        {"not bought: slot 4 of an existing key cannot be set", false, {BookCode(1, 1, 0, 10), BookCode(1, 1, 4, 7)},
         "10 0 0 0 0", 1, 10},
        {"not bought: a new key is made with slot 4, which is not counted", false, {BookCode(1, 1, 4, 7)}, "0 0 0 0 7", 1,
         0},
        {"a filled slot takes the new value without counting again", false, {BookCode(1, 1, 2, 10), BookCode(1, 1, 2, 3)},
         "0 0 3 0 0", 1, 3},
    };
    for (const Case& c : cases) {
        CCollectionData book;
        book.Init();
        // The mask has to be in place before the codes are added, because slot 4 of an existing
        // key is accepted or refused at that moment.
        book.SetSlotMask(c.fifthSlot ? 1u << 1 : 1u << 0);  // bit 0 is page 0's, not page 1's
        for (uint32_t code : c.codes) UnpackCollectionEntry(book, 0, code);
        book.Recompute();
        EXPECT_EQ(Show(book.Find(0, 1, 1)), c.entry) << c.what;
        EXPECT_EQ(book.Count(0), c.count) << c.what;
        EXPECT_EQ(book.Score(0), c.score) << c.what;
        // Only type 0 holds entries, so the total over all types must equal its score.
        EXPECT_EQ(book.Total(), c.score) << c.what;
    }
}

TEST(CollectionBook, BonusSlotsGrowUpToFiveTimesTheValueAdded) {
    struct Case {
        const char* what;
        std::vector<uint32_t> codes;
        const char* entry;
        int count;
    };
    // The limit is five times the value being added, compared with the sum. Adding 10 allows up to
    // 50: 40 + 10 reaches exactly 50 and is kept, while 41 + 10 would be 51, so the slot stays at
    // 41.
    const Case cases[] = {
        {"40 and 10 give 50", {BookCode(0, 5, 0, 40), BookCode(0, 5, 0, 10)}, "50 0 0 0 0", 1},
        {"41 and 10 stay 41", {BookCode(0, 5, 0, 41), BookCode(0, 5, 0, 10)}, "41 0 0 0 0", 1},
        {"an empty slot of the key takes the value", {BookCode(0, 5, 0, 41), BookCode(0, 5, 3, 2)}, "41 0 0 2 0", 2},
        {"slot 4 of an existing key is refused", {BookCode(0, 5, 0, 41), BookCode(0, 5, 4, 2)}, "41 0 0 0 0", 1},
    };
    for (const Case& c : cases) {
        CCollectionData book;
        book.Init();
        book.SetSlotMask(0xFFFFFFFFu);  // the mask gives bonus pages no fifth slot
        for (uint32_t code : c.codes) UnpackCollectionEntry(book, CCollectionData::kBonusType, code);
        EXPECT_EQ(Show(book.Find(7, 0, 5)), c.entry) << c.what;
        // Recompute is not called in this test, so the count must already be right after the adds.
        // Growing a filled slot leaves it at 1.
        EXPECT_EQ(book.Count(7), c.count) << c.what;
    }
}

TEST(CollectionBook, TheSlotToReplaceAndThePendingItemsAnswer) {
    CCollectionData book;
    book.Init();
    // Key 1 becomes 10 20 0 5, leaving slot 2 empty. Key 2 becomes 10 3 7 3, with its smallest
    // value in both slot 1 and slot 3.
    for (uint32_t code : {BookCode(0, 1, 0, 10), BookCode(0, 1, 1, 20), BookCode(0, 1, 3, 5)}) UnpackCollectionEntry(book, 0, code);
    for (uint32_t code : {BookCode(0, 2, 0, 10), BookCode(0, 2, 1, 3), BookCode(0, 2, 2, 7), BookCode(0, 2, 3, 3)})
        UnpackCollectionEntry(book, 0, code);
    UnpackCollectionEntry(book, 0, BookCode(0, 3, 1, 5));
    UnpackCollectionEntry(book, 7, BookCode(0, 1, 0, 8));

    struct Slot {
        int type, key, slot;
    };
    // An empty slot counts as 0 and so is the smallest. On a tie the first slot wins, so key 2
    // gives 1 rather than 3. Slot 4 is also 0 there but is passed over, since the page has no
    // fifth slot. Missing keys and a type outside the book give 0.
    const Slot slots[] = {{0, 1, 2}, {0, 2, 1}, {0, 3, 0}, {0, 4, 0}, {9, 1, 0}, {0, 1023, 0}};
    for (const Slot& s : slots) EXPECT_EQ(book.FindSlotToReplace(s.type, 0, s.key), s.slot) << s.type << "/" << s.key;

    struct Case {
        const char* what;
        int type, page, key;
        int32_t value;
        int slot;
        CCollectionData::PendingResult result;
    };
    // A replacement needs a strictly larger value: against the 3 in key 2, a 4 replaces slot 1 and
    // a 3 does not. An existing bonus key is refused even with 9 against its 8. Both failing
    // answers set the slot to -1.
    const Case cases[] = {
        {"no entry for the key", 0, 0, 4, 9, 0, CCollectionData::kNewEntry},
        {"no entry of a bonus key", 7, 0, 2, 9, 0, CCollectionData::kNewEntry},
        {"a bonus key that exists", 7, 0, 1, 9, -1, CCollectionData::kRefused},
        {"the first smallest slot holds less", 0, 0, 2, 4, 1, CCollectionData::kReplaces},
        {"the first smallest slot holds as much", 0, 0, 2, 3, -1, CCollectionData::kNotBetter},
        {"an empty slot", 0, 0, 1, 1, 2, CCollectionData::kReplaces},
        {"slot 0 empty", 0, 0, 3, 1, 0, CCollectionData::kReplaces},
        {"slot 0 empty and a value of 0", 0, 0, 3, 0, -1, CCollectionData::kNotBetter},
        {"a type outside the book", 9, 0, 1, 9, 0, CCollectionData::kNewEntry},
        {"a page outside the book", 0, 4, 1, 9, 0, CCollectionData::kNewEntry},
    };
    for (const Case& c : cases) {
        // The 77 is a slot no case expects, so the check after TestPendingItem proves that the
        // call wrote the slot itself. The last two arguments are the low and high halves of the
        // serial: 0x22 << 32 | 0x11 is 0x2200000011.
        book.SetPendingItem(c.type, c.page, c.key, 77, c.value, 0x11, 0x22);
        EXPECT_EQ(book.TestPendingItem(), c.result) << c.what;
        EXPECT_EQ(book.GetPendingItem().slot, c.slot) << c.what;
        EXPECT_EQ(book.GetPendingItem().serial(), 0x2200000011ull) << c.what;
    }
    book.ClearPendingItem();
    const CCollectionData::PendingItem& p = book.GetPendingItem();
    // Clearing sets the type, page, key and slot to -1, because 0 is a valid index for each of
    // them. The casts let the 64-bit serial share one vector with the smaller fields.
    EXPECT_EQ((std::vector<int64_t>{p.type, p.page, p.key, p.slot, p.value, int64_t(p.serial())}),
              (std::vector<int64_t>{-1, -1, -1, -1, 0, 0}));
}

TEST(CollectionBook, InitEmptiesEverythingButMarksTheRequest) {
    CCollectionData book;
    EXPECT_FALSE(book.Requested());
    book.SetSlotMask(3);
    UnpackCollectionEntry(book, 2, BookCode(0, 1, 0, 40));
    book.Recompute();
    // Seven different nonzero values make a field that Init forgets show up in the comparison at
    // the end.
    book.SetPendingItem(1, 2, 3, 4, 5, 6, 7);
    book.Init();
    EXPECT_TRUE(book.Requested());
    EXPECT_EQ(book.Find(2, 0, 1), nullptr);
    EXPECT_EQ(book.Count(2), 0);
    EXPECT_EQ(book.Score(2), 0);
    EXPECT_EQ(book.Score(-1), 0) << "any other index is the total";
    EXPECT_EQ(book.SlotMask(), 0u);
    const CCollectionData::PendingItem& p = book.GetPendingItem();
    // Init leaves the pending item all zero, unlike ClearPendingItem, which sets its indices to
    // -1. Code that tests for -1 will not see a freshly initialised book as having no pending
    // item.
    EXPECT_EQ((std::vector<int64_t>{p.type, p.page, p.key, p.slot, p.value, int64_t(p.serial())}),
              (std::vector<int64_t>{0, 0, 0, 0, 0, 0}));
}

// Type 0 with two keys on page 0 and one on page 2, type 7 with one: the listing names every
// type's count and lists the pages of the types that have entries, keys in order.
TEST(CollectionBook, TheDebugListingIsWrittenWhole) {
    testing_support::TempDir dir;
    CCollectionData book;
    book.Init();
    // Key 12 goes in before key 3, so the listing's order has to come from the keys and not from
    // the order of adding.
    UnpackCollectionEntry(book, 0, BookCode(0, 12, 0, 40));
    UnpackCollectionEntry(book, 0, BookCode(0, 3, 2, 9));
    UnpackCollectionEntry(book, 0, BookCode(0, 3, 3, 131071));
    UnpackCollectionEntry(book, 0, BookCode(2, 1023, 1, 1));
    UnpackCollectionEntry(book, 7, BookCode(1, 4, 0, 6));
    const std::string path = dir / "DEBUG_colletion.txt";
    // The file starts out much longer than the listing, so any old text left behind the new
    // content would fail the exact comparison.
    testing_support::WriteFile(path, std::string(100000, 'x'));
    ASSERT_TRUE(book.DumpToFile(path.c_str()));
    // Total is the number of filled slots, not the score: 40, 9, 131071 and 1 make 4 for type 0. A
    // type with entries lists all four pages, even empty ones. Each entry line ends with a space
    // before the line break.
    EXPECT_EQ(testing_support::ReadFile(path),
              "TYPE 0 [Total : 4]\n"
              "   Page 0 >\n"
              "      Level 3 :[0] [0] [9] [131071] [0] \n"
              "      Level 12 :[40] [0] [0] [0] [0] \n"
              "   Page 1 >\n"
              "   Page 2 >\n"
              "      Level 1023 :[0] [1] [0] [0] [0] \n"
              "   Page 3 >\n"
              "TYPE 1 [Total : 0]\n"
              "TYPE 2 [Total : 0]\n"
              "TYPE 3 [Total : 0]\n"
              "TYPE 4 [Total : 0]\n"
              "TYPE 5 [Total : 0]\n"
              "TYPE 6 [Total : 0]\n"
              "TYPE 7 [Total : 1]\n"
              "   Page 0 >\n"
              "   Page 1 >\n"
              "      Level 4 :[6] [0] [0] [0] [0] \n"
              "   Page 2 >\n"
              "   Page 3 >\n");
    // A path in a folder that does not exist must be reported as false.
    EXPECT_FALSE(book.DumpToFile((dir / "no-such-folder/x.txt").c_str()));
}

}  // namespace collection_book_test

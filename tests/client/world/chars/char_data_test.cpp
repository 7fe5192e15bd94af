// Character data blocks: the friend-or-foe rules, learned-magic slots, life skills, quests,
// achievements, buff slots and the higher-level test over small Magic tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/table/table_file.h"
#include "client/data/tables/magic_tables.h"
#include "client/world/chars/char_data.h"
#include "tests/support/test_support.h"

namespace {

// Init comes first because it resets the side and the pairing numbers; values set before it would
// be lost. The tests that need the camp number set `pairC` on the result themselves.
CRelation SideOf(uint32_t side, uint16_t a = 0) {
    CRelation r;
    r.Init();
    r.side = side;
    r.pairA = a;
    return r;
}

// Magic records read by the table's own loader from a small file.
class CharMagicTables {
public:
    // The records go into the global kMagicTable, so two of these objects must not live at once,
    // and lookups are valid only while the object exists. The store is sized to the table's
    // maximum before the loader reads records into it.
    explicit CharMagicTables(const std::string& records) {
        CreateStringArena();
        testing_support::WriteFile(dir_ / "magic.xml", "<root>" + records + "</root>");
        kMagicTable.store->Allocate(static_cast<size_t>(kMagicTable.max));
        loaded_ = LoadTableFile((dir_ / "magic.xml").c_str(), kMagicTable.tag, ReadMagicRecord);
    }
    // The store goes first and the string tables last, the reverse of the set-up order. The
    // table's own release function is optional, hence the check.
    ~CharMagicTables() {
        kMagicTable.store->Release();
        if (kMagicTable.release) kMagicTable.release();
        FreeStringTables();
    }
    // gtest's ASSERT macros return from the enclosing function and cannot be used in a
    // constructor, so the result is kept for the test to check.
    bool loaded() const { return loaded_; }

private:
    testing_support::TempDir dir_;
    bool loaded_ = false;
};

}  // namespace

// Two numbers are hostile when one is odd and the other is the next even number: 3 and 4 pair in
// both directions, but 4 and 5 do not. 0 pairs with nothing, neither with 1 nor with 65535, whose
// successor wraps to 0 in 16 bits.
TEST(CharRelation, PairingNumbers) {
    struct Case {
        uint16_t own, other;
        bool hostile;
    } cases[] = {{3, 4, true}, {4, 3, true}, {4, 5, false}, {0, 1, false}, {0, 0, false}, {1, 2, true}, {65535, 0, false}};
    for (const Case& c : cases) {
        // Side kind 0 has an empty row, so only the pairing decides.
        CRelation a = SideOf(0, c.own), b = SideOf(0, c.other);
        EXPECT_EQ(a.IsHostileTo(b), c.hostile) << c.own << " against " << c.other;
    }
    // `pairA` is cleared again so that the 3 and 4 can only meet through `pairC`.
    CRelation b = SideOf(0, 3), c = SideOf(0, 4);
    b.pairA = 0;
    b.pairC = 3;
    c.pairA = 0;
    c.pairC = 4;
    EXPECT_TRUE(b.IsHostileTo(c)) << "the camp number pairs too";
    EXPECT_FALSE(b.IsHostileTo(b)) << "never hostile to itself";
}

// The attacker's kind selects a row and the other's kind a bit in it, so the rules are not
// symmetric by themselves. The pair 1 against 2 shows the tables apart: hostile in mode 1, not in
// modes 0 and 2.
TEST(CharRelation, RuleTablesByMode) {
    struct Case {
        int mode;
        uint32_t own, other;
        bool hostile;
    } cases[] = {
        {0, 1, 6, true},   {0, 6, 1, true},    {0, 1, 2, false}, {1, 1, 2, true},  {2, 1, 2, false},
        {2, 1, 9, true},   {3, 1, 11, true},   {3, 13, 3, true}, {3, 13, 4, false}, {0, 0, 6, false},
        {0, 9, 7, true},   {0, 14, 1, false},  {3, 8, 13, true},
        // Kinds beyond the 32-row tables: no row, no bit.
        {0, 40, 6, false}, {0, 6, 40, false}, {0, 0x7FFFFFFF, 1, false}, {0, 1, 0x7FFFFFFF, false},
        {0, 31, 1, false}, {0, 1, 31, false},
    };
    for (const Case& c : cases) {
        // Fresh relations for each case, so no mode carries over. Only the attacker's table is
        // switched; the other side keeps the one set by Init, and the answer must follow the
        // attacker's.
        CRelation a = SideOf(c.own), b = SideOf(c.other);
        switch (c.mode) {
        case 1: a.SetMode1Table(); break;
        case 2: a.SetMode2Table(); break;
        case 3: a.SetMode3Table(); break;
        default: break;
        }
        // At most one of the three modes holds at a time, and none of them after Init alone.
        EXPECT_EQ(a.IsMode1(), c.mode == 1);
        EXPECT_EQ(a.IsMode2(), c.mode == 2);
        EXPECT_EQ(a.IsMode3(), c.mode == 3);
        EXPECT_EQ(a.IsHostileTo(b), c.hostile) << "mode " << c.mode << ": " << c.own << " against " << c.other;
    }
}

TEST(CharRelation, FlaggedSideAttacksWithRowSixAndIsAttackedAsKindSix) {
    const CRelation flagged = SideOf(CRelation::kSideFlag | 2);
    // Row 6 (0xFE) holds kind 1; row 2 (0x2C0) does not.
    EXPECT_TRUE(flagged.IsHostileTo(SideOf(1)));
    // Row 1 (0x2C0) holds kind 6, not kind 2.
    EXPECT_TRUE(SideOf(1).IsHostileTo(flagged));
    // The same kind 2 without the flag is not attacked, so the flag alone made the difference
    // above.
    EXPECT_FALSE(SideOf(1).IsHostileTo(SideOf(2)));
    // A flagged side with a kind beyond the tables still counts as kind 6.
    EXPECT_TRUE(SideOf(1).IsHostileTo(SideOf(CRelation::kSideFlag | 0x7FFFFFFF)));
    // Init must undo the side with its flag, the pairing number and the chosen table, so a
    // relation can be reused.
    CRelation r = SideOf(CRelation::kSideFlag | 5, 7);
    r.SetMode3Table();
    r.Init();
    EXPECT_EQ(r.side, 0u);
    EXPECT_EQ(r.pairA, 0);
    EXPECT_FALSE(r.IsMode3());
}

// Four id ranges fold into one run of slots without gaps: 1 to 1023 stay as they are, 5001 to 6023
// lose 3977, 12001 to 14048 lose 9954, and 15001 to 19096 lose 10906. So 5001 lands on 1024, right
// after 1023, and 19096 on 8190, the last slot. The cases take the ends of the ranges and ids
// outside them; -1 means no slot.
TEST(CharPlayerData, LearnedMagicSlots) {
    struct Case {
        int id, slot;
    } cases[] = {{1, 1},          {1023, 1023},  {1024, -1},    {5000, -1},  {5001, 1024},  {6023, 2046},
                 {6024, -1},      {12001, 2047}, {14048, 4094}, {15001, 4095}, {19096, 8190}, {19097, -1},
                 {0, -1},         {-5, -1},      {INT_MIN, -1}, {INT_MAX, -1}};
    CPlayerData p;
    for (const Case& c : cases) {
        EXPECT_EQ(CPlayerData::MagicSlot(c.id), c.slot) << c.id;
        // Setting an id that has no slot must do nothing, and asking for it afterwards must still
        // answer false.
        p.SetMagicLearned(c.id, true);
        EXPECT_EQ(p.IsMagicLearned(c.id), c.slot >= 0) << c.id;
    }
    // Slot 1024 was set through id 5001 in the loop; 8191 is the first index past the set.
    EXPECT_TRUE(p.IsMagicSlotBit(1024));
    EXPECT_FALSE(p.IsMagicSlotBit(8191));
    EXPECT_FALSE(p.IsMagicSlotBit(-1));
    p.SetMagicSlotBit(8191, true);  // outside the set: nothing
    p.SetMagicLearned(5001, false);
    EXPECT_FALSE(p.IsMagicLearned(5001));
}

// Entries are searched in index order, and the first one of the kind whose level reaches the asked
// one decides by its active mark. Asking kind 3 for level 10 passes over entry 0 (level 5) and
// stops at entry 1 (level 12, inactive): false, although the active entry 2 would do. Level 15
// passes over both and finds entry 2.
TEST(CharPlayerData, LifeSkillsStopAtTheFirstHighEnoughEntryOfTheKind) {
    CPlayerData p;
    auto entry = [](uint8_t kind, uint16_t level, uint8_t active) {
        LifeSkillEntry e;
        e.kind = kind;
        e.level = level;
        e.active = active;
        return e;
    };
    p.SetLifeSkill(0, entry(3, 5, 1));   // too low for 10
    p.SetLifeSkill(1, entry(3, 12, 0));  // decides 10: inactive
    p.SetLifeSkill(2, entry(3, 20, 1));
    p.SetLifeSkill(4, entry(7, 1, 1));
    p.SetLifeSkill(9, entry(8, 50, 1));   // beyond the nine searched
    p.SetLifeSkill(36, entry(9, 50, 1));  // outside the entries: ignored
    struct Case {
        int kind, level;
        bool has;
    } cases[] = {{3, 5, true}, {3, 10, false}, {3, 15, true},  {3, 20, true}, {3, 21, false},
                 {7, 1, true}, {8, 1, false},  {9, 1, false},  {4, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(p.HasLifeSkillLevel(c.kind, c.level), c.has) << c.kind << "/" << c.level;
    // Reading outside the entries gives an empty entry, so the caller needs no range check of its
    // own.
    EXPECT_EQ(p.GetLifeSkill(36).kind, 0);
    const int32_t none[] = {0, 3};
    // A 0 after the first value does not end the list: kind 4 is not held, yet 7 behind the 0 is
    // still found.
    const int32_t some[] = {4, 0, 7};
    const int32_t missing[] = {4, 8};
    EXPECT_TRUE(p.HasAnyLifeSkillLevel(none, 99)) << "a first value of 0 asks for nothing";
    EXPECT_TRUE(p.HasAnyLifeSkillLevel(some, 1));
    EXPECT_FALSE(p.HasAnyLifeSkillLevel(missing, 1));
}

// The quest id sits in bytes 4 and 5 of an entry, low byte first: 0x34, 0x12 reads as 0x1234. An
// entry takes 17 bytes, so byte 16 is the last one and shows whether the whole entry was copied.
TEST(CharPlayerData, QuestsAddOnceAndAbsentIdsChangeNothing) {
    CPlayerData p;
    uint8_t entry[17] = {};
    entry[4] = 0x34;
    entry[5] = 0x12;
    entry[16] = 9;
    // Starts at a value AddQuest does not report here, so an output left unwritten would fail the
    // check for 1.
    int isNew = -1;
    QuestRecord* first = p.AddQuest(entry, &isNew);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(first->QuestId(), 0x1234);
    EXPECT_EQ(first->define, nullptr) << "no Quest table loaded";
    entry[16] = 10;
    // A known id returns the existing record with its bytes refreshed, so pointers held to it stay
    // good and the count does not grow.
    EXPECT_EQ(p.AddQuest(entry, &isNew), first);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(first->entry[16], 10);
    EXPECT_EQ(p.AddQuest(std::span<const uint8_t>(entry, 16), &isNew), nullptr) << "a short entry is refused";
    p.DestroyQuest(0x1235);
    p.DestroyQuest(-1);
    EXPECT_EQ(p.QuestCount(), 1u);
    EXPECT_EQ(p.FindActiveQuest(0x1234), first);
    p.DestroyQuest(0x1234);
    EXPECT_EQ(p.FindActiveQuest(0x1234), nullptr);
    // The output pointer may be null when the caller does not care whether the quest was new.
    p.AddQuest(entry, nullptr);
    p.ClearQuests();
    EXPECT_EQ(p.QuestCount(), 0u);
}

// The set holds 6400 flags in 800 bytes, numbered 0 to 6399. Writes outside it are dropped and
// reads outside it give false or 0.
TEST(CharPlayerData, AchievementsAndValuesCheckTheirIndexes) {
    CPlayerData p;
    for (int n : {0, 7, 6399}) {
        p.SetFlag(n, true);
        EXPECT_TRUE(p.TestFlag(n)) << n;
    }
    p.SetFlag(6400, true);
    p.SetFlag(-1, true);
    EXPECT_FALSE(p.TestFlag(6400));
    EXPECT_FALSE(p.TestFlag(-1));
    EXPECT_FALSE(p.TestFlag(INT_MAX));
    p.SetFlag(7, false);
    EXPECT_FALSE(p.TestFlag(7));
    p.SetAchievementProgress(6399, 5);
    p.SetAchievementProgress(6400, 5);
    p.SetAchievementNewMark(3, 1);
    EXPECT_EQ(p.GetAchievementProgress(6399), 5);
    EXPECT_EQ(p.GetAchievementProgress(6400), 0);
    EXPECT_EQ(p.GetAchievementNewMark(3), 1);
    // The source is longer than the set and full of ones, so copying too much would write past the
    // 800 bytes.
    std::vector<uint8_t> block(900, 0xFF);
    p.CopyAchievementFlags(block);  // only the 800 bytes of the set
    EXPECT_TRUE(p.TestFlag(6399));
    EXPECT_FALSE(p.TestFlag(6400));

    p.SetEventValue64(0, 0x1234567890ull);
    EXPECT_EQ(p.GetValue64(0), 0x1234567890ull);
    // The slot held 0x1234567890, whose high half is 0x12. Reading back exactly 0xFFFFFFFF shows
    // that the old high half is gone and that the 32-bit value was not sign-extended.
    p.SetAttrValue64(0, 0xFFFFFFFFu);
    EXPECT_EQ(p.GetValue64(0), 0xFFFFFFFFull) << "an attribute code clears the high half";
    // Index 3 is outside the values: the write is dropped and the read gives 0.
    p.SetEventValue64(3, 1);
    EXPECT_EQ(p.GetValue64(3), 0u);
    p.value = 42;
    EXPECT_EQ(p.GetValue(), 42);
}

// The two data blocks take as many bytes as both sides hold: a short block leaves the rest as it
// was, a long one is cut at the block's size.
TEST(CharPlayerData, DataBlocksCopyAsManyBytesAsBothSidesHold) {
    CPlayerData p;
    // Longer than both blocks, which hold 504 and 1024 bytes, so both copies have to be cut.
    std::vector<uint8_t> counting(1100);
    // Steps of 7 modulo 256 make neighbouring bytes differ and repeat only after 256, so a copy
    // shifted by a few bytes would not match.
    for (size_t k = 0; k < counting.size(); ++k) counting[k] = uint8_t(k * 7 + 1);
    p.CopyDataBlock(counting);
    p.CopySecondBlock(counting);
    EXPECT_EQ(std::vector<uint8_t>(p.DataBlock().begin(), p.DataBlock().end()),
              std::vector<uint8_t>(counting.begin(), counting.begin() + 504));
    EXPECT_EQ(std::vector<uint8_t>(p.SecondBlock().begin(), p.SecondBlock().end()),
              std::vector<uint8_t>(counting.begin(), counting.begin() + 1024));
    const std::vector<uint8_t> shortBlock(10, 0xEE);
    p.CopyDataBlock(shortBlock);
    std::vector<uint8_t> expected(counting.begin(), counting.begin() + 504);
    // Bytes 10 to 503 must still be those of the earlier copy.
    std::fill(expected.begin(), expected.begin() + 10, 0xEE);
    EXPECT_EQ(std::vector<uint8_t>(p.DataBlock().begin(), p.DataBlock().end()), expected);
}

// A positive first cost is compared with the first pool alone: with 10 in it, 10 is enough
// whatever the second cost is, and 11 is not. A first cost of 0 leaves the decision to the second
// pool, so 5 passes and 6 fails. A negative first cost passes without looking at the second, as -3
// with 99 shows.
TEST(CharData, ConstructionAndCosts) {
    CCharData d;
    EXPECT_EQ(d.costPool1, -1);
    EXPECT_EQ(d.costPool2, -1);
    EXPECT_EQ(d.walkSpeed, 4);
    EXPECT_EQ(d.attrCode1, 1);
    d.costPool1 = 10;
    d.costPool2 = 5;
    struct Case {
        int32_t first, second;
        bool has;
    } cases[] = {{10, 99, true}, {11, 0, false}, {0, 5, true}, {0, 6, false}, {0, 0, true}, {-3, 99, true}};
    for (const Case& c : cases) EXPECT_EQ(d.HasCost(c.first, c.second), c.has) << c.first << "/" << c.second;
    // Changing the sex resets the hair style, so a style has to be set after SetSex to last.
    d.hairStyle = 4;
    d.SetSex(1);
    EXPECT_EQ(d.hairStyle, 0);
    d.SetValue(7);
    EXPECT_EQ(d.GetValue(), 7);
}

TEST(CharPlayerData, HigherLevelsOfALineWithPredecessors) {
    // Line 7: levels 1..4 (ids 10..13); 12 names 10 as its predecessor, 13 names 11.
    CharMagicTables tables(R"(<magic id="10" group="7" magic_level="1"/><magic id="11" group="7" magic_level="2"/>)"
                           R"(<magic id="12" group="7" magic_level="3" replace="10"/>)"
                           R"(<magic id="13" group="7" magic_level="4" replace="11"/>)"
                           R"(<magic id="20" rule="70" param1="2" param2="333"/><magic id="21" rule="70" param1="3" param2="5"/>)"
                           R"(<magic id="22" rule="69" param1="1" param2="5"/>)");
    ASSERT_TRUE(tables.loaded());
    // The search for higher levels depends on the lookup by group and level; checking it first
    // separates a table fault from a search fault.
    ASSERT_EQ(datas::GetMagicByGroupLevel(7, 3), 12);
    struct Case {
        int learned;  // the one learned magic (0: none)
        int asked;
        bool higher;
    } cases[] = {
        {0, 10, false},   // nothing learned
        {12, 10, true},   // level 3 learned and names 10
        {13, 10, true},   // level 4 learned: from there down, level 3 names 10
        {13, 11, true},   // 13 names 11
        {12, 11, false},  // 12 names 10, 13 not learned
        {12, 12, false},  // nothing above level 3 is learned
        {12, 99, false},  // no record
    };
    for (const Case& c : cases) {
        // A new character for each case, since a magic learned in an earlier one would change the
        // answer.
        CPlayerData p;
        if (c.learned) p.SetMagicLearned(c.learned, true);
        EXPECT_EQ(p.HasLearnedHigherLevel(c.asked), c.higher) << c.learned << " / " << c.asked;
    }

    CPlayerData p;
    // Rule 70 marks a buff-slot magic: param1 is the slot counted from 1 and param2 its value, so
    // magic 20 puts 333 into slot 1.
    p.SetBuffSlot(20);
    EXPECT_EQ(p.GetBuffSlotValue(1), 333);
    p.SetBuffSlot(21);  // slot 2: ignored
    p.SetBuffSlot(22);  // not the buff-slot kind
    // Magic 22 has param1 1 and param2 5, so slot 0 would read 5 if its rule were not checked.
    EXPECT_EQ(p.GetBuffSlotValue(0), 0);
    EXPECT_EQ(p.GetBuffSlotValue(2), 0);
    EXPECT_EQ(p.GetBuffSlotValue(-1), 0);
    // Clearing takes the magic's id, not the slot number; the slot is found from the record again.
    p.ClearBuffSlot(20);
    EXPECT_EQ(p.GetBuffSlotValue(1), 0);
}

// ForgetSkill clears and MarkSeenId sets the bit of the folded id; ids between and beyond the
// four ranges, and 0, touch no bit (compared over the whole 8191-bit set).
TEST(CharPlayerData, ForgetSkillAndMarkSeenIdFoldIdsLikeTheLearnedSet) {
    struct Case {
        int id;
        int bit;  // -1: no bit
    };
    // Both ends of the four ranges are here, and the ids just outside them, such as 12000 and
    // 15000, where a fold that is off by one would touch a neighbour's bit.
    const Case cases[] = {{1, 1},        {1023, 1023}, {1024, -1},    {5000, -1},    {5001, 1024}, {6023, 2046},
                          {6024, -1},    {12000, -1},  {12001, 2047}, {14048, 4094}, {15000, -1},  {15001, 4095},
                          {19096, 8190}, {19097, -1},  {0, -1},       {-1, -1},      {INT_MAX, -1}};
    auto setBits = [](const CPlayerData& d) {
        std::vector<int> bits;
        // The scan starts below 0 and runs past the end, so an index outside the set that reads as
        // set would appear in the list too.
        for (int slot = -2; slot <= CPlayerData::kMagicSlots + 2; ++slot)
            if (d.IsMagicSlotBit(slot)) bits.push_back(slot);
        return bits;
    };
    for (const Case& c : cases) {
        CPlayerData d;
        d.MarkSeenId(c.id);
        EXPECT_EQ(setBits(d), c.bit < 0 ? std::vector<int>{} : std::vector<int>{c.bit}) << c.id;
        CPlayerData full;
        // ForgetSkill is tried on a full set, where a wrongly cleared bit is visible; on an empty
        // one it would go unnoticed.
        for (int slot = 0; slot < CPlayerData::kMagicSlots; ++slot) full.SetMagicSlotBit(slot, true);
        full.ForgetSkill(c.id);
        const std::vector<int> left = setBits(full);
        // The count and the check below together prove that exactly the expected bit went: 8190
        // bits remain for a folded id, 8191 for the others.
        EXPECT_EQ(left.size(), size_t(CPlayerData::kMagicSlots - (c.bit < 0 ? 0 : 1))) << c.id;
        if (c.bit >= 0) {
            EXPECT_FALSE(full.IsMagicSlotBit(c.bit)) << c.id;
        }
        full.ClearLearnedSkills();
        EXPECT_TRUE(setBits(full).empty());
    }
}

// ClearAchievement clears one entry's done bit and both its bytes; the neighbours and entries
// outside 0..6399 are untouched; ClearAchievements clears everything.
TEST(CharPlayerData, ClearingAchievements) {
    CPlayerData d;
    // 7 and 8 lie on both sides of a byte boundary in the flag set, so clearing 7 must leave the
    // next byte alone; 0 shares its byte with 7.
    for (int n : {0, 7, 8, 6399}) {
        d.SetFlag(n, true);
        // The remainder keeps the value in a byte and never 0: entry 6399 gets 199 + 1 = 200. A 0
        // could not be told from a cleared entry.
        d.SetAchievementProgress(n, uint8_t(n % 200 + 1));
        d.SetAchievementNewMark(n, 1);
    }
    d.ClearAchievement(7);
    // Ids just outside the set must be ignored; the loop below shows that the first and last
    // entries were not hit in their place.
    d.ClearAchievement(6400);
    d.ClearAchievement(-1);
    EXPECT_FALSE(d.TestFlag(7));
    EXPECT_EQ(d.GetAchievementProgress(7), 0);
    EXPECT_EQ(d.GetAchievementNewMark(7), 0);
    for (int n : {0, 8, 6399}) {
        EXPECT_TRUE(d.TestFlag(n)) << n;
        EXPECT_EQ(d.GetAchievementProgress(n), n % 200 + 1) << n;
        EXPECT_EQ(d.GetAchievementNewMark(n), 1) << n;
    }
    d.ClearAchievements();
    for (int n : {0, 8, 6399}) {
        EXPECT_FALSE(d.TestFlag(n));
        EXPECT_EQ(d.GetAchievementProgress(n), 0);
        EXPECT_EQ(d.GetAchievementNewMark(n), 0);
    }
}

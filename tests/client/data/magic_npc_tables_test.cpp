// Magic and Npc through the master loader: the derived fields, the magic group table, the
// lookups over all magic records, the post-load check and the Npc records that pets replace.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/pet_tables.h"
#include "tests/client/data/empty_side_files.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// Writes a small set of tables into a temporary directory. The Magic records stay in a string
// until Load, so a test can append its own record before anything is read.
class MagicNpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateStringArena();
        WriteEmptySideFiles(dir_.path());
        WriteFile(dir_ / "sys.xml",
                  R"(<root><string sheet="sheet.xml"/><magic load="magic.xml"/><npc load="npc.xml"/>)"
                  R"(<pet load="pet.xml"/></root>)");
        // A sheet id is a base for the table plus the record id: 1180000001 names Magic 1,
        // 1200000002 names Npc 2 and 1210001234 names Pet 1234. For Magic, text1 becomes the name
        // and text2 the description.
        WriteFile(dir_ / "sheet.xml",
                  R"(<root><sheetstring id="1180000001" text1="Fireball" text2="Burns"/>)"
                  R"(<sheetstring id="1200000002" text1="Wolf"/><sheetstring id="1210001234" text1="Kitten"/></root>)");
        // Each record sets up one rule: 1 to 4 and 15 the derived fields, 10 to 14 the group
        // table, 25000 and 25001 the two sides of the highest id, and -3 an id below the range.
        magic_ =
            R"(<magic id="1" damage="100" damage_range="20" damage_coefficient="250" effect="77" skill3="9"/>)"
            R"(<magic id="2" damage="100" damage_coefficient="0" magic_effect="26" effect="77"/>)"
            R"(<magic id="3" damage_coefficient="9" magic_effect="5"/>)"
            R"(<magic id="4" damage_coefficient="501" magic_status="2055" magic_effect="14"/>)"
            R"(<magic id="10" group="7" magic_level="1"/><magic id="12" group="7" magic_level="3"/>)"
            R"(<magic id="13" group="7" magic_level="9"/><magic id="14" group="8" magic_level="0"/>)"
            R"(<magic id="15" magic_status="4294967298" magic_effect="1"/>)"
            R"(<magic id="25000" effect="5" magic_effect="268435455"/><magic id="25001" skill1="4"/><magic id="-3"/>)";
        // This text uses ordinary literals because it needs escaped bytes: the three at the end of
        // sound_dead are one UTF-8 character.
        WriteFile(dir_ / "npc.xml",
                  "<root><npc id=\"2\" attack=\"50\" attack_range=\"10\" magic_assis1=\"0\" magic_assis2=\"12\" "
                  "magic_heal1=\"3\" magic_combat1=\"3\" magic_combat2=\"0\" magic_combat3=\"4\" magic_combat4=\"5\" "
                  "fear=\"5\" sound_normal=\"abcdefghijkl\" sound_dead=\"abcdefg\xe9\xbe\x8d\" voice6=\"v6\" drop_id=\"8\"/>"
                  "<npc id=\"3\"/><npc id=\"1234\" level=\"40\" HP=\"900\" drop_id=\"5\" magic_combat1=\"1\"/>"
                  "<npc id=\"35001\"/></root>");
        // The numbers 11 to 18 run in the order in which the mirror test lists the fields, and
        // pic2 is left out on purpose of the pic, pic3 pair.
        WriteFile(dir_ / "pet.xml",
                  R"(<root><pet id="1234" pic="5" pic3="7" kind="3" move_speed="11" attack_speed="12" attack_distance="13" )"
                  R"(critical="14" break="15" shoot="16" shoot_height="17" shadow="18" HP="99" sound_attack="meow"/></root>)");
    }
    void TearDown() override {
        FreeXmlDefine();
        FreeStringTables();
    }
    // Strings load first because the records take their names from them, and a failure there stops
    // before the tables are touched.
    bool Load() {
        WriteFile(dir_ / "magic.xml", "<root>" + magic_ + "</root>");
        return LoadStringTables("sys.xml", 2) && LoadXmlDefine("sys.xml");
    }
    TempDir dir_;
    // Declared after dir_, so it is destroyed first and the working directory is left before the
    // temporary directory goes away.
    ScopedChdir cd_{dir_.path()};
    std::string magic_;
};

// The loader turns damage and damage_range into a low and a high value: 100 and 20 become 80 and
// 120. The coefficient is held within 10 to 500. Marking a record adds 0x10000 to its status, so
// 2055, which is 0x807, becomes 0x10807. For record 15 the status is 2^32 + 2, which a 32-bit
// comparison would see as 2.
TEST_F(MagicNpcTest, MagicDerivedFields) {
    ASSERT_TRUE(Load());
    struct Case {
        int id;
        int damage, damageRange, coefficient;
        int64_t status;
    } cases[] = {
        {1, 80, 120, 250, 0},         // damage pair; coefficient in range kept
        {2, 100, 100, 10, 0x10000},   // no range; 0 -> 10; (0, 26) marked
        {3, 0, 0, 10, 0},             // 9 -> 10; (0, 5) not marked
        {4, 0, 0, 500, 0x10807},      // 501 -> 500; (2055, 14) marked
        {10, 0, 0, 10, 0},            // coefficient absent -> 10
        {15, 0, 0, 10, 4294967298},   // the pair compares the whole 64-bit status
    };
    for (const Case& c : cases) {
        const MagicDefine* m = datas::GetMagicData(c.id);
        ASSERT_NE(m, nullptr) << c.id;
        EXPECT_EQ(m->damage, c.damage) << c.id;
        EXPECT_EQ(m->damage_range, c.damageRange) << c.id;
        EXPECT_EQ(m->damage_coefficient, c.coefficient) << c.id;
        EXPECT_EQ(m->magic_status, c.status) << c.id;
    }
    EXPECT_STREQ(datas::GetMagicData(1)->name, "Fireball");
    EXPECT_STREQ(datas::GetMagicData(1)->description, "Burns");
    EXPECT_NE(datas::GetMagicData(25000), nullptr);
    EXPECT_EQ(datas::GetMagicData(25001), nullptr);
    // The ten are 1, 2, 3, 4, 10, 12, 13, 14, 15 and 25000.
    EXPECT_EQ(kMagicTable.store->Count(), 10u);  // 25001 and -3 skipped
}

// A lookup that finds nothing gives 0, whether the level is empty (2), out of range (0 and 6) or
// the group is unknown (9).
TEST_F(MagicNpcTest, MagicGroupsAndLookups) {
    ASSERT_TRUE(Load());
    EXPECT_EQ(datas::GetMagicByGroupLevel(7, 1), 10);
    EXPECT_EQ(datas::GetMagicByGroupLevel(7, 2), 0);
    EXPECT_EQ(datas::GetMagicByGroupLevel(7, 3), 12);
    EXPECT_EQ(datas::GetMagicByGroupLevel(7, 0), 0);
    EXPECT_EQ(datas::GetMagicByGroupLevel(7, 6), 0);
    EXPECT_EQ(datas::GetMagicByGroupLevel(9, 1), 0);
    // Levels 9 and 0 have no place: the records stay, the group table is left alone.
    EXPECT_NE(datas::GetMagicData(13), nullptr);
    EXPECT_NE(datas::GetMagicData(14), nullptr);
    // Group 8 has only record 14 at level 0, which has no place, so the group is not created and 7
    // is the only one.
    EXPECT_EQ(datas::GetMagicGroupCount(), 1u);
    // Records 1 and 2 both carry effect 77 and the lower id is returned.
    EXPECT_EQ(datas::FindMagicByEffect(77), 1);
    // Record 25000 matches through effect; record 3 has the 5 in magic_effect, which this lookup
    // does not read.
    EXPECT_EQ(datas::FindMagicByEffect(5), 25000);
    EXPECT_EQ(datas::FindMagicByEffect(6), 0);
    EXPECT_TRUE(datas::IsSkillUsedByMagic(9));
    EXPECT_FALSE(datas::IsSkillUsedByMagic(4));  // only in the skipped record 25001
    EXPECT_TRUE(CheckLoadedTables());
}

TEST_F(MagicNpcTest, AnEffectJustBelowTheLimitLoads) {
    magic_ += R"(<magic id="20" magic_effect="268435455"/>)";
    ASSERT_TRUE(Load());
    // 268435455 is 2^28 - 1, the largest value that the check lets through.
    EXPECT_EQ(datas::GetMagicData(20)->magic_effect, 0x0FFFFFFFu);
    EXPECT_EQ(LastLoadTrace().back().result, StepResult::Ok);
}

// The limit itself, 2^28, is refused. The record loads normally and only the post step turns the
// whole load into a failure, which is why that step is the last one in the trace.
TEST_F(MagicNpcTest, CheckLoadedTablesFailsTheLoadAtTheEffectLimit) {
    magic_ += R"(<magic id="20" magic_effect="268435456"/>)";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("LoadXmlDefine: step post CheckLoadedTables failed: Magic 20 magic_effect 268435456\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(LastLoadTrace().back().work, "CheckLoadedTables");
    EXPECT_EQ(LastLoadTrace().back().result, StepResult::Failed);
}

// Attack 50 with range 10 becomes 40 and 60. The counts tell how many slots are not 0, while the
// slots keep their positions: magic_combat holds 3, 0, 4, 5 with a count of 3, so a loop that
// stopped at the count would miss the 5. Any fear value such as 5 is reduced to 1, and sound names
// are cut to 8 bytes without splitting a character.
TEST_F(MagicNpcTest, NpcDerivedFieldsAndTexts) {
    ASSERT_TRUE(Load());
    const NpcDefine* n = datas::GetNpcData(2);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->name, "Wolf");
    EXPECT_EQ(n->attack, 40);
    EXPECT_EQ(n->attack_range, 60);
    EXPECT_EQ(n->assist_count, 1);
    EXPECT_EQ(n->magic_assis[1], 12);
    EXPECT_EQ(n->heal_count, 1);
    EXPECT_EQ(n->combat_count, 3);
    EXPECT_EQ(n->magic_combat[1], 0);  // not packed
    EXPECT_EQ(n->magic_combat[3], 5);
    EXPECT_EQ(n->fear, 1);
    EXPECT_STREQ(n->sound_normal, "abcdefgh");
    EXPECT_STREQ(n->sound_dead, "abcdefg");  // the two-byte character would end at byte 9
    EXPECT_STREQ(n->sound_attack, "");
    EXPECT_STREQ(n->voice[5], "v6");
    EXPECT_EQ(n->drop_id, 8);
    const NpcDefine* plain = datas::GetNpcData(3);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->fear, 0);
    EXPECT_EQ(plain->combat_count, 0);
    EXPECT_EQ(datas::GetNpcData(35001), nullptr);
    EXPECT_EQ(datas::GetObjectSequenceCount(), 0u);
}

// Npc 1234 exists in npc.xml with a level, HP, a drop and a combat magic of its own. The pet with
// the same id takes its place as a whole record, so none of those values survive.
TEST_F(MagicNpcTest, PetReplacesTheNpcRecordWithItsMirror) {
    ASSERT_TRUE(Load());
    const NpcDefine* n = datas::GetNpcData(1234);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->pic, 5u);
    EXPECT_STREQ(n->name, "Kitten");
    EXPECT_EQ(n->kind, 3u);
    const int32_t copied[] = {n->move_speed, n->attack_speed, n->attack_distance, n->critical,
                              n->break_,     n->shoot,        n->shoot_height,    n->shadow};
    // A field copied from the wrong attribute shows up, since each of the eight has its own
    // number.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(copied[i], 11 + i);
    EXPECT_STREQ(n->sound_attack, "meow");
    EXPECT_STREQ(n->sound_normal, "");
    EXPECT_STREQ(n->voice[0], "");
    // What the mirror does not set is 0, whatever the Npc table held.
    EXPECT_EQ(n->level, 0);
    // The 99 of the pet stays in the Pet record and is not mirrored.
    EXPECT_EQ(n->HP, 0);
    EXPECT_EQ(n->drop_id, 0);
    EXPECT_EQ(n->combat_count, 0);
    EXPECT_EQ(n->magic_combat[0], 0);
    const PetDefine* p = datas::GetPetData(1234);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 1234);
    // pic and pic3 are given without pic2, and the count is 1: the picture behind the gap is not
    // counted.
    EXPECT_EQ(p->pic_count, 1);
    EXPECT_EQ(p->HP, 99);
    std::string out;
    const long long key[] = {1234};
    ASSERT_TRUE(DescribeTableRecord("npc", key, out));
    EXPECT_NE(out.find("\nassist_count = 0\nheal_count = 0\ncombat_count = 0\n"), std::string::npos) << out;
}

}  // namespace

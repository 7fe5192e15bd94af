// Pet tables through the master loader: Pet, petattrib, Petaspect with its kind index, Petskill and
// Petstar, and the level a value reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/pet_tables.h"
#include "tests/client/data/empty_side_files.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(PetTables, PetskillPetstarAndLevels) {
    // Both locals matter for the whole test: the loader is given the bare name "sys.xml", which
    // resolves against the working directory set by cd. They are destroyed in reverse order, so cd
    // goes before dir.
    TempDir dir;
    ScopedChdir cd(dir.path());
    CreateStringArena();
    WriteEmptySideFiles(dir.path());
    WriteFile(dir / "sys.xml", R"(<root><string sheet="sheet.xml"/><petskill load="skill.xml"/><petstar load="star.xml"/></root>)");
    // The sheet id is 1230000000 plus the record id, so 1230000512 supplies the name of petskill
    // 512.
    WriteFile(dir / "sheet.xml", R"(<root><sheetstring id="1230000512" text1="Fire breath"/></root>)");
    // The magic_lv attributes count from 1 and the array from 0: magic_lv1 lands in magic_lv[0]
    // and magic_lv26 in magic_lv[25]. Record 513 sits one past the highest accepted id, so its
    // lookup gives null.
    WriteFile(dir / "skill.xml", R"(<root><petskill id="512" magic_type="3" magic_lv1="11" magic_lv26="126"/><petskill id="513"/></root>)");
    // Thresholds 10, 20, ... 800 for HP (record i holds 10 i); dodge only in record 1, so a dodge
    // value at or above it falls through every band and reaches 80.
    std::string stars = "<root>";
    for (int i = 1; i <= 80; ++i)
        stars += "<petstar id=\"" + std::to_string(i) + "\" HP=\"" + std::to_string(10 * i) + "\"" +
                 (i == 1 ? " dodge=\"5\"" : "") + "/>";
    // Ids 99 and 100 straddle the table's upper limit. Neither sets HP or dodge, and the level
    // cases below still stop at 80.
    WriteFile(dir / "star.xml", stars + "<petstar id=\"99\"/><petstar id=\"100\"/></root>");
    // Strings are loaded first and freed last, because records carry sheet text such as s->name.
    ASSERT_TRUE(LoadStringTables("sys.xml", 2));
    ASSERT_TRUE(LoadXmlDefine("sys.xml"));
    const PetskillDefine* s = datas::GetPetskillData(512);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(datas::GetPetskillData(513), nullptr);
    EXPECT_STREQ(s->name, "Fire breath");
    EXPECT_EQ(s->magic_type, 3);
    EXPECT_EQ(s->magic_lv[0], 11);
    EXPECT_EQ(s->magic_lv[25], 126);
    EXPECT_NE(datas::GetPetstarData(99), nullptr);
    EXPECT_EQ(datas::GetPetstarData(100), nullptr);
    EXPECT_EQ(datas::GetPetstarData(80)->id, 80);
    struct Case {
        int value;
        uint32_t column;
        // A level is the number of the last band reached: 19 in column 0 passes 10 but not 20,
        // giving 1, and 5000 stays at 80. Column 7 is dodge, where 4 fails the first threshold of
        // 5 and gives 0. Column 8 gives 0 even for 15.
        int level;
    } cases[] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 1}, {19, 0, 1}, {20, 0, 2}, {799, 0, 79},
                 {800, 0, 80}, {5000, 0, 80}, {15, 8, 0}, {5, 7, 80}, {4, 7, 0}};
    for (const Case& c : cases) EXPECT_EQ(datas::GetLevelFromValue(c.value, c.column), c.level) << c.value << " " << c.column;
    FreeXmlDefine();
    FreeStringTables();
}

TEST(PetTables, PetPetattribPetaspectAndKindIndex) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    CreateStringArena();
    WriteEmptySideFiles(dir.path());
    WriteFile(dir / "sys.xml", R"(<root><string sheet="sheet.xml"/><pet load="pet.xml"/><petattrib load="attrib.xml"/>)"
                               R"(<petaspect load="aspect.xml"/></root>)");
    // Sheet texts are shifted by one against the record's fields: text1 becomes name, and text4
    // ("c") becomes text3.
    WriteFile(dir / "sheet.xml", R"(<root><sheetstring id="1220000002" text1="Mood" text2="a" text3="b" text4="c"/></root>)");
    // pic_count measures the unbroken run from pic onward. Pet 1 has pic and pic3 but no pic2, so
    // it counts 1; pet 3 lacks pic itself and counts 0.
    WriteFile(dir / "pet.xml", R"(<root><pet id="1" pic="5" pic3="7"/><pet id="2" pic="1" pic2="2" pic3="3"/>)"
                               R"(<pet id="3" pic2="2"/><pet id="35001" pic="1"/></root>)");
    // Records are keyed by kind and level, not by id. Kinds 24 and -1 and level 181 fall outside
    // the accepted ranges, and a record without an id is dropped. Both records for key (0, 0)
    // share one slot, so two stay stored: (23, 180) and (0, 0).
    WriteFile(dir / "attrib.xml",
              R"(<root><petattrib id="1" kind="23" level="180" attack="30" attack_range="5" HP="7"/>)"
              R"(<petattrib id="2" kind="24" level="0"/><petattrib id="3" kind="0" level="181"/>)"
              R"(<petattrib id="4" kind="-1" level="0"/><petattrib kind="1" level="1"/>)"
              R"(<petattrib id="9" kind="0" level="0" HP="1"/><petattrib id="9" kind="0" level="0" HP="2"/></root>)");
    // Group 3 in id order; negative groups and groups of 32 and above are left out.
    WriteFile(dir / "aspect.xml", R"(<root><petaspect id="7" group="3" aspect1="-1"/><petaspect id="2" group="3"/>)"
                                  R"(<petaspect id="4" group="-1"/><petaspect id="5" group="32"/>)"
                                  R"(<petaspect id="6" group="31"/><petaspect id="513" group="3"/></root>)");
    ASSERT_TRUE(LoadStringTables("sys.xml", 2));
    ASSERT_TRUE(LoadXmlDefine("sys.xml"));
    EXPECT_EQ(datas::GetPetData(1)->pic_count, 1);
    EXPECT_EQ(datas::GetPetData(2)->pic_count, 3);
    EXPECT_EQ(datas::GetPetData(3)->pic_count, 0);
    EXPECT_EQ(datas::GetPetData(35001), nullptr);
    const PetattribDefine* a = datas::GetPetattribData(23, 180);
    ASSERT_NE(a, nullptr);
    // Loading turns attack 30 with attack_range 5 into the two ends of a span: 30 - 5 = 25 in
    // attack and 30 + 5 = 35 in attack_range.
    EXPECT_EQ(a->attack, 25);
    EXPECT_EQ(a->attack_range, 35);
    EXPECT_EQ(a->HP, 7);
    EXPECT_EQ(datas::GetPetattribData(24, 0), nullptr);
    EXPECT_EQ(datas::GetPetattribData(0, 181), nullptr);
    EXPECT_EQ(datas::GetPetattribData(-1, 0), nullptr);
    EXPECT_EQ(datas::GetPetattribData(1, 1), nullptr);  // no id
    EXPECT_EQ(datas::GetPetattribData(0, 0)->HP, 2);   // the later record replaced the first
    EXPECT_EQ(kPetattribTable.store->Count(), 2u);
    std::string out;
    const long long keys[] = {23, 180};
    ASSERT_TRUE(DescribeTableRecord("petattrib", keys, out));
    // rfind with position 0 can match nowhere but at the start, so this checks the opening lines
    // of the text and ignores the fields after them.
    EXPECT_EQ(out.rfind("kind = 23\nlevel = 180\nHP = 7\nMP = 0\nattack = 25\nattack_range = 35\n", 0), 0u) << out;
    // The table needs both kind and level, so a single key is refused.
    const long long oneKey[] = {23};
    EXPECT_FALSE(DescribeTableRecord("petattrib", oneKey, out));
    const PetaspectDefine* asp = datas::GetPetaspectData(2);
    ASSERT_NE(asp, nullptr);
    EXPECT_STREQ(asp->name, "Mood");
    EXPECT_STREQ(asp->text3, "c");
    EXPECT_EQ(datas::GetPetaspectData(513), nullptr);
    // The count is 2 although three records name group 3, because id 513 was rejected and must not
    // reach the index. The file lists 7 before 2, and the index puts 2 first.
    ASSERT_EQ(datas::GetPetaspectKindCount(3), 2);
    EXPECT_EQ(datas::GetPetaspectKindIds(3)[0], 2);
    EXPECT_EQ(datas::GetPetaspectKindIds(3)[1], 7);
    EXPECT_EQ(datas::GetPetaspectKindCount(31), 1);
    EXPECT_EQ(datas::GetPetaspectKindCount(32), 0);
    EXPECT_EQ(datas::GetPetaspectKindCount(-1), 0);
    EXPECT_EQ(datas::GetPetaspectKindIds(32), nullptr);
    FreeXmlDefine();
    // The kind index has to be emptied along with the table, or it would go on listing ids whose
    // records are gone.
    EXPECT_EQ(datas::GetPetaspectKindCount(3), 0);
    FreeStringTables();
}

}  // namespace

// Skill, Make and Mat through the master loader, and the two skill lookups over them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/skill_tables.h"
#include "tests/client/data/empty_side_files.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs one record set from XML text to the lookups. The folder's files are named relatively, so
// the working directory has to be the temporary folder before either load call, and the strings
// are loaded ahead of the tables that take their names from them.
TEST(SkillTables, SkillMakeMatFieldsAndLookups) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    CreateStringArena();
    WriteEmptySideFiles(dir.path());
    WriteFile(dir / "sys.xml",
              R"(<root><string sheet="sheet.xml"/><skill load="skill.xml"/><make load="make.xml"/><mat load="mat.xml"/></root>)");
    // The row number is a per-table base plus the record id: skill 36 reads row 1280000036 and mat
    // 4 reads row 1190000004.
    WriteFile(dir / "sheet.xml", R"(<root><sheetstring id="1280000036" text1="Smithing skill" text2="Makes things"/>)"
                                 R"(<sheetstring id="1190000004" text1="Iron vein"/></root>)");
    // The flag fast="1" selects the grow entry declared with value 2, so grow becomes 2. Skill 37
    // has only an id and no sheet row, and its lookup must give null.
    WriteFile(dir / "skill.xml",
              R"(<root><grow __name__="fast" __value__="2"/><skill id="36" icon="7" fast="1" exclusive1="3" exclusive2="5" pt1="1" pt20="20"/><skill id="37"/></root>)");
    // mat_count is 2 because the zero in mat2 is passed over without ending the count at mat1.
    WriteFile(dir / "make.xml",
              R"(<root><make id="4096" item="9" mat1="5" num1="2" mat2="0" num2="3" mat3="7" num3="1" skill5="36" level5="4" extramake="1"/><make id="4097" skill1="2"/></root>)");
    // prob16 lies above 2147483647, so it survives only an unsigned read.
    WriteFile(dir / "mat.xml", R"(<root><mat id="4" skill="36" break="2" mat01="100" mat16="116" prob01="30" prob16="4000000000" probnone="9"/></root>)");
    ASSERT_TRUE(LoadStringTables("sys.xml", 2));
    ASSERT_TRUE(LoadXmlDefine("sys.xml"));
    const SkillDefine* s = datas::GetSkillData(36);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(datas::GetSkillData(37), nullptr);
    EXPECT_STREQ(s->name, "Smithing skill");  // 14 bytes within 16
    EXPECT_STREQ(s->description, "Makes things");
    EXPECT_EQ(s->grow, 2u);
    EXPECT_EQ(s->pt[0], 1);
    EXPECT_EQ(s->pt[19], 20);
    const MakeDefine* m = datas::GetMakeData(4096);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mat_count, 2);
    EXPECT_EQ(m->skill[4], 36);
    EXPECT_EQ(m->level[4], 4);
    EXPECT_EQ(m->extramake, 1);
    const MatDefine* mat = datas::GetMatData(4);
    ASSERT_NE(mat, nullptr);
    EXPECT_STREQ(mat->name, "Iron vein");
    EXPECT_EQ(mat->break_, 2);
    EXPECT_EQ(mat->mat[0], 100);
    EXPECT_EQ(mat->mat[15], 116);
    EXPECT_EQ(mat->prob[15], 4000000000u);
    EXPECT_EQ(mat->probnone, 9u);
    EXPECT_TRUE(datas::IsSkillUsedByMake(36));
    // Make 4097 names skill 2 in skill1, yet the answer for 2 is no.
    EXPECT_FALSE(datas::IsSkillUsedByMake(2));
    EXPECT_TRUE(datas::IsSkillExclusive(36, 5));
    EXPECT_FALSE(datas::IsSkillExclusive(36, 4));
    EXPECT_FALSE(datas::IsSkillExclusive(35, 0));
    std::string out;
    const long long key[] = {4096};
    ASSERT_TRUE(DescribeTableRecord("make", key, out));
    // The dump prints zero fields too, and closes with the derived count, whose line is 14
    // characters long.
    EXPECT_NE(out.find("\nmat1 = 5\nmat2 = 0\n"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 14), "mat_count = 2\n");
    FreeXmlDefine();
    FreeStringTables();
}

}  // namespace

// Petskill and Petstar through the master loader, and the level a value reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/pet_tables.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(PetTables, PetskillPetstarAndLevels) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    CreateStringArena();
    std::filesystem::create_directories(dir / "setting");
    WriteFile(dir / "setting/fuse.xml", "<root/>");
    WriteFile(dir / "sys.xml", R"(<root><string sheet="sheet.xml"/><petskill load="skill.xml"/><petstar load="star.xml"/></root>)");
    WriteFile(dir / "sheet.xml", R"(<root><sheetstring id="1230000512" text1="Fire breath"/></root>)");
    WriteFile(dir / "skill.xml", R"(<root><petskill id="512" magic_type="3" magic_lv1="11" magic_lv26="126"/><petskill id="513"/></root>)");
    // Thresholds 10, 20, ... 800 for HP (record i holds 10 i); dodge only in record 1, so a dodge
    // value at or above it falls through every band and reaches 80.
    std::string stars = "<root>";
    for (int i = 1; i <= 80; ++i)
        stars += "<petstar id=\"" + std::to_string(i) + "\" HP=\"" + std::to_string(10 * i) + "\"" +
                 (i == 1 ? " dodge=\"5\"" : "") + "/>";
    WriteFile(dir / "star.xml", stars + "<petstar id=\"99\"/><petstar id=\"100\"/></root>");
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
        int level;
    } cases[] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 1}, {19, 0, 1}, {20, 0, 2}, {799, 0, 79},
                 {800, 0, 80}, {5000, 0, 80}, {15, 8, 0}, {5, 7, 80}, {4, 7, 0}};
    for (const Case& c : cases) EXPECT_EQ(datas::GetLevelFromValue(c.value, c.column), c.level) << c.value << " " << c.column;
    FreeXmlDefine();
    FreeStringTables();
}

}  // namespace

// Character definitions and the world tables through the master loader: the chardef stores and
// their lookups, Class, Clothesrule, Doll, Furniture, Crops, CatchPet, JumpMap and JumpMapClass,
// and the class and furniture lookups.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/chardef.h"
#include "client/data/tables/world_tables.h"
#include "tests/client/data/empty_side_files.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// The tables are written in SetUp, while the chardef text comes with the call to Load, so a test
// can shape that file or leave it out.
class WorldTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateStringArena();
        WriteEmptySideFiles(dir_.path());
        WriteFile(dir_ / "sys.xml",
                  R"(<root><string sheet="sheet.xml"/><class load="class.xml"/><clothesrule load="clothes.xml"/>)"
                  R"(<doll load="doll.xml"/><furniture load="furniture.xml"/><crops load="crops.xml"/>)"
                  R"(<catch load="catch.xml"/><jumpmap load="jump.xml"/><jumpmapclass load="jumpclass.xml"/>)"
                  R"(<skill load="skill.xml"/><item load="item.xml"/></root>)");
        // A sheet id is a base for the table plus the record id, for example 1080000000 + 5 for
        // crop 5; text1, text2 and text3 go to separate fields of the record.
        WriteFile(dir_ / "sheet.xml",
                  R"(<root><sheetstring id="1060000000" text1="Novice" text2="Beginner" text3="Everyone"/>)"
                  R"(<sheetstring id="1060000002" text1="Smith" text2="Maker"/>)"
                  R"(<sheetstring id="1080000005" text1="Wheat" text2="Grows"/>)"
                  R"(<sheetstring id="1160000009" text1="Town" text2="Gate"/><sheetstring id="1170000050" text1="Fields"/></root>)");
        WriteFile(dir_ / "class.xml", R"(<root><class id="0"/><class id="2"/><class id="21"/></root>)");
        WriteFile(dir_ / "clothes.xml", R"(<root><clothesrule id="22" power="3"/><clothesrule id="23" power="4"/></root>)");
        WriteFile(dir_ / "doll.xml", R"(<root><flag __name__="hide" __value__="2"/><doll id="12000" hide="1" ride="7" cltntype="3"/></root>)");
        WriteFile(dir_ / "furniture.xml",
                  R"(<root><furniture id="3000" score="9" param1="abcdefghijklmnopqrstuvwxyz"/><furniture id="3001"/></root>)");
        WriteFile(dir_ / "crops.xml", R"(<root><crops id="5" growtime="60"/><crops id="3000"/></root>)");
        WriteFile(dir_ / "catch.xml", R"(<root><catch id="4999" pet_id="8"/><catch id="5000"/></root>)");
        WriteFile(dir_ / "jump.xml", R"(<root><jumpmap id="9" stageid="3" class5="50"/><jumpmap id="4"/></root>)");
        WriteFile(dir_ / "jumpclass.xml", R"(<root><jumpmapclass id="50"/></root>)");
        // pt values: skill 1 favours class 2, skill 2 ties classes 3 and 4.
        WriteFile(dir_ / "skill.xml", R"(<root><skill id="1" pt2="5"/><skill id="2" pt3="9" pt4="9"/></root>)");
        // Item 100 points at a furniture record, 101 at a number that has none, and 102 at
        // nothing.
        WriteFile(dir_ / "item.xml", R"(<root><item id="100" param1="3000"/><item id="101" param1="17"/><item id="102"/></root>)");
    }
    void TearDown() override {
        FreeXmlDefine();
        FreeStringTables();
    }
    // An empty argument writes no chardef.xml, which is the missing-file case; a file with an
    // empty root element is a different one. Strings load first because the tables take names from
    // them.
    bool Load(const std::string& chardef) {
        if (!chardef.empty()) WriteFile(dir_ / "setting/chardef.xml", chardef);
        return LoadStringTables("sys.xml", 2) && LoadXmlDefine("sys.xml");
    }
    TempDir dir_;
    ScopedChdir cd_{dir_.path()};
};

TEST_F(WorldTablesTest, CharDefStoresAndLookups) {
    std::string xml = R"(<root><boy number="3"/><girl><number>4</number></girl><bhair><number>10</number><number>11</number></bhair>)"
                      R"(<ghair><number>20</number><number>21</number><number>22</number></ghair>)"
                      R"(<hcolor color="255" param1="1" param2="65537" param3="3"/><hcolor/>)"
                      R"(<scolor color="7"/>)"
                      R"(<ride number="100" height="2"/><ride number="101"/><ride number="102"/><ride number="103" type="4"/>)"
                      R"(<right number="5"/><right/><right number="6"/>)"
                      R"(<bubble_group lbubble="1"/><bubble_group number="0" lbubble="2"/>)"
                      R"(<bubble_group number="4" lbubble="3"/><bubble_group number="4" lbubble="9" bbubble="8"/>)"
                      R"(<bubble_data number="2" obdnum="5" tcolor="6"/>)";
    for (int i = 0; i < 70; ++i) xml += "<head number=\"" + std::to_string(1000 + i) + "\"/>";
    ASSERT_TRUE(Load(xml + "</root>"));
    EXPECT_EQ(datas::GetIndexedValue(1, 0), 3);
    // A first argument of 1 picks boy and 0 picks girl; a second argument of 1 adds 50, so girl
    // number 4 gives 54. The hair lookup below follows the same rule: 22 + 50 = 72.
    EXPECT_EQ(datas::GetIndexedValue(0, 1), 54);
    EXPECT_EQ(datas::GetHairCount(1), 2);
    EXPECT_EQ(datas::GetHairCount(0), 3);
    EXPECT_EQ(datas::GetHairNumber(0, 1, 2), 72);
    EXPECT_EQ(datas::GetHairNumber(0, 0, 3), 0);  // outside the count
    ASSERT_EQ(datas::GetHairColorCount(), 2);
    EXPECT_EQ(datas::GetHairColor(0)->param2, 1);  // the low 16 bits
    EXPECT_EQ(datas::GetHairColor(1)->color, 0);   // an empty element takes a place
    EXPECT_EQ(datas::GetHairColor(2), nullptr);
    EXPECT_EQ(datas::GetSkinColorCount(), 1);
    // Four ride elements make five rows, because a row with number 0 is placed before them. Ride
    // 100 is therefore at index 1, and looking for 0 finds index 0 instead of failing.
    EXPECT_EQ(datas::GetRideCount(), 5);
    EXPECT_EQ(datas::GetRideRow(0)->number, 0);
    EXPECT_EQ(datas::GetRideRow(4)->type, 4);
    EXPECT_EQ(datas::GetRideRow(5), nullptr);
    EXPECT_EQ(datas::FindRideIndex(100), 1);
    EXPECT_EQ(datas::FindRideIndex(0), 0);
    EXPECT_EQ(datas::FindRideIndex(555), -1);
    // Seventy heads were given: the first 64 are kept and the rest dropped, so the last is 1000 +
    // 63.
    EXPECT_EQ(datas::GetSlotLookCount(0), 64);
    EXPECT_EQ(datas::GetSlotLookNumber(0, 63), 1063);
    EXPECT_EQ(datas::GetSlotLookCount(1), 2);  // an element without a number adds nothing
    EXPECT_EQ(datas::GetSlotLookNumber(1, 1), 6);
    EXPECT_EQ(datas::GetSlotLookNumber(7, 0), 0);
    // A bubble group needs a number other than 0: the element without one and the one numbered 0
    // are both dropped. Of the two numbered 4 the later replaces the earlier, so one group
    // remains.
    EXPECT_EQ(datas::GetBubbleGroup(0), nullptr);
    EXPECT_EQ(datas::GetBubbleGroup(-1), nullptr);
    ASSERT_NE(datas::GetBubbleGroup(4), nullptr);
    EXPECT_EQ(datas::GetBubbleGroup(4)->lbubble, 9);
    EXPECT_EQ(datas::GetBubbleGroup(4)->bbubble, 8);
    EXPECT_EQ(CharDefStoreCount("bubble_groups"), 1u);
    EXPECT_EQ(datas::GetBubbleData(2)->tcolor, 6);
    EXPECT_EQ(datas::GetHeightScale(1), 68608);
    EXPECT_EQ(datas::GetHeightScale(3), 0);
}

TEST_F(WorldTablesTest, CharDefListsKeepTheirBounds) {
    std::string xml = "<root>";
    for (int i = 0; i < 65; ++i) xml += "<hcolor color=\"" + std::to_string(i) + "\"/>";
    for (int i = 0; i < 2100; ++i) xml += "<ride number=\"" + std::to_string(i + 1) + "\"/>";
    xml += "<bhair>";
    for (int i = 0; i < 70; ++i) xml += "<number>" + std::to_string(i) + "</number>";
    ASSERT_TRUE(Load(xml + "</bhair></root>"));
    EXPECT_EQ(datas::GetHairColorCount(), 64);
    EXPECT_EQ(datas::GetHairColor(63)->color, 63);
    EXPECT_EQ(datas::GetRideCount(), 2048);
    // Row 0 counts towards the 2048, so 2047 of the 2100 elements fit and element n sits in row n.
    EXPECT_EQ(datas::GetRideRow(2047)->number, 2047);
    EXPECT_EQ(datas::GetHairCount(1), 64);
}

// The file is optional, and the load still succeeds. Even the leading ride row is absent, so a
// search for 0 gives -1 here, where the test with rides gets 0.
TEST_F(WorldTablesTest, MissingCharDefFileLeavesTheStoresEmpty) {
    ASSERT_TRUE(Load(""));
    EXPECT_EQ(datas::GetRideCount(), 0);
    EXPECT_EQ(datas::FindRideIndex(0), -1);
    EXPECT_EQ(datas::GetHairColor(0), nullptr);
}

TEST_F(WorldTablesTest, TablesAndLookups) {
    ASSERT_TRUE(Load("<root/>"));
    // The record for class 0 exists, but the plain getter refuses id 0; callers that need it use
    // the variant that starts from zero.
    EXPECT_EQ(datas::GetClassData(0), nullptr);
    ASSERT_NE(datas::GetClassDataFromZero(0), nullptr);
    EXPECT_STREQ(datas::GetClassDataFromZero(0)->text3, "Everyone");
    EXPECT_EQ(datas::GetClassDataFromZero(21), nullptr);
    // The array is indexed by id. The record for 23 was refused, which is checked through the
    // store's count and not by reading clothes[23].
    ClothesruleDefine* const* clothes = datas::GetClothesruleArray();
    ASSERT_NE(clothes, nullptr);
    ASSERT_NE(clothes[22], nullptr);
    EXPECT_EQ(clothes[22]->power, 3);
    EXPECT_EQ(kClothesruleTable.store->Count(), 1u);
    const DollDefine* doll = datas::GetDollData(12000);
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(doll->flag, 2u);
    EXPECT_EQ(doll->cltntype, 3);
    const FurnitureDefine* f = datas::GetFurnitureData(3000);
    ASSERT_NE(f, nullptr);
    // The 26 letters in the file are cut to 20.
    EXPECT_STREQ(f->param1, "abcdefghijklmnopqrst");
    EXPECT_EQ(datas::GetFurnitureData(3001), nullptr);
    EXPECT_STREQ(datas::GetCropsData(5)->name, "Wheat");
    EXPECT_STREQ(datas::GetCropsData(5)->description, "Grows");
    EXPECT_EQ(datas::GetCropsData(3000), nullptr);
    EXPECT_EQ(datas::GetCatchPetData(4999)->pet_id, 8);
    EXPECT_EQ(datas::GetCatchPetData(5000), nullptr);
    EXPECT_STREQ(datas::GetJumpMapData(9)->name2, "Gate");
    EXPECT_EQ(datas::GetJumpMapData(9)->class_[4], 50);
    // This is the largest id, not the last one read: map 4 follows map 9 in the file.
    EXPECT_EQ(datas::GetJumpMapHighestId(), 9);
    EXPECT_EQ(datas::GetJumpMapClassHighestId(), 50);
    EXPECT_STREQ(datas::GetJumpMapClassData(50)->name, "Fields");

    // The array has nine skill slots, and 0 marks an empty one. With no skills the result is class
    // 0, whose record supplies "Novice".
    const int32_t none[9] = {};
    EXPECT_EQ(datas::GetClassBySkills(none), 0);
    EXPECT_STREQ(datas::GetClassValueBySkills(0, none), "Novice");
    // Skill 1 has pt2 = 5, so class 2 leads; value index 1 then selects that class's text2.
    const int32_t smith[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(datas::GetClassBySkills(smith), 2);
    EXPECT_STREQ(datas::GetClassValueBySkills(1, smith), "Maker");
    // Skill 2 gives classes 3 and 4 nine points each, and the lower class wins the tie.
    const int32_t tie[9] = {2, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(datas::GetClassBySkills(tie), 3);
    // A skill without a record adds nothing and does not end the count: skill 1 in the ninth slot
    // still yields class 2.
    const int32_t unknown[9] = {30, 0, 0, 0, 0, 0, 0, 0, 1};  // skill 30 has no record
    EXPECT_EQ(datas::GetClassBySkills(unknown), 2);
    EXPECT_STREQ(datas::GetClassValue(0, 3), "");  // no record for class 3
    EXPECT_STREQ(datas::GetClassValue(0, 99), "");

    // The lookups take a pointer to the item id. The result is 0 unless the item's param1 names a
    // furniture record, so the number 17, an absent param1, an unknown item and a null pointer all
    // end alike.
    const int32_t furnitureItem = 100, otherItem = 101, plainItem = 102, missingItem = 555;
    EXPECT_EQ(datas::GetItemFurnitureId(&furnitureItem), 3000);
    EXPECT_EQ(datas::GetItemFurniture(&furnitureItem), datas::GetFurnitureData(3000));
    EXPECT_EQ(datas::GetItemFurnitureId(&otherItem), 0);
    EXPECT_EQ(datas::GetItemFurnitureId(&plainItem), 0);
    EXPECT_EQ(datas::GetItemFurnitureId(&missingItem), 0);
    EXPECT_EQ(datas::GetItemFurnitureId(nullptr), 0);
    EXPECT_EQ(datas::GetItemFurniture(&otherItem), nullptr);
}

}  // namespace

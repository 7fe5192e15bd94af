// The item family: Item, investitem, fuse lists, Adv, CustomAdv, Itemset, Jeweleffect through
// the master loader, the item-kind rules (swept against a Python model of their tables), the
// stack limits and the item lookups.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/data/tables/fuse_file.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// Writes a small data set into a temporary folder, loads it through the real string and table
// loaders, and checks the records through their getters, the text dump and the name formatter.
// SetUp writes the files without loading them, so a test can change the folder before it calls
// LoadAll, and TearDown empties the process-wide tables again. The plain tests further down need
// no data set: they call the lookup and item-kind functions directly, and the last one compares
// the kind rules with a model run in Python.
class ItemLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateStringArena();
        std::filesystem::create_directories(dir_ / "setting");
        // The define file maps each table to the file it is read from. The names are relative, and
        // resolve because cd_ has already made the temporary folder the working directory.
        WriteFile(dir_ / "sys.xml",
                  R"(<root><string sheet="sheet.xml"><load>msg.xml</load></string><item load="item.xml"/>)"
                  R"(<adv load="adv.xml"/><itemset load="set.xml"/><jeweleffect load="jewel.xml"/>)"
                  R"(<investitem load="invest.xml"/><customadv load="custom.xml"/></root>)");
        WriteFile(dir_ / "msg.xml", R"(<root><string id="520" text="Attack"/></root>)");
        // The item texts are found by 1140000000 plus the item id: 1140000002 belongs to item 2,
        // with text1 as its prefix, text2 as its name and text3 as its description.
        WriteFile(dir_ / "sheet.xml",
                  R"(<root><sheetstring id="1140000001" text2="Gold"/><sheetstring id="1140000002" text1="Fine " text2="Sword" text3="A blade"/>)"
                  R"(<sheetstring id="1140000003" text2="Pass"/></root>)");
        // The flag and dbflag rows declare which attribute names set which bits, and the item rows
        // below use them. Items 4 and 5 differ in one attribute, sell="2", so a test can tell a
        // failed flag set from a good one. Items 6 and 7 are bare records for the set test to
        // mark.
        WriteFile(dir_ / "item.xml",
                  R"(<root><flag __name__="sell" __value__="1"/><flag __name__="stack" __value__="0x10000000"/>)"
                  R"(<dbflag __name__="bound" __value__="8"/>)"
                  R"(<item id="1" type="1"/>)"
                  R"(<item id="2" type="2" attack="100" attack_range="20" sell="1" bound="1" delete_time="20240131235959xyz" skill5="55" compose3="3" break="9"/>)"
                  R"(<item id="3" type="32" attack="7"/>)"
                  R"(<item id="4" type="27" sell="2" stack="1"/>)"
                  R"(<item id="5" type="27" stack="1"/>)"
                  R"(<item id="6" type="2"/><item id="7" type="2"/></root>)");
        // Seven records, of which three slots survive. Records 1 and 2 share a slot, 3 and 6 get
        // their own, and the other three are invalid in one way each: adv_type 27, level 0 and a
        // missing id.
        WriteFile(dir_ / "adv.xml",
                  R"(<root><adv id="1" adv_type="0" level="1" value="1"/><adv id="2" adv_type="0" level="5" value="5" hp_to="30"/>)"
                  R"(<adv id="3" adv_type="26" level="170" attack_from="1" attack_to="2" magic="101, 102,103" dur_from="4"/>)"
                  R"(<adv id="4" adv_type="27" level="1"/><adv id="5" adv_type="1" level="0"/>)"
                  R"(<adv id="6" adv_type="2" level="6" magic="1 2 3 4 5 6 7 8 9 10 11 12"/><adv adv_type="3" level="1"/></root>)");
        // The set names item 6 as head and item 7 as "two"; body 9999 is an item that does not
        // exist, and the load must still succeed.
        WriteFile(dir_ / "set.xml", R"(<root><itemset id="9" head="6" two="7" body="9999"/></root>)");
        WriteFile(dir_ / "jewel.xml", R"(<root><jeweleffect id="1000" weaponeff="1" equipment2eff="2" equipment8eff3="83" levelup="9"/></root>)");
        WriteFile(dir_ / "invest.xml", R"(<root><investitem id="5" exploit="1" exp="2"/><investitem id="5" exploit="3" exp="4"/><investitem id="100000" exp="7"/></root>)");
        WriteFile(dir_ / "custom.xml", R"(<root><customadv id="90000" adv_type="2" prop5="5" value1="10"/></root>)");
        // Item 2 appears once with type 1 and once with type 2, so the two fuse lists can be told
        // apart by one item id. The last two rows lack a type and an item id, and neither may be
        // counted.
        WriteFile(dir_ / "setting/fuse.xml",
                  R"(<root><fuse item_id="2" fuse_id="0" type="1" value="40"/><fuse item_id="2" fuse_id="1" type="2"/>)"
                  R"(<fuse item_id="3" fuse_id="2" type="3" value="8"/><fuse item_id="4" fuse_id="20000" type="7" value="9"/>)"
                  R"(<fuse item_id="5" fuse_id="3"/><fuse fuse_id="4" type="1"/></root>)");
        WriteFile(dir_ / "setting/worldboss.xml", "<root/>");
        WriteFile(dir_ / "setting/shop.xml", "<root/>");
        WriteFile(dir_ / "setting/rewardcondition.xml", "<root/>");
    }
    // The language is process-wide and one test switches it to 4, so it is set back here for the
    // tests that follow. The tables go before the string tables, as item records point at texts.
    void TearDown() override {
        FreeXmlDefine();
        FreeStringTables();
        SetLanguage(1);
    }
    // The strings must be loaded first, because the item records take their names from them; if
    // that fails, the tables are not tried. Stdout is captured here and kept in stdout_. Stderr is
    // left alone, so a test can put its own capture around the call.
    bool LoadAll() {
        testing::internal::CaptureStdout();
        bool ok = LoadStringTables("sys.xml", 2) && LoadXmlDefine("sys.xml");
        stdout_ = testing::internal::GetCapturedStdout();
        return ok;
    }
    TempDir dir_;
    // Must stay declared after dir_, whose path it uses when it is constructed. Members are
    // destroyed in reverse, so the working directory is released before the temporary folder goes.
    ScopedChdir cd_{dir_.path()};
    std::string stdout_;
};

TEST_F(ItemLoadTest, ItemFieldsFlagsAndAttackPair) {
    ASSERT_TRUE(LoadAll());
    const ItemDefine* one = datas::GetItemData(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->flag, 0x80000000u);  // no flag attribute: bit 31 alone
    EXPECT_EQ(one->attack, 0);
    const ItemDefine* sword = datas::GetItemData(2);
    ASSERT_NE(sword, nullptr);
    // The file gives a centre and a spread, the record holds the two ends: 100 - 20 = 80 and 100 +
    // 20 = 120.
    EXPECT_EQ(sword->attack, 80);
    EXPECT_EQ(sword->attack_range, 120);
    EXPECT_EQ(sword->flag, 0x80000001u);
    EXPECT_EQ(sword->dbflag, 8u);
    // The text in the file has 17 characters, and the record keeps the first 16.
    EXPECT_STREQ(sword->delete_time, "20240131235959xy");
    EXPECT_STREQ(sword->prefix, "Fine ");
    EXPECT_STREQ(sword->name, "Sword");
    EXPECT_STREQ(sword->description, "A blade");
    // Numbered attributes count from 1 and the arrays from 0, so skill5 lands in skill[4] and
    // compose3 in compose[2].
    EXPECT_EQ(sword->skill[4], 55);
    EXPECT_EQ(sword->compose[2], 3);
    EXPECT_EQ(sword->break_, 9);
    EXPECT_EQ(datas::GetItemData(3)->attack_range, 7);  // no attack_range: both ends are attack
    EXPECT_EQ(datas::GetItemData(4)->flag, 0x80000000u);  // a declared flag of value 2 fails the set
    // This compares pointers, not characters: a missing text attribute leaves the record pointing
    // at the one shared empty text.
    EXPECT_EQ(datas::GetItemData(1)->delete_time, GetEmptyText());
    EXPECT_EQ(datas::GetItemData(6)->set_id, 9);  // the set's head
    EXPECT_EQ(datas::GetItemData(7)->set_id, 0);  // named in "two" only
    EXPECT_EQ(datas::GetItemData(90001), nullptr);
    std::string out;
    const long long key[] = {2};
    ASSERT_TRUE(DescribeTableRecord("item", key, out));
    // The flag word is printed as an unsigned decimal: 0x80000001 is 2147483648 + 1. A signed
    // print would give a negative number.
    EXPECT_NE(out.find("\nflag = 2147483649\n"), std::string::npos);
    EXPECT_NE(out.find("\nattack = 80\nattack_range = 120\n"), std::string::npos);
    EXPECT_NE(out.find("\nbreak = 9\n"), std::string::npos);
    EXPECT_NE(out.find("\ndelete_time = 20240131235959xy\n"), std::string::npos);
    // The last 11 characters are exactly this line, so set_id must be the last field of the dump.
    EXPECT_EQ(out.substr(out.size() - 11), "set_id = 0\n");
}

TEST_F(ItemLoadTest, InvestItemsAndFuseLists) {
    ASSERT_TRUE(LoadAll());
    ASSERT_NE(datas::GetInvestItemData(5), nullptr);
    EXPECT_EQ(datas::GetInvestItemData(5)->exploit, 3);  // the second record replaced the first
    EXPECT_EQ(datas::GetInvestItemData(100000)->exp, 7);
    EXPECT_EQ(datas::GetInvestItemData(6), nullptr);
    EXPECT_EQ(datas::GetInvestItemCount(), 2u);
    // The first argument picks the list: true for type 1, false for the other types. An entry
    // without a value answers -1, while an item with no entry in that list answers 0, as item 3
    // does below.
    EXPECT_EQ(datas::GetFuseValue(true, 2), 40);
    EXPECT_EQ(datas::GetFuseValue(false, 2), -1);  // type 2, no value
    EXPECT_EQ(datas::GetFuseValue(false, 3), 8);   // type 3
    EXPECT_EQ(datas::GetFuseValue(false, 4), 9);   // any other type
    EXPECT_EQ(datas::GetFuseValue(true, 3), 0);
    EXPECT_EQ(datas::GetFuseValue(false, 5), 0);   // no type: skipped
    EXPECT_EQ(datas::GetFuseEntry(true, 0)->item_id, 2);
    EXPECT_EQ(datas::GetFuseEntry(false, 2)->item_id, 3);
    EXPECT_EQ(datas::GetFuseEntry(false, 20000), nullptr);  // a fuse id beyond the array: map only
    EXPECT_EQ(datas::GetFuseCount(true), 1u);
    EXPECT_EQ(datas::GetFuseCount(false), 3u);
    // The whole output is compared, so a new or reordered message in any loader that prints breaks
    // this test. The five PrestigeData lines do not stop the load, which has already answered
    // true.
    EXPECT_EQ(stdout_, "> File:\\setting\\fuse.xml\n  > done.\nPrestigeData load failed! i:1 \nPrestigeData load failed! i:2 \n"
                       "PrestigeData load failed! i:3 \nPrestigeData load failed! i:4 \nPrestigeData load failed! i:5 \n");
    // The second load runs over the tables of the first. It stops at the fuse step, which is why
    // the PrestigeData lines are absent from the output expected below.
    std::filesystem::remove(dir_ / "setting/fuse.xml");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadAll());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LoadXmlDefine: step 30 LoadFuseFile failed: setting\\fuse.xml\n");
    EXPECT_EQ(stdout_, "> File:\\setting\\fuse.xml\n  > Can't Find pFile:setting\\fuse.xml\n");
}

TEST_F(ItemLoadTest, AdvSlotsEntriesAndMagicLists) {
    ASSERT_TRUE(LoadAll());
    EXPECT_EQ(AdvSlot(0, 1), 1);
    EXPECT_EQ(AdvSlot(0, 5), 1);
    EXPECT_EQ(AdvSlot(0, 6), 2);
    // The expected slots fit adv_type * 154 + (level - 1) / 5 + 1 with whole division: 26 * 154 =
    // 4004, and level 170 adds 33 + 1, giving 4038. Five levels therefore share one slot.
    EXPECT_EQ(AdvSlot(26, 170), 4038);
    EXPECT_EQ(AdvSlot(27, 1), -1);
    EXPECT_EQ(AdvSlot(1, 0), -1);
    const AdvDefine* a = datas::GetAdvData(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->level, 5);  // levels 1..5 share the slot; the later record wins
    ASSERT_EQ(a->entry_count, 1);
    EXPECT_EQ(a->entry[0].kind, 1);
    // Only hp_to is given in the file, so the lower end of the pair is 0.
    EXPECT_EQ(a->entry[0].from, 0);
    EXPECT_EQ(a->entry[0].to, 30);
    std::string out;
    // The key is the slot computed by AdvSlot, not the id attribute, which is 3 for this record.
    const long long key[] = {4038};
    ASSERT_TRUE(DescribeTableRecord("adv", key, out));
    // An entry prints its kind and then its pair: attack_from and attack_to give 8 1 2, and
    // dur_from alone gives 43 4 0. The magic list is kind 46, where the first number is the count
    // of ids that follow. Its ids may be split by commas, spaces or both.
    EXPECT_EQ(out, "adv_type = 26\nlevel = 170\nvalue = 0\nentry = 8 1 2\nentry = 43 4 0\nentry = 46 3 101 102 103\n");
    const AdvDefine* twelve = datas::GetAdvData(AdvSlot(2, 6));
    ASSERT_NE(twelve, nullptr);
    // The file lists twelve ids; the record keeps ten and the count says ten, so the last valid
    // index is 9.
    EXPECT_EQ(twelve->entry[0].from, 10);
    EXPECT_EQ(twelve->magic_ids[9], 10);
    EXPECT_EQ(kAdvTable.store->Count(), 3u);  // type 27, level 0 and the record without id dropped
}

TEST_F(ItemLoadTest, CustomAdvJeweleffect) {
    ASSERT_TRUE(LoadAll());
    const CustomAdvDefine* c = datas::GetCustomAdvData(90000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->adv_type, 2);
    EXPECT_EQ(c->prop[4], 5);
    EXPECT_EQ(c->value[0], 10);
    const JeweleffectDefine* j = datas::GetJeweleffectData(1000);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->weaponeff, 1);
    // The equipment attributes start at 2, so the index is the number less 2: equipment2eff goes
    // to [0] and equipment8eff3 to equipmenteff3[6].
    EXPECT_EQ(j->equipmenteff[0], 2);
    EXPECT_EQ(j->equipmenteff3[6], 83);
    EXPECT_EQ(j->levelup, 9);
}

TEST_F(ItemLoadTest, ItemNamesLabelsAndStacks) {
    ASSERT_TRUE(LoadAll());
    char out[64];
    // Item 1 has type 1, whose count is written before the name; language 4 puts a space between
    // them and language 1 does not. The items of type 2 below get the count in brackets behind the
    // name, and only when it is above 1.
    SetLanguage(4);
    EXPECT_TRUE(datas::FormatItemName(1, out, sizeof out, 500));
    EXPECT_STREQ(out, "500 Gold");
    SetLanguage(1);
    EXPECT_TRUE(datas::FormatItemName(1, out, sizeof out, 500));
    EXPECT_STREQ(out, "500Gold");
    EXPECT_TRUE(datas::FormatItemName(2, out, sizeof out, 1));
    EXPECT_STREQ(out, "Fine Sword");
    EXPECT_TRUE(datas::FormatItemName(2, out, sizeof out, 3));
    EXPECT_STREQ(out, "Fine Sword(3)");
    EXPECT_TRUE(datas::FormatItemName(2, out, sizeof out, 0));
    EXPECT_STREQ(out, "Fine Sword");
    // Item 3 is loaded and has a name text, yet the answer is false and the buffer is emptied, so
    // the "Fine Sword" of the call before must not remain.
    EXPECT_FALSE(datas::FormatItemName(3, out, sizeof out, 1));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(datas::FormatItemName(999, out, sizeof out, 1));
    char small[4];
    EXPECT_TRUE(datas::FormatItemName(2, small, sizeof small, 1));
    EXPECT_STREQ(small, "Fin");
    SetLanguage(4);
    // Filling the buffer with 'x' shows that the terminator is written by the call itself. The
    // comparison below takes all four bytes, so "500" must be followed by a zero.
    std::memset(small, 'x', sizeof small);
    EXPECT_TRUE(datas::FormatItemName(1, small, sizeof small, 500));  // "500 Gold" cut to the destination
    EXPECT_EQ(std::string(small, sizeof small), std::string("500\0", 4));
    SetLanguage(1);
    // Attribute 8 is labelled by string 520 of msg.xml, the same number that the attack pair has
    // as its entry kind in the adv records.
    EXPECT_STREQ(datas::GetAttribNameId(8), "Attack");
    EXPECT_STREQ(datas::GetAttribNameId(2), "");
    EXPECT_STREQ(datas::GetAttribNameId(10), "");  // a label whose text is not loaded
    EXPECT_TRUE(IsStackableType26Or27(datas::GetItemData(5)));
    EXPECT_FALSE(IsStackableType26Or27(datas::GetItemData(4)));  // its flag set failed
    EXPECT_FALSE(IsStackableType26Or27(nullptr));
}

// A record placed by code (not read from the table) starts with null texts: the name is built
// from what is there.
TEST_F(ItemLoadTest, ItemNameOfARecordWithoutTexts) {
    ASSERT_TRUE(LoadAll());
    // Place puts the new record over the one loaded under that id. Type 2 is set so that the name
    // takes the bracketed count form, not the leading count of type 1.
    auto place = [](int id, const char* prefix, const char* name) {
        auto* d = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        d->prefix = prefix, d->name = name, d->type = 2;
        kItemTable.store->Place(id, d);
    };
    place(6, nullptr, "Rope");
    place(7, "Old ", nullptr);
    place(5, nullptr, nullptr);
    const struct {
        int id, count;
        const char* text;
    } cases[] = {{6, 0, "Rope"}, {6, 1, "Rope"}, {6, 4, "Rope(4)"}, {7, 0, "Old "}, {7, 2, "Old (2)"}, {5, 1, ""}};
    // With both texts null the call still succeeds and gives an empty name; a missing text is not
    // a missing item.
    for (const auto& c : cases) {
        char out[32];
        EXPECT_TRUE(datas::FormatItemName(c.id, out, sizeof out, c.count)) << c.id;
        EXPECT_STREQ(out, c.text) << c.id << " " << c.count;
    }
}

TEST(ItemLookups, LookIndexFuseRatesStackLimits) {
    // The results fit 1 + 154 * block + step. For kind 3 with ' ' the block is 3 and 12 gives step
    // 2, so 1 + 462 + 2 = 465; '!' is one character further and moves one block on, to 619. Kinds
    // 2 to 5 take three blocks each, which puts kind 6 at block 12.
    EXPECT_EQ(datas::GetLookIndex(3, 12, '!'), 619);
    EXPECT_EQ(datas::GetLookIndex(3, 12, ' '), 465);
    EXPECT_EQ(datas::GetLookIndex(1, 12, ' '), 0);
    EXPECT_EQ(datas::GetLookIndex(2, 1, '"'), 1 + 154 * 2);
    EXPECT_EQ(datas::GetLookIndex(6, 6, '!'), 1 + 154 * 12 + 1);  // the variant counts for kinds 2..5 only
    EXPECT_EQ(datas::GetKindLookBase(77), 26);
    EXPECT_EQ(datas::GetKindLookBase(63), 23);
    EXPECT_EQ(datas::GetKindLookBase(82), -1);
    EXPECT_EQ(datas::GetKindLookBase(83), -1);
    EXPECT_EQ(datas::CalcFuseRate(10, 40, 0), 70);
    EXPECT_EQ(datas::CalcFuseRate(10, 40, 10050), 100);
    // Arguments at the ends of the int range, where a plain int sum would overflow: the rate must
    // still come out within 0 to 100. The flat variant below is not held to 100.
    for (int a : {INT_MIN, -1, 0, INT_MAX})
        for (int b : {INT_MIN, 0, INT_MAX}) {
            int r = datas::CalcFuseRate(a, b, 0);
            EXPECT_GE(r, 0);
            EXPECT_LE(r, 100);
        }
    EXPECT_EQ(datas::CalcFuseRateFlat(10050), 130);
    // Besides the listed types, -1 and 83 stand for values outside the type range, which must fall
    // back to a limit of 1.
    struct Limit {
        int type, limit;
    } limits[] = {{0, 1000},  {27, 1000}, {67, 1000}, {1, 2000000000}, {64, 2000000000}, {28, 200}, {38, 200},
                  {40, 200},  {44, 200},  {47, 200},  {54, 200},        {56, 200},        {60, 200}, {62, 200},
                  {65, 200},  {66, 200},  {72, 200},  {74, 200},        {78, 200},        {80, 200}, {55, 10},
                  {2, 1},     {26, 1},    {39, 1},    {41, 1},          {45, 1},          {46, 1},   {57, 1},
                  {63, 1},    {68, 1},    {71, 1},    {75, 1},          {81, 1},          {82, 1},   {-1, 1},
                  {83, 1}};
    for (const Limit& l : limits) EXPECT_EQ(GetItemTypeStackLimit(l.type), l.limit) << l.type;
}

TEST(ItemRules, EdgeCases) {
    using namespace ItemRule;
    EXPECT_TRUE(IsKindInGroup(1, 0xFFFF, 0));
    EXPECT_FALSE(IsKindInGroup(5, 0xFFFF, 0));
    EXPECT_FALSE(IsKindInGroup(1, 0xFFFF, 25));
    // Bit 0x4 opens both slots 3 and 11 for kind 2, while slot 20 is the first bag slot and needs
    // no bit.
    EXPECT_TRUE(IsKindInGroup(2, 0x4, 3));
    EXPECT_TRUE(IsKindInGroup(2, 0x4, 11));
    EXPECT_TRUE(IsKindInGroup(2, 0x4, 20));
    EXPECT_FALSE(IsKindInGroup(2, 0x4, 4));
    EXPECT_TRUE(IsKindInGroup(32, 0, 200));
    EXPECT_TRUE(IsKindInGroup(32, 0, 600));
    EXPECT_FALSE(IsKindInGroup(32, 0, 25));
    EXPECT_TRUE(IsKindInGroup(46, 0x100, 249));
    EXPECT_FALSE(IsKindInGroup(46, 0x100, 248));
    EXPECT_TRUE(IsKindInGroup(46, 0, 300));
    // Kinds 75 to 77 interleave over three levels, with slot = 671 + (kind - 75) + 3 * level: kind
    // 76 gets 675, 678 and 681, and the slots between belong to its neighbours. Level 4 has no
    // slot.
    for (uint32_t s : {675u, 678u, 681u}) EXPECT_TRUE(IsKindInGroup(76, 0, s));
    for (uint32_t s : {674u, 676u, 677u, 682u}) EXPECT_FALSE(IsKindInGroup(76, 0, s));
    uint32_t slot = 0;
    EXPECT_TRUE(KindLevelSlot(76, 2, &slot));
    EXPECT_EQ(slot, 678u);
    EXPECT_FALSE(KindLevelSlot(76, 4, &slot));
    EXPECT_TRUE(KindLevelSlot(75, 0x101, &slot));  // the level's low 8 bits
    EXPECT_EQ(slot, 674u);
    // Two mapped bits are set, 0x4 for slot 3 and 0x8000 for slot 250, and the lower one decides.
    EXPECT_TRUE(FlagToValueB(0x8004, &slot));
    EXPECT_EQ(slot, 3u);
    // 77 is a marker: a call that finds no slot must leave the caller's value as it was.
    slot = 77;
    EXPECT_FALSE(FlagToValueB(0x200, &slot));
    EXPECT_FALSE(FlagToValueA(0x80, &slot));
    EXPECT_EQ(slot, 77u);
    // Bit 0x80 has no slot in this mapping, so it is passed over and 0x100 gives 249.
    EXPECT_TRUE(FlagToValueA(0x180, &slot));
    EXPECT_EQ(slot, 249u);
    // Kind 83 is one past the last kind, so it fits nowhere, not even in the bag slots, whatever
    // bits are set.
    for (uint32_t s = 0; s < 1000; ++s) EXPECT_FALSE(IsKindInGroup(83, 0xFFFFFFFF, s));
    EXPECT_TRUE(IsEquipOrKind23Slot(250));
    EXPECT_TRUE(IsEquipOrKind23Slot(640));
    EXPECT_FALSE(IsEquipOrKind23Slot(13));
    // The cast turns -1 into 4294967295, which must not pass as a slot of the bag.
    EXPECT_FALSE(IsBagSlot(static_cast<uint32_t>(-1)));
    EXPECT_TRUE(InitKindTable());
}

// A Python model written from the slot, kind and mask tables writes the whole matrix of
// (kind 0..83, slot 0..741, flag word 0 and each bit 0x1..0x8000) as '0'/'1'.
const char* kRuleModel = R"PY(
import sys
equip = {1:1,2:2,3:4,4:8,5:0x10,6:0x20,7:0x40,8:0x80,9:0x80,10:0x100,11:4,12:8,250:0x8000}
flagslot = {242:1,243:2,244:4,245:8,246:0x10,247:0x20,248:0x40,249:0x100}
def r(s, a, b): return a <= s <= b
def fits(kind, flags, slot):
    bag = r(slot, 20, 169)
    if slot == 0: return kind == 1
    if kind > 82 or kind == 1: return False
    if kind in list(range(2,18)) + [20,21,22,24,25,26,27,47,63,68,69,70]: return bag or (flags & equip.get(slot,0)) != 0
    if kind == 23: return bag or slot == 633 or r(slot,634,673) or r(slot,552,561)
    if kind == 32: return r(slot,170,229) or r(slot,572,631)
    if kind == 39: return r(slot,231,240)
    if kind == 46: return r(slot,251,350) or bag or (flags & flagslot.get(slot,0)) != 0
    if kind == 57: return bag or slot == 451
    if kind == 58: return bag or r(slot,452,551)
    if kind == 59: return bag or r(slot,562,571)
    if kind in (75,76,77): return bag or slot in [671 + (kind-75) + 3*l for l in (1,2,3)]
    if kind == 81: return bag or r(slot,692,741) or slot == 691
    return bag
words = [0] + [1 << i for i in range(16)]
out = []
for kind in range(84):
    for slot in range(742):
        for f in words:
            out.append('1' if fits(kind, f, slot) else '0')
sys.stdout.write(''.join(out))
)PY";

TEST(ItemRulesPython, SweepEqualsTheModel) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    std::string expected;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kRuleModel}, &expected), 0);
    // The loops below read the model's answers by position alone, so the length is checked first:
    // 84 * 742 * 17 = 1059576 characters, with no line end. The nesting of kind, slot and flag
    // word must stay the same as in the script.
    ASSERT_EQ(expected.size(), 84u * 742u * 17u);
    size_t i = 0, mismatches = 0;
    for (uint32_t kind = 0; kind < 84; ++kind)
        for (uint32_t slot = 0; slot < 742; ++slot)
            for (int w = 0; w < 17; ++w, ++i) {
                // Word 0 is the empty flag word and word w is bit w - 1, so w = 16 gives 0x8000,
                // matching the model's list.
                uint32_t flags = w == 0 ? 0 : 1u << (w - 1);
                bool got = ItemRule::IsKindInGroup(kind, flags, slot);
                // The counter moves only on a mismatch, and the first five are printed in detail;
                // a broken rule could otherwise fill the log with thousands of lines. The total is
                // checked at the end.
                if (got != (expected[i] == '1') && ++mismatches <= 5)
                    ADD_FAILURE() << "kind " << kind << " slot " << slot << " flags " << flags;
            }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace

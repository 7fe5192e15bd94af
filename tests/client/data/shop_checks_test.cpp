// Shop, OnlineGift, Roulette and Prestige through the master loader, and the checks the loader
// runs over them: the Prestige print on stdout, the arrow item flags, the roulette prizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/table_checks.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// Holds the text of the latest Load(), which empties it first; a test that loads twice sees the
// second run alone.
std::string g_sink;
void Collect(const char* text) { g_sink += text; g_sink += '\n'; }

// SetUp writes a small but complete data folder into a temporary directory, Load() runs the
// loaders over it while collecting stdout, stderr and the log sink, and the tests then query the
// global tables. A test may rewrite a file before it calls Load(); nothing is read earlier than
// that.
class ShopChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The string tables need their arena before Load() fills them; FreeStringTables() ends
        // this pairing, so a test that frees in mid-run has to create the arena again.
        CreateStringArena();
        std::filesystem::create_directories(dir_ / "setting");
        WriteFile(dir_ / "setting/fuse.xml", "<root/>");
        WriteFile(dir_ / "setting/worldboss.xml", "<root/>");
        WriteFile(dir_ / "setting/rewardcondition.xml", "<root/>");
        // The shops probe how item lists are read: item4 is a child element instead of an
        // attribute, shop 2 has a gap at item2, shop 3 is empty, and ids 256 and 257 lie on both
        // sides of the id limit.
        WriteFile(dir_ / "setting/shop.xml",
                  R"(<root><shop id="1" item1="11" item2="12" item3="13"><item4>14</item4></shop>)"
                  R"(<shop id="2" item1="21" item3="23"/><shop id="3"/><shop id="256" item1="1"/><shop id="257" item1="1"/></root>)");
        // Index that gives the path of each table. The mall entry is used when a test passes this
        // same index to LoadMallTable().
        WriteFile(dir_ / "sys.xml",
                  R"(<root><string sheet="sheet.xml"/><item load="item.xml"/><drop load="drop.xml"/>)"
                  R"(<onlinegift load="gift.xml"/><roulette load="roulette.xml"/><prestige load="prestige.xml"/>)"
                  R"(<mall load="mall.xml"/></root>)");
        // The &#9; in "setflag" is a tab, so the list mixes commas, blanks and a tab as separators
        // and ends in empty words.
        WriteFile(dir_ / "mall.xml",
                  R"(<root><flag __name__="bonus" __value__="0x20"/><flag __name__="hot" __value__="4"/>)"
                  R"(<mall id="1" item="4001" bonus="1" hot="1" sort="2" type="3" number="5" price="300" special_price="250")"
                  R"( time_limit="60" amountlimit="9" gift="4496" gift_num="1" setflag="1, 2&#9;63 64 0 -1 x 5,,"/>)"
                  R"(<mall id="40000" item="7"/><mall id="40001" item="8"/><mall id="0" item="9"/><mall item="10"/></root>)");
        WriteFile(dir_ / "sheet.xml", R"(<root><sheetstring id="1240000001" text1="Knight"/></root>)");
        // Gift 10 pairs item1 with a count but leaves item2 without one; gift 11 has neither a
        // count nor minutes.
        WriteFile(dir_ / "gift.xml",
                  R"(<root><onlinegift id="10" OnlineMinute="30" item1="5" num1="2" item2="7"/><onlinegift id="11" item1="1"/></root>)");
        // The start time of roulette 3 is two digits longer than the ten that are kept, and ids
        // 1024 and 1025 straddle the id limit. Roulettes 3 and 1024 share drop 4, so its prizes
        // are reported for both.
        WriteFile(dir_ / "roulette.xml",
                  R"(<root><roulette id="3" start_time="250101000099" end_time="2612310000" prizes_id="4"/>)"
                  R"(<roulette id="1024" prizes_id="4"/><roulette id="1025"/></root>)");
        WriteFile(dir_ / "drop.xml",
                  R"(<root><drop id="4" item1="1" count1="5" item2="2" count2="1001" item3="3" count3="-1"/></root>)");
        // Ids 3 and 5 are left out so that the print has to report gaps both inside and after the
        // records.
        WriteFile(dir_ / "prestige.xml",
                  R"(<root><prestige id="1" prestige_value="100" HP="5" hp_def="1" attack="2" defend="3" SP="9" make_speed="7"/>)"
                  R"(<prestige id="2" prestige_value="200"/><prestige id="4" prestige_value="400" mp_def="2" MP="8"/></root>)");
        // These items satisfy the arrow check, which would otherwise fail the load: type 26
        // carries "left" without "stack", type 27 the reverse.
        Items(R"(<item id="1" type="26" left="1"/><item id="2" type="27" stack="1"/><item id="3" type="1"/>)");
    }
    void TearDown() override {
        SetDataLogSink(nullptr);
        FreeXmlDefine();
        FreeStringTables();
    }
    // Declares the flag names in the same file as the items, since an attribute such as left="1"
    // gets its bit from the flag element of that name.
    void Items(const std::string& items) {
        WriteFile(dir_ / "item.xml",
                  R"(<root><flag __name__="stack" __value__="0x10000000"/>)"
                  R"(<flag __name__="left" __value__="8"/>)" +
                      items + "</root>");
    }
    bool Load() {
        g_sink.clear();
        SetDataLogSink(Collect);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Strings go first because prestige 1 takes its name, "Knight", from the sheet; if they
        // fail, && keeps the table loader from running.
        bool ok = LoadStringTables("sys.xml", 2) && LoadXmlDefine("sys.xml");
        stdout_ = testing::internal::GetCapturedStdout();
        stderr_ = testing::internal::GetCapturedStderr();
        SetDataLogSink(nullptr);
        return ok;
    }
    // Must stay above cd_, whose initialiser uses dir_.path(). Members are destroyed in reverse,
    // so cd_ goes before the directory does.
    TempDir dir_;
    ScopedChdir cd_{dir_.path()};
    std::string stdout_, stderr_;
};

TEST_F(ShopChecksTest, ShopsGiftsRoulettesAndPrestige) {
    ASSERT_TRUE(Load()) << stderr_;
    const ShopDefine* one = datas::GetShopData(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->item_count, 4);
    EXPECT_EQ(one->items, (std::vector<int32_t>{11, 12, 13, 14}));
    // Reading stops at the first absent item: 23 sits in item3 behind the gap and is dropped.
    EXPECT_EQ(datas::GetShopData(2)->items, (std::vector<int32_t>{21}));
    EXPECT_EQ(datas::GetShopData(3)->item_count, 0);
    EXPECT_TRUE(datas::GetShopData(3)->items.empty());
    EXPECT_NE(datas::GetShopData(256), nullptr);
    EXPECT_EQ(kShopTable.store->Count(), 4u);  // 257 is skipped
    const OnlineGiftDefine* gift = datas::GetOnlineGiftData(10);
    ASSERT_NE(gift, nullptr);
    // The count covers item1 alone, yet item2 is still stored at index 1 without a number.
    EXPECT_EQ(gift->gift_count, 1);
    EXPECT_EQ(gift->item[1], 7);
    EXPECT_EQ(gift->OnlineMinute, 30);
    EXPECT_EQ(datas::GetOnlineGiftData(11), nullptr);
    const RouletteDefine* r = datas::GetRouletteData(3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, 3);
    EXPECT_STREQ(r->start_time, "2501010000");
    EXPECT_NE(datas::GetRouletteData(1024), nullptr);
    EXPECT_EQ(datas::GetRouletteHighestId(), 1024);
    EXPECT_EQ(kRouletteTable.store->Count(), 2u);
    const PrestigeDefine* p = datas::GetPrestigeData(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->SP, 9);
    EXPECT_STREQ(p->name, "Knight");
    EXPECT_EQ(datas::GetMallData(1), nullptr);
    std::string shop;
    ASSERT_TRUE(DescribeTableRecord("shop", std::vector<long long>{1}, shop));
    EXPECT_EQ(shop, "item_count = 4\nitems = 11 12 13 14\n");
}

TEST_F(ShopChecksTest, PrestigePrintAndRoulettePrizes) {
    ASSERT_TRUE(Load()) << stderr_;
    // The walk covers ids 1 to 5. Defence stands in brackets before the value, so hp_def 1 and HP
    // 5 give "HP(1):5". Record 2 has no stats or name and prints no line end, which puts the
    // failure text for id 3 on its line.
    EXPECT_EQ(stdout_,
              "> File:\\setting\\fuse.xml\n  > done.\n"
              "id:1, prestige value:100 HP(1):5 MP(0):0 \n"
              "\n   Attack:2, Defend:3, MagicAttack:0, MagicDefend:0, Hit:0, Dodge:0\n"
              "   Resist:0(Lightning), 0(Fire), 0(Ice), 0(Acid), 0(con), 0(spr)\n"
              "   Critical:0, MoveSpeed:0, AttackSpeed:0, Weight:0\n"
              "   PhsicalDamage:0, MagicDamage:0, PhsicalOffset:0, MagicOffset:0\n"
              "   PhsicalHit:0, PhsicalRebound:0, MagicRebound:0, PhsicalEvade:0\n"
              "   Double:0(Exp), 0(Skillexp), 0(Drop), GatherSpeed:0, MakeSpeed:7\n"
              "   Knight\n"
              "id:2, prestige value:200 "
              "PrestigeData load failed! i:3 \n"
              "id:4, prestige value:400 HP(0):0 MP(2):8 \n"
              "PrestigeData load failed! i:5 \n");
    // Counts of 5 (item type 26 without the stackable flag: at most 1), 1001 (above the type-27
    // stack limit) and -1 are reported to the sink; the check still answers true.
    EXPECT_NE(g_sink.find("Roulette ID(3), Drop ID(4), Item ID(1), Count(5) must be between 1 and 1.\n"), std::string::npos)
        << g_sink;
    // Item 2 is of type 27 with the stack flag, so its limit is 1000 and 1001 is the first count
    // beyond it.
    EXPECT_NE(g_sink.find("Roulette ID(3), Drop ID(4), Item ID(2), Count(1001) must be between 1 and 1000.\n"), std::string::npos);
    EXPECT_NE(g_sink.find("Roulette ID(1024), Drop ID(4), Item ID(3), Count(-1) must be between 1 and 1.\n"),
              std::string::npos);
    EXPECT_TRUE(CheckRoulettePrizes());
}

// The master loader never runs the Mall loader (its getter answers null in the game); loaded on
// its own, the records hold their fields and the set mask of "setflag".
TEST_F(ShopChecksTest, MallTableLoadsOnlyOnItsOwn) {
    ASSERT_TRUE(Load()) << stderr_;
    EXPECT_EQ(datas::GetMallData(1), nullptr);
    ASSERT_TRUE(LoadMallTable("sys.xml"));
    const MallDefine* m = datas::GetMallData(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->item, 4001);
    // Both named flags are set, 0x20 for "bonus" and 4 for "hot", which together make 0x24.
    EXPECT_EQ(m->flag, 0x24u);
    EXPECT_EQ(m->sort, 2);
    EXPECT_EQ(m->type, 3);
    EXPECT_EQ(m->number, 5);
    EXPECT_EQ(m->price, 300);
    EXPECT_EQ(m->special_price, 250);
    EXPECT_EQ(m->time_limit, 60);
    EXPECT_EQ(m->amountlimit, 9);
    EXPECT_EQ(m->gift, 4496);
    EXPECT_EQ(m->gift_num, 1);
    // A number n from 1 to 63 sets bit n - 1, so 1, 2, 63 and 5 become bits 0, 1, 62 and 4.
    EXPECT_EQ(m->setmask, (uint64_t{1} << 0) | (uint64_t{1} << 1) | (uint64_t{1} << 62) | (uint64_t{1} << 4))
        << "64, 0, -1 and words without a number set nothing";
    ASSERT_NE(datas::GetMallData(40000), nullptr);
    EXPECT_EQ(datas::GetMallData(40000)->setmask, 0u);
    EXPECT_EQ(datas::GetMallData(40001), nullptr);
    // Id 0 takes a place in the store, as the count below shows, but the getter answers null for
    // it.
    EXPECT_EQ(datas::GetMallData(0), nullptr);
    EXPECT_EQ(kMallTable.store->Count(), 3u) << "ids 1, 40000 and 0; 40001 and a record without an id are skipped";
    FreeMallTable();
    EXPECT_EQ(datas::GetMallData(1), nullptr);
    EXPECT_FALSE(LoadMallTable("missing.xml"));
    FreeMallTable();
}

TEST_F(ShopChecksTest, ArrowItemFlags) {
    struct Case {
        const char* items;
        bool ok;
        const char* note;
    };
    // Type 26 must have "left" and must not have "stack"; type 27 must not have "left". Drop 4
    // still names items that these short lists lack, and the valid cases load all the same.
    const Case cases[] = {
        {R"(<item id="1" type="26" left="1"/>)", true, ""},
        {R"(<item id="1" type="26"/>)", false, "Item(ID:1) 箭矢類道具必須有左手裝備旗標"},
        {R"(<item id="1" type="26" left="1" stack="1"/>)", false, "Item(ID:1) 箭矢類道具不能有可堆疊旗標"},
        {R"(<item id="5" type="27" left="1"/>)", false, "Item(ID:5) 彈藥類道具不可有左手裝備旗標"},
        {R"(<item id="5" type="27" stack="1"/>)", true, ""},
    };
    for (const Case& c : cases) {
        Items(c.items);
        EXPECT_EQ(Load(), c.ok) << c.items;
        if (c.ok) {
            EXPECT_EQ(stderr_, "") << c.items;
        } else {
            EXPECT_EQ(stderr_, std::string("LoadXmlDefine: step 33 CheckArrowItemFlags failed: ") + c.note + "\n");
            EXPECT_NE(g_sink.find(std::string(c.note) + "\n"), std::string::npos) << g_sink;
        }
        // Brings the globals back to the state SetUp left, so the next case starts fresh and
        // TearDown has an arena to free.
        FreeXmlDefine();
        FreeStringTables();
        CreateStringArena();
    }
}

}  // namespace

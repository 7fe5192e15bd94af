// Drop, Exchange, ExchangeGroup, Gcontrib, Achievement, Collection, Crown, LoginGift and
// ActivityURL through the master loader; the achievement type list, the collection index, the
// collection points against Python's float64 evaluation, and the activity board under an
// injected clock with Python's time.mktime as the reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/drop_tables.h"
#include "engine/core/clock.h"
#include "tests/client/data/empty_side_files.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedTimeZone;

using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// Fixture that writes one small file per table into a temporary folder, makes that folder the
// working directory and loads the tables from it. A test may overwrite files before it calls Load,
// which SetUp leaves to the test. The order of the two members matters: cd_ is built from dir_,
// and as the later member it is destroyed first.
class ProgressTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The arena has to exist before the string tables load. A test that frees the tables and
        // loads again must create a new one first, as the activity board test does.
        CreateStringArena();
        WriteEmptySideFiles(dir_.path());
        // The system file names the file of each table. The names are relative, so they resolve
        // only while cd_ holds the working directory.
        WriteFile(dir_ / "sys.xml",
                  R"(<root><string sheet="sheet.xml"/><drop load="drop.xml"/><exchange load="exchange.xml"/>)"
                  R"(<exchangegroup load="group.xml"/><gcontrib load="gcontrib.xml"/><achievement load="ach.xml"/>)"
                  R"(<collection load="cltn.xml"/><crown load="crown.xml"/><logingift load="login.xml"/>)"
                  R"(<activityurl load="url.xml"/></root>)");
        // A record's texts are found by a base for its table plus its id: 1100000000 + 1 is drop
        // 1, 1120000000 + 2 is exchange group 2, 1010000000 + n is achievement n and 1090000000 +
        // 1 is crown 1. An achievement's text1 is its main type, text2 its sub-type and text3 its
        // name.
        WriteFile(dir_ / "sheet.xml",
                  R"(<root><sheetstring id="1100000001" text1="Slime drop"/><sheetstring id="1120000002" text1="Weekly"/>)"
                  R"(<sheetstring id="1010000001" text1="A" text2="x" text3="First"/>)"
                  R"(<sheetstring id="1010000002" text1="B" text2="y"/><sheetstring id="1010000003" text1="A" text2="z"/>)"
                  R"(<sheetstring id="1010000004" text1="A" text2="x"/><sheetstring id="1010000005" text1="C" text2="w"/>)"
                  R"(<sheetstring id="1010000006" text1="D" text2="v"/><sheetstring id="1010000007" text1="E"/>)"
                  R"(<sheetstring id="1090000001" text1="Crown" text2="Second"/></root>)");
        // Drop 1 has a gap at count3 and drop 2 has one at item1, to show where reading of the
        // item list ends. Drop 2's range is also larger than its money.
        WriteFile(dir_ / "drop.xml",
                  R"(<root><drop id="1" money="100" money_range="30" num="2" factor="1000" item1="11" count1="1" prob1="10")"
                  R"( item2="12" count2="2" prob2="20" item3="13" prob3="40" item4="14" count4="1")"
                  R"( adv_factor="7" adv_prob1="10" adv_prob2="20" adv_prob3="0" adv_prob4="5" adv_prob5="0"/>)"
                  R"(<drop id="2" item2="12" count2="1" prob2="9" money="10" money_range="30"/></root>)");
        // The two ids lie on either side of the limit: 49999 is kept and 50000 is left out of the
        // table.
        WriteFile(dir_ / "exchange.xml",
                  R"(<root><exchange id="49999" group="2" prize1="5" pnum1="1" mat4="6" mnum4="3" limittype="2" param1="523"/>)"
                  R"(<exchange id="50000" group="2"/></root>)");
        WriteFile(dir_ / "group.xml", R"(<root><exchangegroup id="2" group="2"/></root>)");
        WriteFile(dir_ / "gcontrib.xml", R"(<root><gcontrib id="3" item="7" num="2" fame="10"/><gcontrib id="9"/></root>)");
        // Achievements 1 and 4 share both type texts, and 1 and 3 only the main one. 5, 6 and 7
        // each fail one condition for entering the type list: visible, not disabled, and a
        // sub-type text present.
        WriteFile(dir_ / "ach.xml",
                  R"(<root><achievement id="1" visible="1"/><achievement id="2" visible="1"/><achievement id="3" visible="1"/>)"
                  R"(<achievement id="4" visible="1" main_type="9"/><achievement id="5" visible="0"/>)"
                  R"(<achievement id="6" visible="1" ach_disable="1"/><achievement id="7" visible="1"/></root>)");
        // Records 2 and 3 compete for the same type and level. The others sit at the edges of the
        // index: level 0, type 9, type 8 with level 499, and level 500.
        WriteFile(dir_ / "cltn.xml",
                  R"(<root><collection id="1" type="2" level="0"/><collection id="2" type="2" level="5" HP="9"/>)"
                  R"(<collection id="3" type="2" level="5"/><collection id="4" type="9" level="5"/>)"
                  R"(<collection id="5" type="8" level="499"/><collection id="6" type="0" level="500"/></root>)");
        WriteFile(dir_ / "crown.xml", R"(<root><crown id="1" prestige="3" value="4" hide="1"/></root>)");
        WriteFile(dir_ / "login.xml",
                  R"(<root><logingift id="1" days="3" item1="5" num1="1" item2="6" item3="7" num3="1"/></root>)");
        WriteFile(dir_ / "url.xml", R"(<root><activityurl id="1" icon="2" url="https://example.org/a?b=1"/></root>)");
    }
    void TearDown() override {
        // The reverse of the order in Load. FreeXmlDefine may run here a second time in a row,
        // since the collection test has already called it, so it must bear being repeated.
        FreeXmlDefine();
        FreeStringTables();
    }
    bool Load() {
        testing::internal::CaptureStdout();
        // The string tables come first because the records take their names and types from the
        // sheet. If they fail, the define load is not tried. Stdout is captured around both to
        // keep the load's output out of the test's.
        bool ok = LoadStringTables("sys.xml", 2) && LoadXmlDefine("sys.xml");
        testing::internal::GetCapturedStdout();
        return ok;
    }
    TempDir dir_;
    ScopedChdir cd_{dir_.path()};
};

TEST_F(ProgressTablesTest, DropRecords) {
    ASSERT_TRUE(Load());
    const DropDefine* d = datas::GetDropData(1);
    ASSERT_NE(d, nullptr);
    // The range goes both ways from the money: 100 - 30 = 70 and 100 + 30 = 130.
    EXPECT_EQ(d->money_low, 70u);
    EXPECT_EQ(d->money_high, 130u);
    EXPECT_EQ(d->num, 2);
    EXPECT_EQ(d->factor, 1000u);
    // item3 has no count3: two items listed, item[2] keeps item3's id, item4 is not read.
    EXPECT_EQ(d->item_count, 2);
    EXPECT_EQ(d->item[2], 13);
    EXPECT_EQ(d->count[2], 0);
    // The file gives prob3 as 40, but a slot without a count gets no probability, so the sum below
    // is 10 + 20 = 30.
    EXPECT_EQ(d->prob[2], 0u);
    EXPECT_EQ(d->item[3], 0);
    EXPECT_EQ(d->prob_sum, 30u);
    // These are stored as running sums: 10, 10 + 20 = 30, 30 + 0, 30 + 5 = 35, 35 + 0. A zero
    // entry repeats the sum before it and still counts towards adv_count.
    EXPECT_EQ(std::vector<uint32_t>(d->adv_prob, d->adv_prob + 5), (std::vector<uint32_t>{10, 30, 30, 35, 35}));
    EXPECT_EQ(d->adv_count, 5);
    EXPECT_STREQ(d->name, "Slime drop");
    const DropDefine* two = datas::GetDropData(2);
    ASSERT_NE(two, nullptr);
    // With no item1 the list ends at the first slot, so the complete item2 entry is never read and
    // item[1] stays 0.
    EXPECT_EQ(two->item_count, 0);
    EXPECT_EQ(two->prob_sum, 0u);
    EXPECT_EQ(two->item[1], 0);
    // 10 - 30 is -20, which wraps to 4294967296 - 20.
    EXPECT_EQ(two->money_low, 4294967276u);  // 32-bit unsigned arithmetic
    EXPECT_EQ(two->money_high, 40u);
}

TEST_F(ProgressTablesTest, ExchangeGroupsAndContributions) {
    ASSERT_TRUE(Load());
    const ExchangeDefine* e = datas::GetExchangeData(49999);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->group, 2);
    EXPECT_EQ(e->prize[0], 5);
    // mat4 and mnum4 are read although mat1 to mat3 are absent: here a gap does not end the list,
    // as it does for a drop's items.
    EXPECT_EQ(e->mnum[3], 3);
    EXPECT_EQ(e->param1, 523);
    EXPECT_EQ(datas::GetExchangeData(50000), nullptr);
    EXPECT_EQ(kExchangeTable.store->Count(), 1u);
    ASSERT_NE(datas::GetExchangeGroupData(2), nullptr);
    EXPECT_STREQ(datas::GetExchangeGroupData(2)->name, "Weekly");
    EXPECT_EQ(datas::GetGcontribData(3)->fame, 10);
    EXPECT_EQ(datas::GetGcontribData(3)->id, 3);
    // The highest id, not the number of records: the table holds only ids 3 and 9.
    EXPECT_EQ(datas::GetGcontribHighestId(), 9);
}

TEST_F(ProgressTablesTest, AchievementTypesInOrderOfFirstAppearance) {
    ASSERT_TRUE(Load());
    struct Expected {
        int id, main, sub;
    };
    // The types are indexes into the list of texts in order of first appearance: A is 0 and B is
    // 1, and under A x is 0 and z is 1. Achievement 4 has main_type 9 in the file, but its texts A
    // and x give 0 and 0. The zeros of 5 to 7 look the same as A and x, so only the counts below
    // show that these three added nothing.
    for (Expected e : {Expected{1, 0, 0}, {2, 1, 0}, {3, 0, 1}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}}) {
        const AchievementDefine* a = datas::GetAchievementData(e.id);
        ASSERT_NE(a, nullptr) << e.id;
        EXPECT_EQ(a->main_type, e.main) << e.id;
        EXPECT_EQ(a->sub_type, e.sub) << e.id;
    }
    EXPECT_STREQ(datas::GetAchievementData(1)->name, "First");
    EXPECT_EQ(datas::GetAchievementMainTypeCount(), 2);  // 5 hidden, 6 disabled, 7 without a sub-type text
    EXPECT_STREQ(datas::GetAchievementMainType(0), "A");
    EXPECT_STREQ(datas::GetAchievementMainType(1), "B");
    // x and z. Achievement 4 repeats x and adds no second entry.
    EXPECT_EQ(datas::GetAchievementSubTypeCount(0), 2);
    EXPECT_STREQ(datas::GetAchievementTypeText(0, 1), "z");
    EXPECT_STREQ(datas::GetAchievementTypeText(1, 0), "y");
    // Outside the list: the empty text or 0.
    EXPECT_STREQ(datas::GetAchievementMainType(2), "");
    EXPECT_STREQ(datas::GetAchievementMainType(-1), "");
    EXPECT_EQ(datas::GetAchievementSubTypeCount(5), 0);
    EXPECT_STREQ(datas::GetAchievementTypeText(0, 2), "");
    EXPECT_STREQ(datas::GetAchievementTypeText(7, 0), "");
}

TEST_F(ProgressTablesTest, CollectionIndexCrownsGiftsAndLinks) {
    ASSERT_TRUE(Load());
    ASSERT_NE(datas::GetCollectionData(1), nullptr);  // level 0: loaded, not indexed
    EXPECT_EQ(datas::GetCollectionByTypeLevel(2, 0), 0);
    EXPECT_EQ(datas::GetCollectionByTypeLevel(2, 5), 3);  // the later of two
    // Type 2 has three records, but the one at level 0 stays out of the count.
    EXPECT_EQ(datas::GetCollectionTypeCount(2), 2);
    ASSERT_NE(datas::GetCollectionData(4), nullptr);      // type 9: loaded, not indexed
    EXPECT_EQ(datas::GetCollectionTypeCount(9), 0);
    EXPECT_EQ(datas::GetCollectionByTypeLevel(8, 499), 5);
    EXPECT_EQ(datas::GetCollectionTypeCount(0), 0);       // level 500 is outside the index
    EXPECT_EQ(datas::GetCollectionByTypeLevel(0, 500), 0);
    EXPECT_EQ(datas::GetCollectionData(2)->HP, 9);
    const CrownDefine* c = datas::GetCrownData(1);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "Crown");
    EXPECT_STREQ(c->text2, "Second");
    EXPECT_EQ(c->hide, 1);
    const LoginGiftDefine* g = datas::GetLoginGiftData(1);
    ASSERT_NE(g, nullptr);
    // item2 has no num2, so the list ends after one gift. As with drops, the slot at the gap keeps
    // its item id, and the complete item3 entry behind it is not read.
    EXPECT_EQ(g->gift_count, 1);
    EXPECT_EQ(g->item[1], 6);
    EXPECT_EQ(g->item[2], 0);
    EXPECT_EQ(g->days, 3);
    EXPECT_STREQ(datas::GetActivityURLData(1)->url, "https://example.org/a?b=1");
    // Released with the tables.
    FreeXmlDefine();
    // The index and the type list are built from the records, and must be emptied with them or a
    // later load would add to stale entries.
    EXPECT_EQ(datas::GetCollectionTypeCount(2), 0);
    EXPECT_EQ(datas::GetAchievementMainTypeCount(), 0);
}

TEST(CollectionPoints, PartValues) {
    EXPECT_EQ(datas::CalcCltnBasePoint(1, 2), 50);
    EXPECT_EQ(datas::CalcCltnBasePoint(2, 3), 0);
    EXPECT_EQ(datas::CalcCltnBasePoint(0, 0), 7);
    EXPECT_EQ(datas::CalcCltnBasePoint(4, 0), 0);
    // Worked through the model of the next test: 100 * 0.3 = 30, then 225 * 30 * 0.01 * 0.0072 =
    // 0.486, which is rounded up to 1 and multiplied by the grade factor 1. Kind 5 gives 0.216,
    // also rounded up to 1, but takes factor 2.
    EXPECT_EQ(datas::CalcCltnPoint(10, 0, 0, 0), 1);
    EXPECT_EQ(datas::CalcCltnPoint(10, 0, 5, 0), 2);  // kind 5 takes the factor of the next grade
    EXPECT_EQ(datas::CalcCltnPoint(10, 0, 5, 2), 0);  // ... and grade 3's factor is 0
}

TEST(CollectionPoints, SweepAgreesWithPythonFloat64) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    // The model squares the level in wrapping 32-bit signed arithmetic and does the rest in
    // float64. The order of the multiplications is part of the result, because the round up can
    // turn a difference in the last bit into a whole point. Kind 7 and grade 3 lie outside the
    // tables and give 0, as does grade 2 with kind 5.
    const char* model = R"PY(
import math, sys
F = [225, 45, 72, 32, 30, 100, 75]
G = [1, 2, 5]
def point(level, value, kind, grade):
    f = F[kind] if 0 <= kind < 7 else 0
    sq = (level * level) & 0xFFFFFFFF
    if sq >= 2**31: sq -= 2**32
    x = math.ceil(f * (float(sq) * 0.3 + value) * 0.01 * 0.0072)
    g = grade + 1 if kind == 5 else grade
    gf = G[g] if 0 <= g < 3 else 0
    return int(gf * x)
out = []
for level in list(range(0, 201)) + [46340, 46341, 46342, 65535, 65536, -46341]:
    for value in range(0, 1001, 7):
        for kind in range(8):
            for grade in range(4):
                out.append(point(level, value, kind, grade))
sys.stdout.write(' '.join(map(str, out)))
)PY";
    std::string out;
    ASSERT_EQ(RunTool({"python3", "-c", model}, &out), 0);
    std::istringstream in(out);
    std::vector<int> levels;
    for (int l = 0; l <= 200; ++l) levels.push_back(l);
    // Levels around the overflow of the square: 46340 still fits, 46341 squared is 2147488281 and
    // wraps to -2147479015, and 65536 squared wraps to 0. The list must match the model's.
    for (int l : {46340, 46341, 46342, 65535, 65536, -46341}) levels.push_back(l);
    size_t mismatches = 0, checked = 0;
    // The model prints bare numbers, so these loops must nest in the same order and with the same
    // bounds as its own, or each value is compared with the wrong point.
    for (int level : levels)
        for (int value = 0; value <= 1000; value += 7)
            for (int kind = 0; kind < 8; ++kind)
                for (int grade = 0; grade < 4; ++grade) {
                    long long want = 0;
                    ASSERT_TRUE(in >> want);
                    ++checked;
                    // Every mismatch is counted, but only the first four are printed.
                    if (datas::CalcCltnPoint(level, value, kind, grade) != want && ++mismatches < 5)
                        ADD_FAILURE() << level << " " << value << " " << kind << " " << grade << " want " << want;
                }
    EXPECT_EQ(mismatches, 0u);
    // 0 to 1000 in steps of 7 is 143 values, and 8 kinds times 4 grades is 32. With 207 levels
    // that makes 947232 points.
    EXPECT_EQ(checked, levels.size() * 143 * 32);
}

TEST_F(ProgressTablesTest, ActivityBoardWindowsUnderAnInjectedClock) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    // The board's times are local times, so the process must be in the same zone that the Python
    // child sets for itself.
    ScopedTimeZone tz("Asia/Taipei");
    std::string out;
    ASSERT_EQ(RunTool({"python3", "-c",
                       "import os,time\nos.environ['TZ']='Asia/Taipei'; time.tzset()\n"
                       "print(int(time.mktime((2025,6,1,12,30,0,0,0,-1))))\n"},
                      &out),
              0);
    const int64_t boundary = std::stoll(out);  // "2506011230"
    WriteFile(dir_ / "sheet.xml",
              R"(<root><sheetstring id="1020000001" text1="A name that is longer than twenty-four bytes"/></root>)");
    // Entries 2 and 3 meet at the boundary, to show which side owns that second. Type 0 and sort 0
    // keep entries 4 and 5 off the board. Entries 1 and 7 share sort 1, and entry 6 has a start
    // time two digits too long and a negative icon.
    WriteFile(dir_ / "setting/actboard.xml",
              R"(<root><actboard id="1" type="1" sort="1" start_time="0" end_time="2001010000" param1="4"/>)"
              R"(<actboard id="2" type="1" sort="2" start_time="2001010000" end_time="2506011230"/>)"
              R"(<actboard id="3" type="1" sort="3" start_time="2506011230" end_time="2612310000"/>)"
              R"(<actboard id="4" type="0" sort="4"/><actboard id="5" type="2" sort="0"/>)"
              R"(<actboard id="6" type="2" sort="6" btnicon="-3" start_time="250101000099"/>)"
              R"(<actboard id="7" type="2" sort="1"/></root>)");
    ManualClock clock;
    SetClockSource(&clock);
    struct Case {
        int64_t now;
        std::vector<int> sorts;
    };
    // A window includes its start and excludes its end: one second before the boundary entry 2 is
    // listed, and at the boundary entry 3 takes over.
    for (Case c : {Case{boundary - 1, {1, 2, 6}}, Case{boundary, {1, 3, 6}}}) {
        clock.SetWallMicroseconds(c.now * 1000000);
        ASSERT_TRUE(Load());
        std::vector<int> sorts;
        for (const auto& [sort, entry] : ActBoard()) sorts.push_back(sort);
        EXPECT_EQ(sorts, c.sorts) << c.now;
        // Each turn needs a fresh load, since the windows are judged against the clock while
        // loading. The arena made in the last turn serves the Load after the loop.
        FreeXmlDefine();
        FreeStringTables();
        CreateStringArena();
    }
    SetClockSource(nullptr);
    // The entries' values (a later entry with the same sort replaces the earlier one).
    clock.SetWallMicroseconds((boundary - 1) * 1000000);
    SetClockSource(&clock);
    ASSERT_TRUE(Load());
    // The clock is a local object and must not stay the source after the test ends. The board is
    // already filled, so the reads below do without it.
    SetClockSource(nullptr);
    const ActBoardEntry& one = ActBoard().at(1);
    EXPECT_EQ(one.id, 7);
    // Entry 7 gives no param1 and gets the default -1. The 4 of entry 1, which it replaced, does
    // not show through.
    EXPECT_EQ(one.param1, -1);
    EXPECT_STREQ(one.start_time, "0");
    const ActBoardEntry& six = ActBoard().at(6);
    // The file's -3 becomes 0. The start time 250101000099 is cut to its first ten digits, a
    // missing end time reads as "0", and an entry without a sheet string has an empty name.
    EXPECT_EQ(six.btnicon, 0);
    EXPECT_STREQ(six.start_time, "2501010000");
    EXPECT_STREQ(six.end_time, "0");
    EXPECT_STREQ(six.name, "");
    EXPECT_EQ(ActBoard().at(2).param3, -1);
}

TEST_F(ProgressTablesTest, ActivityBoardNameIsCutTo24Bytes) {
    WriteFile(dir_ / "sheet.xml",
              R"(<root><sheetstring id="1020000001" text1="A name that is longer than twenty-four bytes"/></root>)");
    WriteFile(dir_ / "setting/actboard.xml", R"(<root><actboard id="1" type="1" sort="1"/></root>)");
    ASSERT_TRUE(Load());
    ASSERT_EQ(ActBoard().size(), 1u);
    // The kept text is 24 characters long, so the terminating zero comes on top of the 24 bytes.
    EXPECT_STREQ(ActBoard().at(1).name, "A name that is longer th");
}

}  // namespace

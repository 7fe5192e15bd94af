// datatool over a game folder with side files and progression tables: world bosses and star
// cards shown by key, the side files' store counts in the check, a Drop record's sums and the
// achievement types.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteFile;

// Checks what datatool prints for tables whose records are derived from several attributes or
// files. SetUp writes one folder that holds all the inputs, and the tests read it back with show
// for a single record or check for the store counts. The counts and sums expected in the tests
// follow directly from the records written here, so a change to one record usually means changing
// an expected text too. The last test replaces the table list to provoke a failed load.
class DatatoolSideFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(tool_)) << "build the datatool target";
        std::filesystem::create_directories(dir_ / "setting");
        WriteFile(dir_ / "setting/system_global.xml",
                  R"(<root><string><sheet>setting\sheet.xml</sheet></string><drop load="setting\drop.xml"/>)"
                  R"(<achievement load="setting\ach.xml"/><collection load="setting\cltn.xml"/></root>)");
        // The sheet ids are 1010000000 plus the achievement id. text1 repeats "A" for achievements
        // 1 and 3, so three achievements form two main types.
        WriteFile(dir_ / "setting/sheet.xml",
                  R"(<root><sheetstring id="1010000001" text1="A" text2="x"/><sheetstring id="1010000002" text1="B" text2="y"/>)"
                  R"(<sheetstring id="1010000003" text1="A" text2="z"/></root>)");
        // item3 comes without count3 and prob3, and adv_prob3 and adv_prob5 are 0, so the lists
        // have both a missing and a zero entry to handle.
        WriteFile(dir_ / "setting/drop.xml",
                  R"(<root><drop id="11" money="100" money_range="30" item1="21" count1="1" prob1="10" item2="22" count2="2")"
                  R"( prob2="20" item3="23" adv_prob1="10" adv_prob2="20" adv_prob3="0" adv_prob4="5" adv_prob5="0"/></root>)");
        WriteFile(dir_ / "setting/ach.xml",
                  R"(<root><achievement id="1" visible="1"/><achievement id="2" visible="1"/><achievement id="3" visible="1"/></root>)");
        // Two records of type 3 and one of type 0 give the two collection counts in the check
        // different values.
        WriteFile(dir_ / "setting/cltn.xml",
                  R"(<root><collection id="1" type="3" level="1"/><collection id="2" type="3" level="2"/><collection id="3" type="0" level="1"/></root>)");
        WriteFile(dir_ / "setting/fuse.xml", "<root/>");
        WriteFile(dir_ / "setting/battlepass.xml", "<root/>");
        WriteFile(dir_ / "setting/shop.xml", "<root/>");
        WriteFile(dir_ / "setting/rewardcondition.xml",
                  R"(<root><rewardcondition id="1" type="1" param1="0" btnicon="1" start_time="2401010000" end_time="9912310000"/></root>)");
        // Both schedule rows carry id 1, so the check can tell one activity from two conditions.
        WriteFile(dir_ / "setting/rewardcondition_schedule.xml",
                  R"(<root><RewardCondition_Schedule index="1" id="1" item1="5" count1="1"/>)"
                  R"(<RewardCondition_Schedule index="2" id="1" item1="5" count1="1"/></root>)");
        WriteFile(dir_ / "setting/worldboss.xml",
                  R"(<root><worldboss id="5" spawn_time="12:30" coord_3="8,9" bgm_file="boss.ogg" display="2"/></root>)");
        WriteFile(dir_ / "setting/pet_inlay.xml",
                  R"(<root><PetEquip RewardNum="1" RequireLevel="10"/><PetEquip RewardNum="2" RequireLevel="20"/>)"
                  R"(<SlotEffect EffectID="1" SlotAttrib="3" SlotEffectAttrib1="70" SlotEffectValue1="5"/></root>)");
        // An object footprint file without records.
        WriteFile(dir_ / "setting/veyrun.tic", std::string("OBJM\0\0\0\0\0\0\1\0", 12) + std::string(24, '\0'));
        // Three exchange rows share two groups. The expected count of 3 shows that rows are
        // counted, not groups.
        WriteFile(dir_ / "setting/star_client.xml",
                  R"(<root><cardInfo rank="3" name="12" level="5" prop1="4" value1="40" prop2="6" value2="-1" turn="2" upgrade="3"/>)"
                  R"(<exchange group="1"/><exchange group="2"/><exchange group="2"/></root>)");
    }
    int Run(std::vector<std::string> args, std::string* out) {
        args.insert(args.begin(), tool_);
        // Answers the tool's own exit status, since no Python process stands in between as in the
        // arrow test below.
        return RunTool(args, out);
    }
    TempDir dir_;
    std::string tool_ = std::string(VEYRUN_BINARY_DIR) + "/tools/datatool/datatool";
};

TEST_F(DatatoolSideFilesTest, ShowWorldBossAndStarCard) {
    std::string out;
    ASSERT_EQ(Run({"show", dir_.path(), "worldboss", "5"}, &out), 0);
    // Attributes that the record leaves out show their defaults, many of them -1. spawn_time
    // "12:30" splits into hour 12, minute 30 and second 0, coord_3 "8,9" into x and y, and
    // display="2" prints as 1.
    EXPECT_EQ(out,
              "id = 5\nmonster_id = -1\nspawn_weekday = -1\nspawn_hour = 12\nspawn_minute = 30\nspawn_second = 0\n"
              "map_id = -1\ncoord_1_x = 0\ncoord_1_y = 0\ncoord_2_x = 0\ncoord_2_y = 0\ncoord_3_x = 8\ncoord_3_y = 9\n"
              "alive_time = -1\nlast_hit_reward = -1\ntier3_threshold = -1\ntier3_reward = -1\ntier2_threshold = -1\n"
              "tier2_reward = -1\ntier1_threshold = -1\ntier1_reward = -1\nparticipation_reward = -1\n"
              "field_brightness = -1\nbgm_file = boss.ogg\nmap_canTeleport = 0\nbroadcast = 0\nranking = 0\n"
              "boss_icon = -1\nbroadcast_text = -1\ndisplay = 1\n");
    // The key packs rank, name and level into decimal places: 3 * 10000 + 12 * 100 + 5 = 31205. A
    // property prints as prop:value, so prop2 6 with value2 -1 becomes 6:-1.
    ASSERT_EQ(Run({"show", dir_.path(), "starcard", "31205"}, &out), 0);
    EXPECT_EQ(out, "turn = 2\nupgrade = 3\nproperties = 4:40 6:-1\n");
    // No boss has id 6, and show reports an unknown key through status 1.
    EXPECT_EQ(Run({"show", dir_.path(), "worldboss", "6"}, &out), 1);
}

TEST_F(DatatoolSideFilesTest, CheckCountsTheSideFiles) {
    std::string out;
    ASSERT_EQ(Run({"check", dir_.path()}, &out), 0) << out;
    // The leading line break ties the match to the start of a line, and the unbroken text also
    // fixes the order of the stores up to the closing "load ok".
    EXPECT_NE(out.find("\nstore rewardcond.activities 1\nstore rewardcond.conditions 2\nstore worldboss 1\n"
                       "store starcard.info 1\nstore starcard.exchanges 3\nstore achievement.main_types 2\nstore actboard 0\n"
                       "store collection.type0 1\nstore collection.type3 2\n"
                       "store petinlay.steps 2\nstore petinlay.effects 1\nstore objects 0\n"
                       "load ok\n"),
              std::string::npos)
        << out;
    // Two loads share step number 40, so a step is identified by its number and name together.
    EXPECT_NE(out.find("\nstep 40 LoadStarCardInfo ok\nstep 40 LoadStarExchange ok\n"), std::string::npos);
    EXPECT_NE(out.find("\nstep 48 RewardCond::LoadAll ok\nstep 49 WorldBoss::Load ok\n"), std::string::npos);
}

// Drop's item, count, prob and adv_prob print as one list each; item3 has no count3, so it stays
// in the list but is not counted, and the adv chances are running sums.
TEST_F(DatatoolSideFilesTest, ShowDropAndAchievement) {
    // Builds one expected list line: the given values, then zeros for the unused slots. Each call
    // adds up to 20 slots, for example 3 items and 17 zeros or 2 counts and 18 zeros.
    const auto list = [](std::string head, int zeros) {
        for (int i = 0; i < zeros; ++i) head += " 0";
        return head + "\n";
    };
    std::string out;
    ASSERT_EQ(Run({"show", dir_.path(), "drop", "11"}, &out), 0);
    // The money bounds are 100 - 30 = 70 and 100 + 30 = 130, and prob_sum is 10 + 20 = 30. The adv
    // chances 10, 20, 0, 5, 0 add up step by step to 10, 30, 30, 35, 35, so a zero chance repeats
    // the sum before it.
    EXPECT_EQ(out, "money_low = 70\nmoney_high = 130\nnum = 0\nfactor = 0\nprob_sum = 30\n" + list("item = 21 22 23", 17) +
                       list("count = 1 2", 18) + list("prob = 10 20", 18) +
                       "item_count = 2\nadv_factor = 0\nadv_prob = 10 30 30 35 35\nadv_count = 5\nname = \n");
    ASSERT_EQ(Run({"show", dir_.path(), "achievement", "3"}, &out), 0);
    // Type numbers start at 0. "A" is the first main type, and achievement 3 is the second record
    // under it after achievement 1, hence sub_type 1. Only the start of the output is compared.
    EXPECT_EQ(out.rfind("id = 3\nmain_type = 0\nsub_type = 1\nmain_type_text = A\nsub_type_text = z\n", 0), 0u) << out;
}

TEST_F(DatatoolSideFilesTest, ArrowItemWithoutTheLeftHandFlagFailsTheLoad) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    // This replaces the whole table list, so the other tables written by SetUp are no longer named
    // in it and the item table is the one under test.
    WriteFile(dir_ / "setting/system_global.xml", R"(<root><string/><item load="setting\item.xml"/></root>)");
    WriteFile(dir_ / "setting/item.xml", R"(<root><item id="3" type="26"/></root>)");
    std::string out;
    ASSERT_EQ(RunTool({"python3", "-c",
                       "import subprocess,sys; p=subprocess.run(sys.argv[1:],capture_output=True);"
                       "sys.stdout.write(p.stderr.decode('utf-8')+'|'+str(p.returncode))",
                       tool_, "check", dir_.path()},
                      &out),
              0);
    // stderr is decoded as UTF-8 because the message has Chinese text. The comparison is exact, so
    // one more line on stderr would fail the test.
    EXPECT_EQ(out, "LoadXmlDefine: step 33 CheckArrowItemFlags failed: Item(ID:3) 箭矢類道具必須有左手裝備旗標\n|1");
}

}  // namespace

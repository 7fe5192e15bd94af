// datatool end to end over a game folder written by a Python script (UTF-8 files with Chinese
// texts, one table inside data1.pak); expected bytes come from Python's cp950 codec.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/sanitizer.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;

// Writes a whole game folder with a Python script, runs datatool on it and compares the printed
// bytes. The fixture runs the script before each test and keeps the three cp950 strings it prints,
// so the expected values do not come from the code under test. Tests that need only stdout and the
// status go through Datatool, while those that read stderr start the tool from Python. Some tests
// then remove or overwrite a file before running the tool, which is possible because each test has
// its own folder.
const char* kMakeGame = R"PY(
import os, sys, zipfile
root = sys.argv[1]
def w(path, text):
    p = os.path.join(root, *path.split('/'))
    os.makedirs(os.path.dirname(p), exist_ok=True)
    open(p, 'w', encoding='utf-8').write(text)
name = '\u9ec3\u91d1\u6d77\u5cb8\u7684\u6c99\u7058\u8207\u9ad8\u5927\u6a39\u6797\u5c71'  # 13 characters, 26 bytes
music = 'm' + '\u9f8d' * 20  # 41 bytes in cp950
hello = '\u4f60\u597d\uff0c\u4e16\u754c'
w('setting/system_global.xml',
  '<root><charset charset="5"/>'
  '<string><load>setting\\big5\\msg.xml</load><sheet>setting\\big5\\sheet.xml</sheet></string>'
  '<stage load="setting\\stage.xml"/><treasuremap load="setting\\tm.xml"/><word load="setting\\word.xml"/>'
  '<theme load="setting\\theme.xml"/><item load="setting\\item.xml"/><itemset load="setting\\set.xml"/>'
  '<adv load="setting\\adv.xml"/><investitem load="setting\\invest.xml"/><npc load="setting\\npc.xml"/>'
  '<quest load="setting\\big5\\quest.xml"/><class load="setting\\class.xml"/><pet load="setting\\pet.xml"/><make load="setting\\make.xml"/><petattrib load="setting\\attrib.xml"/></root>')
w('setting/big5/msg.xml', '<root><string id="100" text="%s"/><string id="101" text="x"/><string id="102" text="a&#10;b\\c"/></root>' % hello)
w('setting/eng/msg.xml', '<root><string id="100" text="Hello, world"/></root>')
w('setting/big5/sheet.xml', '<root><sheetstring id="1290000001" text1="%s" text2="two"/>'
  '<sheetstring id="1210001234" text1="Kitten"/><sheetstring id="1060000000" text1="Novice" text2="Beginner"/></root>' % name)
w('setting/eng/sheet.xml', '<root><sheetstring id="1290000001" text1="Golden coast"/></root>')
w('setting/stage.xml', '<root><stage id="1" music1="%s" light="3" mapping="1 2"/><stage id="7"/></root>' % music)
w('setting/word.xml', '<root><word id="4" word3="33"/></root>')
w('setting/item.xml', '<root><flag __name__="sell" __value__="4"/><item id="12" attack="100" attack_range="20" sell="1" '
  'delete_time="2024-01-31 23:59:59"/></root>')
w('setting/set.xml', '<root><itemset id="3" head="12"/></root>')
w('setting/adv.xml', '<root><adv id="1" adv_type="0" level="3" value="2" hp_to="30" magic="101, 102,103"/></root>')
w('setting/invest.xml', '<root><investitem id="70000" exploit="3" exp="9"/><investitem id="70000" exploit="4" exp="11"/></root>')
w('setting/npc.xml', '<root><npc id="1234" level="40" HP="900" magic_assis2="3" magic_heal1="1" magic_heal2="2" '
  'magic_combat3="4" drop_id="5"/><npc id="7" magic_combat1="1" magic_combat4="4"/></root>')
w('setting/pet.xml', '<root><pet id="1234" pic="5" pic2="6" move_speed="11" shadow="18" sound_dead="purr"/></root>')
w('setting/make.xml', '<root><make id="3" mat1="5" num1="2" mat3="7" num3="1" mat4="8"/></root>')
w('setting/attrib.xml', '<root><petattrib id="1" kind="23" level="180" attack="30" attack_range="5"/></root>')
w('setting/chardef.xml', '<root><bhair><number>1</number><number>2</number></bhair><hcolor/><ride number="7"/>'
  '<ride number="8"/><head number="4"/><hands number="5"/><hands number="6"/><bubble_group number="3"/></root>')
w('setting/big5/quest.xml', '<root><quest id="3" pre_quest="12,15,19,20" pre_ach="4" step01="Kill %12% wolves" '
  'step02="50% off %3% left %%"/></root>')
w('setting/class.xml', '<root><class id="0"/></root>')
w('setting/fuse.xml', '<root><fuse item_id="5" fuse_id="1" type="1"/></root>')
w('setting/worldboss.xml', '<root/>')
w('setting/battlepass.xml', '<root/>')
w('setting/shop.xml', '<root/>')
w('setting/rewardcondition.xml', '<root/>')
open(os.path.join(root, 'setting', 'veyrun.tic'), 'wb').write(b'OBJM' + bytes(4) + (0x10000).to_bytes(4, 'little') + bytes(20) + bytes(4))
w('setting/theme.xml', '<root><theme id="2" color_def="0x010203"/></root>')
with zipfile.ZipFile(os.path.join(root, 'data1.pak'), 'w') as z:
    z.writestr('setting/tm.xml', '<root><treasuremap id="9" drop="5"/></root>')
def h(b): return b.hex()
print(h(name.encode('cp950')[:24]))
print(h(music.encode('cp950')[:31]))
print(h(hello.encode('cp950')))
)PY";

// Turns pairs of hex digits back into bytes. The script prints hex so that cp950 bytes never pass
// through Python's text output. The loop needs two characters for a byte, so a single one left at
// the end, such as the final line break, is ignored.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Holds the exit status and the captured output of one direct run.
struct Result {
    int status;
    std::string out;
};

// Puts the tool's path before the arguments, so callers pass just the command and its operands.
Result Datatool(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(VEYRUN_BINARY_DIR) + "/tools/datatool/datatool");
    Result r;
    r.status = RunTool(args, &r.out);
    return r;
}

class DatatoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip comes first because the folder itself is written by Python; without it there is
        // nothing to load.
        if (!testing_support::HaveTool("python3")) GTEST_SKIP();
        ASSERT_TRUE(std::filesystem::exists(std::string(VEYRUN_BINARY_DIR) + "/tools/datatool/datatool"))
            << "build the datatool target";
        std::string out;
        ASSERT_EQ(RunTool({"python3", "-c", kMakeGame, dir_.path()}, &out), 0);
        // The script prints three lines: the name cut to 24 of its 26 bytes, the music cut to 31
        // of 41, and the whole greeting. a and b are the first two line breaks. The last piece
        // still has its own line break, which Unhex drops.
        size_t a = out.find('\n'), b = out.find('\n', a + 1);
        name_ = Unhex(out.substr(0, a));
        music_ = Unhex(out.substr(a + 1, b - a - 1));
        hello_ = Unhex(out.substr(b + 1));
    }
    TempDir dir_;
    // cp950 bytes, not UTF-8: name_ and music_ are already cut to the lengths that the stage
    // record is expected to show.
    std::string name_, music_, hello_;
};

TEST_F(DatatoolTest, CheckPrintsCountsStepsAndTables) {
    Result r = Datatool({"check", dir_.path()});
    EXPECT_EQ(r.status, 0) << r.out;
    // The fuse file's progress texts stay on stdout for check and come first.
    EXPECT_EQ(r.out.rfind("> File:\\setting\\fuse.xml\n  > done.\nPrestigeData load failed! i:1 \nPrestigeData load failed! i:2 \n"
                          "PrestigeData load failed! i:3 \nPrestigeData load failed! i:4 \nPrestigeData load failed! i:5 \n"
                          "strings 3 3\nstep 1 Stage ok\nstep 2 Magic ok\n"
                          "step 3 Npc ok\nstep 4 Item ok\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nstep 10 Shop ok\nstep 10 Make ok\n"), std::string::npos);
    // tm.xml exists only inside data1.pak, so this line also shows that a table can be read from
    // the archive.
    EXPECT_NE(r.out.find("\nstep 13 Treasuremap ok\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nstep 44 Theme ok\nstep 44 ActivityURL ok\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nstep post BuildAchievementTypes ok\nstep post CheckLoadedTables ok\n"),
              std::string::npos);
    // A table line gives the record count and the highest key: stages 1 and 7 print "2 7", and Npc
    // prints 1234 although record 7 comes later in its file. The petattrib key combines both
    // attributes: 23 * 181 + 180 = 4343. investitem counts 1 because its two records share an id,
    // and rides counts 3 for two ride elements, so a store's count need not equal its number of
    // elements.
    EXPECT_NE(r.out.find("\ntable Stage 2 7\ntable Magic 0 0\ntable Npc 2 1234\ntable Item 1 12\ntable Adv 1 1\n"
                         "table Itemset 1 3\ntable Jeweleffect 0 0\ntable CustomAdv 0 0\ntable Skill 0 0\ntable Make 1 3\n"
                         "table Mat 0 0\ntable Pet 1 1234\ntable petattrib 1 4343\ntable Petaspect 0 0\ntable Petskill 0 0\n"
                         "table Petstar 0 0\ntable Treasuremap 1 9\ntable Word 1 4\ntable Theme 1 2\ntable Quest 1 3\n"
                         "table Doll 0 0\n"
                         "table Furniture 0 0\ntable CatchPet 0 0\ntable Crops 0 0\ntable JumpMap 0 0\n"
                         "table JumpMapClass 0 0\ntable Clothesrule 0 0\ntable Class 1 0\ntable Achievement 0 0\n"
                         "table Collection 0 0\ntable Drop 0 0\ntable Gcontrib 0 0\ntable Exchange 0 0\ntable Crown 0 0\n"
                         "table LoginGift 0 0\ntable ActivityURL 0 0\ntable ExchangeGroup 0 0\ntable Shop 0 0\n"
                         "table Prestige 0 0\ntable OnlineGift 0 0\ntable Roulette 0 0\ntable Mall 0 0\n"
                         "store fuse.type1 1\nstore fuse.other 0\nstore investitem 1\n"
                         "store chardef.boy_hair 2\nstore chardef.girl_hair 0\nstore chardef.hcolor 1\n"
                         "store chardef.scolor 0\nstore chardef.rides 3\nstore chardef.head 1\nstore chardef.right 0\n"
                         "store chardef.left 0\nstore chardef.body 0\nstore chardef.feet 0\nstore chardef.back 0\n"
                         "store chardef.hands 2\nstore chardef.bubble_groups 1\nstore chardef.bubble_data 0\n"
                         "store rewardcond.activities 0\nstore rewardcond.conditions 0\nstore worldboss 0\nstore starcard.info 0\n"
                         "store starcard.exchanges 0\nstore achievement.main_types 0\nstore actboard 0\nstore petinlay.steps 0\n"
                         "store petinlay.effects 0\nstore objects 0\nload ok\n"),
              std::string::npos)
        << r.out;
}

TEST_F(DatatoolTest, ShowMsgAndSheetAnswerInCp950) {
    Result r = Datatool({"show", dir_.path(), "stage", "1"});
    ASSERT_EQ(r.status, 0);
    // The stage has no name of its own in the table; it comes from sheet id 1290000001, that is
    // 1290000000 plus the stage id. Both cuts fall between characters: 24 bytes are 12 characters,
    // and 31 bytes are "m" and 15 double-byte characters.
    EXPECT_EQ(r.out.rfind("name = " + name_ + "\nflag = 0\nmap = \nbrush = \nmsg = \nsmap = \nmusic1 = " + music_ + "\n", 0),
              0u);
    EXPECT_NE(r.out.find("\nlight = 3\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nmapping = 1 2\n"), std::string::npos);
    // The table is named Treasuremap in the check's output, so the different capitals here show
    // that case does not matter.
    r = Datatool({"show", dir_.path(), "TreasureMap", "9"});
    EXPECT_NE(r.out.find("\ndrop = 5\n"), std::string::npos);
    // A single id prints the bare text, without the id and tab that several ids get.
    r = Datatool({"msg", dir_.path(), "100"});
    EXPECT_EQ(r.out, hello_ + "\n");
    // Several ids: one line each, the line breaks and backslashes of a text written as escapes; an
    // unknown id has an empty text.
    r = Datatool({"msg", dir_.path(), "101", "102", "100", "999"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "101\tx\n102\ta\\nb\\\\c\n100\t" + hello_ + "\n999\t\n");
    // An argument that is not a number is a usage error with status 2, apart from status 1 for a
    // record that is not found.
    EXPECT_EQ(Datatool({"msg", dir_.path(), "100", "x"}).status, 2);
    // The column counts from 0, so 1 selects text2.
    r = Datatool({"sheet", dir_.path(), "1290000001", "1"});
    EXPECT_EQ(r.out, "two\n");
    // The last argument limits the bytes, not the characters: 4 bytes are the first two Chinese
    // characters. No byte is set aside here, unlike the size of the pm command.
    r = Datatool({"sheet", dir_.path(), "1290000001", "0", "4"});
    EXPECT_EQ(r.out, name_.substr(0, 4) + "\n");
    // Id 2 lies between the existing stages 1 and 7, so a gap below the highest id must also count
    // as not found, with nothing on stdout.
    r = Datatool({"show", dir_.path(), "stage", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(DatatoolTest, ShowItemAndAdv) {
    Result r = Datatool({"show", dir_.path(), "item", "12"});
    ASSERT_EQ(r.status, 0);
    // The value is 0x80000004: the 4 is the value that the flag element gives to "sell", and the
    // top bit is set as well. It prints as an unsigned number, so it does not turn negative.
    EXPECT_NE(r.out.find("\nflag = 2147483652\n"), std::string::npos) << r.out;
    // The record keeps bounds, not a centre and a spread: 100 with range 20 becomes 80 and 120,
    // and attack_range holds the upper one.
    EXPECT_NE(r.out.find("\nattack = 80\nattack_range = 120\n"), std::string::npos);
    // The seconds of the time in the table are dropped.
    EXPECT_NE(r.out.find("\ndelete_time = 2024-01-31 23:59\n"), std::string::npos);
    // The item does not name its set. The link comes from the itemset record whose head is 12.
    EXPECT_NE(r.out.find("\nset_id = 3\n"), std::string::npos);
    r = Datatool({"show", dir_.path(), "adv", "1"});
    // The list entry carries its length before its values: 3, then 101, 102 and 103. The spaces in
    // "101, 102,103" do not disturb the split.
    EXPECT_EQ(r.out, "adv_type = 0\nlevel = 3\nvalue = 2\nentry = 1 0 30\nentry = 46 3 101 102 103\n");
    r = Datatool({"show", dir_.path(), "investitem", "70000"});  // the later record replaced the first
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "exploit = 4\nexp = 11\n");
    r = Datatool({"show", dir_.path(), "investitem", "5"});
    EXPECT_EQ(r.status, 1);
}

TEST_F(DatatoolTest, ShowNpcMirrorPetMakeAndPetattrib) {
    // The pet's Npc record: its picture, name and speeds, zeros elsewhere (the level, HP, magic
    // lists and drop of the Npc table's record are gone).
    Result r = Datatool({"show", dir_.path(), "npc", "1234"});
    ASSERT_EQ(r.status, 0);
    // Pet and Npc both have id 1234, and the pet's data win. The name Kitten comes from sheet id
    // 1210001234, and level 40 from npc.xml has become 0.
    EXPECT_EQ(r.out.rfind("pic = 5\nname = Kitten\nlevel = 0\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nHP = 0\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nmove_speed = 11\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nshadow = 18\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nmagic_assis2 = 0\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nsound_normal = \nsound_attack = \nsound_dead = purr\n"), std::string::npos);
    EXPECT_NE(r.out.find("\ndrop_id = 0\nassist_count = 0\nheal_count = 0\ncombat_count = 0\n"), std::string::npos);
    r = Datatool({"show", dir_.path(), "npc", "7"});
    // Npc 7 has no pet, so its own record stays. Slots 2 and 3 are empty, yet combat_count is 2:
    // the empty slots are skipped and do not end the count.
    EXPECT_NE(r.out.find("\nmagic_combat1 = 1\nmagic_combat2 = 0\nmagic_combat3 = 0\nmagic_combat4 = 4\n"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nassist_count = 0\nheal_count = 0\ncombat_count = 2\n"), std::string::npos);
    r = Datatool({"show", dir_.path(), "pet", "1234"});
    // pic and pic2 are both given, which makes two pictures.
    EXPECT_NE(r.out.find("\npic_count = 2\n"), std::string::npos) << r.out;
    r = Datatool({"show", dir_.path(), "make", "3"});
    // Three materials are named, but mat4 has no num4 and is not counted. The empty slot 2 does
    // not stop the count before mat3.
    EXPECT_NE(r.out.find("\nmat_count = 2\n"), std::string::npos) << r.out;
    // This table takes two operands, kind and level, because both make up its key.
    r = Datatool({"show", dir_.path(), "petattrib", "23", "180"});
    EXPECT_EQ(r.status, 0);
    // Attack 30 with range 5 is stored as the bounds 25 and 35, as for items.
    EXPECT_EQ(r.out.rfind("kind = 23\nlevel = 180\nHP = 0\nMP = 0\nattack = 25\nattack_range = 35\n", 0), 0u) << r.out;
    // Kind 24 at level 0 has the key 24 * 181 = 4344, just one past the highest key in the table,
    // so this also tests the upper edge.
    r = Datatool({"show", dir_.path(), "petattrib", "24", "0"});
    EXPECT_EQ(r.status, 1);
    r = Datatool({"show", dir_.path(), "quest", "3"});
    // A number between percent signs becomes %d and moves to the parameter list. "%%" becomes %d
    // with parameter 0, while the percent sign in "50% off" stays because no number follows it up
    // to the next sign.
    EXPECT_NE(r.out.find("\nstep01 = Kill %d wolves\nstep02 = 50% off %d left %d\nstep03 = \n"), std::string::npos) << r.out;
    // pre_quest names four quests, but only the first three are kept: 12, 15 and 19. The step
    // count is 2, and the unused steps still print a line with an empty parameter list.
    EXPECT_NE(r.out.find("\nrequired_quest_count = 3\nrequired_quests = 12 15 19\nrequired_ach_count = 1\n"
                         "required_achs = 4\nstep_count = 2\nstep01_params = 12\nstep02_params = 3 0\n"
                         "step03_params = \nstep04_params = \nstep05_params = \nstep06_params = \n"
                         "step07_params = \nstep08_params = \n"),
              std::string::npos)
        << r.out;
    r = Datatool({"show", dir_.path(), "class", "0"});  // class 0 through the getter that accepts it
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "text1 = Novice\ntext2 = Beginner\ntext3 = \n");
}

TEST_F(DatatoolTest, LanguageFourReadsTheEnglishFiles) {
    // system_global.xml names the big5 files whatever the language is, so the option must redirect
    // the load to the eng folder. The stage below gets its English name in the same way, through
    // the sheet.
    Result r = Datatool({"msg", "--language", "4", dir_.path(), "100"});
    EXPECT_EQ(r.out, "Hello, world\n");
    r = Datatool({"show", "--language", "4", dir_.path(), "stage", "1"});
    EXPECT_EQ(r.out.rfind("name = Golden coast\n", 0), 0u);
}

TEST_F(DatatoolTest, MissingTableFileFailsTheCheckAndIsNamed) {
    // system_global.xml still lists word.xml, so the load meets a named file that does not exist.
    std::filesystem::remove(dir_ / "setting/word.xml");
    std::string err = dir_ / "err.txt";
    // stderr is read back through a shell-free redirect: python runs datatool.
    std::string out;
    // Latin-1 has a character for each byte value, so decoding cannot fail on cp950 output. The
    // returned status is Python's; the tool's own is the last field of out.
    int status = RunTool({"python3", "-c",
                          "import subprocess,sys; p=subprocess.run(sys.argv[1:],capture_output=True);"
                          "sys.stdout.write(p.stdout.decode('latin-1')+'|'+p.stderr.decode('latin-1')+'|'+str(p.returncode))",
                          std::string(VEYRUN_BINARY_DIR) + "/tools/datatool/datatool", "check", dir_.path()},
                         &out);
    ASSERT_EQ(status, 0);
    EXPECT_NE(out.find("step 25 Word failed\n"), std::string::npos) << out;
    // The bar right after the line break shows that "load failed" is the last line of stdout.
    EXPECT_NE(out.find("load failed\n|"), std::string::npos) << out;
    // The text between the two bars is the whole of stderr, so the message must stand there alone,
    // followed by status 1.
    EXPECT_NE(out.find("|LoadXmlDefine: step 25 Word failed: setting\\word.xml\n|1"), std::string::npos) << out;
}

}  // namespace

namespace {

// Runs datatool through Python, with its address space limited to limitBytes when not 0, and
// answers "stdout|stderr|status".
std::string DatatoolWithStderr(std::vector<std::string> args, long long limitBytes = 0) {
    // The script takes the limit as its first argument and the command after it. The limit is set
    // through preexec_fn, which runs in the child just before datatool starts, so Python itself
    // keeps its full address space.
    std::vector<std::string> argv = {
        "python3", "-c",
        "import resource,subprocess,sys\n"
        "lim=int(sys.argv[1])\n"
        "pre=(lambda: resource.setrlimit(resource.RLIMIT_AS,(lim,lim))) if lim else None\n"
        "p=subprocess.run(sys.argv[2:],capture_output=True,preexec_fn=pre)\n"
        "sys.stdout.write(p.stdout.decode('latin-1')+'|'+p.stderr.decode('latin-1')+'|'+str(p.returncode))",
        std::to_string(limitBytes), std::string(VEYRUN_BINARY_DIR) + "/tools/datatool/datatool"};
    // The tool's arguments must come last, since the script passes everything after the limit on
    // as the command.
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(RunTool(argv, &out), 0);
    return out;
}

// Writes a footprint file with either one full record or only a huge count. The header takes 32
// bytes, followed by a 32-bit record count. A point list is a 32-bit length and then pairs of
// 16-bit coordinates, all little-endian. With "big" the file claims 0x7FFFFFFF records but ends
// after 200 bytes; another mode word writes the record with id 77.
const char* kWriteFootprints = R"PY(
import struct, sys
def pts(p): return struct.pack('<i', len(p)) + b''.join(struct.pack('<hh', *q) for q in p)
rec = struct.pack('<i', 77) + b'lamp'.ljust(28, b'\0') + bytes(44 + 4 + 40 + 16) + bytes([6]) + struct.pack('<iii', 0, -8, 30)
rec += pts([(0, 0), (1, -2)]) + pts([]) + pts([(3, 4)]) + struct.pack('<i', 1) + bytes(5)
header = b'OBJM' + bytes(4) + struct.pack('<I', 0x20000) + bytes(20)
big = (header + struct.pack('<i', 0x7FFFFFFF)).ljust(200, b'\0')
open(sys.argv[1], 'wb').write(big if sys.argv[2] == 'big' else header + struct.pack('<i', 1) + rec)
)PY";

TEST_F(DatatoolTest, ShowObjectPrintsTheFootprint) {
    // Replaces the file without records that SetUp wrote.
    ASSERT_EQ(RunTool({"python3", "-c", kWriteFootprints, dir_ / "setting/veyrun.tic", "one"}), 0);
    Result r = Datatool({"show", dir_.path(), "object", "77"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The three lists of the record print in file order, and the empty second one keeps its line
    // with nothing after the equals sign. Negative values such as -8 and -2 show that anchors and
    // points are read as signed numbers.
    EXPECT_EQ(r.out, "name = lamp\nkind = 6\nanchor_x = -8\nanchor_y = 30\nblock = 0,0 1,-2\nlist2 =\nlist3 = 3,4\n");
    EXPECT_EQ(Datatool({"show", dir_.path(), "object", "78"}).status, 1);
    EXPECT_NE(Datatool({"check", dir_.path()}).out.find("\nstore objects 1\nload ok\n"), std::string::npos);
}

TEST_F(DatatoolTest, AFailedFootprintLoadFailsTheCheckAndNamesTheFile) {
    // The footprint file is not listed in system_global.xml, yet the load depends on it: without
    // it the check ends with status 1.
    std::filesystem::remove(dir_ / "setting/veyrun.tic");
    std::string out = DatatoolWithStderr({"check", dir_.path()});
    // The store lines are still printed after the failure, with 0 objects, and the verdict follows
    // them.
    EXPECT_NE(out.find("\nstore objects 0\nload failed\n|"), std::string::npos) << out;
    EXPECT_NE(out.find("setting\\veyrun.tic\n|1"), std::string::npos) << out;
}

TEST_F(DatatoolTest, AHugeFootprintCountFailsWithoutALargeAllocation) {
    ASSERT_EQ(RunTool({"python3", "-c", kWriteFootprints, dir_ / "setting/veyrun.tic", "big"}), 0);
    // 512 MB of address space: far below what 0x7FFFFFFF records would take (AddressSanitizer
    // reserves its shadow memory up front, so its build runs without the limit).
#if defined(VEYRUN_ADDRESS_SANITIZED)
    const long long limit = 0;
#else
    // 512 * 2^20 is 536870912 bytes. Even at one byte for each record the claimed count would need
    // about 2 GB, so reserving memory for it up front would fail under this limit.
    const long long limit = 512LL << 20;
#endif
    std::string out = DatatoolWithStderr({"check", dir_.path()}, limit);
    // The tool must reach its normal failure report. A crash or an abort on a failed allocation
    // would leave out this line and change the status checked below.
    EXPECT_NE(out.find("\nstore objects 0\nload failed\n|"), std::string::npos) << out;
    EXPECT_NE(out.find("setting\\veyrun.tic\n|1"), std::string::npos) << out;
}

}  // namespace

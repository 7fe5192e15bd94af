// The Quest table through the master loader: id lists, localised paths, step preparation (also
// against a Python model of the placeholder rule under the Big5 and UTF-8 sets) and the step
// renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/quest_tables.h"
#include "engine/charset/charset.h"
#include "tests/client/data/empty_side_files.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// Gives each test a fresh directory holding a master file, an empty string sheet and two language
// versions of the quest file. The test supplies the big5 version through Load; the eng version is
// fixed and holds quest 5.
class QuestTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateStringArena();
        std::filesystem::create_directories(dir_ / "setting/big5");
        std::filesystem::create_directories(dir_ / "setting/eng");
        WriteEmptySideFiles(dir_.path());
        // The path is written with backslashes and names the big5 folder. The loader has to find
        // setting/big5/quest.xml from it, or the eng counterpart when that language is set.
        WriteFile(dir_ / "sys.xml", R"(<root><string sheet="sheet.xml"/><quest load="setting\big5\quest.xml"/></root>)");
        WriteFile(dir_ / "sheet.xml", "<root/>");
        WriteFile(dir_ / "setting/eng/quest.xml", R"(<root><quest id="5" name="English"/></root>)");
    }
    // The language is global state, so it goes back to 1 here; otherwise a test that switched to 4
    // would make later ones read the eng file.
    void TearDown() override {
        FreeXmlDefine();
        FreeStringTables();
        SetLanguage(1);
    }
    // Wraps the given records in a root element, then loads strings before tables. The result is
    // false if either load fails, and the tables are not tried once the strings have failed.
    bool Load(const std::string& quests) {
        WriteFile(dir_ / "setting/big5/quest.xml", "<root>" + quests + "</root>");
        return LoadStringTables("sys.xml", 2) && LoadXmlDefine("sys.xml");
    }
    TempDir dir_;
    // Must stay declared after dir_: members are initialised in declaration order, and this one
    // reads dir_.path(). Both exist before SetUp runs.
    ScopedChdir cd_{dir_.path()};
};

// Joins the parameters of a step with spaces; step is the zero-based array index. A step without
// placeholders gives an empty string.
std::string Params(const QuestDefine* q, int step) {
    std::string out;
    for (int i = 0; i < q->step_param_count[step]; ++i) out += (i ? " " : "") + std::to_string(q->step_params[step][i]);
    return out;
}

TEST_F(QuestTest, IdListsStepsAndHighestId) {
    // Quest 1 lists four required quests but three are kept, so 20 is dropped. The empty step04
    // ends the step list at 3, which leaves step05 as raw text. Quest 2049 is one past the highest
    // accepted id.
    ASSERT_TRUE(Load(R"(<quest id="1" pre_quest="12,15,19,20" pre_ach="7" step01="Kill %12% wolves" )"
                     R"(step02="%1% and %22% and %%" step03="50% off" step04="" step05="%4%"/>)"
                     R"(<quest id="2" pre_quest="" pre_ach="x,9" step01="a" step02="b" step04="%4%"/>)"
                     R"(<quest id="2048" delitem05="77" areaID08="8" area08="far" beginID01="3" begin01="gate"/>)"
                     R"(<quest id="2049"/>)"));
    const QuestDefine* q = datas::GetQuestData(1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->required_quest_count, 3);
    EXPECT_EQ(q->required_quests[2], 19);
    EXPECT_EQ(q->required_ach_count, 1);
    EXPECT_EQ(q->required_achs[0], 7);
    EXPECT_EQ(q->step_count, 3);
    EXPECT_STREQ(q->step[0], "Kill %d wolves");
    EXPECT_EQ(Params(q, 0), "12");
    // An empty pair, %%, is also a placeholder and takes parameter 0, hence "1 22 0".
    EXPECT_STREQ(q->step[1], "%d and %d and %d");
    EXPECT_EQ(Params(q, 1), "1 22 0");
    // A percent sign with no closing partner after its digits is plain text and stays as written.
    EXPECT_STREQ(q->step[2], "50% off");
    EXPECT_EQ(q->step_param_count[2], 0);
    EXPECT_STREQ(q->step[4], "%4%");  // after the empty step: neither counted nor prepared
    const QuestDefine* two = datas::GetQuestData(2);
    EXPECT_EQ(two->required_quest_count, 0);
    EXPECT_EQ(two->required_ach_count, 2);
    EXPECT_EQ(two->required_achs[0], 0);  // a piece without digits
    EXPECT_EQ(two->step_count, 2);
    EXPECT_STREQ(two->step[3], "%4%");
    const QuestDefine* last = datas::GetQuestData(2048);
    ASSERT_NE(last, nullptr);
    // Numbered attributes count from 01, so delitem05 is index 4 and area08 is index 7.
    EXPECT_EQ(last->delitem[4], 77);
    EXPECT_EQ(last->area_ids[7], 8);
    EXPECT_STREQ(last->area_texts[7], "far");
    EXPECT_EQ(last->begin_ids[0], 3);
    EXPECT_STREQ(last->begin_texts[0], "gate");
    EXPECT_EQ(datas::GetQuestData(2049), nullptr);
    // The rejected quest 2049 must not raise the highest id.
    EXPECT_EQ(datas::GetQuestHighestId(), 2048);
    std::string out;
    const long long key[] = {1};
    ASSERT_TRUE(DescribeTableRecord("quest", key, out));
    EXPECT_NE(out.find("\nstep01 = Kill %d wolves\n"), std::string::npos) << out;
    // The dump lists the values kept, not those in the file: 12 15 19 without the 20. Steps
    // without parameters still print their line, with nothing after the equals sign.
    EXPECT_NE(out.find("\nrequired_quest_count = 3\nrequired_quests = 12 15 19\nrequired_ach_count = 1\n"
                       "required_achs = 7\nstep_count = 3\nstep01_params = 12\nstep02_params = 1 22 0\n"
                       "step03_params = \nstep04_params = \n"),
              std::string::npos)
        << out;
}

TEST_F(QuestTest, EnglishOpensTheLocalisedPath) {
    // Has to come before Load, since the language decides which file is opened during loading.
    SetLanguage(4);
    ASSERT_TRUE(Load(""));  // the big5 file is empty; the eng one holds quest 5
    ASSERT_NE(datas::GetQuestData(5), nullptr);
    EXPECT_STREQ(datas::GetQuestData(5)->name, "English");
}

TEST_F(QuestTest, RendererFillsOnlyPreparedSlots) {
    // Builds "%1% %2% ... %9% ", one placeholder more than the eight a step can hold, so the ninth
    // stays in the text as "%9%".
    std::string nine;
    for (int i = 1; i <= 9; ++i) nine += "%" + std::to_string(i) + "% ";
    ASSERT_TRUE(Load(R"(<quest id="1" step01="50% off %3% left" step02=")" + nine +
                     "\" step03=\"\xe9\xbe\x8d%5%\xe9\xbe\x8d\" step04=\"%1%%2%\"/>"));
    const QuestDefine* q = datas::GetQuestData(1);
    ASSERT_NE(q, nullptr);
    char out[128];
    const int32_t seven[] = {7};
    // Steps are numbered from 1 here, so 1 means step[0]. Values fill the slots in order whatever
    // number the placeholder held: %3% takes seven[0]. The bare percent sign in "50% off" must
    // survive, which a plain printf would try to read as a conversion.
    EXPECT_TRUE(datas::FormatQuestStep(q, 1, seven, 1, out, sizeof out));
    EXPECT_STREQ(out, "50% off 7 left");
    const int32_t values[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    EXPECT_TRUE(datas::FormatQuestStep(q, 2, values, 9, out, sizeof out));
    EXPECT_STREQ(out, "10 20 30 40 50 60 70 80 %9% ");
    // The dragon character is C0 73 in Big5 (the table reader converts the file's UTF-8).
    EXPECT_TRUE(datas::FormatQuestStep(q, 3, values, 1, out, sizeof out));
    // The literal is split because a hex escape swallows following hex digits: "\x7310" would be
    // read as one escape.
    EXPECT_EQ(std::string(out), "\xC0\x73" "10" "\xC0\x73");
    EXPECT_TRUE(datas::FormatQuestStep(q, 4, values, 1, out, sizeof out));
    EXPECT_STREQ(out, "10??");  // values ran out
    char small[4];
    std::memset(small, 'x', sizeof small);
    // A result too long for the buffer is cut and still reported as success. Four bytes leave room
    // for "50%" and the terminator. The fill with 'x' shows that the terminator is really written,
    // since all four bytes are compared.
    EXPECT_TRUE(datas::FormatQuestStep(q, 1, seven, 1, small, sizeof small));
    EXPECT_EQ(std::string(small, 4), std::string("50%\0", 4));
    std::memset(small, 'x', sizeof small);
    EXPECT_TRUE(datas::FormatQuestStep(q, 3, values, 1, small, sizeof small));
    // The cut can fall inside a filled-in value: the two-byte character fits, then just the 1 of
    // 10.
    EXPECT_EQ(std::string(small, 4), std::string("\xC0\x73" "1\0", 4));
    // The quest has no fifth step, so the call fails and also clears the output, leaving no text
    // from the previous call. Step 0 and a null quest fail as well.
    EXPECT_FALSE(datas::FormatQuestStep(q, 5, values, 1, out, sizeof out));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(datas::FormatQuestStep(q, 0, values, 1, out, sizeof out));
    EXPECT_FALSE(datas::FormatQuestStep(nullptr, 1, values, 1, out, sizeof out));
}

// The model: written from the placeholder rule and each set's character lengths (Big5: a byte of
// 0x80 or more starts a two-byte character; UTF-8: the lead byte's length when its continuation
// bytes follow, else no character, after which the rest is copied unchanged).
const char* kModel = R"PY(
import random, sys
def steplen(b, i, cs):
    c = b[i]
    if cs == 'big5':
        return (2 if i + 1 < len(b) else 1) if c >= 0x80 else 1
    if c < 0x80: return 1
    if c & 0xE0 == 0xC0: n = 2
    elif c & 0xF0 == 0xE0: n = 3
    elif c & 0xF8 == 0xF0: n = 4
    else: return 0
    for k in range(1, n):
        if i + k >= len(b) or b[i + k] & 0xC0 != 0x80: return 0
    return n
def prepare(b, cs):
    out, params, i, n = bytearray(), [], 0, len(b)
    while i < n:
        l = steplen(b, i, cs)
        if l == 0:
            out += b[i:]; break
        if l > 1 or b[i] != 0x25:
            out += b[i:i + l]; i += l; continue
        j = i + 1
        while j < n and j - (i + 1) < 10 and 0x30 <= b[j] <= 0x39: j += 1
        if j < n and b[j] == 0x25:
            if len(params) < 8:
                v = int(b[i + 1:j] or b'0') & 0xFFFFFFFF
                params.append(v - (1 << 32) if v >= 1 << 31 else v)
                out += b'%d'
            else:
                out += b[i:j + 1]
            i = j + 1
        else:
            out += b[i:j]; i = j
    return bytes(out), params
rnd = random.Random(20261214)
pieces = [b'%', b'%', b'%', b' ', b'12', b'7', b'9999999999', b'%%'] + [bytes([c]) for c in b'abcXYZ0123456789']
for cs in ('big5', 'utf8'):
    for _ in range(1500):
        b = bytearray()
        for _ in range(rnd.randrange(0, 30)):
            r = rnd.random()
            if r < 0.3: b += bytes([rnd.randrange(0x80, 0xFF)])
            elif r < 0.35 and cs == 'utf8': b += rnd.choice(['\u00e9', '\u4e2d', '\U0001F600']).encode()
            else: b += rnd.choice(pieces)
        text, params = prepare(bytes(b), cs)
        print(cs, bytes(b).hex() or '-', text.hex() or '-', ','.join(map(str, params)) or '-')
)PY";

// Python generates the inputs and the expected results, and PrepareStepText must reproduce both
// text and parameters. The model's fixed seed makes a failing input come back on the next run.
// Without python3 the test is skipped.
TEST(QuestStepModel, PreparationEqualsThePythonModel) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    std::string out;
    ASSERT_EQ(RunTool({"python3", "-c", kModel}, &out), 0);
    // Decodes two hex digits per byte. The model prints "-" for an empty field, because the
    // whitespace-separated reading below would otherwise lose the field and shift those after it.
    auto unhex = [](const std::string& hex) {
        std::string bytes;
        if (hex == "-") return bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return bytes;
    };
    std::istringstream lines(out);
    std::string cs, input, expected, params;
    int cases = 0;
    // The character set is global, so the kind in force is remembered and selected again after the
    // loop.
    const int before = CharSetGetKind();
    while (lines >> cs >> input >> expected >> params) {
        // Must precede the preparation, because the set decides where characters end. Take E4 B8
        // AD 25 31 25: in UTF-8 the first three bytes are one character and %1% becomes %d. In
        // Big5, AD pairs with the percent byte 25, so no placeholder remains.
        ASSERT_TRUE(CharSetSelectByName(cs.c_str()));
        PreparedStep prepared;
        // Passing c_str() loses nothing, as the model never generates a zero byte.
        std::string text = PrepareStepText(unhex(input).c_str(), &prepared);
        std::string got;
        for (int i = 0; i < prepared.count; ++i) got += (i ? "," : "") + std::to_string(prepared.params[i]);
        if (got.empty()) got = "-";
        EXPECT_EQ(text, unhex(expected)) << cs << " " << input;
        // Parameters wrap to signed 32 bits: %9999999999% gives 9999999999 - 2 * 4294967296 =
        // 1410065407. Ten digits are the limit; a longer run is not a placeholder.
        EXPECT_EQ(got, params) << cs << " " << input;
        // Each slot offset points at a "%d" of the prepared text.
        for (int i = 0; i < prepared.count; ++i) EXPECT_EQ(text.compare(prepared.offsets[i], 2, "%d"), 0) << input;
        ++cases;
    }
    CharSetSelect(before);
    // Two sets of 1500 inputs each. Without this count, empty or cut-off model output would end
    // the loop early and still pass.
    EXPECT_EQ(cases, 3000);
}

}  // namespace

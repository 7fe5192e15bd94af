// Parameterised server messages: documents written by Python's json module (and a few by hand,
// with comments) against their display texts, the display-text walk against a Python model,
// jsoncpp's error cases, the pool's reuse, the tokens and the checked message-text formatting.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/message/param_message.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/stage_tables.h"
#include "tests/client/data/empty_side_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace veyrun::message;
using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// The strings and records the documents name.
class ParamMessageTest : public ::testing::Test {
protected:
    // Prepares the strings and the records that tokens in the documents can name. Sheet ids are a
    // base for the table plus the record id, for example 1140000002 for Item 2 and 1290000005 for
    // Stage 5. The item name is in two parts, "Fine " and "Sword", because one of the token forms
    // shows only the second. The achievement has three texts, of which the third is the one
    // displayed.
    void SetUp() override {
        CreateStringArena();
        WriteFile(dir_ / "sys.xml",
                  R"(<root><string sheet="sheet.xml"><load>msg.xml</load></string><item load="item.xml"/>)"
                  R"(<stage load="stage.xml"/><npc load="npc.xml"/><drop load="drop.xml"/><achievement load="ach.xml"/></root>)");
        WriteFile(dir_ / "msg.xml",
                  R"(<root><string id="100" text="Hello %s and %s"/><string id="300" text="Level %d up"/>)"
                  R"(<string id="301" text="&lt;%s&gt;"/><string id="302" text="Gold"/>)"
                  R"(<string id="310" text="%s"/><string id="311" text="%d %d %s"/><string id="312" text="a%nb"/>)"
                  R"(<string id="313" text="%999999999d"/><string id="314" text="100%"/></root>)");
        WriteFile(dir_ / "sheet.xml",
                  R"(<root><sheetstring id="1140000002" text1="Fine " text2="Sword"/>)"
                  R"(<sheetstring id="1290000005" text1="Harbor"/><sheetstring id="1200000004" text1="Guard"/>)"
                  R"(<sheetstring id="1100000006" text1="Chest"/><sheetstring id="1010000008" text1="Main" text2="Sub" text3="Explorer"/></root>)");
        WriteFile(dir_ / "drop.xml", R"(<root><drop id="6"/></root>)");
        WriteFile(dir_ / "ach.xml", R"(<root><achievement id="8"/></root>)");
        WriteFile(dir_ / "npc.xml", R"(<root><npc id="4"/></root>)");
        WriteFile(dir_ / "item.xml", R"(<root><item id="2" type="2"/></root>)");
        WriteFile(dir_ / "stage.xml", R"(<root><stage id="5"/></root>)");
        WriteEmptySideFiles(dir_.path());
        // Only the strings, Item and Stage matter here (both tables load before any step that
        // needs a fixed file).
        testing::internal::CaptureStdout();
        // The strings come first, as the records take their names from them.
        loaded_ = LoadStringTables("sys.xml", 2);
        LoadXmlDefine("sys.xml");
        testing::internal::GetCapturedStdout();
        // The result of LoadXmlDefine is not used; what counts is that the two records can be
        // found. Tests that depend on them assert loaded_ first.
        loaded_ = loaded_ && datas::GetItemData(2) && datas::GetStageData(5);
        CreateParamMessages();
    }
    // Releases in the reverse of the order in which SetUp created things.
    void TearDown() override {
        FreeParamMessages();
        FreeXmlDefine();
        FreeStringTables();
    }
    // The display text, or "(null)" when the document yields no message.
    static std::string Display(const std::string& document, size_t size = 4096) {
        // The message belongs to the shared pool, so nothing is released here, and it is valid
        // only until the pool comes round to it again.
        const ParamMessage* m = ParamMessage::Parse(document.c_str());
        if (!m) return "(null)";
        // The filler makes a missing terminator visible, and the extra byte lies outside the size
        // that BuildText is told.
        std::string buffer(size + 1, '\x7f');
        EXPECT_TRUE(ParamMessage::BuildText(m, buffer.data(), size));
        return buffer.c_str();
    }
    TempDir dir_;
    ScopedChdir cd_{dir_.path()};
    bool loaded_ = false;
};

// pm builds a document, s a text parameter (type 1) and n a parameter that names a string by its
// id (type 2). Each case is printed as its name, a tab and the document. json.dumps escapes tabs
// inside texts, so the first tab on a line is the separator.
const char* kEdgeDocuments = R"PY(
import json
def pm(content, params=None, **extra):
    d = {"header": "pm", "type": 1, "content": content}
    if params is not None: d["params"] = params
    d.update(extra)
    return d
def s(i, v): return {"index": i, "type": 1, "value": v}
def n(i, v): return {"index": i, "type": 2, "value": v}
cases = [
  ("no_header", {"type": 1, "content": "x"}),
  ("other_header", {"header": "pn", "type": 1, "content": "x"}),
  ("type_3", {"header": "pm", "type": 3, "content": "x"}),
  ("type_missing", {"header": "pm", "content": "x"}),
  ("type_1_no_content", {"header": "pm", "type": 1}),
  ("type_2_id_0", {"header": "pm", "type": 2, "contentId": 0}),
  ("type_2", {"header": "pm", "type": 2, "contentId": 100, "params": [s(0, "A"), n(1, 302)]}),
  ("type_low_8_bits", {"header": "pm", "type": 257, "content": "low"}),
  ("params_object", pm("a%sb", {"index": 0, "type": 1, "value": "X"})),
  ("params_25", pm("%s" * 25, [s(i, chr(65 + i)) for i in range(25)])),
  ("index_20_dropped", pm("[%s][%s][%s]", [s(20, "U"), s(1, "B")])),
  ("negative_index_dropped", pm("[%s]", [s(-1, "U")])),
  ("duplicate_text_wins", pm("%s", [n(0, 302), s(0, "late")])),
  ("duplicate_id_wins", pm("%s", [s(0, "early"), n(0, 302)])),
  ("gap_at_1", pm("%s|%s", [s(0, "A"), s(2, "C")])),
  ("surplus_kept", pm("%s-%s", [s(0, "A")])),
  ("order_of_index", pm("%s%s", [s(1, "B"), s(0, "A")])),
  ("entry_without_value", pm("[%s]", [{"index": 0, "type": 1}])),
  ("entry_type_3", pm("[%s]", [{"index": 0, "type": 3, "value": "x"}])),
  ("npc_without_record", pm("[%s]", [s(0, "NPC#$_ID$77")])),
  ("npc_name", pm("[%s]", [s(0, "NPC#$_ID$4")])),
  ("drop_and_achievement", pm("%s/%s", [s(0, "DROP#$_ID$6"), s(1, "ACHIEVEMENT#$_ID$8")])),
  ("item_plus", pm("%s", [s(0, "ITEMNAME$_ID$2/+7")])),
  ("item_plus_after_text", pm("%s", [s(0, "ITEMNAME$_ID$2/ab+7+1")])),
  ("item_count_0", pm("%s", [s(0, "ITEMNAME$_ID$2")])),
  ("item_count_3", pm("%s", [s(0, "ITEMNAME$_ID$2/3")])),
  ("item_missing", pm("[%s]", [s(0, "ITEMNAME$_ID$9/+1")])),
  ("string_number", pm("%s", [s(0, "STRING#$_ID$300/5")])),
  ("string_text_in_s", pm("%s", [s(0, "STRING#$_ID$301/abc")])),
  ("string_text_appended", pm("%s", [s(0, "STRING#$_ID$302/abc")])),
  ("stage_name", pm("%s", [s(0, "STAGENAME$_ID$5")])),
  ("nested", pm("%s", [s(0, "STRING#$_ID$301/STAGENAME$_ID$5")])),
  ("nested_missing_stays_raw", pm("%s", [s(0, "STRING#$_ID$301/NPC#$_ID$3")])),
  ("token_without_digits", pm("%s", [s(0, "NPC#$_ID$x")])),
  ("d_of_text", pm("%d|%d|%d", [s(0, "abc"), s(1, " -12x"), s(2, "99999999999")])),
  ("c_of_empty_ends", pm("%c%c!", [s(0, "xy"), s(1, "")])),
  ("percent_kept", pm("100%% %s %q", [s(0, "A")])),
  ("percent_at_end", pm("%s %", [s(0, "A")])),
  ("no_params_keeps_conversions", pm("%s %d %%")),
  ("sex_ignored", pm("%s", [s(0, "A")], sex=513)),
]
for name, doc in cases: print(name + "\t" + json.dumps(doc))
)PY";

// Three rules explain most of the results. A document with the wrong header, an unknown type or no
// content gives no message. Parameters count up to the highest index used, and gaps show as empty
// text. Conversions beyond that count stay in the text as they are.
TEST_F(ParamMessageTest, DocumentsGiveTheirDisplayTexts) {
    ASSERT_TRUE(loaded_);
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    // Indices 0 to 19 are accepted, so of 25 parameters the letters A to T appear and five "%s"
    // remain. In index_20_dropped the parameter at 1 makes the count 2: slot 0 prints empty, then
    // B, and the third "%s" stays. Type 257 is 0x101, whose low 8 bits are 1. An item argument
    // with a plus sign shows the second name part and the text from the first plus on, so "ab+7+1"
    // gives "Sword+7+1"; a plain number gives the full name with the count in brackets.
    const std::map<std::string, std::string> expected = {
        {"no_header", "(null)"},
        {"other_header", "(null)"},
        {"type_3", "(null)"},
        {"type_missing", "(null)"},
        {"type_1_no_content", "(null)"},
        {"type_2_id_0", "(null)"},
        {"type_2", "Hello A and Gold"},
        {"type_low_8_bits", "low"},
        {"params_object", "a%sb"},
        {"params_25", "ABCDEFGHIJKLMNOPQRST%s%s%s%s%s"},
        {"index_20_dropped", "[][B][%s]"},
        {"negative_index_dropped", "[%s]"},
        {"duplicate_text_wins", "late"},
        {"duplicate_id_wins", "Gold"},
        {"gap_at_1", "A|"},
        {"surplus_kept", "A-%s"},
        {"order_of_index", "AB"},
        {"entry_without_value", "[%s]"},
        {"entry_type_3", "[%s]"},
        {"npc_without_record", "[]"},
        {"npc_name", "[Guard]"},
        {"drop_and_achievement", "Chest/Explorer"},
        {"item_plus", "Sword+7"},
        {"item_plus_after_text", "Sword+7+1"},
        {"item_count_0", "Fine Sword"},
        {"item_count_3", "Fine Sword(3)"},
        {"item_missing", "[]"},
        {"string_number", "Level 5 up"},
        {"string_text_in_s", "<abc>"},
        {"string_text_appended", "Goldabc"},
        {"stage_name", "Harbor"},
        {"nested", "<Harbor>"},
        {"nested_missing_stays_raw", "<NPC#$_ID$3>"},
        {"token_without_digits", "NPC#$_ID$x"},
        {"d_of_text", "0|-12|0"},
        {"c_of_empty_ends", "x"},
        {"percent_kept", "100%% A %q"},
        {"percent_at_end", "A %"},
        {"no_params_keeps_conversions", "%s %d %%"},
        {"sex_ignored", "A"},
    };
    std::string out;
    ASSERT_EQ(RunTool({"python3", "-c", kEdgeDocuments}, &out), 0);
    std::istringstream lines(out);
    size_t seen = 0;
    for (std::string line; std::getline(lines, line);) {
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        std::string name = line.substr(0, tab);
        auto it = expected.find(name);
        // A case that the script prints but the map lacks stops the test here; the count after the
        // loop catches the opposite, a case that was not printed.
        ASSERT_NE(it, expected.end()) << name;
        EXPECT_EQ(Display(line.substr(tab + 1)), it->second) << name << ": " << line;
        ++seen;
    }
    EXPECT_EQ(seen, expected.size());
}

// Comments are accepted before, inside and after the document, in both styles.
TEST_F(ParamMessageTest, HandWrittenDocumentsWithComments) {
    ASSERT_TRUE(loaded_);
    EXPECT_EQ(Display("/* lead */ {\"header\": \"pm\", // the kind\n \"type\": 1, \"content\": \"c%s\",\n"
                      "\"params\": [ /* one */ {\"index\": 0, \"type\": 1, \"value\": \"1\"}]} // tail\n"),
              "c1");
    const ParamMessage* m = ParamMessage::Parse("{\"header\":\"pm\",\"type\":2,\"contentId\":302,\"sex\":258}");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetType(), 2);
    EXPECT_EQ(m->GetContentId(), 302);
    // 258 is 0x102 and only the low 8 bits are kept, which leaves 2.
    EXPECT_EQ(m->GetSex(), 2);
    EXPECT_EQ(m->GetParamCount(), 0);
    // The parameter at index 3 makes the count 4, yet the content has no conversion to use it, so
    // the text is unchanged.
    EXPECT_EQ(Display("{\"header\":\"pm\",\"type\":1,\"content\":\"x\",\"params\":[{\"index\":3,\"type\":2,\"value\":302}]}"),
              "x");
}

// A failed parse and a root that is no object give null silently. A value of the wrong kind, or
// nesting that is too deep, makes jsoncpp throw; Parse catches this, prints one line and gives
// null as well, so a malformed document does not bring the caller down.
TEST_F(ParamMessageTest, JsonErrorsYieldNull) {
    struct Case {
        const char* name;
        std::string document;
        // The two arrays differ in place as well as depth: 10000 levels as the root, and only 20
        // below params, which is already enough for the error.
        bool printsError;  // jsoncpp raised an exception: the "JSON parse error" line on stdout
    };
    const Case cases[] = {
        {"invalid", "{\"header\": \"pm\",", false},
        {"empty", "", false},
        {"root_array", "[{\"header\": \"pm\", \"type\": 1, \"content\": \"x\"}]", false},
        {"root_string", "\"pm\"", false},
        {"content_id_text", "{\"header\":\"pm\",\"type\":2,\"contentId\":\"5\"}", true},
        {"type_text", "{\"header\":\"pm\",\"type\":\"1\",\"content\":\"x\"}", true},
        {"type_too_large", "{\"header\":\"pm\",\"type\":1e30,\"content\":\"x\"}", true},
        {"params_entry_number", "{\"header\":\"pm\",\"type\":1,\"content\":\"x\",\"params\":[5]}", true},
        {"value_object_for_text", "{\"header\":\"pm\",\"type\":1,\"content\":\"x\",\"params\":[{\"index\":0,\"type\":1,\"value\":{}}]}", true},
        {"content_object", "{\"header\":\"pm\",\"type\":1,\"content\":{}}", true},
        {"deep_arrays", std::string(10000, '[') + std::string(10000, ']'), true},
        {"deep_in_params", "{\"header\":\"pm\",\"type\":1,\"content\":\"x\",\"params\":" + std::string(20, '[') +
                               std::string(20, ']') + "}", true},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const ParamMessage* m = ParamMessage::Parse(c.document.c_str());
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(m, nullptr) << c.name;
        // rfind with position 0 looks only at the start, so this tests for the prefix and leaves
        // the wording of the exception open.
        if (c.printsError)
            EXPECT_EQ(printed.rfind("JSON parse error: ", 0), 0u) << c.name << ": " << printed;
        else
            EXPECT_EQ(printed, "") << c.name;
    }
    EXPECT_EQ(ParamMessage::Parse(nullptr), nullptr);
    // "contentId" as a text: jsoncpp's own exception text.
    testing::internal::CaptureStdout();
    ParamMessage::Parse("{\"header\":\"pm\",\"type\":2,\"contentId\":\"5\"}");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "JSON parse error: Value is not convertible to Int.\n");
}

TEST_F(ParamMessageTest, TrailingTextAfterTheDocumentIsAccepted) {
    // The reader's default settings (failIfExtra off) read the first document and ignore the rest.
    ASSERT_TRUE(loaded_);
    // The rest is deliberately not valid JSON on its own, so accepting it shows that it is not
    // parsed.
    EXPECT_EQ(Display("{\"header\":\"pm\",\"type\":1,\"content\":\"x\"} trailing {]"), "x");
}

// Parse and the Make functions draw from the same four messages. The first call takes one, the
// next three take the others, and the fifth call gets the first again. A caller that keeps a
// pointer while four more messages are made therefore finds someone else's content behind it.
TEST_F(ParamMessageTest, PoolOfFourIsReusedInTurn) {
    ParamMessage* parsed = ParamMessage::Parse("{\"header\":\"pm\",\"type\":1,\"content\":\"p\"}");
    ASSERT_NE(parsed, nullptr);
    ParamMessage* a = MakeTextMessage("a");
    ParamMessage* b = MakeIdMessage(5);
    ParamMessage* c = MakeTextMessage("c");
    EXPECT_NE(a, parsed);
    EXPECT_NE(b, parsed);
    EXPECT_NE(c, parsed);
    ParamMessage* fourth = MakeTextMessage("d");
    EXPECT_EQ(fourth, parsed);
    // Read through the old pointer: the message made last has overwritten the parsed one.
    EXPECT_EQ(parsed->GetContent(), "d");
    // A null text or the id 0 gives no message, matching the documents without content or with a
    // contentId of 0.
    EXPECT_EQ(MakeTextMessage(nullptr), nullptr);
    EXPECT_EQ(MakeIdMessage(0), nullptr);
    // After the release the pool is made again on first use.
    FreeParamMessages();
    ParamMessage* again = MakeIdMessage(7);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetType(), 2);
    EXPECT_EQ(again->GetContentId(), 7);
}

// A slot holds either a number or a text. Setting one clears the other, so after the text is
// stored at index 4 its number reads 0.
TEST_F(ParamMessageTest, ParametersReplaceEachOtherAtAnIndex) {
    ParamMessage* m = AcquireParamMessage(1);
    EXPECT_TRUE(m->AddIntParam(4, 302));
    // The count is the highest index plus one, not the number of parameters set: one parameter at
    // index 4 gives 5, and adding one at index 1 leaves it at 5.
    EXPECT_EQ(m->GetParamCount(), 5);
    EXPECT_TRUE(m->AddStringParam(4, "t"));
    EXPECT_EQ(m->GetParamType(4), 1);
    EXPECT_EQ(m->GetIntParam(4), 0);
    EXPECT_EQ(m->GetStringParam(4), "t");
    EXPECT_TRUE(m->AddIntParam(1, 9));
    EXPECT_EQ(m->GetParamCount(), 5);
    // Valid indices are 0 to 19; others are refused with false and change nothing that the checks
    // below can see.
    EXPECT_FALSE(m->AddIntParam(20, 1));
    EXPECT_FALSE(m->AddStringParam(-1, "x"));
    EXPECT_EQ(m->GetParamType(0), 0);
    // Reset also empties the slots. Messages are reused, so a text left behind could otherwise
    // turn up in a later message.
    m->Reset(2);
    EXPECT_EQ(m->GetParamCount(), 0);
    EXPECT_EQ(m->GetStringParam(4), "");
}

// Needs no fixture, as splitting a token uses neither strings nor tables. A token is a prefix, an
// id and optionally a slash with an argument.
TEST(ParamMessageTokens, ParseTokenAndPrefixes) {
    struct Case {
        const char* text;
        bool ok;
        int kind, id;
        const char* argument;
    };
    // The id is read like a C number: leading blanks and a sign are allowed, and what follows the
    // digits is ignored, so "+8x" is 8. The argument is everything after the first slash, which
    // makes it "a/b" in the third case. 2147483647 is the largest id, and one more is refused
    // instead of wrapping. Prefixes are case-sensitive.
    const Case cases[] = {
        {"ITEMNAME$_ID$12", true, 0, 12, ""},
        {"ITEMNAME$_ID$12/+7", true, 0, 12, "+7"},
        {"STAGENAME$_ID$ -3/a/b", true, 1, -3, "a/b"},
        {"NPC#$_ID$+8x", true, 2, 8, ""},
        {"ACHIEVEMENT#$_ID$2147483647", true, 9, 2147483647, ""},
        {"ACHIEVEMENT#$_ID$2147483648", false, 0, 0, ""},
        {"QUEST#$_ID$/5", false, 0, 0, ""},
        {"CROP#$_ID$", false, 0, 0, ""},
        {"crop#$_ID$1", false, 0, 0, ""},
        {"", false, 0, 0, ""},
        {"DROP#$_ID$7/", true, 7, 7, ""},
    };
    for (const Case& c : cases) {
        // The starting values differ from 0 and the empty text, so the refused cases also show
        // that the outputs are reset.
        int kind = -1, id = -1;
        std::string argument = "old";
        EXPECT_EQ(ParseToken(c.text, &kind, &id, &argument), c.ok) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(id, c.id) << c.text;
        EXPECT_EQ(argument, c.argument) << c.text;
    }
    EXPECT_FALSE(ParseToken(nullptr, nullptr, nullptr));
    EXPECT_STREQ(GetTokenPrefix(4), "STRING#$_ID$");
    // "ACHIEVEMENT" has 11 characters, "#" one and "$_ID$" five, 17 in all. Kinds run from 0 to 9,
    // and a number outside gives an empty prefix of length 0.
    EXPECT_EQ(GetTokenPrefixLength(9), 17);
    EXPECT_STREQ(GetTokenPrefix(10), "");
    EXPECT_EQ(GetTokenPrefixLength(-1), 0);
    int id = -1;
    // Stricter than ParseToken: the kind must be the expected one and nothing may follow as an
    // argument, so "44/1" is refused.
    EXPECT_TRUE(ParamMessage::ParseTokenId("SKILL#$_ID$44", 3, &id));
    EXPECT_EQ(id, 44);
    EXPECT_FALSE(ParamMessage::ParseTokenId("SKILL#$_ID$44/1", 3, &id));
    EXPECT_FALSE(ParamMessage::ParseTokenId("SKILL#$_ID$44", 2, &id));
    EXPECT_FALSE(ParamMessage::ParseTokenId("SKILL#$_ID$44", 10, &id));
    std::string out = "old";
    // An unknown kind fails and still empties the output, so no old text is left for the caller to
    // show.
    EXPECT_FALSE(ResolveToken(12, 1, "", out));
    EXPECT_EQ(out, "");
}

// The texts come from data files and the arguments from messages, so neither may steer a real
// printf. An argument that is a number goes in as an integer and anything else as text, which is
// why "5" does not fit "%s" while "abc" does. With an empty argument the text is returned without
// formatting.
TEST_F(ParamMessageTest, StringTextIsFormattedOnlyThroughTheCheckedFormatter) {
    ASSERT_TRUE(loaded_);
    struct Case {
        int id;
        const char* argument;
        const char* expected;
    };
    const Case cases[] = {
        {310, "5", "??"},          // a number for "%s"
        {310, "abc", "abc"},
        {311, "7", "7 ?? ??"},     // more conversions than the one argument
        {311, "abc", "?? ?? ??"},
        {312, "3", "a??b"},        // "%n" is never honoured
        {314, "3", "100??"},       // a lone "%" at the end
        {302, "", "Gold"},
        {0, "5", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(ResolveStringText(c.id, c.argument, out), c.id != 0) << c.id << " " << c.argument;
        EXPECT_EQ(out, c.expected) << c.id << " " << c.argument;
    }
    std::string out;
    // The width in message 313 is 999999999, which would ask for about a gigabyte of blanks if it
    // were followed.
    EXPECT_TRUE(ResolveStringText(313, "1", out));  // a huge width never makes a huge text
    EXPECT_LT(out.size(), 8192u);
}

// The size includes the terminator, so the nine characters are cut to size - 1: nothing for 1, "a"
// for 2, and all of them for 16 and 4096.
TEST_F(ParamMessageTest, BuildTextIsAlwaysTerminatedWithinTheBuffer) {
    ASSERT_TRUE(loaded_);
    const ParamMessage* m = ParamMessage::Parse(
        "{\"header\":\"pm\",\"type\":1,\"content\":\"abc%sdef\",\"params\":[{\"index\":0,\"type\":1,\"value\":\"XYZ\"}]}");
    ASSERT_NE(m, nullptr);
    const std::string full = "abcXYZdef";
    for (size_t size : {size_t{1}, size_t{2}, size_t{16}, size_t{4096}}) {
        // Eight guard characters follow the stated size; the first of them shows whether the
        // terminator was put one byte too far.
        std::string buffer(size + 8, '#');
        ASSERT_TRUE(ParamMessage::BuildText(m, buffer.data(), size));
        EXPECT_EQ(std::string(buffer.c_str()), full.substr(0, size - 1)) << size;
        EXPECT_EQ(buffer[size], '#') << size;  // nothing written past the buffer
    }
    char untouched = '#';
    // With size 0 there is no room even for the terminator. The call still returns true and must
    // leave the byte alone.
    EXPECT_TRUE(ParamMessage::BuildText(m, &untouched, 0));
    EXPECT_EQ(untouched, '#');
    // Without parameters the base text is copied the same way.
    ParamMessage* plain = MakeTextMessage("0123456789");
    char small[4];
    ParamMessage::BuildText(plain, small, sizeof small);
    EXPECT_STREQ(small, "012");
}

TEST_F(ParamMessageTest, NestedTokensStopAtTheCap) {
    ASSERT_TRUE(loaded_);
    // Message 301 is "<%s>": every resolved level adds a pair of brackets; below the cap the
    // argument stays as its raw text.
    auto chain = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "STRING#$_ID$301/";
        return text + "end";
    };
    std::string out;
    // The first prefix is cut off because its kind and id are passed as arguments here. That outer
    // call resolves one level itself and the cap allows kMaxTokenNesting more below it, hence the
    // + 1 in the brackets and the - 1 in the raw rest. As an illustration, a cap of 8 would give
    // nine pairs of brackets around 1991 raw levels.
    ASSERT_TRUE(ResolveToken(4, 301, chain(2000).substr(std::strlen("STRING#$_ID$301/")), out));
    const std::string raw = chain(2000 - kMaxTokenNesting - 1);
    EXPECT_EQ(out, std::string(kMaxTokenNesting + 1, '<') + raw + std::string(kMaxTokenNesting + 1, '>'));
    // Two levels are resolved: the inner token gives "<end>" and the outer call wraps it once
    // more.
    ASSERT_TRUE(ResolveToken(4, 301, "STRING#$_ID$301/end", out));
    EXPECT_EQ(out, "<<end>>");
    // As deep as a 4 KB document holds.
    std::string document = "{\"header\":\"pm\",\"type\":1,\"content\":\"%s\",\"params\":[{\"index\":0,\"type\":1,\"value\":\"" +
                           chain(250) + "\"}]}";
    // One level takes 16 characters, so 250 levels and "end" make 4003, and with the 82 around
    // them the document has 4085.
    ASSERT_LT(document.size(), 4096u);
    std::string text = Display(document);
    // Only the start is compared: all the opening brackets and then the first token that was left
    // unresolved.
    EXPECT_EQ(text.rfind(std::string(kMaxTokenNesting + 1, '<') + "STRING#$_ID$301/", 0), 0u) << text.substr(0, 64);
}

// The display-text walk against a model written from its rules in Python: random contents with
// random string parameters at random indices.
const char* kWalkModel = R"PY(
import json, random, re
rng = random.Random(20261214)
def to_int(t):
    m = re.match(r'[ \t\n\v\f\r]*([+-]?[0-9]+)', t)
    if not m: return 0
    v = int(m.group(1))
    return v if -2**31 <= v < 2**31 else 0
def walk(base, params):
    if not params: return base
    out, p, i = [], 0, 0
    while i < len(base):
        c = base[i]
        if c != '%' or p >= len(params):
            out.append(c); i += 1; continue
        if i + 1 == len(base):
            out.append(c); break
        n = base[i + 1]; i += 2
        if n == 'd': out.append(str(to_int(params[p]))); p += 1
        elif n == 'c':
            if params[p] == '': break
            out.append(params[p][0]); p += 1
        elif n == 's': out.append(params[p]); p += 1
        else: out.append(c + n)
    return ''.join(out)
pieces = ['a', 'b', 'Z', ' ', '%', 'd', 's', 'c', '%%', '%d', '%s', '%c', '-', '7']
values = ['', 'x', 'hello', '12', '-5', ' 3z', '+', '99999999999', 'a%s', '%', 'q r']
for _ in range(400):
    base = ''.join(rng.choice(pieces) for _ in range(rng.randint(0, 14)))
    if rng.random() < 0.2: base += '%'
    indices = rng.sample(range(20), rng.randint(0, 5))
    params = [{"index": i, "type": 1, "value": rng.choice(values)} for i in indices]
    count = max(indices) + 1 if indices else 0
    entries = [''] * count
    for e in params: entries[e["index"]] = e["value"]
    doc = json.dumps({"header": "pm", "type": 1, "content": base, "params": params})
    print(json.dumps({"doc": doc, "want": walk(base, entries)}))
)PY";

// The script generates 400 documents and states the expected text for each. Its random generator
// has a fixed seed, so a failing line can be reproduced by running the test again. The model fills
// unused indices with empty text, reads "%d" as 0 for a text without leading digits or out of the
// 32-bit range, and ends the output at a "%c" with an empty parameter. The texts are short enough
// that the buffer of Display does not cut them.
TEST_F(ParamMessageTest, BuildTextMatchesAnIndependentModel) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    std::string out;
    ASSERT_EQ(RunTool({"python3", "-c", kWalkModel}, &out), 0);
    std::istringstream lines(out);
    int cases = 0;
    for (std::string line; std::getline(lines, line);) {
        Json::Value c;
        std::istringstream in(line);
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &c, nullptr));
        // The document travels as a string inside the outer JSON. It is unescaped here once and
        // then parsed as a document of its own by Display.
        EXPECT_EQ(Display(c["doc"].asString()), c["want"].asString()) << line;
        ++cases;
    }
    // Without this, a script that printed fewer lines or none would let the test pass.
    EXPECT_EQ(cases, 400);
}

}  // namespace

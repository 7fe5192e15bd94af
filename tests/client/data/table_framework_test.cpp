// The table descriptions, the generic record reader and getter, and the master loader's order,
// stop request and failure report, through the Stage, Theme, Treasuremap and Word tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/stage_tables.h"
#include "engine/charset/charset.h"
#include "tests/client/data/empty_side_files.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

// Three UTF-8 bytes in the files become two bytes in the loaded text, so 20 of these are 60 bytes
// in the sheet and 40 once loaded; the field limits apply to the second figure.
const std::string kFrameworkZhong = "\xE4\xB8\xAD";  // Big5 A4 A4

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// SetUp writes the files but loads nothing, so a test can still remove a file or set a log sink
// before it calls LoadAll or the two loaders itself. The loaders are given bare file names, hence
// the change of directory.
class DataLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateStringArena();
        WriteEmptySideFiles(dir_.path());
        WriteFile(dir_ / "sys.xml",
                  R"(<root><string sheet="sheet.xml"/>)"
                  R"(<stage load="st1.xml"><load>st2.xml</load></stage>)"
                  R"(<treasuremap load="tm.xml"/><word load="word.xml"/><theme load="theme.xml"/></root>)");
        // A text's id is a base for the table plus the record id: 1290000000 + 1 names stage 1 and
        // 1300000000 + 5 names treasure map 5. Both texts are longer than their fields, to show
        // the cut.
        WriteFile(dir_ / "sheet.xml", "<root><sheetstring id=\"1290000001\" text1=\"" + Repeat(kFrameworkZhong, 20) +
                                          "\"/><sheetstring id=\"1300000005\" text1=\"" + Repeat("x", 40) + "\"/></root>");
        // Stage 1 carries the field values, the two records for id 2 show duplicates, 1000 and
        // 1001 lie on either side of the limit, and -1 and the missing id must not be stored. Once
        // converted, music1 is 1 + 16 * 2 = 33 bytes.
        WriteFile(dir_ / "st1.xml",
                  "<root><flag __name__=\"indoor\" __value__=\"2\"/><flag __name__=\"pk\" __value__=\"0x100\"/>"
                  "<stage id=\"1\" indoor=\"1\" pk=\"1\" map=\"m1\" music1=\"a" + Repeat(kFrameworkZhong, 16) +
                      "\" light=\"5\" weather=\"-3\" original_domain_id=\"9\" deco=\"d\" mapping=\"3 7 9 11\"/>"
                      "<stage id=\"2\" mapping=\"3,7\t9\" map=\"first\"/>"
                      "<stage id=\"2\" map=\"second\" mapping=\"-1 4 8\"/>"
                      "<stage id=\"1000\" map=\"last\"/><stage id=\"1001\" map=\"over\"/><stage id=\"-1\"/>"
                      "<stage map=\"no id\"/></root>");
        WriteFile(dir_ / "st2.xml", R"(<root><stage id="3" playernum="40"/></root>)");
        WriteFile(dir_ / "tm.xml", R"(<root><treasuremap id="5" outlook="4294967295" monster01="11" monster06="16" stage12="112" tag10="210"/><treasuremap id="200"/><treasuremap id="201"/></root>)");
        WriteFile(dir_ / "word.xml", R"(<root><word id="256" proto="1" word1="101" word12="112"/><word id="257"/></root>)");
        std::string colours;
        for (int i = 1; i <= 15; ++i) colours += "<color_def>" + std::to_string(i) + "</color_def>";
        WriteFile(dir_ / "theme.xml", "<root><theme id=\"31\" bias_color=\"0x80\" color_def=\"0x7F1A2B3C\" color_def=\"2\">" +
                                          colours + "</theme><theme id=\"32\"/></root>");
    }
    // The tables, string tables and log sink are shared by the whole process, so they have to be
    // put back after a test. A sink left in place would go on writing into an earlier test's
    // strings.
    void TearDown() override {
        FreeXmlDefine();
        FreeStringTables();
        SetDataLogSink(nullptr);
    }
    // Strings come first because stage and treasure map names are taken from the sheet while the
    // tables load. If the strings fail, the tables are not tried.
    bool LoadAll() { return LoadStringTables("sys.xml", 2) && LoadXmlDefine("sys.xml"); }

    TempDir dir_;
    ScopedChdir cd_{dir_.path()};
};

TEST_F(DataLoadTest, StageFieldsFlagsTextsAndMapping) {
    ASSERT_TRUE(LoadAll());
    const StageDefine* s = datas::GetStageData(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->name), Repeat("\xA4\xA4", 12));  // sheet name cut to 24 bytes
    EXPECT_EQ(s->flag, 0x102u);
    EXPECT_STREQ(s->map, "m1");
    EXPECT_EQ(std::string(s->music1), "a" + Repeat("\xA4\xA4", 15));  // 33 bytes cut to 31
    // Compares addresses: a text field absent from the record points at the shared empty text and
    // is not null.
    EXPECT_EQ(s->music2, GetEmptyText());
    EXPECT_EQ(s->light, 5);
    EXPECT_EQ(s->weather, -3);
    EXPECT_EQ(s->original_domain_id, 9);
    EXPECT_STREQ(s->deco, "d");
    // The mapping "3 7 9 11" is read as the pairs 3 -> 7 and 9 -> 11. The lookup uses the low 16
    // bits of the value and keeps the high ones, here 2; a value with no pair, such as 4, comes
    // back unchanged.
    EXPECT_EQ(datas::MapStageValue(1, (2 << 16) | 3), (2 << 16) | 7);
    EXPECT_EQ(datas::MapStageValue(1, (2 << 16) | 9), (2 << 16) | 11);
    EXPECT_EQ(datas::MapStageValue(1, (2 << 16) | 4), (2 << 16) | 4);
    // Stage 2: "3,7<tab>9" maps 3 -> 7 only; the later record adds 4 -> 8 after the key -1.
    EXPECT_EQ(datas::MapStageValue(2, 3), 7);
    EXPECT_EQ(datas::MapStageValue(2, 9), 9);
    EXPECT_EQ(datas::MapStageValue(2, 4), 8);
    EXPECT_EQ(datas::MapStageValue(0x10002, 4), 8);  // the map id by its low 16 bits
    EXPECT_EQ(datas::MapStageValue(5000, 3), 3);
    EXPECT_STREQ(datas::GetStageData(2)->map, "second");  // the later record wins
    EXPECT_NE(datas::GetStageData(1000), nullptr);
    EXPECT_EQ(datas::GetStageData(1001), nullptr);
    EXPECT_EQ(datas::GetStageData(3)->playernum, 40);
    EXPECT_EQ(datas::GetStageHighestId(), 1000);
    // Eight elements in the two files leave four records: 1, 2, 3 and 1000. The second record for
    // stage 2 takes no further place, and 1001, -1 and the missing id take none.
    EXPECT_EQ(kStageTable.store->Count(), 4u);
    EXPECT_EQ(datas::GetStageArray()[1], datas::GetStageData(1));
}

TEST_F(DataLoadTest, ThemeTreasuremapWord) {
    ASSERT_TRUE(LoadAll());
    const ThemeDefine* t = datas::GetThemeData(31);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(datas::GetThemeData(32), nullptr);
    EXPECT_EQ(t->bias_color, 0x80u);
    // Values fill the array from index 1, and index 0 stays zero. 0x7F1A2B3C splits into red 1A,
    // green 2B and blue 3C, and its top byte 7F is dropped rather than kept in unused.
    EXPECT_EQ(t->color[0].red, 0);
    EXPECT_EQ(t->color[1].red, 0x1A);
    EXPECT_EQ(t->color[1].green, 0x2B);
    EXPECT_EQ(t->color[1].blue, 0x3C);
    EXPECT_EQ(t->color[1].unused, 0);
    EXPECT_EQ(t->color[2].blue, 2);
    // Indexes 1 and 2 hold the two attributes, so child n lands at index n + 2 and index 15 holds
    // child 13.
    EXPECT_EQ(t->color[15].blue, 13);  // 17 values: the 16th and 17th are ignored
    const TreasuremapDefine* m = datas::GetTreasuremapData(5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::string(m->name), std::string(30, 'x'));
    EXPECT_EQ(m->outlook, 4294967295u);
    EXPECT_EQ(m->monster[0], 11);
    EXPECT_EQ(m->monster[5], 16);
    EXPECT_EQ(m->stage[11], 112);
    EXPECT_EQ(m->tag[9], 210);
    EXPECT_NE(datas::GetTreasuremapData(200), nullptr);
    EXPECT_EQ(datas::GetTreasuremapData(201), nullptr);
    const WordDefine* w = datas::GetWordData(256);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->id, 256);
    EXPECT_EQ(w->word[0], 101);
    EXPECT_EQ(w->word[11], 112);
}

TEST_F(DataLoadTest, GetterRangeForEveryDescription) {
    // One record at id 0 and one at MAX - 1 for every described table.
    std::string sys = "<root>";
    for (const TableSpec* spec : AllTableSpecs()) {
        // This condition must match the one in the second loop, or that loop would check tables
        // for which no file was written.
        if (spec->storeOnly || spec->placement) continue;
        std::string file = std::string(spec->tag) + "_all.xml";
        sys += "<" + std::string(spec->tag) + " load=\"" + file + "\"/>";
        WriteFile(dir_ / file, "<root><" + std::string(spec->tag) + " id=\"0\"/><" + spec->tag + " id=\"" +
                                   std::to_string(spec->max - 1) + "\"/></root>");
    }
    WriteFile(dir_ / "all.xml", sys + "</root>");
    ASSERT_TRUE(LoadXmlDefine("all.xml"));
    ASSERT_TRUE(LoadMallTable("all.xml"));  // the one described table that no load step fills
    std::vector<std::string> texts;
    // The sink lambda captures nothing, so it reaches the local vector through a static pointer.
    static std::vector<std::string>* sinkTexts;
    sinkTexts = &texts;
    SetDataLogSink([](const char* t) { sinkTexts->push_back(t); });
    for (const TableSpec* spec : AllTableSpecs()) {
        if (spec->storeOnly || spec->placement) continue;
        SCOPED_TRACE(spec->name);
        EXPECT_EQ(spec->store->Count(), 2u);
        EXPECT_EQ(spec->store->Highest(), spec->max - 1);
        EXPECT_NE(GetTableRecord(*spec, spec->max - 1, spec->lowest), nullptr);
        // A record with id 0 was stored for every table checked here; whether the getter hands it
        // out depends on the description's lowest id.
        EXPECT_EQ(GetTableRecord(*spec, 0, spec->lowest) != nullptr, spec->lowest == 0);
        // The lookup of id 0 may have logged, and the next check wants exactly one message.
        texts.clear();
        EXPECT_EQ(GetTableRecord(*spec, spec->max, spec->lowest), nullptr);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "Get " + std::string(spec->name) + " Data Error, ID:" + std::to_string(spec->max) +
                                " >= MAX:" + std::to_string(spec->max));
        EXPECT_EQ(GetTableRecord(*spec, -1, spec->lowest), nullptr);
    }
    EXPECT_EQ(datas::GetStageData(1000), GetTableRecord(kStageTable, 1000, 1));
    EXPECT_EQ(datas::GetThemeData(31), GetTableRecord(kThemeTable, 31, 1));
    EXPECT_EQ(datas::GetTreasuremapData(200), GetTableRecord(kTreasuremapTable, 200, 1));
    EXPECT_EQ(datas::GetWordData(256), GetTableRecord(kWordTable, 256, 1));
    texts.clear();
    EXPECT_EQ(datas::GetStageData(0), nullptr);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Get Stage Data Error, ID:0 >= MAX:1001");
}

TEST_F(DataLoadTest, DescribeRecordPrintsFieldsInOrder) {
    ASSERT_TRUE(LoadAll());
    std::string out;
    const long long key[] = {5};
    ASSERT_TRUE(DescribeTableRecord("TREASUREMAP", key, out));
    EXPECT_EQ(out.substr(0, out.find("monster02")),
              "name = " + std::string(30, 'x') + "\noutlook = 4294967295\ndrop = 0\nmonster01 = 11\n");
    EXPECT_NE(out.find("\nstage12 = 112\ntag01 = 0\n"), std::string::npos);
    out.clear();
    const long long stage[] = {2};
    ASSERT_TRUE(DescribeTableRecord("stage", stage, out));
    EXPECT_NE(out.find("flag = 0\nmap = second\n"), std::string::npos);
    // Both records for stage 2 feed one list, 3 7 from the first and 4 8 from the second, while
    // the map text is replaced by the later one.
    EXPECT_NE(out.find("\nmapping = 3 7 4 8\n"), std::string::npos);
    const long long none[] = {7};
    EXPECT_FALSE(DescribeTableRecord("stage", none, out));
    EXPECT_FALSE(DescribeTableRecord("nosuch", none, out));
}

TEST_F(DataLoadTest, MissingTableFileFailsTheLoadAndNamesIt) {
    ASSERT_TRUE(LoadStringTables("sys.xml", 2));
    std::filesystem::remove(dir_ / "tm.xml");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadXmlDefine("sys.xml"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "LoadXmlDefine: step 13 Treasuremap failed: tm.xml\n");
    const auto& trace = LastLoadTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().step, "13");
    EXPECT_EQ(trace.back().result, StepResult::Failed);
    EXPECT_EQ(datas::GetWordData(256), nullptr);  // nothing after the failed step
    // Tables loaded before the failure keep their records until they are freed, here in TearDown.
    EXPECT_NE(datas::GetStageData(1), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadXmlDefine("nosys.xml"));
    // A missing list file is met by the first step, so Stage is reported as failed, with the list
    // file's name.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LoadXmlDefine: step 1 Stage failed: nosys.xml\n");
}

TEST_F(DataLoadTest, TraceAndLoadLog) {
    static std::string log;
    log.clear();
    SetDataLogSink([](const char* t) { log += t; });
    ASSERT_TRUE(LoadAll());
    EXPECT_EQ(log.rfind("Load XML Define:\n> File:\\st1.xml\n  > Open Time: ", 0), 0u) << log;
    // The count covers the elements read from st1.xml, refused and duplicate ones too: 1, 2, 2,
    // 1000, 1001, -1 and the one without an id.
    EXPECT_NE(log.find("  > 7 records, "), std::string::npos);
    const auto& trace = LastLoadTrace();
    // Two rows follow those of the load order: the "post" row and CheckLoadedTables.
    ASSERT_EQ(trace.size(), LoadOrder().size() + 2);
    EXPECT_EQ(trace[0].work, "Stage");
    EXPECT_EQ(trace[0].result, StepResult::Ok);
    EXPECT_EQ(trace[1].work, "Magic");
    EXPECT_EQ(trace[1].result, StepResult::Ok);  // a table without an element loads empty
    for (size_t i = 0; i < LoadOrder().size(); ++i) {
        EXPECT_EQ(trace[i].step, LoadOrder()[i].step);
        EXPECT_EQ(trace[i].work, LoadOrder()[i].work);
    }
    EXPECT_EQ(trace[trace.size() - 2].step, "post");
    EXPECT_EQ(trace.back().work, "CheckLoadedTables");
}

TEST(LoadOrder, NoRowIsWithoutItsWork) {
    for (const LoadStepRow& row : LoadOrder()) EXPECT_NE(row.run, nullptr) << row.step << " " << row.work;
}

TEST(LoadOrder, RowsFollowTheStepTable) {
    std::set<std::string> steps, noStop;
    std::string previous;
    for (const LoadStepRow& row : LoadOrder()) {
        steps.insert(row.step);
        if (row.step != previous && !previous.empty()) {
            // Rows with the same step text are sub-rows of one step. When the text changes the
            // number must rise by exactly one, so a step cannot be skipped or swapped.
            EXPECT_EQ(std::atoi(row.step), std::atoi(previous.c_str()) + 1);
        }
        previous = row.step;
    }
    EXPECT_EQ(steps.size(), 49u);
    // The stop test follows the last row of every step except 8, 23, 39, 40, 43 and 46 to 49,
    // and never an earlier sub-row.
    const std::set<int> without = {8, 23, 39, 40, 43, 46, 47, 48, 49};
    auto rows = LoadOrder();
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row ends its step when it is the final row or the next one has another step. strcmp
        // compares the text, since equal steps need not share an address.
        bool last = i + 1 == rows.size() || std::strcmp(rows[i + 1].step, rows[i].step) != 0;
        bool expected = last && !without.count(std::atoi(rows[i].step));
        EXPECT_EQ(rows[i].stopTest, expected) << rows[i].step << " " << rows[i].work;
    }
    std::multiset<std::string> subSteps;
    for (const LoadStepRow& row : rows) subSteps.insert(row.step);
    for (const char* s : {"10", "30", "40", "42", "44"}) EXPECT_EQ(subSteps.count(s), 2u) << s;
    EXPECT_EQ(subSteps.count("33"), 3u);
}

// The child exits with 0 when the load returned true, stage 1 from the first file is there, stage
// 3 from the second is not, and the trace holds one row. The stop therefore acts between the files
// of one table as well as between steps.
TEST_F(DataLoadTest, StopDuringATableEndsTheLoadWithTrueAfterThatStep) {
    ASSERT_TRUE(LoadStringTables("sys.xml", 2));
    // The stop request is never cleared, so it is raised in a child process.
    EXPECT_EXIT(
        {
            SetDataLogSink([](const char* t) {
                // The log names a file before its records are read, so the request arrives in time
                // to keep stage 3 out.
                if (std::strstr(t, "st2.xml")) RequestLoadStop();
            });
            bool ok = LoadXmlDefine("sys.xml");
            bool good = ok && IsLoadStopRequested() && datas::GetStageData(1) && !datas::GetStageData(3) &&
                        LastLoadTrace().size() == 1 && !datas::GetTreasuremapData(5);
            std::exit(good ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(IsLoadStopRequested());
}

}  // namespace

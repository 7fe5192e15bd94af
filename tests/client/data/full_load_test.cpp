// The whole data load over a complete small data set written by a Python script (every tagged
// table, the fixed files, the side files and the object footprints): loaded loose and through
// both archive formats, the trace of the rows run, every getter family, the load order walked
// with each row's file missing and with a stop request raised during each row, and the loaders
// registered by the libraries above the data tables.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/data/loader/game_folder.h"
#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/data/tables/object_env.h"
#include "client/data/tables/shop_tables.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "tests/support/data_loaders.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;

constexpr const char* kSystem = "setting\\system_global.xml";

std::string PakTool() { return std::string(VEYRUN_BINARY_DIR) + "/tools/paktool/paktool"; }

// Writes the data set into folder: "loose" files, or data1.pak in "paks" or "own" format.
bool MakeDataSet(const std::string& folder, const std::string& format) {
    std::vector<std::string> argv = {"python3", testing_support::SourceDir() + "/tests/client/data/full_data_set.py",
                                     folder, format, PakTool()};
    for (const TableSpec* spec : AllTableSpecs()) argv.push_back(std::string(spec->tag) + ":" + std::to_string(spec->sheetBase));
    return RunTool(argv) == 0;
}

bool OpensFile(const char* file) {
    if (XmlOpen(file) != 0) {
        SetLoadFailureNote(file);
        return false;
    }
    XmlClose();
    return true;
}

// Stand-ins for the loaders of the libraries above: each opens its file.
void RegisterFileLoaders() {
    test_loaders::SetBattlePassLoader([] { return OpensFile("setting\\battlepass.xml"); });
    test_loaders::SetMallLayoutLoader([](const char*) { return OpensFile("setting\\mall\\layout.xml"); });
}

// The client's loads in this process, in the game folder.
class GameFolderLoad {
public:
    explicit GameFolderLoad(const std::string& folder) : cd_(folder) {
        EngineInit();
        PakInit();
        mounted = MountGameArchives();
        CreateStringArena();
        SetLanguage(1);
        ApplySystemCharset(kSystem);
        RegisterFileLoaders();
    }
    ~GameFolderLoad() {
        CObjectEnvData::Instance().Clear();
        FreeXmlDefine();
        FreeStringTables();
        test_loaders::SetBattlePassLoader([] { return true; });
        test_loaders::SetMallLayoutLoader(nullptr);
        PakUnmountAllPaks();
        PakShutdown();
        EngineShutdown();
    }
    bool Load() { return LoadStringTables(kSystem, GetTextCodePageKind()) && LoadXmlDefine(kSystem); }
    int mounted = 0;

private:
    testing_support::ScopedChdir cd_;
};

class FullDataSet : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!testing_support::HaveTool("python3")) GTEST_SKIP();
        ASSERT_TRUE(std::filesystem::exists(PakTool())) << "build the paktool target";
        ASSERT_TRUE(MakeDataSet(dir_.path(), GetParam()));
    }
    TempDir dir_;
};

TEST_P(FullDataSet, LoadsEveryRowAndEveryGetterAnswers) {
    GameFolderLoad game(dir_.path());
    EXPECT_EQ(game.mounted, std::string(GetParam()) == "loose" ? 0 : 1);
    testing::internal::CaptureStdout();
    bool ok = game.Load();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);
    // Every row in the order of the table, each ok, then the two post-steps.
    const auto& trace = LastLoadTrace();
    auto rows = LoadOrder();
    ASSERT_EQ(trace.size(), rows.size() + 2);
    std::string steps;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(trace[i].work, rows[i].work);
        EXPECT_EQ(trace[i].result, StepResult::Ok) << trace[i].step << " " << trace[i].work;
        if (steps.empty() || steps.substr(steps.rfind(' ') + 1) != trace[i].step) steps += " " + trace[i].step;
    }
    std::string expected;
    for (int s = 1; s <= 49; ++s) expected += " " + std::to_string(s);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(trace[rows.size()].work, "BuildAchievementTypes");
    EXPECT_EQ(trace[rows.size() + 1].work, "CheckLoadedTables");

    // Every table answers through its getter (tables placed by other fields and the stores
    // through their counts); the later record of id 2 is the one kept.
    for (const TableSpec* spec : AllTableSpecs()) {
        SCOPED_TRACE(spec->name);
        if (spec == &kMallTable) {  // listed in the define file, but no load step reads it
            EXPECT_EQ(spec->store->Count(), 0u);
            EXPECT_EQ(datas::GetMallData(1), nullptr);
            continue;
        }
        EXPECT_GT(spec->store->Count(), 0u);
        if (spec->placement || spec->lookupPair || spec->storeOnly) continue;
        EXPECT_NE(GetTableRecord(*spec, 1, spec->lowest), nullptr);
        EXPECT_NE(GetTableRecord(*spec, 2, spec->lowest), nullptr);
        EXPECT_EQ(spec->store->Highest(), 2);
    }
    for (const StoreCount& store : AllStoreCounts()) EXPECT_GT(store.count(), 0u) << store.name;
    EXPECT_STRNE(GetMsgString(100), "");

    ASSERT_TRUE(CObjectEnvData::Load());
    EXPECT_EQ(CObjectEnvData::Instance().Count(), 2u);
    const ObjectDefine* rock = CObjectEnvData::Instance().Find(11);
    ASSERT_NE(rock, nullptr);
    EXPECT_STREQ(rock->name, "rock");
    EXPECT_EQ(rock->block_x.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Formats, FullDataSet, ::testing::Values("loose", "paks", "own"),
                         [](const auto& info) { return std::string(info.param); });

// Runs body in a child process (the stop request is never cleared) and answers its exit status.
template <class Body>
int InChild(Body body) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// The file that each row with a file reads in the data set, or null for rows without one.
const char* RowFile(const std::string& work) {
    static const std::pair<const char*, const char*> kFixed[] = {
        {"Shop", "setting/shop.xml"},
        {"LoadFuseFile", "setting/fuse.xml"},
        {"LoadMallLayout", "setting/mall/layout.xml"},
        {"LoadStarCardInfo", "setting/star_client.xml"},
        {"LoadStarExchange", "setting/star_client.xml"},
        {"LoadCharDefTables", "setting/chardef.xml"},
        {"LoadActBoard", "setting/actboard.xml"},
        {"LoadBattlePassData", "setting/battlepass.xml"},
        {"RewardCond::LoadAll", "setting/rewardcondition.xml"},
        {"WorldBoss::Load", "setting/worldboss.xml"},
    };
    for (auto [w, file] : kFixed)
        if (work == w) return file;
    return nullptr;
}

// The rows are walked in four interleaved parts, each its own test, so that each part stays
// short in a sanitizer build.
constexpr size_t kWalkParts = 4;

class LoadOrderWalk : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        if (!testing_support::HaveTool("python3")) GTEST_SKIP();
        ASSERT_TRUE(MakeDataSet(dir_.path(), "loose"));
    }
    // The table file of a tagged row.
    std::string TableFile(const char* work) {
        const TableSpec* spec = FindTableSpec(work);
        if (!spec || spec == FindTableSpec("Shop")) return "";
        return std::string(spec->tag) == "quest" ? "setting/big5/quest.xml"
                                                 : std::string("setting/tables/") + spec->tag + ".xml";
    }
    TempDir dir_;
};

// For each row with a file: without that file LoadXmlDefine ends as the row's policy says.
TEST_P(LoadOrderWalk, AMissingFileEndsTheLoadAsTheRowsPolicySays) {
    auto rows = LoadOrder();
    int walked = 0;
    for (size_t i = GetParam(); i < rows.size(); i += kWalkParts) {
        const LoadStepRow& row = rows[i];
        std::string file = TableFile(row.work);
        if (file.empty() && RowFile(row.work)) file = RowFile(row.work);
        if (file.empty()) continue;
        ++walked;
        SCOPED_TRACE(std::string(row.step) + " " + row.work + " without " + file);
        std::string path = dir_ / file;
        std::string saved = testing_support::ReadFile(path);
        std::filesystem::remove(path);
        int status = InChild([&] {
            GameFolderLoad game(dir_.path());
            SetDataStdoutToStderr(true);
            testing::internal::CaptureStderr();
            bool ok = game.Load();
            std::string err = testing::internal::GetCapturedStderr();
            const auto& trace = LastLoadTrace();
            // The row's own trace entry: the first entry of the row's work.
            const LoadTraceEntry* own = nullptr;
            for (const LoadTraceEntry& e : trace)
                if (e.work == row.work && !own) own = &e;
            if (!own) return 10;
            bool named = err.find(std::string("LoadXmlDefine: step ") + row.step + " " + row.work + " failed: ") !=
                         std::string::npos;
            std::fprintf(stderr, "load %d, %zu rows run, last %s %s, stderr:\n%s", ok, trace.size(),
                         trace.back().work.c_str(), StepResultName(trace.back().result), err.c_str());
            switch (row.policy) {
                case StepPolicy::FailsLoad:
                    return !ok && own->result == StepResult::Failed && &trace.back() == own && named ? 0 : 11;
                case StepPolicy::ResultIgnored: {
                    // The reward conditions take a missing file as no activities.
                    StepResult expected = std::string(row.work) == "RewardCond::LoadAll" ? StepResult::Ok : StepResult::Failed;
                    return ok && own->result == expected && trace.size() == LoadOrder().size() + 2 && !named ? 0 : 12;
                }
                case StepPolicy::NoResult:
                    return ok && own->result == StepResult::Ok && trace.size() == LoadOrder().size() + 2 ? 0 : 13;
            }
            return 14;
        });
        EXPECT_EQ(status, 0);
        testing_support::WriteFile(path, saved);
    }
    EXPECT_GE(walked, 10);
}

// A stop request raised while a row runs: rows with the stop test end the load with true after
// themselves; the others run their successor first.
TEST_P(LoadOrderWalk, AStopDuringEachRowEndsTheLoadAfterTheNextStopTest) {
    auto rows = LoadOrder();
    for (size_t i = GetParam(); i < rows.size(); i += kWalkParts) {
        SCOPED_TRACE(std::string(rows[i].step) + " " + rows[i].work);
        size_t last = i;
        while (!rows[last].stopTest && last + 1 < rows.size()) ++last;
        size_t expectedRows = rows[last].stopTest ? last + 1 : rows.size() + 2;
        static size_t target;
        target = i;
        int status = InChild([&] {
            GameFolderLoad game(dir_.path());
            SetDataStdoutToStderr(true);
            SetLoadStepHook([](size_t row) {
                if (row == target) RequestLoadStop();
            });
            testing::internal::CaptureStderr();
            bool ok = game.Load();
            testing::internal::GetCapturedStderr();
            if (!ok || !IsLoadStopRequested()) return 20;
            return LastLoadTrace().size() == expectedRows ? 0 : 21;
        });
        EXPECT_EQ(status, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, LoadOrderWalk, ::testing::Range<size_t>(0, kWalkParts));

TEST(LoadLinks, WithoutABattlePassLoaderStep47FailsTheLoad) {
    TempDir dir;
    testing_support::ScopedChdir cd(dir.path());
    std::filesystem::create_directories(dir / "setting");
    for (const char* f : {"fuse.xml", "worldboss.xml", "shop.xml", "rewardcondition.xml", "battlepass.xml"})
        testing_support::WriteFile(dir / (std::string("setting/") + f), "<root/>");
    testing_support::WriteFile(dir / "sys.xml", "<root/>");
    test_loaders::SetBattlePassLoader(nullptr);
    test_loaders::SetMallLayoutLoader(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadXmlDefine("sys.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "LoadXmlDefine: step 47 LoadBattlePassData failed: no loader registered\n");
    // Without a mall-layout loader its step failed and was passed over.
    const auto& trace = LastLoadTrace();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace.back().work, "LoadBattlePassData");
    for (const LoadTraceEntry& e : trace)
        if (e.work == "LoadMallLayout") {
            EXPECT_EQ(e.result, StepResult::Failed);
        }
    test_loaders::SetBattlePassLoader([] { return true; });
    EXPECT_TRUE(LoadXmlDefine("sys.xml"));
    FreeXmlDefine();
}

// datatool with these arguments: stdout, stderr and the exit status as "out|err|status".
std::string DatatoolRun(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {
        "python3", "-c",
        "import subprocess,sys; p=subprocess.run(sys.argv[1:],capture_output=True);"
        "sys.stdout.write(p.stdout.decode('latin-1')+'|'+p.stderr.decode('latin-1')+'|'+str(p.returncode))",
        std::string(VEYRUN_BINARY_DIR) + "/tools/datatool/datatool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(RunTool(argv, &out), 0);
    return out;
}
std::string DatatoolCheck(const std::string& folder) { return DatatoolRun({"check", folder}); }

TEST(FullDataSetDatatool, CheckPrintsEveryStepOkEveryTableAndLoadOk) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    TempDir dir;
    ASSERT_TRUE(MakeDataSet(dir.path(), "paks"));
    std::string out = DatatoolCheck(dir.path());
    for (const LoadStepRow& row : LoadOrder())
        EXPECT_NE(out.find(std::string("\nstep ") + row.step + " " + row.work + " ok\n"), std::string::npos) << row.work;
    EXPECT_EQ(out.find(" failed\n"), std::string::npos) << out;
    for (const TableSpec* spec : AllTableSpecs()) {
        if (spec->storeOnly) continue;
        EXPECT_NE(out.find(std::string("\ntable ") + spec->name + " "), std::string::npos) << spec->name;
    }
    EXPECT_NE(out.find("\nstore objects 2\nload ok\n|"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.rfind('|')), "|0");
    // The Mall table is listed though the load never fills it, and show finds no record in it.
    EXPECT_NE(out.find("\ntable Mall 0 0\n"), std::string::npos) << out;
    // Nothing on stdout; stderr ends with the answer after the loads' own texts.
    out = DatatoolRun({"show", dir.path(), "mall", "1"});
    const std::string answer = "\nno record\n|1";
    EXPECT_EQ(out.substr(0, 1), "|") << out;
    ASSERT_GE(out.size(), answer.size());
    EXPECT_EQ(out.substr(out.size() - answer.size()), answer) << out;
}

TEST(FullDataSetDatatool, AMissingFileEndsTheCheckAsItsRowSays) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    TempDir dir;
    ASSERT_TRUE(MakeDataSet(dir.path(), "loose"));
    struct Case {
        const char* file;
        const char* expected;  // in stdout or stderr
        const char* status;
    } cases[] = {
        {"setting/shop.xml", "LoadXmlDefine: step 10 Shop failed: setting\\shop.xml\n", "|1"},
        {"setting/battlepass.xml", "LoadBattlePassData Err, No File\n", "|1"},
        {"setting/actboard.xml", "\nload ok\n", "|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dir / c.file;
        std::string saved = testing_support::ReadFile(path);
        std::filesystem::remove(path);
        std::string out = DatatoolCheck(dir.path());
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        EXPECT_EQ(out.substr(out.rfind('|')), c.status);
        testing_support::WriteFile(path, saved);
    }
}

// The demo game folder holds what the whole load needs.
TEST(DemoGameFolder, DatatoolCheckPasses) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    const std::string demo = std::string(VEYRUN_BINARY_DIR) + "/demo/game";
    ASSERT_TRUE(std::filesystem::exists(demo + "/data1.pak")) << "build the demo target";
    std::string out = DatatoolCheck(demo);
    EXPECT_NE(out.find("\nstep 47 LoadBattlePassData ok\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nstore objects 4\nload ok\n|"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.rfind('|')), "|0");
}

}  // namespace

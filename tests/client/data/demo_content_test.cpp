// The demo game folder as the client loads it through its archives, under Big5 (language 1)
// and English (language 4): every table and store holds records, the message texts of the
// text-id list equal their UTF-8 sources as Python's codecs encode them, item 1 (the money),
// a Stage name and the quest file of the language's folder resolve. And the demo build fails,
// naming what is missing, when a listed file or text id is taken from a copy of its tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/loader/game_folder.h"
#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/object_env.h"
#include "client/data/tables/quest_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/stage_tables.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "tests/support/data_loaders.h"
#include "tests/support/test_support.h"

namespace {

constexpr const char* kDemoSystemFile = "setting\\system_global.xml";

std::string DemoFolder() { return std::string(VEYRUN_BINARY_DIR) + "/demo/game"; }
std::string DemoSource() { return testing_support::SourceDir() + "/content/demo"; }

// What the sources say, encoded by Python's codecs for a language (cp950 for 1, cp1252 for 4):
// "msg <id>", "item1", "stage1" and "quest1" -> the expected bytes.
const char* const kExpectedTexts = R"PY(
import re, sys, xml.etree.ElementTree as ET
source, language = sys.argv[1], sys.argv[2]
folder, codec = ("big5", "cp950") if language == "1" else ("eng", "cp1252")
def put(key, text):
    print(key + "\t" + text.encode(codec).hex())
texts = {int(e.get("id")): e.get("text") for e in ET.parse(source + "/setting/" + folder + "/msg.xml").getroot().iter("string")}
for line in open(source + "/text_ids.txt", encoding="utf-8"):
    line = line.split("#", 1)[0].strip()
    if line:
        put("msg " + line, texts.get(int(line), ""))
sheet = {int(e.get("id")): e for e in ET.parse(source + "/setting/" + folder + "/sheet.xml").getroot().iter("sheetstring")}
put("item1", sheet[1140000001].get("text2"))
town = open(source + "/../../tools/worldkit/demo/town.desc", encoding="utf-8").read()
put("stage1", re.search(r"^name\." + folder + r" = (.*)$", town, re.M).group(1))
quest = ET.parse(source + "/setting/quest/" + folder + "/quest.xml").getroot().find("quest")
put("quest1", quest.get("name"))
)PY";

std::map<std::string, std::string> ExpectedTexts(int language) {
    std::string out;
    std::map<std::string, std::string> texts;
    if (testing_support::RunTool({"python3", "-c", kExpectedTexts, DemoSource(), std::to_string(language)}, &out) != 0)
        return texts;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string bytes;
        for (size_t i = tab + 1; i + 1 < line.size(); i += 2) bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        texts[line.substr(0, tab)] = bytes;
    }
    return texts;
}

// The client's loads of the demo folder in this process, under one language.
class DemoFolderLoad {
public:
    DemoFolderLoad(const std::string& folder, int language) : cd_(folder) {
        EngineInit();
        PakInit();
        mounted = MountGameArchives();
        CreateStringArena();
        SetLanguage(language);
        ApplySystemCharset(kDemoSystemFile);
        test_loaders::SetBattlePassLoader([] {
            if (XmlOpen("setting\\battlepass.xml") != 0) return false;
            XmlClose();
            return true;
        });
    }
    ~DemoFolderLoad() {
        CObjectEnvData::Instance().Clear();
        FreeXmlDefine();
        FreeStringTables();
        test_loaders::SetBattlePassLoader([] { return true; });
        PakUnmountAllPaks();
        PakShutdown();
        EngineShutdown();
    }
    bool Load() {
        testing::internal::CaptureStdout();
        bool ok = LoadStringTables(kDemoSystemFile, GetTextCodePageKind()) && LoadXmlDefine(kDemoSystemFile) &&
                  CObjectEnvData::Load();
        testing::internal::GetCapturedStdout();
        return ok;
    }
    int mounted = 0;

private:
    testing_support::ScopedChdir cd_;
};

class DemoArchives : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!testing_support::HaveTool("python3")) GTEST_SKIP();
        ASSERT_TRUE(std::filesystem::exists(DemoFolder() + "/data1.pak")) << "build the demo target";
        expected_ = ExpectedTexts(GetParam());
        ASSERT_FALSE(expected_.empty());
    }
    std::map<std::string, std::string> expected_;
};

TEST_P(DemoArchives, DemoLoadsEveryTableAndItsTextsEqualTheSources) {
    DemoFolderLoad game(DemoFolder(), GetParam());
    EXPECT_EQ(game.mounted, 3);
    ASSERT_TRUE(game.Load());
    for (const TableSpec* spec : AllTableSpecs())
        if (spec != &kMallTable) EXPECT_GT(spec->store->Count(), 0u) << spec->name;  // the load never fills Mall
    for (const StoreCount& store : AllStoreCounts()) EXPECT_GT(store.count(), 0u) << store.name;
    EXPECT_GT(CObjectEnvData::Instance().Count(), 0u);

    int messages = 0;
    for (const auto& [key, bytes] : expected_) {
        if (key.rfind("msg ", 0) != 0) continue;
        ++messages;
        EXPECT_FALSE(bytes.empty()) << key;
        EXPECT_EQ(std::string(GetMsgString(std::stoll(key.substr(4)))), bytes) << key;
    }
    EXPECT_GT(messages, 0);

    const ItemDefine* money = datas::GetItemData(1);
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(std::string(money->name), expected_["item1"]);
    const StageDefine* town = datas::GetStageData(1);
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(std::string(town->name), expected_["stage1"]);
    // The quest list names the "big5" folder; English reads the "eng" one.
    const QuestDefine* quest = datas::GetQuestData(1);
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(std::string(quest->name), expected_["quest1"]);
}

// The whole load reports nothing: no table check finds fault with the demo's records and no
// getter asks for a missing one. Reports are the texts without a line end; the load log's lines
// end with one, save its progress marks.
std::vector<std::string>* g_texts = nullptr;
void KeepText(const char* text) { g_texts->push_back(text); }

TEST_P(DemoArchives, DemoLoadReportsNoTableCheckFinding) {
    std::vector<std::string> texts;
    g_texts = &texts;
    SetDataLogSink(KeepText);
    bool loaded = false;
    {
        DemoFolderLoad game(DemoFolder(), GetParam());
        loaded = game.Load();
    }
    SetDataLogSink(nullptr);
    g_texts = nullptr;
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(texts.empty());  // the load log reached the sink
    for (const std::string& text : texts) {
        const bool logLine = !text.empty() && text.back() == '\n';
        const bool progress = text == "." || (text.size() >= 4 && text.compare(text.size() - 4, 4, "  > ") == 0);
        EXPECT_TRUE(logLine || progress) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DemoArchives, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "Language" + std::to_string(info.param); });

// A copy of the demo's source tree with one thing taken out, or an id defined a second time: the
// build fails and names it.
TEST(DemoBuild, DemoBuildFailsNamingAMissingFileOrTextIdOrAnIdDefinedTwice) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    ASSERT_TRUE(std::filesystem::exists(DemoFolder() + "/data1.pak")) << "build the demo target";
    struct Case {
        const char* file;     // in the copy
        const char* remove;   // a text taken out of it; null: the whole file
        const char* message;  // in the build's error output
        const char* add = nullptr;  // a definition added at the end of the file
    } cases[] = {
        {"setting/mat.xml", nullptr, "missing file setting\\mat.xml (named by the define file's \"mat\" element)"},
        {"setting/quest/eng/quest.xml", nullptr, "missing file setting\\quest\\eng\\quest.xml"},
        {"setting/pet_inlay.xml", nullptr, "missing fixed file setting\\pet_inlay.xml"},
        {"language.ini", nullptr, "missing fixed file language.ini"},
        {"setting/eng/msg.xml", "<string id=\"778\" ", "text id 778 is empty in language 4"},
        {"setting/big5/msg.xml", "<string id=\"2\" ", "text id 2 is empty in language 1"},
        {"setting/skill.xml", "<skill ", "language 1:\n  table Skill has no record"},
        // The fallen's box file is read after the talk window's, whose window it would replace.
        {"setting/window_dead.xml", "", "window id 28010 of setting\\window_dead.xml is defined in setting\\window_talk.xml already",
         "<template id=\"28010\" class=\"1\"/>"},
        {"setting/window_items.xml", "", "colour id 9760 of setting\\window_items.xml is defined in setting\\window_talk.xml already",
         "<color id=\"9760\" normal=\"0,0,0,255\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing_support::TempDir dir;
        const std::string tree = dir / "demo";
        std::filesystem::copy(DemoSource(), tree, std::filesystem::copy_options::recursive);
        const std::string path = tree + "/" + c.file;
        if (!c.remove) {
            std::filesystem::remove(path);
        } else if (c.add) {
            std::string text = testing_support::ReadFile(path);
            const size_t end = text.rfind("</root>");
            ASSERT_NE(end, std::string::npos);
            testing_support::WriteFile(path, text.insert(end, std::string(c.add) + "\n"));
        } else {
            // Every element that starts with the text is dropped.
            std::string text = testing_support::ReadFile(path), kept;
            for (size_t at = 0;;) {
                size_t hit = text.find(c.remove, at);
                if (hit == std::string::npos) {
                    kept += text.substr(at);
                    break;
                }
                kept += text.substr(at, hit - at);
                at = text.find("/>", hit) + 2;
            }
            testing_support::WriteFile(path, kept);
        }
        std::string out;
        // The build's messages go to stderr, gathered here with its stdout.
        int status = testing_support::RunTool({"sh", "-c", "exec python3 \"$0\" \"$@\" 2>&1",
                                               testing_support::SourceDir() + "/tools/demo/build_demo.py", "--tools",
                                               VEYRUN_BINARY_DIR, tree, dir / "game"},
                                              &out);
        EXPECT_NE(status, 0);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / "game"));
    }
}

}  // namespace

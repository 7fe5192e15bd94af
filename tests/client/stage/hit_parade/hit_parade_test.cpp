// The hit parade: the list index of (type, row, column) and the rank numbers of a ranking page
// against a small Python model of the rules (hit_parade_model.py); messages 307, 331 and 332 from
// the local server's encoder through the stage proc's dispatch, with their checks; and the
// ranking window's page table (the sub-window and the globals each main page reads).
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "client/stage/hit_parade/hit_parade_lists.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace hit_parade_test {

using stage_test::SeamCalls;
using stage_test::SeamCallsOf;

std::string HitParadeModel() { return testing_support::SourceDir() + "/tests/client/stage/hit_parade/hit_parade_model.py"; }

// The cases go to the script as one JSON text and its printed answer is parsed back. The checks
// are EXPECT because a function that returns a value cannot use ASSERT, so after a failure the
// caller still gets a value, and its own size check on the answer has to stop the test.
Json::Value RunHitParadeModel(const Json::Value& cases) {
    std::string out;
    EXPECT_EQ(testing_support::RunTool({"python3", HitParadeModel()}, &out, Json::writeString(Json::StreamWriterBuilder(), cases)), 0);
    Json::Value answer;
    std::istringstream in(out);
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &answer, &errors)) << out << errors;
    return answer;
}

TEST(HitParadeLists, TheIndexOfATypeRowAndColumnIsTheModels) {
    Json::Value cases;
    // The keys keep their order because the model's answers are matched to them by position.
    std::vector<std::array<int64_t, 3>> keys;
    // The values sit on both sides of each bound: 62 is the last type and 63 the first outside,
    // rows and columns end at 4, and -1 and INT32_MIN lie below. That makes 7 x 5 x 5 = 175 keys.
    for (int64_t t : {-1L, 0L, 1L, 20L, 62L, 63L, 255L})
        for (int64_t r : {-1L, 0L, 3L, 4L, 5L})
            for (int64_t c : {int64_t(INT32_MIN), int64_t(-1), int64_t(0), int64_t(4), int64_t(5)}) keys.push_back({t, r, c});
    for (const auto& k : keys) {
        Json::Value key(Json::arrayValue);
        for (int64_t v : k) key.append(Json::Int64(v));
        cases["index"].append(key);
    }
    // A request carries both parts, so the part this test does not use is sent as an empty array.
    cases["pages"] = Json::Value(Json::arrayValue);
    const Json::Value model = RunHitParadeModel(cases);
    ASSERT_EQ(model["index"].size(), keys.size());
    for (size_t k = 0; k < keys.size(); ++k)
        EXPECT_EQ(HitParadeLists::Index(keys[k][0], keys[k][1], keys[k][2]), model["index"][Json::ArrayIndex(k)].asInt())
            << keys[k][0] << " " << keys[k][1] << " " << keys[k][2];
    // The largest key within the bounds must land on the last list, which ties the index rule to
    // the size of the table.
    EXPECT_EQ(HitParadeLists::Index(62, 4, 4), HitParadeLists::kRankingLists - 1);
}

TEST(HitParadeLists, RankNumbersOfEveryKindOfPageAreTheModels) {
    struct Entry {
        uint32_t key, value, d, e;
    };
    // The entries are out of order by value and several share the value 5, while d takes 31, 32
    // and 33 as well as 0 and the largest uint32_t. Keys 5 and 6 have the same d and differ in
    // value and e.
    const std::vector<Entry> entries = {{1, 5, 1, 0}, {2, 5, 32, 0}, {3, 5, 0, 0},  {4, 5, 33, 0}, {5, 0, 4, 0},
                                        {6, 5, 4, 1}, {7, 9, 16, 0}, {8, 1, 0xFFFFFFFF, 0}, {9, 2, 31, 0}};
    Json::Value cases;
    cases["index"] = Json::Value(Json::arrayValue);
    std::vector<std::pair<int, int>> pages;
    HitParadeLists lists;
    // Neighbouring types such as 17 and 18, 23 and 24 or 40 and 41 are both taken, so a rule that
    // changes between them shows on either side. With three columns this gives 42 pages.
    for (int type : {0, 17, 18, 20, 23, 24, 34, 35, 36, 40, 41, 48, 49, 62})
        for (int column : {0, 2, 4}) {
            pages.push_back({type, column});
            Json::Value page;
            page["type"] = type;
            page["column"] = column;
            page["entries"] = Json::Value(Json::arrayValue);
            // Row 1 here must match the row passed to Rows below, or the pages would come out
            // empty.
            std::vector<RankingEntry>& list = lists.List(HitParadeLists::Index(type, 1, column));
            list.clear();
            for (const Entry& e : entries) {
                RankingEntry r;
                // The model's d and e are the ranking entry's values[3] and values[4].
                r.key = e.key, r.value = e.value, r.values[3] = e.d, r.values[4] = e.e;
                list.push_back(r);
                Json::Value m;
                m["key"] = e.key, m["value"] = e.value, m["d"] = e.d, m["e"] = e.e;
                page["entries"].append(m);
            }
            cases["pages"].append(page);
        }
    const Json::Value model = RunHitParadeModel(cases);
    ASSERT_EQ(model["pages"].size(), pages.size());
    for (size_t k = 0; k < pages.size(); ++k) {
        // Both pages become text of rank:key pairs, so one comparison covers the ranks, the order
        // and the number of rows, and a failure prints the whole page.
        std::string got, want;
        for (const RankedEntry& r : lists.Rows(pages[k].first, 1, pages[k].second))
            got += std::to_string(r.rank) + ":" + std::to_string(r.entry.key) + " ";
        for (const Json::Value& r : model["pages"][Json::ArrayIndex(k)])
            want += std::to_string(r[0].asInt()) + ":" + std::to_string(r[1].asInt()) + " ";
        EXPECT_EQ(got, want) << "type " << pages[k].first << " column " << pages[k].second;
    }
}

const char* kHitParadeKinds = "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n";

// The stage proc with recording seams, an own character and the ranking window (window 12790 as
// WND_HITPARADEWIN).
class HitParade : public testing::Test {
protected:
    // The kinds are loaded and the sprite manager is attached before the own character is created.
    // The EXPECT checks do not stop the constructor, hence the null tests on the window and the
    // character.
    HitParade() {
        testing_support::WriteFile(dir_ / "objects.def", kHitParadeKinds);
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        // The loader ignores the path and hands back this text, so the resource name below needs
        // no file on disk.
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = "<root>\n<window id=\"12790\" class=\"1\" style=\"1\" range=\"0,0,400,300\"/>\n</root>\n";
            return true;
        });
        EXPECT_TRUE(h.wnd.LoadWindowResource("setting\\hitparade.xml", false));
        CWndBase* window = h.wnd.CreateWnd(12790, 0, 0, nullptr);
        EXPECT_NE(window, nullptr);
        if (window) GetLua().SetGlobalInt("WND_HITPARADEWIN", int(window->handle));
        windowHandle_ = window ? window->handle : 0;
        h.stage().spriteManager_ = &sprites;
        CSprite* own = h.stage().GetOrCreatePlayerObject(20001, true);
        if (own) sprites.mainPlayer = own->handle;
        // Calls recorded during the setup are dropped, so the tests count just their own.
        SeamCalls().clear();
    }
    // Undoes the setup in reverse: the stage lets go of the sprite manager before the sprites are
    // deleted, then Lua and the kinds are released.
    ~HitParade() override {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeAllThings();
    }
    HitParadeLists& lists() { return h.stage().HitParade().Lists(); }
    void Send(int id, const std::string& json) { h.Receive(stage_test::EncodeServerMessage(id, json)); }
    // The fills of the ranking list: "sub-window:rows" each.
    std::string Fills() {
        // Joins argument 1 of the recorded fills, the sub-window's id, with spaces. It then
        // empties the whole record, calls of other names included, so the next call reports only
        // what came since.
        std::string out;
        for (const auto& c : SeamCallsOf("FillHitParadeList")) out += (out.empty() ? "" : " ") + c.args.at(1);
        SeamCalls().clear();
        return out;
    }
    // Keys count up from 1001 and names from P0: Entries(3) gives 1001 to 1003 with P0 to P2, so
    // the entry at index 1 is 1002, "P1".
    static std::string Entries(int n) {
        std::string out;
        for (int k = 0; k < n; ++k)
            out += (k ? ", " : "") + std::string(R"({"key": )") + std::to_string(1001 + k) + R"(, "value": 9, "name": "P)" +
                   std::to_string(k) + R"(", "values": [1, 2, 3, 4, 0, 6]})";
        return out;
    }

    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams;
    // Declared before the harness, so it is destroyed after it and outlives the stage that pointed
    // to it.
    CSpriteManager sprites;
    stage_test::StageHarness h;
    uint32_t windowHandle_ = 0;
};

// Message 307 fills its list and the window's page; a type, row or column outside the table, a
// count beyond the message or a missing own character changes nothing.
TEST_F(HitParade, RankingEntriesFillTheirListOnlyWithinTheTable) {
    // The window is set to show the very list the message fills: TYPE 7, ALIGN 2 as the row and
    // PAGE 3 as the column.
    GetLua().SetGlobalInt("HITPARADE_DATA_SELECT_MAIN_PAGE", 0);
    GetLua().SetGlobalInt("HITPARADE_DATA_SELECTPAGE1_TYPE", 7);
    GetLua().SetGlobalInt("HITPARADE_DATA_SELECTPAGE1_ALIGN", 2);
    GetLua().SetGlobalInt("HITPARADE_DATA_SELECTPAGE1_PAGE", 3);
    Send(307, R"({"type": 7, "row": 2, "column": 3, "records": [)" + Entries(3) + "]}");
    // The reference is read again after each later message, where a size of 3 means that the first
    // entries still stand.
    const std::vector<RankingEntry>& list = lists().List(HitParadeLists::Index(7, 2, 3));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].key, 1002u);
    EXPECT_STREQ(list[1].name, "P1");
    EXPECT_EQ(list[1].values[5], 6u);
    EXPECT_EQ(Fills(), "12800");

    struct Case {
        std::string values;
        const char* why;
    };
    // Each case moves one field just past its bound and keeps the others valid, so that field
    // alone must cause the refusal.
    const Case cases[] = {
        {R"({"type": 63, "row": 2, "column": 3, "records": [)" + Entries(1) + "]}", "type 63"},
        {R"({"type": 7, "row": 5, "column": 3, "records": [)" + Entries(1) + "]}", "row 5"},
        {R"({"type": 7, "row": 2, "column": -1, "records": [)" + Entries(1) + "]}", "column -1"},
        {R"({"type": 7, "row": 2, "column": 5, "records": [)" + Entries(1) + "]}", "column 5"},
    };
    for (const Case& c : cases) {
        Send(307, c.values);
        EXPECT_EQ(list.size(), 3u) << c.why;
        EXPECT_EQ(Fills(), "") << c.why;
    }
    // Encoded whole with one record and changed afterwards, so the count is the one thing wrong.
    // Taking that record would leave 1 or 4 entries instead of 3.
    std::vector<uint8_t> beyond = stage_test::EncodeServerMessage(307, R"({"type": 7, "row": 2, "column": 3, "records": [)" + Entries(1) + "]}");
    beyond[12] = 2;  // names two entries, holds one
    h.Receive(beyond);
    EXPECT_EQ(list.size(), 3u) << "a count beyond the message";
    EXPECT_EQ(Fills(), "");
    sprites.DeleteAll();
    // The handle is cleared too, so it does not name a deleted sprite. The destructor's DeleteAll
    // then runs on an empty manager.
    sprites.mainPlayer = 0;
    Send(307, R"({"type": 7, "row": 2, "column": 3, "records": [)" + Entries(1) + "]}");
    EXPECT_EQ(list.size(), 3u) << "nothing without the own character";
}

// The main pages: each its sub-window and the globals of its page; pages 3 and 4 always use row 4.
TEST_F(HitParade, EveryMainPageListsItsRankingInItsSubWindow) {
    struct Case {
        int mainPage;
        const char* fill;
        int row;  // the row whose list the page shows
    };
    // The sub-window ids do not follow the page numbers, so they are written out. Main page 5 is
    // the first past the last and must fill nothing.
    const Case cases[] = {{0, "12800", 1}, {1, "12798", 1}, {2, "12799", 1}, {3, "12825", 4}, {4, "12830", 4}, {5, "", 1}};
    for (const Case& c : cases) {
        // All five groups of globals get the same values, so the expected list does not depend on
        // which group a main page reads. ALIGN is 1 even for pages 3 and 4.
        for (int page = 1; page <= 5; ++page) {
            const std::string n = std::to_string(page);
            GetLua().SetGlobalInt(("HITPARADE_DATA_SELECTPAGE" + n + "_TYPE").c_str(), 11);
            GetLua().SetGlobalInt(("HITPARADE_DATA_SELECTPAGE" + n + "_ALIGN").c_str(), 1);
            GetLua().SetGlobalInt(("HITPARADE_DATA_SELECTPAGE" + n + "_PAGE").c_str(), 2);
        }
        GetLua().SetGlobalInt("HITPARADE_DATA_SELECT_MAIN_PAGE", c.mainPage);
        // assign replaces what the last round left, so each round starts with two entries in row 1
        // and five in row 4.
        lists().List(HitParadeLists::Index(11, 1, 2)).assign(2, RankingEntry());
        lists().List(HitParadeLists::Index(11, 4, 2)).assign(5, RankingEntry());
        SeamCalls().clear();
        h.stage().ShowHitParadeData();
        // Copied before Fills() empties the record, since the window handle is checked afterwards.
        const auto fills = SeamCallsOf("FillHitParadeList");
        EXPECT_EQ(Fills(), c.fill) << "main page " << c.mainPage;
        if (!fills.empty()) EXPECT_EQ(fills[0].args.at(0), std::to_string(windowHandle_));
    }
    // Without the window nothing is listed.
    GetLua().SetGlobalInt("HITPARADE_DATA_SELECT_MAIN_PAGE", 0);
    // The window itself still exists here; clearing the global that holds its handle is enough to
    // stop the fill.
    GetLua().SetGlobalInt("WND_HITPARADEWIN", 0);
    h.stage().ShowHitParadeData();
    EXPECT_EQ(Fills(), "");
}

// Messages 331 (row 4 of a type and column) and 332 (the two house rankings) with their checks.
TEST_F(HitParade, RankingPagesAndHouseRankingsKeepToTheirIndexes) {
    // The message names no row. Its a and b arrive as values[0] and values[1], so b = 4 is the
    // value checked below.
    Send(331, R"({"type": 2, "column": 1, "records": [{"key": 7, "value": 50, "name": "Dawn", "a": 3, "b": 4}]})");
    const std::vector<RankingEntry>& page = lists().List(HitParadeLists::Index(2, 4, 1));
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].values[1], 4u);
    EXPECT_EQ(page[0].values[2], 0u) << "C to F are 0";
    EXPECT_EQ(SeamCallsOf("UpdateHitParadeHouseList").size(), 1u);
    EXPECT_EQ(SeamCallsOf("UpdateHouseScoreList").size(), 1u);
    SeamCalls().clear();
    // Column -1 and type 63 are both refused: the list keeps its one entry and no window update is
    // called.
    Send(331, R"({"type": 2, "column": -1, "records": [{"key": 8}]})");
    Send(331, R"({"type": 63, "column": 1, "records": [{"key": 8}]})");
    EXPECT_EQ(page.size(), 1u);
    EXPECT_TRUE(SeamCalls().empty());

    Send(332, R"({"index": 1, "records": [{"key": 9, "name": "Stone house", "first": 12, "second": 1}]})");
    ASSERT_EQ(h.stage().HitParade().Houses()[1].size(), 1u);
    EXPECT_STREQ(h.stage().HitParade().Houses()[1][0].name, "Stone house");
    EXPECT_EQ(h.stage().HitParade().Houses()[1][0].first, 12u);
    EXPECT_EQ(SeamCallsOf("UpdateHouseBillboardList").size(), 1u);
    SeamCalls().clear();
    // Index 2 is the first past the two lists. Both are checked, so an entry put into either of
    // them by mistake would show.
    Send(332, R"({"index": 2, "records": [{"key": 10}]})");
    EXPECT_TRUE(h.stage().HitParade().Houses()[0].empty());
    EXPECT_EQ(h.stage().HitParade().Houses()[1].size(), 1u);
    EXPECT_TRUE(SeamCalls().empty());
}

}  // namespace hit_parade_test

// The item mall: the server's records (95, 96) in the Mall table, the mall bag (97), the balance
// (98); the page order against a bubble sort written here; the alias ids; the purchase's count
// rules, the gift, the opening and refresh requests read back by the local server's decoder;
// taking goods out of the mall bag; the favourites file; the sale's date text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "client/app/settings/login_state.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/stage/mall/mall_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace mall_test {

namespace ts = testing_support;

constexpr const char* kMallTexts = R"(<root>
  <string id="1612" text="not enough bag room"/><string id="1943" text="sale ends %s"/>
</root>)";

void PutLe(std::vector<uint8_t>& m, size_t at, uint64_t v, int n) {
    if (m.size() < at + size_t(n)) m.resize(at + size_t(n));
    for (int k = 0; k < n; ++k) m[at + size_t(k)] = uint8_t(v >> (8 * k));
}

std::string Body(const std::vector<uint8_t>& frame) { return std::string(frame.begin() + 2, frame.end()); }
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The offline proc with the recording window side, the own character, the mall texts, items and
// its own current folder (the favourites file) and account name.
class MallWorld {
public:
    MallWorld() {
        ts::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        ts::WriteFile(dir_ / "msg.xml", kMallTexts);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        h.stage().spriteManager_ = &sprites;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(20001, true)) sprites.mainPlayer = own->handle;
        std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "%s", "aster");
        items.Add(7001) = ItemFlags(0x10000000u, 40);  // stackable, stacks of 200
        items.Add(7002) = ItemFlags(0, 2);             // not stackable
        items.Add(7003) = ItemFlags(0x10000000u, 55);  // stackable, stacks of 10
        stage_test::SeamAnswers()["MallWndExists"] = 1;
        Clear();
    }
    ~MallWorld() {
        SetMallFavoritesWriteFaultForTests(false);
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
        FreeAllThings();
        FreeMallTable();
    }
    static ItemDefine ItemFlags(uint32_t flag, uint32_t type) {
        ItemDefine d{};
        d.flag = flag;
        d.type = type;
        return d;
    }
    void Clear() {
        stage_test::SeamCalls().clear();
        capture.clear();
    }
    MallArea& mall() { return h.stage().Mall(); }
    void Receive(int id, const std::string& values) { h.Receive(stage_test::EncodeServerMessage(id, values)); }
    std::string Path(const std::string& account) { return MallFavoritesPath(account.c_str()); }

    ts::TempDir dir_;
    ts::ScopedChdir cwd_{dir_.path()};
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    stage_test::StageHarness h;
    TableFixture<ItemDefine> items{kItemTable};
    stage_test::RequestCapture capture;
};

// A mall record of message 95 as JSON (the local server's field names).
std::string MallJson(int id, int item, int kind, int sort, const std::string& more = "") {
    return "{\"mall_id\": " + std::to_string(id) + ", \"item_id\": " + std::to_string(item) + ", \"page_kind\": " +
           std::to_string(kind) + ", \"sort\": " + std::to_string(sort) + ", \"bundle\": 1, \"price\": 30" + more + "}";
}

}  // namespace mall_test

using namespace mall_test;

// Message 95 places the server's records where datas::GetMallData reads them (ids outside 1 to
// 40000 passed over, the date only when exactly ten characters came, limited goods counted);
// a count beyond the records drops the message; flags 1 with no records empties the table
// without a refresh, flags 0 only refreshes. 96 sets the update value (a negative one leaves it),
// 97 fills the bag up to the first empty key, 98 the balance, which the world link reads less
// the pending points and never below 0.
TEST(MallArea, ServerMessagesKeepTheMallTableTheBagAndTheBalance) {
    MallWorld w;
    w.Receive(95, "{\"flags\": 3, \"records\": [" + MallJson(12, 7001, 13, 2, ", \"date\": \"2612312359\", \"extra\": 5") +
                      ", " + MallJson(13, 7002, 13, 1, ", \"flags\": 1024, \"bought\": 3, \"limit\": 10, \"date\": \"26123123\"") +
                      ", " + MallJson(40001, 7001, 13, 1) + ", " + MallJson(0, 7001, 13, 1) + "]}");
    const MallDefine* twelve = datas::GetMallData(12);
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(twelve->item, 7001);
    EXPECT_EQ(twelve->type, 13);
    EXPECT_STREQ(twelve->dateText, "2612312359");
    EXPECT_EQ(twelve->extraValue, 5u);
    ASSERT_NE(datas::GetMallData(13), nullptr);
    EXPECT_STREQ(datas::GetMallData(13)->dateText, "");
    uint32_t bought = 0;
    int32_t limit = 0;
    EXPECT_TRUE(w.mall().LimitOf(13, &bought, &limit));
    EXPECT_EQ(bought, 3u);
    EXPECT_EQ(limit, 10);
    EXPECT_FALSE(w.mall().LimitOf(12, nullptr, nullptr));
    EXPECT_EQ(stage_test::SeamCallsOf("FillMallList").size(), 1u);

    // 96: 12's update value, a negative value and an unknown id change nothing.
    w.Clear();
    w.Receive(96, "{\"mall_id\": 12, \"value\": 4}");
    w.Receive(96, "{\"mall_id\": 12, \"value\": -1}");
    w.Receive(96, "{\"mall_id\": 40001, \"value\": 9}");
    EXPECT_EQ(datas::GetMallData(12)->updateValue, 4u);
    EXPECT_EQ(stage_test::SeamCallsOf("FillMallList").size(), 2u);

    // A count of two with one record: dropped whole.
    w.Receive(95, "{\"flags\": 2, \"count\": 2, \"records\": [" + MallJson(14, 7001, 13, 1) + "]}");
    EXPECT_EQ(datas::GetMallData(14), nullptr);

    // Flags 0: the page only; flags 1 and no records: the table emptied, no refresh.
    w.Clear();
    w.Receive(95, "{\"flags\": 0}");
    EXPECT_EQ(stage_test::SeamCallsOf("FillMallList").size(), 1u);
    w.Clear();
    w.Receive(95, "{\"flags\": 1, \"records\": []}");
    EXPECT_EQ(datas::GetMallData(12), nullptr);
    EXPECT_EQ(datas::GetMallData(13), nullptr);
    EXPECT_FALSE(w.mall().LimitOf(13, nullptr, nullptr));
    EXPECT_TRUE(stage_test::SeamCallsOf("FillMallList").empty());

    // 97: the entries up to the first empty key; twelve entries keep ten; a short message none.
    std::string entries;
    for (int k = 0; k < 12; ++k)
        entries += std::string(k ? ", " : "") + "{\"key\": " + std::to_string(k == 1 ? 0 : 100 + k) +
                   ", \"item_id\": 7002, \"count\": " + std::to_string(k + 1) + ", \"name\": \"Wren\"}";
    w.Receive(97, "{\"records\": [" + entries + "]}");
    EXPECT_EQ(w.mall().GetMallBagEntry(0).key, 100u);
    EXPECT_STREQ(w.mall().GetMallBagEntry(0).name, "Wren");
    for (int k = 1; k < kMallBagSize; ++k) EXPECT_EQ(w.mall().GetMallBagEntry(k).key, 0u) << k;
    std::string ten;
    for (int k = 0; k < 12; ++k) ten += std::string(k ? ", " : "") + "{\"key\": " + std::to_string(200 + k) + "}";
    w.Receive(97, "{\"records\": [" + ten + "]}");
    EXPECT_EQ(w.mall().GetMallBagEntry(9).key, 209u);
    EXPECT_EQ(w.mall().GetMallBagEntry(10).key, 200u);  // a larger index reads entry 0
    w.Receive(97, "{\"count\": 3, \"records\": [{\"key\": 5}]}");
    EXPECT_EQ(w.mall().GetMallBagEntry(0).key, 200u);

    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    StageMallBagEntry seen;
    ASSERT_TRUE(link->GetMallBagEntry(3, &seen));
    EXPECT_EQ(seen.key, 203);

    // 98 and the balance as the natives read it.
    w.Clear();
    w.Receive(98, "{\"balance\": 1200}");
    EXPECT_EQ(stage_test::SeamCallsOf("UpdateMallPointUI").size(), 1u);
    EXPECT_EQ(link->GetMallPointBalance(), 1200);
    w.mall().SetPendingPoints(200);
    EXPECT_EQ(link->GetMallPointBalance(), 1000);
    w.mall().SetPendingPoints(5000);
    EXPECT_EQ(link->GetMallPointBalance(), 0);
    w.Receive(98, "{\"balance\": 4294967295}");
    EXPECT_EQ(link->GetMallPointBalance(), 2147483647);
}

// The page order: 2,000 records of four page kinds with sort values from 0 to 9 (many equal),
// some limited and sold out, against a bubble sort over the ids in ascending order that swaps
// only when the earlier value is larger; kinds 24 and 25 take kind 15 too, sold-out goods are
// left out. The rows the list is filled with follow the same order and carry their record.
TEST(MallArea, PageOrderEqualsTheBubbleSortAndHidesSoldOutGoods) {
    MallWorld w;
    std::mt19937 random(122);
    std::vector<int> ids(40000);
    for (int k = 0; k < 40000; ++k) ids[size_t(k)] = k + 1;
    std::shuffle(ids.begin(), ids.end(), random);
    ids.resize(2000);
    const int kinds[] = {13, 15, 24, 25};
    struct Made {
        int kind;
        uint32_t sort;
        bool soldOut;
    };
    std::vector<uint8_t> m = {95, 0, 3};
    PutLe(m, 3, ids.size(), 4);
    std::vector<Made> made(40001);
    std::vector<bool> present(40001);
    for (size_t k = 0; k < ids.size(); ++k) {
        const size_t at = 7 + k * 66;
        const Made r{kinds[random() % 4], uint32_t(random() % 10), random() % 7 == 0};
        const bool limited = r.soldOut || random() % 5 == 0;
        made[size_t(ids[k])] = r;
        present[size_t(ids[k])] = true;
        PutLe(m, at, uint32_t(ids[k]), 4);
        PutLe(m, at + 4, 7001, 4);
        PutLe(m, at + 12, r.sort, 4);
        PutLe(m, at + 16, uint32_t(r.kind), 4);
        PutLe(m, at + 20, 1, 4);
        PutLe(m, at + 57, r.soldOut ? 4 : 1, 4);  // bought
        PutLe(m, at + 61, limited ? 4 : 0, 4);    // limit
        PutLe(m, at + 65, 0, 1);
    }
    w.h.Receive(m);
    for (int kind : {13, 24, 25, 15}) {
        std::vector<int> expected;
        for (int id = 1; id <= 40000; ++id)
            if (present[size_t(id)] && (made[size_t(id)].kind == kind || ((kind == 24 || kind == 25) && made[size_t(id)].kind == 15)))
                expected.push_back(id);
        for (size_t pass = 0; pass + 1 < expected.size(); ++pass)
            for (size_t j = 0; j + 1 < expected.size() - pass; ++j)
                if (made[size_t(expected[j])].sort > made[size_t(expected[j + 1])].sort) std::swap(expected[j], expected[j + 1]);
        expected.erase(std::remove_if(expected.begin(), expected.end(), [&](int id) { return made[size_t(id)].soldOut; }),
                       expected.end());
        EXPECT_EQ(w.mall().PageMallIds(kind), expected) << "kind " << kind;
        w.mall().RefreshMallPage(kind);
        std::vector<int> rowIds;
        for (const MallListRow& row : w.mall().Rows()) rowIds.push_back(row.mallId);
        EXPECT_EQ(rowIds, expected) << "kind " << kind;
    }
    ASSERT_FALSE(w.mall().Rows().empty());
    const MallListRow& first = w.mall().Rows().front();
    EXPECT_EQ(first.itemId, 7001u);
    EXPECT_EQ(first.bundleCount, 1u);
}

// The alias ids 3901 to 3916 stand for the first visible entry of the same goods; an alias
// without a record or a match, and any other id, stay as they are.
TEST(MallArea, AliasIdsResolveToTheFirstVisibleEntryOfTheSameGoods) {
    MallWorld w;
    auto place = [](int id, int item, int bundle, int key, uint32_t flags) {
        MallDefine* m = PlaceServerMallRecord(id);
        ASSERT_NE(m, nullptr);
        m->item = item;
        m->number = bundle;
        m->time_limit = key;
        m->flag = flags;
    };
    place(3905, 500, 1, 0, 0);
    place(3906, 501, 1, 0, 0);
    place(3908, 500, 1, 0, 0);   // another alias is never the answer
    place(20, 500, 1, 0, 0x40);  // hidden
    place(25, 500, 5, 0, 0);     // another bundle
    place(28, 500, 1, 9, 0);     // another third key
    place(30, 500, 1, 0, 0x1);
    place(31, 500, 1, 0, 0);
    place(40, 501, 1, 0, 0x2000);
    const struct {
        int id, resolved;
    } cases[] = {{3905, 30}, {3906, 3906}, {3907, 3907}, {3901, 3901}, {30, 30}, {20, 20}, {5000, 5000}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(ResolveMallId(c.id), c.resolved) << c.id;
    EXPECT_EQ(FindMallItemId(500, 1, 9), 28);
    EXPECT_EQ(FindMallItemId(501, 1, 0), 0);
}

// The purchase: nothing outside 1 to 100 or when the second password stops it or without a
// selected row; the count goes out only for stackable goods of stacks of 200 or more sold one
// at a time, not updated and without a badge; the alias row's resolved id. Each request is read
// back by the local server's decoder.
TEST(MallArea, PurchaseCountRulesAsOneTable) {
    MallWorld w;
    auto place = [](int id, int item, int bundle, uint32_t flags, uint32_t update) {
        MallDefine* m = PlaceServerMallRecord(id);
        m->item = item;
        m->number = bundle;
        m->flag = flags;
        m->updateValue = update;
    };
    place(10, 7001, 1, 0, 0);      // the bulk case
    place(11, 7002, 5, 0, 0);      // 5 bundles of goods that do not stack
    place(12, 7003, 1, 0, 0);      // stacks of 10
    place(13, 7001, 2, 0, 0);      // bundle of 2
    place(14, 7001, 1, 0, 3);      // updated
    place(15, 7001, 1, 0x800, 0);  // a badge
    place(3903, 7001, 1, 0, 0);
    place(16, 7001, 1, 0x80, 0);   // a flag that is no badge
    const struct {
        int selected, count;
        int mallId, sent;  // 0: nothing sent
    } cases[] = {
        {10, 5, 10, 5}, {10, 100, 10, 100}, {10, 1, 10, 1}, {10, 0, 0, 0}, {10, 101, 0, 0}, {11, 5, 11, 1},
        {12, 5, 12, 1}, {13, 5, 13, 1},    {14, 5, 14, 1},  {15, 5, 15, 1},  {16, 7, 16, 7},  {3903, 4, 10, 4},
        {0, 5, 0, 0},   {99, 5, 0, 0},
    };
    for (const auto& c : cases) {
        w.Clear();
        stage_test::SeamAnswers()["SelectedMallId"] = c.selected;
        w.mall().SendMallBuy(c.count);
        const std::string where = std::to_string(c.selected) + " x" + std::to_string(c.count);
        if (!c.sent) {
            EXPECT_TRUE(w.capture.frames().empty()) << where;
            continue;
        }
        ASSERT_EQ(w.capture.frames().size(), 1u) << where;
        EXPECT_EQ(Body(w.capture.frames()[0]), std::string("\x2b\x01", 2) + Le32(uint32_t(c.mallId)) + std::string(1, '\0') +
                                                     Le32(uint32_t(c.sent)))
            << where;
        const std::string decoded = stage_test::DecodeRequestFrames(w.capture.frames());
        EXPECT_NE(decoded.find("\"MallBuy\""), std::string::npos) << decoded;
        EXPECT_NE(decoded.find("\"count\": " + std::to_string(c.sent)), std::string::npos) << decoded;
        EXPECT_NE(decoded.find("\"violations\": []"), std::string::npos) << decoded;
    }
    // The second password set: the gate holds the purchase back.
    w.Clear();
    w.h.stage().Character().Own().secondPasswordSet = 1;
    stage_test::SeamAnswers()["SelectedMallId"] = 10;
    w.mall().SendMallBuy(5);
    EXPECT_TRUE(w.capture.frames().empty());
}

// The gift (the resolved id and the receiver, cleared once sent), the opening and the refresh
// requests: golden bytes and the local server's reading of them.
TEST(MallArea, GiftOpeningAndRefreshRequestsAsTheServerReadsThem) {
    MallWorld w;
    MallDefine* alias = PlaceServerMallRecord(3902);
    alias->item = 7001;
    alias->number = 1;
    MallDefine* goods = PlaceServerMallRecord(44);
    goods->item = 7001;
    goods->number = 1;
    w.mall().SendMallGive();  // no gift chosen: nothing
    EXPECT_TRUE(w.capture.frames().empty());
    w.mall().MallGiveCheckAgain(3902);
    w.mall().SetMallGiveName("Wren of the Long Road and the Hills");  // cut to 32 bytes
    EXPECT_EQ(w.mall().GiftMallId(), 44);
    w.mall().SendMallGive();
    w.mall().SendMallGive();  // cleared after sending
    EXPECT_STREQ(w.mall().GetMallGiveName(), "");
    w.mall().SendMallOpen();
    w.h.stage().RequestMallRefresh();
    w.mall().TakeMallBagItem(0, 3);  // an empty entry: nothing
    const auto& frames = w.capture.frames();
    ASSERT_EQ(frames.size(), 4u);
    std::string name(33, '\0');
    std::memcpy(name.data(), "Wren of the Long Road and the Hi", 32);
    EXPECT_EQ(Body(frames[0]), std::string("\x2c\x01", 2) + Le32(44) + name);
    EXPECT_EQ(Body(frames[1]), std::string("\x2d\x01", 2));
    EXPECT_EQ(Body(frames[2]), std::string("\x16\x00\x14", 3) + Le32(0));
    EXPECT_EQ(Body(frames[3]), std::string("\x16\x00\x15", 3) + Le32(0));
    const std::string decoded = stage_test::DecodeRequestFrames(frames);
    for (const char* want : {"\"MallGive\"", "\"receiver\": \"Wren of the Long Road and the Hi\"", "\"MallOpen\"",
                             "\"command\": 20", "\"command\": 21"})
        EXPECT_NE(decoded.find(want), std::string::npos) << want << "\n" << decoded;
    size_t clean = 0;
    for (size_t at = decoded.find("\"violations\": []"); at != std::string::npos; at = decoded.find("\"violations\": []", at + 1))
        ++clean;
    EXPECT_EQ(clean, frames.size()) << decoded;
}

// Taking goods out of the mall bag: three pieces that do not stack need three free bag slots
// (text 1612 and nothing sent with two); stackable goods need no free slot; the request carries
// command 22, the entry's key and the target.
TEST(MallArea, TakingGoodsNeedsAFreeBagSlotForEachPieceThatDoesNotStack) {
    MallWorld w;
    w.Receive(97, "{\"records\": [{\"key\": 5, \"item_id\": 7002, \"count\": 3}, {\"key\": 6, \"item_id\": 7001, \"count\": 50},"
                  " {\"key\": 7, \"item_id\": 7002, \"count\": 1}, {\"key\": 8, \"item_id\": 9999, \"count\": 2}]}");
    CItems& bag = w.h.stage().ownItems;
    bag.Reset(743);
    for (int slot = 20; slot <= 59; ++slot)
        if (slot != 33 && slot != 47) ASSERT_TRUE(bag.SetItemId(slot, 7002));
    auto take = [&](int index, int target) {
        w.Clear();
        w.mall().TakeMallBagItem(index, target);
        std::string out;
        for (const auto& f : w.capture.frames()) out += Body(f);
        for (const stage_test::SeamCall& c : stage_test::SeamCalls())
            if (c.name == "AddSystemMessage") out += "line:" + c.args[0];
        return out;
    };
    auto request = [](uint32_t key, uint32_t target) {
        return std::string("\x2f\x00\x16", 3) + Le32(key) + Le32(target);
    };
    EXPECT_EQ(take(0, 0), "line:not enough bag room");
    EXPECT_EQ(take(1, 9), request(6, 9));
    EXPECT_EQ(take(2, 0), request(7, 0));
    EXPECT_EQ(take(3, 0), "");  // an unknown item
    EXPECT_EQ(take(4, 0), "");  // an empty entry
    EXPECT_EQ(take(10, 0), "");
    bag.DeleteSlot(59);
    EXPECT_EQ(take(0, -1), request(5, 0xFFFFFFFFu));
    const std::string decoded = stage_test::DecodeRequestFrames(w.capture.frames());
    EXPECT_NE(decoded.find("\"command\": 22"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("\"violations\": []"), std::string::npos) << decoded;
}

// The favourites file: written in its form byte for byte; an alias id in it is dropped and the
// file written again without it (ids without a record dropped too); a file without an alias is
// left as it was; an account name that is no file name reads and writes nothing; a failed
// write leaves the old file.
TEST(MallArea, FavoritesFileFormAliasesAndUnsafeAccountNames) {
    MallWorld w;
    for (int id : {12, 13, 40, 3905}) PlaceServerMallRecord(id)->item = 7001;
    const std::string path = w.Path("aster");
    EXPECT_EQ(path, "save/data/mall_aster.ini");
    stage_test::SeamAnswers()["SelectedMallId"] = 40;
    w.mall().MallAddMyFavorites();
    stage_test::SeamAnswers()["SelectedMallId"] = 12;
    w.mall().MallAddMyFavorites();
    w.mall().MallAddMyFavorites();
    EXPECT_EQ(ts::ReadFile(path), "[FAVORITES]\nID = 40\n[FAVORITES]\nID = 12\n");
    std::vector<std::string> windows;
    for (const auto& c : stage_test::SeamCallsOf("OpenMallMessageWnd")) windows.push_back(c.args[0] + "@" + c.args[1]);
    EXPECT_EQ(windows, (std::vector<std::string>{"12575@12443", "12575@12443", "12578@12443"}));

    ts::WriteFile(path, "[FAVORITES]\nID = 13\n[FAVORITES]\nID = 3905\n[FAVORITES]\nID = 777\n[FAVORITES]\nID = 12\n");
    w.mall().LoadMallFavorites();
    EXPECT_EQ(w.mall().Favorites(), (std::vector<int>{13, 12}));
    EXPECT_EQ(ts::ReadFile(path), "[FAVORITES]\nID = 13\n[FAVORITES]\nID = 12\n");

    const std::string untouched = "; mine\r\n[FAVORITES]\r\nID=40\r\n[OTHER]\r\nID = 13\r\n";
    ts::WriteFile(path, untouched);
    w.mall().LoadMallFavorites();
    EXPECT_EQ(w.mall().Favorites(), (std::vector<int>{40}));
    EXPECT_EQ(ts::ReadFile(path), untouched);

    // The favourites page lists them; deleting the selected one rebuilds the list and the file.
    w.Clear();
    w.mall().RefreshMallPage(kMallFavoritesPage);
    ASSERT_EQ(w.mall().Rows().size(), 1u);
    EXPECT_EQ(w.mall().Rows()[0].mallId, 40);
    stage_test::SeamAnswers()["SelectedMallId"] = 40;
    w.mall().MallDelMyFavorites();
    EXPECT_TRUE(w.mall().Favorites().empty());
    EXPECT_EQ(ts::ReadFile(path), "");

    // A failed write keeps the old file whole.
    ts::WriteFile(path, untouched);
    SetMallFavoritesWriteFaultForTests(true);
    stage_test::SeamAnswers()["SelectedMallId"] = 13;
    w.mall().MallAddMyFavorites();
    EXPECT_EQ(ts::ReadFile(path), untouched);
    SetMallFavoritesWriteFaultForTests(false);

    for (const char* account : {"../x", "a/b", "..", ""}) {
        EXPECT_EQ(w.Path(account), "") << account;
        std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "%s", account);
        w.mall().SaveMallFavorites();
        w.mall().LoadMallFavorites();
    }
    EXPECT_FALSE(std::filesystem::exists(w.dir_ / "save/x.ini"));
    EXPECT_FALSE(std::filesystem::exists(w.dir_ / "x.ini"));
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(w.dir_ / "save/data")) files.push_back(e.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"mall_aster.ini"});
}

// The sale's date: ten digits of a valid date become text 1943 with "20yy/mm/dd hh:mm"; anything
// else is refused and leaves the buffer.
TEST(MallArea, DateTextIsCheckedAndFormattedThroughText1943) {
    MallWorld w;
    const struct {
        const char* digits;
        const char* shown;  // null: refused
    } cases[] = {
        {"2612312359", "sale ends 2026/12/31 23:59"}, {"0001010000", "sale ends 2000/01/01 00:00"},
        {"9912312359", "sale ends 2099/12/31 23:59"}, {"2613010000", nullptr}, {"2600010000", nullptr},
        {"2601320000", nullptr},  {"2601012400", nullptr}, {"2601010060", nullptr}, {"261231235", nullptr},
        {"26123123590", nullptr}, {"26123123a9", nullptr}, {"2612-12359", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string buffer = c.digits;
        const bool taken = MallArea::FormatMallDate(buffer);
        EXPECT_EQ(taken, c.shown != nullptr) << c.digits;
        EXPECT_EQ(buffer, c.shown ? c.shown : c.digits) << c.digits;
    }
}

namespace mall_test {

// The robot's variables as far as the purchase list uses them: int-pair lists by id.
class PairListRobot : public RobotStore {
public:
    PairListRobot() { SetRobotStore(this); }
    ~PairListRobot() override { ClearRobotStore(this); }
    int RobotListCount(int id) override { return int(lists[id].size()); }
    int RobotPairFirst(int id, int i) override { return lists[id].at(size_t(i)).first; }
    int RobotPairSecond(int id, int i) override { return lists[id].at(size_t(i)).second; }
    bool RobotSetPairList(int id, std::span<const std::pair<int, int>> pairs) override {
        lists[id].assign(pairs.begin(), pairs.end());
        return true;
    }
    std::map<int, std::vector<std::pair<int, int>>> lists;
};

}  // namespace mall_test

// The auto-play purchase list, refreshed by message 95 while WND_AUTOMALL is open: the goods of
// the robot's page kinds by page kind and sort value (equal keys in id order), the amounts the
// robot held kept when positive, goods that are gone dropped from its list; each row the name
// padded to 38 columns, the bundle count, the sale price (else the price) and the amount.
// Without the window the robot's list stays as it was.
TEST(MallArea, TheAutoPlayPurchaseListKeepsTheRobotsAmounts) {
    MallWorld w;
    w.items.Add(7001).name = "Herb";
    w.items.Add(7002).name = "Salve";
    ItemDefine& log = w.items.Add(7003);
    log.prefix = "Big ";
    log.name = "Log";
    PairListRobot robot;
    constexpr int kVariable = 9101;
    GetLua().SetGlobalInt("AM_INT2LIST_MALLITEM", kVariable);
    const std::vector<std::pair<int, int>> held = {{12, 5}, {30, -2}, {99, 7}};
    robot.lists[kVariable] = held;
    const std::string records = MallJson(12, 7001, 13, 2) + ", " + MallJson(13, 7002, 13, 1, ", \"bundle\": 5") + ", " +
                                MallJson(20, 7001, 15, 0) + ", " + MallJson(30, 7003, 14, 0, ", \"sale_price\": 25") +
                                ", " + MallJson(31, 7001, 13, 1);
    w.Receive(95, "{\"flags\": 3, \"records\": [" + records + "]}");
    EXPECT_EQ(robot.lists[kVariable], held) << "no purchase window: the robot's list stays";

    w.h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
        out = R"(<root><window id="10100" class="1" style="1" range="0,0,300,200"><child>10102</child></window>
<window id="10102" class="9" style="0x4000001" range="0,0,300,200" cols="1" rows="8" fcolor="1"/>
<color id="1" normal="255,255,255,255"/></root>)";
        return true;
    });
    ASSERT_TRUE(w.h.wnd.LoadWindowResource("setting\\automall.xml", false));
    CWndBase* window = w.h.wnd.CreateWnd(10100, 0, 0, nullptr);
    ASSERT_NE(window, nullptr);
    GetLua().SetGlobalInt("WND_AUTOMALL", int(window->handle));
    w.Receive(95, "{\"flags\": 2, \"records\": [" + records + "]}");
    EXPECT_EQ(robot.lists[kVariable], (std::vector<std::pair<int, int>>{{13, 0}, {31, 0}, {12, 5}, {30, 0}}));
    auto* list = dynamic_cast<CWndList*>(w.h.wnd.FindChild(window->handle, 10102));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    for (int row = 0; row < list->GetItemCount(); ++row) rows.push_back(list->GetItemText(row));
    const auto pad = [](std::string name) { return name + std::string(38 - name.size(), ' '); };
    EXPECT_EQ(rows, (std::vector<std::string>{pad("Salve") + "x5      30    0", pad("Herb") + "x1      30    0",
                                              pad("Herb") + "x1      30    5", pad("Big Log") + "x1      25    0"}));
    EXPECT_EQ(MallArea::FindAutoMallItemIndex(12), 2);
    EXPECT_EQ(MallArea::FindAutoMallItemIndex(99), -1);
    GetLua().SetGlobalNil("WND_AUTOMALL");
    GetLua().SetGlobalNil("AM_INT2LIST_MALLITEM");
}

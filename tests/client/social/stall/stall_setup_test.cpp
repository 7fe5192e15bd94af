// The own stall's setup file: what a file loads against the bag and the item table (a case
// table), the written text (CR LF lines, compared whole), a round trip through the stage proc's
// rows, a stall message that tries to start sections, a name that may not become a file, the
// process-wide ini store left readable, and the list edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/social/stall/stall_list.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "engine/config/ini_store.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace stall_setup_test {

// Item ids: stackable of limit 200, stackable type 27 (always its limit 1000), one the buy list
// may not name, one that does not stack, a stackable one the bag does not hold.
constexpr int kOre = 3101, kGem = 3102, kBound = 3103, kSword = 3104, kHerb = 3105;
constexpr uint64_t kOreSerial = 0x500000001, kSwordSerial = 0xFFFFFFF080000001, kEquipSerial = 0x700000001;

const char* kItems = R"(<item id="3101" type="28"/><item id="3102" type="27"/><item id="3103" type="28"/>
<item id="3104" type="5"/><item id="3105" type="28"/>)";

std::string Block(const char* name, uint64_t key, const std::string& num, const std::string& price) {
    std::string text = std::string("[") + name + "]\r\nID1 = " + std::to_string(uint32_t(key >> 32)) +
                       "\r\nID2 = " + std::to_string(uint32_t(key)) + "\r\n";
    if (!num.empty()) text += "Num = " + num + "\r\n";
    if (!price.empty()) text += "Price = " + price + "\r\n";
    return text + "\r\n";
}
const std::string kSale = "[SALE]\r\nMessage = fresh ore\r\n\r\n";

struct Row {
    uint64_t key;
    int32_t count, price;
    bool operator==(const Row&) const = default;
};
std::vector<Row> Rows(const std::vector<StallEntry>& list) {
    std::vector<Row> rows;
    for (const StallEntry& e : list) rows.push_back({uint64_t(e.idHigh) << 32 | e.idLow, e.count, e.price});
    return rows;
}
void PrintTo(const Row& r, std::ostream* os) { *os << "{" << r.key << ", " << r.count << ", " << r.price << "}"; }

class StallSetup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable, kItems));
        // The flag words (0x10000000 stacks, 0x20000000 keeps an item off the buy list).
        for (auto [id, flag] : {std::pair{kOre, 0x10000000u}, {kGem, 0x10000000u}, {kBound, 0x30000000u},
                                {kSword, 0u}, {kHerb, 0x10000000u}})
            const_cast<ItemDefine*>(datas::GetItemData(id))->flag |= flag;
        CItems& bag = f_.stage().ownItems;
        bag.Reset(743);
        Put(20, kOre, kOreSerial, 10);
        Put(75, kSword, kSwordSerial, 3);
        Put(80, kGem, 0x500000003, 4);
        Put(81, kBound, 0x500000004, 4);
        Put(5, kHerb, kEquipSerial, 1);  // worn, not in the bag
    }
    void Put(int slot, int itemId, uint64_t serial, int count) {
        CItems& bag = f_.stage().ownItems;
        ASSERT_TRUE(bag.SetItemId(slot, itemId));
        bag.GetAt(slot)->header.serial = serial;
        bag.GetAt(slot)->header.count = count;
    }
    CStallList& stalls() { return f_.social().stalls; }
    std::string FileText(const std::string& name) {
        std::ifstream in(std::filesystem::path(f_.folder().path()) / "save" / "data" / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    stage_test::FeatureFixture f_;
};

// Load as one table: the file under the server number and name is read through the stage
// proc's row and matched against the bag and the item table.
TEST_F(StallSetup, LoadMatchesTheBagAndTheItemTable) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<Row> sell, buy;
        const char* message;  // the message after loading (it starts as "before")
    };
    const Case cases[] = {
        {"Num above the bag stack loads the bag's count, Num 0 loads 0, a missing Num the bag's count",
         kSale + Block("SELL", kOreSerial, "99", "5") + Block("SELL", kSwordSerial, "0", "7") +
             Block("SELL", kOreSerial, "", "8"),
         {{kOreSerial, 10, 5}, {kSwordSerial, 0, 7}, {kOreSerial, 10, 8}}, {}, "fresh ore"},
        {"a negative Num is above every count (compared unsigned)", kSale + Block("SELL", kOreSerial, "-1", "5"),
         {{kOreSerial, 10, 5}}, {}, "fresh ore"},
        {"prices 0, -5, above the limit and missing load as the limit",
         kSale + Block("SELL", kOreSerial, "1", "0") + Block("SELL", kOreSerial, "1", "-5") +
             Block("SELL", kOreSerial, "1", "2000000001") + Block("SELL", kOreSerial, "1", "") +
             Block("SELL", kOreSerial, "1", "2000000000") + Block("SELL", kOreSerial, "1", "1"),
         {{kOreSerial, 1, 2000000000}, {kOreSerial, 1, 2000000000}, {kOreSerial, 1, 2000000000},
          {kOreSerial, 1, 2000000000}, {kOreSerial, 1, 2000000000}, {kOreSerial, 1, 1}},
         {}, "fresh ore"},
        {"SELL before SALE loads no sell entry, BUY loads either way",
         Block("SELL", kOreSerial, "1", "5") + Block("BUY", kOre, "3", "9") + kSale, {}, {{kOre, 3, 9}}, "fresh ore"},
        {"no SALE: no sell entry, the message unchanged, BUY loads",
         Block("SELL", kOreSerial, "1", "5") + Block("BUY", kOre, "3", "9"), {}, {{kOre, 3, 9}}, "before"},
        {"SALE without Message empties the message", "[sale]\r\n\r\n" + Block("sell", kOreSerial, "2", "5"),
         {{kOreSerial, 2, 5}}, {}, ""},
        {"serials not in bag slots 20 to 169 and sections without ID1 or ID2 are skipped",
         kSale + Block("SELL", kEquipSerial, "1", "5") + Block("SELL", 0x123456789, "1", "5") +
             "[SELL]\r\nID2 = 1\r\nNum = 1\r\n\r\n[SELL]\r\nID1 = 5\r\nNum = 1\r\n\r\n",
         {}, {}, "fresh ore"},
        {"BUY counts: stackable within 1..limit else the limit, type 27 always its limit, others 1",
         kSale + Block("BUY", kOre, "150", "1") + Block("BUY", kOre, "201", "1") + Block("BUY", kOre, "0", "1") +
             Block("BUY", kGem, "2", "1") + Block("BUY", kSword, "5", "1"),
         {}, {{kOre, 150, 1}, {kOre, 200, 1}, {kOre, 200, 1}, {kGem, 1000, 1}, {kSword, 1, 1}}, "fresh ore"},
        {"BUY needs all four keys, a bag item of the id and a record without the 0x20000000 flag",
         kSale + Block("BUY", kHerb, "1", "1") + Block("BUY", kBound, "1", "1") + Block("BUY", 9999, "1", "1") +
             Block("BUY", kOre, "", "1") + Block("BUY", kOre, "1", "") + "[BUY]\r\nID2 = 3101\r\nNum = 1\r\nPrice = 1\r\n",
         {}, {}, "fresh ore"},
        {"halves at or above 2^31 are read back unchanged", kSale + Block("SELL", kSwordSerial, "2", "3"),
         {{kSwordSerial, 2, 3}}, {}, "fresh ore"},
        {"a message over 96 bytes is cut to 96", "[SALE]\r\nMessage = " + std::string(120, 'm') + "\r\n",
         {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f_.WriteFile("save/data/07Aster.txt", c.file);
        stalls().message = "before";
        stalls().AddSell(1, 1, 1, 1);
        EXPECT_TRUE(f_.social().LoadStallList(7, "Aster"));
        EXPECT_EQ(Rows(stalls().sell), c.sell);
        EXPECT_EQ(Rows(stalls().buy), c.buy);
        EXPECT_EQ(stalls().message, c.message ? c.message : std::string(96, 'm'));
    }
}

TEST_F(StallSetup, MissingOrOversizedFileLoadsNothing) {
    stalls().message = "kept";
    stalls().AddBuy(kOre, 0, 1, 1);
    EXPECT_FALSE(stalls().Load(7, "Nobody", f_.stage().ownItems));
    f_.WriteFile("save/data/07Big.txt", kSale + Block("BUY", kOre, "1", "1") + std::string(1u << 20, ' '));
    EXPECT_FALSE(stalls().Load(7, "Big", f_.stage().ownItems));
    EXPECT_TRUE(stalls().buy.empty());
    EXPECT_EQ(stalls().message, "kept");
}

// The written file holds the formats exactly (CR LF, ID1 the high half, %u), and the stage
// proc's save row writes what its load row reads back.
TEST_F(StallSetup, SaveWritesTheBlocksAndLoadsThemBack) {
    stalls().message = "fresh ore";
    ASSERT_TRUE(stalls().AddSell(uint32_t(kSwordSerial), uint32_t(kSwordSerial >> 32), 2, 2000000000));
    ASSERT_TRUE(stalls().AddSell(uint32_t(kOreSerial), uint32_t(kOreSerial >> 32), 10, 5));
    ASSERT_TRUE(stalls().AddBuy(kOre, 0, 150, 1));
    ASSERT_TRUE(f_.social().SaveStallList(3, "Aster"));
    EXPECT_EQ(FileText("03Aster.txt"),
              "[SALE]\r\nMessage = fresh ore\r\n\r\n"
              "[SELL]\r\nID1 = 4294967280\r\nID2 = 2147483649\r\nNum = 2\r\nPrice = 2000000000\r\n\r\n"
              "[SELL]\r\nID1 = 5\r\nID2 = 1\r\nNum = 10\r\nPrice = 5\r\n\r\n"
              "[BUY]\r\nID1 = 0\r\nID2 = 3101\r\nNum = 150\r\nPrice = 1\r\n\r\n");
    stalls().Clear();
    stalls().message.clear();
    ASSERT_TRUE(f_.social().LoadStallList(3, "Aster"));
    EXPECT_EQ(Rows(stalls().sell), (std::vector<Row>{{kSwordSerial, 2, 2000000000}, {kOreSerial, 10, 5}}));
    EXPECT_EQ(Rows(stalls().buy), (std::vector<Row>{{kOre, 150, 1}}));
    EXPECT_EQ(stalls().message, "fresh ore");
}

// A line break in the message would start a section of its own in the file.
TEST_F(StallSetup, MessageWithLineBreaksStaysOneLine) {
    stalls().message = "a\r\n[SELL]\r\nID1 = 5\r\nID2 = 1";
    ASSERT_TRUE(stalls().Save(3, "Aster"));
    EXPECT_EQ(FileText("03Aster.txt"), "[SALE]\r\nMessage = a  [SELL]  ID1 = 5  ID2 = 1\r\n\r\n");
    ASSERT_TRUE(stalls().Load(3, "Aster", f_.stage().ownItems));
    EXPECT_TRUE(stalls().sell.empty());
    EXPECT_EQ(stalls().message, "a  [SELL]  ID1 = 5  ID2 = 1");
}

// Names that cannot be one file name write and read nothing.
TEST_F(StallSetup, RefusedNamesWriteNothing) {
    stalls().AddBuy(kOre, 0, 1, 1);
    for (const char* name : {"a/b", "..", "", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(stalls().Save(3, name));
        EXPECT_FALSE(stalls().Load(3, name, f_.stage().ownItems));
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(f_.folder().path()) / "save"));
}

// The setup has an ini store of its own: text held by the process-wide store stays readable.
TEST_F(StallSetup, ProcessWideIniStoreKeepsItsText) {
    const std::string held = "[HELD]\nValue = 42\n";
    ASSERT_EQ(IniAppendText(held.data(), held.size()), 1);
    f_.WriteFile("save/data/07Aster.txt", kSale + "[HELD]\r\nValue = 7\r\n" + Block("BUY", kOre, "1", "1"));
    EXPECT_TRUE(stalls().Load(7, "Aster", f_.stage().ownItems));
    f_.WriteFile("save/data/07Aster.txt", std::string("[\0\xff[[=", 6));
    EXPECT_TRUE(stalls().Load(7, "Aster", f_.stage().ownItems));
    int value = 0;
    EXPECT_EQ(IniGetInt("HELD\\Value", 1, &value), 1);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(IniCountSections("HELD"), 1);
    EXPECT_EQ(IniFindSection("SALE"), -1);
    IniClose();
}

// Reduce walks on past entries that go negative; Remove takes the first entry of the key.
TEST(StallListEdits, ReduceAndRemove) {
    struct Case {
        const char* what;
        std::vector<int32_t> counts;  // entries of one key, in order
        int32_t n;
        bool result;
        std::vector<int32_t> after;
    };
    const Case cases[] = {
        {"to exactly 0 deletes", {3}, 3, true, {}},
        {"above 0 keeps", {3}, 1, true, {2}},
        {"past the count keeps a negative count, false at the end", {3}, 5, false, {-2}},
        {"a later entry of the key takes the rest", {3, 9}, 5, true, {-2, 4}},
        {"the walk stops at the first entry left at 0", {3, 9}, 3, true, {9}},
        {"no wrap at the 32-bit limit", {-2147483647}, 5, false, {INT32_MIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStallList list;
        for (int32_t count : c.counts) list.sell.push_back({7, 1, count, 1});
        list.sell.push_back({8, 1, 1, 1});
        EXPECT_EQ(list.ReduceSell(7, 1, c.n), c.result);
        std::vector<int32_t> after;
        for (const StallEntry& e : list.sell)
            if (e.idLow == 7) after.push_back(e.count);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(list.sell.back().idLow, 8u);
    }
    CStallList list;
    list.buy = {{5, 0, 1, 1}, {5, 0, 2, 1}, {6, 0, 3, 1}};
    EXPECT_TRUE(list.RemoveBuy(5, 0));
    EXPECT_EQ(list.buy.size(), 2u);
    EXPECT_EQ(list.buy[0].count, 2);
    EXPECT_FALSE(list.RemoveBuy(5, 1));
    EXPECT_FALSE(list.ReduceBuy(9, 0, 1));
}

}  // namespace stall_setup_test

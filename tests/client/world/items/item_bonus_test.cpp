// Containers, attribute words, stack limits, quality scaling, level requirements, expiry texts,
// and the gem and enhancement bonus totals over random records against a Python model.
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "client/data/tables/item_rules.h"
#include "client/world/items/items.h"
#include "engine/core/clock.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// A record with just its header filled in; tests that need attribute words, gems or levels put
// them in afterwards.
ServerRecord RecordOf(uint64_t serial, int32_t id, uint16_t slot, int32_t count) {
    ServerRecord r;
    r.Header(serial, id, slot, count);
    return r;
}

// Reads gems, jewels and items as JSON and prints for each item the 82 counters, the attribute sum
// and the kind 43 total. MAP turns an effect kind into the stat words it adds. A jewel has three
// groups of nine kinds, and the item type picks one column of each, except type 24, which uses the
// whole first group. Additions are clamped to 32 bits one by one. Enhancement rounds the
// percentage up before multiplying: at level 10, a type 2 item with word 29 at 50 gains 10 *
// ceil(1.5) = 20, and with word 29 at 0 it gains the level, 10.
constexpr const char* kBonusModel = R"PY(
import json, math, sys
MAP = {1: [22], 3: [24], 5: [26], 7: [63], 8: [27, 28], 10: [29], 11: [30], 12: [31], 13: [32], 14: [33],
       15: [49], 16: [50], 18: [34], 19: [37], 20: [40], 21: [43], 22: [35], 23: [38], 24: [41], 25: [44],
       26: [46], 27: [47], 40: [48], 57: [58], 58: [79]}
SUM = [22, 24, 26, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 40, 41, 43, 44, 46, 47, 48, 49, 50, 58, 63, 79]
def clamp(v): return max(-2**31, min(2**31 - 1, v))
def weapon(t): return 9 <= t <= 16 or t in (63, 75)
def column(t):
    if weapon(t): return 0
    return {2: 1, 76: 1, 3: 2, 4: 3, 5: 4, 8: 5, 6: 6, 7: 7, 17: 8}.get(t, -1)
data = json.load(sys.stdin)
gems = {int(k): v for k, v in data['gems'].items()}
jewels = {int(k): v for k, v in data['jewels'].items()}
out = []
for it in data['items']:
    t, w, L = it['type'], it['words'], it['enhance']
    tot = [0] * 82
    def add(c, v): tot[c] = clamp(tot[c] + v)
    col = column(t)
    k43 = w[12]
    for k in it['attr']:
        if k >> 26 == 43: k43 += k
    for g in it['gems'][:min(it['gemCount'], 5)]:
        gw = gems.get(g)
        j = jewels.get(gw[66]) if gw else None
        if j is None: continue
        groups = [j[0:9], j[9:18], j[18:27]]
        if weapon(t):
            k43 += sum(gw[12] for grp in groups if grp[0] == 43)
        if t == 24: kinds = groups[0]
        elif col >= 0: kinds = [grp[col] for grp in groups]
        else: kinds = []
        for kind in kinds:
            if kind == 44:
                add(56, (gw[56] >> 4) & 0x3F); add(57, gw[57] & 0xF)
            for word in MAP.get(kind, []): add(word, gw[word])
    if L > 0:
        if 2 <= t <= 8 or t in (17, 76):
            add(29, max(L, L * math.ceil(w[29] * 0.03))); add(31, L * math.ceil(w[31] * 0.03))
        elif weapon(t):
            d = max(L, L * math.ceil((w[27] + w[28]) * 0.5 * 0.06))
            add(27, d); add(28, d); add(30, L * math.ceil(w[30] * 0.06))
        elif t == 25:
            d = max(L, L * math.ceil((w[27] + w[28]) * 0.5 * 0.08))
            add(27, d); add(28, d); add(30, max(L, L * math.ceil(w[30] * 0.08))); add(49, 2 * L)
    total = sum(a & 0x3FFFFFF for a in it['attr']) + sum(it['bonus']) + sum(tot[c] for c in SUM)
    out.append({'totals': tot, 'sum': clamp(total), 'k43': k43 & 0xFFFF})
print(json.dumps(out))
)PY";

Json::Value ToJson(const std::vector<int32_t>& v) {
    Json::Value a(Json::arrayValue);
    for (int32_t x : v) a.append(x);
    return a;
}

// Random values in the stat words from "target" to "param2" (all numbers; the texts stay).
template <class F>
void FillWords(ItemDefine& d, F&& word) {
    // Walks the record as a plain run of 4-byte fields, both end fields included. It depends on
    // the field order of ItemDefine and on there being nothing but 4-byte numbers between the two.
    char* base = reinterpret_cast<char*>(&d);
    for (size_t at = offsetof(ItemDefine, target); at <= offsetof(ItemDefine, param2); at += 4) {
        const int32_t v = word();
        std::memcpy(base + at, &v, sizeof v);
    }
}

// Collects the words by the numbering of ItemStatWord, which the model uses for its own indexes,
// so both sides mean the same field by one number.
std::vector<int32_t> WordsOf(const ItemDefine& d) {
    std::vector<int32_t> w;
    for (int n = 0; n < kItemStatWords; ++n) w.push_back(ItemStatWord(d, n));
    return w;
}

}  // namespace

TEST(ItemContainer, RangesSlotsAndCounts) {
    ItemTableFixture tables;
    tables.AddItem(1, 1);
    tables.AddItem(7, 27);
    tables.AddItem(8, 2);
    CItems empty;
    EXPECT_EQ(empty.FindById(0, 100, 7), nullptr);
    EXPECT_EQ(empty.FindBySerial(0, 100, 1), nullptr);
    int32_t total = 3;
    // SumCount adds to the caller's number and does not clear it, so the 3 must survive when there
    // is nothing to add.
    empty.SumCount(0, 100, 7, &total);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(empty.GetMoney(), 0);
    EXPECT_FALSE(empty.SetItemId(0, 7));

    CItems items;
    items.Reset(10);
    EXPECT_FALSE(items.SetFromRecord(RecordOf(1, 7, 10, 1).bytes)) << "the slot equal to the number of slots";
    EXPECT_FALSE(items.SetFromRecord(RecordOf(1, 99, 2, 1).bytes)) << "an id without an item record";
    for (int i = 0; i < 10; ++i) EXPECT_EQ(items.GetAt(i), nullptr);
    // The two serials share their low half and differ in the high one, while the lookup of
    // 0x500000002 below shares the high half. Comparing one half alone would therefore find a
    // wrong item.
    ASSERT_TRUE(items.SetFromRecord(RecordOf(0x500000001ull, 7, 9, 40).bytes));
    ASSERT_TRUE(items.SetFromRecord(RecordOf(0x600000001ull, 7, 4, 2).bytes));
    ASSERT_TRUE(items.SetFromRecord(RecordOf(77, 1, 0, 12345).bytes));
    EXPECT_EQ(items.GetMoney(), 12345);

    // Ranges include both ends and are cut to the slots that exist. For 0..9 the lowest slot with
    // id 7 is 4, and the counts are 2 + 40 = 42. For 5..1000 slot 9 alone is left, giving 40. A
    // range past the end or with first above last finds nothing.
    struct Case {
        int first, last;
        int byId;            // slot found by id 7 (-1 none)
        int bySerial;        // slot found by serial 0x500000001
        int32_t sum;         // counts of id 7 added to 0
    } cases[] = {
        {0, 9, 4, 9, 42}, {0, 1000, 4, 9, 42}, {5, 1000, 9, 9, 40}, {0, 8, 4, -1, 2},
        {-5, 4, 4, -1, 2}, {10, 20, -1, -1, 0}, {9, 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        const CItem* byId = items.FindById(c.first, c.last, 7);
        EXPECT_EQ(byId ? byId->header.slot : -1, c.byId);
        const CItem* bySerial = items.FindBySerial(c.first, c.last, 0x500000001ull);
        EXPECT_EQ(bySerial ? bySerial->header.slot : -1, c.bySerial);
        EXPECT_EQ(items.FindBySerial(c.first, c.last, 0x500000002ull), nullptr) << "both halves must match";
        int32_t sum = 0;
        items.SumCount(c.first, c.last, 7, &sum);
        EXPECT_EQ(sum, c.sum);
    }

    // SetItemId creates an item in an empty slot. A bad slot or an unknown id is refused, and slot
    // 3 stays empty.
    EXPECT_TRUE(items.SetItemId(2, 8));
    ASSERT_NE(items.GetAt(2), nullptr);
    EXPECT_EQ(items.GetAt(2)->header.itemId, 8);
    EXPECT_EQ(items.GetAt(2)->ItemType(), 2);
    EXPECT_FALSE(items.SetItemId(10, 8));
    EXPECT_FALSE(items.SetItemId(3, 99));
    EXPECT_EQ(items.GetAt(3), nullptr);
    // Deleting outside the slots does nothing, on either side of the range.
    items.DeleteSlot(100);
    items.DeleteSlot(-1);
    items.DeleteSlot(2);
    EXPECT_EQ(items.GetAt(2), nullptr);
    items.DeleteAll();
    // DeleteAll empties the slots but keeps their number, while Reset changes it and takes a
    // negative number as 0.
    EXPECT_EQ(items.Size(), 10);
    EXPECT_EQ(items.GetAt(9), nullptr);
    items.Reset(-3);
    EXPECT_EQ(items.Size(), 0);
}

TEST(ItemRecord, AttributeWordsLimitsQualityAndRequirements) {
    ItemTableFixture tables;
    tables.AddItem(10, 9).level = 20;
    tables.AddItem(11, 24).level = 30;
    tables.AddItem(12, 50).level = 45;
    tables.AddItem(13, 50).level = 10;
    tables.AddItem(14, 23);
    CItems items;
    items.Reset(5);
    ServerRecord r = RecordOf(5, 10, 1, 1);
    // An attribute word holds its kind in the top 6 bits and its value in the low 26. Three of
    // these words have kind 3 and must be added together, leaving out the kind 4 word between
    // them.
    r.Put32(12, 3u << 26 | 5).Put32(16, 3u << 26 | 7).Put32(20, 4u << 26 | 9).Put32(24, 3u << 26 | 0x3FFFFFF);
    ASSERT_TRUE(items.SetFromRecord(r.bytes));
    const CItem& item = *items.GetAt(1);
    EXPECT_EQ(item.GetAttrValue(4), 9);
    EXPECT_EQ(item.GetAttrValue(7), 0);
    // 5 + 7 + 0xFFFF is 65547, which wraps to 11 in 16 bits.
    EXPECT_EQ(item.GetAttrValue(3), static_cast<uint16_t>(5 + 7 + 0xFFFF)) << "low 16 bits of the sum";
    r.Put32(24, 0);
    ASSERT_TRUE(items.SetFromRecord(r.bytes));
    EXPECT_EQ(items.GetAt(1)->GetAttrValue(3), 12) << "two words of kind 3 with 5 and 7";

    // Types outside the known range, such as -1 and 82, have a limit of 1, so they do not stack.
    // Type 0 is inside it, with 1000.
    struct Limit {
        int type, limit;
    } limits[] = {{55, 10}, {1, 2000000000}, {90, 1}, {0, 1000}, {-1, 1}, {82, 1}, {83, 1}, {28, 200}};
    for (const Limit& l : limits) EXPECT_EQ(GetItemTypeStackLimit(l.type), l.limit) << l.type;

    // Qualities 1 to 4 scale to 50, 60, 70 and 90 percent, 0 and 5 leave the value whole, and 6
    // gives 50. A positive value does not fall to 0: half of 1 stays 1. Zero and negative values
    // come back unchanged. The INT_MAX cases would overflow if the percentage were multiplied in
    // 32 bits.
    struct Quality {
        int quality;
        int32_t value, scaled;
    } qualities[] = {{3, 100, 70},        {0, 100, 100},   {1, 1, 1},          {1, 100, 50},  {5, 100, 100},
                     {4, 100, 90},        {2, 100, 60},    {6, 100, 50},       {3, -5, -5},   {3, 0, 0},
                     {5, INT_MAX, INT_MAX}, {1, INT_MAX, INT_MAX / 2}};
    for (const Quality& q : qualities) {
        CItem pet;
        pet.pet.quality = static_cast<uint8_t>(q.quality);
        EXPECT_EQ(pet.ScaleByQuality(q.value), q.scaled) << q.quality << " " << q.value;
    }

    // A type 24 item needs the higher of its own level and its gem's: 30 with a gem of 45 gives
    // 45, with a gem of 10 it stays 30. A gem without a record counts for nothing, and the type 9
    // item ignores its gem.
    struct Requirement {
        int id, gem;
        int32_t level;
    } requirements[] = {{10, 12, 20}, {11, 0, 30}, {11, 12, 45}, {11, 13, 30}, {11, 999, 30}};
    for (const Requirement& q : requirements) {
        ServerRecord rr = RecordOf(9, q.id, 2, 1);
        // Byte 61 starts the list of gem ids and byte 81 is the number of gems.
        rr.Put32(61, static_cast<uint32_t>(q.gem)).Put8(81, 1);
        ASSERT_TRUE(items.SetFromRecord(rr.bytes));
        EXPECT_EQ(items.GetAt(2)->GetLevelRequirement(), q.level) << q.id << " with " << q.gem;
    }
    // An item without a definition answers with neutral values, so callers need not check for one
    // first.
    CItem bare;
    EXPECT_EQ(bare.GetLevelRequirement(), 0);
    EXPECT_EQ(bare.ItemType(), -1);
}

TEST(ItemRecord, EquipKindsAndStamps) {
    ItemTableFixture tables;
    struct Case {
        int type;
        bool equipable, type75to77;
    } cases[] = {{1, false, false},  {2, true, false},   {17, true, false}, {18, false, false}, {23, false, false},
                 {24, true, false},  {25, true, false},  {26, false, false}, {63, true, false}, {74, false, false},
                 {75, true, true},   {77, true, true},   {78, false, false}};
    for (const Case& c : cases) {
        CItem item;
        item.SetDef(&tables.AddItem(200 + c.type, static_cast<uint32_t>(c.type)));
        EXPECT_EQ(item.IsEquipable(), c.equipable) << c.type;
        EXPECT_EQ(item.IsType75to77(), c.type75to77) << c.type;
    }
    // Looks up the record with id 200 + type, so that record must be added before the call. The
    // one for type 2 comes from the loop above, the others from the lines below.
    auto kindOf = [&](int type) {
        CItem item;
        item.SetDef(datas::GetItemData(200 + type));
        return item;
    };
    tables.AddItem(209, 9);
    tables.AddItem(210, 10);
    tables.AddItem(211, 11);
    tables.AddItem(212, 12);
    tables.AddItem(215, 15);
    tables.AddItem(216, 16);
    // Types 9 and 10, 11 and 12, and 15 and 16 count as one kind, in either order; 10 and 11 are
    // neighbours from different pairs.
    EXPECT_TRUE(kindOf(9).IsSameEquipKind(kindOf(10)));
    EXPECT_TRUE(kindOf(12).IsSameEquipKind(kindOf(11)));
    EXPECT_TRUE(kindOf(16).IsSameEquipKind(kindOf(15)));
    EXPECT_TRUE(kindOf(2).IsSameEquipKind(kindOf(2)));
    EXPECT_FALSE(kindOf(10).IsSameEquipKind(kindOf(11)));

    // The clock must be in place before the item is made, because the constructor takes the time
    // for its serial. The second argument is the wall time in microseconds, here 1700000000
    // seconds.
    ManualClock clock(0, 1700000000LL * 1000000);
    SetClockSource(&clock);
    CItem made;
    EXPECT_EQ(made.header.serial, 1700000000ull << 32) << "the high half of a new record's serial is the time";
    // The step is in milliseconds, so 5000 moves copiedAt on by 5 seconds.
    clock.Advance(5000);
    made.SetStamp(3, 4);
    EXPECT_EQ(made.equip.stampA, 3u);
    EXPECT_EQ(made.equip.stampB, 4u);
    EXPECT_EQ(made.equip.copiedAt, 1700000005);
    // Puts the default clock back while the local one still exists; otherwise later code would
    // read a destroyed object.
    SetClockSource(nullptr);
    made.CopyName("a name much longer than twenty-four bytes");
    // The first 24 characters are kept, including the space at the end, and a terminator follows
    // them. A null name clears the old one.
    EXPECT_STREQ(made.pet.name.data(), "a name much longer than ");
    made.CopyName(nullptr);
    EXPECT_STREQ(made.pet.name.data(), "");
}

TEST(ItemRecord, GrowthLevelsWithoutPetTablesKeepColumnOrder) {
    CItem pet;
    // A column's value starts at byte 4 * c, so columns 0 to 7 get the values 1 to 8.
    for (int c = 0; c < 8; ++c) pet.pet.growth[4 * c] = static_cast<uint8_t>(c + 1);
    // Column -1 marks an entry that has not been filled; SortGrowthLevels must run before the
    // entries are read.
    EXPECT_EQ(pet.growth[0].column, -1);
    pet.SortGrowthLevels();
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(pet.growth[c].column, c) << "equal levels keep their order";
        EXPECT_EQ(pet.growth[c].level, 0);
        EXPECT_EQ(pet.pet.GrowthValue(c), c + 1);
    }
    // A column past the last one reads as 0.
    EXPECT_EQ(pet.pet.GrowthValue(8), 0);
}

TEST(ItemRecord, ParseDateTimeAgreesWithPythonsMktime) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "no python3";
    // The text must be 16 characters long, which "2024-1-5 3:4:5:6" also is; its third time number
    // is taken as seconds and the fourth is dropped. Values out of range carry over as in mktime:
    // 2024-13-40 25:61 becomes 10 February 2025, 02:01.
    struct Case {
        const char* text;
        int fields[6];
    } cases[] = {
        {"2024-01-31 23:59", {2024, 1, 31, 23, 59, 0}}, {"1999-12-31 00:00", {1999, 12, 31, 0, 0, 0}},
        {"2024-03-10 02:30", {2024, 3, 10, 2, 30, 0}},  {"2024-1-5 3:4:5:6", {2024, 1, 5, 3, 4, 5}},
        {"2000-02-29 13:45", {2000, 2, 29, 13, 45, 0}}, {"2024-13-40 25:61", {2024, 13, 40, 25, 61, 0}},
    };
    for (const char* zone : {"UTC", "Asia/Taipei"}) {
        // Sets the zone for this process, while the script sets the same one for the Python child,
        // so both turn local time into seconds alike.
        testing_support::ScopedTimeZone tz(zone);
        for (const Case& c : cases) {
            std::string script = "import os, time\nos.environ['TZ'] = '" + std::string(zone) + "'\ntime.tzset()\nprint(int(time.mktime((";
            for (int f : c.fields) script += std::to_string(f) + ", ";
            script += "0, 0, -1))))\n";
            std::string out;
            ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &out), 0);
            EXPECT_EQ(ParseDateTime(c.text), std::stoll(out)) << zone << " " << c.text;
        }
        EXPECT_EQ(ParseDateTime("2024-01-31 23:5"), 0) << "15 characters";
        EXPECT_EQ(ParseDateTime("2024-01-31 23:590"), 0) << "17 characters";
        EXPECT_EQ(ParseDateTime(nullptr), 0);
    }
}

TEST(ItemRecord, BonusTotalsOverRandomRecordsEqualAPythonModel) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "no python3";
    ItemTableFixture tables;
    // The fixed seed gives the same records on each run. Adding or moving a draw changes the
    // records made after it, and with them the two counts checked at the end.
    std::mt19937 rnd(2024);
    // Clearing the top bit keeps the stat words from being negative, yet leaves them large enough
    // for sums to reach the clamp.
    auto word = [&] { return static_cast<int32_t>(rnd() & 0x7FFFFFFF); };
    // Besides mapped kinds the list has some that add nothing, such as 0 and 99, and the two with
    // rules of their own, 43 and 44.
    const int effectKinds[] = {0, 1, 3, 5, 7, 8, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23,
                               24, 25, 26, 27, 40, 43, 44, 57, 58, 99, 2, 6, 9};
    Json::Value input;
    Json::Value& jewels = input["jewels"];
    for (int id = 1; id <= 6; ++id) {
        JeweleffectDefine& j = tables.AddJewel(id);
        // Gathers the separate fields in the order the model slices: column 0 for weapons, 1 to 7
        // for equipment, 8 for shields, then the next group. A different order here would make the
        // model read another column than the item does.
        int32_t* groups[3][9];
        groups[0][0] = &j.weaponeff, groups[1][0] = &j.weaponeff2, groups[2][0] = &j.weaponeff3;
        groups[0][8] = &j.shieldeff, groups[1][8] = &j.shieldeff2, groups[2][8] = &j.shieldeff3;
        for (int i = 0; i < 7; ++i) groups[0][1 + i] = &j.equipmenteff[i], groups[1][1 + i] = &j.equipmenteff2[i], groups[2][1 + i] = &j.equipmenteff3[i];
        Json::Value kinds(Json::arrayValue);
        for (auto& g : groups)
            for (int32_t* k : g) {
                *k = effectKinds[rnd() % std::size(effectKinds)];
                kinds.append(*k);
            }
        jewels[std::to_string(id)] = kinds;
    }
    Json::Value& gems = input["gems"];
    for (int id = 1001; id <= 1012; ++id) {
        ItemDefine& g = tables.AddItem(id, 30);
        FillWords(g, word);
        // Must come after FillWords, which would overwrite it, and before WordsOf, so that the
        // model sees the same jewel number in word 66.
        g.param1 = static_cast<int32_t>(rnd() % 8);  // jewel 0 and 7 are missing
        gems[std::to_string(id)] = ToJson(WordsOf(g));
    }
    // Types 1 and 23 are in the list to show that an item which cannot be equipped gets no gem or
    // enhancement bonus.
    const int types[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 24, 25, 63, 75, 76, 77, 1, 23};
    CItems items;
    items.Reset(300);
    std::vector<CItem*> made;
    Json::Value& list = input["items"];
    for (int n = 0; n < 240; ++n) {
        const int type = types[n % std::size(types)];
        ItemDefine& d = tables.AddItem(2000 + n, static_cast<uint32_t>(type));
        FillWords(d, word);
        // Two attack words at the maximum have a sum that does not fit in 32 bits, so a plain int
        // addition would overflow before any clamp.
        if (n % 7 == 0) d.attack = d.attack_range = 0x7FFFFFFF;
        ServerRecord r(242);  // long enough for the extra data of every type
        r.Header(n + 1, 2000 + n, static_cast<uint16_t>(n), 1);
        Json::Value item;
        item["type"] = type;
        item["words"] = ToJson(WordsOf(d));
        Json::Value attr(Json::arrayValue), gemList(Json::arrayValue), bonus(Json::arrayValue);
        for (int i = 0; i < 5; ++i) {
            const uint32_t a = static_cast<uint32_t>(rnd());
            r.Put32(12 + 4 * i, a);
            attr.append(a);
            // About one draw in five gives an id from 0 to 2, which is no gem. The rest run from
            // 1001 to 1013, and 1013 has no record, so missing gems are covered as well.
            const int32_t gem = rnd() % 5 == 0 ? static_cast<int32_t>(rnd() % 3) : 1001 + static_cast<int32_t>(rnd() % 13);
            r.Put32(61 + 4 * i, static_cast<uint32_t>(gem));
            gemList.append(gem);
        }
        // Some records claim 200 gems though the list has room for five; both sides must stop at
        // five.
        const int gemCount = n % 11 == 0 ? 200 : static_cast<int>(rnd() % 6);
        const int level = n % 5 == 0 ? 255 : static_cast<int>(rnd() % 256);
        r.Put8(81, static_cast<uint8_t>(gemCount)).Put8(82, static_cast<uint8_t>(level)).Put16(50, 1);
        // The record carries bonus words for any type, but the model gets zeros when the type
        // cannot be equipped. The item must therefore ignore those words by itself.
        const bool equipable = (type >= 2 && type <= 17) || type == 24 || type == 25 || type == 63 || (type >= 75 && type <= 77);
        for (int i = 0; i < 5; ++i) {
            const int32_t b = static_cast<int32_t>(rnd());
            r.Put32(98 + 4 * i, static_cast<uint32_t>(b));
            bonus.append(equipable ? b : 0);
        }
        item["attr"] = attr;
        item["gems"] = gemList;
        item["gemCount"] = gemCount;
        item["enhance"] = level;
        item["bonus"] = bonus;
        list.append(item);
        ASSERT_TRUE(items.SetFromRecord(r.bytes));
        // These pointers belong to items. They stay usable because a slot is set once and the
        // container is not reset afterwards.
        made.push_back(items.GetAt(n));
    }
    std::ostringstream text;
    text << Json::writeString(Json::StreamWriterBuilder(), input);
    std::string out;
    // The data goes through standard input because this many stat words could exceed the length
    // allowed for a command-line argument.
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kBonusModel}, &out, text.str()), 0);
    Json::Value expected;
    std::istringstream in(out);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &expected, &errors)) << errors;
    ASSERT_EQ(expected.size(), made.size());
    int withGems = 0, clamped = 0;
    for (size_t n = 0; n < made.size(); ++n) {
        SCOPED_TRACE("item " + std::to_string(n) + " type " + list[static_cast<int>(n)]["type"].asString());
        // The two calls below add to what the array holds, so it must start at zero for each item.
        // They run in the model's order, gems before enhancement.
        ItemBonusTotals totals{};
        made[n]->AddGemBonuses(totals);
        made[n]->AddEnhanceBonuses(totals);
        for (int c = 0; c < kItemStatWords; ++c) ASSERT_EQ(totals[c], expected[static_cast<int>(n)]["totals"][c].asInt()) << "counter " << c;
        EXPECT_EQ(made[n]->GetTotalAttrSum(), expected[static_cast<int>(n)]["sum"].asInt());
        EXPECT_EQ(made[n]->kind43Total, expected[static_cast<int>(n)]["k43"].asInt());
        // A separate array, since the enhancement bonuses in totals would hide whether the gems
        // had added anything.
        ItemBonusTotals gemOnly{};
        made[n]->AddGemBonuses(gemOnly);
        withGems += std::any_of(gemOnly.begin(), gemOnly.end(), [](int32_t v) { return v != 0; });
        clamped += std::count(totals.begin(), totals.end(), INT32_MAX) > 0;
    }
    // Without these two checks the comparison could pass on records where no gem matched and no
    // counter reached the limit.
    EXPECT_GT(withGems, 40) << "the records exercise the gem effects";
    EXPECT_GT(clamped, 5) << "and the clamp";
}

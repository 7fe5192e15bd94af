// Server item records built by Python's struct from the record layout decode to the fields
// Python put there, one record per type family with the extra-data flag on and off; records one
// byte short of their header or of their extra data are refused with nothing changed.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstring>
#include <sstream>
#include <string>

#include "client/world/items/items.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Checks the decoding of server item records against an independent writer: a Python script packs
// records and prints them as JSON beside the values it used, and the C++ side turns the hex back
// into bytes, feeds them to a container and compares the item field by field. A record carries an
// item id but no type, so the item tables must hold the script's ids before anything is decoded.
// The random generator has a fixed seed, so both tests work on the same records.
constexpr const char* kRecordScript = R"PY(
import json, random, struct
rnd = random.Random(1234)
def u32(): return rnd.getrandbits(32)
def s32(): return rnd.getrandbits(32) - 2**31
# item id -> (type, extra-data length after the 85-byte header)
families = [(101, 23, 157), (102, 43, 66), (103, 9, 33), (104, 57, 4), (105, 71, 12), (106, 46, 9)]
cases = []
for slot, (iid, typ, extra) in enumerate(families):
    for flag in (0, 1):
        b = bytearray(85 + extra)
        f = {'type': typ, 'flag': flag, 'need': 85 + extra}
        f['serial'] = str(rnd.getrandbits(64)); f['id'] = iid
        f['words'] = [u32() for _ in range(5)]
        f['slot'] = slot + 1; f['count'] = s32(); f['byte'] = rnd.getrandbits(8)
        f['k43'] = rnd.getrandbits(16); f['time'] = s32(); f['extraFlag'] = flag * rnd.randint(1, 65535)
        f['flags'] = u32(); f['gems'] = [s32() for _ in range(5)]
        f['gemCount'] = 200 if typ == 9 else rnd.randint(0, 5); f['enhance'] = rnd.getrandbits(8)
        struct.pack_into('<Qi5I', b, 0, int(f['serial']), iid, *f['words'])
        struct.pack_into('<HiBHiH', b, 37, f['slot'], f['count'], f['byte'], f['k43'], f['time'], f['extraFlag'])
        struct.pack_into('<I5iBB', b, 57, f['flags'], *f['gems'], f['gemCount'], f['enhance'])
        for i in (32, 33, 34, 35, 36, 52, 53, 54, 55, 56, 83, 84): b[i] = rnd.getrandbits(8)
        if typ == 23:
            f['head'] = [u32() for _ in range(5)]
            struct.pack_into('<5I', b, 85, *f['head'])
            name = b'K' * 24  # a full field: the copy stops at 24 bytes
            b[105:129] = name; f['name'] = name.decode()
            b[129] = ord('X')
            f['v130'] = [u32() for _ in range(3)]
            f['v142'] = rnd.getrandbits(16); f['level'] = u32(); f['v148'] = rnd.getrandbits(16)
            f['v150'] = rnd.getrandbits(8); f['v151'] = u32(); f['v155'] = u32()
            f['growth'] = [rnd.getrandbits(8) for _ in range(72)]
            f['v231'] = rnd.getrandbits(16); f['v233'] = u32(); f['v237'] = u32(); f['quality'] = rnd.randint(1, 5)
            struct.pack_into('<3IHIHBII', b, 130, *f['v130'], f['v142'], f['level'], f['v148'], f['v150'], f['v151'], f['v155'])
            b[159:231] = bytes(f['growth'])
            struct.pack_into('<HIIB', b, 231, f['v231'], f['v233'], f['v237'], f['quality'])
        elif typ == 43:
            b[85:85 + 12] = b'from someone'; b[118:118 + 33] = b'T' * 33
            f['text1'] = 'from someone'; f['text2'] = 'T' * 33
        elif typ == 9:
            f['stamp'] = [u32(), u32()]; f['bonusKinds'] = [rnd.getrandbits(8) for _ in range(5)]
            f['bonusKinds'][3] = 48
            f['bonusValues'] = [s32() for _ in range(5)]
            struct.pack_into('<II5B5i', b, 85, *f['stamp'], *f['bonusKinds'], *f['bonusValues'])
        elif typ == 57:
            f['v85'] = u32(); struct.pack_into('<I', b, 85, f['v85'])
        elif typ == 71:
            f['bytes'] = [rnd.getrandbits(8) for _ in range(12)]; b[85:97] = bytes(f['bytes'])
        elif typ == 46:
            f['energy'] = [u32(), u32(), rnd.getrandbits(8)]
            struct.pack_into('<IIB', b, 85, *f['energy'])
        f['hex'] = b.hex()
        cases.append(f)
print(json.dumps(cases))
)PY";

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    // Takes two digits per byte, so "4b00" gives 0x4b and 0. An odd last digit is dropped, and
    // std::stoul throws on a pair that does not start with a hex digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Json::Value RunPythonJson(const char* script, const std::string& input = "") {
    std::string out;
    // EXPECT and not ASSERT, since the fatal macros work only in functions returning void. After a
    // failure the caller still gets a value, possibly null, and has to check it.
    EXPECT_EQ(testing_support::RunTool({"python3", "-c", script}, &out, input), 0);
    Json::Value v;
    std::istringstream in(out);
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &v, &errors)) << errors;
    return v;
}

class ItemRecordTest : public testing::Test {
protected:
    void SetUp() override {
        // These pairs must match the families list in the script, because the type found here
        // selects how the extra data is decoded. The first element spells out std::pair to fix the
        // type of the list, so the others can be plain braces.
        for (auto [id, type] : {std::pair{101, 23u}, {102, 43u}, {103, 9u}, {104, 57u}, {105, 71u}, {106, 46u}})
            tables_.AddItem(id, type);
        // The script uses slots 1 to 6, well within these 20.
        items_.Reset(20);
    }
    // Declared before the container, so the tables are still there when the container is
    // destroyed.
    ItemTableFixture tables_;
    CItems items_;
};

// Compares an item with the values the script recorded. Header fields are expected as written in
// either case; the extra fields are expected only when the flag was set, and otherwise must be
// zero or empty although the record held bytes for them.
void ExpectDecoded(const CItem& item, const Json::Value& f) {
    const std::string what = "type " + f["type"].asString() + " flag " + f["flag"].asString();
    SCOPED_TRACE(what);
    const ItemHeader& h = item.header;
    EXPECT_EQ(std::to_string(h.serial), f["serial"].asString());
    EXPECT_EQ(h.itemId, f["id"].asInt());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(h.attrWords[i], f["words"][i].asUInt());
    EXPECT_EQ(h.slot, f["slot"].asInt());
    EXPECT_EQ(h.count, f["count"].asInt());
    EXPECT_EQ(h.byteValue, f["byte"].asInt());
    EXPECT_EQ(h.kind43Base, f["k43"].asInt());
    EXPECT_EQ(h.timeLimit, f["time"].asInt());
    EXPECT_EQ(h.extraFlag, f["extraFlag"].asInt());
    EXPECT_EQ(h.flags, f["flags"].asUInt());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(h.gems[i], f["gems"][i].asInt());
    EXPECT_EQ(h.gemCount, f["gemCount"].asInt());
    // The stored count stays as sent while UsedGems is capped at the five gem places: the type 9
    // records carry 200, which must read back as 200 above and as 5 here.
    EXPECT_EQ(h.UsedGems(), std::min(f["gemCount"].asInt(), 5));
    EXPECT_EQ(h.enhanceLevel, f["enhance"].asInt());
    const bool extra = f["flag"].asInt() != 0;
    switch (f["type"].asInt()) {
    case 23:
        for (int i = 0; i < 5; ++i) EXPECT_EQ(item.pet.head[i], extra ? f["head"][i].asUInt() : 0u);
        // The name fills all 24 bytes of its field with no terminator, and an 'X' follows at byte
        // 129. A copy that ran on would end in that 'X'.
        EXPECT_STREQ(item.pet.name.data(), extra ? f["name"].asCString() : "");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(item.pet.values130[i], extra ? f["v130"][i].asUInt() : 0u);
        EXPECT_EQ(item.pet.value142, extra ? f["v142"].asUInt() : 0u);
        EXPECT_EQ(item.pet.level, extra ? f["level"].asUInt() : 0u);
        EXPECT_EQ(item.pet.value148, extra ? f["v148"].asUInt() : 0u);
        EXPECT_EQ(item.pet.value150, extra ? f["v150"].asUInt() : 0u);
        EXPECT_EQ(item.pet.value151, extra ? f["v151"].asUInt() : 0u);
        EXPECT_EQ(item.pet.value155, extra ? f["v155"].asUInt() : 0u);
        for (int i = 0; i < 72; ++i) EXPECT_EQ(item.pet.growth[i], extra ? f["growth"][i].asUInt() : 0u);
        EXPECT_EQ(item.pet.value231, extra ? f["v231"].asUInt() : 0u);
        EXPECT_EQ(item.pet.petValue, extra ? f["v233"].asUInt() : 0u);
        EXPECT_EQ(item.GetPetExtraValue(), extra ? f["v237"].asUInt() : 0u);
        EXPECT_EQ(item.pet.quality, extra ? f["quality"].asUInt() : 0u);
        break;
    case 43:
        EXPECT_STREQ(item.texts.first.data(), extra ? f["text1"].asCString() : "");
        // The second text fills its 33 bytes up to the very end of the record, so the terminator
        // compared here has to come from the decoder.
        EXPECT_STREQ(item.texts.second.data(), extra ? f["text2"].asCString() : "");
        break;
    case 9:
        EXPECT_EQ(item.equip.stampA, extra ? f["stamp"][0].asUInt() : 0u);
        EXPECT_EQ(item.equip.stampB, extra ? f["stamp"][1].asUInt() : 0u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(item.equip.bonusKinds[i], extra ? f["bonusKinds"][i].asUInt() : 0u);
            EXPECT_EQ(item.equip.bonusValues[i], extra ? f["bonusValues"][i].asInt() : 0);
        }
        // The script forces the fourth bonus kind to 48, so the lookup by kind has to return the
        // fourth value.
        EXPECT_EQ(item.GetAttrOfKind48(), extra ? f["bonusValues"][3].asInt() : 0);
        break;
    case 57: EXPECT_EQ(item.value85, extra ? f["v85"].asUInt() : 0u); break;
    case 71:
        for (int i = 0; i < 12; ++i) EXPECT_EQ(item.bytes85[i], extra ? f["bytes"][i].asUInt() : 0u);
        break;
    case 46:
        EXPECT_EQ(item.GetEnergy(), extra ? f["energy"][0].asUInt() : 0u);
        EXPECT_EQ(item.energy.value, extra ? f["energy"][1].asUInt() : 0u);
        EXPECT_EQ(item.energy.byte, extra ? f["energy"][2].asUInt() : 0u);
        break;
    // Reached only if the script gains a family that has no case here, which then fails instead of
    // passing unchecked.
    default: ADD_FAILURE() << "unknown family";
    }
}

}  // namespace

TEST_F(ItemRecordTest, RecordsOfEveryTypeFamilyDecodeToWhatPythonWrote) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "no python3";
    const Json::Value cases = RunPythonJson(kRecordScript);
    // Six families with the flag off and on make 12. The check is fatal because a failed script
    // would leave nothing to loop over and the test would pass empty.
    ASSERT_EQ(cases.size(), 12u);
    for (const Json::Value& f : cases) {
        const std::vector<uint8_t> record = FromHex(f["hex"].asString());
        const int slot = f["slot"].asInt();
        // Both records of a family use the same slot, so the flag 0 item is removed before the
        // flag 1 record arrives and each decodes into a fresh item.
        items_.DeleteSlot(slot);
        ASSERT_TRUE(items_.SetFromRecord(record)) << f["type"].asInt();
        ASSERT_NE(items_.GetAt(slot), nullptr);
        ExpectDecoded(*items_.GetAt(slot), f);
    }
}

TEST_F(ItemRecordTest, RecordsOneByteShortAreRefusedWithNothingChanged) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "no python3";
    const Json::Value cases = RunPythonJson(kRecordScript);
    for (const Json::Value& f : cases) {
        const std::vector<uint8_t> record = FromHex(f["hex"].asString());
        const int slot = f["slot"].asInt();
        // With the flag off the header alone is enough, though the script's record is longer. Type
        // 57, for example, needs 85 bytes with flag 0 and 85 + 4 = 89 with flag 1.
        const size_t need = f["flag"].asInt() ? f["need"].asUInt() : 85u;
        SCOPED_TRACE("type " + f["type"].asString() + " flag " + f["flag"].asString());
        // Into an empty slot: no record appears.
        items_.DeleteSlot(slot);
        EXPECT_FALSE(items_.SetFromRecord(std::span(record.data(), 84)));
        // For a flagged record this cut falls inside the extra data, after a complete header; for
        // type 57 it leaves 88 bytes. With flag 0 it is 84 again.
        EXPECT_FALSE(items_.SetFromRecord(std::span(record.data(), need - 1)));
        EXPECT_EQ(items_.GetAt(slot), nullptr);
        // Exactly the needed length is accepted, which pins the limit from both sides and puts in
        // place the item that the next part tries to overwrite.
        EXPECT_TRUE(items_.SetFromRecord(std::span(record.data(), need)));
        // Over a record already there: it keeps every field.
        std::vector<uint8_t> other = record;
        // Changes the low byte of the serial, and the next line that of the count, so a header
        // copied before the length check would show. The slot at byte 37 and the flag at byte 50
        // stay the same, so the record still aims at this item and needs the same length.
        other[0] ^= 0xFF;
        other[39] ^= 0x5A;
        EXPECT_FALSE(items_.SetFromRecord(std::span(other.data(), need - 1)));
        ExpectDecoded(*items_.GetAt(slot), f);
        CItem* item = items_.GetAt(slot);
        // The same refusal must hold when the item is asked directly, without the container
        // choosing the slot.
        EXPECT_FALSE(item->CopyFromRecord(std::span(other.data(), need - 1)));
        ExpectDecoded(*item, f);
    }
}

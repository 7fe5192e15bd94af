// The decoders of the entering messages against the local test server's own encoder
// (loginserver.py encode --game): every field of the own character by name, the item list's
// records as spans with their tails, the map change's host rule and the environment forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/stage/net/enter_messages.h"
#include "tests/support/test_support.h"

namespace enter_test {

// Runs the server's script, which prints the message as hex digits on its first line, and turns
// each pair into a byte: "0200" becomes 02 00. Since the bytes come from the server's code, a
// layout that differs between the two sides makes the tests fail.
std::vector<uint8_t> EncodeGameMessage(int id, const std::string& json) {
    std::string out;
    std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. After a
    // failed run the function still returns whatever was printed, perhaps nothing, and the
    // caller's checks fail too.
    EXPECT_EQ(testing_support::RunTool({"python3", server, "encode", "--game", std::to_string(id), json}, &out), 0)
        << json;
    std::vector<uint8_t> bytes;
    // Stops at the line end and needs two digits for each step, so an empty output gives an empty
    // message and a single last digit is ignored.
    for (size_t k = 0; k + 1 < out.size() && out[k] != '\n'; k += 2)
        bytes.push_back(uint8_t(std::stoi(out.substr(k, 2), nullptr, 16)));
    return bytes;
}

// The decoders report nothing themselves; the reader remembers whether a read failed. The record
// belongs to the caller, so a test can also look at what a failed decode left in it.
template <class Record, class Decode>
bool DecodeBytes(const std::vector<uint8_t>& bytes, Record& record, Decode decode) {
    MsgReader reader(bytes.data(), bytes.size());
    decode(reader, record);
    return reader.ok();
}

// Message 12 as raw bytes: the host's 15 bytes given whole (no terminator needed).
std::vector<uint8_t> MapChangeBytes(uint32_t mapId, uint16_t port, const std::string& host) {
    // 29 bytes: the id at 0, the map id at 2, the port at 6, 16 bytes of host at 8, the entry
    // value at 24 and the entry byte at 28. The numbers are written low byte first.
    std::vector<uint8_t> m(29, 0);
    m[0] = 12;
    for (int k = 0; k < 4; ++k) m[2 + size_t(k)] = uint8_t(mapId >> (8 * k));
    m[6] = uint8_t(port);
    m[7] = uint8_t(port >> 8);
    // At most 16 bytes are copied, so a long host cannot run into the entry value. A shorter one
    // is followed by the zeros that the vector was filled with.
    std::memcpy(m.data() + 8, host.data(), std::min<size_t>(host.size(), 16));
    m[24] = 0x44;
    m[28] = 3;
    return m;
}

}  // namespace enter_test

using namespace enter_test;

TEST(EnterMessages, SelfAppearEveryFieldByName) {
    // 378 bytes as two hex digits each. Only the first three differ from zero, so they mark the
    // place where this block begins inside the decoded player data.
    std::string playerData(2 * 378, '0');
    playerData.replace(0, 6, "a1b2c3");
    // The crown block and the recipes are each filled with one repeated byte, 0xee and 0x77, and
    // every byte is compared later. A block read one byte too early or too late would pick up a
    // neighbour's value.
    std::string crown(2 * 128, 'e');
    std::string recipes(2 * 512, '7');
    // Neighbouring fields get different values wherever possible, so that two swapped fields are
    // noticed. The total and the upper experience are above 4294967295 and would come out wrong if
    // only 32 bits were read.
    std::string json = R"({"server_id": 20001, "state_flags": 5, "x": 10, "y": 14, "name": "Aster",
        "second_name": "of the Dawn Road and the River", "facing": 128, "shape": 77, "body": 1, "hair": 3,
        "height": 2, "hair_colour": 4, "colour": 7, "relation": 9, "action_state": 8, "attr63": 613,
        "player_byte": 98, "level": 12, "exp": 5000000000, "exp_low": 1000, "exp_high": 6000000000,
        "attr51": 51, "attr49": 49, "attr50": 50,
        "stats": {"hp": 340, "hp_max": 400, "mp": 120, "mp_max": 150, "attr4": 3250, "kept": 18,
                  "stat1": 20, "stat1_base": 21, "stat1_base2": 22, "stat2": 23, "stat2_base": 24,
                  "stat3": 25, "stat3_base": 26, "stat4": 27, "stat4_base": 28, "stat5": 29, "stat5_base": 30,
                  "stat6": 31, "stat6_base": 32, "stat7": 33, "stat7_base": 34, "stat8": 35, "stat8_base": 36,
                  "stat9": 37, "stat9_base": 38},
        "kept_value": 212, "resist": {"res1_base": 1, "res1": 2, "res2_base": 3, "res2": 4, "res3_base": 5,
                  "res3": 6, "res4_base": 7, "res4": 8},
        "attr7": 7, "attr6": 6, "character_id": 1001,
        "skills": [{"kind": 1, "id": 11, "value": 3, "value2": 0, "in_use": 1}, {}, {},
                   {}, {}, {}, {}, {}, {"kind": 9, "id": 19, "value": 90, "value2": 91, "in_use": 2}],
        "player_data_rest": ")" + playerData + R"(", "player_data2": "ff", "crown_data": ")" + crown +
                       R"(", "crown_id": 4242, "weapon_set": 1, "recipes": ")" + recipes + R"(",
        "return_stage": 2421, "value64_low": 2425, "attr52": 2429, "second_password_set": 1, "player_byte2": 34,
        "recorded_stage": 2435, "recorded_x": 39, "recorded_y": 41, "kill_board_second": 2443,
        "kill_board_first": 2447, "stage_kind": 500, "global_map_flag": 1, "guild_id": 2460})";
    std::vector<uint8_t> bytes = EncodeGameMessage(2, json);
    // The length is checked first: with a wrong one, every later field would fail for the same
    // reason.
    ASSERT_EQ(bytes.size(), kSelfAppearLength);
    SelfAppearRecord r;
    ASSERT_TRUE(DecodeBytes(bytes, r, DecodeSelfAppear));
    EXPECT_EQ(r.serverId, 20001u);
    EXPECT_EQ(r.stateFlags, 5u);
    EXPECT_EQ(r.cellX, 10u);
    EXPECT_EQ(r.cellY, 14u);
    EXPECT_STREQ(r.name, "Aster");
    EXPECT_STREQ(r.secondName, "of the Dawn Road and the River");
    EXPECT_EQ(r.facing, 128);
    EXPECT_EQ(r.shape, 77u);
    EXPECT_EQ(r.body, 1);
    EXPECT_EQ(r.hair, 3);
    EXPECT_EQ(r.height, 2);
    EXPECT_EQ(r.hairColour, 4);
    EXPECT_EQ(r.colour, 7);
    EXPECT_EQ(r.relation, 9);
    EXPECT_EQ(r.actionState, 8);
    EXPECT_EQ(r.pairC, 613);
    EXPECT_EQ(r.playerByte, 98);
    EXPECT_EQ(r.level, 12u);
    EXPECT_EQ(r.experience, 5000000000ull);
    EXPECT_EQ(r.experienceLow, 1000ull);
    EXPECT_EQ(r.experienceHigh, 6000000000ull);
    EXPECT_EQ(r.attribute51, 51);
    EXPECT_EQ(r.attribute49, 49u);
    EXPECT_EQ(r.attribute50, 50u);
    const SelfStatBlock& s = r.stats;
    EXPECT_EQ(s.hp, 340u);
    EXPECT_EQ(s.hpMax, 400u);
    EXPECT_EQ(s.mp, 120u);
    EXPECT_EQ(s.mpMax, 150u);
    EXPECT_EQ(s.attribute4, 3250);
    EXPECT_EQ(s.keptValue, 18);
    // Listed in the order in which the JSON numbers them, from 20 to 38, so entry k must be 20 +
    // k. The first stat has two base values and the other eight have one, which makes 19 entries.
    const uint32_t stats[] = {s.stat1, s.stat1Base, s.stat1Base2, s.stat2, s.stat2Base, s.stat3, s.stat3Base,
                              s.stat4, s.stat4Base, s.stat5, s.stat5Base, s.stat6, s.stat6Base, s.stat7,
                              s.stat7Base, s.stat8, s.stat8Base, s.stat9, s.stat9Base};
    for (size_t k = 0; k < std::size(stats); ++k) EXPECT_EQ(stats[k], 20 + k) << k;
    EXPECT_EQ(r.keptValue, 212u);
    // The JSON counts through the pairs with the base first: 1 and 2 for the first resistance, 7
    // and 8 for the fourth, where k is 3.
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(r.resist[k].base, 2 * k + 1);
        EXPECT_EQ(r.resist[k].current, 2 * k + 2);
    }
    EXPECT_EQ(r.attribute7, 7u);
    EXPECT_EQ(r.attribute6, 6u);
    EXPECT_EQ(r.characterId, 1001u);
    EXPECT_EQ(r.skills[0].kind, 1);
    EXPECT_EQ(r.skills[0].id, 11);
    EXPECT_EQ(r.skills[0].value, 3u);
    EXPECT_TRUE(r.skills[0].inUse);
    // An empty object in the JSON becomes an entry that is not in use, but it still takes its
    // place, so the ninth skill stays at index 8.
    EXPECT_FALSE(r.skills[1].inUse);
    EXPECT_EQ(r.skills[8].kind, 9);
    EXPECT_EQ(r.skills[8].id, 19);
    EXPECT_EQ(r.skills[8].value2, 91u);
    EXPECT_TRUE(r.skills[8].inUse);
    // The player data block covers the skill list as well, so the same bytes are reached both as
    // skills and as raw data.
    EXPECT_EQ(r.playerData[0], 1);  // the first skill's kind
    EXPECT_EQ(r.playerData[126], 0xa1);  // 374 - 248: the rest after the skill list
    EXPECT_EQ(r.playerData[128], 0xc3);
    // The JSON gives a single byte for this field, and the encoder fills the rest with zeros.
    EXPECT_EQ(r.playerData2[0], 0xff);
    EXPECT_EQ(r.playerData2[1], 0);
    // ASSERT ends the test at the first wrong byte and so avoids one message for each byte of the
    // block.
    for (uint8_t b : r.crownBlock) ASSERT_EQ(b, 0xee);
    EXPECT_EQ(r.equippedCrown, 4242u);
    EXPECT_EQ(r.weaponSet, 1);
    for (uint8_t b : r.recipes) ASSERT_EQ(b, 0x77);
    EXPECT_EQ(r.returnStage, 2421u);
    EXPECT_EQ(r.value64Low, 2425u);
    EXPECT_EQ(r.attribute52, 2429u);
    EXPECT_EQ(r.secondPasswordSet, 1);
    EXPECT_EQ(r.playerByte2, 34);
    EXPECT_EQ(r.recordedStage, 2435u);
    EXPECT_EQ(r.recordedX, 39);
    EXPECT_EQ(r.recordedY, 41);
    EXPECT_EQ(r.killBoardSecond, 2443u);
    EXPECT_EQ(r.killBoardFirst, 2447u);
    EXPECT_EQ(r.stageKind, 500u);
    EXPECT_EQ(r.globalMapFlag, 1);
    EXPECT_EQ(r.guildId, 2460u);

    // Any shorter message fails before a field is taken; a longer one reads the same fields.
    for (size_t length : {size_t(0), size_t(2), size_t(2463)}) {
        // Each length gets a fresh record, so a server id still at 0 shows that the decoder took
        // nothing. The last length, 2463, lacks a single byte.
        SelfAppearRecord cut;
        EXPECT_FALSE(DecodeBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)), cut, DecodeSelfAppear));
        EXPECT_EQ(cut.serverId, 0u);
    }
    bytes.push_back(0);
    SelfAppearRecord longer;
    EXPECT_TRUE(DecodeBytes(bytes, longer, DecodeSelfAppear));
    EXPECT_EQ(longer.guildId, 2460u);
}

TEST(EnterMessages, SelfAppearNamesStopAtTheirFields) {
    // With 'x' in every byte neither name has a zero at its end. The decoder must stop after 32
    // characters and add the zero itself, or the strings built below would run on into what
    // follows.
    std::vector<uint8_t> bytes(kSelfAppearLength, 'x');
    bytes[0] = 2;
    bytes[1] = 0;
    SelfAppearRecord r;
    ASSERT_TRUE(DecodeBytes(bytes, r, DecodeSelfAppear));
    EXPECT_EQ(std::string(r.name), std::string(32, 'x'));
    EXPECT_EQ(std::string(r.secondName), std::string(32, 'x'));
}

TEST(EnterMessages, ItemsAddRecordsWithTheirTails) {
    // The first serial is 2^32 + 1, which does not fit into 32 bits. Only the second item has
    // extra data, so the third is found only if the second record's tail is stepped over.
    std::vector<uint8_t> bytes = EncodeGameMessage(26, R"({"items": [
        {"lead": 7, "serial": 4294967297, "item_id": 2001, "container": 1, "slot": 20, "count": 1},
        {"lead": 1, "serial": 2, "item_id": 3001, "container": 1, "slot": 21, "count": 5, "extra": "0102030405"},
        {"lead": 1, "serial": 3, "item_id": 3002, "container": 1, "slot": 22, "count": 1}]})");
    ItemsAddRecord r;
    ASSERT_TRUE(DecodeBytes(bytes, r, DecodeItemsAdd));
    ASSERT_EQ(r.count, 3u);
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0].lead, 7);
    // The lead byte is kept apart and not counted. A record is its 85 fixed bytes plus its tail,
    // so the second has 90 bytes and its last tail byte is at index 89.
    EXPECT_EQ(r.records[0].record.size(), 85u);
    EXPECT_EQ(r.records[1].record.size(), 90u);
    EXPECT_EQ(r.records[1].record[89], 5);
    EXPECT_EQ(r.records[2].record.size(), 85u);
    // The records point into the message and are not copies, so the message must outlive them. The
    // first begins at 7, after the 6 byte header and its lead byte; the third at 6 + 86 + 91 + 1 =
    // 184.
    EXPECT_EQ(r.records[0].record.data() - bytes.data(), 7);
    EXPECT_EQ(r.records[2].record.data() - bytes.data(), 6 + 86 + 91 + 1);
    // A reader over one record counts from that record's start, so the offsets 8 and 37 are the
    // same for every item wherever it lies in the message.
    MsgReader third(r.records[2].record);
    EXPECT_EQ(third.u32(8, "item id"), 3002u);
    EXPECT_EQ(third.u16(37, "slot"), 22u);

    // A count above the records, a tail past the end and an empty list.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // Byte 2 is the low byte of the count, so changing it alone is enough for these small numbers.
    std::vector<uint8_t> moreCounted = bytes;
    moreCounted[2] = 4;
    // Takes off the last record's 85 bytes and its lead byte, while the count still says three.
    std::vector<uint8_t> shortTail(bytes.begin(), bytes.end() - 85 - 1);  // the last record gone
    shortTail[2] = 3;
    // The second record's fixed part ends at 6 + 86 + 86 = 178, so the cut leaves 4 of its 5 tail
    // bytes. The count is lowered to 2 so that the cut tail is the only thing wrong.
    std::vector<uint8_t> cutTail(bytes.begin(), bytes.begin() + 6 + 86 + 86 + 4);  // inside the extra data
    cutTail[2] = 2;
    std::vector<uint8_t> none = {26, 0, 0, 0, 0, 0};
    const Case cases[] = {{"count above records", moreCounted, false},
                          {"records short of the count", shortTail, false},
                          {"tail past the end", cutTail, false},
                          {"no records", none, true},
                          {"no count", {26, 0, 0}, false}};
    // An empty list is a good message, while one that ends inside its count is not.
    for (const Case& c : cases) {
        ItemsAddRecord cut;
        EXPECT_EQ(DecodeBytes(c.bytes, cut, DecodeItemsAdd), c.ok) << c.name;
    }
}

TEST(EnterMessages, MapChangeHostIsADottedAddressAndAPort) {
    // 131074 is 0x20002, with bits set in both halves, so a map id read as 16 bits would not
    // match.
    std::vector<uint8_t> encoded = EncodeGameMessage(
        12, R"({"map_id": 131074, "port": 7002, "host": "127.0.0.1", "entry_value": 5, "entry_byte": 1})");
    MapChangeRecord r;
    ASSERT_TRUE(DecodeBytes(encoded, r, DecodeMapChange));
    EXPECT_EQ(r.mapId, 131074u);
    EXPECT_EQ(r.port, 7002);
    EXPECT_STREQ(r.host, "127.0.0.1");
    EXPECT_TRUE(r.hasHost());
    EXPECT_EQ(r.entryValue, 5u);
    EXPECT_EQ(r.entryByte, 1);

    struct Case {
        const char* host;
        uint16_t port;
        bool ok;
    };
    // An empty host is accepted with any port. Any other host must be exactly four decimal numbers
    // from 0 to 255 with dots between them and nothing around them, and it needs a port other than
    // 0. Names, hex forms and an added port are refused.
    const Case cases[] = {
        {"", 0, true},                  // stay connected
        {"", 7002, true},               // a port without a host names no server
        {"10.1.2.3", 1, true},
        {"255.255.255.255", 65535, true},
        {"localhost", 7002, false},
        {"1.2.3.4.5", 7002, false},
        {"999.1.1.1", 7002, false},
        {"127.0.0.1:80", 7002, false},
        {"abcdefghijklmno", 7002, false},  // 15 bytes without a dot or a zero
        {"127.0.0.1", 0, false},
        {" 127.0.0.1", 7002, false},
        {"1.2.3", 7002, false},
        {"0x7f.0.0.1", 7002, false},
    };
    for (const Case& c : cases) {
        MapChangeRecord m;
        bool ok = DecodeBytes(MapChangeBytes(2, c.port, c.host), m, DecodeMapChange);
        EXPECT_EQ(ok, c.ok) << '"' << c.host << "\" " << c.port;
        // The fields are compared only after a good decode; for a refused message only the result
        // counts.
        if (ok) {
            EXPECT_STREQ(m.host, c.host);
            EXPECT_EQ(m.entryValue, 0x44u);
            EXPECT_EQ(m.entryByte, 3);
        }
    }
    // 15 digits and dots with no zero byte: the host ends with its field.
    std::vector<uint8_t> full = MapChangeBytes(2, 7002, "255.255.255.255");
    // Byte 23 is the sixteenth and last of the host field, where the closing zero normally stands.
    // The decoder must keep the first 15 characters and put its own zero in place of this '9'.
    full[23] = '9';
    MapChangeRecord m;
    EXPECT_TRUE(DecodeBytes(full, m, DecodeMapChange));
    EXPECT_STREQ(m.host, "255.255.255.255");
    // 28 bytes leave out only the entry byte, the last field, and the message is refused although
    // its host is good.
    full.resize(28);
    EXPECT_FALSE(DecodeBytes(full, m, DecodeMapChange));
}

TEST(EnterMessages, StageInfoAndEnvironmentForms) {
    StageInfoRecord info;
    // Region is signed, and -1 must come back as -1 and not as a large positive number.
    ASSERT_TRUE(DecodeBytes(EncodeGameMessage(20, R"({"map_value": 9, "hour": 23, "effect_kind": 2,
        "effect_value": 4, "region": -1})"), info, DecodeStageInfo));
    EXPECT_EQ(info.mapValue, 9u);
    EXPECT_EQ(info.hour, 23);
    EXPECT_EQ(info.effectKind, 2);
    EXPECT_EQ(info.effectValue, 4);
    EXPECT_EQ(info.region, -1);
    // 12 bytes where 13 are needed: the region starts at 9 and has only three of its four bytes.
    EXPECT_FALSE(DecodeBytes(std::vector<uint8_t>{20, 0, 1, 0, 0, 0, 1, 2, 3, 0xff, 0xff, 0xff}, info, DecodeStageInfo));

    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        EnvironmentChangeRecord expected;
    };
    // Builds the expected record with every field given, so a form that wrongly writes a field
    // belonging to another kind is caught.
    auto env = [](uint8_t kind, uint32_t mapValue, uint8_t hour, uint8_t ek, uint8_t ev, int32_t region) {
        EnvironmentChangeRecord e;
        e.kind = kind;
        e.mapValue = mapValue;
        e.hour = hour;
        e.effectKind = ek;
        e.effectValue = ev;
        e.region = region;
        return e;
    };
    // The byte after the id is the kind and decides what follows: 0 a map value of four bytes, 1
    // an hour, 2 the effect's kind and value, 3 a signed region. Other kinds are accepted and
    // their remaining bytes ignored. Fields that a kind does not carry keep their defaults, which
    // is -1 for the region. The bytes 9 0 0 1 read low byte first give 0x01000009.
    const Case cases[] = {
        {{21, 0, 0, 9, 0, 0, 1}, true, env(0, 0x01000009, 0, 0, 0, -1)},
        {{21, 0, 0, 9, 0, 0}, false, env(0, 0, 0, 0, 0, -1)},
        {{21, 0, 1, 23}, true, env(1, 0, 23, 0, 0, -1)},
        {{21, 0, 1}, false, env(1, 0, 0, 0, 0, -1)},
        {{21, 0, 2, 3, 4}, true, env(2, 0, 0, 3, 4, -1)},
        {{21, 0, 2, 3}, false, env(2, 0, 0, 3, 0, -1)},
        {{21, 0, 3, 0xfe, 0xff, 0xff, 0xff}, true, env(3, 0, 0, 0, 0, -2)},
        {{21, 0, 3, 5, 0, 0}, false, env(3, 0, 0, 0, 0, -1)},
        {{21, 0, 4}, true, env(4, 0, 0, 0, 0, -1)},
        {{21, 0, 255, 1, 2, 3, 4}, true, env(255, 0, 0, 0, 0, -1)},
    };
    for (const Case& c : cases) {
        EnvironmentChangeRecord e;
        ASSERT_EQ(DecodeBytes(c.bytes, e, DecodeEnvironmentChange), c.ok) << int(c.bytes[2]) << " " << c.bytes.size();
        // The expected record of a failing row is not compared; such a row only says that the
        // decode must fail.
        if (!c.ok) continue;
        EXPECT_EQ(e.kind, c.expected.kind);
        EXPECT_EQ(e.mapValue, c.expected.mapValue);
        EXPECT_EQ(e.hour, c.expected.hour);
        EXPECT_EQ(e.effectKind, c.expected.effectKind);
        EXPECT_EQ(e.effectValue, c.expected.effectValue);
        EXPECT_EQ(e.region, c.expected.region);
    }
    // The encoder's forms of message 21 read back.
    EnvironmentChangeRecord hour;
    // The rows above fix the layout by hand. These two show that the server's encoder writes the
    // same layout for kinds 1 and 3.
    ASSERT_TRUE(DecodeBytes(EncodeGameMessage(21, R"({"kind": 1, "hour": 7})"), hour, DecodeEnvironmentChange));
    EXPECT_EQ(hour.hour, 7);
    EnvironmentChangeRecord region;
    ASSERT_TRUE(DecodeBytes(EncodeGameMessage(21, R"({"kind": 3, "region": 12})"), region, DecodeEnvironmentChange));
    EXPECT_EQ(region.region, 12);
}

// Every prefix of the server's samples of these messages through its decoder, each from a heap
// buffer of exactly its length: only the whole sample decodes.
TEST(EnterMessages, EveryPrefixOfTheServerSamples) {
    testing_support::TempDir dir;
    std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    // The script writes one file for each sample into the folder, which must live until the last
    // file is read.
    ASSERT_EQ(testing_support::RunTool({"python3", server, "--samples", dir.path()}), 0);
    struct Sample {
        const char* file;
        // A plain function pointer is enough, since the lambdas below capture nothing. Each makes
        // its own record, so nothing is carried from one prefix to the next.
        bool (*decode)(const std::vector<uint8_t>&);
        size_t wholeFrom;  // the shortest prefix that decodes
    };
    auto self = [](const std::vector<uint8_t>& b) { SelfAppearRecord r; return DecodeBytes(b, r, DecodeSelfAppear); };
    auto items = [](const std::vector<uint8_t>& b) { ItemsAddRecord r; return DecodeBytes(b, r, DecodeItemsAdd); };
    auto map = [](const std::vector<uint8_t>& b) { MapChangeRecord r; return DecodeBytes(b, r, DecodeMapChange); };
    auto info = [](const std::vector<uint8_t>& b) { StageInfoRecord r; return DecodeBytes(b, r, DecodeStageInfo); };
    auto envc = [](const std::vector<uint8_t>& b) {
        EnvironmentChangeRecord r;
        return DecodeBytes(b, r, DecodeEnvironmentChange);
    };
    // The shortest lengths follow from the layouts: 6 + 2 * 86 for two items without tails, and
    // for message 21 three bytes plus what its kind carries, so 7, 4, 5 and 7.
    const Sample samples[] = {{"2.bin", self, 2464},   {"26.bin", items, 6 + 2 * 86}, {"12.bin", map, 29},
                              {"12-1.bin", map, 29},   {"20.bin", info, 13},          {"21.bin", envc, 7},
                              {"21-1.bin", envc, 4},   {"21-2.bin", envc, 5},         {"21-3.bin", envc, 7}};
    for (const Sample& s : samples) {
        std::vector<uint8_t> whole = testing_support::ReadBytes(dir / s.file);
        // A sample must be exactly as long as its shortest good prefix. If the script adds a byte
        // to a message, the test stops here.
        ASSERT_EQ(whole.size(), s.wholeFrom) << s.file;
        for (size_t length = 0; length <= whole.size(); ++length) {
            // The loop runs from no bytes to the whole sample, so each field is cut at every
            // possible place and the last round is the only one that may succeed.
            std::vector<uint8_t> prefix(whole.begin(), whole.begin() + long(length));
            EXPECT_EQ(s.decode(prefix), length >= s.wholeFrom) << s.file << " " << length;
        }
    }
}

// The messages that take the own character onto a map: the own character whole (2), the item
// list (26), the map change (12), the stage information (20) and its changes (21). Each is
// decoded whole into one record through a MsgReader; a decode that fails leaves the reader
// failed, and the handler then applies nothing.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "client/stage/net/msg_reader.h"

// The own character's combat values (76 bytes) as the message carries them.
struct SelfStatBlock {
    uint32_t hp = 0, hpMax = 0, mp = 0, mpMax = 0;
    uint16_t attribute4 = 0;
    uint16_t keptValue = 0;
    uint32_t stat1 = 0, stat1Base = 0, stat1Base2 = 0;
    uint32_t stat2 = 0, stat2Base = 0, stat3 = 0, stat3Base = 0, stat4 = 0, stat4Base = 0;
    uint16_t stat5 = 0, stat5Base = 0, stat6 = 0, stat6Base = 0, stat7 = 0, stat7Base = 0;
    uint16_t stat8 = 0, stat8Base = 0, stat9 = 0, stat9Base = 0;
};
constexpr size_t kSelfStatBlockSize = 76;

// The four resistances (16 bytes): a base then a current value each.
struct SelfResistBlock {
    std::array<uint16_t, 4> base{};
    std::array<uint16_t, 4> current{};
};
constexpr size_t kSelfResistBlockSize = 16;

// One of the nine skill entries at the start of the player data block (14 bytes each).
struct SelfSkillEntry {
    uint8_t kind = 0;
    uint16_t id = 0;
    uint32_t value = 0;
    uint32_t value2 = 0;
    bool inUse = false;
};
constexpr int kSelfSkillCount = 9;
constexpr size_t kSelfSkillEntrySize = 14;

constexpr size_t kSelfAppearLength = 2464;
constexpr size_t kPlayerDataBlockSize = 504;
constexpr size_t kPlayerDataBlock2Size = 1024;
// The owned and seen crown sets; the equipped crown id follows them at 1904.
constexpr size_t kCrownBlockSize = 128;
constexpr size_t kRecipeBitsSize = 512;

// Message 2: the own character as it enters a map (every field of its 2,464 bytes).
struct SelfAppearRecord {
    uint32_t serverId = 0;
    uint32_t stateFlags = 0;
    uint32_t cellX = 0, cellY = 0;
    char name[33] = {};
    char secondName[33] = {};  // 32 bytes in the message
    uint8_t facing = 0;
    uint32_t shape = 0;
    // The five look bytes.
    uint8_t body = 0, hair = 0, height = 0, hairColour = 0, colour = 0;
    uint8_t relation = 0;
    uint8_t actionState = 0;  // 7: dead
    uint16_t attribute63 = 0;
    uint8_t playerByte = 0;
    uint32_t level = 0;
    uint64_t experience = 0, experienceLow = 0, experienceHigh = 0;
    uint8_t attribute51 = 0;
    uint32_t attribute49 = 0, attribute50 = 0;
    SelfStatBlock stats;
    uint32_t keptValue = 0;  // the value at 212, kept twice by the proc
    SelfResistBlock resist;
    uint32_t attribute7 = 0, attribute6 = 0;
    uint32_t characterId = 0;
    std::array<uint8_t, kPlayerDataBlockSize> playerData{};
    std::array<SelfSkillEntry, kSelfSkillCount> skills{};  // read from the head of playerData
    std::array<uint8_t, kPlayerDataBlock2Size> playerData2{};
    std::array<uint8_t, kCrownBlockSize> crownBlock{};
    uint32_t equippedCrown = 0;
    uint8_t weaponSet = 0;
    std::array<uint8_t, kRecipeBitsSize> recipes{};
    uint32_t returnStage = 0;
    uint32_t value64Low = 0;
    uint32_t attribute52 = 0;
    uint8_t secondPasswordSet = 0;
    uint8_t playerByte2 = 0;
    uint32_t recordedStage = 0;
    uint16_t recordedX = 0, recordedY = 0;
    uint32_t killBoardSecond = 0, killBoardFirst = 0;
    uint32_t stageKind = 0;  // 500: a house map
    uint8_t globalMapFlag = 0;
    uint32_t guildId = 0;
};
void DecodeSelfAppear(MsgReader& reader, SelfAppearRecord& out);

// The server item record's fixed part; the record is kItemRecordSize + the tail length at
// kItemTailLengthAt bytes. In message 26 each record follows one leading byte.
constexpr size_t kItemRecordSize = 85;
constexpr size_t kItemTailLengthAt = 50;
constexpr TailRecordLayout kLeadItemRecordLayout{1, kItemRecordSize, kItemTailLengthAt};

// One record of an item list: the leading byte and the record's 85 + tail bytes, a view into
// the message (valid only while the message is).
struct ItemRecordView {
    uint8_t lead = 0;
    StageMessage record;
};

// Message 26: the own character's items. A count larger than the records the message holds
// fails the decode, so the list is applied whole or not at all.
struct ItemsAddRecord {
    uint32_t count = 0;
    std::vector<ItemRecordView> records;
};
void DecodeItemsAdd(MsgReader& reader, ItemsAddRecord& out);

// Message 12: the own character moves to another map; with a host, on another game server.
struct MapChangeRecord {
    uint32_t mapId = 0;
    uint16_t port = 0;
    char host[16] = {};  // a dotted IPv4 address, or empty: stay connected
    uint32_t entryValue = 0;  // the house layout id of the map entry
    uint8_t entryByte = 0;    // the yard level of the map entry
    bool hasHost() const { return host[0] != 0; }
};
constexpr size_t kMapChangeHostAt = 8;
constexpr size_t kMapChangeHostWidth = 15;
// A host other than a dotted IPv4 address (at most 15 characters, exactly what inet_pton
// takes for AF_INET) or a port of 0 with a host fails the decode: the message names no server
// that the client would resolve or connect to.
void DecodeMapChange(MsgReader& reader, MapChangeRecord& out);
// True for a dotted IPv4 address of at most 15 characters.
bool IsGameServerHost(std::string_view host);

// Message 20: the state of the map the character is on.
struct StageInfoRecord {
    uint32_t mapValue = 0;
    uint8_t hour = 0;
    uint8_t effectKind = 0;
    uint8_t effectValue = 0;
    int32_t region = -1;  // -1: none
};
void DecodeStageInfo(MsgReader& reader, StageInfoRecord& out);

// Message 21: one change of that state, by kind (0 map value, 1 hour, 2 screen effect,
// 3 region); other kinds carry nothing and change nothing.
struct EnvironmentChangeRecord {
    uint8_t kind = 0;
    uint32_t mapValue = 0;
    uint8_t hour = 0;
    uint8_t effectKind = 0;
    uint8_t effectValue = 0;
    int32_t region = -1;
};
void DecodeEnvironmentChange(MsgReader& reader, EnvironmentChangeRecord& out);

// The messages that take the own character onto a map: the own character whole (2), the item
// list (26), the map change (12), the stage information (20) and its changes (21), each
// described by its field list (message_fields.h) and decoded whole into one record; a decode
// that fails leaves the reader failed, and the handler then applies nothing.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "client/stage/net/message_fields.h"
#include "client/stage/net/object_messages.h"

// The own character's combat values (76 bytes) as the message carries them.
#define VR_SELF_STAT_FIELDS(F, R)                                                                     \
    F(U32, hp, 0, 1) F(U32, hpMax, 4, 1) F(U32, mp, 8, 1) F(U32, mpMax, 12, 1)                         \
    F(U16, attribute4, 16, 1) F(U16, keptValue, 18, 1)                                                 \
    F(U32, stat1, 20, 1) F(U32, stat1Base, 24, 1) F(U32, stat1Base2, 28, 1)                            \
    F(U32, stat2, 32, 1) F(U32, stat2Base, 36, 1) F(U32, stat3, 40, 1) F(U32, stat3Base, 44, 1)        \
    F(U32, stat4, 48, 1) F(U32, stat4Base, 52, 1)                                                      \
    F(U16, stat5, 56, 1) F(U16, stat5Base, 58, 1) F(U16, stat6, 60, 1) F(U16, stat6Base, 62, 1)        \
    F(U16, stat7, 64, 1) F(U16, stat7Base, 66, 1) F(U16, stat8, 68, 1) F(U16, stat8Base, 70, 1)        \
    F(U16, stat9, 72, 1) F(U16, stat9Base, 74, 1)
struct SelfStatBlock {
    VR_SELF_STAT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SelfStatBlock, VR_SELF_STAT_FIELDS)
constexpr size_t kSelfStatBlockSize = MsgFields<SelfStatBlock>::kEnd;

// One of the four resistances (4 bytes): a base then a current value.
#define VR_SELF_RESIST_FIELDS(F, R) F(U16, base, 0, 1) F(U16, current, 2, 1)
struct SelfResistance {
    VR_SELF_RESIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SelfResistance, VR_SELF_RESIST_FIELDS)
constexpr int kSelfResistanceCount = 4;

// One of the nine skill entries at the start of the player data block (14 bytes each; the two
// bytes at 3 are not read).
#define VR_SELF_SKILL_FIELDS(F, R) \
    F(U8, kind, 0, 1) F(U16, id, 1, 1) F(U32, value, 5, 1) F(U32, value2, 9, 1) F(Flag, inUse, 13, 1)
struct SelfSkillEntry {
    VR_SELF_SKILL_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SelfSkillEntry, VR_SELF_SKILL_FIELDS)
constexpr int kSelfSkillCount = 9;
constexpr size_t kSelfSkillEntrySize = MsgFields<SelfSkillEntry>::kEnd;

constexpr size_t kPlayerDataBlockSize = 504;
constexpr size_t kPlayerDataBlock2Size = 1024;
// The owned and seen crown sets; the equipped crown id follows them at 1904.
constexpr size_t kCrownBlockSize = 128;
constexpr size_t kRecipeBitsSize = 512;

// Message 2: the own character as it enters a map (every field of its 2,464 bytes; the four
// bytes at 232 are not read). Its head (to 98) is another player's (message 1) but for the
// second name's width; the skill list is read from the head of the player data block.
#define VR_SELF_APPEAR_FIELDS(F, R)                                                                   \
    VR_PLAYER_HEAD_FIELDS(F, R, 32)                                                                   \
    F(U8, playerByte, 98, 1) F(U32, level, 99, 1)                                                      \
    F(U64, experience, 103, 1) F(U64, experienceLow, 111, 1) F(U64, experienceHigh, 119, 1)            \
    F(U8, attribute51, 127, 1) F(U32, attribute49, 128, 1) F(U32, attribute50, 132, 1)                 \
    R(SelfStatBlock, stats, 136, 1)                                                                   \
    F(U32, keptValue, 212, 1) /* kept twice by the proc */                                            \
    R(SelfResistance, resist, 216, kSelfResistanceCount)                                              \
    F(U32, attribute7, 236, 1) F(U32, attribute6, 240, 1) F(U32, characterId, 244, 1)                  \
    F(Bytes, playerData, 248, kPlayerDataBlockSize) R(SelfSkillEntry, skills, 248, kSelfSkillCount)    \
    F(Bytes, playerData2, 752, kPlayerDataBlock2Size) F(Bytes, crownBlock, 1776, kCrownBlockSize)      \
    F(U32, equippedCrown, 1904, 1) F(U8, weaponSet, 1908, 1) F(Bytes, recipes, 1909, kRecipeBitsSize)  \
    F(U32, returnStage, 2421, 1) F(U32, value64Low, 2425, 1) F(U32, attribute52, 2429, 1)              \
    F(U8, secondPasswordSet, 2433, 1) F(U8, playerByte2, 2434, 1)                                      \
    F(U32, recordedStage, 2435, 1) F(U16, recordedX, 2439, 1) F(U16, recordedY, 2441, 1)               \
    F(U32, killBoardSecond, 2443, 1) F(U32, killBoardFirst, 2447, 1)                                   \
    F(U32, stageKind, 2451, 1) /* 500: a house map */                                                 \
    F(U8, globalMapFlag, 2456, 1) F(U32, guildId, 2460, 1)
struct SelfAppearRecord {
    VR_SELF_APPEAR_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SelfAppearRecord, VR_SELF_APPEAR_FIELDS)
constexpr size_t kSelfAppearLength = MsgFields<SelfAppearRecord>::kEnd;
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
#define VR_ITEMS_ADD_FIELDS(F, R) F(U32, count, 2, 1)
struct ItemsAddRecord {
    VR_ITEMS_ADD_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<ItemRecordView> records;
};
VR_MESSAGE_FIELDS(ItemsAddRecord, VR_ITEMS_ADD_FIELDS)
void DecodeItemsAdd(MsgReader& reader, ItemsAddRecord& out);

// Message 12: the own character moves to another map; with a host, on another game server.
// The host is a dotted IPv4 address, or empty: stay connected; the entry value is the house
// layout id of the map entry, the entry byte its yard level.
constexpr size_t kMapChangeHostAt = 8;
constexpr size_t kMapChangeHostWidth = 15;
#define VR_MAP_CHANGE_FIELDS(F, R)                                                                    \
    F(U32, mapId, 2, 1) F(U16, port, 6, 1) F(Name, host, kMapChangeHostAt, kMapChangeHostWidth)        \
    F(U32, entryValue, 24, 1) F(U8, entryByte, 28, 1)
struct MapChangeRecord {
    VR_MAP_CHANGE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    bool hasHost() const { return host[0] != 0; }
};
VR_MESSAGE_FIELDS(MapChangeRecord, VR_MAP_CHANGE_FIELDS)
// A host other than a dotted IPv4 address (at most 15 characters, exactly what inet_pton
// takes for AF_INET) or a port of 0 with a host fails the decode: the message names no server
// that the client would resolve or connect to.
void DecodeMapChange(MsgReader& reader, MapChangeRecord& out);
// True for a dotted IPv4 address of at most 15 characters.
bool IsGameServerHost(std::string_view host);

// Message 20: the state of the map the character is on.
#define VR_STAGE_INFO_FIELDS(F, R)                                                                    \
    F(U32, mapValue, 2, 1) F(U8, hour, 6, 1) F(U8, effectKind, 7, 1) F(U8, effectValue, 8, 1)          \
    F(I32, region, 9, 1) /* -1: none */
struct StageInfoRecord {
    VR_STAGE_INFO_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(StageInfoRecord, VR_STAGE_INFO_FIELDS)
void DecodeStageInfo(MsgReader& reader, StageInfoRecord& out);

// Message 21: one change of that state, by kind (0 map value, 1 hour, 2 screen effect,
// 3 region); other kinds carry nothing and change nothing. The value after the kind is read by
// the decoder.
#define VR_ENVIRONMENT_CHANGE_FIELDS(F, R) F(U8, kind, 2, 1)
struct EnvironmentChangeRecord {
    VR_ENVIRONMENT_CHANGE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    uint32_t mapValue = 0;
    uint8_t hour = 0;
    uint8_t effectKind = 0;
    uint8_t effectValue = 0;
    int32_t region = -1;
};
VR_MESSAGE_FIELDS(EnvironmentChangeRecord, VR_ENVIRONMENT_CHANGE_FIELDS)
void DecodeEnvironmentChange(MsgReader& reader, EnvironmentChangeRecord& out);

// The messages that refresh the own character after it entered a map and that bring the
// summoned pet's data, the quick-command table and the emote list: each described by its field
// list (message_fields.h) and decoded whole into one record.
#pragma once
#include <array>
#include <cstdint>

#include "client/stage/net/enter_messages.h"
#include "client/stage/net/message_fields.h"

// Message 66: the own character's combat values, resistances and attributes 7 and 6.
#define VR_SELF_STATS_FIELDS(F, R)                                                                    \
    R(SelfStatBlock, stats, 2, 1) R(SelfResistance, resist, 78, kSelfResistanceCount)                  \
    F(U32, attribute7, 98, 1) F(U32, attribute6, 102, 1) F(U8, playerByte2, 106, 1)
struct SelfStatsRecord {
    VR_SELF_STATS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SelfStatsRecord, VR_SELF_STATS_FIELDS)
void DecodeSelfStats(MsgReader& reader, SelfStatsRecord& out);

// Message 28: the player data block (it begins with the skill list); bytes 2 to 505 are not read.
#define VR_SELF_DATA_FIELDS(F, R) \
    F(Bytes, playerData, 506, kPlayerDataBlockSize) R(SelfSkillEntry, skills, 506, kSelfSkillCount)
struct SelfDataRecord {
    VR_SELF_DATA_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SelfDataRecord, VR_SELF_DATA_FIELDS)
void DecodeSelfData(MsgReader& reader, SelfDataRecord& out);

// Message 341: the achievements' done bits (one per entry 0 to 6399), their progress bytes and
// a value the player object keeps.
constexpr size_t kAchievementBitsSize = 800, kAchievementProgressSize = 6400;
#define VR_SELF_DATA_BLOCKS_FIELDS(F, R)                                                              \
    F(Bytes, doneBits, 2, kAchievementBitsSize) F(Bytes, progress, 802, kAchievementProgressSize)      \
    F(U32, keptValue, 7202, 1)
struct SelfDataBlocksRecord {
    VR_SELF_DATA_BLOCKS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SelfDataBlocksRecord, VR_SELF_DATA_BLOCKS_FIELDS)
void DecodeSelfDataBlocks(MsgReader& reader, SelfDataBlocksRecord& out);

// Message 101: the summoned pet (offsets not listed are not read). An HP of 0 means no data.
constexpr size_t kPetNameWidth = 24;
#define VR_PET_DATA_FIELDS(F, R)                                                                      \
    F(U32, petId, 2, 1) F(U32, shape, 6, 1) F(U16, npcId, 18, 1) F(Name, name, 20, kPetNameWidth)      \
    F(U32, level, 45, 1) F(U64, experience, 49, 1) F(U64, experienceLow, 57, 1)                        \
    F(U64, experienceHigh, 65, 1) F(U32, hp, 73, 1) F(U32, mp, 77, 1) F(U32, maxHp, 85, 1)             \
    F(U32, maxMp, 93, 1) F(U32, stats, 97, 12) F(U16, resistances, 145, 20) F(U16, values, 185, 3)     \
    F(U16, attribute54, 191, 1) F(U8, attribute53, 193, 1) F(U32, attribute55, 194, 1)                 \
    F(U32, attribute56, 198, 1) F(U16, attribute59, 202, 1) F(U8, petByte, 204, 1)                     \
    F(U32, value1, 205, 1) F(U8, value2, 209, 1) F(U32, digitValue, 210, 1)
struct PetDataRecord {
    VR_PET_DATA_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(PetDataRecord, VR_PET_DATA_FIELDS)
void DecodePetData(MsgReader& reader, PetDataRecord& out);

// Message 91: the whole quick-command table, four pages of twelve entries of 9 bytes (the
// action kind, its value, and the serial's high half of an item placed by serial).
constexpr int kQuickTablePages = 4, kQuickTableEntries = 12;
#define VR_QUICK_ENTRY_FIELDS(F, R) F(U8, kind, 0, 1) F(U32, value, 1, 1) F(U32, second, 5, 1)
struct QuickCommandRecord {
    VR_QUICK_ENTRY_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuickCommandRecord, VR_QUICK_ENTRY_FIELDS)
#define VR_QUICK_TABLE_FIELDS(F, R) R(QuickCommandRecord, entries, 2, kQuickTablePages * kQuickTableEntries)
struct QuickCommandTableRecord {
    VR_QUICK_TABLE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuickCommandTableRecord, VR_QUICK_TABLE_FIELDS)
void DecodeQuickCommandTable(MsgReader& reader, QuickCommandTableRecord& out);

// Message 92: one byte per emote (not 0: available).
constexpr size_t kEmoteCount = 66;
#define VR_EMOTION_LIST_FIELDS(F, R) F(Bytes, emotes, 2, kEmoteCount)
struct EmotionListRecord {
    VR_EMOTION_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(EmotionListRecord, VR_EMOTION_LIST_FIELDS)
void DecodeEmotionList(MsgReader& reader, EmotionListRecord& out);

// The guild-versus-guild messages (371 to 375) as field lists: the battle list (371), the guild's
// battle information (372), the rank list (373), the points shop (374) and a side's name inside a
// battle (375). The counted records are decoded here, their count checked against the message
// first.
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/message_fields.h"

// One battle of the list (40 bytes): its id, round, a value, the date (year x 10000 + month x
// 100 + day), two periods in minutes of the day, the flags (1: attending open, 2: entering open)
// and the state (0, 2, 3, 4 or 5).
#define VR_GVG_BATTLE_FIELDS(F, R)                                                                   \
    F(I32, battleId, 0, 1) F(I32, round, 4, 1) F(I32, value, 8, 1) F(I32, date, 12, 1)               \
    F(I32, start1, 16, 1) F(I32, end1, 20, 1) F(I32, start2, 24, 1) F(I32, end2, 28, 1)               \
    F(I32, flags, 32, 1) F(I32, state, 36, 1)
struct GvGBattleEntry {
    VR_GVG_BATTLE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GvGBattleEntry, VR_GVG_BATTLE_FIELDS)
inline constexpr size_t kGvGBattleEntrySize = 40;
static_assert(MsgFields<GvGBattleEntry>::kEnd == kGvGBattleEntrySize);

// One rank record (45 bytes): a value, the guild's name (whole characters within 32 bytes) and
// two values.
#define VR_GVG_RANK_FIELDS(F, R) F(I32, value, 0, 1) F(Name, name, 4, 33) F(I32, valueA, 37, 1) F(I32, valueB, 41, 1)
struct GvGRankRecord {
    VR_GVG_RANK_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GvGRankRecord, VR_GVG_RANK_FIELDS)
inline constexpr size_t kGvGRankRecordSize = 45;
static_assert(MsgFields<GvGRankRecord>::kEnd == kGvGRankRecordSize);

// One shop record (12 bytes): the key (signed), the item and its price in points.
#define VR_GVG_SHOP_FIELDS(F, R) F(I32, key, 0, 1) F(U32, itemId, 4, 1) F(U32, price, 8, 1)
struct GvGShopRecord {
    VR_GVG_SHOP_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GvGShopRecord, VR_GVG_SHOP_FIELDS)
inline constexpr size_t kGvGShopRecordSize = 12;
static_assert(MsgFields<GvGShopRecord>::kEnd == kGvGShopRecordSize);

// Messages 371, 373 and 374: the count at 2, then that many records from 6. A count that the
// message does not hold fails the decode (the product taken in 64 bits).
#define VR_GVG_LIST_FIELDS(F, R) F(U32, count, 2, 1)
struct GvGBattleListRecord {
    VR_GVG_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<GvGBattleEntry> entries;
};
VR_MESSAGE_FIELDS(GvGBattleListRecord, VR_GVG_LIST_FIELDS)
void DecodeGvGBattleList(MsgReader& reader, GvGBattleListRecord& out);

struct GvGRankListRecord {
    VR_GVG_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<GvGRankRecord> records;
};
VR_MESSAGE_FIELDS(GvGRankListRecord, VR_GVG_LIST_FIELDS)
void DecodeGvGRankList(MsgReader& reader, GvGRankListRecord& out);

struct GvGShopListRecord {
    VR_GVG_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<GvGShopRecord> records;
};
VR_MESSAGE_FIELDS(GvGShopListRecord, VR_GVG_LIST_FIELDS)
void DecodeGvGShopList(MsgReader& reader, GvGShopListRecord& out);

// Message 372's last block, from offset 293: the points (at 297), a value shown as it stands (at
// 301) and the two switches (at 303 and 304).
#define VR_GVG_POINT_BLOCK_FIELDS(F, R) F(U32, points, 4, 1) F(U8, shown, 8, 1) F(U8, switchA, 10, 1) F(U8, switchB, 11, 1)
struct GvGPointBlock {
    VR_GVG_POINT_BLOCK_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GvGPointBlock, VR_GVG_POINT_BLOCK_FIELDS)
inline constexpr size_t kGvGPointBlockOffset = 293;

// Message 372: the guild block from 2 (the guild's name at 14), the battle block from 242 (a
// 16-bit value at 246, bytes at 248, 249 and 250, a 16-bit value at 253), the block from 259 (not
// read) and the point block from 293, which the decoder checks whole: a message that ends inside
// it fails.
#define VR_GVG_INFO_FIELDS(F, R)                                                                      \
    F(Name, guildName, 14, 32) F(U16, value246, 246, 1) F(U8, byte248, 248, 1) F(U8, byte249, 249, 1) \
    F(U8, byte250, 250, 1) F(U16, value253, 253, 1) F(Bytes, unread, 259, 34)
struct GvGInfoRecord {
    VR_GVG_INFO_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    GvGPointBlock pointBlock;
};
VR_MESSAGE_FIELDS(GvGInfoRecord, VR_GVG_INFO_FIELDS)
void DecodeGvGInfo(MsgReader& reader, GvGInfoRecord& out);
inline constexpr size_t kGvGInfoSize = kGvGPointBlockOffset + MsgFields<GvGPointBlock>::kEnd;

// Message 375: a side (16 bits) and its name (whole characters within 32 bytes).
#define VR_GVG_SIDE_NAME_FIELDS(F, R) F(U16, side, 2, 1) F(Name, name, 4, 32)
struct GvGSideNameRecord {
    VR_GVG_SIDE_NAME_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(GvGSideNameRecord, VR_GVG_SIDE_NAME_FIELDS)

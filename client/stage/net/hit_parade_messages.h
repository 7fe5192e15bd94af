// The hit parade's messages, each described by its field list (message_fields.h): the entries
// of a ranking (307), a ranking page of the house windows (331) and a house ranking (332). The
// entries are views into the message, checked against it.
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

inline constexpr size_t kRankingEntrySize = 65, kRankingPageEntrySize = 49, kHouseRankingEntrySize = 48;

// Message 307: type, row, the signed column, the count, then entries of 65 bytes.
#define VR_HIT_PARADE_ENTRY_FIELDS(F, R) F(U8, type, 6, 1) F(U8, row, 7, 1) F(I32, column, 8, 1) F(U16, count, 12, 1)
struct HitParadeEntryRecord {
    VR_HIT_PARADE_ENTRY_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage entries;
};
VR_MESSAGE_FIELDS(HitParadeEntryRecord, VR_HIT_PARADE_ENTRY_FIELDS)
void DecodeHitParadeEntry(MsgReader& reader, HitParadeEntryRecord& out);

// Message 331: type, the signed column, the count, then entries of 49 bytes (row 4).
#define VR_HIT_PARADE_LIST_FIELDS(F, R) F(U8, type, 2, 1) F(I32, column, 3, 1) F(U16, count, 7, 1)
struct HitParadeListRecord {
    VR_HIT_PARADE_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage entries;
};
VR_MESSAGE_FIELDS(HitParadeListRecord, VR_HIT_PARADE_LIST_FIELDS)
void DecodeHitParadeList(MsgReader& reader, HitParadeListRecord& out);

// Message 332: the house ranking's index, the count, then entries of 48 bytes.
#define VR_HIT_PARADE_HOUSE_FIELDS(F, R) F(U8, index, 2, 1) F(U16, count, 3, 1)
struct HitParadeHouseRecord {
    VR_HIT_PARADE_HOUSE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage entries;
};
VR_MESSAGE_FIELDS(HitParadeHouseRecord, VR_HIT_PARADE_HOUSE_FIELDS)
void DecodeHitParadeHouse(MsgReader& reader, HitParadeHouseRecord& out);

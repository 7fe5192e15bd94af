// The item mall's messages, each described by its field list (message_fields.h): the mall records
// (95), one record's value (96), the mall bag (97), the point balance (98) and the mall record
// list's text (435).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "client/stage/net/message_fields.h"

// One mall record of message 95 (66 bytes; its last byte is not read).
#define VR_MALL_RECORD_FIELDS(F, R)                                                                  \
    F(U32, mallId, 0, 1) F(U32, itemId, 4, 1) F(U32, flags, 8, 1) F(U32, sortValue, 12, 1)             \
    F(U32, pageKind, 16, 1) F(U32, bundleCount, 20, 1) F(U32, price, 24, 1) F(U32, salePrice, 28, 1)   \
    F(U32, thirdKey, 32, 1) F(Bytes, dateText, 36, 11) F(U32, updateValue, 47, 1)                     \
    F(U32, extraValue, 51, 1) F(U16, extraValue2, 55, 1) F(U32, bought, 57, 1) F(I32, limit, 61, 1)
struct MallRecordEntry {
    VR_MALL_RECORD_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(MallRecordEntry, VR_MALL_RECORD_FIELDS)
constexpr size_t kMallRecordSize = 66;
static_assert(MsgFields<MallRecordEntry>::kEnd == 65);

// Message 95: the flags byte; when it is not 0, the record count at 3 and the records from 7.
#define VR_AUTO_MALL_DATA_FIELDS(F, R) F(U8, flags, 2, 1)
struct AutoMallDataRecord {
    VR_AUTO_MALL_DATA_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<MallRecordEntry> records;
};
VR_MESSAGE_FIELDS(AutoMallDataRecord, VR_AUTO_MALL_DATA_FIELDS)
constexpr size_t kMallRecordsAt = 7;
// A count that claims more records than the message holds fails the decode.
void DecodeAutoMallData(MsgReader& reader, AutoMallDataRecord& out);

// Message 96: a mall id and its new update value (negative: unchanged).
#define VR_MALL_ITEM_UPDATE_FIELDS(F, R) F(U32, mallId, 2, 1) F(I32, value, 6, 1)
struct MallItemUpdateRecord {
    VR_MALL_ITEM_UPDATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(MallItemUpdateRecord, VR_MALL_ITEM_UPDATE_FIELDS)

// One entry of the mall bag (55 bytes), as message 97 carries it.
#define VR_MALL_BAG_ENTRY_FIELDS(F, R)                                                                \
    F(U32, key, 0, 1) F(U32, itemId, 4, 1) F(U16, count, 8, 1) F(U32, value, 10, 1) F(Name, name, 14, 33) \
    F(U32, value2, 47, 1) F(U32, value3, 51, 1)
struct MallBagEntryRecord {
    VR_MALL_BAG_ENTRY_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(MallBagEntryRecord, VR_MALL_BAG_ENTRY_FIELDS)
constexpr size_t kMallBagEntrySize = MsgFields<MallBagEntryRecord>::kEnd;
static_assert(kMallBagEntrySize == 55);

// Message 97: the entry count, then the entries from 3.
#define VR_MALL_BAG_LIST_FIELDS(F, R) F(U8, count, 2, 1)
struct MallBagListRecord {
    VR_MALL_BAG_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<MallBagEntryRecord> entries;
};
VR_MESSAGE_FIELDS(MallBagListRecord, VR_MALL_BAG_LIST_FIELDS)
void DecodeMallBagList(MsgReader& reader, MallBagListRecord& out);

// Message 98: the point balance.
#define VR_MALL_POINTS_FIELDS(F, R) F(U32, balance, 2, 1)
struct MallPointsRecord {
    VR_MALL_POINTS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(MallPointsRecord, VR_MALL_POINTS_FIELDS)

// Message 435: the pending coins' total, the number of records and the records of 77 bytes from
// offset 10 (a name of 65 bytes, the amount, the release time).
#define VR_MALL_RECORD_LIST_FIELDS(F, R) F(I32, total, 2, 1) F(I32, count, 6, 1)
struct MallRecordListRecord {
    VR_MALL_RECORD_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage records;  // the whole records the message holds, at most count of them
};
VR_MESSAGE_FIELDS(MallRecordListRecord, VR_MALL_RECORD_LIST_FIELDS)
constexpr size_t kPendingCoinRecordSize = 77;
// The count is bounded by the message: records beyond its end are not there.
void DecodeMallRecordList(MsgReader& reader, MallRecordListRecord& out);

// The own stall's messages, each described by its field list (message_fields.h): its confirmed
// content (48: the counts of sell and buy entries, the entries follow) and a sale from it (51) or
// a purchase by it (74). Its closing (49) has no fields.
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

// Message 48: s sell entries and b buy entries of 16 bytes follow from byte 10.
#define VR_STALL_ITEM_LIST_FIELDS(F, R) F(U32, sells, 2, 1) F(U32, buys, 6, 1)
struct StallItemListRecord {
    VR_STALL_ITEM_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(StallItemListRecord, VR_STALL_ITEM_LIST_FIELDS)

// Messages 51 and 74: the id (a serial for 51, an item id for 74) and the count sold or bought.
#define VR_STALL_COUNT_FIELDS(F, R) F(U64, key, 2, 1) F(U32, count, 10, 1)
struct StallCountRecord {
    VR_STALL_COUNT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(StallCountRecord, VR_STALL_COUNT_FIELDS)

// Message 342, the whole collection book: the slot mask, eight 16-bit counts (types 0 to 7) and
// as many 32-bit collection codes after them, type 0's first.
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/message_fields.h"

inline constexpr int kCollectionCountFields = 8;
#define VR_COLLECTION_DATA_FIELDS(F, R) F(U32, slotMask, 2, 1) F(U16, counts, 6, kCollectionCountFields)
struct CollectionDataRecord {
    VR_COLLECTION_DATA_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<uint32_t> codes;
};
VR_MESSAGE_FIELDS(CollectionDataRecord, VR_COLLECTION_DATA_FIELDS)
// Codes that the counts announce past the message's end fail the decode.
void DecodeCollectionData(MsgReader& reader, CollectionDataRecord& out);

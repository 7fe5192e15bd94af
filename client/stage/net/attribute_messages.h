// Message 19, the object attribute stream: for one object a list of updates, each a one-byte
// attribute code with a 32-bit value, decoded whole before any is applied.
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/message_fields.h"

#define VR_OBJECT_ATTRIBUTES_FIELDS(F, R) F(U32, serverId, 2, 1) F(U8, count, 6, 1)
#define VR_OBJECT_ATTRIBUTE_FIELDS(F, R) F(U8, code, 0, 1) F(U32, value, 1, 1)
struct ObjectAttribute {
    VR_OBJECT_ATTRIBUTE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectAttribute, VR_OBJECT_ATTRIBUTE_FIELDS)
constexpr size_t kObjectAttributeSize = MsgFields<ObjectAttribute>::kEnd;
static_assert(kObjectAttributeSize == 5);

struct ObjectAttributesRecord {
    VR_OBJECT_ATTRIBUTES_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<ObjectAttribute> attributes;
};
VR_MESSAGE_FIELDS(ObjectAttributesRecord, VR_OBJECT_ATTRIBUTES_FIELDS)
// A count that claims more records than the message holds fails the decode.
void DecodeObjectAttributes(MsgReader& reader, ObjectAttributesRecord& out);

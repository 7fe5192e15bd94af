// Message 29, the object event stream: for one object a list of events, each a one-byte event
// code with two 32-bit values, decoded whole before any is applied.
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/message_fields.h"

#define VR_OBJECT_EVENTS_FIELDS(F, R) F(U32, serverId, 2, 1) F(U8, count, 6, 1)
#define VR_OBJECT_EVENT_FIELDS(F, R) F(U8, code, 0, 1) F(U32, a, 1, 1) F(U32, b, 5, 1)
struct ObjectEvent {
    VR_OBJECT_EVENT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectEvent, VR_OBJECT_EVENT_FIELDS)
constexpr size_t kObjectEventSize = MsgFields<ObjectEvent>::kEnd;
static_assert(kObjectEventSize == 9);

struct ObjectEventsRecord {
    VR_OBJECT_EVENTS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<ObjectEvent> events;
};
VR_MESSAGE_FIELDS(ObjectEventsRecord, VR_OBJECT_EVENTS_FIELDS)
// A count that claims more records than the message holds fails the decode.
void DecodeObjectEvents(MsgReader& reader, ObjectEventsRecord& out);

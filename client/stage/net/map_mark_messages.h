// Message 314, described by its field list (message_fields.h): the flag-point stage and the two
// points the mini map and the large map mark on it (-1: no point).
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

#define VR_STAGE_COUNTERS_FIELDS(F, R)                                                                \
    F(I32, stageValue, 2, 1) F(I32, ax, 6, 1) F(I32, ay, 10, 1) F(I32, bx, 14, 1) F(I32, by, 18, 1)
struct StageCountersRecord {
    VR_STAGE_COUNTERS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(StageCountersRecord, VR_STAGE_COUNTERS_FIELDS)
inline void DecodeStageCounters(MsgReader& reader, StageCountersRecord& out) { DecodeMessageFields(reader, out); }

// The small messages of the feature range as field lists (message_fields.h): an object's cell
// (3), the battle board (315), the server's time (93), a member record (351), the farm statistics (352, its values only when not closing) and
// the vote-draw list (437, its counted records read after the list).
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

// Message 3: an object's cell corrected.
#define VR_OBJECT_CELL_SYNC_FIELDS(F, R) F(U32, serverId, 2, 1) F(U32, cellX, 6, 1) F(U32, cellY, 10, 1)
struct ObjectCellSyncRecord {
    VR_OBJECT_CELL_SYNC_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectCellSyncRecord, VR_OBJECT_CELL_SYNC_FIELDS)

// Message 315: the battle board's two switches and their values (b2 to b9, then a 32-bit value).
#define VR_STAGE_PARAMS_FIELDS(F, R) F(U8, crystalOn, 2, 1) F(U8, crystal, 3, 2) F(U8, resourceOn, 5, 1) \
    F(U8, resource, 6, 4) F(I32, lastResource, 10, 1)
struct StageParamsRecord {
    VR_STAGE_PARAMS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(StageParamsRecord, VR_STAGE_PARAMS_FIELDS)

#define VR_SERVER_TIME_FIELDS(F, R) F(U32, serverTime, 2, 1)
struct ServerTimeRecord {
    VR_SERVER_TIME_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ServerTimeRecord, VR_SERVER_TIME_FIELDS)

#define VR_RECORD_SLOT_FIELDS(F, R) F(U32, index, 2, 1) F(U32, memberId, 6, 1) F(U32, values, 10, 6) F(U8, bytes, 34, 3)
struct RecordSlotRecord {
    VR_RECORD_SLOT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(RecordSlotRecord, VR_RECORD_SLOT_FIELDS)

#define VR_FARM_STATS_FIELDS(F, R) F(U8, close, 2, 1)
struct FarmStatsRecord {
    VR_FARM_STATS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FarmStatsRecord, VR_FARM_STATS_FIELDS)
// The six values P to U that follow while the window is not closing.
#define VR_FARM_STATS_VALUES_FIELDS(F, R) F(U32, values, 3, 6)
struct FarmStatsValuesRecord {
    VR_FARM_STATS_VALUES_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FarmStatsValuesRecord, VR_FARM_STATS_VALUES_FIELDS)

#define VR_VOTE_DRAW_LIST_FIELDS(F, R) F(U16, count, 2, 1)
struct VoteDrawListRecord {
    VR_VOTE_DRAW_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(VoteDrawListRecord, VR_VOTE_DRAW_LIST_FIELDS)
// One vote-draw record (42 bytes): five pairs {item id, count}, then a number.
#define VR_VOTE_DRAW_FIELDS(F, R) F(U32, pairs, 0, 10) F(U16, number, 40, 1)
struct VoteDrawRecord {
    VR_VOTE_DRAW_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(VoteDrawRecord, VR_VOTE_DRAW_FIELDS)

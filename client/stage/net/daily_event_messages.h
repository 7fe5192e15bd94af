// The guild-territory and daily-event messages as field lists (message_fields.h): the totem
// window (303), the region owners (305, their counted records read after the list), the final
// tower's countdown (362, 364), the daily-event update (343), help window (345) and statistics
// (346, 348, whose values by kind are read only when present).
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

#define VR_TOTEM_INFO_FIELDS(F, R)                                                                     \
    F(U32, serverId, 2, 1) F(U32, relation, 6, 1) F(Name, name, 10, 32) F(I32, a, 43, 1) F(I32, b, 47, 1) \
    F(I32, level, 51, 1) F(I32, c, 55, 1) F(U8, refreshOnly, 59, 1) F(U32, skills, 60, 5) F(U32, skillCount, 80, 1)
struct TotemInfoRecord {
    VR_TOTEM_INFO_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TotemInfoRecord, VR_TOTEM_INFO_FIELDS)

#define VR_OWNER_RECORDS_FIELDS(F, R) F(U16, count, 2, 1)
struct OwnerRecordsRecord {
    VR_OWNER_RECORDS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(OwnerRecordsRecord, VR_OWNER_RECORDS_FIELDS)
// One region owner (45 bytes): the region key, the owner value a, the value b and the name.
#define VR_OWNER_RECORD_FIELDS(F, R) F(U32, key, 0, 1) F(U32, a, 4, 1) F(U32, b, 8, 1) F(Name, name, 12, 33)
struct OwnerRecord {
    VR_OWNER_RECORD_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(OwnerRecord, VR_OWNER_RECORD_FIELDS)

// Messages 362 and 364: the tower's seconds (signed).
#define VR_FINAL_TOWER_FIELDS(F, R) F(I32, seconds, 2, 1)
struct FinalTowerRecord {
    VR_FINAL_TOWER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(FinalTowerRecord, VR_FINAL_TOWER_FIELDS)

#define VR_DAILY_EVENT_UPDATE_FIELDS(F, R) F(Bytes, entry, 2, 60) F(U32, value, 62, 1)
struct DailyEventUpdateRecord {
    VR_DAILY_EVENT_UPDATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(DailyEventUpdateRecord, VR_DAILY_EVENT_UPDATE_FIELDS)

#define VR_DAILY_EVENT_OPEN_FIELDS(F, R) F(U32, helpText, 2, 1)
struct DailyEventOpenRecord {
    VR_DAILY_EVENT_OPEN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(DailyEventOpenRecord, VR_DAILY_EVENT_OPEN_FIELDS)

#define VR_DAILY_EVENT_STATS_FIELDS(F, R) F(U32, kind, 2, 1)
struct DailyEventStatsRecord {
    VR_DAILY_EVENT_STATS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(DailyEventStatsRecord, VR_DAILY_EVENT_STATS_FIELDS)

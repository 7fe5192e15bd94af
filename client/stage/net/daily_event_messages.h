// The guild-territory and daily-event messages as field lists (message_fields.h): a totem in
// view (302), the totem window (303), a tower base (304), a totem gone (306), the region owners (305, their counted records read after the list), the final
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

// Message 302: a totem comes into view or changes (its plate's two bars at 81 to 96).
#define VR_TOTEM_UPDATE_FIELDS(F, R)                                                                         \
    F(U32, serverId, 2, 1) F(U32, stateFlags, 6, 1) F(U32, cellX, 10, 1) F(U32, cellY, 14, 1) F(U8, facing, 18, 1) \
    F(U32, objectId, 19, 1) F(U8, relation, 23, 1) F(I32, level, 25, 1) F(U16, npcId, 30, 1) F(Name, caption, 48, 33) \
    F(I32, hp, 81, 1) F(I32, maxHp, 85, 1) F(I32, barValue, 89, 1) F(I32, barRange, 93, 1)
struct TotemUpdateRecord {
    VR_TOTEM_UPDATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TotemUpdateRecord, VR_TOTEM_UPDATE_FIELDS)

#define VR_TOWER_BASE_FIELDS(F, R) F(U32, serverId, 2, 1) F(U32, state, 6, 1)
struct TowerBaseRecord {
    VR_TOWER_BASE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TowerBaseRecord, VR_TOWER_BASE_FIELDS)

#define VR_TOTEM_CLOSE_FIELDS(F, R) F(U32, serverId, 2, 1)
struct TotemCloseRecord {
    VR_TOTEM_CLOSE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(TotemCloseRecord, VR_TOTEM_CLOSE_FIELDS)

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

// The world-boss messages decoded by the stage: the announced bosses (409) and one boss added or
// removed (410). The ranking (411) goes whole to the world-boss record.
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/message_fields.h"

// One announcement: the boss, the time of day its appearance starts, how many minutes it stays
// and the server's flag byte (in a 32-bit slot).
#define VR_WORLD_BOSS_ANNOUNCEMENT_FIELDS(F, R)                                              \
    F(I32, bossId, 0, 1) F(I32, hour, 4, 1) F(I32, minute, 8, 1) F(I32, second, 12, 1) \
    F(I32, minutes, 16, 1) F(U8, variant, 20, 1)
struct WorldBossAnnouncement {
    VR_WORLD_BOSS_ANNOUNCEMENT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(WorldBossAnnouncement, VR_WORLD_BOSS_ANNOUNCEMENT_FIELDS)
inline constexpr size_t kWorldBossAnnouncementSize = 24;

// Message 409: the count, then that many announcements from offset 6.
#define VR_WORLD_BOSS_LIST_FIELDS(F, R) F(I32, count, 2, 1)
struct WorldBossListRecord {
    VR_WORLD_BOSS_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<WorldBossAnnouncement> bosses;
};
VR_MESSAGE_FIELDS(WorldBossListRecord, VR_WORLD_BOSS_LIST_FIELDS)
// Announcements that the count places past the message's end (or a count below 0) fail.
void DecodeWorldBossList(MsgReader& reader, WorldBossListRecord& out);

// Message 410: the kind; kinds 0 and 2 add the announcement at offset 6 (its 21 bytes up to the
// flag byte), kinds 1 and 3 remove the boss whose id is at offset 6; other kinds carry nothing.
#define VR_WORLD_BOSS_STATE_FIELDS(F, R) F(I32, kind, 2, 1)
struct WorldBossStateRecord {
    VR_WORLD_BOSS_STATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    WorldBossAnnouncement boss{};
};
VR_MESSAGE_FIELDS(WorldBossStateRecord, VR_WORLD_BOSS_STATE_FIELDS)
void DecodeWorldBossState(MsgReader& reader, WorldBossStateRecord& out);

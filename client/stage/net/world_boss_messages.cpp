// The decoders of the world-boss list (409) and of one boss's change (410).
#include "client/stage/net/world_boss_messages.h"

void DecodeWorldBossList(MsgReader& r, WorldBossListRecord& o) {
    DecodeCountedRecords(r, o, &WorldBossListRecord::bosses, kWorldBossAnnouncementSize, "bosses");
}

void DecodeWorldBossState(MsgReader& r, WorldBossStateRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    constexpr size_t kAt = MsgFields<WorldBossStateRecord>::kEnd;
    // The flag byte ends the announcement here: the three bytes of its slot need not follow.
    if (o.kind == 0 || o.kind == 2) DecodeFieldsAt(r, kAt, o.boss);
    else if (o.kind == 1 || o.kind == 3) o.boss.bossId = r.i32(kAt, "bossId");
}

// The region override of messages 20 and 21: a region of the region table (the world-boss
// descriptions, one per region id) replaces the map's own region name, music and light value
// while it is on.
#include <cstring>

#include "client/data/tables/npc_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_boss.h"
#include "client/stage/net/msg_reader.h"
#include "client/stage/stage_proc.h"
#include "client/world/objects/sprite_manager.h"

void CStageProc::SetRegionName(const char* text) { CopyMessageText(regionName, text ? text : ""); }

bool CStageProc::ApplyRegion(int32_t region, bool lightFromStage) {
    if (region == -1) {
        regionOverride = false;
        regionId = -1;
        SetRegionName("");
        regionMusic.clear();
        regionLight = -1;
        if (lightFromStage)
            if (const StageDefine* record = datas::GetStageData(int(currentMapId & 0xFFFF))) regionLight = record->light;
        // The hour's light comes back.
        SetDayHour(-1, false);
        return true;
    }
    WorldBossInfo info{};
    if (!WorldBoss::GetInfo(region, &info)) return false;
    regionOverride = true;
    regionId = region;
    // The region is named after the monster that holds it.
    const NpcDefine* npc = datas::GetNpcData(info.monster_id);
    SetRegionName(npc && npc->name ? npc->name : "");
    regionMusic.assign(info.bgm_file, strnlen(info.bgm_file, sizeof info.bgm_file));
    regionLight = info.field_brightness;
    // -1 is no darkening; other values are light levels (their low byte).
    lightLevel = regionLight < 0 ? 255 : (regionLight & 0xFF);
    if (spriteManager_) spriteManager_->ambientLevel = uint8_t(lightLevel);
    return true;
}

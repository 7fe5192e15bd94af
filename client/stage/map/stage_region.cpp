// The region override of messages 20 and 21: a region of the region table (the world-boss
// descriptions, one per region id) replaces the map's own region name, music and light value
// while it is on.
#include <cstring>
#include <string>
#include <utility>

#include "client/data/tables/npc_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_boss.h"
#include "client/stage/net/msg_reader.h"
#include "client/stage/map/map_area.h"
#include "client/world/objects/sprite_manager.h"

bool MapArea::ApplyRegion(int32_t region, bool lightFromStage) {
    if (region == -1) {
        regionOverride_ = false;
        regionId_ = -1;
        CopyMessageText(regionName_, "");
        regionMusic_.clear();
        regionLight_ = -1;
        if (lightFromStage)
            if (const StageDefine* record = datas::GetStageData(int(context_.CurrentMapId() & 0xFFFF)))
                regionLight_ = record->light;
        // The hour's light comes back.
        SetDayHour(-1, false);
        return true;
    }
    WorldBossInfo info{};
    if (!WorldBoss::GetInfo(region, &info)) return false;
    // The region is named after the monster that holds it.
    const NpcDefine* npc = datas::GetNpcData(info.monster_id);
    SetRegionOverride(region, npc && npc->name ? npc->name : "",
                      std::string(info.bgm_file, strnlen(info.bgm_file, sizeof info.bgm_file)), info.field_brightness);
    return true;
}

void MapArea::SetRegionOverride(int32_t region, const char* name, std::string music, int light) {
    regionOverride_ = true;
    regionId_ = region;
    CopyMessageText(regionName_, name ? name : "");
    regionMusic_ = std::move(music);
    regionLight_ = light;
    // -1 is no darkening; other values are light levels (their low byte).
    lightLevel_ = regionLight_ < 0 ? 255 : (regionLight_ & 0xFF);
    if (CSpriteManager* sprites = context_.Sprites()) sprites->ambientLevel = uint8_t(lightLevel_);
}

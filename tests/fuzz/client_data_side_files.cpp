// Fuzz target: bytes as the side files that the data loaders read through the engine's XML
// reader, over an in-memory file set: the same bytes serve as "setting\fuse.xml",
// "setting\chardef.xml", the reward activities and schedules, the world bosses, the pet inlay
// settings, the star cards and the activity board, each read by its loaders.
// fuzz-link: client_data
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/data/table/data_log.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/chardef.h"
#include "client/data/tables/fuse_file.h"
#include "client/data/tables/pet_inlay.h"
#include "client/data/tables/reward_condition.h"
#include "client/data/tables/star_card.h"
#include "client/data/tables/world_boss.h"
#include "engine/config/xml_parse.h"

namespace {
std::string g_input;

bool InMemory(const char* name, std::string& out) {
    const std::string file(name);
    for (const char* known : {kFuseFilePath, kCharDefFilePath, kRewardActivityFile, kRewardScheduleFile, kWorldBossFile, kPetInlayFile,
                              kStarCardFile, kActBoardFile})
        if (file == known) {
            out = g_input;
            return true;
        }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const bool quiet = [] {
        SetDataStdoutToStderr(true);
        XmlGetParser()->SetFileLoader(InMemory);
        return true;
    }();
    (void)quiet;
    g_input.assign(reinterpret_cast<const char*>(data), size);
    if (LoadFuseFile(kFuseFilePath)) {
        for (int id : {-1, 0, 1, 2, 9999, 10000}) {
            (void)datas::GetFuseValue(true, id);
            (void)datas::GetFuseValue(false, id);
            (void)datas::GetFuseEntry(true, id);
            (void)datas::GetFuseEntry(false, id);
        }
    }
    FreeFuseLists();
    LoadCharDefTables(kCharDefFilePath);
    for (int i : {-1, 0, 1, 63, 64, 2047, 2048}) {
        (void)datas::GetHairNumber(i & 1, 1, i);
        (void)datas::GetHairColor(i);
        (void)datas::GetSkinColor(i);
        (void)datas::GetRideRow(i);
        (void)datas::GetSlotLookNumber(i & 7, i);
        (void)datas::GetBubbleGroup(i);
        (void)datas::GetBubbleData(i);
    }
    (void)datas::FindRideIndex(7);
    FreeCharDefTables();
    // The reward loaders print their progress texts on stdout (sent to stderr above).
    (void)RewardCond::LoadAll();
    (void)RewardCond::LoadSchedules();
    for (int id : {0, 1, 2}) {
        (void)RewardCond::GetActivity(id);
        if (const RewardCondition* c = RewardCond::FindCondition(id, 1)) (void)RewardCond::ConditionValue(4, *c);
    }
    RewardCond::Release();
    (void)WorldBoss::Load();
    WorldBossInfo info;
    (void)WorldBoss::GetInfo(1, &info);
    WorldBoss::Release();
    LoadPetInlaySettings();
    ReleasePetInlaySettings();
    LoadStarCardInfo(kStarCardFile);
    LoadStarExchange(kStarCardFile);
    ReleaseStarCards();
    LoadActBoard(kActBoardFile);
    ReleaseActBoard();
    return 0;
}

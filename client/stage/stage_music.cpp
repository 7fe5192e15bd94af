// Area music (the region's, the stage's day and night tunes, the tunes of death and battle) and
// the NPC voices, through the sound layer's music and voice streams.
#include "client/stage/stage_music.h"

#include <strings.h>

#include <string>

#include "client/data/tables/npc_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/stage_proc.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/timing/engine_math.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "gfx/things/things_manager.h"
#include "platform/sound/dxsound.h"

// Chooses and starts the area's tune and plays NPC voices by file name. PlayAreaMusic takes the
// name it is given or picks one by a fixed order: death, battle, region, then the stage's record.
// The name kept in areaMusicName stops the same tune from being started again until StopAreaMusic
// clears it. The voice functions all end in PlayVoiceName, and PlayNpcVoice needs
// LastTalkNpcServerId to name an NPC that is still present.
uint32_t LastTalkNpcServerId = 0;
bool BattleMusicOn = false;

namespace {

constexpr int kDeadActionState = 7;
constexpr uint32_t kDeadStateFlag = 0x8000000u;
constexpr int kMusicVolume = 100, kVoiceVolume = 100;
constexpr const char* kDeadMusic = "music\\24.ogg";
constexpr const char* kOwnSideMusic = "music\\26.ogg";
constexpr const char* kOtherSideMusic = "music\\27.ogg";

// The hours of the night tune.
bool IsNightHour(int hour) { return hour <= 6 || hour >= 19; }

}  // namespace

bool PlayVoiceName(const std::string& name) {
    std::string full;
    int kind = 0;
    // Names that are not safe relative paths play nothing.
    if (!SoundMakeFileName(name.c_str(), &full, &kind)) return false;
    // The name goes on as it was given; the full path serves only the check above, while kind is
    // passed along.
    return SoundPlayVoice(name.c_str(), kVoiceVolume, kind);
}

void CStageProc::PlayAreaMusic(int fadeA, int fadeB, const char* name) {
    CSprite* own = OwnCharacter();
    if (!own) return;
    // A null name asks for the choice below; an empty one ends at the later check and changes
    // nothing.
    std::string chosen = name ? name : "";
    if (!name) {
        const auto* net = dynamic_cast<CNetObject*>(own);
        // The mask drops the top bit, so side is never negative. The dead flag lies inside the
        // mask, but the dead branch comes first, so a side compared for battle never carries it.
        const int32_t side = net ? int32_t(net->status & 0x7FFFFFFFu) : 0;
        if (character_.Own().actionState == kDeadActionState || (net && (net->status & kDeadStateFlag))) {
            chosen = kDeadMusic;
        } else if (BattleMusicOn) {
            chosen = side == battleSide ? kOwnSideMusic : kOtherSideMusic;
        } else if (map_.HasRegionOverride() && *map_.GetRegionMusicName()) {
            chosen = map_.GetRegionMusicName();
        } else if (const StageDefine* record = datas::GetStageData(int(currentMapId & 0xFFFF))) {
            const char* night = record->music2;
            // Night runs from 19 through 6, so hour 6 still takes music2 and hour 7 takes music1.
            // Without a night tune the day tune plays at night too.
            chosen = IsNightHour(map_.DayHour()) && night && *night ? night : (record->music1 ? record->music1 : "");
        }
    }
    // An empty choice leaves the present tune playing; it does not stop it.
    if (chosen.empty() || strcasecmp(chosen.c_str(), areaMusicName.c_str()) == 0) return;
    std::string full;
    int kind = kSoundFileOgg;
    if (!SoundMakeFileName(chosen.c_str(), &full, &kind)) return;
    // Stored only after the name check, so a refused name does not replace the one remembered.
    areaMusicName = chosen;
    // The two fade values arrive as a single flag: 0 and 0 give false, 0 and 500 give true.
    SoundPlayMusic(chosen.c_str(), kMusicVolume, true, fadeA != 0 || fadeB != 0, kind);
    DebugPrint("stage music %s\n", chosen.c_str());
}

void CStageProc::StopAreaMusic() {
    // With the name forgotten, the next PlayAreaMusic can start the same tune again.
    areaMusicName.clear();
    SoundStopMusic(false);
}

std::string NpcVoiceFileName(int npcId, int index) {
    char name[64];
    // NPC 123 with index 4 gives "voice\npc0012304.ogg".
    FormatChecked(name, sizeof name, "voice\\npc%05d%02d.ogg", npcId, index);
    return name;
}

bool PlayNpcVoiceFile(int npcId, int index) {
    if (npcId <= 0 || index < 0) return false;
    return PlayVoiceName(NpcVoiceFileName(npcId, index));
}

bool PlayNpcVoice(int kind) {
    if (kind < 0 || kind > 5 || !CurrentStageProc || !CurrentStageProc->spriteManager_) return false;
    CSpriteManager& sprites = *CurrentStageProc->spriteManager_;
    auto* npc = dynamic_cast<CNetObject*>(sprites.GetObject(sprites.FindHandleByServerId(LastTalkNpcServerId)));
    // The remembered id may find nothing or an object of another class, so both are ruled out
    // before the table is read.
    if (!npc || !npc->thing || npc->thing->classCode != kNpcPointClass || npc->tableId <= 0) return false;
    const NpcDefine* record = datas::GetNpcData(npc->tableId);
    if (!record || !record->voice[kind] || !*record->voice[kind]) return false;
    return PlayVoiceName(std::string("voice\\") + record->voice[kind] + ".ogg");
}

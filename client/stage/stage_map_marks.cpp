// What the stage proc gives the mini map and the large map to mark: message 314's flag-point
// stage and its two points (the small-windows area keeps them), the player looked for by name
// (the highlighted player) and the NPC the world map tracks.
#include <cstring>

#include "client/stage/stage_proc.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"

namespace {

constexpr uint32_t kNpcClass = 0x80000202u;

}  // namespace

int CStageProc::WorldLink::FlagPointStage() { return proc_.smallWindows_.FlagPointStage(); }

bool CStageProc::WorldLink::FlagPoint(int index, int* x, int* y) { return proc_.smallWindows_.FlagPoint(index, x, y); }

const char* CStageProc::WorldLink::HighlightedPlayerName() { return proc_.watchedPlayerName.c_str(); }

uint32_t CStageProc::TrackedNpcServerId() const {
    if (trackedNpcName.empty() || !spriteManager_) return 0;
    for (const auto& [serverId, handle] : spriteManager_->ServerIds()) {
        const auto* npc = dynamic_cast<const CNetObject*>(spriteManager_->GetObject(handle));
        if (npc && npc->CSprite::IsKindOf(kNpcClass) &&
            std::strncmp(npc->name, trackedNpcName.c_str(), sizeof npc->name) == 0)
            return serverId;
    }
    return 0;
}

uint32_t CStageProc::WorldLink::TrackedServerId() { return proc_.TrackedNpcServerId(); }

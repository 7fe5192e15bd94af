// What the stage proc gives the mini map and the large map to mark: message 314's flag-point
// stage and its two points, the player looked for by name (the highlighted player) and the
// NPC the world map tracks.
#include <cstring>

#include "client/stage/net/map_mark_messages.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/msg_reader.h"
#include "client/stage/stage_proc.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"

namespace {

constexpr uint32_t kNpcClass = 0x80000202u;

}  // namespace

void CStageProc::OnStageCounters(StageMessage message) {
    DecodeThenApply<StageCountersRecord>(message, DecodeStageCounters, [this](const StageCountersRecord& m) {
        SetStageValue(m.stageValue);
        SetMarkerA(m.ax, m.ay);
        SetMarkerB(m.bx, m.by);
    });
}

int CStageProc::WorldLink::FlagPointStage() { return proc_.stageValue; }

bool CStageProc::WorldLink::FlagPoint(int index, int* x, int* y) {
    if (index < 0 || index > 1 || !x || !y) return false;
    const std::array<int, 2>& point = index == 0 ? proc_.markerA : proc_.markerB;
    *x = point[0];
    *y = point[1];
    return true;
}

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

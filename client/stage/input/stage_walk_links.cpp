// The world's walking and small requests answered by the stage proc.
#include "client/data/strings/string_tables.h"
#include "client/stage/net/world_requests.h"
#include "client/stage/stage_proc.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"

namespace {
// System texts go to the chat as system lines.
}  // namespace

void CStageProc::WorldLink::WalkTo(uint32_t handle, int fromX, int fromY, int toX, int toY, int walkFlag) {
    CSprite* object = proc_.spriteManager_ ? proc_.spriteManager_->GetObject(handle) : nullptr;
    proc_.WalkTo(object, fromX, fromY, toX, toY, walkFlag != 0);
}

bool CStageProc::WorldLink::TraceWalkableLine(int column0, int row0, int column1, int row1, int* cellX, int* cellY) {
    return proc_.TraceWalkableLine(column0, row0, column1, row1, cellX, cellY);
}

void CStageProc::WorldLink::SendCommand7(int direction) { ::SendCommand7(direction); }
void CStageProc::WorldLink::SendCommand12(int direction) { ::SendCommand12(direction); }
void CStageProc::WorldLink::SendCommand13(int32_t otherServerId, int32_t ownServerId, int kind) {
    ::SendCommand13(uint32_t(otherServerId), uint32_t(ownServerId), kind);
}
// The request carries map pixels: the centre of the cell the character works at.
void CStageProc::WorldLink::SendCommand45(int cellX, int cellY) {
    const int64_t cs = proc_.stage ? proc_.stage->CellSize() : 32;
    ::SendCommand45(uint32_t(int64_t{cellX} * cs + cs / 2), uint32_t(int64_t{cellY} * cs + cs / 2));
}
void CStageProc::WorldLink::SendPetCommand(int command) { ::SendPetCommandRequest(command); }

uint32_t CStageProc::WorldLink::MouseOverObject() {
    // A hover target that left since the click update is no target.
    return proc_.spriteManager_ && proc_.spriteManager_->GetObject(proc_.hoverTarget) ? proc_.hoverTarget : 0;
}

int CStageProc::WorldLink::CollectMagicTargets(uint32_t handle, int magicId, int x, int y, std::span<uint32_t> out) {
    CSprite* caster = proc_.spriteManager_ ? proc_.spriteManager_->GetObject(handle) : nullptr;
    return proc_.picking_.CollectMagicTargets(caster, magicId, x, y, out);
}

CCharObject* CStageProc::AreaLinks::OwnChar() {
    CSprite* own = proc_.OwnCharacter();
    return own ? own->AsCharObject() : nullptr;
}

void CStageProc::WorldLink::ShowSystemTextById(int textId) {
    CStageProc::AddSystemMessage(GetMsgString(textId), kSystemLineKind);
}

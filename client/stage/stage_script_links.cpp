// What the world's script natives ask of the stage proc through its world link.
#include "client/stage/stage_proc.h"

#include "client/stage/net/chat_requests.h"
#include "client/world/objects/sprite_manager.h"

// A missing sprite manager or an unknown handle gives 0.
uint32_t CStageProc::WorldLink::CloneCharacter(uint32_t handle) {
    CSprite* character = proc_.spriteManager_ ? proc_.spriteManager_->GetObject(handle) : nullptr;
    return character ? proc_.objects_.CloneCharacter(character) : 0;
}

// Points at the proc's own queue, not a copy.
std::deque<uint32_t>* CStageProc::WorldLink::TargetQueue() { return &proc_.objects_.Attackers(); }
uint32_t CStageProc::WorldLink::PopLiveTarget() { return proc_.objects_.PopLiveTarget(); }
int CStageProc::WorldLink::CheckSafeVerify(int code) { return proc_.CheckSafeVerify(code); }

// The leading :: is needed: without it the name finds this member, which would call itself without
// end.
void CStageProc::WorldLink::SendChat(const char* text) { ::SendChat(text); }

// The party requests and the invitation's window as the world's natives and the cursor actions
// reach them through the stage proc's world link.
#include "client/stage/party/party_requests.h"
#include "client/stage/stage_proc.h"

void CStageProc::WorldLink::SendGroupInvite(const char* name, int value) { ::SendGroupInvite(name, value); }

void CStageProc::WorldLink::SendGroupCommand(int command, int32_t value) { ::SendGroupCommand(command, uint32_t(value)); }

uint32_t CStageProc::WorldLink::GetObjectAttachedWnd(int slot, uint32_t handle) {
    return proc_.GetObjectAttachedWnd(slot, handle);
}

void CStageProc::WorldLink::DetachObjectWnd(int slot, uint32_t handle) { proc_.DetachObjectWnd(slot, handle); }

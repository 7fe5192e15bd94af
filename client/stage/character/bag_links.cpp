// The stage proc's bag members and the world link's item senders over the own items.
#include "client/app/settings/login_state.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/character/bag_rules.h"
#include "client/stage/net/item_requests.h"
#include "client/stage/stage_proc.h"
#include "engine/core/clock.h"

namespace {
constexpr int kUnusableSlotText = 4255;
}  // namespace

bool CStageProc::IsBagRented() const { return bag_rules::IsRentedBagActive(ownItems, ClockWallSeconds()); }
int32_t CStageProc::GetBagCapacity() const { return bag_rules::BagCapacity(ownItems); }
int32_t CStageProc::GetBagSize() const { return bag_rules::BagSize(ownItems); }

bool CStageProc::CheckBagSlotUsable(int slot) {
    if (bag_rules::IsBagSlotUsable(ownItems, slot, ClockWallSeconds())) return true;
    AddSystemMessage(GetMsgString(kUnusableSlotText), kSystemLineKind);
    return false;
}

void CStageProc::WorldLink::SendItemCommand(int slot, int32_t itemId) { ::SendItemCommand(proc_, slot, uint32_t(itemId)); }
void CStageProc::WorldLink::SendBankTransfer(int slot, int32_t a, int32_t b) {
    ::SendBankTransfer(uint32_t(slot), uint32_t(a), uint32_t(b));
}
void CStageProc::WorldLink::SendUseItem(int slot, uint32_t target) { ::SendUseItem(proc_, slot, target); }

// The setup file is named after the server logged in to and the own character's name.
void CStageProc::AreaLinks::ReloadStallList() {
    proc_.social_->LoadStallList(GetLoginState().serverId, proc_.character_.Own().name);
}

// The common checks of the request senders.
#include "client/stage/net/request_guards.h"

#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"
#include "client/world/objects/sprite_manager.h"

namespace {
ItemLockBusyCheck g_itemLockBusy = nullptr;
constexpr int kMoneyLimitText = 343;
}  // namespace

bool HasOwnCharacter(const CStageProc& proc) {
    const CSpriteManager* sprites = proc.spriteManager_;
    // A set mainPlayer is not enough: the manager must still find its object.
    return sprites && sprites->mainPlayer && sprites->GetObject(sprites->mainPlayer);
}

void SetItemLockBusyCheck(ItemLockBusyCheck check) { g_itemLockBusy = check; }
// With no check registered the null test ends the expression before the call.
bool ItemLockBusy() { return g_itemLockBusy && g_itemLockBusy(); }

BagArrangeFlags& GetBagArrangeFlags() {
    // One instance serves all callers, so a flag set through the reference shows in
    // BagArrangeIdle.
    static BagArrangeFlags flags;
    return flags;
}
bool BagArrangeIdle() { return !GetBagArrangeFlags().arranging && !GetBagArrangeFlags().waitingForServer; }

// Comparing with the room left avoids a wrap: at UINT64_MAX - 5, adding 10 stores UINT64_MAX.
void MoneyTotal::Add(uint64_t amount) { value_ = amount > UINT64_MAX - value_ ? UINT64_MAX : value_ + amount; }

bool CheckMoneyTotal(uint64_t total) {
    if (total <= kMoneyLimit) return true;
    CStageProc::AddSystemMessage(GetMsgString(kMoneyLimitText), kSystemLineKind);
    return false;
}

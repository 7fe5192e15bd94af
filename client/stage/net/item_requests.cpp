// The item and bag requests (see the header).
#include "client/stage/net/item_requests.h"

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/character/bag_rules.h"
#include "client/stage/net/request_guards.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/world/items/item.h"

namespace {
constexpr int kLockedForUseText = 4310;
constexpr int kUseAction = 9;
// Bits 0 to 8 and bit 15 of an item's define flag; one of them set is enough to hold the use back
// during a bag arrangement.
constexpr uint32_t kArrangedUseFlags = 0x81FF;
constexpr int kLargestSmallSlot = 255;
}  // namespace

void SendItemSlotCommand(uint32_t first, uint32_t second) {
    if (!BagArrangeIdle()) return;
    SendFixedRequest(kItemSlotCommandLayout, {first, second});
}

void SendItemCommand(CStageProc& proc, int slot, uint32_t value) {
    // The trade check needs the own character. Without one it is skipped and the command can still
    // go out, as it can for an empty slot.
    if (HasOwnCharacter(proc))
        if (const CItem* item = proc.ownItems.GetAt(slot); item && proc.progression().TradeOfferContainsSerial(item->header.serial))
            return;
    if (!BagArrangeIdle()) return;
    SendFixedRequest(kItemCommandLayout, {uint32_t(slot), value});
}

bool SendUseItem(CStageProc& proc, int slot, uint32_t target) {
    if (!HasOwnCharacter(proc)) return false;
    const CItem* item = proc.ownItems.GetAt(slot);
    if (!item) return false;
    // Comes before the arrangement check, so a locked item shows its text even while the bag is
    // busy; the other refusals here are silent.
    if (bag_rules::IsItemLockedForAction(item->define, item->header.flags, kUseAction)) {
        CStageProc::AddSystemMessage(GetMsgString(kLockedForUseText), kSystemLineKind);
        return false;
    }
    // An item without a define skips this test and goes on to be sent.
    if (item->define && (item->define->flag & kArrangedUseFlags) && !BagArrangeIdle()) return false;
    // Slot 255 still takes the small layout below, 256 this one. Both carry the same three values
    // in the same order.
    if (slot > kLargestSmallSlot) return SendFixedRequest(kUseItemLargeLayout, {uint32_t(slot), target, item->header.serial});
    return SendFixedRequest(kUseItemLayout, {uint32_t(slot), target, item->header.serial});
}

void SendBankTransfer(uint32_t first, uint32_t second, uint32_t third) {
    SendFixedRequest(kBankTransferLayout, {first, second, third});
}
void SendCommand57(uint32_t first, uint32_t second, uint32_t third) {
    SendFixedRequest(kCommand57Layout, {first, second, third});
}
void SendCommand316(uint32_t value) { SendFixedRequest(kCommand316Layout, {value}); }
void SendUseItem2ItemConfirm(uint32_t value) { SendFixedRequest(kUseItem2ItemConfirmLayout, {value}); }

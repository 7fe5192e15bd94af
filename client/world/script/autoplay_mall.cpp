// The auto-play natives of the item mall: buying within the robot's point limit and taking the
// bought items from the mall bag.
#include "client/world/script/autoplay_shared.h"

#include <cstdio>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/world/links/world_links.h"
#include "client/world/script/world_natives.h"
#include "engine/core/byte_reader.h"

namespace autoplay {

// ---- The item mall ----

// Free bag slots as native 382 counts them: 20..59, 20..69 with the rented bag, and slots from
// 70 for the extra capacity (never past the bag's last slot).
int FreeBagSlots(const CPlayerObject* own) {
    StageLink* stage = GetStageLink();
    const int last = stage && stage->IsBagRented() ? 69 : 59;
    int n = 0;
    for (int slot = kCarryFirst; slot <= last; ++slot) n += own->GetItem(slot) ? 0 : 1;
    const int64_t extra = stage ? stage->BagCapacity() : 0;
    // The end of the range is summed in 64 bits, so a large capacity cannot overflow before the
    // kBagLast test stops the loop. A capacity of 10 adds slots 70 to 79.
    for (int64_t slot = kBagFirst; slot < kBagFirst + extra && slot <= kBagLast; ++slot) n += own->GetItem(static_cast<int>(slot)) ? 0 : 1;
    return n;
}
int64_t WeightRoom() {
    StageLink* stage = GetStageLink();
    // The result is negative when more is carried than the limit allows; both callers then refuse
    // even an item of weight 0.
    return stage ? int64_t{stage->CarryLimit()} - stage->CarriedWeight() : 0;
}

constexpr int kMallGiftItem = 4496;
constexpr uint32_t kItemStackable = 0x10000000, kMallWithGift = 0x20;

// The mall-bag entry that holds the item (-1: none).
int MallBagEntryOf(StageLink* stage, int32_t itemId) {
    for (int e = 0; e < kMallBagEntries; ++e) {
        StageMallBagEntry entry;
        // An entry with a key of 0 or less counts as empty, and the lowest matching index wins.
        if (stage->GetMallBagEntry(e, &entry) && entry.key > 0 && entry.itemId == itemId) return e;
    }
    return -1;
}

// Buys one mall entry within the robot's point limit. The mall table is not loaded by the
// game's data loader, so in the game its getter answers null and nothing is bought.
int32_t NativeAutoMallBuy(int32_t mallId, int32_t multiple) {
    AutoPlayState& s = A();
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (!own || !stage || stage->CheckSafeVerify(5) != 1) return 0;
    const MallDefine* mall = datas::GetMallData(mallId);
    const ItemDefine* item = mall ? datas::GetItemData(mall->item) : nullptr;
    if (!item) return 0;
    // A special price other than 0 replaces the normal price in the limit test, the balance test
    // and the stored mallPrice.
    const int64_t price = mall->special_price != 0 ? mall->special_price : mall->price;
    // Reaching the limit exactly is allowed: with 80 points counted and a limit of 100, a price of
    // 20 passes and 21 does not.
    if (int64_t{SettingInt("AM_INT_CURRENTPOINT")} + price > SettingInt("AM_INT_MALL_UPPERLIMIT")) return 0;
    // An item still waiting in the mall bag gives the same answer as a purchase but sends no
    // request, and the marker and key snapshot of an earlier purchase stay in force for
    // NativeAutoMallTake.
    if (MallBagEntryOf(stage, mall->item) >= 0) return mall->item;
    s.mallMarker = false;
    const int64_t number = mall->number;
    if (WeightRoom() < int64_t{item->weight} * number) return 0;
    const int64_t carried = own->CountBagItem(mall->item);
    // The stock after buying may not exceed multiple times number. With number 10 and multiple 3,
    // carrying 20 still buys (30 in all) and carrying 21 does not. With none carried the test is
    // skipped.
    if (carried > 0 && int64_t{multiple} * number < number + carried) return 0;
    const ItemDefine* gift = datas::GetItemData(kMallGiftItem);
    // The gift needs a slot of its own when it does not stack, or when the carried count is a
    // multiple of 200, 0 included: 200 carried asks for a slot, 250 does not.
    const int64_t withGift = (mall->flag & kMallWithGift) && gift &&
                                     (!(gift->flag & kItemStackable) || own->CountBagItem(kMallGiftItem) % 200 == 0)
                                 ? 1
                                 : 0;
    if (FreeBagSlots(own) < ((item->flag & kItemStackable) ? 1 : number) + withGift) return 0;
    if (stage->GetMallPointBalance() < price) return 0;
    uint8_t body[9];
    ByteWriter w(body, sizeof body);
    w.put32(0, static_cast<uint32_t>(mallId));
    w.put8(4, 1);
    w.put32(5, 1);
    SendWorldRequest(299, body);
    s.mallPrice = Clamp32(price);
    // Keeps the key of each mall-bag place so that NativeAutoMallTake can tell a new entry from an
    // old one. Empty places are stored as 0, which differs from the positive key of any entry that
    // fills them later.
    for (int e = 0; e < kMallBagEntries; ++e) {
        StageMallBagEntry entry;
        const bool held = stage->GetMallBagEntry(e, &entry);
        s.mallKeys[static_cast<size_t>(e)] = held ? entry.key : 0;
        s.mallItems[static_cast<size_t>(e)] = held ? entry.itemId : 0;
    }
    s.mallMarker = true;
    stage->SendNetCommand(20, 0);
    return mall->item;
}

int32_t NativeAutoMallTake(int32_t itemId) {
    AutoPlayState& s = A();
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (itemId == 0 || !own || !stage) return 0;
    for (int e = 0; e < kMallBagEntries; ++e) {
        StageMallBagEntry entry;
        if (!stage->GetMallBagEntry(e, &entry) || entry.key <= 0 || entry.itemId != itemId) continue;
        const ItemDefine* item = datas::GetItemData(itemId);
        if (!item) continue;
        // A key that differs from the snapshot marks an entry that arrived after the purchase.
        // Only such an entry is logged and adds mallPrice to the counted points; an older one is
        // just taken.
        if (s.mallMarker && entry.key != s.mallKeys[static_cast<size_t>(e)]) {
            char line[256];
            std::snprintf(line, sizeof line, "%s%s%sx%d", GetMsgString(2164), item->prefix ? item->prefix : "", item->name ? item->name : "",
                          static_cast<int>(entry.count));
            stage->AddAutoHistoryLog(line);
            stage->UpdateAutoMallWnd(line);
            if (RobotStore* p = GetRobotStore())
                p->RobotSetInt(SettingId("AM_INT_CURRENTPOINT"), Clamp32(int64_t{SettingInt("AM_INT_CURRENTPOINT")} + s.mallPrice));
        }
        const bool stackable = (item->flag & 0x10000000) != 0;
        // Room is tested again with the entry's real count. If it does not fit, the search goes on
        // to the next entry of the same item; one call takes at most one entry.
        if (WeightRoom() >= int64_t{entry.count} * item->weight && FreeBagSlots(own) >= (stackable ? 1 : entry.count)) {
            stage->TakeMallBagItem(e, -1);
            return 1;
        }
    }
    return 0;
}

}  // namespace autoplay

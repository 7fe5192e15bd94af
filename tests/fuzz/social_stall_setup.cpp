// Fuzz target: random stall setup files read for a bag of a few items: every entry that loads
// names a bag item (sell) or a held item whose record allows buying (buy), with counts and prices
// in their ranges; the setup written back reads again to the same lists.
// fuzz-link: client_social
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/social/stall/stall_list.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"

namespace {

// Item ids 1..6: stackable types 28 and 27, a type-28 record kept off the buy list, one that
// does not stack, a stackable type 26 and a stackable type 0.
struct FuzzItem {
    int id;
    uint32_t type, flag;
};
constexpr FuzzItem kFuzzItems[] = {{1, 28, 0x10000000u}, {2, 27, 0x10000000u}, {3, 28, 0x30000000u},
                                   {4, 5, 0},            {5, 26, 0x10000000u}, {6, 0, 0x10000000u}};

CItems& FuzzBag() {
    static CItems* bag = [] {
        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        for (const FuzzItem& f : kFuzzItems) {
            auto* d = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
            d->type = f.type;
            d->flag = f.flag;
            kItemTable.store->Place(f.id, d);
        }
        auto* items = new CItems();
        items->Reset(743);
        // Serials 1..6 in slots 20, 21, ...; 7 worn (slot 3); one with both halves above 2^31.
        int slot = 20;
        for (const FuzzItem& f : kFuzzItems) {
            if (!items->SetItemId(slot, f.id)) std::abort();
            items->GetAt(slot)->header.serial = uint64_t(f.id);
            items->GetAt(slot)->header.count = f.id * 7;
            ++slot;
        }
        if (!items->SetItemId(169, 4) || !items->SetItemId(3, 1)) std::abort();
        items->GetAt(169)->header.serial = 0xFFFFFFF080000001u;
        items->GetAt(169)->header.count = 2;
        items->GetAt(3)->header.serial = 7;
        return items;
    }();
    return *bag;
}

void Check(const CStallList& list, const CItems& bag) {
    for (const StallEntry& e : list.sell) {
        const CItem* item = bag.FindBySerial(20, 169, uint64_t(e.idHigh) << 32 | e.idLow);
        if (!item || e.count < 0 || e.count > item->header.count) std::abort();
        if (e.price < 1 || e.price > CStallList::kMaxPrice) std::abort();
    }
    for (const StallEntry& e : list.buy) {
        const ItemDefine* d = datas::GetItemData(int32_t(e.idLow));
        if (!d || (d->flag & 0x20000000u) || !bag.FindById(20, 169, int32_t(e.idLow))) std::abort();
        if (e.idHigh != (int32_t(e.idLow) < 0 ? 0xFFFFFFFFu : 0u)) std::abort();
        if (e.count < 1 || e.count > GetItemTypeStackLimit(int(d->type))) std::abort();
        if (e.price < 1 || e.price > CStallList::kMaxPrice) std::abort();
    }
    if (list.message.size() > CStallList::kMaxMessage) std::abort();
}

bool SameRows(const std::vector<StallEntry>& a, const std::vector<StallEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].idLow != b[i].idLow || a[i].idHigh != b[i].idHigh || a[i].count != b[i].count ||
            a[i].price != b[i].price)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    CItems& bag = FuzzBag();
    CStallList first;
    if (!first.LoadText(std::string_view(reinterpret_cast<const char*>(data), size), bag)) return 0;
    Check(first, bag);
    CStallList again;
    if (!again.LoadText(first.Compose(), bag)) std::abort();
    Check(again, bag);
    // With a [SALE] block written, every sell entry comes back, in order.
    if (!SameRows(first.sell, again.sell) || !SameRows(first.buy, again.buy)) std::abort();
    return 0;
}

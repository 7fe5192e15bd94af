// An item list message's worth of records (a 250-slot container filled from 250 server records
// of mixed types, each decoded field by field) beside a memcpy of the same bytes; and the bonus
// totals of every record beside a plain sum over the record words.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_paired.h"
#include "client/data/tables/item_tables.h"
#include "client/world/items/items.h"

namespace {

// Times decoding raw item records into a container and totalling the bonuses of the items it
// holds, each paired with plain work on comparable data. One scene, built on first use and shared
// by both benchmarks, fills the item and jewel effect tables, then makes the records from
// pseudo-random bytes with a few fields overwritten. The table rows go in first because the
// records refer to them by id.
constexpr int kRecords = 250;
constexpr size_t kRecordBytes = 242;

struct ItemScene {
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint8_t> flat;
    CItems items;
    ItemScene() {
        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        kJeweleffectTable.store->Allocate(static_cast<size_t>(kJeweleffectTable.max));
        // Row ids are 100 plus the type: type 43 sits at 143 with 1043 in its four stats. The
        // record loop below relies on the same sum.
        const int types[] = {9, 2, 23, 43, 57, 46, 71, 25, 24, 27};
        for (int t : types) {
            auto* d = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
            d->type = static_cast<uint32_t>(t);
            d->attack = d->attack_range = d->defend = d->magic_attack = 1000 + t;
            kItemTable.store->Place(100 + t, d);
        }
        auto* jewel = static_cast<JeweleffectDefine*>(kJeweleffectTable.store->NewRecord());
        jewel->weaponeff = 8;
        jewel->weaponeff2 = 43;
        jewel->equipmenteff[0] = 10;
        kJeweleffectTable.store->Place(1, jewel);
        auto* gem = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        gem->type = 30;
        gem->param1 = 1;
        gem->attack = 50;
        kItemTable.store->Place(500, gem);
        uint32_t seed = 11;
        for (int n = 0; n < kRecords; ++n) {
            std::vector<uint8_t> r(kRecordBytes);
            // The fixed seed carries on from record to record, so the bytes repeat from run to
            // run. The field writes below must follow this fill, or it would overwrite them.
            for (auto& b : r) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
            // Record 13 takes types[3], 43, hence id 143; each row serves 25 records.
            const int id = 100 + types[n % std::size(types)];
            std::memcpy(&r[8], &id, 4);
            const uint16_t slot = static_cast<uint16_t>(n);
            std::memcpy(&r[37], &slot, 2);
            r[50] = 1;
            for (int g = 0; g < 5; ++g) {
                const int32_t gemId = 500;
                // Five 4-byte ids fill bytes 61 to 80.
                std::memcpy(&r[61 + 4 * g], &gemId, 4);
            }
            r[81] = 5;
            records.push_back(r);
            // The same 250 x 242 = 60,500 bytes back to back, so the memcpy moves exactly what the
            // decoder is given.
            flat.insert(flat.end(), r.begin(), r.end());
        }
        items.Reset(kRecords);
    }
};

ItemScene& Scene() {
    static ItemScene scene;
    return scene;
}

void BM_ItemListBesideMemcpy(benchmark::State& state) {
    ItemScene& s = Scene();
    std::vector<uint8_t> copy(s.flat.size());
    Paired(
        state,
        [&] {
            for (const auto& r : s.records) benchmark::DoNotOptimize(s.items.SetFromRecord(r));
        },
        [&] {
            std::memcpy(copy.data(), s.flat.data(), s.flat.size());
            benchmark::DoNotOptimize(copy.data());
        },
        "decode", "memcpy");
}
BENCHMARK(BM_ItemListBesideMemcpy)->UseManualTime();

void BM_TotalAttrSumBesideWordSum(benchmark::State& state) {
    ItemScene& s = Scene();
    // Filled here too, so this benchmark can run alone: the loops below dereference GetAt(n)
    // without a null check.
    for (const auto& r : s.records) s.items.SetFromRecord(r);
    Paired(
        state,
        [&] {
            int64_t sum = 0;
            for (int n = 0; n < kRecords; ++n) sum += s.items.GetAt(n)->GetTotalAttrSum();
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            int64_t sum = 0;
            for (int n = 0; n < kRecords; ++n) {
                const CItem* item = s.items.GetAt(n);
                // Reads the shared table row, not the item's own record.
                for (int w = 0; w < kItemStatWords; ++w) sum += ItemStatWord(*item->define, w);
            }
            benchmark::DoNotOptimize(sum);
        },
        "totals", "word_sum");
}
BENCHMARK(BM_TotalAttrSumBesideWordSum)->UseManualTime();

}  // namespace

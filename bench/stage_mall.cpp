// The mall page's order over a full mall: the ids of 40,000 records of one page kind sorted by
// their sort values (100 distinct values, so most are equal), as every page change and every
// 180-second refresh computes it, beside std::stable_sort of the same (value, id) keys in the
// same run (the aim: under 20 ms a page and at most 2 times the sort).
// bench-link: client_stage
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_stage_proc.h"
#include "bench/bench_thread_clock.h"
#include "client/data/tables/shop_tables.h"
#include "client/stage/mall/mall_area.h"

namespace {

void BM_MallPageOrder(benchmark::State& state) {
    CWndManagerEx wnd;
    CSpriteManager sprites;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc = MakeBenchStageProc(wnd, sprites, manager);
    std::mt19937 random(40000);
    std::vector<std::pair<uint32_t, int>> keys;
    for (int id = 1; id <= kMallHighestId; ++id) {
        MallDefine* m = PlaceServerMallRecord(id);
        m->type = 13;
        m->sort = int32_t(random() % 100);
        keys.emplace_back(uint32_t(m->sort), id);
    }
    size_t sink = 0;
    Paired<ThreadCpuClock>(
        state, [&] { sink += proc->Mall().PageMallIds(13).size(); },
        [&] {
            std::vector<std::pair<uint32_t, int>> copy = keys;
            std::stable_sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            sink += copy.size();
        },
        "page", "stable_sort");
    benchmark::DoNotOptimize(sink);
    proc.reset();
    FreeMallTable();
}
BENCHMARK(BM_MallPageOrder)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The route search between random stages of a 500-stage graph with 3,000 links, beside a
// textbook breadth-first search over an adjacency list (std::queue) of the same graph that also
// answers the first hop. Counters: both sides' mean time per search in microseconds and the ratio.
// bench-link: client_world
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "bench/bench_paired.h"
#include "client/world/route/route_map.h"

namespace {

struct RouteBenchGraph {
    std::unique_ptr<CRouteMap> map = std::make_unique<CRouteMap>();
    std::vector<std::vector<int>> next;  // adjacency by stage id 1..500
    std::vector<std::pair<int, int>> asks;
};

RouteBenchGraph& Graph() {
    static RouteBenchGraph g = [] {
        RouteBenchGraph made;
        std::mt19937 random(500);
        std::uniform_int_distribution<int> stage(1, 500);
        made.next.resize(501);
        // Every stage appears, in a shuffled order, then random links up to 3,000.
        std::vector<int> order(500);
        for (int i = 0; i < 500; ++i) order[size_t(i)] = i + 1;
        std::shuffle(order.begin(), order.end(), random);
        std::vector<std::pair<int, int>> links;
        for (int i = 0; i < 500; ++i) links.push_back({order[size_t(i)], order[size_t((i + 1) % 500)]});
        while (links.size() < 3000) links.push_back({stage(random), stage(random)});
        for (const auto& [a, b] : links) {
            made.map->AddLink(a, b, b, a);
            made.next[size_t(a)].push_back(b);
        }
        for (int i = 0; i < 1024; ++i) made.asks.push_back({stage(random), stage(random)});
        return made;
    }();
    return g;
}

// First hop of a shortest route from a to b (-1 when none, a when a == b).
int TextbookFirstHop(const std::vector<std::vector<int>>& next, int a, int b) {
    std::vector<int> first(next.size(), 0);
    std::queue<int> wait;
    first[size_t(a)] = a;
    wait.push(a);
    while (!wait.empty()) {
        const int s = wait.front();
        wait.pop();
        if (s == b) return first[size_t(s)];
        for (int t : next[size_t(s)])
            if (!first[size_t(t)]) {
                first[size_t(t)] = s == a ? t : first[size_t(s)];
                wait.push(t);
            }
    }
    return -1;
}

void BM_FindRoute(benchmark::State& state) {
    RouteBenchGraph& g = Graph();
    size_t ka = 0, kb = 0;  // the two sides ask the same pairs in the same order
    int64_t found = 0;
    Paired(
        state,
        [&] {
            const auto& [a, b] = g.asks[ka++ % g.asks.size()];
            found += g.map->FindRoute(a, b);
        },
        [&] {
            const auto& [a, b] = g.asks[kb++ % g.asks.size()];
            benchmark::DoNotOptimize(TextbookFirstHop(g.next, a, b));
        },
        "route_map", "textbook");
    benchmark::DoNotOptimize(found);
}

}  // namespace

BENCHMARK(BM_FindRoute)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

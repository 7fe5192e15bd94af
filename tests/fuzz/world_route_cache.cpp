// Fuzz target: random text as the route cache file (as it is, and after the date line of the
// day, which the wall clock fixes) and as a route file for the graph of stages; then searches
// between stage ids of the input, each hop count checked against a textbook breadth-first search
// over the links the graph holds.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>
#include <memory>
#include <queue>
#include <unordered_map>
#include <string>
#include <vector>

#include "client/world/route/route_cache.h"
#include "client/world/route/route_map.h"
#include "engine/core/clock.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

// The graph the links should make, modelled apart from CRouteMap: stages indexed in order of
// first appearance, at most 500; a link with a stage beyond that is dropped.
std::vector<std::vector<int>> Adjacency(const std::vector<RouteCacheEntry>& links) {
    std::unordered_map<int, int> index;
    std::vector<std::vector<int>> next;
    auto find = [&](int id) {
        auto it = index.find(id);
        if (it != index.end()) return it->second;
        if (next.size() >= static_cast<size_t>(kRouteMaxStages)) return -1;
        next.emplace_back();
        return index[id] = static_cast<int>(next.size() - 1);
    };
    for (const RouteCacheEntry& e : links) {
        const int a = find(e.mapId);
        if (a < 0) continue;
        const int b = find(e.destination);
        if (b >= 0) next[static_cast<size_t>(a)].push_back(b);
    }
    return next;
}

// The hops from index `from` to index `to`, -1 when unreachable.
int TextbookHops(const std::vector<std::vector<int>>& next, int from, int to) {
    std::vector<int> hops(next.size(), -1);
    std::queue<int> wait;
    hops[static_cast<size_t>(from)] = 0;
    wait.push(from);
    while (!wait.empty()) {
        const int b = wait.front();
        wait.pop();
        if (b == to) return hops[static_cast<size_t>(b)];
        for (int i : next[static_cast<size_t>(b)])
            if (hops[static_cast<size_t>(i)] < 0) {
                hops[static_cast<size_t>(i)] = hops[static_cast<size_t>(b)] + 1;
                wait.push(i);
            }
    }
    return -1;
}

void Search(CRouteMap& map, const std::vector<std::vector<int>>& next, int fromId, int toId) {
    const int answer = map.FindRoute(fromId, toId);
    const int from = map.IndexOf(fromId), to = map.IndexOf(toId);
    const int expected = from >= 0 && to >= 0 ? TextbookHops(next, from, to) : -1;
    if ((answer == 1) != (expected >= 0)) __builtin_trap();
    if (answer == 1 && map.DistanceAt(to) != expected) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // 2026-12-15 12:00 UTC: seeds dated "2026-12-15" are of the day in every zone within 12 hours.
    static ManualClock clock(0, int64_t{1797336000} * 1000000);
    SetClockSource(&clock);
    static const std::unique_ptr<CRouteMap> map = std::make_unique<CRouteMap>();
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<RouteCacheEntry> list;
    const std::string raw = WriteFuzzInputFile("RouteMap.txt", data, size);
    if (raw.empty()) return 0;
    ReadRouteCache(list, raw.c_str());
    const std::string dated = GetTodayText() + "\n" + text;
    const std::string datedPath =
        WriteFuzzInputFile("Dated.txt", reinterpret_cast<const uint8_t*>(dated.data()), dated.size());
    if (!datedPath.empty()) ReadRouteCache(list, datedPath.c_str());

    // The input as a route file, then the cache list as the stage proc builds it.
    std::vector<RouteCacheEntry> lines;
    ForEachRouteLine(text, [&lines](std::string_view line) {
        RouteCacheEntry e;
        if (ParseRouteLine(line, e)) lines.push_back(e);
    });
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            if (!map->Load(raw.c_str())) __builtin_trap();
        } else {
            map->Build(list);
        }
        const std::vector<std::vector<int>> next = Adjacency(pass == 0 ? lines : list);
        if (map->StageCount() != static_cast<int>(next.size())) __builtin_trap();
        std::vector<int> ids;
        for (int i = 0; i < map->StageCount(); ++i) ids.push_back(map->StageIdAt(i));
        ids.push_back(0);
        ids.push_back(-1);
        const size_t n = ids.size();
        // Pairs chosen by the input's bytes, a bounded number of searches.
        for (size_t k = 0; k < 16 && k < size + 1; ++k) {
            const uint8_t a = k < size ? data[k] : 0, b = k + 1 < size ? data[k + 1] : 0;
            Search(*map, next, ids[(a * 7u + k) % n], ids[(b * 13u + k * 3u) % n]);
        }
    }
    SetClockSource(nullptr);
    return 0;
}

// The graph of stages built from the route cache: which stage leads to which, and through which
// jump point. A breadth-first search in hops answers the jump point on the current stage that
// leads toward a target stage. The object is about 2 MB: keep it on the heap.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "client/world/route/route_cache.h"

constexpr int kRouteMaxStages = 500;
// Every stage waits at most once per search, so a queue as long as the stage list never fills.
constexpr int kRouteQueueSize = kRouteMaxStages;

class CRouteMap {
public:
    CRouteMap();
    virtual ~CRouteMap();
    CRouteMap(const CRouteMap&) = delete;
    CRouteMap& operator=(const CRouteMap&) = delete;

    // Forgets every stage and link (the last route point stays).
    void Clear();
    // Clear, then AddLink for every entry in list order.
    void Build(const std::vector<RouteCacheEntry>& list);
    // Finds or adds both stages and sets the link from → to with its route point (a later link
    // between the same stages replaces the point). Ignored when a stage would be the 501st.
    void AddLink(int fromId, int toId, int x, int y);
    // The next index for a new stage, or -1 when 500 are known.
    int AddStage(int stageId);
    // The index of a stage id, or -1.
    int IndexOf(int stageId) const;
    // 1 when the target can be reached (the route point of the first hop is then stored; when
    // start and target are the same stage the previous point stays), else 0.
    int FindRoute(int fromId, int toId);
    void ResetSearch();
    // Queues stage index i reached from index b, keeping the queue in order of distance.
    void QueueStage(int i, int b);
    int GetRouteX() const { return routeX_; }
    int GetRouteY() const { return routeY_; }
    // Replaces the graph with the "from to x y" lines of a file read through the pak layer;
    // false (nothing changed) when it cannot be opened or read whole.
    bool Load(const char* fileName);

    int StageCount() const { return stageCount_; }
    int StageIdAt(int index) const { return index >= 0 && index < stageCount_ ? stages_[size_t(index)].id : 0; }
    // Hops from the start of the last search to a stage index it reached (0 otherwise).
    int DistanceAt(int index) const { return index >= 0 && index < stageCount_ ? stages_[size_t(index)].distance : 0; }
    bool HasLink(int fromIndex, int toIndex) const;

private:
    struct Point {
        int32_t x, y;
    };
    struct Stage {
        int32_t predecessor, distance, visited, queued, id;
    };
    static constexpr int kRowWords = (kRouteMaxStages + 63) / 64;

    // The link table: a row of bits per stage (the "linked" flags, set bits visited in index
    // order) and the route points beside it.
    std::array<std::array<uint64_t, kRowWords>, kRouteMaxStages> linked_{};
    std::array<std::array<Point, kRouteMaxStages>, kRouteMaxStages> points_{};
    std::array<Stage, kRouteMaxStages> stages_{};
    int stageCount_ = 0;
    // The waiting stages are queue_[head_] .. queue_[tail_ - 1]; a search adds each stage at most
    // once, so tail_ never passes the stage count.
    std::array<int32_t, kRouteQueueSize> queue_{};
    // Stages visited or waiting in the current search, a bit each.
    std::array<uint64_t, kRowWords> reached_{};
    int head_ = 0, tail_ = 0;
    int32_t routeX_ = 0, routeY_ = 0;
};

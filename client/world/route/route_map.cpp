// The graph of stages and its breadth-first route search.
#include "client/world/route/route_map.h"

#include <string>

#include "engine/pak/pak.h"
#include "engine/timing/engine_math.h"

// Numbers stages in order of first appearance and keeps their links as one bit row per stage, with
// each link's coordinates in points_. Build and Load both start from an empty graph and feed
// AddLink, one from a list, the other from text lines. FindRoute then searches breadth first over
// these indices, sharing the queue, the predecessors and the reached_ bits with QueueStage, and
// leaves in routeX_ and routeY_ the jump point to take on the starting stage.
CRouteMap::CRouteMap() { Clear(); }

CRouteMap::~CRouteMap() = default;

void CRouteMap::Clear() {
    // points_ needs no clearing: FindRoute reads an entry only for a link whose bit is set, and
    // AddLink writes both together.
    for (auto& row : linked_) row.fill(0);
    stageCount_ = 0;
    head_ = tail_ = 0;
}

void CRouteMap::Build(const std::vector<RouteCacheEntry>& list) {
    Clear();
    for (const RouteCacheEntry& e : list) AddLink(e.mapId, e.destination, e.column, e.row);
}

int CRouteMap::IndexOf(int stageId) const {
    for (int i = 0; i < stageCount_; ++i)
        if (stages_[size_t(i)].id == stageId) return i;
    return -1;
}

int CRouteMap::AddStage(int stageId) {
    if (stageCount_ >= kRouteMaxStages) return -1;
    const int index = stageCount_++;
    stages_[size_t(index)] = Stage{-1, 0, 0, 0, stageId};
    linked_[size_t(index)].fill(0);
    return index;
}

void CRouteMap::AddLink(int fromId, int toId, int x, int y) {
    int from = IndexOf(fromId);
    if (from < 0) from = AddStage(fromId);
    if (from < 0) return;
    int to = IndexOf(toId);
    if (to < 0) to = AddStage(toId);
    if (to < 0) return;
    // The link is one-way, and a repeated pair overwrites its point, so the last one added wins.
    // Target index 70 sets bit 6 of word 1.
    linked_[size_t(from)][size_t(to / 64)] |= uint64_t{1} << (to % 64);
    points_[size_t(from)][size_t(to)] = Point{x, y};
}

bool CRouteMap::HasLink(int fromIndex, int toIndex) const {
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= stageCount_ || toIndex >= stageCount_) return false;
    return (linked_[size_t(fromIndex)][size_t(toIndex / 64)] >> (toIndex % 64)) & 1;
}

void CRouteMap::ResetSearch() {
    for (int i = 0; i < stageCount_; ++i) {
        Stage& s = stages_[size_t(i)];
        s.predecessor = -1, s.distance = 0, s.visited = 0, s.queued = 0;
    }
}

void CRouteMap::QueueStage(int i, int b) {
    if (i < 0 || b < 0 || i >= stageCount_ || b >= stageCount_) return;
    Stage& s = stages_[size_t(i)];
    const int d = stages_[size_t(b)].distance + 1;
    if (s.queued) {
        if (s.distance > d) s.distance = d, s.predecessor = b;
        return;
    }
    if (tail_ >= kRouteQueueSize) return;  // cannot happen within a search (see route_map.h)
    // The waiting stages are in order of distance, so the first one farther than d follows the
    // last one that is not; searching from the back finds it at once in a breadth-first search.
    int at = tail_;
    while (at > head_ && stages_[size_t(queue_[size_t(at - 1)])].distance > d) --at;
    for (int k = tail_; k > at; --k) queue_[size_t(k)] = queue_[size_t(k - 1)];
    queue_[size_t(at)] = i;
    ++tail_;
    s.distance = d, s.queued = 1, s.visited = 0, s.predecessor = b;
    reached_[size_t(i / 64)] |= uint64_t{1} << (i % 64);
}

int CRouteMap::FindRoute(int fromId, int toId) {
    head_ = tail_ = 0;
    const int start = IndexOf(fromId);
    if (start < 0) return 0;
    ResetSearch();
    reached_.fill(0);
    reached_[size_t(start / 64)] |= uint64_t{1} << (start % 64);
    queue_[0] = start;
    tail_ = 1;
    while (head_ < tail_) {
        const int b = queue_[size_t(head_)];
        Stage& stage = stages_[size_t(b)];
        stage.visited = 1, stage.queued = 0;
        if (stage.id == toId) {
            DebugPrint("Got!\n");
            // Walks the predecessors from the goal back to the start, so the last point written is
            // the first hop's. For 1 -> 2 -> 3 it takes the point of 2 -> 3, then that of 1 -> 2,
            // which stays. When start and goal are the same stage no point is written, and routeX_
            // and routeY_ keep their earlier values.
            for (int at = b;;) {
                DebugPrint("%d ", stages_[size_t(at)].id);
                const int p = stages_[size_t(at)].predecessor;
                if (p < 0) break;
                const Point& point = points_[size_t(p)][size_t(at)];
                DebugPrint("(%d,%d) ", point.x, point.y);
                routeX_ = point.x, routeY_ = point.y;
                at = p;
            }
            return 1;
        }
        ++head_;
        // Every linked stage that is not visited is queued. One already waiting is passed over:
        // the waiting stages are at most one hop farther than b, so its distance never shrinks.
        const auto& row = linked_[size_t(b)];
        for (int w = 0; w < kRowWords; ++w) {
            // Masking with reached_ lets each stage enter the queue once per search, so cycles
            // end; bits &= bits - 1 drops the lowest set bit, the one just queued.
            for (uint64_t bits = row[size_t(w)] & ~reached_[size_t(w)]; bits; bits &= bits - 1)
                QueueStage(w * 64 + __builtin_ctzll(bits), b);
        }
    }
    return 0;
}

bool CRouteMap::Load(const char* fileName) {
    if (!fileName) return false;
    const int handle = PakOpen(fileName, 0);
    if (handle < 0) return false;
    std::string text;
    const bool read = PakReadWhole(handle, text);
    PakClose(handle);
    if (!read) return false;
    // Clearing waits until the whole text is read, so a failed open or read keeps the previous
    // graph.
    Clear();
    ForEachRouteLine(text, [this](std::string_view line) {
        RouteCacheEntry e;
        if (!ParseRouteLine(line, e)) return;
        AddLink(e.mapId, e.destination, e.column, e.row);
        DebugPrint("load route point : %d->%d (%d,%d)\n", e.mapId, e.destination, e.column, e.row);
    });
    return true;
}

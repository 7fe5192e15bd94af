// The short-range walking path every character carries: a breadth-first flood over a window of
// 121 x 67 cells around the start, traced back from the goal step by step or smoothed to the
// points reachable from one another in straight lines. Waypoints are 16.16 map pixels; the
// next one to walk to is at the back of the queue.
#pragma once

#include <cstdint>
#include <deque>

struct PathPoint {
    int32_t x, y;
};

// The eight steps in flood order (the flood fill and both traces walk them in this order).
extern const int kFloodOrderDx[8];
extern const int kFloodOrderDy[8];

class CBPath {
public:
    CBPath() = default;
    virtual ~CBPath() = default;

    // Returns the number of waypoints (0: no path, the queue is then empty).
    int FindPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, bool smooth, int placement, int mask);
    // The same checks and flood without building a path.
    bool CanReach(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, int placement, int mask);
    // Takes the back waypoint; returns the count before taking (0 when empty, x and y untouched).
    int PopNext(int32_t& x, int32_t& y);
    void PushBack(int32_t x, int32_t y) { waypoints_.push_back({x, y}); }
    void PushFront(int32_t x, int32_t y) { waypoints_.push_front({x, y}); }
    void ClearPath() { waypoints_.clear(); }

    const std::deque<PathPoint>& Waypoints() const { return waypoints_; }
    int Placement() const { return placement_; }
    int BlockingMask() const { return mask_; }

private:
    // Fills the shared distance window from (a, b); true when the goal offset (gx, gy) is reached.
    bool Flood(int a, int b, int gx, int gy);
    // From offset (x, y) with distance e: the first flood-order neighbour with distance e - 1 from
    // which the step back to (x, y) is allowed; false when there is none.
    bool StepBack(int a, int b, int& x, int& y, int e);
    void TraceSteps(int a, int b, int gx, int gy);
    void TraceSmoothed(int a, int b, int gx, int gy);
    PathPoint CellPoint(int column, int row) const;

    std::deque<PathPoint> waypoints_;
    int32_t startX_ = 0, startY_ = 0;
    int placement_ = 1;
    int mask_ = 0;
};

// The auto-play natives that walk: path points, the random walk and the walk by an offset.
#include "client/world/script/autoplay_shared.h"

#include "client/world/links/world_links.h"
#include "client/world/script/world_natives.h"

namespace autoplay {

// ---- Walking ----

// Up to five points of the own character's path to (x, y) into the shared move list.
int FindPathPoints(CPlayerObject* own, int32_t x, int32_t y) {
    PathPoint16 points[CPlayerObject::kMaxPathPoints];
    const int n = own->GetPathPoints(x, y, points);
    MovePoint* moves = WorldMoveList();
    for (int i = 0; i < n; ++i) moves[i] = {points[i].x, points[i].y};
    return n;
}

int32_t NativeFindPathPoints(int32_t x, int32_t y) {
    CPlayerObject* own = OwnPlayer();
    return own && FindPathPoints(own, x, y) > 0 ? 1 : 0;
}

// Clears the actions and walks toward the point: the waypoint and the walking script "R010";
// false (the character stopped) when no path point was found.
bool WalkToward(CPlayerObject* own, int64_t tx, int64_t ty) {
    own->ClearActions();
    const int32_t x = Clamp32(tx), y = Clamp32(ty);
    const int n = FindPathPoints(own, x, y);
    if (n <= 0) {
        own->StopMove(true);
        return false;
    }
    own->AddWaypoint(x, y);
    ScriptStart(nullptr, "R010", {Pixel(own->x), Pixel(own->y), n});
    return true;
}

void NativeRandomWalk(int32_t minCells, int32_t maxCells) {
    CPlayerObject* own = OwnPlayer();
    if (!own) return;
    auto draw = [&] {
        int64_t v = RandomBetween(Clamp32(-int64_t{maxCells}), maxCells);
        if (v > -int64_t{minCells} && v < minCells) v += v < 0 ? -int64_t{minCells} : minCells;
        return v;
    };
    const int64_t dx = draw(), dy = draw();
    WalkToward(own, Pixel(own->x) - dx * 32, Pixel(own->y) - dy * 32);
}

int32_t NativeWalkBy(int32_t dx, int32_t dy) {
    CPlayerObject* own = OwnPlayer();
    if (!own || !GetStageLink()) return 0;
    return WalkToward(own, int64_t{Pixel(own->x)} + dx, int64_t{Pixel(own->y)} + dy) ? 1 : 0;
}

}  // namespace autoplay

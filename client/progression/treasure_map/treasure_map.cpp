// The treasure map view.
#include "client/progression/treasure_map/treasure_map.h"

#include <utility>

#include "gfx/shape/shape_cache.h"

namespace {
constexpr const char* kEmptyPicture = "nullshp";
constexpr const char* kMarkerShape = "wnd01\\w033_09";
}  // namespace

// The shapes belong to the shape cache, which keeps them as long as the program runs.
CTreasureMap::CTreasureMap(CWndManagerEx* wnd, CStageProc* owner)
    : wnd_(wnd), owner_(owner), picture_(LoadLocalShape(kEmptyPicture)), marker_(LoadLocalShape(kMarkerShape)) {}

TreasurePieceOrder ShuffleTreasurePieces(TreasurePieceOrder order, uint32_t seed) {
    uint32_t state = seed;
    for (size_t i = 0; i < order.size(); ++i) {
        state = state * 214013u + 2531011u;
        const uint32_t r = (state >> 16) & 0x7FFF;
        std::swap(order[i], order[r % order.size()]);
    }
    return order;
}

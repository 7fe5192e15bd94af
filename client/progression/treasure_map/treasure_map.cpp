// The treasure map view.
#include "client/progression/treasure_map/treasure_map.h"

#include "gfx/shape/shape_cache.h"

namespace {
constexpr const char* kEmptyPicture = "nullshp";
constexpr const char* kMarkerShape = "wnd01\\w033_09";
}  // namespace

// The shapes belong to the shape cache, which keeps them as long as the program runs.
CTreasureMap::CTreasureMap(CWndManagerEx* wnd, CStageProc* owner)
    : wnd_(wnd), owner_(owner), picture_(LoadLocalShape(kEmptyPicture)), marker_(LoadLocalShape(kMarkerShape)) {}

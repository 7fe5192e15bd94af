// Route cache folders.
#include "client/world/route/route_cache.h"

#include "engine/util/client_utils.h"

bool InitRouteCache() {
    bool save = MakeDirectory("save");
    return MakeDirectory("save\\misc") && save;
}

// The cache of routes between maps lives under "save\misc"; until the route map exists, starting
// it only makes the folders.
#pragma once

// Creates "save" and "save\misc"; true when both exist afterwards.
bool InitRouteCache();

// The objects a map file places: each entry of the map becomes a map object of its OBJECT id
// with the entry's flags, facing, layer mode, space and light (what drawing the map needs).
#pragma once
#include <cstdint>
#include <vector>

class CSpriteManager;
struct MapEntry;

// The draw layer of an entry's layer mode (0 for "by map y").
int32_t PlacedLayerOfMode(uint8_t layerMode);
// Creates the objects of every entry whose OBJECT id has a definition; the count created.
int PlaceMapEntries(CSpriteManager& sprites, const std::vector<MapEntry>& entries);

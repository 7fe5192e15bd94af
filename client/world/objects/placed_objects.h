// The objects a map file places: each entry of the map becomes a map object of its OBJECT id
// with the entry's flags, facing, layer mode, space and light (what drawing the map needs).
// One routine places an entry for the game world and for the map viewer alike.
#pragma once
#include <cstdint>
#include <vector>

class CSprite;
class CSpriteManager;
struct MapEntry;

// Definitions whose class code has the sign bit set create no object; these two mark points.
constexpr uint32_t kNpcPointClass = 0x80000202u;
constexpr uint32_t kMatPointClass = 0x80000104u;

// What one entry became.
struct PlacedEntry {
    enum Kind {
        kNoDefinition,  // its OBJECT id has no definition
        kNpcPoint,      // an NPC's position: its record id names the NPC (0: none)
        kMatPoint,      // a point of a point list: its record id names the mat record (0: none)
        kMarker,        // another definition without an object
        kObject,        // an object was created
        kNotCreated,    // the sprite manager refused the object (no room)
    };
    Kind kind = kNoDefinition;
    CSprite* object = nullptr;
};
// Places one entry: the object at the entry's x, y and z (16.16) with its flags (bit 0 clears
// the shadow, bit 1 mirrors, bit 2 clears both depth-scenery flags), facing, the draw layer of
// its layer mode, the visibility layer of its space (0 gives -1, 1 gives 0) and its light.
PlacedEntry PlaceMapEntry(CSpriteManager& sprites, const MapEntry& entry);

// The draw layer of an entry's layer mode (0 for "by map y").
int32_t PlacedLayerOfMode(uint8_t layerMode);
// Places every entry (PlaceMapEntry); the count of objects created.
int PlaceMapEntries(CSpriteManager& sprites, const std::vector<MapEntry>& entries);

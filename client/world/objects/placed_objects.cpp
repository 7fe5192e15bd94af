// The objects a map file places.
#include "client/world/objects/placed_objects.h"

#include "client/world/map/map_data.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"

// Modes past the end of the table fall back to 0, the same as mode 0. Mode 3 gives layer 5 and
// mode 6 gives layer 2, so a higher mode does not mean a higher layer.
int32_t PlacedLayerOfMode(uint8_t layerMode) {
    static constexpr int32_t kLayers[] = {0, kLightLayer, 2072, 5, 4, 3, 2, 6};
    return layerMode < sizeof kLayers / sizeof kLayers[0] ? kLayers[layerMode] : 0;
}

PlacedEntry PlaceMapEntry(CSpriteManager& sprites, const MapEntry& e) {
    PlacedEntry placed;
    const ThingObject* def = FindThingObject(static_cast<uint32_t>(e.objectId));
    if (!def) return placed;
    // Point and marker definitions end here with a kind and a null object.
    if (def->classCode & 0x80000000u) {
        placed.kind = def->classCode == kNpcPointClass   ? PlacedEntry::kNpcPoint
                      : def->classCode == kMatPointClass ? PlacedEntry::kMatPoint
                                                         : PlacedEntry::kMarker;
        return placed;
    }
    // Shifting as unsigned keeps negative coordinates well defined; x = 100 becomes 6553600.
    CSprite* o = sprites.CreateObject(e.objectId, 0, static_cast<int32_t>(static_cast<uint32_t>(e.x) << 16),
                                      static_cast<int32_t>(static_cast<uint32_t>(e.y) << 16),
                                      static_cast<int32_t>(static_cast<uint32_t>(e.z) << 16), 0);
    placed.kind = o ? PlacedEntry::kObject : PlacedEntry::kNotCreated;
    placed.object = o;
    if (!o) return placed;
    // Collects the changes so that the object's flags are touched once, or not at all when bits 0
    // to 2 are clear. Flags of 3 remove the shadow and add the mirroring.
    uint32_t add = 0, remove = 0;
    if (e.flags & 1) remove |= kSpriteShadow;
    if (e.flags & 2) add |= kSpriteMirrored;
    if (e.flags & 4) remove |= kSpriteDepthScenery | kSpriteDepthScenery2;
    if (add | remove) o->ModifyFlags(add, remove);
    o->SetDirection(static_cast<int32_t>(uint32_t{e.facing} << 16));
    o->drawLayer = PlacedLayerOfMode(e.layerMode);
    // Spaces from 2 up are used unchanged as the layer.
    o->SetLayer(e.space == 0 ? -1 : e.space == 1 ? 0 : e.space);
    if (auto* m = dynamic_cast<CMapObject*>(o)) m->lightId = e.lightId;
    return placed;
}

int PlaceMapEntries(CSpriteManager& sprites, const std::vector<MapEntry>& entries) {
    int created = 0;
    // The comparison adds 1 only for kObject, so points, markers, unknown ids and refused objects
    // are not counted.
    for (const MapEntry& e : entries) created += PlaceMapEntry(sprites, e).kind == PlacedEntry::kObject;
    return created;
}

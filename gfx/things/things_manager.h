// Object definitions: the OBJECT sections of a definition file read into objects with named
// animations of frame entries, each store with its own shape cache, and the global store list
// through which the world finds objects by id and the shapes of their frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/shape/shape_cache.h"

class CThingsManager;
struct ThingAnimation;

// One frame entry of an animation's sequence.
struct ThingFrameEntry {
    ShapeHandle* shape = nullptr;    // single frame: the resolved handle
    ShapeHandle** shapes = nullptr;  // frameCount handles, made on first resolution
    int32_t duration = 1;
    int32_t command = 0;
    uint8_t position = 0;    // within its Sprite line, from 0
    int16_t frameCount = 0;  // 0 for a single frame
    const char* script = "";
    const char* directory = "";
    const char* name = "";
    const char* sound = "";
    CThingsManager* owner = nullptr;
    ThingFrameEntry* next = nullptr;  // null at the end of a non-looping sequence
    ThingAnimation* animation = nullptr;
};

// A pack file name of an animation (SpriteFile lines, in line order).
struct ThingPackName {
    const char* name = "";
    ThingPackName* next = nullptr;
};

struct ThingAnimation {
    const char* name = "";  // upper case
    ThingFrameEntry* first = nullptr;
    ThingAnimation* next = nullptr;
    ThingPackName* packs = nullptr;
};

// One OBJECT section. Sizes, scales are 16.16.
struct ThingObject {
    uint32_t id = 0;
    int32_t spaceX = 0, spaceY = 0, spaceZ = 0;
    uint32_t flags = 0;
    int32_t life = 0;
    uint32_t classCode = 0;
    ThingAnimation* animations = nullptr;  // the one defined last first
    const char* directory = "";
    CThingsManager* owner = nullptr;
    int32_t zoomX = 0, zoomY = 0;
    uint32_t color = 0;  // RGB565
    int32_t level = 0, misc = 0, child = 0;
    uint32_t baseBias32 = 0;
    uint16_t baseBias16 = 0;
    uint8_t baseBias8 = 0;
    uint32_t maskBias32 = 0;
    uint16_t maskBias16 = 0;
    uint8_t maskBias8 = 0;
};

class CThingsManager {
public:
    CThingsManager();
    virtual ~CThingsManager();
    CThingsManager(const CThingsManager&) = delete;
    CThingsManager& operator=(const CThingsManager&) = delete;

    // Opens the file in the ini store, reads it and empties the store; false when it cannot be
    // opened.
    bool Load(const char* fileName);
    // Reads what the ini store holds now (System sizes and OBJECT sections), naming the cache
    // after `name`; the store is left as it is.
    void ReadStore(const char* name);

    ThingObject* FindObject(uint32_t id) const;
    const std::map<uint32_t, ThingObject*>& objects() const { return objects_; }
    // The frame's handle (see GetThingFrameShape).
    ShapeHandle* FrameShape(ThingFrameEntry* entry, int index, bool load);
    ShapeHandle* PreloadEntries(ThingObject* object, const char* animation);
    ShapeHandle* PreloadById(uint32_t id, const char* animation);
    ShapeHandle* LoadShape(const char* name) { return cache_.LoadShape(name); }
    // Registers a pack of `directory` in this store's cache (its folder prefix in front); false
    // when it cannot be opened now.
    bool OpenShapePack(const char* directory, const char* packFile) {
        return cache_.OpenShapePack(directory, packFile);
    }
    void ResetHandles();

    // The handle shown while a frame's pack cannot be opened: the null shape, fixed.
    ShapeHandle* blank();
    CShapeManager& cache() { return cache_; }
    const std::vector<ThingFrameEntry*>& entries() const { return entries_; }

private:
    void ReadObject(int section);
    void ReadSprite(ThingObject* object, const char* line);
    void ReadSpriteFile(ThingObject* object, const char* line);
    const char* Text(const char* text, size_t length);
    const char* Text(const char* text);
    template <class T>
    T* Make();

    std::map<uint32_t, ThingObject*> objects_;
    CShapeManager cache_;
    CMemoryLink names_{0x4000, -1};
    std::vector<ThingFrameEntry*> entries_;  // every entry, for the handle reset
    ShapeHandle* blank_ = nullptr;
};

// The global store list; an empty slot is reused by the next load.
int LoadThingsFile(const char* fileName);
void FreeThings(int slot);
void FreeAllThings();
int ThingsSlotCount();
CThingsManager* GetThingsStore(int slot);

ThingObject* FindThingObject(uint32_t id);
ThingFrameEntry* FindThingEntry(ThingObject* object, const char* animation);
// The handle of frame `index` of the entry: null for a null entry or an index outside the frame
// count (a single frame takes any index from 0); the store's blank handle while a pack of the
// animation cannot be opened or when the frame's name is too long. With `load` the frames are
// loaded now, otherwise on first drawing.
ShapeHandle* ResolveThingFrameShape(ThingFrameEntry* entry, int index, bool load);
inline ShapeHandle* GetThingFrameShape(ThingFrameEntry* entry, int index, bool load) {
    // A frame resolved before and still loaded (or substituted) is answered at once.
    if (entry && index >= 0) {
        ShapeHandle* h = entry->frameCount > 0 ? (index < entry->frameCount && entry->shapes ? entry->shapes[index] : nullptr)
                                               : entry->shape;
        if (h && h->state >= kShapeFixedSubstitute) return h;
    }
    return ResolveThingFrameShape(entry, index, load);
}
// Resolves and loads every frame of the named animation (every animation for null); null when a
// frame fails, otherwise the last frame's handle (also null when nothing was found).
ShapeHandle* PreloadThingEntries(ThingObject* object, const char* animation);
ShapeHandle* PreloadThingById(uint32_t id, const char* animation);
void ResetThingHandles();
void DropThingFrames();
void SetThingsCacheSize(int32_t minSize, int32_t maxSize);
void SweepThingCaches();
// Used frame-memory bytes of one store, or of all for a negative slot.
int64_t ThingsMemoryUsed(int slot);

// The frame name of a multi-frame entry's frame `index`: the trailing digits (at most two) plus
// the index, written in decimal in their place, at least as many digits as they were.
std::string AdvanceFrameName(const char* name, int index);
constexpr int kMaxThingFrames = 32767;

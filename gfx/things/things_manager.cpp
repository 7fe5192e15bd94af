// Object definitions: reading OBJECT sections through the ini store, resolving the frames of
// animation entries in a store's own shape cache, and the global store list.
#include "gfx/things/things_manager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/config/ini_store.h"
#include "engine/timing/engine_math.h"
#include "gfx/render/render_state.h"

namespace {

constexpr size_t kValueSize = 4096;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Upper(*a) != Upper(*b)) return false;
    return *a == *b;
}

// The n-th value of a key of the section; false when the key has no n-th line.
bool SectionValue(int section, const char* key, int n, std::string* out) {
    char buffer[kValueSize];
    if (IniGetSectionString(section, key, n, buffer, sizeof buffer) != 1) return false;
    *out = buffer;
    return true;
}

// The tokens of a value as ReadToken cuts them (empty tokens included), each copied out of its
// shared buffer before the next is read.
template <class F>
void ForEachToken(const char* text, F&& f) {
    const char* rest = text;
    while (rest && *rest) {
        const std::string token = ReadToken(rest, &rest);
        if (!f(token)) return;
    }
}

// Up to `count` fields separated by commas, blanks or tabs (runs of separators count as one).
std::vector<std::string> SplitFields(const std::string& text, size_t count) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (fields.size() < count) {
        while (i < text.size() && (text[i] == ',' || text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        size_t end = i;
        while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t') ++end;
        fields.push_back(text.substr(i, end - i));
        i = end;
    }
    return fields;
}

uint32_t Symbol(const std::string& text) { return IniGetDefine(text.c_str()); }

// value x 65536, truncated; out-of-range values are clamped (a float-to-int conversion outside
// the range is undefined).
int32_t FixedFromDecimal(const std::string& text) {
    const double v = std::strtod(text.c_str(), nullptr) * 65536.0;
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Frame count of a token's '*' suffix (0 without one); `name` becomes the token without it.
uint32_t FrameCountSuffix(const std::string& token, std::string* name) {
    const size_t star = token.find('*');
    if (star == std::string::npos) {
        *name = token;
        return 0;
    }
    *name = token.substr(0, star);
    const std::string suffix = token.substr(star + 1);
    if (suffix.empty()) return 8;
    if (suffix[0] == '*') return suffix.size() >= 2 && suffix[1] == '*' ? 32 : 16;
    return Symbol(suffix.substr(0, suffix.find('*')));
}

std::vector<std::unique_ptr<CThingsManager>>& Stores() {
    static std::vector<std::unique_ptr<CThingsManager>> stores;
    return stores;
}

}  // namespace

std::string AdvanceFrameName(const char* name, int index) {
    std::string n = name ? name : "";
    const size_t length = n.size();
    size_t digits = 0;
    while (digits < 2 && digits < length && n[length - 1 - digits] >= '0' && n[length - 1 - digits] <= '9') ++digits;
    if (digits == 0) return n;
    long value = 0;
    for (size_t i = length - digits; i < length; ++i) value = value * 10 + (n[i] - '0');
    char text[32];
    std::snprintf(text, sizeof text, "%0*ld", static_cast<int>(digits), value + index);
    return n.substr(0, length - digits) + text;
}

// ---- CThingsManager

CThingsManager::CThingsManager() : cache_("") { cache_.SetFolder("shape"); }

CThingsManager::~CThingsManager() = default;

template <class T>
T* CThingsManager::Make() {
    void* memory = names_.Alloc(sizeof(T), false);
    return memory ? new (memory) T() : nullptr;
}

const char* CThingsManager::Text(const char* text, size_t length) {
    auto* copy = static_cast<char*>(names_.Alloc(length + 1, false));
    if (!copy) return "";
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}
const char* CThingsManager::Text(const char* text) { return Text(text, std::strlen(text)); }

ShapeHandle* CThingsManager::blank() {
    if (!blank_) blank_ = cache_.GetShape("");
    // Made again while the null shape was not there yet.
    if (blank_ && blank_->state < kShapeFixedSubstitute) SetShapeSubstitute(blank_, kShapeFixedSubstitute);
    return blank_;
}

bool CThingsManager::Load(const char* fileName) {
    if (!fileName || IniOpen(fileName) != 1) return false;
    ReadStore(fileName);
    IniClose();
    return true;
}

void CThingsManager::ReadStore(const char* name) {
    int minSize = 0x200000, maxSize = 0xC00000;
    IniGetInt("System\\MinSize", 1, &minSize);
    IniGetInt("System\\MaxSize", 1, &maxSize);
    cache_.SetName(name);
    cache_.SetCacheSize(minSize, maxSize);
    blank();
    for (int s = IniFindSection("OBJECT"); s > 0; s = IniFindNextSection("OBJECT", s)) ReadObject(s);
}

ThingObject* CThingsManager::FindObject(uint32_t id) const {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
}

void CThingsManager::ReadObject(int s) {
    std::string v;
    if (!SectionValue(s, "Sequence", 1, &v)) return;
    const uint32_t id = Symbol(v);
    if (id == 0) return;
    ThingObject* o = Make<ThingObject>();
    if (!o) return;
    o->id = id;
    o->owner = this;
    objects_[id] = o;

    // An earlier object of this file (not this one), or null.
    auto earlier = [&](const char* key) -> ThingObject* {
        std::string text;
        if (!SectionValue(s, key, 1, &text)) return nullptr;
        ThingObject* source = FindObject(Symbol(text));
        return source == o ? nullptr : source;
    };
    if (ThingObject* src = earlier("AttachData")) {
        o->spaceX = src->spaceX, o->spaceY = src->spaceY, o->spaceZ = src->spaceZ;
        o->flags = src->flags;
        o->life = src->life;
        o->classCode = src->classCode;
        o->animations = src->animations;
        o->directory = src->directory;
    }
    if (SectionValue(s, "Flags", 1, &v)) {
        o->flags = 0;
        ForEachToken(v.c_str(), [&](const std::string& t) {
            o->flags |= Symbol(t);
            return true;
        });
    }
    if (SectionValue(s, "Life", 1, &v)) o->life = static_cast<int32_t>(Symbol(v));
    if (SectionValue(s, "SPACE", 1, &v)) {
        int32_t* sizes[] = {&o->spaceX, &o->spaceY, &o->spaceZ};
        size_t at = 0;
        ForEachToken(v.c_str(), [&](const std::string& t) {
            *sizes[at++] = static_cast<int32_t>(Symbol(t) << 16);
            return at < 3;
        });
    }
    if (SectionValue(s, "ZoomX", 1, &v)) o->zoomX = FixedFromDecimal(v);
    if (SectionValue(s, "ZoomY", 1, &v)) o->zoomY = FixedFromDecimal(v);
    if (SectionValue(s, "Color", 1, &v)) {
        const std::vector<std::string> f = SplitFields(v, 3);
        uint32_t rgb[3] = {0, 0, 0};
        for (size_t i = 0; i < f.size(); ++i) rgb[i] = static_cast<uint32_t>(std::strtol(f[i].c_str(), nullptr, 10));
        // Blue keeps to its own five bits, like red and green.
        o->color = (rgb[0] & 0xF8) << 8 | (rgb[1] & 0xFC) << 3 | (rgb[2] & 0xFF) >> 3;
    }
    IniGetSectionInt(s, "Level", 1, &o->level);
    IniGetSectionInt(s, "MiscAttrib", 1, &o->misc);
    IniGetSectionInt(s, "Child", 1, &o->child);
    auto bias = [&](const char* key, uint32_t* b32, uint16_t* b16, uint8_t* b8) {
        std::string text;
        if (!SectionValue(s, key, 1, &text)) return;
        const std::vector<std::string> f = SplitFields(text, 3);
        if (f.size() > 0) *b32 = Symbol(f[0]);
        if (f.size() > 1) *b16 = static_cast<uint16_t>(Symbol(f[1]));
        if (f.size() > 2) *b8 = static_cast<uint8_t>(Symbol(f[2]));
    };
    bias("BaseBias", &o->baseBias32, &o->baseBias16, &o->baseBias8);
    bias("MaskBias", &o->maskBias32, &o->maskBias16, &o->maskBias8);
    if (SectionValue(s, "Process", 1, &v)) o->classCode = Symbol(v);
    if (ThingObject* src = earlier("AttachShape")) {
        o->animations = src->animations;
        o->directory = src->directory;
    }
    o->directory = "";
    if (SectionValue(s, "Directory", 1, &v) && !v.empty()) {
        if (v.back() != '\\' && v.back() != '/') v += '\\';
        o->directory = Text(v.c_str());
    }
    for (int n = 1; SectionValue(s, "Sprite", n, &v); ++n)
        if (!v.empty()) ReadSprite(o, v.c_str());
    for (int n = 1; SectionValue(s, "SpriteFile", n, &v); ++n)
        if (!v.empty()) ReadSpriteFile(o, v.c_str());
}

void CThingsManager::ReadSprite(ThingObject* o, const char* line) {
    const char* rest = line;
    std::string name = ReadToken(rest, &rest);
    for (char& c : name) c = Upper(c);
    ThingAnimation* a = Make<ThingAnimation>();
    if (!a) return;
    a->name = Text(name.c_str());
    a->next = o->animations;
    o->animations = a;

    int32_t duration = 1;
    uint8_t position = 0;
    bool ring = true;
    ThingFrameEntry* last = nullptr;
    ForEachToken(rest, [&](const std::string& t) {
        if (t.empty()) return true;
        switch (t[0]) {
            case '#':
                duration = static_cast<int32_t>(Symbol(t.substr(1)));
                if (last) last->duration = duration;
                return true;
            case '@':
                if (last) last->command = static_cast<int32_t>(Symbol(t.substr(1)));
                return true;
            case '!':
                if (last) last->script = Text(t.c_str() + 1);
                return true;
            case '$':
                if (last) last->sound = Text(t.c_str() + 1);
                return true;
            default: break;
        }
        if (EqualNoCase(t.c_str(), "SCROVER")) {
            ring = false;
            return false;
        }
        if (EqualNoCase(t.c_str(), "NO256")) return true;
        ThingFrameEntry* e = Make<ThingFrameEntry>();
        if (!e) return false;
        std::string frameName;
        uint32_t count = FrameCountSuffix(t, &frameName);
        if (count > static_cast<uint32_t>(kMaxThingFrames)) {
            DebugPrint("things %s: frame count %u of %s cut to %d\n", cache_.name(), count, t, kMaxThingFrames);
            count = kMaxThingFrames;
        }
        e->frameCount = static_cast<int16_t>(count < 2 ? 0 : count);
        e->name = Text(frameName.c_str());
        e->duration = duration;
        e->position = position++;
        e->directory = o->directory;
        e->owner = this;
        e->animation = a;
        if (last) last->next = e;
        else a->first = e;
        last = e;
        entries_.push_back(e);
        return true;
    });
    if (ring && last) last->next = a->first;
}

void CThingsManager::ReadSpriteFile(ThingObject* o, const char* line) {
    const char* rest = line;
    const std::string name = ReadToken(rest, &rest);
    if (name.empty()) return;
    ThingAnimation* a = o->animations;
    while (a && !EqualNoCase(a->name, name.c_str())) a = a->next;
    if (!a) return;
    ThingPackName** tail = &a->packs;
    while (*tail) tail = &(*tail)->next;
    ForEachToken(rest, [&](const std::string& t) {
        if (t.empty()) return true;
        ThingPackName* p = Make<ThingPackName>();
        if (!p) return false;
        p->name = Text(t.c_str());
        *tail = p;
        tail = &p->next;
        return true;
    });
}

ShapeHandle* CThingsManager::FrameShape(ThingFrameEntry* e, int index, bool load) {
    if (!e || index < 0) return nullptr;
    ShapeHandle** slot = &e->shape;
    if (e->frameCount > 0) {
        if (index >= e->frameCount) return nullptr;
        if (!e->shapes) {
            const size_t bytes = sizeof(ShapeHandle*) * static_cast<size_t>(e->frameCount);
            if (void* memory = names_.Alloc(bytes, false)) {
                std::memset(memory, 0, bytes);
                e->shapes = static_cast<ShapeHandle**>(memory);
            }
        }
        slot = e->shapes ? &e->shapes[index] : nullptr;  // without memory: resolved each time
    }
    if (slot && *slot && (*slot)->state >= kShapeFixedSubstitute) return *slot;
    if (e->animation)
        for (const ThingPackName* p = e->animation->packs; p; p = p->next)
            if (!cache_.OpenShapePack(e->directory, p->name)) return blank();
    const std::string frameName = e->frameCount > 0 ? AdvanceFrameName(e->name, index) : std::string(e->name);
    ShapeHandle* h = cache_.GetShape((std::string(e->directory) + frameName).c_str());
    if (!h) return blank();
    if (load && h->state < kShapeFixedSubstitute) EnsureShapeLoaded(h);
    if (slot) *slot = h;
    return h;
}

ShapeHandle* CThingsManager::PreloadEntries(ThingObject* o, const char* animation) {
    if (!o) return nullptr;
    ShapeHandle* last = nullptr;
    for (ThingAnimation* a = o->animations; a; a = a->next) {
        if (animation && !EqualNoCase(a->name, animation)) continue;
        for (ThingFrameEntry* e = a->first; e;) {
            const int frames = e->frameCount > 0 ? e->frameCount : 1;
            for (int i = 0; i < frames; ++i) {
                last = e->owner->FrameShape(e, i, true);
                if (!last) return nullptr;
            }
            e = e->next;
            if (e == a->first) break;
        }
    }
    return last;
}

ShapeHandle* CThingsManager::PreloadById(uint32_t id, const char* animation) {
    return PreloadEntries(FindObject(id), animation);
}

void CThingsManager::ResetHandles() {
    for (ThingFrameEntry* e : entries_) {
        e->shape = nullptr;
        if (e->shapes) std::memset(e->shapes, 0, sizeof(ShapeHandle*) * static_cast<size_t>(e->frameCount));
    }
}

// ---- The global store list

int LoadThingsFile(const char* fileName) {
    // The stores' caches are swept at the frame end and their frame references forgotten when
    // the shape system is reset.
    static const bool hooked = (AddShapeSweepHook(&SweepThingCaches), AddShapeResetHook(&ResetThingHandles), true);
    (void)hooked;
    auto store = std::make_unique<CThingsManager>();
    if (!store->Load(fileName)) return -1;
    auto& stores = Stores();
    for (size_t i = 0; i < stores.size(); ++i)
        if (!stores[i]) {
            stores[i] = std::move(store);
            return static_cast<int>(i);
        }
    stores.push_back(std::move(store));
    return static_cast<int>(stores.size()) - 1;
}

void FreeThings(int slot) {
    auto& stores = Stores();
    if (slot < 0 || static_cast<size_t>(slot) >= stores.size() || !stores[static_cast<size_t>(slot)]) return;
    // Commands recorded earlier in this frame may point at the store's frames.
    SkipFrameDrawing();
    stores[static_cast<size_t>(slot)].reset();
}

void FreeAllThings() {
    auto& stores = Stores();
    if (stores.empty()) return;
    SkipFrameDrawing();
    stores.clear();
}

int ThingsSlotCount() { return static_cast<int>(Stores().size()); }

CThingsManager* GetThingsStore(int slot) {
    auto& stores = Stores();
    return slot >= 0 && static_cast<size_t>(slot) < stores.size() ? stores[static_cast<size_t>(slot)].get() : nullptr;
}

ThingObject* FindThingObject(uint32_t id) {
    for (auto& store : Stores())
        if (store)
            if (ThingObject* o = store->FindObject(id)) return o;
    return nullptr;
}

ThingFrameEntry* FindThingEntry(ThingObject* object, const char* animation) {
    if (!object || !animation) return nullptr;
    for (ThingAnimation* a = object->animations; a; a = a->next)
        if (EqualNoCase(a->name, animation)) return a->first;
    return nullptr;
}

ShapeHandle* ResolveThingFrameShape(ThingFrameEntry* entry, int index, bool load) {
    return entry && entry->owner ? entry->owner->FrameShape(entry, index, load) : nullptr;
}

ShapeHandle* PreloadThingEntries(ThingObject* object, const char* animation) {
    return object && object->owner ? object->owner->PreloadEntries(object, animation) : nullptr;
}

ShapeHandle* PreloadThingById(uint32_t id, const char* animation) {
    ShapeHandle* last = nullptr;
    for (auto& store : Stores()) {
        if (!store || !store->FindObject(id)) continue;
        last = store->PreloadById(id, animation);
        if (!last) return nullptr;
    }
    return last;
}

void ResetThingHandles() {
    for (auto& store : Stores())
        if (store) store->ResetHandles();
}

void DropThingFrames() {
    SkipFrameDrawing();
    for (auto& store : Stores())
        if (store) store->cache().DropAllFrames();
}

void SetThingsCacheSize(int32_t minSize, int32_t maxSize) {
    for (auto& store : Stores())
        if (store) store->cache().SetCacheSize(minSize, maxSize);
}

void SweepThingCaches() {
    for (auto& store : Stores())
        if (store) store->cache().Sweep();
}

int64_t ThingsMemoryUsed(int slot) {
    if (slot >= 0) {
        CThingsManager* store = GetThingsStore(slot);
        return store ? store->cache().frameMemory().UsedBytes() : 0;
    }
    int64_t total = 0;
    for (auto& store : Stores())
        if (store) total += store->cache().frameMemory().UsedBytes();
    return total;
}

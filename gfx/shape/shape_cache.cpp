// Shape caches: block memory, handles by name, loading and eviction, the global caches and the
// file-byte cache of pack files.
#include "gfx/shape/shape_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <new>

#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "engine/timing/engine_math.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/recolour.h"
#include "gfx/render/render_state.h"

namespace {

constexpr int32_t kMaxNameLength = 127;

std::string g_lastWarning;
int g_warnings = 0;

template <class... Args>
void Warn(const char* format, const Args&... args) {
    g_lastWarning = FormatCheckedString(format, args...);
    ++g_warnings;
    DebugPrintText(g_lastWarning.c_str());
}

void* (*g_systemAllocate)(size_t) = &std::malloc;

}  // namespace

const std::string& LastShapeWarning() { return g_lastWarning; }
int ShapeWarningCount() { return g_warnings; }

// ---- CMemoryLink

CMemoryLink::~CMemoryLink() { FreeAll(); }

void CMemoryLink::SetSystemAllocator(void* (*allocate)(size_t)) { g_systemAllocate = allocate ? allocate : &std::malloc; }

void* CMemoryLink::Alloc(size_t size, bool mayExceedLimit) {
    if (size > 0x7FFFFFF8u) return nullptr;
    const int32_t n = static_cast<int32_t>((size + 7) & ~size_t{7});
    for (Block& b : blocks_) {
        if (b.size - b.used >= n) {
            void* piece = b.memory + b.used;
            b.used += n;
            usedBytes_ += n;
            return piece;
        }
    }
    const int32_t bytes = std::max(blockSize_, n);
    if (!mayExceedLimit && limit_ != -1 && int64_t{blockBytes_} + bytes > limit_) return nullptr;
    if (int64_t{blockBytes_} + bytes > INT32_MAX) return nullptr;
    auto* memory = static_cast<uint8_t*>(g_systemAllocate(static_cast<size_t>(bytes)));
    if (!memory) return nullptr;
    blocks_.insert(blocks_.begin(), Block{memory, bytes, n});
    blockBytes_ += bytes;
    usedBytes_ += n;
    return memory;
}

bool CMemoryLink::CanHold(uint64_t size) const {
    if (limit_ == -1) return true;
    const uint64_t rounded = (size + 7) & ~uint64_t{7};
    return static_cast<uint64_t>(limit_) >= std::max<uint64_t>(static_cast<uint64_t>(std::max(blockSize_, 0)), rounded);
}

void CMemoryLink::FreeBlock(int index) {
    if (blocks_.empty()) return;
    const size_t i = index < 0 ? blocks_.size() - 1 : static_cast<size_t>(index);
    if (i >= blocks_.size()) return;
    std::free(blocks_[i].memory);
    blockBytes_ -= blocks_[i].size;
    usedBytes_ -= blocks_[i].used;
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(i));
}

void CMemoryLink::FreeAll() {
    for (Block& b : blocks_) std::free(b.memory);
    blocks_.clear();
    blockBytes_ = usedBytes_ = 0;
}

uint8_t* CMemoryLink::BlockMemory(int index) const {
    return index >= 0 && index < BlockCount() ? blocks_[static_cast<size_t>(index)].memory : nullptr;
}
int32_t CMemoryLink::BlockSize(int index) const {
    return index >= 0 && index < BlockCount() ? blocks_[static_cast<size_t>(index)].size : 0;
}

// ---- CShapeManager

CShapeManager::CShapeManager(const char* name) : name_(name ? name : "") { windowStart_ = ClockTickCount(); }

CShapeManager::~CShapeManager() { Clear(); }

bool CShapeManager::NormaliseName(const char* name, std::string* out) const {
    if (!name) name = "";
    std::string n = folder_;
    const char* given = name[0] == '\\' ? name + 1 : name;
    n += given;
    if (!std::strchr(name, '.')) n += ".SHP";
    if (n.size() > static_cast<size_t>(kMaxNameLength)) return false;
    for (char& c : n)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    *out = std::move(n);
    return true;
}

ShapeHandle* CShapeManager::FindShape(const char* normalised) {
    auto it = std::lower_bound(handles_.begin(), handles_.end(), normalised,
                               [](const ShapeHandle* h, const char* key) { return std::strcmp(h->name, key) < 0; });
    insertAt_ = static_cast<size_t>(it - handles_.begin());
    return it != handles_.end() && std::strcmp((*it)->name, normalised) == 0 ? *it : nullptr;
}

ShapeHandle* CShapeManager::NewHandle(const std::string& normalised) {
    void* memory = names_.Alloc(sizeof(ShapeHandle), false);
    auto* text = static_cast<char*>(names_.Alloc(normalised.size() + 1, false));
    if (!memory || !text) return nullptr;
    std::memcpy(text, normalised.c_str(), normalised.size() + 1);
    auto* h = new (memory) ShapeHandle();
    h->owner = this;
    h->name = text;
    return h;
}

ShapeHandle* CShapeManager::GetShape(const char* name) {
    std::string n;
    if (!NormaliseName(name, &n)) return nullptr;
    if (ShapeHandle* h = FindShape(n.c_str())) return h;
    ShapeHandle* h = NewHandle(n);
    if (!h) return nullptr;
    handles_.insert(handles_.begin() + static_cast<ptrdiff_t>(insertAt_), h);
    return h;
}

ShapeHandle* CShapeManager::LoadShape(const char* name) {
    ShapeHandle* h = GetShape(name);
    if (!h) return GetNullShape();
    if (h->state < kShapeFixedSubstitute) EnsureShapeLoaded(h);
    return h;
}

bool CShapeManager::BeginTimedLoad() {
    if (budget_ == 0) return true;
    const uint32_t now = ClockTickCount();
    if (now - windowStart_ > 999) {
        windowStart_ = now;
        spent_ = 0;
    }
    if (spent_ > static_cast<uint32_t>(budget_)) return false;
    loadStart_ = now;
    return true;
}

void CShapeManager::EndTimedLoad() {
    if (budget_ != 0) spent_ += ClockTickCount() - loadStart_;
}

int CShapeManager::LoadFrames(ShapeHandle* h) {
    if (!h) return kShapeFileMissing;
    if (!BeginTimedLoad()) {
        SetShapeSubstitute(h, kShapeNotLoaded);
        return kShapeBudgetRefused;
    }
    int result;
    if (h->flags & kShapePackMember) {
        const uint8_t* bytes = nullptr;
        std::unique_ptr<uint8_t, void (*)(void*)> owned(nullptr, &MemFree);
        const uint32_t size = FileCacheView(h->member.packPath, &bytes, &owned);
        if (size == 0) {
            result = kShapeFileMissing;
        } else if (uint64_t{h->member.offset} + h->member.size > size) {
            result = kShapeBadFrame;  // the pack changed under its directory
        } else {
            result = StoreFrames(h, bytes + h->member.offset, h->member.size);
        }
    } else {
        uint8_t* bytes = nullptr;
        const uint32_t size = LoadWholeFile(h->name, &bytes);
        std::unique_ptr<uint8_t, void (*)(void*)> owned(bytes, &MemFree);
        result = size == 0 ? kShapeFileMissing : StoreFrames(h, bytes, size);
    }
    EndTimedLoad();
    return result;
}

int CShapeManager::StoreFrames(ShapeHandle* h, const uint8_t* bytes, size_t size) {
    if (size < 4 || std::memcmp(bytes, "TLHS", 4) != 0) return kShapeBadFrame;
    ShapeChain chain(bytes, size);
    const uint64_t need = chain.memorySize();
    if (need == 0) return kShapeBadFrame;
    if (!frames_.CanHold(need)) {
        Warn("[Quarnell2] %s: %s needs %d bytes, exceeds MaxSize(%d)\n", name_, h->name, static_cast<int>(need),
             maxSize_);
        return kShapeTooLarge;
    }
    if (!chain.CheckRuns()) return kShapeBadFrame;
    PaletteRecord* shared = nullptr;
    PackRecord* pack = (h->flags & kShapePackMember) ? h->member.pack : nullptr;
    const int32_t format = static_cast<int32_t>(bytes[12] | bytes[13] << 8 | bytes[14] << 16 |
                                                static_cast<uint32_t>(bytes[15]) << 24);
    if (pack && format == kShapeFormatIndexed && size >= 80 && !pack->palette.empty()) {
        if (!AcquirePackPalette(pack, bytes[0x44])) return kShapeNoPalette;
        shared = pack->shared;
    }
    auto* memory = static_cast<uint8_t*>(frames_.Alloc(static_cast<size_t>(need), true));
    if (!memory) {
        if (shared) ReleasePackPalette(pack);
        return kShapeNoMemory;
    }
    ShapeFrame* first = chain.Expand(memory, static_cast<size_t>(need), shared);
    if (!first) {
        // Checked above, so only a frame that fails the blitters' own check lands here; its
        // piece stays carved until its block goes.
        if (shared) ReleasePackPalette(pack);
        return kShapeBadFrame;
    }
    h->memorySize = static_cast<uint32_t>(need);
    h->frame = first;
    h->state = kShapeReady;
    return kShapeLoaded;
}

void CShapeManager::SetFolder(const char* folder) {
    folder_ = folder ? folder : "";
    if (!folder_.empty() && folder_.back() != ':' && folder_.back() != '\\') folder_ += '\\';
    for (char& c : folder_)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void CShapeManager::SetCacheSize(int32_t minSize, int32_t maxSize) {
    if (minSize > maxSize) {
        Warn("[Quarnell2] %s: MinSize(%d) > MaxSize(%d), use MaxSize as MinSize\n", name_, minSize, maxSize);
        minSize = maxSize;
    }
    minSize_ = minSize;
    maxSize_ = maxSize;
    frames_.SetLimit(maxSize);
    frames_.SetBlockSize(minSize);
}

void CShapeManager::FreeOldestBlock() {
    const int last = frames_.BlockCount() - 1;
    const uint8_t* begin = frames_.BlockMemory(last);
    const uint8_t* end = begin + frames_.BlockSize(last);
    for (ShapeHandle* h : handles_) {
        const auto* p = reinterpret_cast<const uint8_t*>(h->frame);
        if (!p || p < begin || p >= end) continue;
        if (h->state == kShapeReady) ReleaseShapePalettes(h);
        h->frame = nullptr;
        h->state = kShapeNotLoaded;
    }
    frames_.FreeBlock(-1);
}

void CShapeManager::Sweep() {
    if (frames_.BlockBytes() <= maxSize_) {
        overBudget_ = 0;
        return;
    }
    while (frames_.BlockBytes() > maxSize_ && frames_.BlockCount() > 0) FreeOldestBlock();
    if (++overBudget_ == 60)
        Warn("[Quarnell2] %s: image buffer exceeded MaxSize(%d) for %d frames, please increase MaxSize\n", name_,
             maxSize_, 60);
}

void CShapeManager::ReleaseAll() {
    for (ShapeHandle* h : handles_)
        if (h->state == kShapeReady && h->frame) ReleaseShapePalettes(h);
}

void CShapeManager::DropAllFrames() {
    ReleaseAll();
    frames_.FreeAll();
    for (ShapeHandle* h : handles_) {
        if (h->state == kShapeFixedSubstitute) continue;  // fixed substitutes never load
        h->frame = nullptr;
        h->state = kShapeNotLoaded;
    }
}

void CShapeManager::ResetFrames() { DropAllFrames(); }

void CShapeManager::Clear() {
    ReleaseAll();
    frames_.FreeAll();
    names_.FreeAll();
    handles_.clear();
    insertAt_ = 0;
    for (auto& p : packs_)
        if (p->shared) p->shared = FreePaletteVariants(p->shared);
    packs_.clear();
    packInsertAt_ = 0;
}

// ---- Packs

PackRecord* CShapeManager::FindPack(const std::string& path) {
    auto it = std::lower_bound(packs_.begin(), packs_.end(), path,
                               [](const std::unique_ptr<PackRecord>& p, const std::string& key) { return p->path < key; });
    packInsertAt_ = static_cast<size_t>(it - packs_.begin());
    return it != packs_.end() && (*it)->path == path ? it->get() : nullptr;
}

PackRecord* CShapeManager::AddPack(size_t position, const std::string& path, std::vector<uint16_t> palette,
                                   int32_t state) {
    auto record = std::make_unique<PackRecord>();
    record->path = path;
    record->palette = std::move(palette);
    record->state = state;
    PackRecord* p = record.get();
    packs_.insert(packs_.begin() + static_cast<ptrdiff_t>(std::min(position, packs_.size())), std::move(record));
    return p;
}

ShapeHandle* CShapeManager::AddPackMember(const char* packPath, const char* memberName, uint32_t offset,
                                          uint32_t size) {
    std::string n;
    if (!NormaliseName(memberName, &n)) return nullptr;
    ShapeHandle* h = NewHandle(n);
    const size_t pathLength = std::strlen(packPath);
    auto* path = static_cast<char*>(names_.Alloc(pathLength + 1, false));
    if (!h || !path) return nullptr;
    std::memcpy(path, packPath, pathLength + 1);
    h->flags = kShapePackMember;
    h->member.packPath = path;
    h->member.offset = offset;
    h->member.size = size;
    return h;
}

namespace {
std::string WithoutLeadingBackslash(const char* s) {
    if (!s) return {};
    return s[0] == '\\' ? s + 1 : s;
}
}  // namespace

bool CShapeManager::OpenShapePack(const char* directory, const char* packFile) {
    const std::string relative = WithoutLeadingBackslash(directory) + WithoutLeadingBackslash(packFile);
    const std::string full = folder_ + relative;
    if (PackRecord* p = FindPack(full)) return p->state == 4;
    if (!BeginTimedLoad()) return false;
    const size_t position = packInsertAt_;
    PackRecord* record = AddPack(position, full, {}, 4);
    // Members read their bytes through the pack path normalised like a shape name.
    std::string packPath;
    if (NormaliseName(relative.c_str(), &packPath)) {
        const uint8_t* bytes = nullptr;
        std::unique_ptr<uint8_t, void (*)(void*)> owned(nullptr, &MemFree);
        const uint32_t size = FileCacheView(packPath.c_str(), &bytes, &owned);
        PackDirectory dir;
        if (size && ParsePackDirectory(bytes, size, &dir)) {
            // Member name -> entry; a name that occurs twice keeps the later entry.
            std::map<std::string, const PackDirectoryEntry*> members;
            const std::string prefix = WithoutLeadingBackslash(directory);
            for (const PackDirectoryEntry& e : dir.entries) members[prefix + e.name] = &e;
            for (const auto& [memberName, e] : members) {
                std::string n;
                if (!NormaliseName(memberName.c_str(), &n)) {
                    DebugPrint("shape pack %s: member name too long, skipped\n", full);
                    continue;
                }
                ShapeHandle* old = FindShape(n.c_str());
                const size_t at = insertAt_;
                if (old && ((old->flags & kShapePackMember) || old->state > kShapeFailed)) continue;
                ShapeHandle* h = AddPackMember(packPath.c_str(), memberName.c_str(), e->offset, e->size);
                if (!h) break;
                h->member.pack = record;
                if (old) *std::find(handles_.begin(), handles_.end(), old) = h;
                else handles_.insert(handles_.begin() + static_cast<ptrdiff_t>(at), h);
            }
            record->palette = std::move(dir.palette);
        } else {
            DebugPrint("shape pack %s: cannot be read\n", full);
        }
    }
    EndTimedLoad();
    return true;
}

// ---- Global services

namespace {

struct ShapeSystem {
    std::unique_ptr<CShapeManager> local;
    std::unique_ptr<CShapeManager> null;
    std::string nullName;
    ShapeHandle* nullHandle = nullptr;
    std::vector<void (*)()> resetHooks, sweepHooks;
};
ShapeSystem& System() {
    static ShapeSystem s;
    return s;
}

// The file-byte cache.
struct CachedFile {
    uint32_t lastUse = 0;
    std::string name;
    std::unique_ptr<uint8_t, void (*)(void*)> bytes{nullptr, &MemFree};
    uint32_t size = 0;
};
struct FileCache {
    std::list<CachedFile> entries;  // newest first
    std::map<std::string, std::list<CachedFile>::iterator> byName;
    uint64_t total = 0;
    uint32_t clock = 0;
};
FileCache& Files() {
    static FileCache c;
    return c;
}
constexpr uint32_t kFileCacheAge = 10000;
constexpr uint64_t kFileCacheLimit = 0x2000000;

}  // namespace

uint32_t FileCacheView(const char* name, const uint8_t** bytesOut,
                       std::unique_ptr<uint8_t, void (*)(void*)>* owned) {
    FileCache& c = Files();
    *bytesOut = nullptr;
    if (!name) return 0;
    const bool cacheable = std::strlen(name) < 256;
    if (cacheable) {
        auto found = c.byName.find(name);
        if (found != c.byName.end()) {
            auto it = found->second;
            it->lastUse = c.clock;
            c.entries.splice(c.entries.begin(), c.entries, it);
            *bytesOut = it->bytes.get();
            return it->size;
        }
        for (int i = 0; i < 100 && !c.entries.empty(); ++i) {
            auto oldest = std::prev(c.entries.end());
            if (static_cast<uint32_t>(c.clock - oldest->lastUse) < kFileCacheAge) break;
            c.total -= oldest->size;
            c.byName.erase(oldest->name);
            c.entries.erase(oldest);
        }
    }
    uint8_t* bytes = nullptr;
    const uint32_t size = LoadWholeFile(name, &bytes);
    if (size == 0) {
        MemFree(bytes);
        return 0;
    }
    if (!cacheable || c.total >= kFileCacheLimit) {
        owned->reset(bytes);
        *bytesOut = bytes;
        return size;
    }
    CachedFile entry;
    entry.lastUse = c.clock;
    entry.name = name;
    entry.bytes.reset(bytes);
    entry.size = size;
    c.entries.push_front(std::move(entry));
    c.byName[name] = c.entries.begin();
    c.total += size;
    *bytesOut = bytes;
    return size;
}

uint32_t FileCacheRead(const char* name, uint8_t** bytesOut) {
    *bytesOut = nullptr;
    const uint8_t* bytes = nullptr;
    std::unique_ptr<uint8_t, void (*)(void*)> owned(nullptr, &MemFree);
    const uint32_t size = FileCacheView(name, &bytes, &owned);
    if (size == 0) return 0;
    if (owned) {
        *bytesOut = owned.release();
        return size;
    }
    auto* copy = static_cast<uint8_t*>(MemAlloc(size));
    if (!copy) return 0;
    std::memcpy(copy, bytes, size);
    *bytesOut = copy;
    return size;
}

void FileCacheClear() {
    FileCache& c = Files();
    c.byName.clear();
    c.entries.clear();
    c.total = 0;
}

uint32_t FileCacheTotal() { return static_cast<uint32_t>(Files().total); }

void StampShapeClock() { Files().clock = GetEngineTime(); }

void InitShapeSystem(const char* folder) {
    ShapeSystem& s = System();
    if (!s.local) s.local = std::make_unique<CShapeManager>("LocalShape");
    s.local->SetFolder(folder);
    if (!s.null) {
        s.null = std::make_unique<CShapeManager>("NullShape");
        s.null->SetCacheSize(0x4000, 0x20000);
    }
    s.null->SetFolder(folder);
    StampShapeClock();
    SetShapeCacheSweep(&SweepShapeCaches);
}

void SetNullShapeName(const char* fileName) {
    System().nullName = fileName ? fileName : "";
    System().nullHandle = nullptr;
}

ShapeHandle* GetNullShape() {
    ShapeSystem& s = System();
    if (s.nullHandle) return s.nullHandle;
    if (!s.null || s.nullName.empty()) return nullptr;
    ShapeHandle* h = s.null->GetShape(s.nullName.c_str());
    if (!h) return nullptr;
    s.nullHandle = h;  // remembered before loading: a failed load must not come back here
    if (h->state < kShapeFixedSubstitute && s.null->LoadFrames(h) != kShapeLoaded) {
        h->frame = NewEmptyFrame();
        h->state = kShapeReady;
    }
    return h;
}

ShapeHandle* LoadLocalShape(const char* name) { return System().local ? System().local->LoadShape(name) : nullptr; }
ShapeHandle* GetLocalShape(const char* name) { return System().local ? System().local->GetShape(name) : nullptr; }

void SweepShapeCaches() {
    if (System().local) System().local->Sweep();
    for (auto hook : System().sweepHooks) hook();
}

void ShutdownShapes() {
    System().local.reset();
    FileCacheClear();
}

void ResetShapes() {
    // Frames go while commands recorded this frame may still point at them.
    SkipFrameDrawing();
    if (System().local) System().local->ResetFrames();
    FileCacheClear();
    for (auto hook : System().resetHooks) hook();
}

void DropLocalFrames() {
    SkipFrameDrawing();
    if (System().local) System().local->DropAllFrames();
}

void SetShapeLoadBudget(int32_t ms) {
    if (System().local) System().local->SetLoadBudget(ms);
}
void SetLocalShapeCacheSize(int32_t minSize, int32_t maxSize) {
    if (System().local) System().local->SetCacheSize(minSize, maxSize);
}
int CountLocalShapes() { return System().local ? System().local->handleCount() : 0; }
CShapeManager* GetLocalShapeCache() { return System().local.get(); }
CShapeManager* GetNullShapeCache() { return System().null.get(); }

void AddShapeResetHook(void (*reset)()) {
    if (reset) System().resetHooks.push_back(reset);
}
void AddShapeSweepHook(void (*sweep)()) {
    if (sweep) System().sweepHooks.push_back(sweep);
}

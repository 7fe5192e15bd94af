// The shape cache: shape names to handles, frames loaded on first use into block memory and
// evicted by whole blocks at the end of a frame, the process-wide caches "LocalShape" and
// "NullShape", and the file-byte cache that keeps pack files for a few seconds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/shape/shape_frame.h"
#include "gfx/shape/shape_pack.h"

// Blocks from which pieces are carved and never given back one by one. Pieces are 8-aligned.
class CMemoryLink {
public:
    explicit CMemoryLink(int32_t blockSize = 0x4000, int32_t limit = -1) : blockSize_(blockSize), limit_(limit) {}
    virtual ~CMemoryLink();
    CMemoryLink(const CMemoryLink&) = delete;
    CMemoryLink& operator=(const CMemoryLink&) = delete;

    // Null when the size is above INT32_MAX, the limit refuses a new block (unless mayExceed),
    // or the system refuses memory.
    void* Alloc(size_t size, bool mayExceedLimit);
    bool CanHold(uint64_t size) const;
    void FreeBlock(int index);  // -1 = the oldest
    void FreeAll();

    int32_t BlockBytes() const { return blockBytes_; }
    int32_t UsedBytes() const { return usedBytes_; }
    int BlockCount() const { return static_cast<int>(blocks_.size()); }
    // Block `index`, newest first.
    uint8_t* BlockMemory(int index) const;
    int32_t BlockSize(int index) const;
    void SetBlockSize(int32_t size) { blockSize_ = size; }
    void SetLimit(int32_t limit) { limit_ = limit; }

    // Where new blocks come from (tests make it refuse); null restores malloc.
    static void SetSystemAllocator(void* (*allocate)(size_t));

private:
    struct Block {
        uint8_t* memory;
        int32_t size, used;
    };
    int32_t blockSize_, limit_;
    int32_t blockBytes_ = 0, usedBytes_ = 0;
    std::vector<Block> blocks_;  // newest first
};

class CShapeManager {
public:
    explicit CShapeManager(const char* name);
    virtual ~CShapeManager();
    CShapeManager(const CShapeManager&) = delete;
    CShapeManager& operator=(const CShapeManager&) = delete;

    ShapeHandle* GetShape(const char* name);
    ShapeHandle* LoadShape(const char* name);
    int LoadFrames(ShapeHandle* handle);
    ShapeHandle* FindShape(const char* normalisedName);
    void SetFolder(const char* folder);
    void SetCacheSize(int32_t minSize, int32_t maxSize);
    void Sweep();
    void DropAllFrames();
    void Clear();

    // Normalises a shape name (folder prefix, one leading backslash dropped, ".SHP" added when the
    // name has no '.', upper case); false when the result is longer than 127 characters.
    bool NormaliseName(const char* name, std::string* out) const;
    void SetLoadBudget(int32_t millisecondsPerSecond) { budget_ = millisecondsPerSecond; }
    // True when the load-time budget allows a load now (and notes its start).
    bool BeginTimedLoad();
    void EndTimedLoad();

    // Packs: the opening of a pack's directory for an object-definition store.
    bool OpenShapePack(const char* directory, const char* packFile);
    PackRecord* FindPack(const std::string& path);
    PackRecord* AddPack(size_t position, const std::string& path, std::vector<uint16_t> palette, int32_t state);
    ShapeHandle* AddPackMember(const char* packPath, const char* memberName, uint32_t offset, uint32_t size);

    // The handles dropped and failed ones made loadable again (the reset of the shape system).
    void ResetFrames();

    const std::string& name() const { return name_; }
    const std::string& folder() const { return folder_; }
    void SetName(const char* name) { name_ = name ? name : ""; }
    int32_t maxSize() const { return maxSize_; }
    int32_t minSize() const { return minSize_; }
    int32_t overBudgetFrames() const { return overBudget_; }
    int handleCount() const { return static_cast<int>(handles_.size()); }
    ShapeHandle* handle(int i) const { return handles_[static_cast<size_t>(i)]; }
    const CMemoryLink& frameMemory() const { return frames_; }
    int packCount() const { return static_cast<int>(packs_.size()); }

private:
    int StoreFrames(ShapeHandle* handle, const uint8_t* bytes, size_t size);
    ShapeHandle* NewHandle(const std::string& normalised);
    void ReleaseAll();  // palettes of every loaded handle
    void FreeOldestBlock();

    std::string name_;
    int32_t overBudget_ = 0;
    int32_t minSize_ = 0x200000, maxSize_ = 0xC00000;
    std::string folder_;
    CMemoryLink names_{0x4000, -1};
    CMemoryLink frames_{0x200000, 0xC00000};
    std::vector<ShapeHandle*> handles_;  // sorted by name, byte order
    size_t insertAt_ = 0;
    int32_t budget_ = 0;
    uint32_t windowStart_ = 0, spent_ = 0, loadStart_ = 0;
    std::vector<std::unique_ptr<PackRecord>> packs_;  // sorted by path
    size_t packInsertAt_ = 0;
};

// Global shape services.
void InitShapeSystem(const char* folder);
void SetNullShapeName(const char* fileName);
ShapeHandle* LoadLocalShape(const char* name);
ShapeHandle* GetLocalShape(const char* name);
void SweepShapeCaches();
void ShutdownShapes();
void ResetShapes();
void DropLocalFrames();
void SetShapeLoadBudget(int32_t millisecondsPerSecond);
void SetLocalShapeCacheSize(int32_t minSize, int32_t maxSize);
int CountLocalShapes();
void StampShapeClock();
CShapeManager* GetLocalShapeCache();
CShapeManager* GetNullShapeCache();
// What ResetShapes and SweepShapeCaches also reach (the object-definition stores and the
// shape-drawn fonts register here): reset hooks run after the caches were reset, sweep hooks
// after "LocalShape" was swept.
void AddShapeResetHook(void (*reset)());
void AddShapeSweepHook(void (*sweep)());

// The file-byte cache. FileCacheRead hands out a copy (MemAlloc) that the caller frees (MemFree).
uint32_t FileCacheRead(const char* name, uint8_t** bytesOut);
void FileCacheClear();
// The cached bytes themselves, valid until the next file-cache call; `owned` holds them when the
// file was read uncached. 0 when unreadable.
uint32_t FileCacheView(const char* name, const uint8_t** bytesOut, std::unique_ptr<uint8_t, void (*)(void*)>* owned);
uint32_t FileCacheTotal();

// The "[Quarnell2]" warnings: written through DebugPrint; the last one and a count are kept for
// the debug overlay and tests.
const std::string& LastShapeWarning();
int ShapeWarningCount();

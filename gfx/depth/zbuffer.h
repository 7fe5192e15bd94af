// Depth data of occluding shapes: run-encoded depths built once per shape (per pixel or per
// column), cached by age of insertion under a byte budget and kept in "zdata" files, and drawn
// into a depth target (the strips of the scrolling depth map) keeping the nearest depth.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ShapeHandle;

constexpr int16_t kDepthEmpty = 0x7FFF;  // nothing there
constexpr int32_t kDepthCacheBudget = 16 * 1024 * 1024;
constexpr size_t kDepthFileHeader = 24;
// The largest grid a build makes (width x height values); larger shapes give no depth data.
constexpr uint64_t kDepthMaxCells = uint64_t{1} << 24;

// Depth data of one shape. The run data are a stream of {s16 value, u16 count}, column by column
// from column 0, each column from its bottom row upward, covering width x height values.
struct ZShapeData {
    int32_t width = 0;
    int32_t height = 0;
    int16_t empty = kDepthEmpty;
    int32_t serial = 0;
    int32_t size = 0;               // bytes of run data
    const uint8_t* data = nullptr;  // the run data
};

// True when `size` bytes of runs are whole runs and their counts add up to exactly `cells`.
bool DepthRunsCover(const uint8_t* data, size_t size, uint64_t cells);
// The values of checked run data as a row-major grid (top row first); false when the runs do
// not cover width x height values.
bool DecodeDepthRuns(const ZShapeData& data, std::vector<int16_t>* grid);
// The run streams of the two builds from a shape's mask of `width` x `height` values (row-major,
// top row first, 0x7FFF where no pixel is stored).
std::vector<uint8_t> EncodeDepthPerPixel(const std::vector<int16_t>& grid, int width, int height);
std::vector<uint8_t> EncodeDepthPerColumn(const std::vector<int16_t>& grid, int width, int height, int16_t base);
// The mask of a shape's frame chain: value `v` where a pixel of a frame is stored; false for a
// shape that gives no depth data (no frame, composite, a format other than 0, 0x200, 0x300, or a
// grid above kDepthMaxCells).
bool BuildShapeMask(ShapeHandle* shape, int16_t v, std::vector<int16_t>* grid, int* width, int* height);
// The depth file of a shape name: "zdata" + the name from its sixth character, cut at its first
// '.', + ".z"; empty when the name is shorter than six characters or the result is not a safe
// relative path.
std::string DepthFileName(const char* shapeName);

class CZBuffer {
public:
    CZBuffer() = default;
    virtual ~CZBuffer();
    CZBuffer(const CZBuffer&) = delete;
    CZBuffer& operator=(const CZBuffer&) = delete;

    // The region DrawObjectDepth writes: `height` row pointers of `width` depths each.
    void SetTarget(int16_t* const* rows, int width, int height);
    // Writes the object's depths (run value + z, as signed 16-bit) where they are nearer than the
    // target's, inside the clip rectangle and the target.
    void DrawObjectDepth(uint32_t id, ShapeHandle* shape, int x, int y, int z, int clipX, int clipY, int clipWidth,
                         int clipHeight, bool perColumn, bool mirrored);
    // The cached entry, the frame's depth block, the depth file or a new build (saved to its file);
    // null when the shape gives no depth data. Valid until the next call.
    const ZShapeData* GetDepthData(uint32_t id, ShapeHandle* shape, bool perColumn);
    void Clear();

    int64_t BytesHeld() const { return bytesHeld_; }
    size_t EntryCount() const { return entries_.size(); }
    bool Holds(uint32_t id) const { return entries_.count(id) != 0; }

private:
    struct Entry {
        ZShapeData record;
        std::unique_ptr<uint8_t[]> bytes;
    };
    const ZShapeData* Insert(uint32_t id, std::unique_ptr<uint8_t[]> bytes, int32_t width, int32_t height,
                             int32_t size);
    const ZShapeData* LoadFile(uint32_t id, const std::string& file, int width, int height);
    void Remove(std::map<uint32_t, Entry>::iterator at);

    std::map<uint32_t, Entry> entries_;
    std::map<int32_t, uint32_t> order_;  // serial -> id
    int64_t bytesHeld_ = 0;
    ZShapeData block_;  // the record handed out for a frame's depth block
    int16_t* const* rows_ = nullptr;
    int targetWidth_ = 0, targetHeight_ = 0;
};

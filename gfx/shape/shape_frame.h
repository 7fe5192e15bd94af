// Shape frames and shape handles: the "TLHS" file formats, their expansion into the frames the
// blitters read, the handle record with its load states, the per-handle queries, the hit test,
// the null shape and wrapped bitmaps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/blit/blitter.h"
#include "gfx/shape/shape_pixels.h"

struct PaletteRecord;
class CShapeManager;
struct ShapeHandle;
struct PackRecord;

// File formats (header 0x0C) and kinds (header 0x08).
constexpr int32_t kShapeFormatInline = 0;
constexpr int32_t kShapeFormatRecords = 0x200;
constexpr int32_t kShapeFormatIndexed = 0x300;
constexpr int32_t kShapeKindPlain = 2;
constexpr int32_t kShapeKindAlpha = 4;
constexpr uint32_t kShapeMagic = 0x53484C54;  // "TLHS"
constexpr int32_t kShapeMaxSide = 16384;

// Load results (bit codes) and load states.
enum ShapeLoadResult : int {
    kShapeLoaded = 1,
    kShapeBudgetRefused = 2,
    kShapeFileMissing = 4,
    kShapeBadFrame = 8,
    kShapeNoMemory = 32,
    kShapeNoPalette = 128,
    kShapeTooLarge = 256,
};
enum ShapeLoadState : int16_t {
    kShapeNotLoaded = 0,
    kShapeFixedSubstitute = 2,
    kShapeFailed = 3,
    kShapeReady = 4,
};

// Handle flags.
constexpr uint16_t kShapeComposite = 1;
constexpr uint16_t kShapePackMember = 4;
constexpr uint16_t kShapePrivate = 8;  // made by WrapBitmapAsShape, freed by FreeShape

// Where a pack member's bytes are.
struct PackMemberRecord {
    const char* packPath = nullptr;  // normalised pack path (the file-byte cache's key)
    uint32_t offset = 0;
    uint32_t size = 0;
    PackRecord* pack = nullptr;
};

// One part of a composite shape: drawn at the draw point plus (x, y).
struct CompositePart {
    int32_t x = 0, y = 0;
    ShapeHandle* shape = nullptr;
    uint32_t user = 0;  // not read by the drawing code
};
struct CompositeParts {
    uint32_t count = 0;
    const CompositePart* parts = nullptr;
};

struct ShapeHandle {
    ShapeFrame* frame = nullptr;            // first loaded frame (or the null shape's), or null
    const CompositeParts* parts = nullptr;  // composite handles (flag kShapeComposite)
    uint16_t flags = 0;
    int16_t state = kShapeNotLoaded;
    uint32_t memorySize = 0;  // bytes reserved for the loaded chain
    CShapeManager* owner = nullptr;
    const char* name = "";    // normalised name
    PackMemberRecord member;  // pack members only
};

// One frame's header as read from the file, with the layout of its memory image.
struct ShapeFrameHead {
    size_t at = 0;  // frame start in the bytes
    int32_t format = 0, kind = 0, width = 0, height = 0;
    int32_t left = 0, top = 0;  // negated hot-spots
    uint32_t runs = 0, pixels = 0;
    uint32_t next = 0;                     // from the frame start, 0 = none
    uint64_t depthAt = 0, depthBytes = 0;  // file offset from the frame start; head + data
    bool chainStop = false;
    bool hasPalette = false;
    uint64_t paletteAt = 0;
    uint8_t maskColours = 0;
    int fileBpp = 0;   // bytes of one pixel in the file
    int pixelBpp = 0;  // bytes of one pixel in memory (the alpha plane has as many again)
    bool alpha = false;
    // Memory layout, offsets from `data`.
    uint64_t records = 0, depthMem = 0, pixelMem = 0, alphaMem = 0, memory = 0;
    uint64_t image = 0;  // descriptor + memory, rounded to 8
    // Found by the run check: records and pixels the rows walk, and whether the runs' pixels
    // follow one another in the file in the order the rows walk them (from `firstPixel`).
    uint64_t walkedRecords = 0, walkedPixels = 0, firstPixel = 0;
    bool pixelsInOrder = false;
    // The run check wrote the row table and records of the memory image at this offset of the
    // chain's build buffer.
    bool built = false;
    uint64_t builtAt = 0;
};

// A chain whose frame heads are read once: its memory size, then the run check, then the
// expansion, the way the loader goes (it sizes and reserves between the check and the expansion).
class ShapeChain {
public:
    // Reads the heads of the chain at the start of the bytes (which must outlive the object).
    ShapeChain(const uint8_t* bytes, size_t size);
    ~ShapeChain();
    ShapeChain(const ShapeChain&) = delete;
    ShapeChain& operator=(const ShapeChain&) = delete;
    // The size of the chain's memory image (descriptors included), 0 when a head is bad.
    uint64_t memorySize() const { return total_; }
    // Checks every row, run and pixel of every frame against the bytes and the header totals.
    // `path` picks the record walk, each giving the same answer and the same frames: kScalar
    // the full walk alone; the others first a shorter walk for frames laid out the way frames
    // are written (with AVX2 groups on kAvx2), the full walk for the rest.
    bool CheckRuns(PixelPath path = BestPixelPath());
    // Expands the chain after CheckRuns has passed, as ExpandShapeFrame; null before that.
    ShapeFrame* Expand(uint8_t* destination, size_t destinationSize, PaletteRecord* shared);

private:
    const uint8_t* bytes_;
    size_t size_;
    std::vector<ShapeFrameHead> heads_;
    uint64_t total_ = 0;
    bool checked_ = false;
    std::unique_ptr<uint8_t[]> built_;  // row tables and records written by the run check
    size_t builtCapacity_ = 0;
};

// The size of a frame chain's memory image (descriptors included), or 0 when the bytes are not
// a well-formed chain head (magic, format, sizes, next offsets, depth block, palette). Computed
// in 64 bits; `bytes` counts from the frame to the end of the data.
uint64_t FrameMemorySize(const uint8_t* frame, size_t bytes);
// Checks every row, run and pixel of the chain against the bytes and the header totals.
bool CheckShapeChain(const uint8_t* frame, size_t bytes);
// Expands a checked chain into `destination` (FrameMemorySize bytes, 8-aligned) in the blitters'
// pixel format (g_blit.is555). `shared` is the pack palette of a 0x300 pack member, or null.
// Returns the first frame; null when a frame fails its check after expansion (nothing is kept
// then: palette records made here are freed).
ShapeFrame* ExpandShapeFrame(const uint8_t* frame, size_t bytes, uint8_t* destination, size_t destinationSize,
                             PaletteRecord* shared);

// Loads the handle's frames when its state is below 2 and applies the failure rule; the load
// result, or 0 when nothing was to be done.
int EnsureShapeLoaded(ShapeHandle* handle);
int GetShapeWidth(ShapeHandle* handle);
int GetShapeHeight(ShapeHandle* handle);
int GetShapeOffsetX(ShapeHandle* handle);
int GetShapeOffsetY(ShapeHandle* handle);
const uint8_t* GetShapeDepthBlock(ShapeHandle* handle);
int GetShapeMaskColorCount(ShapeHandle* handle);
PaletteRecord* GetShapePalette(ShapeHandle* handle);
int HitTestShape(ShapeHandle* handle, int x, int y);

ShapeHandle* GetNullShape();
void SetShapeSubstitute(ShapeHandle* handle, int state);
ShapeFrame* NewEmptyFrame();
// A private handle (state 4) showing a 16-bit bitmap in place; the pixels must outlive it.
ShapeHandle* WrapBitmapAsShape(const uint16_t* pixels, int width, int height, int xOffset, int yOffset,
                               int pitchBytes);
void FreeShape(ShapeHandle* handle);

// Gives back the palette records a loaded chain holds (the pack palette reference of a 0x300
// pack member, its own records otherwise).
void ReleaseShapePalettes(ShapeHandle* handle);

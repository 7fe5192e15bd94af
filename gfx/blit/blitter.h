// The software blitter: the draw command it executes, the in-memory sprite frame, the one shared
// blitter state, the draw-op table and the services every blitter uses (clipping, render target).
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/blit/colour_tables.h"

// 256 colours, a variant key and the next recoloured variant (defined with the draw list).
struct PaletteRecord;

// In-memory run-length sprite frame. Nothing inside the frame memory is a pointer: the row table
// and the 8-byte run records hold byte offsets from `data`, so a frame can be moved or mapped as
// one block. A run is {u16 count, s16 start column (x offset included), then either u32 pixel
// offset (run records) or count 16-bit pixels inline}; a row ends at a run of count 0.
struct ShapeFrame {
    int32_t runLayout = 0;    // 1 = 8-byte run records, other values = inline runs
    int32_t format = 0;       // 768 = one palette index byte a pixel; 0 and 512 = 16-bit pixels
    int32_t width = 0, height = 0;
    int32_t xOffset = 0, yOffset = 0;  // top-left corner relative to the draw point
    uint32_t pixelBase = 0, alphaBase = 0;  // offsets: a pixel's alpha lies alphaBase - pixelBase further
    bool hasAlpha = false;                  // an alpha plane exists at that distance
    const uint16_t* palette = nullptr;      // 256 colours in the target format (8-bit frames)
    uint32_t rowTable = 0;                  // offset of `height` u32 offsets of each row's first run
    const uint8_t* data = nullptr;          // frame memory
    uint32_t size = 0;                      // bytes of frame memory
    const ShapeFrame* next = nullptr;       // the next frame of the chain, or null
    bool chainStop = false;                 // drawing stops after this frame
    PaletteRecord* paletteRecord = nullptr; // 8-bit frames: the record `palette` belongs to, or null
    uint8_t maskColours = 0;                // 8-bit frames: leading palette entries of the mask group
    uint32_t depthBlock = 0;                // offset of the depth block's 24-byte head, 0 = none
    // Frames whose pixels live outside their frame memory (a wrapped bitmap): run records' pixel
    // offsets and the alpha plane count from here, and `pixelSize` bytes are readable. Null: from
    // `data`. Only run-record frames use it; inline runs always hold their pixels.
    const uint8_t* pixelMemory = nullptr;
    uint32_t pixelSize = 0;
};

// Where run records' pixel offsets count from: the one place the blitters, the frame check, the
// recolour copies and the hit test take it.
inline const uint8_t* FramePixelBase(const ShapeFrame& frame) {
    return frame.pixelMemory ? frame.pixelMemory : frame.data;
}

constexpr int32_t kRunRecords = 1;
constexpr int32_t kFormatIndexed = 768;

// Checks a frame against its memory: row table, every run header, pixel and alpha range inside
// `size`, runs inside the width. The blitters rely on frames that pass (the shape loader checks
// every frame it expands); `needAlpha` also checks the alpha plane.
bool ValidateShapeFrame(const ShapeFrame& frame, bool needAlpha);

// Glyph set of the font code: glyph g occupies stride x height bytes from bits + g x stride x height.
struct GlyphSet {
    int32_t count = 0;
    int32_t stride = 0;  // bytes per row
    int32_t width = 0, height = 0;
    const uint8_t* bits = nullptr;
};

// Surface descriptor of the surface copy (op 17).
struct SurfaceDesc {
    const uint16_t* pixels = nullptr;
    int32_t xOffset = 0, yOffset = 0;
    int32_t pitch = 0;  // in pixels
    int32_t width = 0, height = 0;  // size of the pixel array, for the bounds of the copy
};

// Perspective plane (op 18): the parameter block and the texture record.
struct PlaneParams {
    int32_t xMask = 0, yMask = 0;  // texture width - 1, height - 1 (powers of two)
    int32_t uOrigin = 0, vOrigin = 0;
    int32_t depthFactor = 0;  // P
    int32_t vFactor = 0;      // K
};
struct TextureDesc {
    int32_t pitch = 0;  // in pixels
    int32_t width = 0, height = 0;
    const uint16_t* pixels = nullptr;
};

// What the per-run callback of op 93 is told about one visible run. Columns are frame columns.
struct RunCallbackInfo {
    const uint8_t* runPixels;  // the run's first pixel
    int runColumn;             // its frame column
    uint16_t* targetRow;       // target row of the run, target column 0
    int frameColumn0;          // target column of frame column 0
    int first, end;            // visible frame columns of the run
    int frameRow;
};
using RunCallback = void (*)(const RunCallbackInfo& run, uint32_t user);

constexpr uint32_t kOpAlphaFlag = 0x8000;

// One draw command as the blitters read it. Pointers live in pointer-sized fields only.
struct DrawCommand {
    uint32_t opcode = 0;  // low byte = op; 0x8000 = the frame carries a 5-bit alpha plane
    int32_t x = 0, y = 0;
    int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    int32_t scaleX = 0x10000, scaleY = 0x10000;  // 16.16; bitmap and light-map ops: width and height
    const void* frame = nullptr;     // ShapeFrame, GlyphSet, light grid, bitmap pixels, texture record
    uint32_t param = 0;              // colour in the target format, or packed values
    const void* paramPtr = nullptr;  // remap table, mask frame or array, surface, parameter block
    int32_t depth = 0;               // low 16 bits compared as signed
    uint16_t pitch = 0;              // bitmap pitch in bytes, glyph index, light-grid pitch
    uint8_t depthMode = 0;           // 1 = occluded pixels on a checkerboard, 2 = occluded not drawn
    int8_t level = -1;               // -1 = none, else 0..n-1
    uint16_t effect0 = 0, effect1 = 0;
    RunCallback callback = nullptr;  // op 93
    const uint16_t* paletteCopy = nullptr;
};

struct SpanArgs;
using RowRoutine = void (*)(SpanArgs& span);

// The blitters' one process-wide drawing state.
struct BlitterState {
    int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    int32_t visibleWidth = 0, visibleHeight = 0;
    int32_t firstColumn = 0, firstRow = 0, endColumn = 0, endRow = 0;
    // The command's clip window intersected with the target, before any narrowing.
    int32_t commandLeft = 0, commandTop = 0, commandRight = 0, commandBottom = 0;
    uint16_t* target = nullptr;
    int32_t pitch = 0;   // bytes
    int32_t targetWidth = 0, targetHeight = 0;
    int32_t* rowOffsets = nullptr;  // one per target row
    int32_t rowOffsetCount = 0;
    const int16_t* const* zMapRows = nullptr;
    int32_t zMapWidth = 0, zMapHeight = 0;
    int32_t originX = 0, originY = 0;
    uint16_t columnMap[20480] = {};
    int32_t is555 = 0;
    uint32_t halfMask = 0xF7DEF7DE;
    RowRoutine rowRoutine = nullptr;
    const uint16_t* levelTable = nullptr;
    const uint16_t* scaleA = nullptr;  // fixed-opacity source table
    const uint16_t* scaleB = nullptr;  // fixed-opacity destination table
    int32_t scaleLevelA = -1, scaleLevelB = -1;  // their levels
    const uint16_t* paletteCopy = nullptr;
    const uint16_t* palette = nullptr;
    int32_t frameFormat = 0;
    AlphaPair alphaPairs[32] = {};
    int32_t pairsLevel = -1;  // the level alphaPairs hold a plain copy's pairs for, -1 = other pairs
    // 0: the table path only; 1: SSE2 vector forms where an effect has one; 2: AVX2 forms too
    // where the processor has it; 3: AVX-512 masked moves too where the processor has them.
    int32_t vectorRows = 3;
    const uint16_t* remapTable = nullptr;   // ops 36, 37, 85, 86
    const ShapeFrame* maskFrame = nullptr;  // op 90
    RunCallback callback = nullptr;         // op 93
    uint8_t scratch[2048] = {};
};

extern BlitterState g_blit;

// Per-run (per-span) arguments a driver hands to the row routine. Columns are target columns.
struct SpanArgs {
    const uint8_t* src = nullptr;  // the run's first pixel
    uint32_t srcOffset = 0;        // its offset in the frame memory
    int c0 = 0;                    // frame column of the run's first pixel
    int first = 0, end = 0;        // target columns [first, end)
    int frameColumn0 = 0;          // unscaled: target column of frame column 0
    int targetRow = 0;             // Y
    int frameRow = 0;
    int rowsLeft = 0;              // rows left to draw after this one, plus one (displacement mask)
    uint16_t* dstRow = nullptr;    // target row, column 0
    ptrdiff_t alphaDistance = 0;
    uint32_t p1 = 0, p2 = 0;
    uint32_t* mask = nullptr;      // the call's displacement mask (reduced as rows run out)
    const int16_t* zRow = nullptr; // z-map row of targetRow, or null when outside the z-map
    int16_t depth = 0;
    const ShapeFrame* frame = nullptr;
};

// Services.
void InitBlitter();
// Sets the pixel format, builds every table and the draw-op table. 0 when memory is short.
int StartBlitter(int is555);
void StopBlitter();
void DispatchDrawOp(const DrawCommand& cmd);
// Loads the command's clip rectangle, intersected with the target, into the clip window;
// false when nothing can be drawn.
bool LoadClipWindow(const DrawCommand& cmd);
int ClipToWindow(int x0, int y0, int x1, int y1);
// The target every blitter writes through; rowOffsets is sized by the height. 0 on a bad target.
int SetRenderTarget(uint16_t* pixels, int pitchBytes, int width, int height);
// The z-map rows (row i of `width` depths) and the draw origin the depth-tested sprites subtract.
void SetZMapRows(const int16_t* const* rows, int width, int height);
void SetDrawOrigin(int x, int y);
void GetDrawOrigin(int* x, int* y);

using DrawOpEntry = void (*)(const DrawCommand& cmd);
extern DrawOpEntry DrawOpTable[256];
void FillRunTimeOps();

// Sprite drivers.
void BlitRuns(int x, int y, const ShapeFrame* frame, uint32_t p1, uint32_t p2);
void BlitRunsDepth(int x, int y, const ShapeFrame* frame, int depth, uint32_t p1, uint32_t p2);
void BlitRunsScaled(int x, int y, const ShapeFrame* frame, int scaleX, int scaleY, uint32_t p1, uint32_t p2);
void BlitRunsScaledDepth(int x, int y, const ShapeFrame* frame, int scaleX, int scaleY, int depth, uint32_t p1,
                         uint32_t p2);

// Glyphs, fills, bitmaps, surfaces, plane, outline and rotation.
void BlitGlyph1(int x, int y, const GlyphSet* set, int index, uint32_t colour);
void BlitGlyph1Blend(int x, int y, const GlyphSet* set, int index, uint32_t colour, int level);
void BlitGlyphAA(int x, int y, const GlyphSet* set, int index);
void BlitGlyphTwoColour(int x, int y, const GlyphSet* set, int index, uint32_t colour, uint32_t second);
void BlitPerspectivePlane(int x, int y, const PlaneParams* params, const TextureDesc* texture, int level);
void BlitOutline(int x, int y, const ShapeFrame* frame, uint32_t colour);
void BlitRotated(int x, int y, const ShapeFrame* frame, int angle);

// Light map (op 34): the flush's executor; false when the light-level pointers do not allow it.
bool RunLightMap(const DrawCommand& cmd);
void BlitLightMap(int x, int y, const uint8_t* grid, int columns, int rows, int stride);

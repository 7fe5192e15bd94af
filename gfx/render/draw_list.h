// The per-frame draw-command list: commands recorded into 4096 layers from a rewound frame pool,
// executed in layer order through the draw-op table at the end of the frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/blit/blitter.h"

constexpr int kLayerCount = 4096;

// Frame pool: memory for one frame's commands and copies; rewound, never freed, between frames.
int CreateFramePool(size_t firstBlockBytes);
void FreeFramePool();
void* AllocFramePool(size_t bytes);  // null when the heap refuses a new block
DrawCommand* AllocDrawCommand();     // null when the pool cannot supply one (traced)
void InsertDrawCommand(DrawCommand* cmd, uint32_t layer);
void PrepareDrawCommand(DrawCommand* cmd, uint32_t opcode);
void FlushDrawList();
void ResetDrawList();
// Counts the times the list was emptied: what was recorded under an earlier value is gone, so
// memory that commands point at may be reused only once the value has moved on.
uint32_t GetDrawListFrame();
int GetFlushedCount();
// Commands recorded since the list was last emptied (0 when nothing is recorded).
int GetRecordedCount();
// The index-th command recorded into a layer this frame, or null (for the debug overlay and tests).
const DrawCommand* GetLayerCommand(int layer, int index);
int GetFramePoolUsed();
// Commands dropped since start-up because the pool had no memory (shown by the debug overlay).
int GetDroppedCommandCount();
// Caps the bytes the pool may hold in all (SIZE_MAX, the default, for none); a block beyond the
// cap is refused as a refusing heap would, so the commands that need it are dropped.
void SetFramePoolLimit(size_t bytes);

uint32_t PaletteShiftKey(uint32_t seed, const void* data, size_t bytes);
// A new palette variant on the heap, linked directly behind `base` when given: the source
// through the palette-shift settings (keyed by them), or a plain copy (key 0) without settings.
// Null when the heap refuses the record.
struct PaletteShiftChannel;
PaletteRecord* CreatePaletteVariant(PaletteRecord* base, const uint16_t* source, int colourCount,
                                    const PaletteShiftChannel* settings);
// Frees every record of the chain; returns null.
PaletteRecord* FreePaletteVariants(PaletteRecord* first);
// (N - o) << 16 | source weight, with the current level applied to the source weight.
uint32_t OpacityPair(int opacity, int level);

// Frame recorders: one command per frame of the chain at the same position (x, y, first frame,
// layer, then the extras); scaled ones take 16.16 factors after the layer, a negative one mirroring.
void RecordFrames(int x, int y, const ShapeFrame* f, int layer);
void RecordFramesZ(int x, int y, const ShapeFrame* f, int layer, int zMode, int z);
void RecordFramesSilhouette(int x, int y, const ShapeFrame* f, int layer, uint32_t colour);
void RecordFramesSilhouetteZ(int x, int y, const ShapeFrame* f, int layer, uint32_t colour, int zMode, int z);
void RecordFramesAdditive(int x, int y, const ShapeFrame* f, int layer);
void RecordFramesAdditiveZ(int x, int y, const ShapeFrame* f, int layer, int zMode, int z);
void RecordFramesSubtractive(int x, int y, const ShapeFrame* f, int layer);
void RecordFramesSubtractiveZ(int x, int y, const ShapeFrame* f, int layer, int zMode, int z);
void RecordFramesTranslucent(int x, int y, const ShapeFrame* f, int layer, int opacity);
void RecordFramesTranslucentZ(int x, int y, const ShapeFrame* f, int layer, int opacity, int zMode, int z);
void RecordFramesShadow(int x, int y, const ShapeFrame* f, int layer, uint32_t colour);
void RecordFramesShadowZ(int x, int y, const ShapeFrame* f, int layer, uint32_t colour, int zMode, int z);
void RecordFramesHalfTint(int x, int y, const ShapeFrame* f, int layer, uint32_t colour);
void RecordFramesHalfTintZ(int x, int y, const ShapeFrame* f, int layer, uint32_t colour, int zMode, int z);
void RecordFramesDisplaced(int x, int y, const ShapeFrame* f, int layer, int d);
void RecordFramesDisplacedZ(int x, int y, const ShapeFrame* f, int layer, int d, int zMode, int z);
void RecordFramesColor22(int x, int y, const ShapeFrame* f, int layer, uint32_t colour);
void RecordFramesAltLevel(int x, int y, const ShapeFrame* f, int layer);
void RecordFramesAltLevelZ(int x, int y, const ShapeFrame* f, int layer, int zMode, int z);
void RecordFramesTinted(int x, int y, const ShapeFrame* f, int layer, uint32_t colour);
void RecordFramesTintedZ(int x, int y, const ShapeFrame* f, int layer, uint32_t colour, int zMode, int z);
void RecordFramesDisplaced2(int x, int y, const ShapeFrame* f, int layer, int d, int e);
void RecordFramesDisplaced2Z(int x, int y, const ShapeFrame* f, int layer, int d, int e, int zMode, int z);
void RecordFramesShade(int x, int y, const ShapeFrame* f, int layer);
void RecordFramesShadeZ(int x, int y, const ShapeFrame* f, int layer, int zMode, int z);
void RecordFramesRemapped(int x, int y, const ShapeFrame* f, int layer, const uint16_t* table);
void RecordFramesRemappedZ(int x, int y, const ShapeFrame* f, int layer, int zMode, int z, const uint16_t* table);
void RecordFramesMasked(int x, int y, const ShapeFrame* f, int layer, const ShapeFrame* mask);
void RecordFramesCallback(int x, int y, const ShapeFrame* f, int layer, uint32_t value, RunCallback callback);
void RecordFramesScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy);
void RecordFramesScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int zMode, int z);
void RecordFramesSilhouetteScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, uint32_t colour);
void RecordFramesSilhouetteScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy,
                                   uint32_t colour, int zMode, int z);
void RecordFramesAdditiveScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy);
void RecordFramesAdditiveScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int zMode, int z);
void RecordFramesSubtractiveScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy);
void RecordFramesSubtractiveScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int zMode, int z);
void RecordFramesTranslucentScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int opacity);
void RecordFramesTranslucentScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int opacity,
                                    int zMode, int z);
void RecordFramesShadowScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, uint32_t colour);
void RecordFramesShadowScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, uint32_t colour,
                               int zMode, int z);
void RecordFramesHalfTintScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, uint32_t colour);
void RecordFramesHalfTintScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy,
                                 uint32_t colour, int zMode, int z);
void RecordFramesDisplacedScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int d);
void RecordFramesDisplacedScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int d,
                                  int zMode, int z);
void RecordFramesColor22Scaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, uint32_t colour);
void RecordFramesAltLevelScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy);
void RecordFramesAltLevelScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int zMode, int z);
void RecordFramesTintedScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, uint32_t colour);
void RecordFramesTintedScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, uint32_t colour,
                               int zMode, int z);
void RecordFramesDisplaced2Scaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int d, int e);
void RecordFramesDisplaced2ScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int d, int e,
                                   int zMode, int z);
void RecordFramesRemappedScaled(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, const uint16_t* table);
void RecordFramesRemappedScaledZ(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int zMode,
                                 int z, const uint16_t* table);
// Alpha wrappers: every frame of the chain on its own, with the alpha flag set for frames that
// carry an alpha plane; chain-stop flags are not looked at.
void RecordFramesAlpha(int x, int y, const ShapeFrame* f, int layer);
void RecordFramesZAlpha(int x, int y, const ShapeFrame* f, int layer, int zMode, int z);
void RecordFramesSilhouetteAlpha(int x, int y, const ShapeFrame* f, int layer, uint32_t colour);
void RecordFramesSilhouetteZAlpha(int x, int y, const ShapeFrame* f, int layer, uint32_t colour, int zMode, int z);
void RecordFramesTranslucentAlpha(int x, int y, const ShapeFrame* f, int layer, int opacity);
void RecordFramesTranslucentZAlpha(int x, int y, const ShapeFrame* f, int layer, int opacity, int zMode, int z);
void RecordFramesShadowAlpha(int x, int y, const ShapeFrame* f, int layer, uint32_t colour);
void RecordFramesShadowZAlpha(int x, int y, const ShapeFrame* f, int layer, uint32_t colour, int zMode, int z);
void RecordFramesRemappedAlpha(int x, int y, const ShapeFrame* f, int layer, const uint16_t* table);
void RecordFramesRemappedZAlpha(int x, int y, const ShapeFrame* f, int layer, int zMode, int z,
                                const uint16_t* table);
void RecordFramesCallbackAlpha(int x, int y, const ShapeFrame* f, int layer, uint32_t value, RunCallback callback);
void RecordFramesScaledAlpha(int x, int y, const ShapeFrame* f, int layer, int sx, int sy);
void RecordFramesScaledZAlpha(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int zMode, int z);
void RecordFramesSilhouetteScaledAlpha(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, uint32_t colour);
void RecordFramesSilhouetteScaledZAlpha(int x, int y, const ShapeFrame* f, int layer, int sx, int sy,
                                        uint32_t colour, int zMode, int z);
void RecordFramesTranslucentScaledAlpha(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int opacity);
void RecordFramesTranslucentScaledZAlpha(int x, int y, const ShapeFrame* f, int layer, int sx, int sy,
                                         int opacity, int zMode, int z);
void RecordFramesShadowScaledAlpha(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, uint32_t colour);
void RecordFramesShadowScaledZAlpha(int x, int y, const ShapeFrame* f, int layer, int sx, int sy,
                                    uint32_t colour, int zMode, int z);
void RecordFramesRemappedScaledAlpha(int x, int y, const ShapeFrame* f, int layer, int sx, int sy,
                                     const uint16_t* table);
void RecordFramesRemappedScaledZAlpha(int x, int y, const ShapeFrame* f, int layer, int sx, int sy, int zMode,
                                      int z, const uint16_t* table);

// Bitmap, glyph, light-map and fill recorders. Bitmap pitches are in bytes unless named.
void RecordBitmap(int x, int y, int w, int h, const uint16_t* pixels, int layer);
void RecordBitmapRect(int x, int y, int w, int h, int sx, int sy, int sourcePitch, const uint16_t* pixels, int layer);
void RecordBitmapRectFx(int x, int y, int w, int h, int sx, int sy, int sourcePitch, const uint16_t* pixels,
                        int layer, uint16_t effect);
void RecordBitmapRectZ(int x, int y, int w, int h, int sx, int sy, int sourcePitch, const uint16_t* pixels,
                       int layer, int zMode, int z);
void RecordBitmapZ(int x, int y, int w, int h, const uint16_t* pixels, int layer, int zMode, int z);
void RecordBitmapKeyed(int x, int y, int w, int h, const uint16_t* pixels, int layer, uint32_t colour);
void RecordBitmapWithParams(int x, int y, int w, int h, const uint16_t* pixels, int layer, const uint8_t* mask);
void RecordBitmap39(int x, int y, int w, int h, const uint8_t* pixels, int layer);
void RecordBitmap40(int x, int y, int w, int h, const uint8_t* pixels, int layer, const uint8_t* mask);
void RecordBitmap44(int x, int y, int w, int h, const uint8_t* pixels, int layer, uint16_t effect);
void RecordBitmap45(int x, int y, int w, int h, const uint8_t* pixels, int layer, const uint8_t* mask,
                    uint16_t effect);
void RecordLightMap(int x, int y, int columns, int rows, int stride, int ignored, const uint8_t* grid, int layer);
void RecordGlyph(int x, int y, const GlyphSet* g, int layer, int index, uint32_t colour);
void RecordGlyph35(int x, int y, const GlyphSet* g, int layer, int index, uint32_t colour);
void RecordGlyph41(int x, int y, const GlyphSet* g, int layer, int index, uint32_t colour, uint16_t effect);
void RecordGlyphBits(int x, int y, int w, int h, const uint8_t* bits, int layer, uint32_t colour);
void RecordFrameBox(int x, int y, const ShapeFrame* f, int layer, uint32_t parameter, int w, int h);
void RecordFill(int x, int y, int w, int h, int layer, uint32_t colour);
void RecordFillZ(int x, int y, int w, int h, int layer, uint32_t colour, int zMode, int z);
void RecordFillHalf(int x, int y, int w, int h, int layer, uint32_t colour);
void RecordFillHalfZ(int x, int y, int w, int h, int layer, uint32_t colour, int zMode, int z);

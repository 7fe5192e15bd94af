// Shape drawing calls: each loads the shape on first use and hands its first frame to one frame
// recorder of the draw list (one command per frame of the chain). Composite shapes are walked
// part by part at unscaled offsets on the same layer, to a depth of 16.
#pragma once
#include <cstdint>

#include "gfx/blit/blitter.h"
#include "gfx/shape/shape_frame.h"

// The call table: one row per call with its recorder and the arguments after (x, y, shape,
// layer), in the recorder's order. Rows of the "Alpha" calls name the alpha wrappers.
#define VEYRUN_SHAPE_CALLS(X)                                                                                  \
    X(DrawShape, RecordFrames, (), ())                                                                         \
    X(DrawShapeZ, RecordFramesZ, (, int zMode, int z), (, zMode, z))                                           \
    X(DrawShapeScaled, RecordFramesScaled, (, int sx, int sy), (, sx, sy))                                     \
    X(DrawShapeScaled2, RecordFramesScaled, (, int sx, int sy), (, sx, sy))                                    \
    X(DrawShapeScaledZ, RecordFramesScaledZ, (, int sx, int sy, int zMode, int z), (, sx, sy, zMode, z))        \
    X(DrawShapeAlpha, RecordFramesAlpha, (), ())                                                               \
    X(DrawShapeAlphaZ, RecordFramesZAlpha, (, int zMode, int z), (, zMode, z))                                 \
    X(DrawShapeAlphaScaled, RecordFramesScaledAlpha, (, int sx, int sy), (, sx, sy))                           \
    X(DrawShapeAlphaScaledZ, RecordFramesScaledZAlpha, (, int sx, int sy, int zMode, int z),                    \
      (, sx, sy, zMode, z))                                                                                    \
    X(DrawShapeSilhouette, RecordFramesSilhouette, (, uint32_t colour), (, colour))                            \
    X(DrawShapeSilhouetteZ, RecordFramesSilhouetteZ, (, uint32_t colour, int zMode, int z), (, colour, zMode, z)) \
    X(DrawShapeSilhouetteScaled, RecordFramesSilhouetteScaled, (, int sx, int sy, uint32_t colour),             \
      (, sx, sy, colour))                                                                                      \
    X(DrawShapeSilhouetteScaledZ, RecordFramesSilhouetteScaledZ,                                               \
      (, int sx, int sy, uint32_t colour, int zMode, int z), (, sx, sy, colour, zMode, z))                     \
    X(DrawShapeAlphaSilhouette, RecordFramesSilhouetteAlpha, (, uint32_t colour), (, colour))                  \
    X(DrawShapeAlphaSilhouetteZ, RecordFramesSilhouetteZAlpha, (, uint32_t colour, int zMode, int z),           \
      (, colour, zMode, z))                                                                                    \
    X(DrawShapeAlphaSilhouetteScaled, RecordFramesSilhouetteScaledAlpha, (, int sx, int sy, uint32_t colour),   \
      (, sx, sy, colour))                                                                                      \
    X(DrawShapeAlphaSilhouetteScaledZ, RecordFramesSilhouetteScaledZAlpha,                                     \
      (, int sx, int sy, uint32_t colour, int zMode, int z), (, sx, sy, colour, zMode, z))                     \
    X(DrawShapeAdditive, RecordFramesAdditive, (), ())                                                         \
    X(DrawShapeAdditiveZ, RecordFramesAdditiveZ, (, int zMode, int z), (, zMode, z))                           \
    X(DrawShapeAdditiveScaled, RecordFramesAdditiveScaled, (, int sx, int sy), (, sx, sy))                     \
    X(DrawShapeAdditiveScaledZ, RecordFramesAdditiveScaledZ, (, int sx, int sy, int zMode, int z),              \
      (, sx, sy, zMode, z))                                                                                    \
    X(DrawShapeSubtractive, RecordFramesSubtractive, (), ())                                                   \
    X(DrawShapeSubtractiveZ, RecordFramesSubtractiveZ, (, int zMode, int z), (, zMode, z))                     \
    X(DrawShapeSubtractiveScaled, RecordFramesSubtractiveScaled, (, int sx, int sy), (, sx, sy))               \
    X(DrawShapeSubtractiveScaledZ, RecordFramesSubtractiveScaledZ, (, int sx, int sy, int zMode, int z),        \
      (, sx, sy, zMode, z))                                                                                    \
    X(DrawShapeTranslucent, RecordFramesTranslucent, (, int opacity), (, opacity))                             \
    X(DrawShapeTranslucentZ, RecordFramesTranslucentZ, (, int opacity, int zMode, int z), (, opacity, zMode, z)) \
    X(DrawShapeTranslucentScaled, RecordFramesTranslucentScaled, (, int sx, int sy, int opacity),               \
      (, sx, sy, opacity))                                                                                     \
    X(DrawShapeTranslucentScaledZ, RecordFramesTranslucentScaledZ,                                             \
      (, int sx, int sy, int opacity, int zMode, int z), (, sx, sy, opacity, zMode, z))                        \
    X(DrawShapeAlphaTranslucent, RecordFramesTranslucentAlpha, (, int opacity), (, opacity))                   \
    X(DrawShapeAlphaTranslucentZ, RecordFramesTranslucentZAlpha, (, int opacity, int zMode, int z),             \
      (, opacity, zMode, z))                                                                                   \
    X(DrawShapeAlphaTranslucentScaled, RecordFramesTranslucentScaledAlpha, (, int sx, int sy, int opacity),     \
      (, sx, sy, opacity))                                                                                     \
    X(DrawShapeAlphaTranslucentScaledZ, RecordFramesTranslucentScaledZAlpha,                                   \
      (, int sx, int sy, int opacity, int zMode, int z), (, sx, sy, opacity, zMode, z))                        \
    X(DrawShapeShadow, RecordFramesShadow, (, uint32_t colour), (, colour))                                    \
    X(DrawShapeShadowZ, RecordFramesShadowZ, (, uint32_t colour, int zMode, int z), (, colour, zMode, z))       \
    X(DrawShapeShadowScaled, RecordFramesShadowScaled, (, int sx, int sy, uint32_t colour), (, sx, sy, colour)) \
    X(DrawShapeShadowScaledZ, RecordFramesShadowScaledZ, (, int sx, int sy, uint32_t colour, int zMode, int z), \
      (, sx, sy, colour, zMode, z))                                                                            \
    X(DrawShapeAlphaShadow, RecordFramesShadowAlpha, (, uint32_t colour), (, colour))                          \
    X(DrawShapeAlphaShadowZ, RecordFramesShadowZAlpha, (, uint32_t colour, int zMode, int z), (, colour, zMode, z)) \
    X(DrawShapeAlphaShadowScaled, RecordFramesShadowScaledAlpha, (, int sx, int sy, uint32_t colour),           \
      (, sx, sy, colour))                                                                                      \
    X(DrawShapeAlphaShadowScaledZ, RecordFramesShadowScaledZAlpha,                                             \
      (, int sx, int sy, uint32_t colour, int zMode, int z), (, sx, sy, colour, zMode, z))                     \
    X(DrawShapeHalfTint, RecordFramesHalfTint, (, uint32_t colour), (, colour))                                \
    X(DrawShapeHalfTintZ, RecordFramesHalfTintZ, (, uint32_t colour, int zMode, int z), (, colour, zMode, z))   \
    X(DrawShapeHalfTintScaled, RecordFramesHalfTintScaled, (, int sx, int sy, uint32_t colour), (, sx, sy, colour)) \
    X(DrawShapeHalfTintScaledZ, RecordFramesHalfTintScaledZ,                                                   \
      (, int sx, int sy, uint32_t colour, int zMode, int z), (, sx, sy, colour, zMode, z))                     \
    X(DrawShapeDisplaced, RecordFramesDisplaced, (, int d), (, d))                                             \
    X(DrawShapeDisplacedZ, RecordFramesDisplacedZ, (, int d, int zMode, int z), (, d, zMode, z))               \
    X(DrawShapeDisplacedScaled, RecordFramesDisplacedScaled, (, int sx, int sy, int d), (, sx, sy, d))         \
    X(DrawShapeDisplacedScaledZ, RecordFramesDisplacedScaledZ, (, int sx, int sy, int d, int zMode, int z),     \
      (, sx, sy, d, zMode, z))                                                                                 \
    X(DrawShapeColor22, RecordFramesColor22, (, uint32_t colour), (, colour))                                  \
    X(DrawShapeColor22Scaled, RecordFramesColor22Scaled, (, int sx, int sy, uint32_t colour), (, sx, sy, colour)) \
    X(DrawShapeAltLevel, RecordFramesAltLevel, (), ())                                                         \
    X(DrawShapeAltLevelZ, RecordFramesAltLevelZ, (, int zMode, int z), (, zMode, z))                           \
    X(DrawShapeAltLevelScaled, RecordFramesAltLevelScaled, (, int sx, int sy), (, sx, sy))                     \
    X(DrawShapeAltLevelScaledZ, RecordFramesAltLevelScaledZ, (, int sx, int sy, int zMode, int z),              \
      (, sx, sy, zMode, z))                                                                                    \
    X(DrawShapeTinted, RecordFramesTinted, (, uint32_t colour), (, colour))                                    \
    X(DrawShapeTintedZ, RecordFramesTintedZ, (, uint32_t colour, int zMode, int z), (, colour, zMode, z))       \
    X(DrawShapeTintedScaled, RecordFramesTintedScaled, (, int sx, int sy, uint32_t colour), (, sx, sy, colour)) \
    X(DrawShapeTintedScaledZ, RecordFramesTintedScaledZ, (, int sx, int sy, uint32_t colour, int zMode, int z), \
      (, sx, sy, colour, zMode, z))                                                                            \
    X(DrawShapeDisplaced2, RecordFramesDisplaced2, (, int d, int e), (, d, e))                                 \
    X(DrawShapeDisplaced2Z, RecordFramesDisplaced2Z, (, int d, int e, int zMode, int z), (, d, e, zMode, z))    \
    X(DrawShapeDisplaced2Scaled, RecordFramesDisplaced2Scaled, (, int sx, int sy, int d, int e), (, sx, sy, d, e)) \
    X(DrawShapeDisplaced2ScaledZ, RecordFramesDisplaced2ScaledZ,                                               \
      (, int sx, int sy, int d, int e, int zMode, int z), (, sx, sy, d, e, zMode, z))                          \
    X(DrawShapeShade, RecordFramesShade, (), ())                                                               \
    X(DrawShapeShadeZ, RecordFramesShadeZ, (, int zMode, int z), (, zMode, z))                                 \
    X(DrawShapeRemapped, RecordFramesRemapped, (, const uint16_t* table), (, table))                           \
    X(DrawShapeRemappedZ, RecordFramesRemappedZ, (, int zMode, int z, const uint16_t* table), (, zMode, z, table)) \
    X(DrawShapeRemappedScaled, RecordFramesRemappedScaled, (, int sx, int sy, const uint16_t* table),           \
      (, sx, sy, table))                                                                                       \
    X(DrawShapeRemappedScaledZ, RecordFramesRemappedScaledZ,                                                   \
      (, int sx, int sy, int zMode, int z, const uint16_t* table), (, sx, sy, zMode, z, table))                \
    X(DrawShapeAlphaRemapped, RecordFramesRemappedAlpha, (, const uint16_t* table), (, table))                 \
    X(DrawShapeAlphaRemappedZ, RecordFramesRemappedZAlpha, (, int zMode, int z, const uint16_t* table),         \
      (, zMode, z, table))                                                                                     \
    X(DrawShapeAlphaRemappedScaled, RecordFramesRemappedScaledAlpha, (, int sx, int sy, const uint16_t* table), \
      (, sx, sy, table))                                                                                       \
    X(DrawShapeAlphaRemappedScaledZ, RecordFramesRemappedScaledZAlpha,                                         \
      (, int sx, int sy, int zMode, int z, const uint16_t* table), (, sx, sy, zMode, z, table))                \
    X(DrawShapeCallback, RecordFramesCallback, (, uint32_t value, RunCallback callback), (, value, callback))

// Strips one pair of parentheses. The table wraps its last two columns in parentheses so that
// their commas do not split the arguments of X; written directly before such a column, this macro
// takes the column as its own argument list and gives back the bare text. The leading comma
// belongs inside the column: "(, int zMode, int z)" becomes ", int zMode, int z" and continues the
// list after `layer`, while "()" becomes nothing and leaves no stray comma. It stays defined after
// the declarations below because shape_draw.cpp unwraps both columns with it when it defines the
// calls.
#define VEYRUN_SHAPE_UNPAREN(...) __VA_ARGS__
// Turns one table row into a prototype. The row of DrawShapeZ gives "void DrawShapeZ(int x, int y,
// ShapeHandle* shape, int layer, int zMode, int z);". The `recorder` and `args` columns are
// accepted but dropped, since X always passes four arguments, so the recorders need not be
// declared where this header is included; only shape_draw.cpp, which takes their addresses, needs
// them. The parameter types in the row must be known here, though, such as RunCallback in the last
// row.
#define VEYRUN_SHAPE_DECLARE(name, recorder, params, args) \
    void name(int x, int y, ShapeHandle* shape, int layer VEYRUN_SHAPE_UNPAREN params);
// Declares every call of the table; no semicolon follows because each expansion brings its own.
// shape_draw.cpp expands the same rows into the bodies, so a new row gets its prototype and its
// definition together and the two cannot drift apart. Its recorder must accept (x, y, frame,
// layer, extras) with the extras in the order of the last column, and must not be overloaded, as
// its type is deduced from its address. Neighbouring ints swapped in that column still compile, so
// check the order by hand: colours stand before zMode and z, but the remap table stands after
// them.
VEYRUN_SHAPE_CALLS(VEYRUN_SHAPE_DECLARE)
#undef VEYRUN_SHAPE_DECLARE

// Blends through the mask shape's first frame (op 90); both shapes are loaded.
void DrawShapeMasked(int x, int y, ShapeHandle* shape, int layer, ShapeHandle* mask);
// Walks the shape and loads every part; records nothing.
void DrawShapeNoOp(int x, int y, ShapeHandle* shape, int layer, int unused1, int unused2);

// Composite parts deeper than this draw nothing (a part list may hold its own handle).
constexpr int kCompositeDepthLimit = 16;

// Every recorder against the table of ops it records: op number, whether it takes the alpha flag,
// scale, depth test, and what it stores in the parameter (levelled colour, raw colour, opacity
// pair, displacement with its narrowed clip, table, mask or callback).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/blit/blitter.h"
#include "gfx/blit/colour_tables.h"
#include "gfx/blit/frame_builder.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/gfx/blit/blit_fixture.h"

namespace recorders_test {

constexpr int kLayer = 7, kLevel = 10, kZMode = 2, kZ = 345, kSx = 0x18000, kSy = -0x10000;
constexpr uint32_t kColour = 0x7BEF;
constexpr int kD = 5, kE = 3;

enum Param { kNone, kLevelled, kRaw, kOpacity, kDisplaced, kDisplaced2, kTable, kMask, kCallback, kBox };

struct Row {
    const char* name;
    std::function<void(const ShapeFrame*)> record;
    uint32_t op;
    bool honoursAlpha;
    bool scaled;
    bool depth;
    Param param;
};

class Recorders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartRenderer(), 1);
        SetScreenSize(200, 100);
        SetClipRect(0, 0, 200, 100);
        SetDrawOrigin(3, 4);
        SetDrawLevel(kLevel);
    }
    void TearDown() override {
        SetDrawOrigin(0, 0);
        SetDrawLevel(-1);
        g_render.alphaFlag = 0;
        ResetDrawList();
        ShutdownRenderer();
    }
};

const uint16_t g_table[4] = {};
void Callback(const RunCallbackInfo&, uint32_t) {}

TEST_F(Recorders, EachFrameRecorderStoresItsOpAndFields) {
    auto frame = blit_test::PatternSpec(4, 4, 3);
    auto built = BuildShapeFrame(frame);
    const ShapeFrame* mask = &built->frame;
    const int x = 10, y = 20;
    const int L = kLayer;
#define U(name, op, f, param, ...) \
    Row{#name, [&](const ShapeFrame* fr) { name(x, y, fr, L __VA_OPT__(, ) __VA_ARGS__); }, op, f, false, false, param}
#define UZ(name, op, f, param, ...) \
    Row{#name, [&](const ShapeFrame* fr) { name(x, y, fr, L __VA_OPT__(, ) __VA_ARGS__); }, op, f, false, true, param}
#define S(name, op, f, param, ...) \
    Row{#name, [&](const ShapeFrame* fr) { name(x, y, fr, L, kSx, kSy __VA_OPT__(, ) __VA_ARGS__); }, op, f, true, false, param}
#define SZ(name, op, f, param, ...) \
    Row{#name, [&](const ShapeFrame* fr) { name(x, y, fr, L, kSx, kSy __VA_OPT__(, ) __VA_ARGS__); }, op, f, true, true, param}
    const Row rows[] = {
        U(RecordFrames, 0, true, kNone),
        UZ(RecordFramesZ, 50, true, kNone, kZMode, kZ),
        U(RecordFramesSilhouette, 2, true, kLevelled, kColour),
        UZ(RecordFramesSilhouetteZ, 52, true, kLevelled, kColour, kZMode, kZ),
        U(RecordFramesAdditive, 4, false, kNone),
        UZ(RecordFramesAdditiveZ, 54, false, kNone, kZMode, kZ),
        U(RecordFramesSubtractive, 6, false, kNone),
        UZ(RecordFramesSubtractiveZ, 56, false, kNone, kZMode, kZ),
        U(RecordFramesTranslucent, 8, true, kOpacity, 8),
        UZ(RecordFramesTranslucentZ, 58, true, kOpacity, 8, kZMode, kZ),
        U(RecordFramesShadow, 10, true, kLevelled, kColour),
        UZ(RecordFramesShadowZ, 60, true, kLevelled, kColour, kZMode, kZ),
        U(RecordFramesHalfTint, 12, false, kLevelled, kColour),
        UZ(RecordFramesHalfTintZ, 62, false, kLevelled, kColour, kZMode, kZ),
        U(RecordFramesDisplaced, 20, false, kDisplaced, kD),
        UZ(RecordFramesDisplacedZ, 70, false, kDisplaced, kD, kZMode, kZ),
        U(RecordFramesColor22, 22, false, kLevelled, kColour),
        U(RecordFramesAltLevel, 24, false, kNone),
        UZ(RecordFramesAltLevelZ, 74, false, kNone, kZMode, kZ),
        U(RecordFramesTinted, 26, false, kRaw, kColour),
        UZ(RecordFramesTintedZ, 76, false, kRaw, kColour, kZMode, kZ),
        U(RecordFramesDisplaced2, 28, false, kDisplaced2, kD, kE),
        UZ(RecordFramesDisplaced2Z, 78, false, kDisplaced2, kD, kE, kZMode, kZ),
        U(RecordFramesShade, 32, false, kNone),
        UZ(RecordFramesShadeZ, 82, false, kNone, kZMode, kZ),
        U(RecordFramesRemapped, 37, true, kTable, g_table),
        UZ(RecordFramesRemappedZ, 85, true, kTable, kZMode, kZ, g_table),
        U(RecordFramesMasked, 90, false, kMask, mask),
        U(RecordFramesCallback, 93, true, kCallback, 77u, &Callback),
        S(RecordFramesScaled, 1, true, kNone),
        SZ(RecordFramesScaledZ, 51, true, kNone, kZMode, kZ),
        S(RecordFramesSilhouetteScaled, 3, true, kLevelled, kColour),
        SZ(RecordFramesSilhouetteScaledZ, 53, true, kLevelled, kColour, kZMode, kZ),
        S(RecordFramesAdditiveScaled, 5, false, kNone),
        SZ(RecordFramesAdditiveScaledZ, 55, false, kNone, kZMode, kZ),
        S(RecordFramesSubtractiveScaled, 7, false, kNone),
        SZ(RecordFramesSubtractiveScaledZ, 57, false, kNone, kZMode, kZ),
        S(RecordFramesTranslucentScaled, 9, true, kOpacity, 8),
        SZ(RecordFramesTranslucentScaledZ, 59, true, kOpacity, 8, kZMode, kZ),
        S(RecordFramesShadowScaled, 11, true, kLevelled, kColour),
        SZ(RecordFramesShadowScaledZ, 61, true, kLevelled, kColour, kZMode, kZ),
        S(RecordFramesHalfTintScaled, 13, false, kLevelled, kColour),
        SZ(RecordFramesHalfTintScaledZ, 63, false, kLevelled, kColour, kZMode, kZ),
        S(RecordFramesDisplacedScaled, 21, false, kDisplaced, kD),
        SZ(RecordFramesDisplacedScaledZ, 71, false, kDisplaced, kD, kZMode, kZ),
        S(RecordFramesColor22Scaled, 23, false, kLevelled, kColour),
        S(RecordFramesAltLevelScaled, 25, false, kNone),
        SZ(RecordFramesAltLevelScaledZ, 75, false, kNone, kZMode, kZ),
        S(RecordFramesTintedScaled, 27, false, kRaw, kColour),
        SZ(RecordFramesTintedScaledZ, 77, false, kRaw, kColour, kZMode, kZ),
        S(RecordFramesDisplaced2Scaled, 29, false, kDisplaced2, kD, kE),
        SZ(RecordFramesDisplaced2ScaledZ, 79, false, kDisplaced2, kD, kE, kZMode, kZ),
        S(RecordFramesRemappedScaled, 36, true, kTable, g_table),
        SZ(RecordFramesRemappedScaledZ, 86, true, kTable, kZMode, kZ, g_table),
        // Alpha wrappers: the flag comes from the frame's alpha plane, not from the caller.
        U(RecordFramesAlpha, 0, true, kNone),
        UZ(RecordFramesZAlpha, 50, true, kNone, kZMode, kZ),
        U(RecordFramesSilhouetteAlpha, 2, true, kLevelled, kColour),
        UZ(RecordFramesSilhouetteZAlpha, 52, true, kLevelled, kColour, kZMode, kZ),
        U(RecordFramesTranslucentAlpha, 8, true, kOpacity, 8),
        UZ(RecordFramesTranslucentZAlpha, 58, true, kOpacity, 8, kZMode, kZ),
        U(RecordFramesShadowAlpha, 10, true, kLevelled, kColour),
        UZ(RecordFramesShadowZAlpha, 60, true, kLevelled, kColour, kZMode, kZ),
        U(RecordFramesRemappedAlpha, 37, true, kTable, g_table),
        UZ(RecordFramesRemappedZAlpha, 85, true, kTable, kZMode, kZ, g_table),
        U(RecordFramesCallbackAlpha, 93, true, kCallback, 77u, &Callback),
        S(RecordFramesScaledAlpha, 1, true, kNone),
        SZ(RecordFramesScaledZAlpha, 51, true, kNone, kZMode, kZ),
        S(RecordFramesSilhouetteScaledAlpha, 3, true, kLevelled, kColour),
        SZ(RecordFramesSilhouetteScaledZAlpha, 53, true, kLevelled, kColour, kZMode, kZ),
        S(RecordFramesTranslucentScaledAlpha, 9, true, kOpacity, 8),
        SZ(RecordFramesTranslucentScaledZAlpha, 59, true, kOpacity, 8, kZMode, kZ),
        S(RecordFramesShadowScaledAlpha, 11, true, kLevelled, kColour),
        SZ(RecordFramesShadowScaledZAlpha, 61, true, kLevelled, kColour, kZMode, kZ),
        S(RecordFramesRemappedScaledAlpha, 36, true, kTable, g_table),
        SZ(RecordFramesRemappedScaledZAlpha, 86, true, kTable, kZMode, kZ, g_table),
    };
#undef U
#undef UZ
#undef S
#undef SZ
    auto withAlpha = BuildShapeFrame(blit_test::PatternSpec(4, 4, 3, false, true));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const bool wrapper = std::string(r.name).ends_with("Alpha");
        ResetDrawList();
        // Plain recorders take the render state's flag; wrappers set it from the frame.
        g_render.alphaFlag = wrapper ? 0 : kOpAlphaFlag;
        r.record(wrapper ? &withAlpha->frame : &built->frame);
        g_render.alphaFlag = 0;
        const DrawCommand* c = GetLayerCommand(kLayer, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(GetLayerCommand(kLayer, 1), nullptr);
        EXPECT_EQ(c->opcode, r.op | (r.honoursAlpha ? kOpAlphaFlag : 0));
        EXPECT_EQ(c->x, x + 3);
        EXPECT_EQ(c->y, y + 4);
        EXPECT_EQ(c->scaleX, r.scaled ? kSx : 0x10000);
        EXPECT_EQ(c->scaleY, r.scaled ? kSy : 0x10000);
        EXPECT_EQ(c->depthMode, r.depth ? kZMode : 0);
        EXPECT_EQ(c->depth, r.depth ? kZ : 0);
        EXPECT_EQ(c->level, kLevel);
        EXPECT_EQ(c->clipRight, r.param == kDisplaced || r.param == kDisplaced2 ? 200 - kD : 200);
        switch (r.param) {
            case kNone: EXPECT_EQ(c->param, 0u); break;
            case kLevelled: EXPECT_EQ(c->param, ApplyColourLevel(kColour, kLevel)); break;
            case kRaw: EXPECT_EQ(c->param, kColour); break;
            case kOpacity: EXPECT_EQ(c->param, OpacityPair(8, kLevel)); break;
            case kDisplaced: EXPECT_EQ(c->param, static_cast<uint32_t>(kD)); break;
            case kDisplaced2: EXPECT_EQ(c->param, static_cast<uint32_t>(kD | kE << 16)); break;
            case kTable: EXPECT_EQ(c->paramPtr, g_table); break;
            case kMask: EXPECT_EQ(c->paramPtr, mask); break;
            case kCallback:
                EXPECT_EQ(c->callback, &Callback);
                EXPECT_EQ(c->param, 77u);
                break;
            case kBox: break;
        }
    }
}

TEST_F(Recorders, MissingTablesMasksAndCallbacksRecordNothing) {
    auto built = BuildShapeFrame(blit_test::PatternSpec(4, 4, 3));
    RecordFramesRemapped(0, 0, &built->frame, kLayer, nullptr);
    RecordFramesRemappedScaledZ(0, 0, &built->frame, kLayer, kSx, kSy, 1, 0, nullptr);
    RecordFramesMasked(0, 0, &built->frame, kLayer, nullptr);
    RecordFramesCallback(0, 0, &built->frame, kLayer, 1, nullptr);
    RecordFrames(0, 0, nullptr, kLayer);
    RecordBitmap(0, 0, 4, 4, nullptr, kLayer);
    RecordGlyph(0, 0, nullptr, kLayer, 0, 0);
    RecordLightMap(0, 0, 2, 2, 3, 0, nullptr, kLayer);
    EXPECT_EQ(GetLayerCommand(kLayer, 0), nullptr);
}

TEST_F(Recorders, BitmapRecordersStoreSizePitchAndTheirExtras) {
    std::vector<uint16_t> picture(30 * 20, 0x1234);
    std::vector<uint8_t> bytes(30 * 20, 1);
    const uint8_t mask[4] = {};
    struct BitmapRow {
        const char* name;
        std::function<void()> record;
        uint32_t op;
        const void* frame;
        int pitch;
        uint32_t param;
        const void* paramPtr;
        uint16_t effect;
        bool depth;
    };
    const uint16_t* p = picture.data();
    const uint8_t* b = bytes.data();
    const BitmapRow rows[] = {
        {"RecordBitmap", [&] { RecordBitmap(1, 2, 6, 5, p, kLayer); }, 19, p, 12, 0, nullptr, 0, false},
        {"RecordBitmapRect", [&] { RecordBitmapRect(1, 2, 6, 5, 4, 3, 30, p, kLayer); }, 19, p + 4 + 3 * 30, 60, 0,
         nullptr, 0, false},
        {"RecordBitmapRectFx", [&] { RecordBitmapRectFx(1, 2, 6, 5, 4, 3, 30, p, kLayer, 0xF81F); }, 42,
         p + 4 + 3 * 30, 60, 0, nullptr, 0xF81F, false},
        {"RecordBitmapRectZ", [&] { RecordBitmapRectZ(1, 2, 6, 5, 4, 3, 30, p, kLayer, kZMode, kZ); }, 69,
         p + 4 + 3 * 30, 60, 0, nullptr, 0, true},
        {"RecordBitmapZ", [&] { RecordBitmapZ(1, 2, 6, 5, p, kLayer, kZMode, kZ); }, 69, p, 12, 0, nullptr, 0, true},
        {"RecordBitmapKeyed", [&] { RecordBitmapKeyed(1, 2, 6, 5, p, kLayer, kColour); }, 30, p, 12, kColour, nullptr,
         0, false},
        {"RecordBitmapWithParams", [&] { RecordBitmapWithParams(1, 2, 6, 5, p, kLayer, mask); }, 31, p, 12, 0, mask, 0,
         false},
        {"RecordBitmap39", [&] { RecordBitmap39(1, 2, 6, 5, b, kLayer); }, 39, b, 6, 0, nullptr, 0, false},
        {"RecordBitmap40", [&] { RecordBitmap40(1, 2, 6, 5, b, kLayer, mask); }, 40, b, 6, 0, mask, 0, false},
        {"RecordBitmap44", [&] { RecordBitmap44(1, 2, 6, 5, b, kLayer, 9); }, 44, b, 6, 0, nullptr, 9, false},
        {"RecordBitmap45", [&] { RecordBitmap45(1, 2, 6, 5, b, kLayer, mask, 9); }, 45, b, 6, 0, mask, 9, false},
    };
    for (const BitmapRow& r : rows) {
        SCOPED_TRACE(r.name);
        ResetDrawList();
        r.record();
        const DrawCommand* c = GetLayerCommand(kLayer, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->opcode, r.op);
        EXPECT_EQ(c->x, 4);
        EXPECT_EQ(c->y, 6);
        EXPECT_EQ(c->scaleX, 6);
        EXPECT_EQ(c->scaleY, 5);
        EXPECT_EQ(c->frame, r.frame);
        EXPECT_EQ(c->pitch, r.pitch);
        EXPECT_EQ(c->param, r.param);
        EXPECT_EQ(c->paramPtr, r.paramPtr);
        EXPECT_EQ(c->effect0, r.effect);
        EXPECT_EQ(c->effect1, 0);
        EXPECT_EQ(c->depthMode, r.depth ? kZMode : 0);
        EXPECT_EQ(c->depth, r.depth ? kZ : 0);
    }
}

TEST_F(Recorders, GlyphRecordersStoreTheirColourLevelled) {
    const GlyphSet glyphs{};
    struct GlyphRow {
        const char* name;
        std::function<void()> record;
        uint32_t op;
        uint16_t effect;
    };
    const GlyphRow rows[] = {
        {"RecordGlyph", [&] { RecordGlyph(1, 2, &glyphs, kLayer, 6, 0xFFFF); }, 14, 0},
        {"RecordGlyph35", [&] { RecordGlyph35(1, 2, &glyphs, kLayer, 6, 0xFFFF); }, 35, 0},
        {"RecordGlyph41", [&] { RecordGlyph41(1, 2, &glyphs, kLayer, 6, 0xFFFF, 9); }, 41, 9},
    };
    for (int level : {kLevel, 16}) {
        SetDrawLevel(level);
        for (const GlyphRow& r : rows) {
            SCOPED_TRACE(std::string(r.name) + " level " + std::to_string(level));
            ResetDrawList();
            r.record();
            const DrawCommand* c = GetLayerCommand(kLayer, 0);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->opcode, r.op);
            EXPECT_EQ(c->frame, &glyphs);
            EXPECT_EQ(c->pitch, 6);
            EXPECT_EQ(c->param, ApplyColourLevel(0xFFFF, level));
            EXPECT_EQ(c->effect0, r.effect);
        }
    }
    // The fill beside them (op 15) at level 16: 0x7BCF.
    ResetDrawList();
    RecordFill(1, 2, 3, 4, kLayer, 0xFFFF);
    ASSERT_NE(GetLayerCommand(kLayer, 0), nullptr);
    EXPECT_EQ(GetLayerCommand(kLayer, 0)->param, 0x7BCFu);
}

TEST_F(Recorders, GlyphBitsAreCopiedIntoThePoolAndDrawn) {
    SetDrawOrigin(0, 0);
    SetDrawLevel(-1);
    uint8_t bits[3 * 2] = {0xFF, 0x80, 0x00, 0x00, 0x81, 0x00};  // 9 wide: two bytes a row
    RecordGlyphBits(2, 1, 9, 3, bits, kLayer, 0xFFFF);
    bits[0] = 0;  // the recorder keeps its own copy
    blit_test::Target t(200, 100, 0);
    RenderToBuffer(&t.At(0, 0), (200 + 16) * 2);
    for (int x = 2; x < 11; ++x) EXPECT_EQ(t.At(x, 1), 0xFFFF) << x;
    EXPECT_EQ(t.At(2, 2), 0);
    EXPECT_EQ(t.At(2, 3), 0xFFFF);
    EXPECT_EQ(t.At(9, 3), 0xFFFF);
    EXPECT_EQ(t.At(3, 3), 0);
}

}  // namespace recorders_test

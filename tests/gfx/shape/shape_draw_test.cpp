// Shape drawing calls: every row of the call table records its recorder's op, composites are
// walked at unscaled offsets on one layer and stop at depth 16, the alpha calls flag kind-4
// frames, the masked call loads both shapes.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/shape/shape_draw.h"
#include "tests/gfx/blit/blit_fixture.h"
#include "tests/gfx/shape/shape_files.h"

using namespace shape_test;

namespace {

// Checks the drawing calls by the commands they leave on a layer; only the last test renders
// pixels, which it compares with a golden picture. The other tests write encoded frames as files,
// get handles for them, clear the draw list, make a call and read the layer back through
// GetLayerCommand or Count. The clearing matters because commands stay on the list, so an earlier
// call would upset both the count and index 0. Plain supplies one-row frames for this, with 4
// bytes a pixel for kind 4 and 2 otherwise.
std::vector<uint8_t> Plain(int width, int kind = 2) {
    FileFrame f;
    f.kind = kind, f.width = width;
    f.runs = {{0, 0, kind == 4 ? std::vector<uint8_t>(4 * static_cast<size_t>(width), 0x80) : std::vector<uint8_t>(2 * static_cast<size_t>(width), 0x11)}};
    return EncodeChain({f});
}

// Probes indices from 0 until GetLayerCommand returns null, so an empty layer gives 0.
int Count(int layer) {
    int n = 0;
    while (GetLayerCommand(layer, n)) ++n;
    return n;
}

// One entry for each 16-bit value. The call table checks recorded commands and does not render, so
// the values of the entries do not matter to it.
const uint16_t g_zeroRemap[65536] = {};
void NoRun(const RunCallbackInfo&, uint32_t) {}

}  // namespace

// Runs every row on a kind-4 and on a kind-2 shape, so one table covers the opcode with and
// without the alpha flag.
TEST_F(ShapeTest, EveryCallRecordsItsOpOnItsLayer) {
    ShapeHandle* h = LoadLocalShape(Write("one", Plain(3)).c_str());
    ShapeHandle* a = LoadLocalShape(Write("alpha", Plain(3, 4)).c_str());
    // The call is a plain function pointer, so the lambdas in the table cannot capture: the shape
    // comes in as the argument and the rest must be constants or globals such as g_zeroRemap.
    struct Row {
        const char* name;
        void (*call)(ShapeHandle*);
        uint32_t op;
    };
// The variadic part keeps the commas of a call together, and the same text becomes the row's name,
// so a failure prints the whole call, such as DrawShape(1, 2, s, 5). Rows must name the shape s,
// as the lambda's parameter does.
#define ROW(op, ...) Row{#__VA_ARGS__, [](ShapeHandle* s) { __VA_ARGS__; }, op}
    // Every row draws at x 1 on layer 5, which the loop below relies on. A Z call usually has the
    // op of its plain form plus 50, as in 4 and 54, but the unscaled remap pairs 37 with 85.
    // Scaled forms usually add 1, yet the plain remap goes from 37 down to 36, so take the op of a
    // new row from its recorder and not from the pattern.
    const Row rows[] = {
        ROW(0, DrawShape(1, 2, s, 5)),
        ROW(50, DrawShapeZ(1, 2, s, 5, 2, 9)),
        ROW(1, DrawShapeScaled(1, 2, s, 5, 0x20000, 0x10000)),
        ROW(1, DrawShapeScaled2(1, 2, s, 5, 0x20000, 0x10000)),
        ROW(51, DrawShapeScaledZ(1, 2, s, 5, 0x20000, 0x10000, 2, 9)),
        ROW(0 | kOpAlphaFlag, DrawShapeAlpha(1, 2, s, 5)),
        ROW(50 | kOpAlphaFlag, DrawShapeAlphaZ(1, 2, s, 5, 2, 9)),
        ROW(1 | kOpAlphaFlag, DrawShapeAlphaScaled(1, 2, s, 5, 0x20000, 0x10000)),
        ROW(51 | kOpAlphaFlag, DrawShapeAlphaScaledZ(1, 2, s, 5, 0x20000, 0x10000, 2, 9)),
        ROW(2, DrawShapeSilhouette(1, 2, s, 5, 0xF800)),
        ROW(52, DrawShapeSilhouetteZ(1, 2, s, 5, 0xF800, 2, 9)),
        ROW(3, DrawShapeSilhouetteScaled(1, 2, s, 5, 0x20000, 0x10000, 0xF800)),
        ROW(53, DrawShapeSilhouetteScaledZ(1, 2, s, 5, 0x20000, 0x10000, 0xF800, 2, 9)),
        ROW(2 | kOpAlphaFlag, DrawShapeAlphaSilhouette(1, 2, s, 5, 0xF800)),
        ROW(52 | kOpAlphaFlag, DrawShapeAlphaSilhouetteZ(1, 2, s, 5, 0xF800, 2, 9)),
        ROW(3 | kOpAlphaFlag, DrawShapeAlphaSilhouetteScaled(1, 2, s, 5, 0x20000, 0x10000, 0xF800)),
        ROW(53 | kOpAlphaFlag, DrawShapeAlphaSilhouetteScaledZ(1, 2, s, 5, 0x20000, 0x10000, 0xF800, 2, 9)),
        ROW(4, DrawShapeAdditive(1, 2, s, 5)),
        ROW(54, DrawShapeAdditiveZ(1, 2, s, 5, 2, 9)),
        ROW(5, DrawShapeAdditiveScaled(1, 2, s, 5, 0x20000, 0x10000)),
        ROW(55, DrawShapeAdditiveScaledZ(1, 2, s, 5, 0x20000, 0x10000, 2, 9)),
        ROW(6, DrawShapeSubtractive(1, 2, s, 5)),
        ROW(56, DrawShapeSubtractiveZ(1, 2, s, 5, 2, 9)),
        ROW(7, DrawShapeSubtractiveScaled(1, 2, s, 5, 0x20000, 0x10000)),
        ROW(57, DrawShapeSubtractiveScaledZ(1, 2, s, 5, 0x20000, 0x10000, 2, 9)),
        ROW(8, DrawShapeTranslucent(1, 2, s, 5, 16)),
        ROW(58, DrawShapeTranslucentZ(1, 2, s, 5, 16, 2, 9)),
        ROW(9, DrawShapeTranslucentScaled(1, 2, s, 5, 0x20000, 0x10000, 16)),
        ROW(59, DrawShapeTranslucentScaledZ(1, 2, s, 5, 0x20000, 0x10000, 16, 2, 9)),
        ROW(8 | kOpAlphaFlag, DrawShapeAlphaTranslucent(1, 2, s, 5, 16)),
        ROW(58 | kOpAlphaFlag, DrawShapeAlphaTranslucentZ(1, 2, s, 5, 16, 2, 9)),
        ROW(9 | kOpAlphaFlag, DrawShapeAlphaTranslucentScaled(1, 2, s, 5, 0x20000, 0x10000, 16)),
        ROW(59 | kOpAlphaFlag, DrawShapeAlphaTranslucentScaledZ(1, 2, s, 5, 0x20000, 0x10000, 16, 2, 9)),
        ROW(10, DrawShapeShadow(1, 2, s, 5, 0x1234)),
        ROW(60, DrawShapeShadowZ(1, 2, s, 5, 0x1234, 2, 9)),
        ROW(11, DrawShapeShadowScaled(1, 2, s, 5, 0x20000, 0x10000, 0x1234)),
        ROW(61, DrawShapeShadowScaledZ(1, 2, s, 5, 0x20000, 0x10000, 0x1234, 2, 9)),
        ROW(10 | kOpAlphaFlag, DrawShapeAlphaShadow(1, 2, s, 5, 0x1234)),
        ROW(60 | kOpAlphaFlag, DrawShapeAlphaShadowZ(1, 2, s, 5, 0x1234, 2, 9)),
        ROW(11 | kOpAlphaFlag, DrawShapeAlphaShadowScaled(1, 2, s, 5, 0x20000, 0x10000, 0x1234)),
        ROW(61 | kOpAlphaFlag, DrawShapeAlphaShadowScaledZ(1, 2, s, 5, 0x20000, 0x10000, 0x1234, 2, 9)),
        ROW(12, DrawShapeHalfTint(1, 2, s, 5, 0x1234)),
        ROW(62, DrawShapeHalfTintZ(1, 2, s, 5, 0x1234, 2, 9)),
        ROW(13, DrawShapeHalfTintScaled(1, 2, s, 5, 0x20000, 0x10000, 0x1234)),
        ROW(63, DrawShapeHalfTintScaledZ(1, 2, s, 5, 0x20000, 0x10000, 0x1234, 2, 9)),
        ROW(20, DrawShapeDisplaced(1, 2, s, 5, 3)),
        ROW(70, DrawShapeDisplacedZ(1, 2, s, 5, 3, 2, 9)),
        ROW(21, DrawShapeDisplacedScaled(1, 2, s, 5, 0x20000, 0x10000, 3)),
        ROW(71, DrawShapeDisplacedScaledZ(1, 2, s, 5, 0x20000, 0x10000, 3, 2, 9)),
        ROW(22, DrawShapeColor22(1, 2, s, 5, 0x1234)),
        ROW(23, DrawShapeColor22Scaled(1, 2, s, 5, 0x20000, 0x10000, 0x1234)),
        ROW(24, DrawShapeAltLevel(1, 2, s, 5)),
        ROW(74, DrawShapeAltLevelZ(1, 2, s, 5, 2, 9)),
        ROW(25, DrawShapeAltLevelScaled(1, 2, s, 5, 0x20000, 0x10000)),
        ROW(75, DrawShapeAltLevelScaledZ(1, 2, s, 5, 0x20000, 0x10000, 2, 9)),
        ROW(26, DrawShapeTinted(1, 2, s, 5, 0x1234)),
        ROW(76, DrawShapeTintedZ(1, 2, s, 5, 0x1234, 2, 9)),
        ROW(27, DrawShapeTintedScaled(1, 2, s, 5, 0x20000, 0x10000, 0x1234)),
        ROW(77, DrawShapeTintedScaledZ(1, 2, s, 5, 0x20000, 0x10000, 0x1234, 2, 9)),
        ROW(28, DrawShapeDisplaced2(1, 2, s, 5, 3, 1)),
        ROW(78, DrawShapeDisplaced2Z(1, 2, s, 5, 3, 1, 2, 9)),
        ROW(29, DrawShapeDisplaced2Scaled(1, 2, s, 5, 0x20000, 0x10000, 3, 1)),
        ROW(79, DrawShapeDisplaced2ScaledZ(1, 2, s, 5, 0x20000, 0x10000, 3, 1, 2, 9)),
        ROW(32, DrawShapeShade(1, 2, s, 5)),
        ROW(82, DrawShapeShadeZ(1, 2, s, 5, 2, 9)),
        ROW(37, DrawShapeRemapped(1, 2, s, 5, g_zeroRemap)),
        ROW(85, DrawShapeRemappedZ(1, 2, s, 5, 2, 9, g_zeroRemap)),
        ROW(36, DrawShapeRemappedScaled(1, 2, s, 5, 0x20000, 0x10000, g_zeroRemap)),
        ROW(86, DrawShapeRemappedScaledZ(1, 2, s, 5, 0x20000, 0x10000, 2, 9, g_zeroRemap)),
        ROW(37 | kOpAlphaFlag, DrawShapeAlphaRemapped(1, 2, s, 5, g_zeroRemap)),
        ROW(85 | kOpAlphaFlag, DrawShapeAlphaRemappedZ(1, 2, s, 5, 2, 9, g_zeroRemap)),
        ROW(36 | kOpAlphaFlag, DrawShapeAlphaRemappedScaled(1, 2, s, 5, 0x20000, 0x10000, g_zeroRemap)),
        ROW(86 | kOpAlphaFlag, DrawShapeAlphaRemappedScaledZ(1, 2, s, 5, 0x20000, 0x10000, 2, 9, g_zeroRemap)),
        ROW(93, DrawShapeCallback(1, 2, s, 5, 7, &NoRun)),
        ROW(90, DrawShapeMasked(1, 2, s, 5, s)),
    };
#undef ROW
    for (const Row& row : rows) {
        ResetDrawList();
        row.call(a);  // kind 4: the Alpha calls set the alpha flag
        const DrawCommand* c = GetLayerCommand(5, 0);
        // A fatal check, because the lines below read through the pointer. It ends the test at the
        // first row that records nothing.
        ASSERT_NE(c, nullptr) << row.name;
        EXPECT_EQ(c->opcode, row.op) << row.name;
        EXPECT_EQ(c->x, 1) << row.name;
        // The command points at the handle's own frame, so the addresses are compared and not the
        // contents.
        EXPECT_EQ(c->frame, a->frame) << row.name;
        EXPECT_EQ(Count(5), 1) << row.name;
        ResetDrawList();
        row.call(h);  // kind 2: never the flag
        ASSERT_NE(GetLayerCommand(5, 0), nullptr) << row.name;
        // The mask keeps the op number and drops the alpha flag: 50 | kOpAlphaFlag is expected as
        // 50 here. Rows without the flag are unchanged, since their ops are all below 256.
        EXPECT_EQ(GetLayerCommand(5, 0)->opcode, row.op & 0xFF) << row.name;
    }
    ResetDrawList();
    // Without the reset above, the command of the last table row would still be on layer 5 and be
    // counted here.
    DrawShapeNoOp(1, 2, h, 5, 0, 0);
    EXPECT_EQ(Count(5), 0);
}

TEST_F(ShapeTest, CompositePartsAreDrawnAtUnscaledOffsetsOnOneLayer) {
    // GetLocalShape hands out the handle without reading the file; the parts are loaded when the
    // composite is drawn. That is why their frame pointers are compared only after the call.
    ShapeHandle* first = GetLocalShape(Write("p1", Plain(2)).c_str());
    ShapeHandle* second = GetLocalShape(Write("p2", Plain(4)).c_str());
    // The first two numbers are offsets from the composite's position. Drawn at (100, 100), the
    // parts land at (90, 100) and (110, 105).
    const CompositePart parts[2] = {{-10, 0, first, 0}, {10, 5, second, 0}};
    const CompositeParts list{2, parts};
    // Built by hand, with no file behind it. The handle points at the list and the list at the
    // array, so both must outlive the drawing calls.
    ShapeHandle composite;
    composite.flags = kShapeComposite;
    composite.state = kShapeReady;
    composite.parts = &list;
    ResetDrawList();
    DrawShape(100, 100, &composite, 7);
    ASSERT_EQ(Count(7), 2);
    EXPECT_EQ(GetLayerCommand(7, 0)->x, 90);
    EXPECT_EQ(GetLayerCommand(7, 0)->y, 100);
    EXPECT_EQ(GetLayerCommand(7, 0)->frame, first->frame);
    EXPECT_EQ(GetLayerCommand(7, 1)->x, 110);
    EXPECT_EQ(GetLayerCommand(7, 1)->y, 105);
    EXPECT_EQ(GetLayerCommand(7, 1)->frame, second->frame);
    ResetDrawList();
    DrawShapeScaled(100, 100, &composite, 7, 0x20000, 0x20000);
    ASSERT_EQ(Count(7), 2);
    // The scale travels in the command and leaves the offset alone, so x is still 100 + 10 = 110.
    EXPECT_EQ(GetLayerCommand(7, 1)->x, 110);
    EXPECT_EQ(GetLayerCommand(7, 1)->scaleX, 0x20000);
    // A composite that holds itself draws 16 levels and returns.
    CompositePart loop[2] = {{1, 0, nullptr, 0}, {0, 0, first, 0}};
    const CompositeParts loopList{2, loop};
    ShapeHandle self;
    self.flags = kShapeComposite;
    self.parts = &loopList;
    // The cycle is closed last, because self must exist before its address can go into its own
    // part list. The list points at the array, so it sees the change.
    loop[0].shape = &self;
    ResetDrawList();
    DrawShape(0, 0, &self, 7);
    // Each level goes down into part 0 before it draws part 1, so it adds one command on the way
    // back. Part 0 moves x by 1 a level: with a limit of 16 the levels stand at x 0 to 15, and the
    // one at 15 is recorded first.
    EXPECT_EQ(Count(7), kCompositeDepthLimit);
    EXPECT_EQ(GetLayerCommand(7, 0)->x, kCompositeDepthLimit - 1);  // the deepest part comes first
}

TEST_F(ShapeTest, AlphaCallFlagsKindFourFramesAndKeepsTheChainStop) {
    FileFrame plain;
    // The stop on the first frame separates the two calls: DrawShape ends there with one command,
    // while DrawShapeAlpha goes on to the second frame and records two.
    plain.width = 2, plain.chainStop = true;
    plain.runs = {{0, 0, Px16({1, 2})}};
    FileFrame alpha;
    alpha.kind = 4, alpha.width = 1;
    alpha.runs = {{0, 0, {1, 2, 3, 200}}};
    ShapeHandle* h = LoadLocalShape(Write("chain", EncodeChain({plain, alpha})).c_str());
    ResetDrawList();
    DrawShapeAlpha(0, 0, h, 3);
    ASSERT_EQ(Count(3), 2);
    EXPECT_EQ(GetLayerCommand(3, 0)->opcode, 0u);
    // The flag is decided for each frame and not for the whole call: the kind-2 frame before this
    // one has op 0 without it.
    EXPECT_EQ(GetLayerCommand(3, 1)->opcode, kOpAlphaFlag);
    ResetDrawList();
    DrawShape(0, 0, h, 3);
    EXPECT_EQ(Count(3), 1);
    // The alpha call has to pass the stop without clearing it in the frame, or later plain draws
    // of this handle would run on into the second frame.
    EXPECT_TRUE(h->frame->chainStop);
}

TEST_F(ShapeTest, EffectFamiliesDrawTheGoldenPicture) {
    // A 12 x 10 frame with gaps, an alpha plane on the right half and a hot-spot.
    FileFrame f;
    f.kind = 4, f.width = 12, f.height = 10, f.hotX = 2, f.hotY = 3;
    for (int y = 0; y < 10; ++y) {
        std::vector<uint8_t> px;
        // Row y starts at column y % 3 and ends at column 11, so the gaps are on the left. The
        // alpha changes at the seventh pixel of the run, which is column 6 in row 0 but column 8
        // in row 2.
        for (int x = 0; x < 12 - (y % 3); ++x)
            px.insert(px.end(), {static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 25), static_cast<uint8_t>(200 - x * 10),
                                 static_cast<uint8_t>(x < 6 ? 255 : 60 + x * 10)});
        f.runs.push_back({y, y % 3, px});
    }
    // Draw takes a plain function pointer, so the lambda cannot capture. Statics let it reach the
    // shapes without the user pointer, which is null here.
    static ShapeHandle* shape;
    static ShapeHandle* composite;
    shape = LoadLocalShape(Write("fx", EncodeChain({f})).c_str());
    // A failed load would still give a drawable handle, showing the null shape's frame, so the
    // test stops before it compares a wrong picture.
    ASSERT_EQ(shape->state, kShapeReady);
    // The second part is only (6, 4) away in a 12 x 10 frame, so the two overlap and their drawing
    // order shows.
    static CompositePart parts[2] = {{0, 0, nullptr, 0}, {6, 4, nullptr, 0}};
    parts[0].shape = parts[1].shape = shape;
    static const CompositeParts list{2, parts};
    static ShapeHandle c;
    c.flags = kShapeComposite;
    c.parts = &list;
    composite = &c;
    static std::vector<uint16_t> table(65536);
    // Flips the six green bits of a 565 pixel and keeps red and blue: 0x0000 becomes 0x07E0 and
    // 0xFFFF becomes 0xF81F.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(i ^ 0x07E0);
    const std::vector<uint16_t> out = Draw(160, 64, 0x18E3, [](void*) {
        int cell = 0;
        // Hands out cells 20 pixels apart, eight to a row: cell 9 gives x = 4 + 20 = 24 and y = 5
        // + 20 = 25. The hot-spot then moves an unscaled frame left by 2 and up by 3. A call
        // inserted in the middle shifts all later cells and changes the golden picture, so new
        // ones belong at the end.
        auto at = [&](int* x, int* y) { *x = 4 + (cell % 8) * 20, *y = 5 + (cell / 8) * 20, ++cell; };
        int x, y;
        at(&x, &y), DrawShape(x, y, shape, 1);
        at(&x, &y), DrawShapeAlpha(x, y, shape, 1);
        at(&x, &y), DrawShapeAdditive(x, y, shape, 1);
        at(&x, &y), DrawShapeSubtractive(x, y, shape, 1);
        at(&x, &y), DrawShapeAlphaTranslucent(x, y, shape, 1, 12);
        at(&x, &y), DrawShapeShadow(x, y, shape, 1, 0x001F);
        at(&x, &y), DrawShapeHalfTint(x, y, shape, 1, 0xF800);
        at(&x, &y), DrawShapeAltLevel(x, y, shape, 1);
        at(&x, &y), DrawShapeTinted(x, y, shape, 1, 0x07E0);
        at(&x, &y), DrawShapeDisplaced(x, y, shape, 1, 2);
        at(&x, &y), DrawShapeRemapped(x, y, shape, 1, table.data());
        at(&x, &y), DrawShapeMasked(x, y, shape, 1, shape);
        at(&x, &y), DrawShapeScaled(x, y, shape, 1, 0x18000, 0xC000);
        // The x scale is negative, so the start is moved right by 12, the frame's width.
        at(&x, &y), DrawShapeScaled(x + 12, y, shape, 1, -0x10000, 0x10000);
        at(&x, &y), DrawShapeAlphaZ(x, y, shape, 1, 2, 100);
        at(&x, &y), DrawShapeAlphaScaledZ(x, y, shape, 1, 0x14000, 0x14000, 1, 100);
        at(&x, &y), DrawShape(x, y, composite, 1);
    }, nullptr);
    EXPECT_TRUE(blit_test::MatchesGolden("shape_calls_565", out, 160, 64));
}

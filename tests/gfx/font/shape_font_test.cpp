// Shape fonts: a kind-1 half-width part draws the shape named by folder, file and code, loaded
// from "LocalShape"; the shape system's reset loads them again.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/shape/shape_draw.h"
#include "tests/gfx/shape/shape_files.h"

using namespace shape_test;

namespace {

std::vector<uint8_t> Glyph(int width) {
    FileFrame f;
    f.width = width;
    f.height = 2;
    f.runs = {{0, 0, std::vector<uint8_t>(2 * static_cast<size_t>(width), 0x11)}};
    return EncodeChain({f});
}

struct Drawn {
    int x, width;
};

std::vector<Drawn> Recorded(int layer) {
    std::vector<Drawn> out;
    for (int i = 0; const DrawCommand* c = GetLayerCommand(layer, i); ++i) {
        const ShapeFrame* f = static_cast<const ShapeFrame*>(c->frame);
        out.push_back({c->x, f ? f->width : -1});
    }
    ResetDrawList();
    return out;
}

class ShapeFont : public ShapeTest {
protected:
    void SetUp() override {
        ShapeTest::SetUp();
        ResetFonts();
    }
    void TearDown() override {
        ResetFonts();
        ShapeTest::TearDown();
    }
};

TEST_F(ShapeFont, HalfWidthPartDrawsShapesByCode) {
    Write("fnt065", Glyph(3));
    Write("fnt066", Glyph(5));
    Write("sub/fnt065", Glyph(7));
    SetFontFile(1, kFontPartHalf, "fnt");
    SetFontKind(1, kFontPartHalf, kFontKindShapes);
    SetFontMetrics(1, kFontPartHalf, 6, 12, 0, 0);
    ASSERT_EQ(CreateFonts(), 1);
    ASSERT_EQ(GetFont(), 1);
    const FontSlot* s = GetFontSlot(1);
    EXPECT_NE(s->shapes[0], nullptr);
    EXPECT_EQ(s->shapes[255], nullptr);  // code 255 never has a shape
    DrawText("AB A", 10, 0, 4, 0xFFFF, 0);
    std::vector<Drawn> d = Recorded(4);
    ASSERT_EQ(d.size(), 3u);  // the space draws nothing
    EXPECT_EQ(d[0].x, 10);
    EXPECT_EQ(d[0].width, 3);
    EXPECT_EQ(d[1].x, 16);
    EXPECT_EQ(d[1].width, 5);
    EXPECT_EQ(d[2].x, 28);
    // A shape that was missing at creation shows after the shape system's reset loads the
    // font's shapes again.
    DrawText("C", 0, 0, 4, 0xFFFF, 0);
    for (const Drawn& n : Recorded(4)) EXPECT_NE(n.width, 4);  // the null shape, if anything
    Write("fnt067", Glyph(4));
    ResetShapes();
    RenderToBuffer(nullptr, 0);  // the frame the reset skipped
    DrawText("CA", 0, 0, 4, 0xFFFF, 0);
    d = Recorded(4);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].width, 4);
    EXPECT_EQ(d[1].width, 3);
    // The shape folder goes in front of the names.
    ResetFonts();
    SetFontShapeFolder("sub");
    SetFontFile(1, kFontPartHalf, "fnt");
    SetFontKind(1, kFontPartHalf, kFontKindShapes);
    SetFontMetrics(1, kFontPartHalf, 6, 12, 0, 0);
    ASSERT_EQ(CreateFonts(), 1);
    DrawText("A", 0, 0, 4, 0xFFFF, 0);
    d = Recorded(4);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].width, 7);
}

}  // namespace

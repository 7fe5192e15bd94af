// Window icons: animation, the draw modes and the own pixel block.
#include "client/ui/wnd/icon_shape.h"

#include <algorithm>
#include <cstring>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_painter.h"
#include "engine/util/saturate.h"
#include "gfx/shape/shape_frame.h"

namespace {
// Draws one window icon from one of three sources: a definition's animated frame nodes, a copied
// pixel block, or a single shape that is borrowed or owned. Init, SetBitmap, SetShape and
// SetOwnedShape switch the source, releasing owned data before they take the new one. StartNode
// sets the node, its hold count and currentShape together; SetFrame and Animate go through it as
// well, and Draw reads the result. The icon colour and the cached ShowWndMix value are shared by
// all icons.
uint32_t g_iconColor = 0;
int g_showWndMix = 0;

constexpr int32_t kUnitScale = 0x10000;
constexpr int kMaxBitmapSide = 16384;

// width × 0x10000 / frame width + 0x10000 / frame width, in 64 bits and saturated; unscaled
// when the frame has no size.
int32_t StretchScale(int size, int frameSize) {
    if (frameSize <= 0) return kUnitScale;
    // The second term adds one more frame unit's share, so truncation does not leave the result
    // short: size 100 over frame 64 gives 102400 + 1024 = 103424, which covers 101 pixels.
    const int64_t v = int64_t{size} * kUnitScale / frameSize + kUnitScale / frameSize;
    return ClampToInt32(v);
}
}  // namespace

uint32_t GetIconColor() { return g_iconColor; }
void SetIconColor(uint32_t colour) { g_iconColor = colour; }

void RefreshIconDrawSettings() {
    CLuaObj* lua = GetLuaObj();
    g_showWndMix = lua ? lua->GetGlobalInt("ShowWndMix") : 0;
}
int IconShowWndMix() { return g_showWndMix; }

void CIconShape::StartNode(const IconFrameNode* node) {
    current = node;
    holdCounter = node ? node->hold : 0;
    currentShape = node ? node->shape : nullptr;
}

void CIconShape::Init(const IconDefinition* def) {
    ReleaseOwned();
    if (!def) {
        *this = CIconShape();
        return;
    }
    // level, xScale and yScale are not part of a definition and keep their values here, while the
    // null path above resets them.
    attrib = def->attrib;
    baseBias = def->baseBias, baseColor = def->baseColor, baseRange = def->baseRange;
    maskBias = def->maskBias, maskColor = def->maskColor, maskRange = def->maskRange;
    xOffset = def->xOffset, yOffset = def->yOffset;
    miscAttrib = def->miscAttrib;
    sequences = def->sequences;
    StartNode(sequences ? sequences->first[0] : nullptr);
}

void CIconShape::SetFrame(int state) {
    if (!sequences || state < 0 || state > 3) return;
    const IconFrameNode* node = sequences->first[state];
    // Starts the sequence over even when the state is already showing.
    StartNode(node ? node : sequences->first[0]);
}

void CIconShape::Animate() {
    if (!sequences || !current) return;
    if (holdCounter > 0) --holdCounter;
    // With hold 3 the counter goes 2, 1, 0 and the third call moves on; a last node without next
    // stays shown at 0.
    if (holdCounter <= 0 && current->next) StartNode(current->next);
}

void CIconShape::Draw(int x, int y, int plane, int width, int height) {
    UiPainter& painter = Painter();
    // The own pixel block comes first and ignores the offsets, attrib, width and height.
    if (pixels) {
        painter.DrawBitmapMasked(x, y, bitmapWidth, bitmapHeight, pixels.get(), plane, mask.get());
        return;
    }
    if (!currentShape) return;
    const int dx = static_cast<int>(std::clamp<int64_t>(int64_t{x} + xOffset, INT32_MIN, INT32_MAX));
    const int dy = static_cast<int>(std::clamp<int64_t>(int64_t{y} + yOffset, INT32_MIN, INT32_MAX));
    ShapeHandle* s = currentShape;
    if (attrib == 0) {
        // The plain case (frame pieces, most icons): alpha drawing, unscaled, no tint channels.
        painter.DrawShapeOp(UiShapeOp::Alpha, dx, dy, s, plane, kUnitScale, kUnitScale, 0);
        painter.SetColorRemapTable(nullptr);
        return;
    }
    int32_t sx = kUnitScale, sy = kUnitScale;
    // The stored scale wins over stretching when both bits are set.
    if (attrib & kIconAttribScale) {
        sx = xScale, sy = yScale;
    } else if ((attrib & kIconAttribStretch) && width != 0) {
        const int fw = GetShapeWidth(currentShape), fh = GetShapeHeight(currentShape);
        if (fw > 0 && fh > 0) sx = StretchScale(width, fw), sy = StretchScale(height, fh);
    }
    bool shift0 = false, shift1 = false;
    if ((attrib & kIconAttribThemeTint) && g_iconColor != 0) {
        painter.SetPaletteShift(0, static_cast<int32_t>(g_iconColor), 846, 3);
        shift0 = true;
    }
    // This comes after the theme tint and overwrites its channel 0 when both bits are set.
    if (attrib & kIconAttribTint) {
        painter.SetPaletteShift(0, baseBias, baseColor, baseRange);
        painter.SetPaletteShift(1, maskBias, maskColor, maskRange);
        shift0 = shift1 = true;
    }
    // The first matching bit decides: 0x18 draws as Double and never reaches Translucent. Mix
    // without ShowWndMix at 1 falls through to Alpha.
    if (attrib & kIconAttribDouble) {
        painter.DrawShapeOp(UiShapeOp::Plain, dx, dy, s, plane, sx, sy, 0);
        painter.DrawShapeOp(UiShapeOp::Additive, dx, dy, s, plane, sx, sy, 0);
    } else if (attrib & kIconAttribLevel) {
        painter.SetDrawLevel(level);
        painter.DrawShapeOp(UiShapeOp::Plain, dx, dy, s, plane, sx, sy, 0);
        painter.SetDrawLevel(-1);
    } else if (attrib & kIconAttribTranslucent) {
        painter.DrawShapeOp(UiShapeOp::Translucent, dx, dy, s, plane, sx, sy, level);
    } else if (attrib & kIconAttribAdditive) {
        painter.DrawShapeOp(UiShapeOp::Additive, dx, dy, s, plane, sx, sy, 0);
    } else if (attrib & kIconAttribAltLevel) {
        painter.DrawShapeOp(UiShapeOp::AltLevel, dx, dy, s, plane, sx, sy, 0);
    } else if ((attrib & kIconAttribMix) && g_showWndMix == 1) {
        painter.DrawShapeOp(UiShapeOp::Plain, dx, dy, s, plane, sx, sy, 0);
    } else {
        painter.DrawShapeOp(UiShapeOp::Alpha, dx, dy, s, plane, sx, sy, 0);
    }
    painter.SetColorRemapTable(nullptr);
    // Palette shifts are painter state, so the channels set above go back to 0, or later draws
    // would take the tint.
    if (shift0) painter.SetPaletteShift(0, 0, 0, 0);
    if (shift1) painter.SetPaletteShift(1, 0, 0, 0);
}

int CIconShape::GetWidth() const { return currentShape ? GetShapeWidth(currentShape) : 0; }
int CIconShape::GetHeight() const { return currentShape ? GetShapeHeight(currentShape) : 0; }

void CIconShape::SetBitmap(const uint16_t* source, int width, int height, const uint8_t* sourceMask) {
    // Checked before anything is released, so a rejected call keeps the current picture.
    if (!source || width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) return;
    ReleaseOwned();
    sequences.reset();
    StartNode(nullptr);
    // The side limit bounds this at 268435456 pixels, or 536870912 bytes, which still fits in 32
    // bits.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto block = std::make_shared<uint16_t[]>(count);
    std::memcpy(block.get(), source, count * sizeof(uint16_t));
    pixels = std::move(block);
    if (sourceMask) {
        // The masked bitmap op reads a pixel's alpha at the pixel's own byte offset.
        auto m = std::make_shared<uint8_t[]>(count * sizeof(uint16_t));
        std::memcpy(m.get(), sourceMask, count * sizeof(uint16_t));
        mask = std::move(m);
    }
    bitmapWidth = width, bitmapHeight = height;
    owns = 1;
}

void CIconShape::SetShape(ShapeHandle* shape) {
    ReleaseOwned();
    sequences.reset();
    StartNode(nullptr);
    currentShape = shape;
}

void CIconShape::SetOwnedShape(ShapeHandle* shape) {
    ReleaseOwned();
    sequences.reset();
    StartNode(nullptr);
    if (!shape) return;
    // Copies of the icon share this pointer, so FreeShape runs when the last of them lets go.
    ownedShape_ = std::shared_ptr<ShapeHandle>(shape, [](ShapeHandle* h) { FreeShape(h); });
    currentShape = shape;
    owns = 1;
}

void CIconShape::ReleaseOwned() {
    if (!owns) return;
    // Cleared before the reset, since the reset may free the shape and leave currentShape
    // dangling.
    if (ownedShape_ && currentShape == ownedShape_.get()) currentShape = nullptr;
    ownedShape_.reset();
    pixels.reset();
    mask.reset();
    bitmapWidth = bitmapHeight = 0;
    owns = 0;
}

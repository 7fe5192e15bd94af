// Shape drawing calls: one walker over (composite) shapes and the call table's rows as one-line
// wrappers around it.
#include "gfx/shape/shape_draw.h"

#include "gfx/render/draw_list.h"

namespace {

// Calls draw(x, y, first frame) for the shape, or for every part of a composite shape at its
// offset (unscaled), parts in list order.
template <class Draw>
void Walk(int x, int y, ShapeHandle* shape, int depth, Draw& draw) {
    if (!shape) return;
    if (shape->flags & kShapeComposite) {
        if (depth >= kCompositeDepthLimit || !shape->parts) return;
        for (uint32_t i = 0; i < shape->parts->count; ++i) {
            const CompositePart& p = shape->parts->parts[i];
            Walk(x + p.x, y + p.y, p.shape, depth + 1, draw);
        }
        return;
    }
    EnsureShapeLoaded(shape);
    draw(x, y, shape->frame);
}

template <class Recorder, class... Extra>
void DrawWith(Recorder recorder, int x, int y, ShapeHandle* shape, int layer, Extra... extra) {
    auto draw = [&](int px, int py, const ShapeFrame* f) {
        if (f) recorder(px, py, f, layer, extra...);
    };
    Walk(x, y, shape, 0, draw);
}

}  // namespace

#define VEYRUN_SHAPE_DEFINE(name, recorder, params, args)                                 \
    void name(int x, int y, ShapeHandle* shape, int layer VEYRUN_SHAPE_UNPAREN params) { \
        DrawWith(&recorder, x, y, shape, layer VEYRUN_SHAPE_UNPAREN args);                 \
    }
VEYRUN_SHAPE_CALLS(VEYRUN_SHAPE_DEFINE)
#undef VEYRUN_SHAPE_DEFINE

void DrawShapeMasked(int x, int y, ShapeHandle* shape, int layer, ShapeHandle* mask) {
    EnsureShapeLoaded(mask);
    const ShapeFrame* maskFrame = mask && !(mask->flags & kShapeComposite) ? mask->frame : nullptr;
    if (!maskFrame) return;
    DrawWith(&RecordFramesMasked, x, y, shape, layer, maskFrame);
}

void DrawShapeNoOp(int x, int y, ShapeHandle* shape, int /*layer*/, int /*unused1*/, int /*unused2*/) {
    auto load = [](int, int, const ShapeFrame*) {};
    Walk(x, y, shape, 0, load);
}

// Run-length sprite ops: the entries of the draw-op table that pick a row routine for the
// command's effect and variant, prepare the per-command tables, and the run-walking drivers.
#include <algorithm>
#include <cstring>

#include "gfx/blit/blitter.h"
#include "gfx/blit/row_routines.h"
#include "gfx/blit/sprite_ops.h"
#include "gfx/blit/vector_rows.h"

using namespace blit;

namespace {

enum class Opacity { Scale, Level, Fraction };

struct Choice {
    bool pal8 = false;
    bool alpha = false;
    int level = -1;          // -1 none, else 0..n
    bool grey8 = false;      // the grey op has an 8-bit routine in this family
    Opacity opacity = Opacity::Scale;
    uint32_t param = 0;
};

int Levels() { return g_colour.levelCount; }
int ClampLevel(int k) { return std::clamp(k, 0, Levels()); }

// The alpha pairs are a plain copy's at one level, over fraction tables that scale each channel
// by k / 32.
bool LevelPairsPlain() {
    return g_colour.plainFractions && g_blit.pairsLevel >= 0 && g_blit.pairsLevel <= kLevelCount;
}

// The row routine of one effect, source format, sampling and depth test: the vector form where
// the effect has one and its tables allow it, else the table path.
template <class Fx, class Src, class Sm, class Dp>
RowRoutine RowFor() {
#if defined(VEYRUN_VECTOR_ROWS)
    // A plain copy without a depth test gains nothing from vectors unless it is a block copy.
    constexpr bool kGatheredCopy = std::is_same_v<Fx, FxCopy<false>> && std::is_same_v<Dp, NoDepth> &&
                                   !(std::is_same_v<Src, Src16> && std::is_same_v<Sm, Direct>);
    if constexpr (VectorOf<Fx>::kHas && !kGatheredCopy) {
        if (g_blit.vectorRows && VectorOf<Fx>::Ready()) {
            if constexpr (std::is_same_v<Fx, FxAlphaFixed> && std::is_same_v<Src, Src16> && std::is_same_v<Sm, Direct> &&
                          std::is_same_v<Dp, NoDepth>)
                if (g_blit.vectorRows >= 2 && HaveAvx2()) return &AlphaFixedRowAvx2;
            return &RowLoopVector<Fx, Src, Sm, Dp>;
        }
    }
    if constexpr (std::is_same_v<Fx, FxAlphaPairs> && std::is_same_v<Src, Src16> && std::is_same_v<Sm, Direct> &&
                  std::is_same_v<Dp, NoDepth>) {
        if (g_blit.vectorRows >= 2 && HaveAvx2() && LevelPairsPlain()) return &AlphaLevelRowAvx2;
    }
#endif
    return &RowLoop<Fx, Src, Sm, Dp>;
}
template <class Fx, class Sm, class Dp>
RowRoutine Pick(bool pal8) {
    return pal8 ? RowFor<Fx, Src8, Sm, Dp>() : RowFor<Fx, Src16, Sm, Dp>();
}
template <class Fx, class Sm, class Dp>
RowRoutine Pick16(bool pal8) {
    return pal8 ? nullptr : RowFor<Fx, Src16, Sm, Dp>();
}

void SetPair(int a, int ks, int kd) { g_blit.alphaPairs[a] = {FractionTable(ks), FractionTable(kd)}; }
// alphaPairs for plain copy and remap with alpha and level L.
void PairsForLevel(int level) {
    for (int a = 0; a < 32; ++a) SetPair(a, a * level / 31, (31 - a) * level / 31);
    g_blit.pairsLevel = level;
}
// alphaPairs for fixed opacity with alpha: parameter low 16 bits s, high 16 bits d.
void PairsForOpacity(uint32_t param) {
    g_blit.pairsLevel = -1;
    const int s = ClampLevel(static_cast<int>(param & 0xFFFF)), d = ClampLevel(static_cast<int>(param >> 16));
    for (int a = 0; a < 32; ++a) {
        const int k = a * s / 31;
        SetPair(a, k, ClampLevel(s + d - k));
    }
}
// alphaPairs for the 50 % shadow with alpha: at most half colour.
void PairsForShadow() {
    g_blit.pairsLevel = -1;
    const int n = Levels();
    for (int a = 0; a < 32; ++a) {
        const int k = (a * n >> 1) / 31;
        SetPair(a, k, n - k);
    }
}

template <class Sm, class Dp, class Inner>
RowRoutine PickRemap(const Choice& c) {
    return Pick<FxRemap<Inner>, Sm, Dp>(c.pal8);
}

template <class Sm, class Dp>
RowRoutine Select(SpriteEffect e, const Choice& c) {
    const bool p8 = c.pal8;
    switch (e) {
        case SpriteEffect::Copy:
        case SpriteEffect::Remap: {
            const bool remap = e == SpriteEffect::Remap;
            if (c.alpha) {
                if (c.level < 0) return remap ? PickRemap<Sm, Dp, FxAlphaFixed>(c) : Pick<FxAlphaFixed, Sm, Dp>(p8);
                PairsForLevel(c.level);
                return remap ? PickRemap<Sm, Dp, FxAlphaPairs>(c) : Pick<FxAlphaPairs, Sm, Dp>(p8);
            }
            if (c.level < 0) return remap ? PickRemap<Sm, Dp, FxCopy<false>>(c) : Pick<FxCopy<false>, Sm, Dp>(p8);
            g_blit.levelTable = LevelTable(c.level);
            return remap ? PickRemap<Sm, Dp, FxCopy<true>>(c) : Pick<FxCopy<true>, Sm, Dp>(p8);
        }
        case SpriteEffect::Grey:
            g_blit.levelTable = GreyTable(c.level < 0 ? Levels() : c.level);
            return c.grey8 ? Pick<FxCopy<true>, Sm, Dp>(p8) : Pick16<FxCopy<true>, Sm, Dp>(p8);
        case SpriteEffect::Solid:
            return c.alpha ? Pick<FxSolidAlpha, Sm, Dp>(p8) : Pick<FxSolid, Sm, Dp>(false);
        case SpriteEffect::Add:
            if (c.level < 0) return Pick<FxAdd<false>, Sm, Dp>(p8);
            g_blit.levelTable = LevelTable(c.level);
            return Pick<FxAdd<true>, Sm, Dp>(p8);
        case SpriteEffect::Sub:
            if (c.level >= 0) g_blit.levelTable = LevelTable(c.level);
            if (g_blit.is555 == 1)
                return c.level < 0 ? Pick<FxSub555<false>, Sm, Dp>(p8) : Pick<FxSub555<true>, Sm, Dp>(p8);
            return c.level < 0 ? Pick<FxSub565<false>, Sm, Dp>(p8) : Pick<FxSub565<true>, Sm, Dp>(p8);
        case SpriteEffect::Opacity: {
            if (c.alpha) {
                PairsForOpacity(c.param);
                return Pick<FxAlphaPairs, Sm, Dp>(p8);
            }
            const int s = ClampLevel(static_cast<int>(c.param & 0xFFFF)), d = ClampLevel(static_cast<int>(c.param >> 16));
            g_blit.scaleLevelA = s, g_blit.scaleLevelB = d;
            switch (c.opacity) {
                case Opacity::Scale:
                    g_blit.scaleA = PixelScaleTable(s), g_blit.scaleB = PixelScaleTable(d);
                    return Pick<FxOpacityScale, Sm, Dp>(p8);
                case Opacity::Level:
                    g_blit.scaleA = LevelTable(s), g_blit.scaleB = LevelTable(d);
                    return Pick<FxOpacityLevel, Sm, Dp>(p8);
                case Opacity::Fraction:
                    g_blit.scaleA = FractionTable(s), g_blit.scaleB = FractionTable(d);
                    return Pick<FxOpacityFraction, Sm, Dp>(p8);
            }
            return nullptr;
        }
        case SpriteEffect::Shadow:
            if (!c.alpha) return Pick<FxShadow, Sm, Dp>(false);
            PairsForShadow();
            return Pick<FxShadowAlpha, Sm, Dp>(p8);
        case SpriteEffect::SourceHalf:
            return Pick<FxSourceHalf, Sm, Dp>(p8);
        case SpriteEffect::Displace:
            return Pick<FxDisplace<false>, Sm, Dp>(p8);
        case SpriteEffect::DisplaceOffset:
            return Pick16<FxDisplace<true>, Sm, Dp>(p8);
        case SpriteEffect::Colourise:
            if (!SetColouriseColour(c.param & 0xFFFF, g_blit.is555)) return nullptr;
            if (c.level < 0) return Pick<FxColourise<false>, Sm, Dp>(p8);
            g_blit.levelTable = LevelTable(c.level);
            return Pick<FxColourise<true>, Sm, Dp>(p8);
        case SpriteEffect::Darken:
            return Pick16<FxDarken, Sm, Dp>(p8);
        case SpriteEffect::MaskBlend:
            return Pick16<FxMaskBlend, Sm, Dp>(p8);
        case SpriteEffect::Nothing:
            return &RowNothing;
        case SpriteEffect::Callback:
            return &RowCallback;
    }
    return nullptr;
}

template <class Sm, int Always>
RowRoutine SelectDepth(SpriteEffect e, const Choice& c, int depthMode) {
    if (depthMode == 1) return Select<Sm, DepthMode1<Always>>(e, c);
    if (depthMode == 2) return Select<Sm, DepthMode2>(e, c);
    return nullptr;
}

constexpr int64_t kCoordLimit = int64_t{1} << 28;
bool CoordOk(int64_t v) { return v > -kCoordLimit && v < kCoordLimit; }

// The unscaled driver, with or without the depth test.
// The walk of a 16-bit frame's visible runs drawn at target column frameColumn0, row ay.
CopyRunsArgs RunsArgs(const ShapeFrame* f, int frameColumn0, int ay) {
    CopyRunsArgs a;
    a.data = f->data;
    a.pixels = FramePixelBase(*f);
    a.rowTable = f->data + f->rowTable;
    a.target = g_blit.target;
    a.rowOffsets = g_blit.rowOffsets;
    a.xOffset = f->xOffset;
    a.firstColumn = g_blit.firstColumn, a.endColumn = g_blit.endColumn;
    a.firstRow = g_blit.firstRow, a.endRow = g_blit.endRow;
    a.targetRow0 = ay;
    a.targetColumn0 = frameColumn0;
    return a;
}

// The plain copy of 16-bit frames: each visible part of a run is a block copy, done without a
// call per run.
void CopyRuns(const ShapeFrame* f, int frameColumn0, int ay) {
    const CopyRunsArgs a = RunsArgs(f, frameColumn0, ay);
    const bool records = f->runLayout == kRunRecords;
    if (g_blit.vectorRows >= 3 && HaveMaskedMoves()) CopyRunsMasked(a, records);
    else if (g_blit.vectorRows >= 2 && HaveAvx2()) CopyRunsAvx2(a, records);
    else if (records) CopyRunsOf<8, true>(a);
    else CopyRunsOf<8, false>(a);
}

// Calls row(span) for the visible part of every run of a clipped frame drawn at (ax, ay).
template <bool kDepth, class Row>
inline void VisibleRuns(const ShapeFrame* f, int64_t ax, int64_t ay, int depth, uint32_t p1, uint32_t p2, Row row) {
    uint32_t mask;
    SpanArgs s = SpriteSpan(f, depth, p1, p2, &mask);
    s.frameColumn0 = static_cast<int>(ax);
    const bool records = f->runLayout == kRunRecords;
    // Locals: the row routines write through pointers the compiler cannot tell from the state.
    const uint8_t* const data = f->data;
    const uint8_t* const pixelBase = records ? FramePixelBase(*f) : data;
    const int xOffset = f->xOffset, firstColumn = g_blit.firstColumn, endColumn = g_blit.endColumn;
    const int endRow = g_blit.endRow;
    uint16_t* const target = g_blit.target;
    const int32_t* const rowOffsets = g_blit.rowOffsets;
    for (int r = g_blit.firstRow; r < endRow; ++r) {
        const int ty = static_cast<int>(ay) + r;
        s.targetRow = ty;
        s.frameRow = r;
        s.rowsLeft = endRow - r;
        s.dstRow = target + rowOffsets[ty] / 2;
        if constexpr (kDepth) s.zRow = ZRow(ty);
        uint32_t off = Load32(data + f->rowTable + 4u * static_cast<uint32_t>(r));
        for (;;) {
            const RunHeader run = ReadRun(data, off, records, xOffset);
            if (run.count == 0) break;
            off = run.next;
            const int first = std::max(run.c0, firstColumn), end = std::min(run.c0 + run.count, endColumn);
            if (first >= end) continue;
            s.src = pixelBase + run.pixels;
            s.srcOffset = run.pixels;
            s.c0 = run.c0;
            s.first = first + s.frameColumn0;
            s.end = end + s.frameColumn0;
            row(s);
        }
    }
}

template <bool kDepth>
void WalkRuns(int x, int y, const ShapeFrame* f, int depth, uint32_t p1, uint32_t p2) {
    if (!TakePalette<kDepth>(f)) return;
    const int64_t ax = int64_t{x} + f->xOffset, ay = int64_t{y} + f->yOffset;
    if (!CoordOk(ax) || !CoordOk(ay) || !g_blit.rowRoutine) return;
    if (!ClipToWindow(static_cast<int>(ax), static_cast<int>(ay), static_cast<int>(ax + f->width),
                      static_cast<int>(ay + f->height)))
        return;
    const RowRoutine routine = g_blit.rowRoutine;
#if defined(VEYRUN_VECTOR_ROWS)
    if (!kDepth && routine == &RowLoopVector<FxCopy<false>, Src16, Direct, NoDepth>) {
        CopyRuns(f, static_cast<int>(ax), static_cast<int>(ay));
        return;
    }
    // Plain sprites with alpha: the AVX2 blend walks the runs itself.
    if (!kDepth && (routine == &AlphaFixedRowAvx2 || routine == &AlphaLevelRowAvx2)) {
        AlphaRunsAvx2(RunsArgs(f, static_cast<int>(ax), static_cast<int>(ay)), f->runLayout == kRunRecords,
                      static_cast<ptrdiff_t>(static_cast<int64_t>(f->alphaBase) - f->pixelBase),
                      routine == &AlphaLevelRowAvx2);
        return;
    }
    // Text: glyph cells are many short runs; the kernel is made once and the row loop inlined.
    if (!kDepth && routine == &RowLoopVector<FxColourise<false>, Src16, Direct, NoDepth>) {
        const VectorOf<FxColourise<false>> fx{SpanArgs{}};
        VisibleRuns<false>(f, ax, ay, depth, p1, p2,
                           [&](SpanArgs& s) { ColouriseRow(fx, s); });
        return;
    }
#endif
    VisibleRuns<kDepth>(f, ax, ay, depth, p1, p2, routine);
}

// Sets up the command's per-command state and runs the family's driver.
template <SpriteEffect E, SpriteFamily F>
void SpriteEntry(const DrawCommand& cmd) {
    const auto* f = static_cast<const ShapeFrame*>(cmd.frame);
    if (!f || !f->data || Levels() <= 0) return;
    g_blit.paletteCopy = cmd.paletteCopy;
    g_blit.frameFormat = f->format;
    Choice c;
    c.pal8 = f->format == kFormatIndexed;
    c.alpha = (cmd.opcode & kOpAlphaFlag) && f->hasAlpha;
    c.level = cmd.level < 0 ? -1 : ClampLevel(cmd.level);
    c.grey8 = F == SpriteFamily::Unscaled;
    c.opacity = F == SpriteFamily::Unscaled ? Opacity::Scale
                : F == SpriteFamily::Scaled ? Opacity::Level
                                             : Opacity::Fraction;
    c.param = cmd.param;
    uint32_t p1 = cmd.param, p2 = 0;
    switch (E) {
        case SpriteEffect::Solid:
        case SpriteEffect::Shadow:
        case SpriteEffect::SourceHalf:
        case SpriteEffect::Colourise:
            p1 = cmd.param & 0xFFFF;
            break;
        case SpriteEffect::DisplaceOffset:
            p1 = cmd.param & 0xFFFF, p2 = cmd.param >> 16;
            break;
        case SpriteEffect::Remap:
            g_blit.remapTable = static_cast<const uint16_t*>(cmd.paramPtr);
            if (!g_blit.remapTable) return;
            break;
        case SpriteEffect::MaskBlend: {
            const auto* m = static_cast<const ShapeFrame*>(cmd.paramPtr);
            if (!m || !m->data || m->size < f->size || m->pixelMemory || f->pixelMemory) return;
            g_blit.maskFrame = m;
            break;
        }
        case SpriteEffect::Callback:
            g_blit.callback = cmd.callback;
            if (!g_blit.callback) return;
            p1 = 0, p2 = cmd.param;
            break;
        default:
            break;
    }
    RowRoutine r = nullptr;
    switch (F) {
        case SpriteFamily::Unscaled: r = Select<Direct, NoDepth>(E, c); break;
        case SpriteFamily::Scaled: r = Select<Mapped, NoDepth>(E, c); break;
        case SpriteFamily::Depth: r = SelectDepth<Direct, 0>(E, c, cmd.depthMode); break;
        case SpriteFamily::ScaledDepth: r = SelectDepth<Mapped, 1>(E, c, cmd.depthMode); break;
    }
    g_blit.rowRoutine = r;
    if (!r) return;
    switch (F) {
        case SpriteFamily::Unscaled: BlitRuns(cmd.x, cmd.y, f, p1, p2); break;
        case SpriteFamily::Scaled: BlitRunsScaled(cmd.x, cmd.y, f, cmd.scaleX, cmd.scaleY, p1, p2); break;
        case SpriteFamily::Depth: BlitRunsDepth(cmd.x, cmd.y, f, cmd.depth, p1, p2); break;
        case SpriteFamily::ScaledDepth:
            BlitRunsScaledDepth(cmd.x, cmd.y, f, cmd.scaleX, cmd.scaleY, cmd.depth, p1, p2);
            break;
    }
}

}  // namespace

void BlitRuns(int x, int y, const ShapeFrame* frame, uint32_t p1, uint32_t p2) {
    if (frame && frame->data) WalkRuns<false>(x, y, frame, 0, p1, p2);
}

void BlitRunsDepth(int x, int y, const ShapeFrame* frame, int depth, uint32_t p1, uint32_t p2) {
    if (frame && frame->data) WalkRuns<true>(x, y, frame, depth, p1, p2);
}

DrawOpEntry SpriteOpEntry(SpriteEffect e, SpriteFamily f) {
#define VEYRUN_SPRITE_FAMILIES(EFFECT)                                                   \
    case SpriteEffect::EFFECT:                                                             \
        switch (f) {                                                                       \
            case SpriteFamily::Unscaled: return &SpriteEntry<SpriteEffect::EFFECT, SpriteFamily::Unscaled>;       \
            case SpriteFamily::Scaled: return &SpriteEntry<SpriteEffect::EFFECT, SpriteFamily::Scaled>;           \
            case SpriteFamily::Depth: return &SpriteEntry<SpriteEffect::EFFECT, SpriteFamily::Depth>;             \
            case SpriteFamily::ScaledDepth: return &SpriteEntry<SpriteEffect::EFFECT, SpriteFamily::ScaledDepth>; \
        }                                                                                  \
        return nullptr;
    switch (e) {
        VEYRUN_SPRITE_FAMILIES(Copy)
        VEYRUN_SPRITE_FAMILIES(Grey)
        VEYRUN_SPRITE_FAMILIES(Solid)
        VEYRUN_SPRITE_FAMILIES(Add)
        VEYRUN_SPRITE_FAMILIES(Sub)
        VEYRUN_SPRITE_FAMILIES(Opacity)
        VEYRUN_SPRITE_FAMILIES(Shadow)
        VEYRUN_SPRITE_FAMILIES(SourceHalf)
        VEYRUN_SPRITE_FAMILIES(Displace)
        VEYRUN_SPRITE_FAMILIES(DisplaceOffset)
        VEYRUN_SPRITE_FAMILIES(Colourise)
        VEYRUN_SPRITE_FAMILIES(Darken)
        VEYRUN_SPRITE_FAMILIES(Remap)
        VEYRUN_SPRITE_FAMILIES(Nothing)
        VEYRUN_SPRITE_FAMILIES(MaskBlend)
        VEYRUN_SPRITE_FAMILIES(Callback)
    }
#undef VEYRUN_SPRITE_FAMILIES
    return nullptr;
}

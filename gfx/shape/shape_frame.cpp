// Shape frames: reading and checking "TLHS" chains, expanding them into frame memory, the handle
// queries, the hit test, wrapped bitmaps and the palette records a loaded chain holds.
#include "gfx/shape/shape_frame.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/byte_reader.h"
#include "gfx/blit/row_routines.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/recolour.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_pack.h"

namespace {

// Each frame of a chain: its descriptor, then its frame memory.
constexpr size_t kDescriptor = (sizeof(ShapeFrame) + 7) & ~size_t{7};
constexpr size_t kHeader = 80, kInlineHeader = 36;
constexpr uint64_t kMaxImage = 0x7FFFFFFF;

uint64_t Round8(uint64_t v) { return (v + 7) & ~uint64_t{7}; }
bool FitsInt16(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

void Store16(uint8_t* p, uint32_t v) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Little-endian fields of a run record whose 8 bytes were checked to lie inside the bytes.
uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// One frame's header as read from the file, with the layout of its memory image.
struct FrameHead {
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
};

bool ReadHead(ByteReader& r, size_t at, bool first, FrameHead* h) {
    if (!r.has(at, kInlineHeader) || r.u32(at) != kShapeMagic) return false;
    h->at = at;
    h->kind = r.s32(at + 0x08);
    h->format = r.s32(at + 0x0C);
    h->width = r.s32(at + 0x14);
    h->height = r.s32(at + 0x18);
    const int64_t hotX = r.s32(at + 0x1C), hotY = r.s32(at + 0x20);
    if (h->width < 0 || h->height < 0 || h->width > kShapeMaxSide || h->height > kShapeMaxSide) return false;
    if (!FitsInt16(-hotX) || !FitsInt16(-hotY)) return false;
    h->left = static_cast<int32_t>(-hotX);
    h->top = static_cast<int32_t>(-hotY);
    const uint64_t rowBytes = 4ull * static_cast<uint64_t>(h->height);
    if (h->format == kShapeFormatInline) {
        // No chain, palette or depth block; the memory image keeps the file's layout after the header.
        if (!first || !r.has(at + kInlineHeader, rowBytes)) return false;
        const uint64_t body = r.size() - at - kInlineHeader;
        h->memory = body;
        h->image = kDescriptor + Round8(body);
        return r.ok() && h->image <= kMaxImage;
    }
    if (h->format != kShapeFormatRecords && h->format != kShapeFormatIndexed) return false;
    if (!r.has(at, kHeader) || !r.has(at + kHeader, rowBytes)) return false;
    h->runs = r.u32(at + 0x24);
    h->pixels = r.u32(at + 0x28);
    h->next = r.u32(at + 0x34);
    h->depthAt = r.u32(at + 0x38);
    h->chainStop = r.u32(at + 0x3C) != 0;
    h->alpha = h->kind == kShapeKindAlpha;
    const bool indexed = h->format == kShapeFormatIndexed;
    if (indexed) {
        h->hasPalette = r.u32(at + 0x40) != 0;
        h->maskColours = r.u8(at + 0x44);
    }
    h->fileBpp = indexed ? (h->alpha ? 2 : 1) : (h->alpha ? 4 : 2);
    h->pixelBpp = indexed ? 1 : 2;
    if (h->depthAt) {
        if (!r.has(at + h->depthAt, 24)) return false;
        const uint64_t length = r.u32(at + h->depthAt + 0x10);
        if (!r.has(at + h->depthAt + 24, length)) return false;
        h->depthBytes = 24 + length;
    }
    if (h->hasPalette) {
        h->paletteAt = (static_cast<uint64_t>(h->height) + 20 + 2ull * h->runs) * 4;
        if (!r.has(at + h->paletteAt, 512)) return false;
    }
    if (h->next && (h->next < kHeader || !r.has(at + h->next, kHeader))) return false;
    const uint64_t pixelBytes = static_cast<uint64_t>(h->pixels) * h->pixelBpp;
    const uint64_t planes = h->alpha ? 2 : 1;
    h->records = rowBytes;
    const uint64_t afterRecords = rowBytes + 8ull * h->runs;
    if (indexed) {
        h->pixelMem = afterRecords;
        h->alphaMem = h->pixelMem + pixelBytes;
        h->depthMem = h->pixelMem + pixelBytes * planes;
    } else {
        h->depthMem = afterRecords;
        h->pixelMem = afterRecords + h->depthBytes;
        h->alphaMem = h->pixelMem + pixelBytes;
    }
    if (!h->alpha) h->alphaMem = h->pixelMem;
    h->memory = afterRecords + h->depthBytes + pixelBytes * planes;
    h->image = kDescriptor + Round8(h->memory);
    return r.ok() && h->image <= kMaxImage;
}

// The heads of a chain and the size of its memory image; false when a head is bad.
bool ReadChain(const uint8_t* bytes, size_t n, std::vector<FrameHead>* heads, uint64_t* total) {
    ByteReader r(bytes, n);
    *total = 0;
    size_t at = 0;
    for (bool first = true;; first = false) {
        FrameHead h;
        if (!ReadHead(r, at, first, &h)) return false;
        *total += h.image;
        if (*total > kMaxImage) return false;
        if (heads) heads->push_back(h);
        if (!h.next) return true;
        at += h.next;
    }
}

// Every row, run and pixel of one frame against the bytes and the header totals.
bool CheckRuns(ByteReader& r, const FrameHead& h) {
    const size_t at = h.at;
    if (h.format == kShapeFormatInline) {
        const uint64_t firstRun = kInlineHeader + 4ull * h.height;
        const uint64_t end = kInlineHeader + h.memory;
        uint64_t walked = 0;  // rows never share bytes, so the rows walk at most the body once
        for (int row = 0; row < h.height; ++row) {
            uint64_t p = r.u32(at + kInlineHeader + 4ull * row);
            if (p < firstRun || p >= end) return false;
            for (;;) {
                if (!r.has(at + p, 4)) return false;
                const uint32_t column = r.u16(at + p);
                walked += 4;
                if (column == 0xFFFF) break;
                const uint32_t count = r.u16(at + p + 2);
                if (count == 0 || column + count > static_cast<uint32_t>(h.width)) return false;
                if (!FitsInt16(int64_t{column} + h.left)) return false;
                if (!r.has(at + p + 4, 2ull * count)) return false;
                p += 4 + 2ull * count;
                walked += 2ull * count;
                if (walked > h.memory) return false;
            }
            if (walked > h.memory) return false;
        }
        return r.ok();
    }
    uint64_t records = 0, pixels = 0;
    const uint8_t* rows = r.data() + at + kHeader;  // the row table was checked with the head
    for (int row = 0; row < h.height; ++row) {
        uint64_t p = Load32(rows + 4ull * row);
        for (;;) {
            if (!r.has(at + p, 8) || ++records > h.runs) return false;
            const uint8_t* record = r.data() + at + p;
            const uint32_t count = Load16(record);
            if (count == 0) break;
            const int64_t column = static_cast<int16_t>(Load16(record + 2));
            if (column < 0 || column + count > h.width || !FitsInt16(column + h.left)) return false;
            const uint64_t from = Load32(record + 4);
            if (!r.has(at + from, static_cast<uint64_t>(count) * h.fileBpp)) return false;
            pixels += count;
            if (pixels > h.pixels) return false;
            p += 8;
        }
    }
    return r.ok();
}

uint16_t To555(uint16_t p) { return static_cast<uint16_t>(((p >> 1) & 0x7FE0) | (p & 0x1F)); }

// A plain palette record from a file palette, in the display format; null without memory.
PaletteRecord* PaletteFromFile(ByteReader& r, size_t at) {
    uint16_t colours[256];
    for (int i = 0; i < 256; ++i) {
        const uint16_t c = r.u16(at + 2 * static_cast<size_t>(i));
        colours[i] = g_blit.is555 ? To555(c) : c;
    }
    return CreatePaletteVariant(nullptr, colours, 256, nullptr);
}

// Kind-4 pixels (bytes blue, green, red, alpha) to the display's 16-bit colour and a 5-bit
// alpha word each; eight pixels at a time with SSE2, the rest one by one (the same arithmetic).
template <bool Is555>
void ConvertAlphaPixels(const uint8_t* src, uint32_t count, uint8_t* colour, uint8_t* alpha) {
    uint32_t i = 0;
    const __m128i bias = _mm_set1_epi32(0x8000), flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i redMask = _mm_set1_epi32(Is555 ? 0x7C00 : 0xF800), greenMask = _mm_set1_epi32(Is555 ? 0x3E0 : 0x7E0);
    const __m128i blueMask = _mm_set1_epi32(0x1F);
    auto colours = [&](__m128i v) {
        const __m128i red = _mm_and_si128(_mm_srli_epi32(v, Is555 ? 9 : 8), redMask);
        const __m128i green = _mm_and_si128(_mm_srli_epi32(v, Is555 ? 6 : 5), greenMask);
        const __m128i blue = _mm_and_si128(_mm_srli_epi32(v, 3), blueMask);
        // 0..0xFFFF moved into the signed range, so the signed pack keeps it whole.
        return _mm_sub_epi32(_mm_or_si128(_mm_or_si128(red, green), blue), bias);
    };
    auto eight = [&](uint32_t at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * at + 16));
        const __m128i c = _mm_xor_si128(_mm_packs_epi32(colours(a), colours(b)), flip);
        const __m128i w = _mm_packs_epi32(_mm_srli_epi32(a, 27), _mm_srli_epi32(b, 27));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + 2 * at), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + 2 * at), w);
    };
    for (; i + 8 <= count; i += 8) eight(i);
    // A run of eight or more ends with the last eight pixels, some of them converted again.
    if (i < count && count >= 8) {
        eight(count - 8);
        i = count;
    }
    for (; i < count; ++i) {
        const uint32_t b = src[4 * i], g = src[4 * i + 1], red = src[4 * i + 2], a = src[4 * i + 3];
        const uint32_t c = Is555 ? ((red & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3) : ((red & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
        Store16(colour + 2 * i, c);
        Store16(alpha + 2 * i, a >> 3);
    }
}

void ExpandInline(ByteReader& r, const FrameHead& h, uint8_t* data) {
    const bool is555 = g_blit.is555 != 0;
    for (int row = 0; row < h.height; ++row) {
        uint64_t p = r.u32(h.at + kInlineHeader + 4ull * row);
        uint64_t q = p - kInlineHeader;  // the memory row keeps the file row's place
        Store32(data + 4ull * row, static_cast<uint32_t>(q));
        for (;;) {
            const uint32_t column = r.u16(h.at + p);
            if (column == 0xFFFF) break;
            const uint32_t count = r.u16(h.at + p + 2);
            Store16(data + q, count);
            Store16(data + q + 2, static_cast<uint32_t>(static_cast<int32_t>(column) + h.left));
            for (uint32_t i = 0; i < count; ++i) {
                const uint16_t v = r.u16(h.at + p + 4 + 2ull * i);
                Store16(data + q + 4 + 2ull * i, is555 ? To555(v) : v);
            }
            p += 4 + 2ull * count;
            q += 4 + 2ull * count;
        }
        Store32(data + q, 0);
    }
}

void ExpandRecords(ByteReader& r, const FrameHead& h, uint8_t* data) {
    const bool is555 = g_blit.is555 != 0;
    const bool indexed = h.format == kShapeFormatIndexed;
    const uint64_t alphaDistance = h.alphaMem - h.pixelMem;
    uint64_t record = h.records, pixel = h.pixelMem;
    for (int row = 0; row < h.height; ++row) {
        Store32(data + 4ull * row, static_cast<uint32_t>(record));
        uint64_t p = Load32(r.data() + h.at + kHeader + 4ull * row);  // checked with the head
        for (;;) {
            // A record outside the bytes fails the reader, and with it the expansion; a failed
            // reader reads no more records.
            if (!r.ok() || !r.has(h.at + p, 8)) {
                r.fail();
                break;
            }
            const uint8_t* in = r.data() + h.at + p;
            const uint32_t count = Load16(in);
            if (count == 0) break;
            const int32_t column = static_cast<int16_t>(Load16(in + 2));
            const size_t from = h.at + Load32(in + 4);
            Store16(data + record, count);
            Store16(data + record + 2, static_cast<uint32_t>(column + h.left));
            Store32(data + record + 4, static_cast<uint32_t>(pixel));
            record += 8;
            p += 8;
            const uint8_t* src = r.data() + from;  // checked by CheckRuns
            uint8_t* dst = data + pixel;
            if (indexed) {
                if (h.alpha) {
                    for (uint32_t i = 0; i < count; ++i) {
                        dst[i] = src[2 * i];
                        dst[i + alphaDistance] = static_cast<uint8_t>(src[2 * i + 1] >> 3);
                    }
                } else {
                    std::memcpy(dst, src, count);
                }
                pixel += count;
            } else {
                if (h.alpha) {
                    if (is555) ConvertAlphaPixels<true>(src, count, dst, dst + alphaDistance);
                    else ConvertAlphaPixels<false>(src, count, dst, dst + alphaDistance);
                } else if (is555) {
                    for (uint32_t i = 0; i < count; ++i)
                        Store16(dst + 2 * i, To555(static_cast<uint16_t>(src[2 * i] | src[2 * i + 1] << 8)));
                } else {
                    std::memcpy(dst, src, 2ull * count);
                }
                pixel += 2ull * count;
            }
        }
        Store32(data + record, 0);  // the row's end record {0, 0, 0}
        Store32(data + record + 4, 0);
        record += 8;
    }
    if (h.depthBytes) {
        uint8_t* head = data + h.depthMem;
        std::memcpy(head, r.data() + h.at + h.depthAt, h.depthBytes);
        Store32(head + 0x14, 24);  // the distance from the head to its data
    }
}

}  // namespace

uint64_t FrameMemorySize(const uint8_t* frame, size_t bytes) {
    uint64_t total = 0;
    return ReadChain(frame, bytes, nullptr, &total) ? total : 0;
}

bool CheckShapeChain(const uint8_t* frame, size_t bytes) {
    std::vector<FrameHead> heads;
    uint64_t total;
    if (!ReadChain(frame, bytes, &heads, &total)) return false;
    ByteReader r(frame, bytes);
    for (const FrameHead& h : heads)
        if (!CheckRuns(r, h)) return false;
    return true;
}

namespace {
ShapeFrame* Expand(const uint8_t* frame, size_t bytes, uint8_t* destination, size_t destinationSize,
                   PaletteRecord* shared, bool checkRuns) {
    std::vector<FrameHead> heads;
    uint64_t total;
    if (!destination || !ReadChain(frame, bytes, &heads, &total) || total > destinationSize) return nullptr;
    ByteReader r(frame, bytes);
    if (checkRuns)
        for (const FrameHead& h : heads)
            if (!CheckRuns(r, h)) return nullptr;
    std::memset(destination, 0, total);

    ShapeFrame* first = nullptr;
    ShapeFrame* previous = nullptr;
    uint8_t* at = destination;
    bool failed = false;
    for (size_t i = 0; i < heads.size(); ++i) {
        const FrameHead& h = heads[i];
        PaletteRecord* palette = nullptr;
        if (h.format == kShapeFormatIndexed) {
            if (i == 0 && shared) {
                palette = shared;
            } else if (h.hasPalette) {
                palette = PaletteFromFile(r, h.at + h.paletteAt);
                if (!palette) break;  // a failed palette record ends the chain here
            } else if (previous && previous->paletteRecord) {
                palette = CreatePaletteVariant(nullptr, previous->paletteRecord->colours, 256, nullptr);
                if (!palette) break;
            }
        }
        auto* f = new (at) ShapeFrame();
        uint8_t* data = at + kDescriptor;
        f->width = h.width;
        f->height = h.height;
        f->xOffset = h.left;
        f->yOffset = h.top;
        f->format = h.format;
        f->data = data;
        f->size = static_cast<uint32_t>(h.image - kDescriptor);
        f->rowTable = 0;
        if (h.format == kShapeFormatInline) {
            f->runLayout = 0;
            ExpandInline(r, h, data);
        } else {
            f->runLayout = kRunRecords;
            f->hasAlpha = h.alpha;
            f->pixelBase = static_cast<uint32_t>(h.pixelMem);
            f->alphaBase = static_cast<uint32_t>(h.alphaMem);
            f->chainStop = h.chainStop;
            f->paletteRecord = palette;
            f->palette = palette ? palette->colours : nullptr;
            f->maskColours = h.maskColours;
            // An offset of 0 means none; only a frame without rows or runs could place it there.
            if (h.depthBytes && h.depthMem) f->depthBlock = static_cast<uint32_t>(h.depthMem);
            ExpandRecords(r, h, data);
        }
        if (!ValidateShapeFrame(*f, f->hasAlpha)) failed = true;
        if (previous) previous->next = f;
        else first = f;
        previous = f;
        at += h.image;
        if (failed) break;
    }
    if (failed || !r.ok()) {
        for (ShapeFrame* f = first; f; f = const_cast<ShapeFrame*>(f->next))
            if (f->paletteRecord && f->paletteRecord != shared) FreePaletteVariants(f->paletteRecord);
        return nullptr;
    }
    return first;
}
}  // namespace

ShapeFrame* ExpandShapeFrame(const uint8_t* frame, size_t bytes, uint8_t* destination, size_t destinationSize,
                             PaletteRecord* shared) {
    return Expand(frame, bytes, destination, destinationSize, shared, true);
}

ShapeFrame* ExpandCheckedShapeFrame(const uint8_t* frame, size_t bytes, uint8_t* destination, size_t destinationSize,
                                    PaletteRecord* shared) {
    return Expand(frame, bytes, destination, destinationSize, shared, false);
}

int EnsureShapeLoaded(ShapeHandle* h) {
    if (!h || h->state >= kShapeFixedSubstitute || !h->owner) return 0;
    const int result = h->owner->LoadFrames(h);
    switch (result) {
        case kShapeFileMissing:
        case kShapeBadFrame:
        case kShapeTooLarge: SetShapeSubstitute(h, kShapeFailed); break;
        case kShapeNoMemory: SetShapeSubstitute(h, h->state); break;
        default: break;  // 2 has substituted already; 128 leaves the handle for a retry
    }
    return result;
}

namespace {
// The first frame of a single (not composite) shape after loading it, or null.
const ShapeFrame* SingleFrame(ShapeHandle* h) {
    if (!h) return nullptr;
    EnsureShapeLoaded(h);
    if (h->flags & kShapeComposite) return nullptr;
    return h->frame;
}
}  // namespace

int GetShapeWidth(ShapeHandle* h) {
    const ShapeFrame* f = SingleFrame(h);
    return f ? f->width : 0;
}
int GetShapeHeight(ShapeHandle* h) {
    const ShapeFrame* f = SingleFrame(h);
    return f ? f->height : 0;
}
int GetShapeOffsetX(ShapeHandle* h) {
    const ShapeFrame* f = SingleFrame(h);
    return f ? f->xOffset : 0;
}
int GetShapeOffsetY(ShapeHandle* h) {
    const ShapeFrame* f = SingleFrame(h);
    return f ? f->yOffset : 0;
}
const uint8_t* GetShapeDepthBlock(ShapeHandle* h) {
    const ShapeFrame* f = SingleFrame(h);
    return f && f->depthBlock ? f->data + f->depthBlock : nullptr;
}
int GetShapeMaskColorCount(ShapeHandle* h) {
    const ShapeFrame* f = SingleFrame(h);
    return f && f->format == kShapeFormatIndexed ? f->maskColours : 0;
}
PaletteRecord* GetShapePalette(ShapeHandle* h) {
    const ShapeFrame* f = SingleFrame(h);
    return f && h->state == kShapeReady && f->format == kShapeFormatIndexed ? f->paletteRecord : nullptr;
}

int HitTestShape(ShapeHandle* h, int x, int y) {
    for (const ShapeFrame* f = SingleFrame(h); f; f = f->next) {
        const int64_t dx = int64_t{x} - f->xOffset, dy = int64_t{y} - f->yOffset;
        if (dx < 0 || dy < 0 || dx >= f->width || dy >= f->height) return 0;
        const bool records = f->runLayout == kRunRecords;
        uint32_t off = blit::Load32(f->data + f->rowTable + 4u * static_cast<uint32_t>(dy));
        for (;;) {
            const blit::RunHeader run = blit::ReadRun(f->data, off, records, f->xOffset);
            if (run.count == 0) break;
            if (run.c0 <= dx && dx < run.c0 + run.count) return 1;
            off = run.next;
        }
        if (f->format != kShapeFormatRecords && f->format != kShapeFormatIndexed) return 0;
    }
    return 0;
}

void SetShapeSubstitute(ShapeHandle* h, int state) {
    if (!h) return;
    ShapeHandle* null = GetNullShape();
    if (null && null->frame) {
        h->frame = null->frame;
        h->state = static_cast<int16_t>(state);
    } else {
        h->frame = nullptr;
        h->state = kShapeNotLoaded;
    }
}

ShapeFrame* NewEmptyFrame() {
    static uint8_t memory[8] = {};
    static ShapeFrame empty = [] {
        ShapeFrame f;
        f.runLayout = 0;
        f.format = kShapeFormatRecords;
        f.data = memory;
        f.size = sizeof memory;
        return f;
    }();
    return &empty;
}

namespace {
// A wrapped bitmap: handle, descriptor and frame memory in one allocation.
struct WrappedShape {
    ShapeHandle handle;
    ShapeFrame frame;
};
constexpr size_t kWrappedHead = (sizeof(WrappedShape) + 7) & ~size_t{7};
}  // namespace

ShapeHandle* WrapBitmapAsShape(const uint16_t* pixels, int width, int height, int xOffset, int yOffset,
                               int pitchBytes) {
    if (!pixels || width < 0 || height < 0 || width > kShapeMaxSide || height > kShapeMaxSide || pitchBytes < 0)
        return nullptr;
    if (!FitsInt16(xOffset) || !FitsInt16(yOffset)) return nullptr;
    const uint64_t pixelSize = height ? static_cast<uint64_t>(height - 1) * pitchBytes + 2ull * width : 0;
    if (pixelSize > kMaxImage) return nullptr;
    // Row table, then per row one run record (none for an empty row) and an end record.
    const uint64_t memory = 4ull * height + 8ull * height * (width ? 2 : 1);
    void* block = std::malloc(kWrappedHead + memory);
    if (!block) return nullptr;
    auto* w = new (block) WrappedShape();
    uint8_t* data = static_cast<uint8_t*>(block) + kWrappedHead;
    std::memset(data, 0, memory);
    uint64_t record = 4ull * height;
    for (int row = 0; row < height; ++row) {
        Store32(data + 4ull * row, static_cast<uint32_t>(record));
        if (width) {
            Store16(data + record, static_cast<uint32_t>(width));
            Store16(data + record + 2, static_cast<uint32_t>(xOffset));
            Store32(data + record + 4, static_cast<uint32_t>(static_cast<uint64_t>(row) * pitchBytes));
            record += 8;
        }
        record += 8;  // end record
    }
    ShapeFrame& f = w->frame;
    f.runLayout = kRunRecords;
    f.format = kShapeFormatInline;
    f.width = width;
    f.height = height;
    f.xOffset = xOffset;
    f.yOffset = yOffset;
    f.data = data;
    f.size = static_cast<uint32_t>(memory);
    f.pixelMemory = reinterpret_cast<const uint8_t*>(pixels);
    f.pixelSize = static_cast<uint32_t>(pixelSize);
    w->handle.frame = &f;
    w->handle.flags = kShapePrivate;
    w->handle.state = kShapeReady;
    w->handle.memorySize = static_cast<uint32_t>(memory);
    return &w->handle;
}

void FreeShape(ShapeHandle* h) {
    if (!h || !(h->flags & kShapePrivate)) return;
    auto* w = reinterpret_cast<WrappedShape*>(h);
    w->~WrappedShape();
    std::free(w);
}

void ReleaseShapePalettes(ShapeHandle* h) {
    if (!h || !h->frame) return;
    PackRecord* pack = (h->flags & kShapePackMember) ? h->member.pack : nullptr;
    bool first = true;
    for (ShapeFrame* f = h->frame; f; f = const_cast<ShapeFrame*>(f->next), first = false) {
        if (!f->paletteRecord) continue;
        if (first && pack && pack->shared == f->paletteRecord) ReleasePackPalette(pack);
        else FreePaletteVariants(f->paletteRecord);
        f->paletteRecord = nullptr;
        f->palette = nullptr;
    }
}

// Shape frames: reading and checking "TLHS" chains, expanding them into frame memory, the handle
// queries, the hit test, wrapped bitmaps and the palette records a loaded chain holds.
#include "gfx/shape/shape_frame.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/byte_reader.h"
#include "engine/crypto/le_words.h"
#include "gfx/blit/row_routines.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/recolour.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_pack.h"
#include "gfx/shape/shape_pixels.h"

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
uint32_t LoadLe16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

uint64_t Load64(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    } else {
        return LoadLe32(p) | uint64_t{LoadLe32(p + 4)} << 32;
    }
}

using FrameHead = ShapeFrameHead;

bool ReadHead(ByteReader& r, size_t at, bool first, FrameHead* h) {
    // The header's fields are read directly once its bytes are known to be there.
    if (!r.has(at, kInlineHeader)) return false;
    const uint8_t* head = r.data() + at;
    if (LoadLe32(head) != kShapeMagic) return false;
    h->at = at;
    h->kind = static_cast<int32_t>(LoadLe32(head + 0x08));
    h->format = static_cast<int32_t>(LoadLe32(head + 0x0C));
    h->width = static_cast<int32_t>(LoadLe32(head + 0x14));
    h->height = static_cast<int32_t>(LoadLe32(head + 0x18));
    const int64_t hotX = static_cast<int32_t>(LoadLe32(head + 0x1C)), hotY = static_cast<int32_t>(LoadLe32(head + 0x20));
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
    h->runs = LoadLe32(head + 0x24);
    h->pixels = LoadLe32(head + 0x28);
    h->next = LoadLe32(head + 0x34);
    h->depthAt = LoadLe32(head + 0x38);
    h->chainStop = LoadLe32(head + 0x3C) != 0;
    h->alpha = h->kind == kShapeKindAlpha;
    const bool indexed = h->format == kShapeFormatIndexed;
    if (indexed) {
        h->hasPalette = LoadLe32(head + 0x40) != 0;
        h->maskColours = head[0x44];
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

// Pixel sizes (1, 2 or 4 bytes) as shifts.
unsigned SizeShift(int bytes) { return bytes == 4 ? 2 : bytes == 2 ? 1 : 0; }

// The walk of a record frame laid out the way frames are written: each row's records right
// behind the previous row's end record, and the runs' pixels one after another in the file.
// It takes fewer steps a record than the full walk: each row's start is compared with where the
// previous row ended, only the end of the one pixel stretch is compared with the bytes, and a
// run's column with the width alone (the frame's left column keeps every column inside 16 bits).
// The records are walked as one array, with AVX2 four at a time where the processor has it.
struct InOrderWalk {
    const uint8_t* frame;  // the frame's bytes
    const uint8_t* in;     // its first record
    uint8_t* out;          // the row table written (Build), records at `recordsAt` behind it
    uint64_t start, readable, width, recordsAt;
    unsigned fileShift, pixelShift;
    uint32_t leftShifted;  // added to a record's low word, moves its column (bits 16-31)
    int height;
    // Carried from record to record: the next record, the next pixel offset written, the file
    // offset where the next run's pixels must begin, and the rows ended so far.
    uint64_t i = 0, pixel = 0, nextPixel = 0, misorder = 0, misplaced = 0;
    int row = 0;
    bool bad = false;
};

// The end record of a row that is not the last: the next row must start right behind it.
template <bool Build>
inline void EndRow(InOrderWalk& w, uint64_t i) {
    ++w.row;
    const uint64_t next = w.start + 8 * (i + 1);
    w.misplaced |= LoadLe32(w.frame + kHeader + 4ull * static_cast<unsigned>(w.row)) ^ next;
    if constexpr (Build)
        Store32(w.out + 4ull * static_cast<unsigned>(w.row), static_cast<uint32_t>(w.recordsAt + 8 * (i + 1)));
}

// Walks whole groups of four records while the last row does not end inside the group. The
// walk's state is kept in locals: stores into `out` may alias anything read through memory.
template <bool Build>
__attribute__((target("avx2"))) void WalkRecordsAvx2(InOrderWalk& w) {
    const uint64_t readable = w.readable, start = w.start, recordsAt = w.recordsAt;
    const uint8_t* rowTable = w.frame + kHeader;
    const uint8_t* in = w.in;
    uint8_t* out = w.out;
    const int height = w.height;
    uint64_t i = w.i, misplaced = 0;
    int row = w.row;
    if (i + 4 > readable) return;
    const __m256i zero = _mm256_setzero_si256(), low16 = _mm256_set1_epi64x(0xFFFF);
    const __m256i low32 = _mm256_set1_epi64x(0xFFFFFFFF), width = _mm256_set1_epi64x(static_cast<int64_t>(w.width));
    const __m256i left = _mm256_set1_epi64x(w.leftShifted);
    const __m128i fileShift = _mm_cvtsi32_si128(static_cast<int>(w.fileShift));
    const __m128i pixelShift = _mm_cvtsi32_si128(static_cast<int>(w.pixelShift));
    __m256i nextPixel = _mm256_set1_epi64x(static_cast<int64_t>(w.nextPixel));
    __m256i pixel = _mm256_set1_epi64x(static_cast<int64_t>(w.pixel));
    __m256i bad = zero, misorder = zero;
    for (; i + 4 <= readable; i += 4) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 8 * i));
        const __m256i count = _mm256_and_si256(v, low16);
        const __m256i ends = _mm256_cmpeq_epi64(count, zero);
        unsigned endMask = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(ends)));
        if (row + std::popcount(endMask) >= height) break;  // the last row ends here
        // Counts before each record (end records count 0): the offsets of its pixels.
        __m256i sum = _mm256_add_epi64(count, _mm256_blend_epi32(_mm256_permute4x64_epi64(count, 0x90), zero, 0x03));
        sum = _mm256_add_epi64(sum, _mm256_blend_epi32(_mm256_permute4x64_epi64(sum, 0x40), zero, 0x0F));
        const __m256i before = _mm256_sub_epi64(sum, count);
        const __m256i total = _mm256_permute4x64_epi64(sum, 0xFF);
        const __m256i column = _mm256_and_si256(_mm256_srli_epi64(v, 16), low16);
        bad =
            _mm256_or_si256(bad, _mm256_andnot_si256(ends, _mm256_cmpgt_epi64(_mm256_add_epi64(column, count), width)));
        const __m256i expected = _mm256_add_epi64(nextPixel, _mm256_sll_epi64(before, fileShift));
        misorder =
            _mm256_or_si256(misorder, _mm256_andnot_si256(ends, _mm256_xor_si256(_mm256_srli_epi64(v, 32), expected)));
        if constexpr (Build) {
            const __m256i at = _mm256_add_epi64(pixel, _mm256_sll_epi64(before, pixelShift));
            const __m256i built =
                _mm256_or_si256(_mm256_and_si256(_mm256_add_epi64(v, left), low32), _mm256_slli_epi64(at, 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + recordsAt + 8 * i), _mm256_andnot_si256(ends, built));
        }
        nextPixel = _mm256_add_epi64(nextPixel, _mm256_sll_epi64(total, fileShift));
        pixel = _mm256_add_epi64(pixel, _mm256_sll_epi64(total, pixelShift));
        // Each end record: the next row must start right behind it.
        for (; endMask; endMask &= endMask - 1) {
            const uint64_t next = 8 * (i + static_cast<unsigned>(std::countr_zero(endMask)) + 1);
            ++row;
            misplaced |= LoadLe32(rowTable + 4ull * static_cast<unsigned>(row)) ^ (start + next);
            if constexpr (Build)
                Store32(out + 4ull * static_cast<unsigned>(row), static_cast<uint32_t>(recordsAt + next));
        }
    }
    w.i = i;
    w.row = row;
    w.misplaced |= misplaced;
    w.bad |= !_mm256_testz_si256(bad, bad);
    w.misorder |= !_mm256_testz_si256(misorder, misorder);
    w.nextPixel = static_cast<uint64_t>(_mm256_extract_epi64(nextPixel, 0));
    w.pixel = static_cast<uint64_t>(_mm256_extract_epi64(pixel, 0));
}

// True when the frame passes (row table and records written like CheckRuns); false when it is
// laid out otherwise or breaks a rule, and the full walk judges it.
template <bool Build>
bool WalkRunsInOrder(ByteReader& r, FrameHead& h, uint8_t* out, PixelPath path) {
    const uint8_t* frame = r.data() + h.at;
    const uint64_t avail = r.size() - h.at;  // holds the header and the row table (checked)
    if (h.height == 0 || int64_t{h.width} + h.left > int64_t{INT16_MAX} + 1) return false;
    InOrderWalk w;
    w.frame = frame;
    w.start = LoadLe32(frame + kHeader);
    if (w.start > avail - 8) return false;
    // The records the full walk may read: within the header's run total and the bytes.
    w.readable = std::min<uint64_t>(h.runs, (avail - w.start) / 8);
    w.in = frame + w.start;
    w.out = out;
    w.width = static_cast<uint64_t>(h.width);
    w.recordsAt = h.records;
    w.fileShift = SizeShift(h.fileBpp);
    w.pixelShift = SizeShift(h.pixelBpp);
    w.leftShifted = static_cast<uint32_t>(h.left) << 16;
    w.height = h.height;
    w.pixel = h.pixelMem;
    // The first run's pixels, where the stretch begins.
    for (uint64_t i = 0; i < w.readable; ++i) {
        const uint64_t record = Load64(w.in + 8 * i);
        if (record & 0xFFFF) {
            w.nextPixel = record >> 32;
            break;
        }
    }
    const uint64_t firstPixel = w.nextPixel;
    if constexpr (Build) Store32(out, static_cast<uint32_t>(w.recordsAt));
    if (path == PixelPath::kAvx2) WalkRecordsAvx2<Build>(w);
    uint8_t* outRecords = Build ? out + w.recordsAt : nullptr;
    for (; w.i < w.readable; ++w.i) {
        const uint64_t record = Load64(w.in + 8 * w.i);
        const uint64_t count = record & 0xFFFF;
        if (count == 0) {
            if constexpr (Build) std::memset(outRecords + 8 * w.i, 0, 8);  // the row's end record
            if (w.row + 1 == w.height) {
                ++w.row;
                break;
            }
            EndRow<Build>(w, w.i);
            continue;
        }
        // A negative column is 0x8000 or more here, beyond any width.
        const uint64_t column = (record >> 16) & 0xFFFF;
        w.bad |= column + count > w.width;
        w.misorder |= (record >> 32) ^ w.nextPixel;
        w.nextPixel = (record >> 32) + (count << w.fileShift);
        if constexpr (Build) {
            const uint64_t built = static_cast<uint32_t>(record + w.leftShifted) | w.pixel << 32;
            std::memcpy(outRecords + 8 * w.i, &built, 8);
        }
        w.pixel += count << w.pixelShift;
    }
    if (w.row != w.height || w.bad || w.misorder || w.misplaced) return false;
    const uint64_t pixels = (w.pixel - h.pixelMem) >> w.pixelShift;
    if (pixels > h.pixels || w.nextPixel > avail) return false;
    h.walkedRecords = w.i + 1;
    h.walkedPixels = pixels;
    h.firstPixel = firstPixel;
    h.pixelsInOrder = true;
    return true;
}

// Every row, run and pixel of one frame against the bytes and the header totals. With `out`
// (room for the row table and the header's run total of records) it also writes the frame's
// row table and run records as ExpandRecords would (pixel offsets in walk order), so that a
// frame whose pixels lie in order needs no second walk.
template <bool Build>
bool CheckRuns(ByteReader& r, FrameHead& h, uint8_t* out, PixelPath path) {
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
    if (path != PixelPath::kScalar && WalkRunsInOrder<Build>(r, h, out, path)) return r.ok();
    // Everything the walk compares against in locals: the frame start was checked with its head,
    // so `avail` (the bytes from it to the end) holds at least the 80-byte header and row table.
    const uint8_t* frame = r.data() + at;
    const uint64_t avail = r.size() - at;
    const uint64_t width = static_cast<uint64_t>(h.width), fileBpp = static_cast<uint64_t>(h.fileBpp);
    // A run's column c (0 or more) must leave c + left inside 16 bits: c <= INT16_MAX - left.
    const uint64_t lastColumn = static_cast<uint64_t>(INT16_MAX - int64_t{h.left});
    const int height = h.height;
    const uint64_t left = static_cast<uint64_t>(int64_t{h.left});
    const uint64_t pixelBpp = static_cast<uint64_t>(h.pixelBpp);
    uint8_t* outRecords = Build ? out + h.records : nullptr;
    uint64_t records = 0, pixels = 0;
    uint64_t firstPixel = 0, nextPixel = 0;
    bool inOrder = true;
    for (int row = 0; row < height; ++row) {
        const uint64_t start = LoadLe32(frame + kHeader + 4ull * row);
        // The last record this row may read: inside the bytes and within the header's run total.
        if (records >= h.runs) return false;
        const uint64_t last = std::min(avail - 8, start + 8 * (h.runs - records - 1));
        if constexpr (Build) Store32(out + 4ull * row, static_cast<uint32_t>(h.records + 8 * records));
        uint64_t p = start;
        for (;; p += 8) {
            if (p > last) return false;
            const uint8_t* record = frame + p;
            const uint32_t count = LoadLe16(record);
            if (count == 0) break;
            // Negative columns become huge as unsigned and fail the same tests.
            const uint64_t column = static_cast<uint64_t>(int64_t{static_cast<int16_t>(LoadLe16(record + 2))});
            if (column + count > width || column > lastColumn) return false;
            const uint64_t from = LoadLe32(record + 4);
            const uint64_t bytes = count * fileBpp;
            if (from + bytes > avail) return false;
            if constexpr (Build) {
                const uint64_t pixel = h.pixelMem + pixels * pixelBpp;
                const uint64_t built = count | ((column + left) & 0xFFFF) << 16 | pixel << 32;
                std::memcpy(outRecords + (p - start), &built, 8);
            }
            if (pixels == 0) firstPixel = from;
            else inOrder &= from == nextPixel;
            nextPixel = from + bytes;
            pixels += count;
        }
        if constexpr (Build) {
            std::memset(outRecords + (p - start), 0, 8);  // the row's end record
            outRecords += p - start + 8;
        }
        records += (p - start) / 8 + 1;
    }
    // Bounded by the record total (under 2^32 records of under 2^16 pixels), so checked once.
    if (pixels > h.pixels) return false;
    h.walkedRecords = records;
    h.walkedPixels = pixels;
    h.firstPixel = firstPixel;
    h.pixelsInOrder = inOrder;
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
            if (r.has(h.at + p + 4, 2ull * count)) {  // checked by CheckRuns
                const uint8_t* src = r.data() + h.at + p + 4;
                if (is555) Convert565To555(src, count, data + q + 4);
                else std::memcpy(data + q + 4, src, 2ull * count);
            }
            p += 4 + 2ull * count;
            q += 4 + 2ull * count;
        }
        Store32(data + q, 0);
    }
}

// `count` file pixels of one frame to its pixel (and alpha) area.
void ConvertPixels(const FrameHead& h, const uint8_t* src, size_t count, uint8_t* dst, uint64_t alphaDistance,
                   bool is555) {
    if (h.format == kShapeFormatIndexed) {
        if (h.alpha) SplitIndexedAlpha(src, count, dst, dst + alphaDistance);
        else std::memcpy(dst, src, count);
    } else if (h.alpha) {
        ConvertAlphaPixels(src, count, dst, dst + alphaDistance, is555);
    } else if (is555) {
        Convert565To555(src, count, dst);
    } else {
        std::memcpy(dst, src, 2 * count);
    }
}

// The pixels of a frame whose runs' pixels follow one another in the file, converted in one go.
void ExpandPixelsInOrder(const uint8_t* bytes, const FrameHead& h, uint8_t* data) {
    if (h.walkedPixels)
        ConvertPixels(h, bytes + h.at + h.firstPixel, h.walkedPixels, data + h.pixelMem, h.alphaMem - h.pixelMem,
                      g_blit.is555 != 0);
}

void ExpandDepthBlock(const uint8_t* bytes, const FrameHead& h, uint8_t* data) {
    if (h.depthBytes) {
        uint8_t* head = data + h.depthMem;
        std::memcpy(head, bytes + h.at + h.depthAt, h.depthBytes);
        Store32(head + 0x14, 24);  // the distance from the head to its data
    }
}

// Writes the row table, the run records, the pixels and the depth block of a frame whose runs
// CheckRuns has passed: the walk is the one it checked, so nothing here reads outside the bytes.
// Pixels that follow one another in the file are converted in one go after the records.
void ExpandRecords(const uint8_t* bytes, const FrameHead& h, uint8_t* data) {
    const bool is555 = g_blit.is555 != 0;
    const uint8_t* frame = bytes + h.at;
    const uint64_t alphaDistance = h.alphaMem - h.pixelMem;
    const bool eachRun = !h.pixelsInOrder;
    const uint32_t bpp = static_cast<uint32_t>(h.pixelBpp);
    const int32_t left = h.left;
    uint8_t* out = data + h.records;
    uint32_t pixel = static_cast<uint32_t>(h.pixelMem);
    for (int row = 0; row < h.height; ++row) {
        Store32(data + 4ull * row, static_cast<uint32_t>(out - data));
        const uint8_t* in = frame + LoadLe32(frame + kHeader + 4ull * row);
        for (;; in += 8, out += 8) {
            const uint32_t count = LoadLe16(in);
            if (count == 0) break;
            const int32_t column = static_cast<int16_t>(LoadLe16(in + 2));
            const uint64_t record = count | uint64_t{static_cast<uint16_t>(column + left)} << 16 | uint64_t{pixel} << 32;
            std::memcpy(out, &record, 8);
            if (eachRun) ConvertPixels(h, frame + LoadLe32(in + 4), count, data + pixel, alphaDistance, is555);
            pixel += count * bpp;
        }
        std::memset(out, 0, 8);  // the row's end record {0, 0, 0}
        out += 8;
    }
    if (!eachRun) ExpandPixelsInOrder(bytes, h, data);
    ExpandDepthBlock(bytes, h, data);
}

// Zeroes what ExpandRecords leaves unwritten: record and pixel room the header totals reserve
// beyond what the rows walk, and the padding to 8 bytes.
void ZeroUnwritten(const FrameHead& h, uint8_t* data) {
    auto zero = [data](uint64_t from, uint64_t to) {
        if (to > from) std::memset(data + from, 0, to - from);
    };
    const uint64_t bpp = static_cast<uint64_t>(h.pixelBpp);
    zero(h.records + 8 * h.walkedRecords, h.records + 8ull * h.runs);
    zero(h.pixelMem + bpp * h.walkedPixels, h.pixelMem + bpp * h.pixels);
    if (h.alpha) zero(h.alphaMem + bpp * h.walkedPixels, h.alphaMem + bpp * h.pixels);
    zero(h.memory, h.image - kDescriptor);
}

}  // namespace

namespace {
// Record frames whose row table and records take at most this many bytes are built during the
// run check; one such buffer, and the list of frame heads, are kept per thread between chains.
constexpr uint64_t kBuildLimit = 0x40000;
struct SpareBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    std::vector<ShapeFrameHead> heads;
};
SpareBuffer& Spare() {
    thread_local SpareBuffer spare;
    return spare;
}
}  // namespace

ShapeChain::ShapeChain(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {
    heads_.swap(Spare().heads);
    heads_.clear();
    if (!bytes || !ReadChain(bytes, size, &heads_, &total_)) total_ = 0;
}

ShapeChain::~ShapeChain() {
    SpareBuffer& spare = Spare();
    if (built_ && builtCapacity_ > spare.capacity) {
        spare.bytes = std::move(built_);
        spare.capacity = builtCapacity_;
    }
    if (heads_.capacity() > spare.heads.capacity()) spare.heads.swap(heads_);
}

bool ShapeChain::CheckRuns(PixelPath path) {
    if (total_ == 0) return false;
    uint64_t need = 0;
    for (FrameHead& h : heads_) {
        const uint64_t bytes = h.records + 8ull * h.runs;
        h.built = h.format != kShapeFormatInline && bytes <= kBuildLimit && need + bytes <= kBuildLimit;
        if (h.built) h.builtAt = need, need += bytes;
    }
    if (need > builtCapacity_) {
        SpareBuffer& spare = Spare();
        if (spare.capacity >= need) {
            built_ = std::move(spare.bytes);
            builtCapacity_ = spare.capacity;
            spare.capacity = 0;
        } else {
            built_ = std::make_unique_for_overwrite<uint8_t[]>(need);
            builtCapacity_ = need;
        }
    }
    ByteReader r(bytes_, size_);
    for (FrameHead& h : heads_) {
        const bool ok =
            h.built ? ::CheckRuns<true>(r, h, built_.get() + h.builtAt, path) : ::CheckRuns<false>(r, h, nullptr, path);
        if (!ok) return false;
    }
    checked_ = true;
    return true;
}

ShapeFrame* ShapeChain::Expand(uint8_t* destination, size_t destinationSize, PaletteRecord* shared) {
    if (!checked_ || !destination || total_ > destinationSize) return nullptr;
    ByteReader r(bytes_, size_);
    ShapeFrame* first = nullptr;
    ShapeFrame* previous = nullptr;
    uint8_t* at = destination;
    bool failed = false;
    for (size_t i = 0; i < heads_.size(); ++i) {
        const FrameHead& h = heads_[i];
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
        std::memset(at, 0, kDescriptor);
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
            std::memset(data, 0, h.image - kDescriptor);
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
            ZeroUnwritten(h, data);
            if (h.built && h.pixelsInOrder) {
                // A frame without records built none (and the buffer may not exist).
                if (const size_t n = h.records + 8 * h.walkedRecords) std::memcpy(data, built_.get() + h.builtAt, n);
                ExpandPixelsInOrder(bytes_, h, data);
                ExpandDepthBlock(bytes_, h, data);
            } else {
                ExpandRecords(bytes_, h, data);
            }
        }
#ifndef NDEBUG
        // The expansion writes only what the run check passed, so every frame passes the
        // blitters' check by construction; builds with assertions (and the fuzzers) check it.
        if (!ValidateShapeFrame(*f, f->hasAlpha)) failed = true;
#endif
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

uint64_t FrameMemorySize(const uint8_t* frame, size_t bytes) { return ShapeChain(frame, bytes).memorySize(); }

bool CheckShapeChain(const uint8_t* frame, size_t bytes) { return ShapeChain(frame, bytes).CheckRuns(); }

ShapeFrame* ExpandShapeFrame(const uint8_t* frame, size_t bytes, uint8_t* destination, size_t destinationSize,
                             PaletteRecord* shared) {
    ShapeChain chain(frame, bytes);
    return chain.CheckRuns() ? chain.Expand(destination, destinationSize, shared) : nullptr;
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

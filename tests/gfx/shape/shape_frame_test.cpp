// Shape frames: pixel conversions on both display formats, the record walks of every path,
// hot-spots, sizes, the chain hit test, depth blocks, palettes, damaged files, the null shape and
// wrapped bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gfx/blit/blitter.h"
#include "gfx/render/recolour.h"
#include "gfx/shape/shape_cache.h"
#include "tests/gfx/shape/shape_files.h"

using namespace shape_test;

namespace {

uint16_t Pixel(const ShapeFrame* f, int run, int index, int bpp) {
    const bool records = f->runLayout == kRunRecords;
    uint32_t off;
    std::memcpy(&off, f->data + f->rowTable, 4);
    uint32_t pixels = 0;
    for (int i = 0; i <= run; ++i) {
        uint16_t count;
        std::memcpy(&count, f->data + off, 2);
        if (records) std::memcpy(&pixels, f->data + off + 4, 4);
        else pixels = off + 4;
        off = records ? off + 8 : off + 4 + 2 * count;
    }
    uint16_t v = 0;
    std::memcpy(&v, FramePixelBase(*f) + pixels + static_cast<uint32_t>(index * bpp), static_cast<size_t>(bpp));
    return v;
}
uint16_t Alpha(const ShapeFrame* f, int index, int bpp) {
    uint32_t off, pixels;
    std::memcpy(&off, f->data + f->rowTable, 4);
    std::memcpy(&pixels, f->data + off + 4, 4);
    uint16_t v = 0;
    std::memcpy(&v, f->data + pixels + (f->alphaBase - f->pixelBase) + static_cast<uint32_t>(index * bpp),
                static_cast<size_t>(bpp));
    return v;
}

}  // namespace

class ShapeFrames : public ShapeTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShapeFrames, PixelsConvertToTheDisplayFormat) {
    const int is555 = GetParam();
    StopBlitter();
    ASSERT_EQ(StartBlitter(is555), 1);
    FileFrame k4;
    k4.kind = 4, k4.width = 2;
    k4.runs = {{0, 0, {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x80}}};
    FileFrame k2;
    k2.width = 1;
    k2.runs = {{0, 0, Px16({0xFFFF})}};
    FileFrame indexed;
    indexed.format = 0x300, indexed.kind = 4, indexed.width = 1;
    indexed.palette.assign(256, 0xFFFF);
    indexed.runs = {{0, 0, {7, 0x80}}};
    ShapeHandle* a = LoadLocalShape(Write("k4", EncodeChain({k4})).c_str());
    ShapeHandle* b = LoadLocalShape(Write("k2", EncodeChain({k2})).c_str());
    ShapeHandle* c = LoadLocalShape(Write("i4", EncodeChain({indexed})).c_str());
    ASSERT_EQ(a->state, kShapeReady);
    ASSERT_EQ(b->state, kShapeReady);
    ASSERT_EQ(c->state, kShapeReady);
    EXPECT_EQ(Pixel(a->frame, 0, 0, 2), 0x001F);
    EXPECT_EQ(Alpha(a->frame, 0, 2), 31);
    EXPECT_EQ(Pixel(a->frame, 0, 1, 2), is555 ? 0x7C00 : 0xF800);
    EXPECT_EQ(Alpha(a->frame, 1, 2), 16);
    EXPECT_EQ(Pixel(b->frame, 0, 0, 2), is555 ? 0x7FFF : 0xFFFF);
    EXPECT_EQ(Pixel(c->frame, 0, 0, 1), 7);
    EXPECT_EQ(Alpha(c->frame, 0, 1), 16);
    ASSERT_NE(GetShapePalette(c), nullptr);
    EXPECT_EQ(GetShapePalette(c)->colours[7], is555 ? 0x7FFF : 0xFFFF);
    for (ShapeHandle* h : {a, b, c}) EXPECT_TRUE(ValidateShapeFrame(*h->frame, h->frame->hasAlpha));
}

// A long kind-4 run (converted eight pixels at a time, then one by one) gives each pixel the
// conversion of the file's format: the top bits of red, green and blue, and alpha / 8.
TEST_P(ShapeFrames, LongAlphaRunsConvertEveryPixel) {
    const int is555 = GetParam();
    StopBlitter();
    ASSERT_EQ(StartBlitter(is555), 1);
    constexpr int kCount = 29;
    FileFrame k4;
    k4.kind = 4, k4.width = kCount;
    std::vector<uint8_t> bgra;
    uint32_t seed = 12345;
    for (int i = 0; i < 4 * kCount; ++i) {
        seed = seed * 1103515245u + 12345u;
        bgra.push_back(static_cast<uint8_t>(seed >> 16));
    }
    k4.runs = {{0, 0, bgra}};
    ShapeHandle* h = LoadLocalShape(Write("long4", EncodeChain({k4})).c_str());
    ASSERT_EQ(h->state, kShapeReady);
    for (int i = 0; i < kCount; ++i) {
        const uint32_t b = bgra[4 * i], g = bgra[4 * i + 1], r = bgra[4 * i + 2], a = bgra[4 * i + 3];
        const uint32_t want = is555 ? (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        EXPECT_EQ(Pixel(h->frame, 0, i, 2), want) << i;
        EXPECT_EQ(Alpha(h->frame, i, 2), a >> 3) << i;
    }
    EXPECT_TRUE(ValidateShapeFrame(*h->frame, true));
}

namespace {

uint32_t FileWord(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

// The same chain with each frame's run pixels stored in the reverse order of its runs (each run's
// record pointing at its moved pixels), so the loader cannot take them in one piece.
std::vector<uint8_t> ReverseRunPixels(std::vector<uint8_t> b) {
    for (size_t at = 0;;) {
        const uint32_t kind = FileWord(b, at + 8), format = FileWord(b, at + 12), height = FileWord(b, at + 0x18);
        const size_t bpp = format == 0x300 ? (kind == 4 ? 2 : 1) : (kind == 4 ? 4 : 2);
        struct Moved { size_t record, from, bytes; };
        std::vector<Moved> runs;
        size_t low = SIZE_MAX;
        for (uint32_t y = 0; y < height; ++y)
            for (size_t record = at + FileWord(b, at + 80 + 4 * y); b[record] | b[record + 1]; record += 8) {
                runs.push_back({record, at + FileWord(b, record + 4), (b[record] | b[record + 1] << 8) * bpp});
                low = std::min(low, runs.back().from);
            }
        const std::vector<uint8_t> old = b;
        size_t to = low;
        for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
            std::copy_n(old.begin() + static_cast<ptrdiff_t>(r->from), r->bytes, b.begin() + static_cast<ptrdiff_t>(to));
            for (int i = 0; i < 4; ++i) b[r->record + 4 + i] = static_cast<uint8_t>((to - at) >> (8 * i));
            to += r->bytes;
        }
        const uint32_t next = FileWord(b, at + 0x34);
        if (!next) return b;
        at += next;
    }
}

std::vector<uint8_t> RandomPixelBytes(uint32_t& seed, size_t n) {
    std::vector<uint8_t> b(n);
    for (uint8_t& v : b) seed = seed * 1103515245u + 12345u, v = static_cast<uint8_t>(seed >> 16);
    return b;
}

}  // namespace

// Whether a frame's pixels lie in the file in the order of its runs (converted in one piece) or
// not (run by run), and whether its records are built during the check (small frames) or in a
// second walk (frames whose records take more than 256 KiB), its memory is the same bytes.
TEST_P(ShapeFrames, PixelOrderInTheFileDoesNotChangeTheFrame) {
    const int is555 = GetParam();
    StopBlitter();
    ASSERT_EQ(StartBlitter(is555), 1);
    uint32_t seed = 99;
    const int kinds[][2] = {{0x200, 2}, {0x200, 4}, {0x300, 2}, {0x300, 4}};
    for (const auto& [format, kind] : kinds) {
        const int bpp = format == 0x300 ? (kind == 4 ? 2 : 1) : (kind == 4 ? 4 : 2);
        for (const bool big : {false, true}) {
            // Small: a chain of two 40 x 5 frames with two runs a row of 1..23 and 1..9 pixels.
            // Big: 8 rows of 4200 runs of 1..3 pixels, over 256 KiB of records.
            std::vector<FileFrame> chain(big ? 1 : 2);
            const int height = big ? 8 : 5, perRow = big ? 4200 : 2;
            for (FileFrame& f : chain) {
                f.format = format, f.kind = kind, f.width = big ? 16384 : 40, f.height = height;
                if (format == 0x300) f.palette.assign(256, 0x1234);
                for (int y = 0; y < height; ++y)
                    for (int i = 0; i < perRow; ++i) {
                        const int count = big ? 1 + (y + i) % 3 : i == 0 ? 1 + (y * 7) % 23 : 1 + (y * 5) % 9;
                        const int column = big ? 3 * i : i == 0 ? y % 3 : 30;
                        f.runs.push_back({y, column, RandomPixelBytes(seed, static_cast<size_t>(count * bpp))});
                    }
            }
            const std::vector<uint8_t> inOrder = EncodeChain(chain);
            const std::string name = std::to_string(format) + "_" + std::to_string(kind) + (big ? "_big" : "_small");
            ShapeHandle* a = LoadLocalShape(Write(name + "a", inOrder).c_str());
            ShapeHandle* b = LoadLocalShape(Write(name + "b", ReverseRunPixels(inOrder)).c_str());
            ASSERT_EQ(a->state, kShapeReady) << name;
            ASSERT_EQ(b->state, kShapeReady) << name;
            const ShapeFrame* fb = b->frame;
            for (const ShapeFrame* fa = a->frame; fa; fa = fa->next, fb = fb->next) {
                ASSERT_NE(fb, nullptr);
                ASSERT_EQ(fa->size, fb->size);
                EXPECT_EQ(std::memcmp(fa->data, fb->data, fa->size), 0) << name;
                EXPECT_TRUE(ValidateShapeFrame(*fa, fa->hasAlpha)) << name;
            }
            EXPECT_EQ(fb, nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ShapeFrames, ::testing::Values(0, 1), [](const auto& i) {
    return i.param ? std::string("Rgb555") : std::string("Rgb565");
});

namespace {

// The frame memory of every frame of a chain expanded after the run check of `path`, one frame
// after another; nothing when the check refuses the chain.
std::optional<std::vector<uint8_t>> ExpandedByPath(const std::vector<uint8_t>& bytes, PixelPath path) {
    ShapeChain chain(bytes.data(), bytes.size());
    if (!chain.CheckRuns(path)) return std::nullopt;
    std::vector<uint64_t> memory(chain.memorySize() / 8 + 1);
    auto* destination = reinterpret_cast<uint8_t*>(memory.data());
    const ShapeFrame* first = chain.Expand(destination, 8 * memory.size(), nullptr);
    std::vector<uint8_t> frames;
    for (const ShapeFrame* f = first; f; f = f->next) frames.insert(frames.end(), f->data, f->data + f->size);
    if (!first) frames.assign(1, 0xEE);
    return frames;
}

// A random chain of one or two record frames: 0 to 5 runs a row of 1 to 5 pixels, some frames
// placed so far right that a column can leave 16 bits.
std::vector<uint8_t> RandomRecordChain(std::mt19937& random) {
    const int kinds[][2] = {{0x200, 2}, {0x200, 4}, {0x300, 2}, {0x300, 4}};
    std::vector<FileFrame> chain(1 + random() % 2);
    for (FileFrame& f : chain) {
        const auto& kind = kinds[random() % 4];
        f.format = kind[0], f.kind = kind[1];
        const int bpp = f.format == 0x300 ? (f.kind == 4 ? 2 : 1) : (f.kind == 4 ? 4 : 2);
        f.width = 1 + static_cast<int>(random() % 40);
        f.height = 1 + static_cast<int>(random() % 12);
        const int hotXs[] = {0, 7, -32750};
        f.hotX = hotXs[random() % 3];
        for (int y = 0; y < f.height; ++y) {
            int column = static_cast<int>(random() % 4);
            for (int n = static_cast<int>(random() % 6); n > 0 && column < f.width; --n) {
                const int count = std::min(1 + static_cast<int>(random() % 5), f.width - column);
                std::vector<uint8_t> pixels(static_cast<size_t>(count * bpp));
                for (uint8_t& b : pixels) b = static_cast<uint8_t>(random());
                f.runs.push_back({y, column, pixels});
                column += count + static_cast<int>(random() % 3);
            }
        }
    }
    return EncodeChain(chain);
}

}  // namespace

// The shorter walk for frames laid out the way frames are written, plain and with AVX2 groups,
// answers every chain as the full walk does and builds the same frames: chains as written, with
// pixels out of order, with bytes of the row table or the records changed, and cut short.
TEST_F(ShapeTest, RecordWalksAgreeOnEveryPath) {
    std::vector<PixelPath> paths{PixelPath::kSse2};
    if (BestPixelPath() == PixelPath::kAvx2) paths.push_back(PixelPath::kAvx2);
    std::mt19937 random(20261216);
    int passed = 0, refused = 0;
    for (int round = 0; round < 150; ++round) {
        const std::vector<uint8_t> chain = RandomRecordChain(random);
        // The first frame's row table and records.
        const size_t recordsEnd = 80 + 4 * size_t{FileWord(chain, 0x18)} + 8 * size_t{FileWord(chain, 0x24)};
        std::vector<std::vector<uint8_t>> variants{chain, ReverseRunPixels(chain)};
        for (int i = 0; i < 30; ++i) {
            std::vector<uint8_t> v = chain;
            const size_t at = 80 + random() % (recordsEnd - 80);
            v[at] = static_cast<uint8_t>(i % 3 == 0 ? 0 : random());
            variants.push_back(v);
        }
        for (int i = 0; i < 4; ++i) {
            std::vector<uint8_t> v = chain;
            v.resize(80 + random() % (chain.size() - 80));
            variants.push_back(v);
        }
        for (size_t i = 0; i < variants.size(); ++i) {
            const auto plain = ExpandedByPath(variants[i], PixelPath::kScalar);
            (plain ? passed : refused) += 1;
            for (PixelPath path : paths)
                ASSERT_EQ(ExpandedByPath(variants[i], path), plain)
                    << "round " << round << " variant " << i << " path " << static_cast<int>(path);
        }
    }
    EXPECT_GT(passed, 1000);
    EXPECT_GT(refused, 1000);
}

TEST_F(ShapeTest, HotSpotsBecomeNegatedOffsets) {
    FileFrame f;
    f.width = 3, f.height = 2, f.hotX = 10, f.hotY = 20;
    f.runs = {{1, 1, Px16({1, 2})}};
    ShapeHandle* h = LoadLocalShape(Write("hot", EncodeChain({f})).c_str());
    EXPECT_EQ(GetShapeOffsetX(h), -10);
    EXPECT_EQ(GetShapeOffsetY(h), -20);
    EXPECT_EQ(GetShapeWidth(h), 3);
    EXPECT_EQ(GetShapeHeight(h), 2);
    EXPECT_EQ(HitTestShape(h, -9, -19), 1);
    EXPECT_EQ(HitTestShape(h, -10, -19), 0);
}

TEST_F(ShapeTest, InlineFileReservesItsSizeLessTheHeaderPlusTheDescriptor) {
    FileFrame f;
    f.width = 4, f.height = 3, f.hotX = 1;
    f.runs = {{0, 0, Px16({1, 2, 3})}, {2, 1, Px16({4, 5, 6})}};
    const std::vector<uint8_t> bytes = EncodeInline(f);
    ShapeHandle* h = LoadLocalShape(Write("inline", bytes).c_str());
    ASSERT_EQ(h->state, kShapeReady);
    const uint64_t descriptor = (sizeof(ShapeFrame) + 7) & ~size_t{7};
    EXPECT_EQ(h->memorySize, (bytes.size() - 36 + descriptor + 7) & ~uint64_t{7});
    EXPECT_EQ(h->frame->runLayout, 0);
    EXPECT_EQ(HitTestShape(h, -1 + 2, 0), 1);  // row 0 holds columns 0..2
    EXPECT_EQ(HitTestShape(h, -1 + 0, 1), 0);
    EXPECT_EQ(Pixel(h->frame, 0, 2, 2), 3);
}

TEST_F(ShapeTest, ChainHitTestStopsOutsideTheFirstFrameAndTriesOnBetweenRuns) {
    FileFrame first;
    first.width = 4, first.height = 1;
    first.runs = {{0, 0, Px16({1})}, {0, 3, Px16({1})}};
    FileFrame second;
    second.width = 10, second.height = 5;
    for (int y = 0; y < 5; ++y) second.runs.push_back({y, 0, Px16({2, 2, 2, 2, 2, 2, 2, 2, 2, 2})});
    ShapeHandle* h = LoadLocalShape(Write("chain", EncodeChain({first, second})).c_str());
    ASSERT_NE(h->frame->next, nullptr);
    EXPECT_EQ(HitTestShape(h, 0, 0), 1);  // the first frame's run
    EXPECT_EQ(HitTestShape(h, 1, 0), 1);  // between its runs: the second frame covers it
    EXPECT_EQ(HitTestShape(h, 6, 0), 0);  // outside the first frame's rectangle
    EXPECT_EQ(HitTestShape(h, 0, 3), 0);
}

TEST_F(ShapeTest, DepthBlockAndChainedPalettesAreCopied) {
    FileFrame a;
    a.format = 0x300, a.width = 2, a.maskColours = 5;
    a.palette.assign(256, 0x1234);
    a.depth = {1, 2, 3, 4, 5, 6, 7, 8};
    a.runs = {{0, 0, {1, 2}}};
    FileFrame b = a;
    b.palette.clear();  // a copy of the first frame's palette
    b.depth.clear();
    ShapeHandle* h = LoadLocalShape(Write("pal", EncodeChain({a, b})).c_str());
    ASSERT_EQ(h->state, kShapeReady);
    const uint8_t* depth = GetShapeDepthBlock(h);
    ASSERT_NE(depth, nullptr);
    uint32_t length, distance;
    std::memcpy(&length, depth + 0x10, 4);
    std::memcpy(&distance, depth + 0x14, 4);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(distance, 24u);
    EXPECT_EQ(depth[24 + 7], 8);
    EXPECT_EQ(GetShapeMaskColorCount(h), 5);
    const ShapeFrame* second = h->frame->next;
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->paletteRecord, nullptr);
    EXPECT_NE(second->paletteRecord, h->frame->paletteRecord);
    EXPECT_EQ(second->palette[9], 0x1234);
}

TEST_F(ShapeTest, DamagedFilesFailForGoodAndShowTheNullShape) {
    FileFrame good;
    good.width = 2;
    good.runs = {{0, 0, Px16({1, 2})}};
    const std::vector<uint8_t> bytes = EncodeChain({good});
    auto damaged = [&](size_t at, uint32_t v, size_t n = 4) {
        std::vector<uint8_t> b = bytes;
        for (size_t i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    const std::vector<std::vector<uint8_t>> cases = {
        damaged(0, 0x12345678),            // magic
        damaged(12, 0x100),                // format
        damaged(0x14, 16385),              // width
        damaged(0x14, 1),                  // run wider than the frame
        damaged(0x24, 1),                  // more runs than the total
        damaged(0x28, 1),                  // more pixels than the total
        damaged(0x34, 4),                  // next frame inside this header
        damaged(0x38, 0xFFFFFF),           // depth block outside
        damaged(80, 0xFFFF),               // row outside
        damaged(84 + 4, 0x10000),          // run pixels outside
        damaged(0x1C, 40000),              // hot-spot beyond 16 bits
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40),
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        ShapeHandle* h = LoadLocalShape(Write("bad" + std::to_string(i), cases[i]).c_str());
        EXPECT_EQ(h->state, kShapeFailed) << i;
        EXPECT_EQ(h->frame, GetNullShape()->frame) << i;
        EXPECT_EQ(GetShapeWidth(h), 0) << i;  // no null shape file: the empty frame
    }
}

TEST_F(ShapeTest, NullShapeFromItsFileStandsInForMissingShapes) {
    FileFrame n;
    n.width = 7, n.height = 2;
    n.runs = {{0, 0, Px16({9})}};
    Write("nullshp.shp", EncodeChain({n}));
    SetNullShapeName("nullshp.shp");
    ShapeHandle* missing = LoadLocalShape("nothere");
    EXPECT_EQ(missing->state, kShapeFailed);
    EXPECT_EQ(GetShapeWidth(missing), 7);
    // Not read again: the file appearing later changes nothing.
    FileFrame real;
    real.width = 3;
    real.runs = {{0, 0, Px16({1})}};
    Write("nothere.shp", EncodeChain({real}));
    EXPECT_EQ(LoadLocalShape("nothere"), missing);
    EXPECT_EQ(GetShapeWidth(missing), 7);
}

TEST_F(ShapeTest, MemoryRefusalIsRetriedAtTheNextUse) {
    FileFrame f;
    f.width = 2;
    f.runs = {{0, 0, Px16({1, 2})}};
    const std::string name = Write("mem", EncodeChain({f}));
    ShapeHandle* h = GetLocalShape(name.c_str());
    ASSERT_NE(h, nullptr);
    CMemoryLink::SetSystemAllocator([](size_t) -> void* { return nullptr; });
    EXPECT_EQ(EnsureShapeLoaded(h), kShapeNoMemory);
    EXPECT_EQ(h->state, kShapeNotLoaded);
    CMemoryLink::SetSystemAllocator(nullptr);
    EXPECT_EQ(EnsureShapeLoaded(h), kShapeLoaded);
    EXPECT_EQ(h->state, kShapeReady);
    EXPECT_EQ(GetShapeWidth(h), 2);
}

TEST_F(ShapeTest, CompositeHandlesAnswerZero) {
    FileFrame f;
    f.width = 2;
    f.runs = {{0, 0, Px16({1, 2})}};
    ShapeHandle* part = LoadLocalShape(Write("part", EncodeChain({f})).c_str());
    CompositePart parts[1] = {{3, 4, part, 0}};
    CompositeParts list{1, parts};
    ShapeHandle composite;
    composite.flags = kShapeComposite;
    composite.state = kShapeReady;
    composite.parts = &list;
    EXPECT_EQ(GetShapeWidth(&composite), 0);
    EXPECT_EQ(GetShapeOffsetX(&composite), 0);
    EXPECT_EQ(GetShapePalette(&composite), nullptr);
    EXPECT_EQ(HitTestShape(&composite, 0, 0), 0);
}

TEST_F(ShapeTest, WrappedBitmapShowsLaterChangesAndHitTestsByRecords) {
    std::vector<uint16_t> bitmap(4 * 3, 0x1111);
    ShapeHandle* h = WrapBitmapAsShape(bitmap.data(), 3, 3, -1, -2, 8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->state, kShapeReady);
    EXPECT_TRUE(ValidateShapeFrame(*h->frame, false));
    EXPECT_EQ(HitTestShape(h, -1, -2), 1);
    EXPECT_EQ(HitTestShape(h, 1, 0), 1);
    EXPECT_EQ(HitTestShape(h, 2, 0), 0);
    struct Ctx {
        ShapeHandle* h;
    } ctx{h};
    auto record = [](void* u) { RecordFrames(1, 2, static_cast<Ctx*>(u)->h->frame, 0); };
    bitmap[4 + 1] = 0xF800;  // row 1, column 1
    std::vector<uint16_t> out = Draw(4, 4, 0, record, &ctx);
    EXPECT_EQ(out[1 * 4 + 1], 0xF800);
    EXPECT_EQ(out[0], 0x1111);
    EXPECT_EQ(out[3], 0);
    bitmap[0] = 0x07E0;
    out = Draw(4, 4, 0, record, &ctx);
    EXPECT_EQ(out[0], 0x07E0);
    // Recoloured copies keep reading the bitmap's pixels.
    std::vector<uint16_t> table(65536);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(i ^ 0xFFFF);
    const ShapeFrame* copy = RemapFrameColors(h->frame, table.data());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(ValidateShapeFrame(*copy, false));
    EXPECT_EQ(Pixel(copy, 0, 0, 2), 0x07E0 ^ 0xFFFF);
    FreeShape(h);
    FreeShape(nullptr);
}

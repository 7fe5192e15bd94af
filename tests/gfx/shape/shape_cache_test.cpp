// Shape cache: names, block budget and eviction, warnings, the file-byte cache, the load-time
// budget, drops, clears and the reset of the shape system.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "gfx/shape/shape_cache.h"
#include "tests/gfx/shape/shape_files.h"

using namespace shape_test;

namespace {
// A 0x200 frame of w x h opaque pixels in one run a row.
std::vector<uint8_t> Solid(int w, int h, uint16_t colour = 0x1234) {
    FileFrame f;
    f.width = w, f.height = h;
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x) row.push_back(static_cast<uint8_t>(colour)), row.push_back(static_cast<uint8_t>(colour >> 8));
    for (int y = 0; y < h; ++y) f.runs.push_back({y, 0, row});
    return EncodeChain({f});
}
}  // namespace

TEST_F(ShapeTest, NamesAreNormalisedUnderTheFolderPrefix) {
    CShapeManager* local = GetLocalShapeCache();
    ASSERT_NE(local, nullptr);
    EXPECT_STREQ(GetLocalShape("abc")->name, "SHAPE\\ABC.SHP");
    EXPECT_STREQ(GetLocalShape("\\monster\\a.bmp")->name, "SHAPE\\MONSTER\\A.BMP");
    EXPECT_EQ(GetLocalShape("ABC"), GetLocalShape("abc"));
    EXPECT_EQ(GetLocalShape(std::string(130, 'x').c_str()), nullptr);
    EXPECT_EQ(CountLocalShapes(), 2);
    // Sorted by name in byte order.
    GetLocalShape("aaa");
    GetLocalShape("zzz");
    for (int i = 1; i < local->handleCount(); ++i)
        EXPECT_LT(std::string(local->handle(i - 1)->name), std::string(local->handle(i)->name));
    local->SetFolder("data/x:");
    std::string n;
    ASSERT_TRUE(local->NormaliseName("q", &n));
    EXPECT_EQ(n, "DATA/X:Q.SHP");
}

TEST_F(ShapeTest, ThirteenMebibyteShapesMakeSevenBlocksAndOneSweepLeavesTwelve) {
    // 512 x 1000 pixels in one run a row: a little under 1 MiB of frame memory.
    const std::string first = Write("big0", Solid(512, 1000));
    for (int i = 1; i < 13; ++i)
        std::filesystem::create_symlink(Path("shape/big0.shp"), Path("shape/big" + std::to_string(i) + ".shp"));
    CShapeManager* local = GetLocalShapeCache();
    std::vector<ShapeHandle*> handles;
    for (int i = 0; i < 13; ++i) {
        handles.push_back(LoadLocalShape(("big" + std::to_string(i)).c_str()));
        ASSERT_EQ(handles.back()->state, kShapeReady);
        ASSERT_LE(handles.back()->memorySize, 1u << 20);
    }
    EXPECT_EQ(local->frameMemory().BlockCount(), 7);
    EXPECT_EQ(local->frameMemory().BlockBytes(), 14 << 20);
    SweepShapeCaches();
    EXPECT_EQ(local->frameMemory().BlockBytes(), 12 << 20);
    EXPECT_EQ(local->overBudgetFrames(), 1);
    // The oldest block held the first two shapes.
    EXPECT_EQ(handles[0]->state, kShapeNotLoaded);
    EXPECT_EQ(handles[0]->frame, nullptr);
    EXPECT_EQ(handles[1]->state, kShapeNotLoaded);
    EXPECT_EQ(handles[2]->state, kShapeReady);
    EXPECT_EQ(GetShapeWidth(handles[0]), 512);  // loaded again on use
}

TEST_F(ShapeTest, ShapeLargerThanTheCacheIsRefusedForGood) {
    FileFrame f;
    f.width = 1;
    f.runs = {{0, 0, Px16({1})}};
    std::vector<uint8_t> bytes = EncodeChain({f});
    const uint32_t pixels = 13u << 19;  // 13 MiB of 16-bit pixels
    for (int i = 0; i < 4; ++i) bytes[0x28 + i] = static_cast<uint8_t>(pixels >> (8 * i));
    const int before = ShapeWarningCount();
    ShapeHandle* h = GetLocalShape(Write("huge", bytes).c_str());
    EXPECT_EQ(EnsureShapeLoaded(h), kShapeTooLarge);
    EXPECT_EQ(h->state, kShapeFailed);
    EXPECT_EQ(h->frame, GetNullShape()->frame);
    EXPECT_EQ(ShapeWarningCount(), before + 1);
    EXPECT_NE(LastShapeWarning().find("[Quarnell2] LocalShape: SHAPE\\HUGE.SHP needs "), std::string::npos);
    EXPECT_NE(LastShapeWarning().find("exceeds MaxSize(12582912)"), std::string::npos);
    EXPECT_EQ(EnsureShapeLoaded(h), 0);
}

TEST_F(ShapeTest, MinSizeAboveMaxSizeWarnsAndUsesMaxSize) {
    SetLocalShapeCacheSize(0x300000, 0x200000);
    EXPECT_EQ(LastShapeWarning(), "[Quarnell2] LocalShape: MinSize(3145728) > MaxSize(2097152), use MaxSize as MinSize\n");
    EXPECT_EQ(GetLocalShapeCache()->minSize(), 0x200000);
    EXPECT_EQ(GetLocalShapeCache()->maxSize(), 0x200000);
}

TEST_F(ShapeTest, SixtyFramesOverBudgetWarnOnceAndAFrameWithinRestarts) {
    SetLocalShapeCacheSize(0x4000, 0x4000);
    ShapeHandle* a = GetLocalShape(Write("a", Solid(60, 100)).c_str());  // about 12 KiB each
    ShapeHandle* b = GetLocalShape(Write("b", Solid(60, 100)).c_str());
    const int before = ShapeWarningCount();
    auto overBudgetFrame = [&] {
        EnsureShapeLoaded(a);
        EnsureShapeLoaded(b);
        SweepShapeCaches();
    };
    for (int i = 0; i < 59; ++i) overBudgetFrame();
    EXPECT_EQ(ShapeWarningCount(), before);
    overBudgetFrame();
    EXPECT_EQ(ShapeWarningCount(), before + 1);
    EXPECT_EQ(LastShapeWarning(),
              "[Quarnell2] LocalShape: image buffer exceeded MaxSize(16384) for 60 frames, please increase MaxSize\n");
    for (int i = 0; i < 10; ++i) overBudgetFrame();
    EXPECT_EQ(ShapeWarningCount(), before + 1);
    SweepShapeCaches();  // within budget now
    EXPECT_EQ(GetLocalShapeCache()->overBudgetFrames(), 0);
    for (int i = 0; i < 60; ++i) overBudgetFrame();
    EXPECT_EQ(ShapeWarningCount(), before + 2);
}

TEST_F(ShapeTest, FileCacheReadsAFileOnceWithinTenSeconds) {
    ManualClock clock(100000);
    SetClockSource(&clock);
    StampShapeClock();
    WriteBytes(Path("p.bin"), {1, 2, 3});
    WriteBytes(Path("q.bin"), {9});
    uint8_t* bytes = nullptr;
    ASSERT_EQ(FileCacheRead("p.bin", &bytes), 3u);
    MemFree(bytes);
    WriteBytes(Path("p.bin"), {4, 5, 6, 7});
    clock.Advance(9000);
    StampShapeClock();
    ASSERT_EQ(FileCacheRead("p.bin", &bytes), 3u);  // served from the cache
    EXPECT_EQ(bytes[0], 1);
    MemFree(bytes);
    // Unused for 10000 ticks: a miss evicts it, and the next read reads the file again.
    clock.Advance(10000 * 1000 / 1024 + 2);
    StampShapeClock();
    ASSERT_EQ(FileCacheRead("q.bin", &bytes), 1u);
    MemFree(bytes);
    ASSERT_EQ(FileCacheRead("p.bin", &bytes), 4u);
    EXPECT_EQ(bytes[0], 4);
    MemFree(bytes);
    EXPECT_EQ(FileCacheRead("missing.bin", &bytes), 0u);
    EXPECT_EQ(bytes, nullptr);
    FileCacheClear();
    EXPECT_EQ(FileCacheTotal(), 0u);
}

TEST_F(ShapeTest, LoadBudgetRefusalShowsTheNullShapeAndRetries) {
    ManualClock clock(5000);
    SetClockSource(&clock);
    InitShapeSystem("shape");  // the window starts now
    SetShapeLoadBudget(5);
    const std::string a = Write("a", Solid(2, 2)), b = Write("b", Solid(2, 2));
    // A load that takes 10 ms spends the budget for the rest of the second.
    struct SlowAllocator {
        static ManualClock*& Clock() {
            static ManualClock* c = nullptr;
            return c;
        }
        static void* Allocate(size_t n) {
            Clock()->Advance(10);
            return std::malloc(n);
        }
    };
    SlowAllocator::Clock() = &clock;
    CMemoryLink::SetSystemAllocator(&SlowAllocator::Allocate);
    ShapeHandle* ha = LoadLocalShape(a.c_str());
    CMemoryLink::SetSystemAllocator(nullptr);
    EXPECT_EQ(ha->state, kShapeReady);
    ShapeHandle* hb = GetLocalShape(b.c_str());
    EXPECT_EQ(EnsureShapeLoaded(hb), kShapeBudgetRefused);
    EXPECT_EQ(hb->state, kShapeNotLoaded);
    EXPECT_EQ(hb->frame, GetNullShape()->frame);
    clock.Advance(1000);
    EXPECT_EQ(EnsureShapeLoaded(hb), kShapeLoaded);
}

TEST_F(ShapeTest, ResetShapesKeepsHandlesUsableAndRetriesFailedOnes) {
    ShapeHandle* a = LoadLocalShape(Write("a", Solid(3, 2)).c_str());
    ShapeHandle* missing = LoadLocalShape("later");
    ASSERT_EQ(a->state, kShapeReady);
    ASSERT_EQ(missing->state, kShapeFailed);
    Write("later", Solid(5, 1));
    ResetShapes();
    EXPECT_EQ(GetFrameSkip(), 1);
    EXPECT_EQ(a->state, kShapeNotLoaded);
    EXPECT_EQ(GetShapeWidth(a), 3);
    EXPECT_EQ(GetShapeWidth(missing), 5);
    EXPECT_EQ(LoadLocalShape("a"), a);
    DropLocalFrames();
    EXPECT_EQ(a->frame, nullptr);
    EXPECT_EQ(GetShapeHeight(a), 2);
}

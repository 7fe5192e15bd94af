// Shape files for tests, written field by field.
#include "tests/gfx/shape/shape_files.h"

#include <cstdio>
#include <filesystem>

namespace shape_test {
namespace {
// Builds shape files in memory, saves them in a temporary folder and runs the fixture whose tests
// load them. EncodeOne lays out a frame as an 80-byte header, row table, run records, optional
// palette and depth block, then pixels, with offsets counted from the frame's start. EncodeChain
// joins such frames, while EncodeInline writes the layout that keeps pixels right behind each
// run's head. Numbers are stored low byte first into a buffer that must already have its full
// size.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Format 0x300 stores a one-byte palette index, other formats a 16-bit colour; kind 4 doubles
// either, to index plus alpha or to four bytes.
int FileBpp(const FileFrame& f) {
    if (f.format == 0x300) return f.kind == 4 ? 2 : 1;
    return f.kind == 4 ? 4 : 2;
}
// A count given by the test wins, even if it disagrees with the bytes. Otherwise 8 bytes at 4 a
// pixel give 2.
int Count(const FileFrame& f, const FileRun& r) {
    return r.count >= 0 ? r.count : static_cast<int>(r.pixels.size()) / FileBpp(f);
}

std::vector<uint8_t> EncodeOne(const FileFrame& f) {
    // Each row needs one more record as its end mark, so 2 runs in 3 rows take 5. The header's
    // total includes these.
    const size_t runs = f.runs.size() + static_cast<size_t>(f.height);
    size_t pixels = 0, pixelBytes = 0;
    for (const FileRun& r : f.runs) pixels += static_cast<size_t>(Count(f, r)), pixelBytes += r.pixels.size();
    const size_t records = 80 + 4 * static_cast<size_t>(f.height);
    // Missing blocks take no space: one row with one run has records at 84 and, without palette or
    // depth, pixels at 84 + 16 = 100.
    const size_t palette = records + 8 * runs;
    const size_t depth = palette + (f.palette.empty() ? 0 : 512);
    const size_t pixelAt = depth + (f.depth.empty() ? 0 : 24 + f.depth.size());
    std::vector<uint8_t> b(pixelAt + pixelBytes, 0);
    // In the file this reads as the letters TLHS.
    Put32(b, 0, 0x53484C54);
    Put32(b, 4, 1);
    Put32(b, 8, static_cast<uint32_t>(f.kind));
    Put32(b, 12, static_cast<uint32_t>(f.format));
    Put32(b, 0x14, static_cast<uint32_t>(f.width));
    Put32(b, 0x18, static_cast<uint32_t>(f.height));
    Put32(b, 0x1C, static_cast<uint32_t>(f.hotX));
    Put32(b, 0x20, static_cast<uint32_t>(f.hotY));
    Put32(b, 0x24, static_cast<uint32_t>(runs));
    Put32(b, 0x28, static_cast<uint32_t>(pixels));
    Put32(b, 0x3C, f.chainStop ? 1 : 0);
    if (!f.palette.empty()) {
        Put32(b, 0x40, 1);
        // The block is 512 bytes even for a shorter palette; the remaining colours stay 0.
        for (size_t i = 0; i < 256 && i < f.palette.size(); ++i) Put16(b, palette + 2 * i, f.palette[i]);
    }
    b[0x44] = f.maskColours;
    if (!f.depth.empty()) {
        Put32(b, 0x38, static_cast<uint32_t>(depth));
        Put32(b, depth, static_cast<uint32_t>(f.width));
        Put32(b, depth + 4, static_cast<uint32_t>(f.height));
        Put32(b, depth + 0x10, static_cast<uint32_t>(f.depth.size()));
        std::copy(f.depth.begin(), f.depth.end(), b.begin() + static_cast<ptrdiff_t>(depth + 24));
    }
    size_t record = records, pixel = pixelAt, next = 0;
    for (int y = 0; y < f.height; ++y) {
        // Set before the row's runs advance the position. An empty row points straight at its end
        // mark.
        Put32(b, 80 + 4 * static_cast<size_t>(y), static_cast<uint32_t>(record));
        for (const FileRun& r : f.runs) {
            // Runs may be listed in any row order; within a row they keep the list's order.
            if (r.row != y) continue;
            Put16(b, record, static_cast<uint32_t>(Count(f, r)));
            Put16(b, record + 2, static_cast<uint32_t>(r.column));
            Put32(b, record + 4, static_cast<uint32_t>(pixel));
            std::copy(r.pixels.begin(), r.pixels.end(), b.begin() + static_cast<ptrdiff_t>(pixel));
            pixel += r.pixels.size();
            record += 8;
        }
        // Steps over a record left at zero, whose count of 0 ends the row.
        record += 8;
        ++next;
    }
    return b;
}
}  // namespace

std::vector<uint8_t> EncodeChain(const std::vector<FileFrame>& frames) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint8_t> one = EncodeOne(frames[i]);
        // Frames are packed back to back, so a frame's size is the distance to the next. The last
        // keeps 0, which ends the chain.
        if (i + 1 < frames.size()) Put32(one, 0x34, static_cast<uint32_t>(one.size()));
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::vector<uint8_t> EncodeInline(const FileFrame& f) {
    size_t size = 36 + 4 * static_cast<size_t>(f.height) + 4 * (f.runs.size() + static_cast<size_t>(f.height));
    for (const FileRun& r : f.runs) size += r.pixels.size();
    std::vector<uint8_t> b(size, 0);
    Put32(b, 0, 0x53484C54);
    Put32(b, 8, 2);
    Put32(b, 0x14, static_cast<uint32_t>(f.width));
    Put32(b, 0x18, static_cast<uint32_t>(f.height));
    Put32(b, 0x1C, static_cast<uint32_t>(f.hotX));
    Put32(b, 0x20, static_cast<uint32_t>(f.hotY));
    size_t at = 36 + 4 * static_cast<size_t>(f.height);
    for (int y = 0; y < f.height; ++y) {
        Put32(b, 36 + 4 * static_cast<size_t>(y), static_cast<uint32_t>(at));
        for (const FileRun& r : f.runs) {
            if (r.row != y) continue;
            // Column comes before count here, the reverse of a run record.
            Put16(b, at, static_cast<uint32_t>(r.column));
            Put16(b, at + 2, static_cast<uint32_t>(r.pixels.size() / 2));
            std::copy(r.pixels.begin(), r.pixels.end(), b.begin() + static_cast<ptrdiff_t>(at + 4));
            at += 4 + r.pixels.size();
        }
        // 0xFFFF in the column's place ends the row.
        Put16(b, at, 0xFFFF);
        at += 4;
    }
    return b;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testing_support::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

void ShapeTest::SetUp() {
    // Comes first because "shape" below is a relative path.
    chdir_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
    ASSERT_EQ(StartRenderer(), 1);
    SetScreenSize(64, 64);
    SetClipRect(0, 0, 64, 64);
    g_render.frameSkip = g_render.flushSuppress = false;  // a reset in an earlier test
    InitShapeSystem("shape");
    GetNullShapeCache()->Clear();
    SetNullShapeName("nullshp.shp");
}

void ShapeTest::TearDown() {
    ShutdownShapes();
    SetNullShapeName("");
    // A test may have installed an allocator that refuses memory; it must not reach the next test.
    CMemoryLink::SetSystemAllocator(nullptr);
    SetClockSource(nullptr);
    ResetDrawList();
    // A shape reset or frame drop in the test leaves the next frame's drawing skipped; the next
    // test's renderer starts without that pending skip.
    g_render.frameSkip = g_render.flushSuppress = false;
    ShutdownRenderer();
    chdir_.reset();
}

std::string ShapeTest::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The suffix goes on the file only: "one" is saved as shape/one.shp but still loaded as "one".
    WriteBytes(dir_ / ("shape/" + name + (name.find('.') == std::string::npos ? ".shp" : "")), bytes);
    return name;
}

std::vector<uint16_t> ShapeTest::Draw(int w, int h, uint16_t background, void (*record)(void*), void* user) {
    SetScreenSize(w, h);
    SetClipRect(0, 0, w, h);
    std::vector<uint16_t> pixels(static_cast<size_t>(w) * h, background);
    record(user);
    // The pitch is in bytes, two a pixel. Pixels nothing draws on keep the background.
    RenderToBuffer(pixels.data(), w * 2);
    return pixels;
}

std::string PythonWithPil() {
    // Tries the import itself, so an interpreter without PIL is passed over.
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (testing_support::RunTool({python, "-c", "import PIL"}) == 0) return python;
    return {};
}

}  // namespace shape_test

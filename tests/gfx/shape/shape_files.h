// Test helpers: shape files written byte by byte, and a fixture with a temporary folder, the
// renderer started and fresh global shape caches.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "tests/support/test_support.h"

namespace shape_test {

struct FileRun {
    int row, column;
    std::vector<uint8_t> pixels;  // file bytes of the run's pixels
    int count = -1;               // -1: from the bytes and the kind
};

struct FileFrame {
    int format = 0x200, kind = 2;
    int width = 1, height = 1, hotX = 0, hotY = 0;
    std::vector<FileRun> runs;
    bool chainStop = false;
    std::vector<uint16_t> palette;  // 0x300: 256 colours written behind the records
    uint8_t maskColours = 0;
    std::vector<uint8_t> depth;     // a depth block's data (head written before it)
};

// One frame chain as a file ("TLHS" frames, next offsets filled in).
std::vector<uint8_t> EncodeChain(const std::vector<FileFrame>& frames);
// A format-0 file (inline runs).
std::vector<uint8_t> EncodeInline(const FileFrame& frame);

inline std::vector<uint8_t> Px16(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> b;
    for (uint16_t v : values) b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8));
    return b;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

class ShapeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A loose shape file in the test folder; returns the name to load it by.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes);
    std::string Path(const std::string& name) const { return dir_ / name; }
    // Draws the frame buffer of w x h filled with `background` after `record` ran.
    std::vector<uint16_t> Draw(int w, int h, uint16_t background, void (*record)(void*), void* user);

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
};

// Python 3 with PIL (the Debian interpreter when another one comes first on PATH), or "".
std::string PythonWithPil();

}  // namespace shape_test

// Colour remap tables read from stables files that Python's struct writes at test time.
#include <gtest/gtest.h>

#include <string>

#include "client/world/remap/shape_table.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;

// Writes `bytes` bytes of little-endian u16 entries: entry c of block n is (c * 7 + n * 13) & 0xFFFF.
const char* kWriter = R"PY(
import struct, sys
path, size = sys.argv[1], int(sys.argv[2])
out = bytearray()
n = 0
while len(out) < size:
    out += struct.pack("<65536H", *[(c * 7 + n * 13) & 0xFFFF for c in range(65536)])
    n += 1
open(path, "wb").write(bytes(out[:size]))
)PY";

class StablesFile : public ::testing::Test {
protected:
    // The size is in bytes and a full block takes 131072 (65536 entries of two bytes), so other
    // sizes cut the file inside a block. Each call overwrites the same file.
    void Write(int size) {
        ASSERT_EQ(RunTool({"python3", "-c", kWriter, dir_ / "setting/stables.dat", std::to_string(size)}), 0);
    }
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
        ASSERT_EQ(RunTool({"mkdir", "-p", dir_ / "setting"}), 0);
    }
    TempDir dir_;
};

// Must stay the same formula as kWriter's; for example, entry 0xFFFF of block 0 wraps from 458745
// to 65529.
uint16_t Expected(int n, int c) { return static_cast<uint16_t>((c * 7 + n * 13) & 0xFFFF); }

TEST_F(StablesFile, WholeBlocksAreKeptAndAShortTailDropped) {
    // 300000 bytes are two blocks (262144) and a tail of 37856.
    Write(300000);
    ScopedChdir cd(dir_.path());
    ShapeTable t;
    // The file was written as setting/stables.dat, so this also needs the letter case and the
    // backslash resolved.
    EXPECT_EQ(t.ReadStablesFile("SETTING\\stables.dat"), 2);
    EXPECT_EQ(t.GetCount(), 2);
    for (int n = 0; n < 2; ++n)
        for (int c : {0, 1, 255, 256, 0x1234, 0xFFFF}) EXPECT_EQ(t.GetBlock(n)[c], Expected(n, c)) << n << " " << c;
    EXPECT_EQ(t.GetBlock(2), nullptr);
    EXPECT_EQ(t.GetBlock(-1), nullptr);
}

TEST_F(StablesFile, EmptyMissingAndOverlongFiles) {
    ScopedChdir cd(dir_.path());
    ShapeTable t;
    // 257 whole blocks and 5 bytes: block 256 is complete in the file, yet loading stops at 256
    // blocks.
    Write(131072 * 257 + 5);
    EXPECT_EQ(t.ReadStablesFile("setting\\stables.dat"), 256);
    EXPECT_EQ(t.GetBlock(255)[3], Expected(255, 3));
    EXPECT_EQ(t.GetBlock(256), nullptr);
    // A missing file keeps what was loaded.
    EXPECT_EQ(t.ReadStablesFile("setting\\missing.dat"), -1);
    EXPECT_EQ(t.GetCount(), 256);
    EXPECT_NE(t.GetBlock(0), nullptr);
    // Unlike a missing file, an empty one replaces the loaded blocks with none.
    Write(0);
    EXPECT_EQ(t.ReadStablesFile("setting\\stables.dat"), 0);
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.GetBlock(0), nullptr);
    EXPECT_EQ(t.ReadStablesFile(nullptr), -1);
}

}  // namespace

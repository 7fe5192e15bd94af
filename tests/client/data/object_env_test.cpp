// The object footprint file over files written by Python's struct module: header checks, the
// point lists with empty and negative counts, duplicate ids, truncation at every byte, and
// counts the file cannot hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/data/tables/object_env.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::ScopedChdir;
using testing_support::TempDir;

// The script is also the description of the format, all little-endian. A header takes 32 bytes:
// magic, two integers, of which the second is the version, and 20 zero bytes. The fixed part of a
// record takes 149 bytes, followed by three point lists of 4 bytes a point and a last list of 5
// bytes an entry, each behind its own count. pcount writes a bare count for the first list without
// points, which is how counts that are zero, negative or far too large get into a file.
const char* kMakeFiles = R"PY(
import os, struct, sys
root = sys.argv[1]
def header(magic=b'OBJM', version=0x10000):
    return magic + struct.pack('<I', 7) + struct.pack('<I', version) + bytes(20)
def pts(points):
    return struct.pack('<i', len(points)) + b''.join(struct.pack('<hh', x, y) for x, y in points)
def record(oid, name, kind=0, ax=0, ay=0, block=(), l2=(), l3=(), dropped=0, pcount=None):
    b = struct.pack('<i', oid) + name.ljust(28, b'\0')
    b += struct.pack('<11i', *range(1, 12)) + struct.pack('<i', 12) + struct.pack('<10i', *range(20, 30))
    b += struct.pack('<4i', 40, 41, 42, 43) + struct.pack('<B', kind) + struct.pack('<iii', 5, ax, ay)
    b += pts(block) if pcount is None else struct.pack('<i', pcount)
    b += pts(l2) + pts(l3) + struct.pack('<i', dropped) + b''.join(struct.pack('<hhB', i, -i, 9) for i in range(max(dropped, 0)))
    return b
def w(name, data):
    open(os.path.join(root, name), 'wb').write(data)
def body(*records):
    return struct.pack('<i', len(records)) + b''.join(records)
w('empty.tic', header() + body())
w('lists.tic', header() + body(
    record(10, b'tree', kind=3, ax=-16, ay=40, block=[(0, 0), (1, -1), (-32768, 32767)], l2=[(4, 5)], dropped=2),
    record(11, b'rock', pcount=0, l2=[(7, 8), (9, 10)]),
    record(12, b'bush', pcount=-3, l3=[(1, 2)])))
w('duplicate.tic', header() + body(record(5, b'first', block=[(1, 1)]), record(5, b'second', block=[(2, 2)])))
w('version_low.tic', header(version=0xFFFF) + body())
w('version_min.tic', header(version=0x10000) + body(record(1, b'one')))
w('magic.tic', header(magic=b'OBJX') + body())
w('short_header.tic', header()[:31])
w('short_count.tic', header() + b'\1\0')
w('two.tic', header() + body(record(1, b'a', block=[(1, 2), (3, 4)], dropped=1), record(2, b'b', l3=[(5, 6)])))
w('huge_count.tic', (header() + struct.pack('<i', 0x7FFFFFFF)).ljust(200, b'\0'))
w('huge_points.tic', header() + struct.pack('<i', 1) + record(1, b'x', pcount=0x7FFFFFFF) + bytes(64))
w('negative_count.tic', header() + struct.pack('<i', -4))
)PY";

// Creates all files anew for each test in a setting directory below the temporary one. Without
// python3 the skip in SetUp keeps the test body from running.
class ObjectEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HaveTool("python3")) GTEST_SKIP();
        std::filesystem::create_directories(dir_ / "setting");
        ASSERT_EQ(RunTool({"python3", "-c", kMakeFiles, (dir_ / "setting").c_str()}), 0);
    }
    void TearDown() override { data_.Clear(); }
    // The path is relative, so it relies on chdir_, and it is written with a backslash, which
    // LoadFile has to accept on this platform too.
    bool Load(const std::string& name) { return data_.LoadFile(("setting\\" + name).c_str()); }
    // Joins the two coordinate arrays of a list for comparison. The loop is bounded by both sizes,
    // so a mismatch is reported without reading past the shorter one.
    std::vector<std::pair<int, int>> Pairs(const std::vector<int16_t>& xs, const std::vector<int16_t>& ys) {
        EXPECT_EQ(xs.size(), ys.size());
        std::vector<std::pair<int, int>> out;
        for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) out.emplace_back(xs[i], ys[i]);
        return out;
    }
    TempDir dir_;
    ScopedChdir chdir_{dir_.path()};
    CObjectEnvData data_;
};

using Points = std::vector<std::pair<int, int>>;

// Three records are loaded first, so a count of 0 shows that a successful load replaces the old
// contents and does not add to them.
TEST_F(ObjectEnvTest, EmptyFileGivesAnEmptyTable) {
    ASSERT_TRUE(Load("lists.tic"));
    EXPECT_TRUE(Load("empty.tic"));
    EXPECT_EQ(data_.Count(), 0u);
    EXPECT_EQ(data_.Find(10), nullptr);
    // A negative count is an empty table too.
    EXPECT_TRUE(Load("negative_count.tic"));
    EXPECT_EQ(data_.Count(), 0u);
}

// Each group of fields has its own range of numbers (1 to 11, 12, 20 to 29, 40 to 43), so a reader
// that is off by one field gets a visibly wrong value. The points include both ends of the 16-bit
// range.
TEST_F(ObjectEnvTest, ReadsEveryFieldAndTheListsAfterEmptyOrNegativeCounts) {
    ASSERT_TRUE(Load("lists.tic"));
    ASSERT_EQ(data_.Count(), 3u);
    const ObjectDefine* tree = data_.Find(10);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->name, "tree");
    EXPECT_EQ(tree->info[0], 1);
    EXPECT_EQ(tree->info[10], 11);
    EXPECT_EQ(tree->info_v2, 12);
    EXPECT_EQ(tree->params[9], 29);
    EXPECT_EQ(tree->values[3], 43);
    EXPECT_EQ(tree->kind, 3);
    EXPECT_EQ(tree->value_before_anchor, 5);
    EXPECT_EQ(tree->anchor_x, -16);
    EXPECT_EQ(tree->anchor_y, 40);
    EXPECT_EQ(Pairs(tree->block_x, tree->block_y), (Points{{0, 0}, {1, -1}, {-32768, 32767}}));
    EXPECT_EQ(Pairs(tree->list2_x, tree->list2_y), (Points{{4, 5}}));
    EXPECT_TRUE(tree->list3_x.empty());
    // This record follows the two entries of the last list of "tree". It is found only if the
    // reader steps over exactly those 10 bytes, although their contents are not kept.
    const ObjectDefine* rock = data_.Find(11);
    ASSERT_NE(rock, nullptr);
    EXPECT_TRUE(rock->block_x.empty());
    EXPECT_EQ(Pairs(rock->list2_x, rock->list2_y), (Points{{7, 8}, {9, 10}}));
    // A count of -3 has no points behind it, so the next list begins right after the count, just
    // as with 0.
    const ObjectDefine* bush = data_.Find(12);
    ASSERT_NE(bush, nullptr);
    EXPECT_TRUE(bush->block_x.empty());
    EXPECT_TRUE(bush->list2_x.empty());
    EXPECT_EQ(Pairs(bush->list3_x, bush->list3_y), (Points{{1, 2}}));
    EXPECT_EQ(data_.Find(13), nullptr);
}

// The lists are replaced along with the name: the point (1, 1) of the first record is gone, not
// merged.
TEST_F(ObjectEnvTest, ALaterIdReplacesTheEarlier) {
    ASSERT_TRUE(Load("duplicate.tic"));
    ASSERT_EQ(data_.Count(), 1u);
    EXPECT_STREQ(data_.Find(5)->name, "second");
    EXPECT_EQ(Pairs(data_.Find(5)->block_x, data_.Find(5)->block_y), (Points{{2, 2}}));
}

// The lowest version accepted is 0x10000, and 0xFFFF is one below it. The short files end one byte
// before the header is complete and two bytes into the record count.
TEST_F(ObjectEnvTest, HeaderChecks) {
    struct Case {
        const char* file;
        bool ok;
    } cases[] = {{"version_low.tic", false}, {"version_min.tic", true}, {"magic.tic", false},
                 {"short_header.tic", false}, {"short_count.tic", false}, {"missing.tic", false}};
    for (const Case& c : cases) EXPECT_EQ(Load(c.file), c.ok) << c.file;
}

// The table is touched only after the record count has been read. From then on a failure leaves it
// empty, so no half-read set of records can be looked up.
TEST_F(ObjectEnvTest, AShortCountLeavesTheTableAsItWas) {
    ASSERT_TRUE(Load("two.tic"));
    EXPECT_FALSE(Load("short_count.tic"));
    EXPECT_EQ(data_.Count(), 2u);
    // A failure inside the entries empties it.
    EXPECT_FALSE(Load("huge_points.tic"));
    EXPECT_EQ(data_.Count(), 0u);
}

TEST_F(ObjectEnvTest, TruncationAtEveryOffsetFailsWithAnEmptyTable) {
    std::ifstream in(dir_ / "setting/two.tic", std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards against an empty read, with which the loop below would pass without testing anything;
    // the file has 383 bytes.
    ASSERT_GT(whole.size(), 300u);
    ASSERT_TRUE(Load("two.tic"));
    EXPECT_EQ(data_.Count(), 2u);
    for (size_t n = 0; n < whole.size(); ++n) {
        testing_support::WriteFile(dir_ / "setting/cut.tic", whole.substr(0, n));
        // Needed because a cut inside the header or the count would leave the records of an
        // earlier load in place.
        data_.Clear();
        EXPECT_FALSE(Load("cut.tic")) << n;
        EXPECT_EQ(data_.Count(), 0u) << n;
    }
}

// Both files claim 2147483647 items. As points of 4 bytes these would need about 8 GB, while the
// files hold a few hundred bytes at most, so the count has to be refused and not used as a size to
// allocate.
TEST_F(ObjectEnvTest, CountsTheFileCannotHoldFailAtOnce) {
    EXPECT_FALSE(Load("huge_count.tic"));
    EXPECT_EQ(data_.Count(), 0u);
    EXPECT_FALSE(Load("huge_points.tic"));
    EXPECT_EQ(data_.Count(), 0u);
}

TEST_F(ObjectEnvTest, TheGlobalInstanceLoadsTheSettingFile) {
    // The static Load takes no name, so the file has to stand at the path it reads by itself.
    std::filesystem::copy_file(dir_ / "setting/lists.tic", dir_ / "setting/veyrun.tic");
    ASSERT_TRUE(CObjectEnvData::Load());
    EXPECT_EQ(CObjectEnvData::Instance().Count(), 3u);
    // The instance outlives the test and would otherwise carry these records into the next one.
    CObjectEnvData::Instance().Clear();
    EXPECT_EQ(CObjectEnvData::Instance().Find(10), nullptr);
}

}  // namespace

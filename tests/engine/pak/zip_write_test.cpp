// Writing zip-format archives: entries checked by unzip and Python's zipfile, the own variant's
// round trip, replacing, deleting, reverting, the compact rewrite and a reader beside a writer.
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/file_api.h"
#include "engine/pak/pak.h"
#include "tests/engine/pak/pak_fixtures.h"
#include "tests/support/test_support.h"

using namespace pak_fixtures;
using testing_support::HaveTool;
using testing_support::ReadFile;
using testing_support::RunTool;

namespace {

class ZipWriteTest : public PakTest {};

bool WriteEntry(int archive, const std::string& name, const std::string& bytes, uint32_t flags = 0) {
    int h = PakCreateEntryIn(archive, name.c_str(), flags);
    if (h == -1) return false;
    // Several writes, so that the stream spans calls and fills the output buffer.
    size_t at = 0;
    while (at < bytes.size()) {
        size_t n = std::min<size_t>(bytes.size() - at, 10007);
        if (PakWriteEntry(h, bytes.data() + at, static_cast<uint32_t>(n)) != n) return false;
        at += n;
    }
    return PakCloseEntry(h) == 0;
}

std::string Entry(const std::string& name) {
    int h = PakOpen(name.c_str(), 0);
    if (h == -1) return "<missing>";
    std::string s = ReadAll(h);
    PakClose(h);
    return s;
}

const char* kPythonCheck = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
if bad is not None:
    print('bad', bad); sys.exit(1)
for i in z.infolist():
    print(i.filename, i.file_size, i.compress_type)
)";

TEST_F(ZipWriteTest, WrittenArchivePassesOutsideChecks) {
    std::string p = dir / "out.pak";
    ASSERT_TRUE(PakArchiveCreate(p.c_str(), false));
    int a = PakMount(p.c_str(), 2);
    ASSERT_NE(a, 0);
    std::string big = SampleBytes(300000, 5);
    ASSERT_TRUE(WriteEntry(a, "big.bin", big));
    ASSERT_TRUE(WriteEntry(a, "best.txt", SampleBytes(70000, 6), kPakCreateBest));
    ASSERT_TRUE(WriteEntry(a, "stored.raw", SampleBytes(40000, 7), kPakCreateStored));
    ASSERT_TRUE(WriteEntry(a, "empty.txt", ""));
    PakSetSlashMode(true);
    ASSERT_TRUE(WriteEntry(a, "sub\\dir\\x.txt", "in a folder"));
    PakSetSlashMode(false);
    EXPECT_TRUE(Entry("big.bin") == big);  // readable before the unmount
    ASSERT_EQ(PakUnmount(a), 1);

    if (HaveTool("unzip")) {
        std::string out;
        EXPECT_EQ(RunTool({"unzip", "-t", p}, &out), 0) << out;
    }
    std::string listing;
    ASSERT_TRUE(Python(kPythonCheck, {p}, &listing)) << listing;
    EXPECT_EQ(listing,
              "BEST.TXT 70000 8\nBIG.BIN 300000 8\nEMPTY.TXT 0 8\nSTORED.RAW 40000 0\nSUB/DIR/X.TXT 11 8\n");

    ASSERT_NE(PakMount(p.c_str(), 0), 0);
    EXPECT_TRUE(Entry("big.bin") == big);
    EXPECT_TRUE(Entry("STORED.RAW") == SampleBytes(40000, 7));
    EXPECT_EQ(Entry("sub/dir/x.txt"), "in a folder");
    EXPECT_EQ(Entry("empty.txt"), "");
}

// The slash mode in force when an archive is mounted spells the names already in it when its
// directory is written back, as it spells the names added later.
TEST_F(ZipWriteTest, SlashModeAtTheMountSpellsTheNamesAlreadyThere) {
    struct Case {
        const char* stored;  // the name as Python's zipfile writes it
        bool mode;
        const char* written;
    } cases[] = {
        {"sub/a.txt", false, "SUB\\A.TXT"},
        {"sub\\a.txt", false, "SUB\\A.TXT"},
        {"sub/a.txt", true, "SUB/A.TXT"},
        {"sub\\a.txt", true, "SUB/A.TXT"},
    };
    // One run of Python writes the four archives, one lists them after the write-back.
    std::vector<std::string> args;
    for (size_t i = 0; i < std::size(cases); ++i) {
        args.push_back(dir / ("mode" + std::to_string(i) + ".zip"));
        args.push_back(cases[i].stored);
    }
    ASSERT_TRUE(Python("import sys, zipfile\n"
                       "for p, n in zip(sys.argv[1::2], sys.argv[2::2]):\n"
                       "    with zipfile.ZipFile(p, 'w') as z: z.writestr(n, 'x')",
                       args));
    std::vector<std::string> paths;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.stored) + (c.mode ? " slash mode" : ""));
        paths.push_back(args[2 * i]);
        PakSetSlashMode(c.mode);
        int a = PakMount(paths.back().c_str(), 2);
        PakSetSlashMode(!c.mode);  // the mode at the mount counts, not the one at the write-back
        ASSERT_NE(a, 0);
        ASSERT_TRUE(WriteEntry(a, "added.txt", "y"));
        ASSERT_EQ(PakUnmount(a), 1);
        PakSetSlashMode(false);
    }
    std::string listing, expected;
    ASSERT_TRUE(Python("import sys, zipfile\n"
                       "for p in sys.argv[1:]: print(' '.join(i.filename for i in zipfile.ZipFile(p).infolist()))",
                       paths, &listing));
    for (const Case& c : cases) expected += std::string("ADDED.TXT ") + c.written + "\n";
    EXPECT_EQ(listing, expected);
}

TEST_F(ZipWriteTest, OwnVariantRoundTrips) {
    std::string p = dir / "own.pak";
    ASSERT_TRUE(PakArchiveCreate(p.c_str(), true));
    EXPECT_EQ(ReadFile(p).size(), 22u);
    int a = PakMount(p.c_str(), 2 | kPakMountOwnOnly);
    ASSERT_NE(a, 0);
    EXPECT_TRUE(PakArchiveIsOwnVariant(a));
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back("data\\file" + std::to_string(i) + ".dat");
        ASSERT_TRUE(WriteEntry(a, names.back(), SampleBytes(100 + i * 37, i), (i % 3 == 0) ? kPakCreateStored : 0));
    }
    ASSERT_EQ(PakUnmount(a), 1);
    std::string bytes = ReadFile(p);
    EXPECT_EQ(bytes.find(std::string("PK\x01\x02", 4)), std::string::npos);  // no zip directory, no plain names
    EXPECT_EQ(bytes.find(std::string("PK\x03\x04", 4)), std::string::npos);
    EXPECT_EQ(bytes.find("FILE12"), std::string::npos);
    a = PakMount(p.c_str(), kPakMountOwnOnly);
    ASSERT_NE(a, 0);
    EXPECT_EQ(PakArchiveEntryCount(a), 300);
    for (int i = 0; i < 300; i += 7) EXPECT_TRUE(Entry(names[i]) == SampleBytes(100 + i * 37, i)) << i;
    PakUnmount(a);
    // A plain zip is not accepted where only the own variant is.
    std::string z = dir / "plain.pak";
    ASSERT_TRUE(PakArchiveCreate(z.c_str(), false));
    EXPECT_EQ(PakMount(z.c_str(), kPakMountOwnOnly), 0);
    EXPECT_NE(PakMount(z.c_str(), 0), 0);
}

TEST_F(ZipWriteTest, ReplaceRebuildAndRevert) {
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "own" : "zip");
        std::string p = dir / (own ? "r_own.pak" : "r_zip.pak");
        ASSERT_TRUE(PakArchiveCreate(p.c_str(), own));
        int a = PakMount(p.c_str(), 2);
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(WriteEntry(a, "e" + std::to_string(i), SampleBytes(20000, 50 + i)));
        ASSERT_EQ(PakUnmount(a), 1);
        std::string original = ReadFile(p);

        // Rebuilding a compact archive changes nothing.
        EXPECT_EQ(PakArchiveRebuild(p.c_str()), 1);
        EXPECT_TRUE(ReadFile(p) == original);

        // Changes thrown away: the file comes back byte for byte.
        a = PakMount(p.c_str(), 2);
        ASSERT_TRUE(WriteEntry(a, "e2", SampleBytes(30000, 99)));
        ASSERT_TRUE(WriteEntry(a, "new", "brand new"));
        ASSERT_EQ(PakDeleteEntry("e4"), 0);
        PakArchiveRevertAll();
        ASSERT_EQ(PakUnmount(a), 1);
        EXPECT_TRUE(ReadFile(p) == original);

        // Replace, remount, rebuild: smaller, every entry intact.
        a = PakMount(p.c_str(), 2);
        ASSERT_TRUE(WriteEntry(a, "e1", "short now"));
        ASSERT_TRUE(WriteEntry(a, "E3", SampleBytes(25000, 77)));
        ASSERT_EQ(PakUnmount(a), 1);
        size_t grown = ReadFile(p).size();
        EXPECT_GT(grown, original.size());
        EXPECT_EQ(PakArchiveRebuild(p.c_str()), 1);
        EXPECT_LT(ReadFile(p).size(), grown);
        EXPECT_FALSE(FileExists((p + "__UPD__.TMP").c_str()));
        a = PakMount(p.c_str(), 0);
        ASSERT_NE(a, 0);
        EXPECT_EQ(PakArchiveEntryCount(a), 5);
        EXPECT_TRUE(Entry("e0") == SampleBytes(20000, 50));
        EXPECT_EQ(Entry("e1"), "short now");
        EXPECT_TRUE(Entry("e2") == SampleBytes(20000, 52));
        EXPECT_TRUE(Entry("e3") == SampleBytes(25000, 77));
        EXPECT_TRUE(Entry("e4") == SampleBytes(20000, 54));
        PakUnmount(a);
        std::string rebuilt = ReadFile(p);
        EXPECT_EQ(PakArchiveRebuild(p.c_str()), 1);
        EXPECT_TRUE(ReadFile(p) == rebuilt);
        if (!own) {
            std::string listing;
            EXPECT_TRUE(Python(kPythonCheck, {p}, &listing)) << listing;
        }
    }
}

TEST_F(ZipWriteTest, RevertOfAnArchiveEmptyAtMountLeavesAnEmptyEndRecord) {
    std::string p = dir / "e.pak";
    ASSERT_TRUE(PakArchiveCreate(p.c_str(), false));
    std::string empty = ReadFile(p);
    int a = PakMount(p.c_str(), 2);
    ASSERT_TRUE(WriteEntry(a, "x", SampleBytes(5000, 3)));
    PakArchiveRevertAll();
    EXPECT_EQ(PakUnmount(a), 1);
    EXPECT_TRUE(ReadFile(p) == empty);
}

TEST_F(ZipWriteTest, ReplacingInAReadOnlyArchiveFailsButAddingGoesToTheWritableOne) {
    std::string ro = dir / "ro.pak", rw = dir / "rw.pak";
    ASSERT_TRUE(PakArchiveCreate(ro.c_str(), false));
    int a = PakMount(ro.c_str(), 2);
    ASSERT_TRUE(WriteEntry(a, "shared.txt", "old"));
    PakUnmount(a);
    ASSERT_TRUE(PakArchiveCreate(rw.c_str(), false));
    int w = PakMount(rw.c_str(), 2);
    int r = PakMount(ro.c_str(), 0);  // higher slot, read only
    ASSERT_NE(w, 0);
    ASSERT_NE(r, 0);
    EXPECT_EQ(PakCreateEntry("shared.txt", 0), -1);
    int h = PakCreateEntry("shared.txt", kPakCreateAlwaysAdd);
    ASSERT_NE(h, -1);
    EXPECT_EQ(PakSeekEntry(h, 0, 0), -1);  // entries being written do not seek
    EXPECT_EQ(PakWriteEntry(h, "new", 3), 3u);
    EXPECT_EQ(PakCloseEntry(h), 0);
    EXPECT_EQ(PakArchiveEntryCount(w), 1);
    EXPECT_EQ(PakDeleteEntry("shared.txt"), -1);  // found first in the read-only archive
    EXPECT_EQ(PakDeleteEntryIn(w, "shared.txt"), 0);
    EXPECT_EQ(PakOpenEntryIn(w, "shared.txt", 0), -1);
}

TEST_F(ZipWriteTest, OneWriterPerArchiveAndUnmountCompletesIt) {
    std::string p = dir / "w.pak";
    ASSERT_TRUE(PakArchiveCreate(p.c_str(), false));
    int a = PakMount(p.c_str(), 2);
    int h = PakCreateEntryIn(a, "one", 0);
    ASSERT_NE(h, -1);
    EXPECT_EQ(PakCreateEntryIn(a, "two", 0), -1);
    EXPECT_EQ(PakWriteEntry(h, "pending bytes", 13), 13u);
    EXPECT_EQ(PakUnmount(a), 1);
    ASSERT_NE(PakMount(p.c_str(), 0), 0);
    EXPECT_EQ(Entry("one"), "pending bytes");
}

TEST_F(ZipWriteTest, EncryptedEntriesReadBackHereAndInPython) {
    std::string p = dir / "enc.zip";
    ASSERT_TRUE(PakArchiveCreate(p.c_str(), false));
    int a = PakMount(p.c_str(), 2);
    PakSetPassword(a, "secret");
    std::string text = SampleBytes(50000, 11);
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), 50000));
    for (uint32_t flags : {0u, kPakCreateStored}) {
        std::string name = flags ? "stored.txt" : "deflated.txt";
        int h = PakCreateEntryChecked(name.c_str(), flags, crc);
        ASSERT_NE(h, -1);
        EXPECT_EQ(PakWriteEntry(h, text.data(), 50000), 50000u);
        EXPECT_EQ(PakCloseEntry(h), 0);
    }
    ASSERT_EQ(PakUnmount(a), 1);
    a = PakMount(p.c_str(), 0);
    PakSetPassword(a, "secret");
    EXPECT_TRUE(Entry("deflated.txt") == text);
    int h = PakOpen("stored.txt", 0);
    EXPECT_EQ(PakSeek(h, 100, 0), 100);
    std::string part(50, '\0');
    EXPECT_EQ(PakRead(h, part.data(), 50), 50u);
    EXPECT_EQ(part, text.substr(100, 50));
    PakClose(h);
    std::string out;
    EXPECT_TRUE(Python("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nz.setpassword(b'secret')\n"
                       "a = z.read('DEFLATED.TXT'); b = z.read('STORED.TXT')\n"
                       "sys.exit(0 if a == b and len(a) == 50000 else 1)\n",
                       {p}, &out))
        << out;
}

TEST_F(ZipWriteTest, ReaderBesideAWriterSeesConsistentBytes) {
    std::string p = dir / "t.pak";
    ASSERT_TRUE(PakArchiveCreate(p.c_str(), false));
    int a = PakMount(p.c_str(), 2);
    std::string fixed = SampleBytes(200000, 21);
    ASSERT_TRUE(WriteEntry(a, "fixed.bin", fixed));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reads{0};
    std::thread reader([&] {
        while (!stop) {
            int h = PakOpen("fixed.bin", 0);
            if (h == -1 || ReadChunked(h, 4096) != fixed) ++bad;
            PakClose(h);
            ++reads;
        }
    });
    std::vector<std::string> written;
    for (int i = 0; i < 40; ++i) {
        written.push_back(SampleBytes(60000 + i, 100 + i));
        ASSERT_TRUE(WriteEntry(a, "w" + std::to_string(i), written.back(), i % 2 ? kPakCreateStored : 0));
    }
    while (reads < 3) std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    ASSERT_EQ(PakUnmount(a), 1);
    ASSERT_NE(PakMount(p.c_str(), 0), 0);
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(Entry("w" + std::to_string(i)) == written[i]) << i;
    EXPECT_TRUE(Entry("fixed.bin") == fixed);
}

TEST_F(ZipWriteTest, IndexMemoryCountsTheListCapacities) {
    std::string p = dir / "m.pak";
    ASSERT_TRUE(PakArchiveCreate(p.c_str(), false));
    int a = PakMount(p.c_str(), 2);
    EXPECT_EQ(PakIndexMemory(a), 256000u + 28u * 2000u + 44u);
    for (int i = 0; i < 2001; ++i) {
        int h = PakCreateEntryIn(a, ("n" + std::to_string(i)).c_str(), kPakCreateStored);
        ASSERT_NE(h, -1);
        PakCloseEntry(h);
    }
    PakArchiveSort(a, 0);
    EXPECT_EQ(PakIndexMemory(a), 256000u + 28u * 4000u + 44u + 4u * 2001u);
    EXPECT_EQ(PakIndexMemory(0), PakIndexMemory(a));
    char name[kMaxPath];
    ASSERT_EQ(PakFindFirstEntryIn(a, "N200*", 0, name), 1);
    EXPECT_STREQ(name, "N200");
}

}  // namespace

// The file layer's one handle space and the "PAKS" format: lookup order (loose file, "PAKS",
// zip-format), reads and seeks, in-place rewriting through temporary files, and the limits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "engine/core/file_api.h"
#include "engine/pak/pak.h"
#include "tests/engine/pak/pak_fixtures.h"
#include "tests/support/test_support.h"

using namespace pak_fixtures;
using testing_support::ReadFile;
using testing_support::ScopedChdir;
using testing_support::WriteFile;

namespace {

class PaksTest : public PakTest {
protected:
    std::string Paks(const std::string& file, const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string p = dir / file;
        WriteFile(p, MakePaks(entries));
        return p;
    }
    std::string Zip(const std::string& file, const std::string& name, const std::string& bytes) {
        std::string p = dir / file;
        EXPECT_TRUE(PakArchiveCreate(p.c_str(), false));
        int a = PakMount(p.c_str(), 2);
        int h = PakCreateEntryIn(a, name.c_str(), 0);
        PakWriteEntry(h, bytes.data(), static_cast<uint32_t>(bytes.size()));
        PakCloseEntry(h);
        PakUnmount(a);
        return p;
    }
    static std::string Get(const char* name) {
        int h = PakOpen(name, 0);
        if (h == -1) return "<missing>";
        std::string s = ReadAll(h);
        PakClose(h);
        return s;
    }
};

TEST_F(PaksTest, LookupOrderLooseThenPaksThenZipLastMounted) {
    std::string z1 = Zip("z1.pak", "order.txt", "zip one");
    std::string z2 = Zip("z2.pak", "order.txt", "zip two");
    std::string p1 = Paks("p1.pak", {{"order.txt", "paks one"}, {"Only\\Paks.txt", "p"}});
    std::string p2 = Paks("p2.pak", {{"ORDER.TXT", "paks two"}});
    ASSERT_NE(PakMount(z1.c_str(), 0), 0);
    ASSERT_NE(PakMount(p1.c_str(), 0), 0);
    ASSERT_NE(PakMount(z2.c_str(), 0), 0);
    ASSERT_NE(PakMount(p2.c_str(), 0), 0);
    EXPECT_EQ(Get("order.txt"), "paks one");  // PAKS before zip; first mounted PAKS wins
    EXPECT_EQ(Get("only/paks.TXT"), "p");
    ScopedChdir cd(dir.path());
    WriteFile("Order.TXT", "loose");
    EXPECT_EQ(Get("order.txt"), "loose");
    SetBaseFolder("base");
    WriteFile("base/sub/Order.txt", "in base");
    EXPECT_EQ(Get("SUB\\ORDER.TXT"), "in base");
    EXPECT_EQ(Get("order.txt"), "paks one");  // the loose file is not under the base folder
    SetBaseFolder("");
    PakUnmountAllPaks();
    EXPECT_EQ(Get("ORDER.txt"), "loose");
    std::remove("Order.TXT");
    EXPECT_EQ(Get("order.txt"), "zip two");
}

TEST_F(PaksTest, ReadsAndSeeksClampToTheEntry) {
    std::string p = Paks("r.pak", {{"a.bin", "0123456789"}, {"b.bin", "abc"}});
    ASSERT_NE(PakMount(p.c_str(), 0), 0);
    int h = PakOpen("a.bin", 0);
    ASSERT_GT(static_cast<uint32_t>(h), 0xFFFFu);
    EXPECT_EQ(PakGetSize(h), 10u);
    char buf[16];
    EXPECT_EQ(PakSeek(h, 100, 0), 10);
    EXPECT_EQ(PakSeek(h, -50, 1), 0);
    EXPECT_EQ(PakSeek(h, -4, 2), 6);
    EXPECT_EQ(PakRead(h, buf, 16), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(PakWrite(h, "x", 1), -1);  // opened for reading
    EXPECT_EQ(PakClose(h), 1);
    EXPECT_EQ(PakRead(h, buf, 1), 0u);  // a closed handle reaches nothing
}

TEST_F(PaksTest, RewrittenEntriesGoBackInPlaceOrAtTheEnd) {
    std::string p = Paks("w.pak", {{"grow.txt", "small"}, {"shrink.txt", "a longer text"}, {"keep", "kept"}});
    size_t before = ReadFile(p).size();
    // A temporary folder of this test alone (tests run side by side).
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    PakInit();
    int a = PakMount(p.c_str(), 2);
    ASSERT_NE(a, 0);
    int g = PakOpen("grow.txt", 2);
    ASSERT_NE(g, -1);
    EXPECT_EQ(PakSeek(g, 0, 2), 5);
    EXPECT_EQ(PakWrite(g, " and bigger", 11), 11);
    EXPECT_EQ(PakGetSize(g), 16u);
    // The temporary file is private to this user.
    EXPECT_EQ(std::string(PakTempFolder()).rfind(dir.path() + "/veyrun-", 0), 0u);
    std::string temp = std::string(PakTempFolder()) + "PAK00001.TMP";
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0) << temp;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    struct stat folder;
    ASSERT_EQ(stat(PakTempFolder(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(PakClose(g), 1);
    EXPECT_NE(stat(temp.c_str(), &st), 0);
    int s = PakOpen("shrink.txt", 1);
    EXPECT_EQ(PakWrite(s, "A", 1), 1);
    PakClose(s);
    EXPECT_EQ(Get("grow.txt"), "small and bigger");
    EXPECT_EQ(Get("shrink.txt"), "A longer text");
    PakUnmount(a);
    std::string bytes = ReadFile(p);
    EXPECT_EQ(bytes.size(), before + 16);  // the grown entry was appended
    ASSERT_NE(PakMount(p.c_str(), 0), 0);
    EXPECT_EQ(Get("grow.txt"), "small and bigger");
    EXPECT_EQ(Get("shrink.txt"), "A longer text");
    EXPECT_EQ(Get("keep"), "kept");
}

// A write-back that the archive refuses (here: an archive mounted read-only) is reported, keeps the
// old directory entry and keeps the new bytes in the temporary file.
TEST_F(PaksTest, FailedWriteBackIsReportedAndLosesNothing) {
    struct Case {
        const char* name;
        const char* old;  // shorter than the new bytes: appended; longer: written in place
    } cases[] = {{"grow.txt", "small"}, {"same.txt", "an old text of 24 bytes!"}};
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    const std::string fresh = "eighteen new bytes";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string p = Paks("ro.pak", {{c.name, c.old}, {"other", "other"}});
        const std::string before = ReadFile(p);
        PakInit();
        int a = PakMount(p.c_str(), 0);
        ASSERT_NE(a, 0);
        int h = PakOpen(c.name, 2);
        ASSERT_NE(h, -1);
        ASSERT_EQ(PakWrite(h, fresh.data(), 18), 18);
        EXPECT_EQ(PakClose(h), -1);
        std::string temp = std::string(PakTempFolder()) + "PAK00001.TMP";
        EXPECT_EQ(ReadFile(temp).substr(0, 18), fresh) << temp;
        // Still open: a second close tries again (and fails again); the unmount frees it.
        EXPECT_EQ(PakClose(h), -1);
        PakUnmount(a);
        EXPECT_EQ(ReadFile(temp).substr(0, 18), fresh);
        EXPECT_EQ(ReadFile(p), before);
        ASSERT_NE(PakMount(p.c_str(), 0), 0);
        EXPECT_EQ(Get(c.name), c.old);
        EXPECT_EQ(Get("other"), "other");
        PakShutdown();
    }
}

TEST_F(PaksTest, LimitsFailCleanly) {
    std::string p = Paks("l.pak", {{"x", "x"}});
    std::vector<int> handles;
    for (int i = 0; i < kPaksMaxArchives; ++i) ASSERT_NE(PakMount(p.c_str(), 0), 0) << i;
    EXPECT_EQ(PakMount(p.c_str(), 0), 0);  // a ninth "PAKS" archive
    for (int i = 0; i < kPaksMaxOpen; ++i) {
        handles.push_back(PakOpen("x", 0));
        ASSERT_NE(handles.back(), -1);
    }
    EXPECT_EQ(PakOpen("x", 0), -1);  // a 33rd entry
    PakClose(handles.back());
    EXPECT_NE(PakOpen("x", 0), -1);
}

TEST_F(PaksTest, GenerationsWrapAfter65535) {
    std::string p = Paks("g.pak", {{"x", "x"}});
    ASSERT_NE(PakMount(p.c_str(), 0), 0);
    PakSetNextGeneration(0xFFFF);
    int h = PakOpen("x", 0);
    EXPECT_EQ(static_cast<uint32_t>(h) >> 16, 0xFFFFu);
    PakClose(h);
    h = PakOpen("x", 0);
    EXPECT_EQ(static_cast<uint32_t>(h) >> 16, 1u);
    PakClose(h);
}

TEST_F(PaksTest, DirectoriesPointingOutsideTheFileAreRefused) {
    std::string bytes = MakePaks({{"a", "aaaa"}});
    std::string p = dir / "bad.pak";
    std::string broken = bytes;
    broken[broken.size() - 64 + 4] = static_cast<char>(0x70);  // data offset past the end
    WriteFile(p, broken);
    EXPECT_EQ(PakMount(p.c_str(), 0), 0);
    broken = bytes;
    broken[4] = 100;  // more entries than the file holds
    WriteFile(p, broken);
    EXPECT_EQ(PakMount(p.c_str(), 0), 0);
    WriteFile(p, bytes);
    EXPECT_NE(PakMount(p.c_str(), 0), 0);
}

TEST_F(PaksTest, SearchLooksInPaksFirst) {
    std::string z = Zip("z.pak", "MAP\\ZIP.MPC", "z");
    std::string p = Paks("p.pak", {{"map\\one.mpc", "1"}, {"map\\two.mpc", "22"}, {"other", "o"}});
    ASSERT_NE(PakMount(z.c_str(), 0), 0);
    int pa = PakMount(p.c_str(), 0);
    char name[kMaxPath];
    ASSERT_EQ(PakFindFirst("MAP\\*", 0, name), 1);
    EXPECT_STREQ(name, "map\\one.mpc");
    EXPECT_EQ(PakFindArchive(), pa);
    ASSERT_EQ(PakFindNext(name), 1);
    EXPECT_STREQ(name, "map\\two.mpc");
    EXPECT_EQ(PakFindSize(), 2u);
    EXPECT_EQ(PakFindNext(name), 0);
    ASSERT_EQ(PakFindFirst("map\\*.mpc", 0, name), 1);  // not ending in '*': the zip-format search
    EXPECT_STREQ(name, "MAP\\ZIP.MPC");
    EXPECT_EQ(PakFindFirst("other", 0, name), 1);
    EXPECT_EQ(PakFindFirst("map\\*", kFileAttrDirectory, name), 0);
}

TEST_F(PaksTest, CreateFileFallsBackToAPlainFile) {
    ScopedChdir cd(dir.path());
    int h = PakCreateFile(0, "plain.txt", 0);  // no writable archive mounted
    ASSERT_NE(h, -1);
    EXPECT_FALSE(PakIsEntryHandle(h));
    EXPECT_EQ(PakWrite(h, "abc", 3), 3);
    EXPECT_EQ(PakClose(h), 0);
    EXPECT_EQ(ReadFile("plain.txt"), "abc");
    std::string p = Paks("c.pak", {{"x", "x"}});
    int pa = PakMount(p.c_str(), 2);
    EXPECT_EQ(PakCreateFile(pa, "y", 0), 0);
}

}  // namespace

// Whole-file reads of archive entries whose directory lies about the uncompressed size: every
// loader goes through the layer's one whole-file read, which refuses the entry without
// allocating what the directory declares.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/config/ini_store.h"
#include "engine/core/file_api.h"
#include "engine/pak/pak.h"
#include "engine/script/script_file.h"
#include "tests/engine/pak/pak_fixtures.h"
#include "tests/support/test_support.h"

using namespace pak_fixtures;

namespace {

// Python's zipfile writes archives of one entry; each entry's uncompressed size is then patched in
// the central directory and the local header. Arguments: folder, then pairs of method and size
// (-1 keeps the true size); the archives are named <method>_<size>.zip.
const char* kLyingZips = R"(
import sys, zipfile, struct
folder, args = sys.argv[1], sys.argv[2:]
text = b'[Section]\nKey = value\n' + b'filler line\n' * 50
for method, size in zip(args[0::2], args[1::2]):
    out = '%s/%s_%s.zip' % (folder, method, size)
    with zipfile.ZipFile(out, 'w') as z:
        z.writestr('entry.ini', text, compress_type=int(method))
    b = bytearray(open(out, 'rb').read())
    if int(size) >= 0:
        c = b.index(b'PK\x01\x02')
        struct.pack_into('<I', b, c + 24, int(size))
        struct.pack_into('<I', b, 22, int(size))
    open(out, 'wb').write(b)
print(len(text))
)";

constexpr uint32_t kTextSize = 22 + 12 * 50;

struct Loader {
    const char* name;
    std::function<bool()> load;  // true when the entry was loaded
};

std::vector<Loader> Loaders() {
    return {
        {"PakReadWhole",
         [] {
             int h = PakOpen("entry.ini", 0);
             std::vector<uint8_t> bytes;
             bool ok = h != -1 && PakReadWhole(h, bytes) && bytes.size() == kTextSize;
             PakClose(h);
             return ok;
         }},
        {"LoadWholeFile",
         [] {
             uint8_t* data = nullptr;
             uint32_t n = LoadWholeFile("entry.ini", &data);
             MemFree(data);
             return n == kTextSize;
         }},
        {"ReadScriptFileBytes",
         [] {
             std::vector<uint8_t> bytes;
             return ReadScriptFileBytes("entry.ini", bytes) && bytes.size() == kTextSize;
         }},
        {"IniOpen",
         [] {
             bool ok = IniOpen("entry.ini") != -1;
             IniClose();
             return ok;
         }},
        {"IniOpenPacked",
         [] {
             bool ok = IniOpenPacked("entry.ini") != -1;
             IniClose();
             return ok;
         }},
    };
}

class WholeReadTest : public PakTest {
protected:
    // Makes the archives of the given method and size pairs with one run of Python.
    void MakeZips(const std::vector<std::pair<int, int64_t>>& variants) {
        std::vector<std::string> args = {dir.path()};
        for (auto [method, size] : variants) {
            args.push_back(std::to_string(method));
            args.push_back(std::to_string(size));
        }
        std::string out;
        ASSERT_TRUE(Python(kLyingZips, args, &out)) << out;
        ASSERT_EQ(out, std::to_string(kTextSize) + "\n");
    }
    std::string Zip(int method, int64_t size) {
        return dir / (std::to_string(method) + "_" + std::to_string(size) + ".zip");
    }
};

TEST_F(WholeReadTest, EveryLoaderRefusesAnEntryWhoseSizeLies) {
    struct Case {
        int method;    // 0 stored, 8 deflated
        int64_t size;  // -1: the true size
        bool crcCheck;
        bool loads;
    } cases[] = {
        {0, -1, false, true}, {8, -1, false, true}, {0, -1, true, true}, {8, -1, true, true},
        {0, 0xFFFFFFF0, false, false}, {8, 0xFFFFFFF0, false, false},
        {0, 0xFFFFFFF0, true, false}, {8, 0xFFFFFFF0, true, false},
        {0, kTextSize + 1, false, false}, {8, kTextSize + 1, false, false},  // fewer bytes than declared
        {8, kTextSize - 1, false, false},  // a byte beyond the declared size
        {8, 0, false, false},
        {0, kTextSize - 1, true, false},  // stored bytes have no end to see: the CRC finds it
    };
    std::vector<std::pair<int, int64_t>> variants;
    for (const Case& c : cases) variants.emplace_back(c.method, c.size);
    MakeZips(variants);
    for (const Case& c : cases) {
        PakSetCrcCheck(c.crcCheck);
        std::string p = Zip(c.method, c.size);
        int a = PakMount(p.c_str(), 0);
        ASSERT_NE(a, 0);
        for (const Loader& l : Loaders()) {
            SCOPED_TRACE(std::string(l.name) + " method " + std::to_string(c.method) + " size " +
                         std::to_string(c.size) + (c.crcCheck ? " crc" : ""));
            EXPECT_EQ(l.load(), c.loads);
        }
        PakUnmount(a);
    }
    PakSetCrcCheck(false);
}

// Memory follows the bytes that really decode: a child process loads an entry that declares
// 0xFFFFFFF0 bytes through every loader and stays far below that.
TEST_F(WholeReadTest, ALyingSizeCostsNoMemory) {
    MakeZips({{0, 0xFFFFFFF0}, {8, 0xFFFFFFF0}});
    for (int method : {0, 8}) {
        std::string p = Zip(method, 0xFFFFFFF0);
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int a = PakMount(p.c_str(), 0);
            bool any = !a;
            for (const Loader& l : Loaders()) any = l.load() || any;
            _exit(any ? 1 : 0);
        }
        int status = 0;
        struct rusage usage{};
        ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "method " << method;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "method " << method;
        EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << "kilobytes, method " << method;  // below 1 GB
    }
}

}  // namespace

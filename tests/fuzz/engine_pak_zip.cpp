// Fuzz target: mounting a zip-format archive (plain zip, the own variant, inside a program file)
// and reading every entry whole (through the layer's whole-file read, whatever size the
// directory declares), in pieces and after seeks; then the compact rewrite of a copy.
// fuzz-link: engine
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/pak/pak.h"

namespace {
std::string ScratchPath() {
    static std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/veyrun-fuzz-zip-" + std::to_string(getpid()) + ".pak";
    }();
    return path;
}

void WriteScratch(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        EngineInit();
        PakInit();
        return true;
    }();
    (void)init;
    if (size > 1 << 20) return 0;
    WriteScratch(data, size);
    std::string path = ScratchPath();
    PakSetCrcCheck(size & 1);
    int archive = PakArchiveMount(path.c_str(), 0);
    if (archive) {
        if (size > 2 && data[size - 1] == 'p') PakSetPassword(archive, "pw");
        char name[kMaxPath];
        std::vector<std::string> names;
        if (PakFindFirstEntryIn(archive, "*.*", 0, name) == 1) {
            do names.push_back(name);
            while (PakFindNextEntryIn(archive, name) == 1 && names.size() < 64);
        }
        std::vector<uint8_t> buf(4096), whole;
        for (auto& n : names) {
            int h = PakOpenEntryIn(archive, n.c_str(), 0);
            if (h == -1) continue;
            uint32_t total = PakEntrySize(h);
            // Any declared size: memory must follow the bytes that really decode.
            if (PakReadWhole(h, whole) && whole.size() != total) __builtin_trap();
            if (total <= buf.size()) (void)PakReadEntry(h, buf.data(), total);
            PakSeekEntry(h, total / 3, 0);
            (void)PakReadEntry(h, buf.data(), 100);
            PakSeekEntry(h, -50, 2);
            (void)PakReadEntry(h, buf.data(), 4096);
            PakCloseEntry(h);
        }
        (void)PakFindFirstEntry("A*", 0, name);
        PakArchiveUnmount(archive);
    }
    (void)PakArchiveRebuild(path.c_str());
    unlink(path.c_str());
    return 0;
}

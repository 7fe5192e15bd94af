// Fuzz target: random translation cache files read by the cache's scanner, written back and
// read again: the second reading holds exactly the entries of the first (its file is the same
// byte for byte). Then a cache of half that many entries takes one more, which evicts: the
// nodes stay within twice the entries and the file written after it reads back the same.
// Saving is blocked by a file named "save" in the target's own working folder.
// fuzz-link: client_social
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/social/translate/translate_cache.h"

namespace {

std::string TranslateFuzzFolder() {
    char dir[] = "/tmp/veyrunfuzztranslateXXXXXX";
    if (!mkdtemp(dir)) std::abort();
    if (chdir(dir) != 0) std::abort();
    std::ofstream("save") << "no folder here: nothing is saved";
    std::atexit([] {
        char here[4096];
        if (getcwd(here, sizeof here)) std::filesystem::remove_all(here);
    });
    return dir;
}

// The cache's file read back into a new cache gives the same file.
void CheckRereads(const TranslateCacheManager& cache) {
    const std::string file = cache.ComposeFile();
    TranslateCacheManager again(1, 1 << 30, false);
    again.LoadText(file);
    if (again.count() != cache.count() || again.ComposeFile() != file) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = TranslateFuzzFolder();
    if (size > 256 * 1024) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TranslateCacheManager first(1, 1 << 30, false);
    first.LoadText(text);
    CheckRereads(first);
    if (first.nodeCount() > 2 * size_t(first.count()) + 1) std::abort();

    const int maximum = first.count() / 2 + 1;
    TranslateCacheManager small(2, maximum, false);
    small.LoadText(text);
    small.Put(std::string("\x01new key", 8), "x");
    if (small.count() > first.count() + 1 || small.Get(std::string("\x01new key", 8)) != "x") std::abort();
    if (small.nodeCount() > 2 * size_t(small.count()) + 1) std::abort();
    CheckRereads(small);
    return 0;
}

// Fuzz target: the stored announcement number read from "save/data/announce.dat" of any content.
// fuzz-link: client_app
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "client/app/procs/char_proc.h"

// Writes each input over the same file in a temporary folder, made the current folder once per
// process, and reads the number back through ReadAnnouncementNumber.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        char folder[] = "/tmp/announce-fuzz-XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
        return mkdir("save", 0700) == 0 && mkdir("save/data", 0700) == 0;
    }();
    if (!ready) return 0;
    if (FILE* f = std::fopen("save/data/announce.dat", "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const int number = ReadAnnouncementNumber();
    // Fewer than four bytes cannot hold the number, so it must read as 0.
    if (size < 4 && number != 0) std::abort();
    return 0;
}

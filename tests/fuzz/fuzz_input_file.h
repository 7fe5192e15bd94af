// For fuzz targets whose reader opens a file by name: each input is written to one file in a
// private temporary folder made on first use.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The file's path, or an empty string when it could not be written.
inline std::string WriteFuzzInputFile(const char* fileName, const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        char dir[] = "/tmp/veyrunfuzzXXXXXX";
        return std::string(mkdtemp(dir) ? dir : "/tmp");
    }();
    std::string path = folder + "/" + fileName;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    return ok ? path : std::string();
}

// For targets whose code reads or writes files in the current folder: enters the target's private
// folder (`makeFolder` makes it once, e.g. with mkdtemp, and answers its path) for one input and
// returns to the folder it came from at the end, so that libFuzzer still finds corpus files given
// by relative names.
class FuzzFolderScope {
public:
    template <class MakeFolder>
    explicit FuzzFolderScope(MakeFolder makeFolder) {
        static const std::string folder = makeFolder();
        back_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (back_ < 0 || chdir(folder.c_str()) != 0) abort();
    }
    ~FuzzFolderScope() {
        if (fchdir(back_) != 0) abort();
        close(back_);
    }
    FuzzFolderScope(const FuzzFolderScope&) = delete;
    FuzzFolderScope& operator=(const FuzzFolderScope&) = delete;

private:
    int back_ = -1;
};

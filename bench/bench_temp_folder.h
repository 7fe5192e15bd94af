// The folders that benchmarks write their files into: each a fresh folder under /tmp, removed
// with everything in it when the program ends (the scenes that read from them live until then).
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class BenchTempFolders {
public:
    BenchTempFolders() = default;
    BenchTempFolders(const BenchTempFolders&) = delete;
    BenchTempFolders& operator=(const BenchTempFolders&) = delete;
    ~BenchTempFolders() {
        std::error_code ignored;
        // The current folder is most often one of them.
        std::filesystem::current_path("/", ignored);
        for (const std::string& folder : folders_) std::filesystem::remove_all(folder, ignored);
    }
    std::string Make() {
        char dir[] = "/tmp/veyrunbenchXXXXXX";
        if (!mkdtemp(dir)) std::abort();
        folders_.push_back(dir);
        return dir;
    }

private:
    std::vector<std::string> folders_;
};

// A fresh folder, removed at exit. The owner is made at the first call, inside the constructor
// of the first scene that asks, so it outlives the scenes kept in statics that ask for folders.
inline std::string BenchTempFolder() {
    static BenchTempFolders folders;
    return folders.Make();
}

// A fresh folder made the current one.
inline std::string EnterBenchTempFolder() {
    const std::string folder = BenchTempFolder();
    if (chdir(folder.c_str()) != 0) std::abort();
    return folder;
}

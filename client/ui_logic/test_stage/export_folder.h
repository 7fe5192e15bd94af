// The folder the test stage's exporters write into: "export" under the current folder, each
// sub-folder made when missing, never through a symbolic link, every file written whole.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ExportFolder {
public:
    // base: the folder that holds "export" (the current folder, read once, when empty).
    explicit ExportFolder(std::string base = {});
    // "<base>/export" or "<base>/export/<sub>".
    std::string FolderPath(std::string_view sub) const;
    std::string FilePath(std::string_view sub, std::string_view name) const;
    // Makes "export" and the sub-folder one component at a time; a component that is a symbolic
    // link or not a folder stops it (false, *message says which).
    bool Prepare(std::string_view sub, std::string* message) const;
    bool Exists(std::string_view sub, std::string_view name) const;
    // Prepares the folder and writes the file through a temporary file and a rename; *path gets
    // the file's path.
    bool Write(std::string_view sub, std::string_view name, std::string_view bytes, std::string* path,
               std::string* message) const;
    // RGB565 pixels (top row first) as an 8-bit RGB PNG file, written the same way.
    bool WritePng(std::string_view sub, std::string_view name, const uint16_t* pixels, int width, int height,
                  std::string* path, std::string* message) const;
    // Removes the temporary files an interrupted write left in the sub-folder (when it exists).
    void RemoveStaleTemporaries(std::string_view sub) const;

    // The one writer of every file: a new temporary file in the folder (never through a link),
    // filled by `fill` through its descriptor (or its name as reached through the open folder),
    // flushed to disk and renamed over the name.
    using Filler = std::function<bool(int fd, const std::string& name)>;
    bool WriteWith(std::string_view sub, std::string_view name, const Filler& fill, std::string* path,
                   std::string* message) const;

    // Test seam: the write of that number (counted from 1 over this folder's writes) fails after
    // its temporary file was filled, as an interruption would; 0 for none.
    int failWriteNumber = 0;

private:
    // The sub-folder opened (made when missing) without following a link; -1 with *message.
    int OpenFolder(std::string_view sub, std::string* message) const;

    std::string base_;
    mutable int writes_ = 0;
};

// The folder the test stage's exporters write into: "export" under the current folder, each
// sub-folder made when missing, never through a symbolic link, every file written whole.
#pragma once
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

private:
    std::string base_;
};

// A file written for the user: bytes go to a temporary file beside the target, which is renamed
// over the target only when everything was written; otherwise it is removed.
#pragma once
#include <cstdio>
#include <string>

class PictureOutputFile {
public:
    explicit PictureOutputFile(const char* fileName);
    ~PictureOutputFile();
    PictureOutputFile(const PictureOutputFile&) = delete;
    PictureOutputFile& operator=(const PictureOutputFile&) = delete;

    FILE* file() const { return file_; }
    // Flushes, closes and renames into place; false (and the temporary removed) on failure.
    bool Commit();

private:
    std::string target_;
    std::string temp_;
    FILE* file_ = nullptr;
};

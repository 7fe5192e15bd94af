// Temporary-file-and-rename output for the picture writers.
#include "gfx/image/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/path.h"

// Opens a uniquely named temporary next to the resolved target and hands it out as a stdio stream.
// Commit renames it into place and clears temp_. While temp_ holds a name the destructor deletes
// that file, which covers a Commit that failed or never ran.
PictureOutputFile::PictureOutputFile(const char* fileName) {
    if (!fileName || !*fileName) return;
    target_ = ResolvePath(fileName);
    std::string pattern = target_ + ".tmpXXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    // mkstemp creates the file readable by its owner alone, and rename keeps the mode.
    fchmod(fd, 0644);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        close(fd);
        unlink(pattern.c_str());
        return;
    }
    temp_ = pattern;
}

PictureOutputFile::~PictureOutputFile() {
    if (file_) fclose(file_);
    if (!temp_.empty()) unlink(temp_.c_str());
}

bool PictureOutputFile::Commit() {
    if (!file_) return false;
    bool ok = fflush(file_) == 0 && ferror(file_) == 0;
    ok = (fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (ok) ok = rename(temp_.c_str(), target_.c_str()) == 0;
    if (ok) temp_.clear();
    return ok;
}

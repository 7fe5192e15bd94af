// File steps shared by the update's downloading and installing.
#include "launcher/update_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "engine/core/path.h"
#include "launcher/patch_paths.h"

namespace update_files {

namespace {
std::string Native(std::string_view systemPath) { return ToNativePath(NormalizePath(systemPath)); }
}  // namespace

std::string GamePath(const std::string& folder, std::string_view systemPath) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    return ResolvePath(base + Native(systemPath));
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[1 << 16];
    struct stat st{};
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool WriteSyncedFile(const std::string& path, const std::string& text) {
    std::string tmp = path + ".new";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (ok) ok = rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

}  // namespace update_files

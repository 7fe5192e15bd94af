// The exporters' output folder: made from the current folder downwards with openat, so a symbolic
// link planted anywhere under "export" is found before anything is written through it.
#include "client/ui_logic/test_stage/export_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "gfx/image/png_picture.h"
#include "engine/util/format_checked.h"

namespace {

constexpr const char* kExportFolder = "export";
// Temporary files of unfinished writes: hidden, and removed by the next export.
constexpr const char* kTemporaryPrefix = ".export-";
constexpr const char* kTemporarySuffix = ".tmp";

std::string CurrentFolder() {
    // getcwd with a null buffer allocates what the path needs: no length limit.
    std::unique_ptr<char, decltype(&free)> path(getcwd(nullptr, 0), &free);
    return path ? std::string(path.get()) : std::string(".");
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Opens (making it when missing) one folder component below `parent` without following a link.
int OpenComponent(int parent, const std::string& name) {
    if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

ExportFolder::ExportFolder(std::string base) : base_(base.empty() ? CurrentFolder() : std::move(base)) {}

std::string ExportFolder::FolderPath(std::string_view sub) const {
    std::string path = base_ + "/" + kExportFolder;
    if (!sub.empty()) path += "/" + std::string(sub);
    return path;
}

std::string ExportFolder::FilePath(std::string_view sub, std::string_view name) const {
    return FolderPath(sub) + "/" + std::string(name);
}

int ExportFolder::OpenFolder(std::string_view sub, std::string* message) const {
    Fd at(open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string path = base_;
    for (const std::string& component : {std::string(kExportFolder), std::string(sub)}) {
        if (component.empty()) continue;
        path += "/" + component;
        if (at.get() < 0) break;
        at.reset(OpenComponent(at.get(), component));
    }
    if (at.get() >= 0) return at.release();
    if (message) *message = FormatCheckedString("export folder %s cannot be made (not a folder or a link).", path);
    return -1;
}

bool ExportFolder::Prepare(std::string_view sub, std::string* message) const {
    Fd folder(OpenFolder(sub, message));
    return folder.get() >= 0;
}

bool ExportFolder::Exists(std::string_view sub, std::string_view name) const {
    struct stat info = {};
    return lstat(FilePath(sub, name).c_str(), &info) == 0;
}

bool ExportFolder::WriteWith(std::string_view sub, std::string_view name, const Filler& fill, std::string* path,
                             std::string* message) const {
    const std::string file = FilePath(sub, name);
    if (path) *path = file;
    Fd folder(OpenFolder(sub, message));
    if (folder.get() < 0) return false;
    const std::string finalName(name);
    std::string temporary;
    Fd out(-1);
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        temporary = FormatCheckedString("%s%d-%d%s", kTemporaryPrefix, int(getpid()), ++writes_, kTemporarySuffix);
        out.reset(openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.get() < 0 && errno != EEXIST) break;
    }
    // The temporary file's name through the opened folder: whatever happens to the folder's
    // path meanwhile, a writer that takes a name writes into this folder.
    const std::string throughFolder = FormatCheckedString("/proc/self/fd/%d/%s", folder.get(), temporary);
    bool ok = out.get() >= 0 && fill(out.get(), throughFolder) && fsync(out.get()) == 0;
    if (ok && failWriteNumber > 0 && writes_ == failWriteNumber) ok = false;
    if (ok) ok = close(out.release()) == 0;
    if (ok) ok = renameat(folder.get(), temporary.c_str(), folder.get(), finalName.c_str()) == 0;
    if (!ok) {
        if (!temporary.empty()) unlinkat(folder.get(), temporary.c_str(), 0);
        if (message) *message = FormatCheckedString("export file %s failed.", file);
    }
    return ok;
}

bool ExportFolder::Write(std::string_view sub, std::string_view name, std::string_view bytes, std::string* path,
                         std::string* message) const {
    return WriteWith(
        sub, name,
        [&](int fd, const std::string&) {
            size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return false;
                done += size_t(n);
            }
            return true;
        },
        path, message);
}

bool ExportFolder::WritePng(std::string_view sub, std::string_view name, const uint16_t* pixels, int width, int height,
                            std::string* path, std::string* message) const {
    if (!pixels || width <= 0 || height <= 0) return false;
    return WriteWith(
        sub, name,
        [&](int fd, const std::string& name) {
            // The PNG writer writes whole files by name (its own temporary file and a rename
            // over the name); the name reaches the folder through its open descriptor.
            if (SavePngFile(name.c_str(), pixels, width, height) != 1) return false;
            // Its file replaced the empty one: flush what now holds the name.
            Fd written(open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            return written.get() >= 0 && fsync(written.get()) == 0 && fd >= 0;
        },
        path, message);
}

void ExportFolder::RemoveStaleTemporaries(std::string_view sub) const {
    Fd folder(OpenFolder(sub, nullptr));
    if (folder.get() < 0) return;
    DIR* listing = fdopendir(dup(folder.get()));
    if (!listing) return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view entryName(entry->d_name);
        if (entryName.starts_with(kTemporaryPrefix) && entryName.ends_with(kTemporarySuffix))
            stale.emplace_back(entryName);
    }
    closedir(listing);
    for (const std::string& entryName : stale) unlinkat(folder.get(), entryName.c_str(), 0);
}

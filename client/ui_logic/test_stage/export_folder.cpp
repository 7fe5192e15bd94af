// The exporters' output folder: made from the current folder downwards with openat, so a symbolic
// link planted anywhere under "export" is found before anything is written through it.
#include "client/ui_logic/test_stage/export_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "engine/config/profile_writer.h"
#include "engine/util/format_checked.h"

namespace {

constexpr const char* kExportFolder = "export";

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

bool ExportFolder::Prepare(std::string_view sub, std::string* message) const {
    Fd at(open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string path = base_;
    for (const std::string& component : {std::string(kExportFolder), std::string(sub)}) {
        if (component.empty()) continue;
        path += "/" + component;
        if (at.get() < 0) break;
        at.reset(OpenComponent(at.get(), component));
    }
    if (at.get() >= 0) return true;
    if (message) *message = FormatCheckedString("export folder %s cannot be made (not a folder or a link).", path);
    return false;
}

bool ExportFolder::Exists(std::string_view sub, std::string_view name) const {
    struct stat info = {};
    return lstat(FilePath(sub, name).c_str(), &info) == 0;
}

bool ExportFolder::Write(std::string_view sub, std::string_view name, std::string_view bytes, std::string* path,
                         std::string* message) const {
    const std::string file = FilePath(sub, name);
    if (path) *path = file;
    if (!Prepare(sub, message)) return false;
    if (WriteFileAtomic(file, bytes)) return true;
    if (message) *message = FormatCheckedString("export file %s failed.", file);
    return false;
}

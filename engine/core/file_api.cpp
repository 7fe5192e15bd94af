// Linux under the engine's file wrappers: POSIX descriptors, stat-made attributes, opendir search.
#include "engine/core/file_api.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/path.h"

namespace {
char g_baseFolder[256] = "";

std::string Resolved(const char* name) { return ResolvePath(name ? name : ""); }

uint32_t AttributesOf(const struct stat& st) {
    uint32_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= kFileAttrDirectory;
    else a |= kFileAttrArchive;
    if ((st.st_mode & 0222) == 0) a |= kFileAttrReadOnly;
    return a;
}

uint32_t CopyOut(const std::string& text, char* buffer, uint32_t size) {
    if (!buffer || size <= text.size()) return static_cast<uint32_t>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<uint32_t>(text.size());
}

void CopyCut(char* out, size_t size, const char* begin, size_t n) {
    if (!out) return;
    n = std::min(n, size - 1);
    std::memcpy(out, begin, n);
    out[n] = '\0';
}
}  // namespace

int FileOpen(const char* name, int mode) {
    if (!name || !*name) return -1;
    int flags = O_CLOEXEC;
    switch (mode & 15) {
        case 1: flags |= O_WRONLY; break;
        case 2: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    int fd = open(Resolved(name).c_str(), flags);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool FileAppend(const char* name, const void* bytes, uint32_t n) {
    if (!name || !*name) return false;
    const int fd = open(Resolved(name).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const ssize_t written = n ? write(fd, bytes, n) : 0;
    const bool closed = close(fd) == 0;
    return written == ssize_t(n) && closed;
}

int FileCreate(const char* name, uint32_t attributes) {
    if (!name || !*name) return -1;
    std::string path = Resolved(name);
    bool readOnly = attributes != 0 && (attributes & (kFileAttrReadOnly | kFileAttrSystem)) != 0;
    mode_t perm = (attributes & kFileAttrReadOnly) ? 0444 : 0644;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, perm);
    if (fd < 0) return -1;
    if (readOnly) {
        int ro = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        close(fd);
        return ro < 0 ? -1 : ro;
    }
    return fd;
}

int FileCreateNew(const char* name) {
    if (!name || !*name) return -1;
    std::string path = Resolved(name);
    return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

int FileClose(int handle) {
    if (handle < 0) return -1;
    return close(handle) == 0 ? 0 : -1;
}

uint32_t FileRead(int handle, void* buffer, uint32_t n) {
    if (handle < 0 || (!buffer && n)) return 0;
    uint32_t done = 0;
    while (done < n) {
        ssize_t r = read(handle, static_cast<char*>(buffer) + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (r == 0) break;
        done += static_cast<uint32_t>(r);
    }
    return done;
}

uint32_t FileWrite(int handle, const void* buffer, uint32_t n) {
    if (handle < 0 || (!buffer && n)) return 0;
    uint32_t done = 0;
    while (done < n) {
        ssize_t r = write(handle, static_cast<const char*>(buffer) + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        done += static_cast<uint32_t>(r);
    }
    return done;
}

int64_t FileSeek(int handle, int64_t distance, int method) {
    if (handle < 0 || method < 0 || method > 2) return -1;
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t r = lseek(handle, static_cast<off_t>(distance), whence[method]);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

uint32_t FileGetSize(int handle) {
    struct stat st;
    if (handle < 0 || fstat(handle, &st) != 0) return 0;
    return static_cast<uint32_t>(st.st_size);
}

bool FileDelete(const char* name) {
    if (!name || !*name) return false;
    std::string path = Resolved(name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return unlink(path.c_str()) == 0;
}

bool FileMove(const char* oldName, const char* newName) {
    if (!oldName || !newName || !*oldName || !*newName) return false;
    return renameat2(AT_FDCWD, Resolved(oldName).c_str(), AT_FDCWD, Resolved(newName).c_str(), RENAME_NOREPLACE) == 0;
}

bool FileMoveReplace(const char* oldName, const char* newName) {
    if (!oldName || !newName || !*oldName || !*newName) return false;
    return rename(Resolved(oldName).c_str(), Resolved(newName).c_str()) == 0;
}

int32_t FileGetAttributes(const char* name) {
    if (!name || !*name) return -1;
    struct stat st;
    if (stat(Resolved(name).c_str(), &st) != 0) return -1;
    return static_cast<int32_t>(AttributesOf(st));
}

bool FileExists(const char* name) {
    int32_t a = FileGetAttributes(name);
    return a != -1 && !(a & kFileAttrDirectory);
}

bool FileGetWriteTime(const char* name, int64_t* seconds) {
    if (!name || !*name || !seconds) return false;
    struct stat st;
    if (stat(Resolved(name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    *seconds = static_cast<int64_t>(st.st_mtime);
    return true;
}

bool IsDirectory(const char* name) {
    int32_t a = FileGetAttributes(name);
    return a != -1 && (a & kFileAttrDirectory);
}

bool FileMakeDir(const char* name) {
    if (!name || !*name) return false;
    return mkdir(Resolved(name).c_str(), 0755) == 0;
}

bool RemoveFolder(const char* name) {
    if (!name || !*name) return false;
    return rmdir(Resolved(name).c_str()) == 0;
}

uint32_t GetCurrentFolder(char* buffer, uint32_t size) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    return CopyOut(cwd, buffer, size);
}

bool SetCurrentFolder(const char* name) { return name && *name && chdir(Resolved(name).c_str()) == 0; }

// There is no Windows folder here; callers that look for system files (fonts) use fontconfig.
uint32_t GetSystemFolder(char* buffer, uint32_t size) { return CopyOut("/usr/lib", buffer, size); }
uint32_t GetWindowsFolder(char* buffer, uint32_t size) { return CopyOut("/usr/share", buffer, size); }

void SetBaseFolder(const char* text) {
    size_t n = text ? strnlen(text, 255) : 0;
    std::memcpy(g_baseFolder, text ? text : "", n);
    g_baseFolder[n] = '\0';
    if (n == 0) return;
    if (g_baseFolder[n - 1] != '\\') {
        if (n < 255) {
            g_baseFolder[n] = '\\';
            g_baseFolder[n + 1] = '\0';
        } else {
            g_baseFolder[254] = '\\';
        }
    }
}

const char* GetBaseFolder() { return g_baseFolder; }

void SplitPath(const char* path, char* drive, char* folder, char* name, char* extension) {
    if (drive) *drive = '\0';
    if (folder) *folder = '\0';
    if (name) *name = '\0';
    if (extension) *extension = '\0';
    if (!path) return;
    std::string_view p(path);
    if (p.size() >= 2 && p[1] == ':') {
        CopyCut(drive, 3, p.data(), 2);
        p.remove_prefix(2);
    }
    size_t lastSep = std::string_view::npos, lastDot = std::string_view::npos;
    for (size_t i = 0; i < p.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < p.size()) {
            ++i;
            continue;
        }
        if (c == '/' || c == '\\') lastSep = i, lastDot = std::string_view::npos;
        else if (c == '.') lastDot = i;
    }
    size_t nameStart = lastSep == std::string_view::npos ? 0 : lastSep + 1;
    CopyCut(folder, kMaxPath, p.data(), nameStart);
    size_t nameEnd = lastDot == std::string_view::npos ? p.size() : lastDot;
    CopyCut(name, kMaxPath, p.data() + nameStart, nameEnd - nameStart);
    if (lastDot != std::string_view::npos) CopyCut(extension, kMaxPath, p.data() + lastDot, p.size() - lastDot);
}

char* PathToForwardSlashes(const char* source, char* destination) {
    if (!source || !destination) return destination;
    size_t i = 0;
    while (source[i]) {
        unsigned char c = static_cast<unsigned char>(source[i]);
        if (c & 0x80) {
            destination[i] = source[i];
            ++i;
            if (!source[i]) break;
            destination[i] = source[i];
            ++i;
            continue;
        }
        destination[i] = c == '\\' ? '/' : source[i];
        ++i;
    }
    destination[i] = '\0';
    return destination;
}

bool FileFilterAccepts(uint32_t filter, uint32_t attributes) {
    if (!(filter & 0x80000000u)) return (attributes & filter) != 0;
    if (attributes & kFileAttrDirectory) return false;
    uint32_t need = filter & 0x7FFFFFFFu;
    return (attributes & need) == need;
}

struct FileSearch {
    std::string folder;  // on disk, ends in '/'
    std::string pattern;
    uint32_t filter = 0;
    uint32_t attributes = 0;
    std::vector<std::string> names;  // every entry of the folder, "." and ".." first
    size_t next = 0;
};

namespace {
bool NextAccepted(FileSearch* s, char* nameOut) {
    while (s->next < s->names.size()) {
        const std::string& n = s->names[s->next++];
        if (!WildcardMatch(s->pattern, n)) continue;
        struct stat st;
        if (stat((s->folder + n).c_str(), &st) != 0) continue;
        uint32_t a = AttributesOf(st);
        if (!FileFilterAccepts(s->filter, a)) continue;
        s->attributes = a;
        CopyCut(nameOut, kMaxPath, n.data(), n.size());
        return true;
    }
    return false;
}
}  // namespace

FileSearch* FileFindFirst(const char* pattern, uint32_t filter, char* nameOut) {
    if (!pattern || !*pattern) return nullptr;
    std::string pat(pattern);
    std::replace(pat.begin(), pat.end(), '/', '\\');
    if (pat.back() == '\\') pat += '*';
    // The folder is everything up to the last separator that is not a double-byte trail byte.
    size_t sep = std::string::npos;
    for (size_t i = 0; i < pat.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(pat[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < pat.size()) {
            ++i;
            continue;
        }
        if (c == '\\') sep = i;
    }
    auto* s = new FileSearch();
    std::string folder = sep == std::string::npos ? "" : pat.substr(0, sep + 1);
    s->pattern = sep == std::string::npos ? pat : pat.substr(sep + 1);
    s->filter = filter;
    s->folder = folder.empty() ? "./" : ResolvePath(folder) + "/";
    if (s->folder == "//") s->folder = "/";
    DIR* dir = opendir(s->folder.c_str());
    if (!dir) {
        delete s;
        return nullptr;
    }
    s->names = {".", ".."};
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) s->names.emplace_back(e->d_name);
    }
    closedir(dir);
    std::sort(s->names.begin() + 2, s->names.end());
    if (!NextAccepted(s, nameOut)) {
        delete s;
        return nullptr;
    }
    return s;
}

int FileFindNext(FileSearch* search, char* nameOut) { return search && NextAccepted(search, nameOut) ? 1 : 0; }

void FileFindClose(FileSearch* search) { delete search; }

uint32_t FileFindAttributes(FileSearch* search) { return search ? search->attributes : 0; }

namespace {
int WalkFolder(const std::string& folder, const std::string& pattern, uint32_t filter, bool recurse,
               FileWalkCallback callback, void* user) {
    char name[kMaxPath];
    if (FileSearch* s = FileFindFirst((folder + pattern).c_str(), filter, name)) {
        do {
            if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
            // Recursive walks report folders after their contents only.
            if (recurse && (s->attributes & kFileAttrDirectory)) continue;
            if (callback(folder.c_str(), name, s->attributes, s, user) == 0) {
                FileFindClose(s);
                return 0;
            }
        } while (FileFindNext(s, name));
        FileFindClose(s);
    }
    if (!recurse) return 1;
    if (FileSearch* s = FileFindFirst((folder + "*").c_str(), kFileAttrDirectory, name)) {
        do {
            if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
            if (!(s->attributes & kFileAttrDirectory)) continue;
            std::string sub = folder + name + "\\";
            uint32_t attributes = s->attributes;
            if (WalkFolder(sub, pattern, filter, recurse, callback, user) == 0 ||
                ((filter & kFileAttrDirectory) &&
                 callback(folder.c_str(), name, attributes, s, user) == 0)) {
                FileFindClose(s);
                return 0;
            }
        } while (FileFindNext(s, name));
        FileFindClose(s);
    }
    return 1;
}
}  // namespace

int FileWalk(const char* path, uint32_t filter, bool recurse, FileWalkCallback callback, void* user) {
    if (!path || !callback) return 0;
    std::string p(path);
    std::string folder, pattern;
    size_t sep = p.find_last_of("/\\");
    if (!p.empty() && (p.back() == '/' || p.back() == '\\')) {
        folder = p;
        pattern = "*";
    } else if (sep != std::string::npos) {
        folder = p.substr(0, sep + 1);
        pattern = p.substr(sep + 1);
    } else {
        folder = p + "\\";
        pattern = "*";
    }
    return WalkFolder(folder, pattern, filter, recurse, callback, user);
}

// Private-profile writer: one value changed, the rest of the file kept byte for byte.
#include "engine/config/profile_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <strings.h>
#include <vector>

namespace {

bool ReadWholeFile(const std::string& path, std::string& out, bool& exists) {
    out.clear();
    exists = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    exists = true;
    char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One line of the file: [begin, end) of its text, and where the next line starts.
struct Line {
    size_t begin, end, next;
};

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        size_t next = nl == std::string::npos ? text.size() : nl + 1;
        size_t end = nl == std::string::npos ? text.size() : nl;
        if (end > at && text[end - 1] == '\r') --end;
        lines.push_back({at, end, next});
        at = next;
    }
    return lines;
}

// A new temporary file beside path (created exclusively, so never through a link) holding the
// whole content on disk; false (and no file left) on any failure.
bool WriteTemporary(const std::string& path, std::string_view bytes, mode_t mode, std::string* tmp) {
    *tmp = path + ".XXXXXX";
    int fd = mkostemp(tmp->data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) unlink(tmp->c_str());
    return ok;
}

bool WriteThroughTemporary(const std::string& path, std::string_view bytes, mode_t mode) {
    std::string tmp;
    if (!WriteTemporary(path, bytes, mode, &tmp)) return false;
    if (rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0644 & ~mask;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    mode_t mode = 0644;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return WriteThroughTemporary(path, bytes, mode & ~mask);
}

bool WriteFileAtomicWithMode(const std::string& path, std::string_view bytes, unsigned mode) {
    return WriteThroughTemporary(path, bytes, static_cast<mode_t>(mode & 07777));
}

bool WriteFileAtomicNoReplace(const std::string& path, std::string_view bytes) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return false;
    std::string tmp;
    if (!WriteTemporary(path, bytes, NewFileMode(), &tmp)) return false;
    if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    bool placed = false;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace move: a hard link fails as well when the name exists.
        placed = link(tmp.c_str(), path.c_str()) == 0;
    }
    unlink(tmp.c_str());
    return placed;
}

std::string SetIniTextValue(std::string text, std::string_view section, std::string_view key, std::string_view value) {
    std::vector<Line> lines = SplitLines(text);
    std::string eol = "\r\n";
    if (!lines.empty() && lines[0].next > lines[0].end) eol = text.substr(lines[0].end, lines[0].next - lines[0].end);
    std::string entry = std::string(key) + "=" + std::string(value);

    bool inSection = false;
    size_t insertAt = std::string::npos;  // after the section's last key (or its header)
    for (const Line& line : lines) {
        std::string_view body = Trim(std::string_view(text).substr(line.begin, line.end - line.begin));
        if (!body.empty() && body.front() == '[') {
            size_t close = body.find(']');
            std::string_view name = Trim(body.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            if (inSection) break;  // only the first section of that name
            inSection = SameName(name, section);
            if (inSection) insertAt = line.next;
            continue;
        }
        if (!inSection || body.empty() || body.front() == ';') continue;
        size_t eq = body.find('=');
        if (eq == std::string_view::npos) continue;
        insertAt = line.next;
        if (SameName(Trim(body.substr(0, eq)), key)) {
            text.replace(line.begin, line.end - line.begin, entry);
            return text;
        }
    }
    if (insertAt != std::string::npos) {
        // The line before insertAt may be the file's last one without a line end.
        std::string add = entry + eol;
        if (insertAt == text.size() && !text.empty() && text.back() != '\n') add = eol + entry;
        text.insert(insertAt, add);
    } else {
        if (!text.empty() && text.back() != '\n') text += eol;
        text += "[" + std::string(section) + "]" + eol + entry + eol;
    }
    return text;
}

bool WriteIniFileValue(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
    std::string text;
    bool exists = false;
    if (!ReadWholeFile(path, text, exists)) return false;
    return WriteFileAtomic(path, SetIniTextValue(std::move(text), section, key, value));
}

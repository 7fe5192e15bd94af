// The remembered-login file: its place, format and the seven-day rule.
#include "client/app/web/remembered_login.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "engine/config/profile_writer.h"
#include "engine/core/byte_reader.h"
#include "engine/startup/startup_globals.h"

namespace {

// Keeps a login between runs as one small scrambled file. Saving goes from RememberedText to
// WriteRememberedFile, which has ComposeRememberedFile lay out the tag, length and scrambled text.
// Loading goes from ReadRememberedFile through ParseRememberedFile to JudgeRememberedText, which
// splits the text and checks its age. Damage found while loading turns into an empty string, which
// the last step reports as None.
constexpr char kSeparator[] = "%&&%";
// The four-byte length follows the tag, so the text starts at byte 16. Changing this makes files
// already written unreadable.
constexpr size_t kTagLength = 12;

}  // namespace

std::string UserDataFolder() {
    // A relative XDG_DATA_HOME is ignored in favour of HOME, because WriteRememberedFile accepts
    // only an absolute base.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
    return {};
}

std::string RememberedLoginRelativePath(int platform) {
    std::string path = "Tindrel/ZMR";
    if (platform == 1) path += "/InsideTest";
    else if (platform == 2) path += "/OutsideTest";
    return path + "/data.bin";
}

std::string ScrambleText(std::string_view text) {
    const std::string key = GetSaveFileKey();
    std::string out(text);
    // Without a key the text stays as it is; going on would take an index modulo zero.
    if (key.empty()) return out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    return out;
}

std::string ComposeRememberedFile(std::string_view plain) {
    // The buffer gets its full size first and the writer fills it in place: a 5-byte text needs 12
    // + 4 + 5 = 21 bytes.
    std::string bytes(kTagLength + 4 + plain.size(), '\0');
    ByteWriter w(bytes.data(), bytes.size());
    w.putBytes(0, GetSaveFileTag(), kTagLength);
    w.put32(kTagLength, static_cast<uint32_t>(plain.size()));
    const std::string scrambled = ScrambleText(plain);
    w.putBytes(kTagLength + 4, scrambled.data(), scrambled.size());
    return w.ok() ? bytes : std::string();
}

std::string ParseRememberedFile(std::string_view bytes) {
    ByteReader r(bytes.data(), bytes.size());
    const char* tag = GetSaveFileTag();
    for (size_t i = 0; i < kTagLength; ++i)
        if (r.u8(i) != static_cast<uint8_t>(tag[i])) return {};
    const uint32_t n = r.u32(kTagLength);
    // The r.ok() test must stand before the subtraction, which is unsigned and would wrap to a
    // huge limit for fewer than 16 bytes. Bytes after the stated length are ignored.
    if (!r.ok() || n > kRememberedTextLimit || n > bytes.size() - (kTagLength + 4)) return {};
    return ScrambleText(bytes.substr(kTagLength + 4, n));
}

std::string ReadRememberedFile(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the S_ISREG test below
    // then turns away anything but a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    std::string bytes;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[4096];
        // The limit is 12 + 4 + 8192 + 1 = 8209 bytes. It bounds how much of an oversized file is
        // read, though the last read may pass it by up to a buffer.
        const size_t limit = kTagLength + 4 + kRememberedTextLimit + 1;
        while (bytes.size() < limit) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // A read error also ends the loop; the parser then finds whether the bytes so far
            // cover the stated length.
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return ParseRememberedFile(bytes);
}

bool WriteRememberedFile(const std::string& text, const std::string& base, const std::string& relativePath) {
    if (base.empty() || base[0] != '/') return false;
    // The data folder itself and every folder of the relative path, made private when new.
    std::vector<std::string> folders;
    // Collects each prefix of the base, parents first: "/home/u" gives "/home" and "/home/u".
    // Starting at 1 skips the empty prefix before the leading slash.
    for (size_t at = 1; at <= base.size(); ++at)
        if (at == base.size() || base[at] == '/') folders.push_back(base.substr(0, at));
    std::string path = base;
    size_t at = 0;
    while (true) {
        const size_t slash = relativePath.find('/', at);
        const std::string part = relativePath.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        // Every part is checked before the first mkdir, so a refused path creates no folders and
        // cannot climb out of the base.
        if (part.empty() || part == "." || part == "..") return false;
        path += "/" + part;
        if (slash == std::string::npos) break;
        folders.push_back(path);
        at = slash + 1;
    }
    // The order matters, since mkdir needs the parent to exist. An existing folder keeps its mode.
    for (const std::string& folder : folders)
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return WriteFileAtomicWithMode(path, ComposeRememberedFile(text), 0600);
}

std::string RememberedText(const std::string& account, const std::string& token, int64_t savedAt) {
    return account + kSeparator + token + kSeparator + std::to_string(savedAt);
}

RememberedVerdict JudgeRememberedText(const std::string& text, int64_t now, RememberedLogin* login) {
    if (text.empty()) return RememberedVerdict::None;
    std::vector<std::string> parts;
    size_t at = 0;
    while (true) {
        const size_t next = text.find(kSeparator, at);
        parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        // sizeof counts the closing zero byte, so the step is 4, the separator's length.
        at = next + sizeof kSeparator - 1;
    }
    // An account or token that contained the separator would give a fourth part and end as None.
    if (parts.size() != 3) return RememberedVerdict::None;
    for (const std::string& part : parts)
        if (part.empty()) return RememberedVerdict::None;
    char* end = nullptr;
    errno = 0;
    const long long saved = std::strtoll(parts[2].c_str(), &end, 10);
    // errno was cleared above because strtoll reports an out-of-range number only through it; *end
    // rejects trailing characters such as "12x".
    if (errno != 0 || !end || *end) return RememberedVerdict::None;
    const int64_t age = now - static_cast<int64_t>(saved);
    // Exactly seven days still counts: saved at 1000, the login is usable at 605800 and expired at
    // 605801.
    if (age > kRememberedLoginSeconds) return RememberedVerdict::Expired;
    // A caller may pass null to learn only the verdict. For None and Expired the struct is left
    // untouched.
    if (login) {
        login->account = parts[0].substr(0, 20);
        login->token = parts[1];
    }
    return RememberedVerdict::Use;
}

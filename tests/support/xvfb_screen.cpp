// Starting a private Xvfb and reading its screen file.
#include "tests/support/xvfb_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace {

uint32_t BigEndian32(const std::string& s, size_t offset) {
    if (offset + 4 > s.size()) return 0;
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(s[offset + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

}  // namespace

XvfbScreen::~XvfbScreen() { Stop(); }

void XvfbScreen::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

bool XvfbScreen::Start(int width, int height) {
    if (!testing_support::HaveTool("Xvfb")) return false;
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe for Xvfb's display number: " << std::strerror(errno);
        return false;
    }
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-fbdir", dir_.path(),
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        pid_ = -1;
        close(fds[0]);
        ADD_FAILURE() << "Xvfb could not be run: " << std::strerror(rc);
        return false;
    }
    // Xvfb writes its display number once it accepts connections; on a loaded machine that may
    // take long, so the wait ends early only when the number comes or Xvfb ends.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    std::string number;
    bool ended = false;
    while (number.find('\n') == std::string::npos && !ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        ended = n <= 0;
        if (!ended) number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        ADD_FAILURE() << (ended ? "Xvfb ended before it gave its display number"
                                : "Xvfb gave no display number within " + std::to_string(kStartLimit.count()) + " s");
        Stop();
        return false;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
}

bool XvfbScreen::ReadPixels(int x, int y, int w, int h, std::vector<uint32_t>* out) const {
    // Only the header and the rows asked for are read: the file holds the whole screen.
    int fd = open((dir_.path() + "/Xvfb_screen0").c_str(), O_RDONLY);
    if (fd < 0) return false;
    std::string header(100, '\0');
    bool ok = pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    uint32_t headerSize = BigEndian32(header, 0);
    uint32_t width = BigEndian32(header, 16);
    uint32_t height = BigEndian32(header, 20);
    uint32_t byteOrder = BigEndian32(header, 28);
    uint32_t bitsPerPixel = BigEndian32(header, 44);
    uint32_t bytesPerLine = BigEndian32(header, 48);
    uint32_t colours = BigEndian32(header, 76);
    ok = ok && bitsPerPixel == 32 && x >= 0 && y >= 0 && w > 0 && h > 0 &&
         static_cast<uint32_t>(x + w) <= width && static_cast<uint32_t>(y + h) <= height;
    off_t base = static_cast<off_t>(headerSize) + static_cast<off_t>(colours) * 12;
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    if (ok) out->resize(static_cast<size_t>(w) * h);
    for (int r = 0; ok && r < h; ++r) {
        off_t at = base + static_cast<off_t>(y + r) * bytesPerLine + static_cast<off_t>(x) * 4;
        ok = pread(fd, row.data(), row.size(), at) == static_cast<ssize_t>(row.size());
        for (int c = 0; ok && c < w; ++c) {
            const uint8_t* b = &row[static_cast<size_t>(c) * 4];
            uint32_t v = byteOrder == 0 ? (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24)
                                        : (static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
            (*out)[static_cast<size_t>(r) * w + c] = v & 0xFFFFFF;
        }
    }
    close(fd);
    return ok;
}

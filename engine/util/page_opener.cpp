// Opening web pages in the user's browser program through posix_spawnp.
#include "engine/util/page_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace {
PageSpawnRecorder g_spawnRecorder = nullptr;
}  // namespace

void SetPageSpawnRecorder(PageSpawnRecorder recorder) { g_spawnRecorder = recorder; }

bool IsOpenablePageAddress(std::string_view address) {
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool OpenPageInBrowser(const std::string& program, const std::string& address) {
    if (program.empty() || !IsOpenablePageAddress(address)) return false;
    if (g_spawnRecorder) return g_spawnRecorder(program, address);
    std::string name = program, page = address;
    char* argv[] = {name.data(), page.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // The browser may run for as long as the user keeps it open; its exit status is nobody's
    // business, but it must be collected.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

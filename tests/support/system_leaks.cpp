// LeakSanitizer rules for tests that open real windows: memory that system libraries keep for the life of
// the process (D-Bus, which SDL's X11 driver opens, and the Mesa GL driver with its LLVM JIT)
// is not a leak of ours. Matching needs the libraries still loaded at exit, so the tests that
// use them pin them with PinSystemGraphicsLibraries.
#include "tests/support/xvfb_screen.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

// Weak: an executable that links a library with its own rules (the system font code) keeps those.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:_dri.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libLLVM\n"
           "leak:libglapi.so\n";
}

// Keeps every loaded GL driver library in memory until the process ends (a later dlclose
// leaves them loaded), so leak reports can name them.
void PinSystemGraphicsLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libGLX_mesa") ||
                         std::strstr(name, "libLLVM") || std::strstr(name, "libglapi") || std::strstr(name, "libdbus"))) {
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            }
            return 0;
        },
        &names);
    for (const std::string& n : names) dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

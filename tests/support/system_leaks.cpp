// Tests that open real windows: the leak rules (tests/support/leak_rules) name the system graphics
// libraries, and matching needs them still loaded at exit.
#include "tests/support/xvfb_screen.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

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

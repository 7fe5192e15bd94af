#include "platform/movie/ffmpeg_library.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
std::atomic<const FfmpegLibrary*> g_loaded{nullptr};

#define VEYRUN_STR2(x) #x
#define VEYRUN_STR(x) VEYRUN_STR2(x)
// The major versions of the headers compiled against: the libraries of the same major version keep
// the functions and structure layouts these headers describe.
struct Soname {
    const char* library;
    const char* file;
};
const Soname kSonames[] = {
    {"avformat", "libavformat.so." VEYRUN_STR(LIBAVFORMAT_VERSION_MAJOR)},
    {"avcodec", "libavcodec.so." VEYRUN_STR(LIBAVCODEC_VERSION_MAJOR)},
    {"avutil", "libavutil.so." VEYRUN_STR(LIBAVUTIL_VERSION_MAJOR)},
    {"swresample", "libswresample.so." VEYRUN_STR(LIBSWRESAMPLE_VERSION_MAJOR)},
    {"swscale", "libswscale.so." VEYRUN_STR(LIBSWSCALE_VERSION_MAJOR)},
};

const FfmpegLibrary* Load() {
    static FfmpegLibrary library;
    void* handles[sizeof kSonames / sizeof kSonames[0]] = {};
    for (size_t i = 0; i < sizeof kSonames / sizeof kSonames[0]; ++i) {
        // By file name only: the system's library folders, never one next to the program.
        handles[i] = dlopen(kSonames[i].file, RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            std::fprintf(stderr, "movie: cannot load %s (%s)\n", kSonames[i].file, dlerror());
            return nullptr;
        }
    }
    auto handle = [&](const char* name) -> void* {
        for (size_t i = 0; i < sizeof kSonames / sizeof kSonames[0]; ++i)
            if (std::strcmp(kSonames[i].library, name) == 0) return handles[i];
        return nullptr;
    };
    bool complete = true;
#define VEYRUN_FFMPEG_RESOLVE(lib, name)                                                   \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle(#lib), #name));      \
    if (!library.name) {                                                                   \
        std::fprintf(stderr, "movie: %s has no %s\n", FfmpegSoname(#lib), #name);          \
        complete = false;                                                                  \
    }
    VEYRUN_FFMPEG_FUNCTIONS(VEYRUN_FFMPEG_RESOLVE)
#undef VEYRUN_FFMPEG_RESOLVE
    return complete ? &library : nullptr;
}
}  // namespace

const char* FfmpegSoname(const char* library) {
    for (const Soname& s : kSonames)
        if (library && std::strcmp(s.library, library) == 0) return s.file;
    return nullptr;
}

const FfmpegLibrary* LoadFfmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { g_loaded.store(Load(), std::memory_order_release); });
    return g_loaded.load(std::memory_order_acquire);
}

const FfmpegLibrary* LoadedFfmpeg() { return g_loaded.load(std::memory_order_acquire); }

// FFmpeg is loaded at the first movie, not at program start: the program does not name its
// libraries, and the first load finds every function in them.
#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/movie/ffmpeg_library.h"

namespace {

// The libraries a program file names (its DT_NEEDED entries), read from the file itself.
std::vector<std::string> NeededLibraries(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
    auto section = [&](size_t i) {
        Elf64_Shdr sh{};
        size_t at = eh.e_shoff + i * eh.e_shentsize;
        if (i < eh.e_shnum && at + sizeof sh <= file.size()) std::memcpy(&sh, file.data() + at, sizeof sh);
        return sh;
    };
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr dyn = section(i);
        if (dyn.sh_type != SHT_DYNAMIC) continue;
        Elf64_Shdr str = section(dyn.sh_link);
        for (size_t at = dyn.sh_offset; at + sizeof(Elf64_Dyn) <= dyn.sh_offset + dyn.sh_size && at + sizeof(Elf64_Dyn) <= file.size();
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d;
            std::memcpy(&d, file.data() + at, sizeof d);
            if (d.d_tag == DT_NULL) break;
            if (d.d_tag == DT_NEEDED && str.sh_offset + d.d_un.d_val < file.size())
                names.emplace_back(file.data() + str.sh_offset + d.d_un.d_val);
        }
    }
    return names;
}

TEST(FfmpegLibrary, TheProgramDoesNotNameFfmpegsLibraries) {
    std::vector<std::string> needed = NeededLibraries("/proc/self/exe");
    ASSERT_FALSE(needed.empty());  // the reader works: the program names the C library at least
    bool libc = false;
    for (const std::string& name : needed) {
        libc = libc || name.rfind("libc.so", 0) == 0;
        for (const char* library : {"libavformat", "libavcodec", "libavutil", "libswscale", "libswresample"})
            EXPECT_NE(name.rfind(library, 0), 0u) << name;
    }
    EXPECT_TRUE(libc);
}

TEST(FfmpegLibrary, TheFirstLoadFindsEveryFunctionAndLoadsOnce) {
    const FfmpegLibrary* library = LoadFfmpeg();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(LoadedFfmpeg(), library);
    EXPECT_EQ(LoadFfmpeg(), library);
#define CHECK_FUNCTION(lib, name) EXPECT_NE(library->name, nullptr) << #name;
    VEYRUN_FFMPEG_FUNCTIONS(CHECK_FUNCTION)
#undef CHECK_FUNCTION
    // The functions are the loaded libraries' own, of the headers' major version.
    for (const char* lib : {"avformat", "avcodec", "avutil", "swresample", "swscale"}) {
        void* handle = dlopen(FfmpegSoname(lib), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr) << FfmpegSoname(lib);
        if (handle) dlclose(handle);
    }
    void* avutil = dlopen(FfmpegSoname("avutil"), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(avutil, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(library->av_frame_alloc), dlsym(avutil, "av_frame_alloc"));
    dlclose(avutil);
    EXPECT_EQ(std::string(FfmpegSoname("avformat")), "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR));
    EXPECT_EQ(FfmpegSoname("avfilter"), nullptr);
}

}  // namespace

// Fuzz target: random bytes opened and played as a movie through the player's own path
// (FFmpeg's probing and demuxing over the file layer, video scaling, audio on an engine voice).
// fuzz-link: platform
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "platform/movie/dxmovie.h"
#include "platform/movie/ffmpeg_library.h"
#include "platform/sound/soundvoice.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {
ManualClock g_clock;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const FfmpegLibrary* ffmpeg = LoadFfmpeg()) ffmpeg->av_log_set_level(AV_LOG_QUIET);
    SetClockSource(&g_clock);
    SoundEngineUseDevice(false);
    SoundEngineStart(nullptr, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = WriteFuzzInputFile("in.bin", data, size);
    if (path.empty()) return 0;
    CDSMovie movie;
    if (movie.Open(path.c_str()) && movie.Start(nullptr, kMovieLayoutFit)) {
        std::vector<int16_t> out(2 * 1764);
        for (int i = 0; i < 50 && movie.Step(); ++i) {
            g_clock.Advance(40);
            if (CAudioEngine* e = GetXAudio2()) e->Render(out.data(), 1764);
            if (i == 10) {
                movie.Pause();
                movie.Resume();
            }
        }
    }
    movie.Close();
    return 0;
}

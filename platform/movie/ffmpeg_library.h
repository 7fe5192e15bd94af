// FFmpeg's functions, loaded from its shared libraries at the first movie instead of being linked:
// linked, FFmpeg and the libraries it needs (well over a hundred) are mapped and relocated at every
// start of every program of the project, which costs each start far more than the rest of it.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Every FFmpeg function the project calls, with the library that holds it.
#define VEYRUN_FFMPEG_FUNCTIONS(X)            \
    X(avformat, avformat_alloc_context)       \
    X(avformat, avformat_open_input)          \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, avformat_close_input)         \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_read_frame)                \
    X(avformat, avio_alloc_context)           \
    X(avformat, avio_context_free)            \
    X(avcodec, avcodec_find_decoder)          \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_send_packet)           \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avutil, av_malloc)                      \
    X(avutil, av_free)                        \
    X(avutil, av_freep)                       \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_frame_move_ref)              \
    X(avutil, av_rescale_q)                   \
    X(avutil, av_channel_layout_default)      \
    X(avutil, av_channel_layout_uninit)       \
    X(avutil, av_log_set_level)               \
    X(swresample, swr_alloc_set_opts2)        \
    X(swresample, swr_init)                   \
    X(swresample, swr_free)                   \
    X(swresample, swr_get_out_samples)        \
    X(swresample, swr_convert)                \
    X(swscale, sws_getCachedContext)          \
    X(swscale, sws_scale)                     \
    X(swscale, sws_freeContext)

struct FfmpegLibrary {
#define VEYRUN_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    VEYRUN_FFMPEG_FUNCTIONS(VEYRUN_FFMPEG_POINTER)
#undef VEYRUN_FFMPEG_POINTER
};

// Loads the libraries (once per process; they stay loaded) and answers their functions, or nullptr
// when a library or one of the functions is missing (no movie plays then). Thread-safe.
const FfmpegLibrary* LoadFfmpeg();
// The functions when an earlier LoadFfmpeg succeeded, else nullptr; never loads anything.
const FfmpegLibrary* LoadedFfmpeg();
// The file name a library is loaded by: "libavformat.so.59" for the headers' major version 59.
const char* FfmpegSoname(const char* library);

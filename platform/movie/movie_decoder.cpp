#include "platform/movie/movie_decoder.h"

#include <algorithm>

#include "engine/core/file_api.h"
#include "platform/movie/ffmpeg_library.h"
#include "platform/sound/sound_error.h"

namespace {
// FFmpeg's functions: loaded by the first Open; everything below that calls them runs after an Open
// that succeeded.
const FfmpegLibrary& Ff() { return *LoadedFfmpeg(); }

constexpr int kIoBufferSize = 32768;
constexpr size_t kMaxQueuedPackets = 4096;
const AVRational kTime100ns{1, 10000000};

int ReadPacket(void* opaque, uint8_t* buf, int size) {
    int handle = *static_cast<int*>(opaque);
    if (size <= 0) return 0;
    uint32_t got = FileRead(handle, buf, static_cast<uint32_t>(size));
    return got ? static_cast<int>(got) : AVERROR_EOF;
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    int handle = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE) return FileGetSize(handle);
    whence &= ~AVSEEK_FORCE;
    int method = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
    int64_t r = FileSeek(handle, offset, method);
    return r < 0 ? AVERROR(EIO) : r;
}

// Demuxers that name further files (playlists, references) must not reach anything else.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

AVCodecContext* OpenCodec(AVStream* st) {
    const AVCodec* codec = Ff().avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = Ff().avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    if (Ff().avcodec_parameters_to_context(ctx, st->codecpar) < 0 || Ff().avcodec_open2(ctx, codec, nullptr) < 0) {
        Ff().avcodec_free_context(&ctx);
        return nullptr;
    }
    ctx->pkt_timebase = st->time_base;
    return ctx;
}
}  // namespace

CMovieDecoder::~CMovieDecoder() { Close(); }

void CMovieDecoder::FreeQueue(Stream& s) {
    for (AVPacket* p : s.queue) Ff().av_packet_free(&p);
    s.queue.clear();
}

void CMovieDecoder::Close() {
    // Nothing of FFmpeg's can be held before it was loaded.
    if (LoadedFfmpeg()) {
        FreeQueue(m_videoStream);
        FreeQueue(m_audioStream);
        Ff().avcodec_free_context(&m_videoStream.ctx);
        Ff().avcodec_free_context(&m_audioStream.ctx);
        Ff().av_frame_free(&m_videoFrame);
        Ff().av_frame_free(&m_chosenFrame);
        Ff().av_frame_free(&m_audioFrame);
        Ff().sws_freeContext(m_sws);
        Ff().swr_free(&m_swr);
        if (m_format) Ff().avformat_close_input(&m_format);
        if (m_io) {
            Ff().av_freep(&m_io->buffer);
            Ff().avio_context_free(&m_io);
        }
    }
    m_videoStream = Stream();
    m_audioStream = Stream();
    m_sws = nullptr;
    if (m_file >= 0) FileClose(m_file);
    m_file = -1;
    m_demuxEnded = false;
    m_width = m_height = 0;
    m_rateNum = 30;
    m_rateDen = 1;
    m_frameDuration = 333333;
    m_duration = 0;
    m_audioFormat = WaveFormat();
}

bool CMovieDecoder::Open(const char* name, bool wantAudio) {
    Close();
    if (!name || !*name || !LoadFfmpeg()) return false;
    m_file = FileOpen(name, 0);
    if (m_file < 0) return false;
    uint8_t* buffer = static_cast<uint8_t*>(Ff().av_malloc(kIoBufferSize));
    if (!buffer) {
        Close();
        return false;
    }
    m_io = Ff().avio_alloc_context(buffer, kIoBufferSize, 0, &m_file, ReadPacket, nullptr, SeekPacket);
    if (!m_io) {
        Ff().av_free(buffer);
        Close();
        return false;
    }
    m_format = Ff().avformat_alloc_context();
    if (!m_format) {
        Close();
        return false;
    }
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_format->io_open = RefuseOpen;
    if (Ff().avformat_open_input(&m_format, nullptr, nullptr, nullptr) < 0) {
        m_format = nullptr;  // freed by the failed open
        Close();
        return false;
    }
    if (Ff().avformat_find_stream_info(m_format, nullptr) < 0) {
        Close();
        return false;
    }
    int v = Ff().av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v < 0) {
        Close();
        return false;
    }
    AVStream* vs = m_format->streams[v];
    m_videoStream.ctx = OpenCodec(vs);
    m_videoStream.index = v;
    m_width = vs->codecpar->width;
    m_height = vs->codecpar->height;
    if (!m_video || m_width <= 0 || m_height <= 0 || m_width > kMaxDimension || m_height > kMaxDimension) {
        Close();
        return false;
    }
    AVRational rate = vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        m_rateNum = rate.num;
        m_rateDen = rate.den;
        m_frameDuration = static_cast<int64_t>(rate.den) * 10000000 / rate.num;
    }
    if (m_format->duration > 0) m_duration = Ff().av_rescale_q(m_format->duration, AVRational{1, AV_TIME_BASE}, kTime100ns);

    if (wantAudio) {
        int a = Ff().av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, v, nullptr, 0);
        if (a >= 0) {
            AVStream* as = m_format->streams[a];
            AVCodecContext* ctx = OpenCodec(as);
            int channels = ctx ? ctx->ch_layout.nb_channels : 0;
            int rateHz = ctx ? ctx->sample_rate : 0;
            if (ctx && channels > 0 && rateHz > 0 && rateHz <= 384000) {
                int outChannels = std::min(channels, 2);
                AVChannelLayout outLayout;
                Ff().av_channel_layout_default(&outLayout, outChannels);
                if (Ff().swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, rateHz, &ctx->ch_layout, ctx->sample_fmt,
                                        rateHz, 0, nullptr) == 0 &&
                    Ff().swr_init(m_swr) == 0) {
                    m_audioStream.ctx = ctx;
                    m_audioStream.index = a;
                    m_audioFormat = MakePcmFormat(static_cast<uint16_t>(outChannels), static_cast<uint32_t>(rateHz), 16);
                    ctx = nullptr;
                } else {
                    Ff().swr_free(&m_swr);
                }
                Ff().av_channel_layout_uninit(&outLayout);
            }
            Ff().avcodec_free_context(&ctx);
        }
    }
    m_videoFrame = Ff().av_frame_alloc();
    m_audioFrame = Ff().av_frame_alloc();
    m_chosenFrame = Ff().av_frame_alloc();
    if (!m_videoFrame || !m_audioFrame || !m_chosenFrame) {
        Close();
        return false;
    }
    return true;
}

void CMovieDecoder::DropAudio() {
    if (LoadedFfmpeg()) {
        FreeQueue(m_audioStream);
        Ff().avcodec_free_context(&m_audioStream.ctx);
        Ff().swr_free(&m_swr);
    }
    m_audioStream = Stream();
    m_audioFormat = WaveFormat();
}

int CMovieDecoder::Demux() {
    AVPacket* pkt = Ff().av_packet_alloc();
    if (!pkt) return -1;
    int r = Ff().av_read_frame(m_format, pkt);
    if (r < 0) {
        // The end, or a read error: either way the decoders drain what they have.
        Ff().av_packet_free(&pkt);
        m_demuxEnded = true;
        return 0;
    }
    Stream* target = nullptr;
    if (pkt->stream_index == m_videoStream.index) target = &m_videoStream;
    else if (m_audio && pkt->stream_index == m_audioStream.index) target = &m_audioStream;
    if (!target) {
        Ff().av_packet_free(&pkt);
        return 0;
    }
    if (target->queue.size() >= kMaxQueuedPackets) {
        Ff().av_packet_free(&pkt);
        return -1;
    }
    target->queue.push_back(pkt);
    return 0;
}

int CMovieDecoder::Receive(Stream& s, AVFrame* frame) {
    for (;;) {
        int r = Ff().avcodec_receive_frame(s.ctx, frame);
        if (r == 0) return 1;
        if (r == AVERROR_EOF) return 0;
        if (r != AVERROR(EAGAIN)) return -1;
        if (!s.queue.empty()) {
            AVPacket* pkt = s.queue.front();
            s.queue.pop_front();
            r = Ff().avcodec_send_packet(s.ctx, pkt);
            Ff().av_packet_free(&pkt);
            if (r < 0 && r != AVERROR(EAGAIN)) return -1;
            continue;
        }
        if (!m_demuxEnded) {
            if (Demux() < 0) return -1;
            continue;
        }
        if (s.flushed) return 0;
        s.flushed = true;
        Ff().avcodec_send_packet(s.ctx, nullptr);
    }
}

int64_t CMovieDecoder::FrameTime(Stream& s, AVFrame* frame, int64_t step) {
    AVStream* st = m_format->streams[s.index];
    int64_t ts = frame->best_effort_timestamp;
    int64_t t = ts == AV_NOPTS_VALUE ? s.lastTime + step : Ff().av_rescale_q(ts, st->time_base, kTime100ns);
    s.lastTime = t;
    return t;
}

int CMovieDecoder::ReadVideo(int64_t* time100ns) {
    if (!m_video) return -1;
    Ff().av_frame_unref(m_videoFrame);
    int r = Receive(m_videoStream, m_videoFrame);
    if (r != 1) return r;
    if (m_videoFrame->width != m_width || m_videoFrame->height != m_height) {
        // A size change mid-stream: the frame is scaled from its own size.
        if (m_videoFrame->width <= 0 || m_videoFrame->height <= 0 || m_videoFrame->width > kMaxDimension ||
            m_videoFrame->height > kMaxDimension)
            return -1;
    }
    *time100ns = FrameTime(m_videoStream, m_videoFrame, m_frameDuration);
    return 1;
}

int CMovieDecoder::ReadAudio(std::vector<uint8_t>* pcm, int64_t* time100ns) {
    if (!m_audio || !m_swr) return -1;
    Ff().av_frame_unref(m_audioFrame);
    int r = Receive(m_audioStream, m_audioFrame);
    if (r != 1) return r;
    int64_t step = m_audioFrame->sample_rate > 0
                       ? static_cast<int64_t>(m_audioFrame->nb_samples) * 10000000 / m_audioFrame->sample_rate
                       : 0;
    *time100ns = FrameTime(m_audioStream, m_audioFrame, step);
    int out = Ff().swr_get_out_samples(m_swr, m_audioFrame->nb_samples);
    if (out < 0) return -1;
    pcm->resize(static_cast<size_t>(out) * m_audioFormat.blockAlign);
    uint8_t* dst = pcm->data();
    int got = Ff().swr_convert(m_swr, &dst, out, const_cast<const uint8_t**>(m_audioFrame->extended_data),
                          m_audioFrame->nb_samples);
    if (got < 0) return -1;
    pcm->resize(static_cast<size_t>(got) * m_audioFormat.blockAlign);
    return 1;
}

void CMovieDecoder::ChooseVideo() {
    if (!m_chosenFrame || !m_videoFrame) return;
    Ff().av_frame_unref(m_chosenFrame);
    Ff().av_frame_move_ref(m_chosenFrame, m_videoFrame);
}

bool CMovieDecoder::ConvertVideo(uint16_t* pixels, int width, int height, int pitch) {
    AVFrame* f = m_chosenFrame;
    if (!f || !f->data[0] || width <= 0 || height <= 0) return false;
    m_sws = Ff().sws_getCachedContext(m_sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                                 AV_PIX_FMT_RGB565LE, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws) return false;
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
    int dstStride[4] = {pitch, 0, 0, 0};
    return Ff().sws_scale(m_sws, f->data, f->linesize, 0, f->height, dst, dstStride) == height;
}

// The window thread plays, stops, fades and pauses; the refill thread reads the file and submits
// chunks. They share only the run flag: the window thread stops and joins the refill thread
// before it touches the reader, the voice or the buffers.
#include "platform/sound/AudioStream.h"

#include <algorithm>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/signal_stack.h"
#include "platform/sound/oggfile.h"
#include "platform/sound/sound_error.h"
#include "platform/sound/soundvoice.h"

int SoundVolumeToMillibels(int channel, int play) {
    int e = std::clamp(channel, 0, 100);
    int v = std::clamp(play, 0, 100);
    if (e >= 100 && v >= 100) return 0;
    if (e == 0 || v == 0) return -10000;
    int c = (e * v - 10000) * 2500 / 10000;
    return std::clamp(c, -10000, 0);
}

CAudioStream::~CAudioStream() {
    StopNow();
    StopThread();
    DestroyVoice();
    m_bufferA.reset();
    m_bufferB.reset();
    if (m_reader) m_reader->Close();
    m_reader.reset();
}

void CAudioStream::DestroyVoice() {
    if (m_voice) {
        m_voice->DestroyVoice();
        m_voice = nullptr;
    }
}

bool CAudioStream::Play(const char* name, int volume, bool loop, bool fade, int kind) {
    if (!name || std::strlen(name) > kMaxName) {
        SOUND_ERROR(kSoundErrInvalidArg);
        return false;
    }
    m_kind = kind;
    if (fade && IsPlaying()) {
        if (std::strlen(name) > kMaxSwitchName) {
            SOUND_ERROR(kSoundErrInvalidArg);
            return false;
        }
        m_switchName = name;
        m_switchVolume = volume;
        m_switchLoop = loop;
        m_fadeFlags = 3;
        m_fadeCounter = m_fadeTotal = m_fadeLength;
        return true;
    }
    if (fade) FadeIn();
    if (!Open(name, loop)) return false;
    m_paused = false;
    SetPlayVolume(volume);
    return Start();
}

bool CAudioStream::Open(const char* name, bool loop) {
    // The refill thread reads the loop flag: it is stopped before the flag changes.
    StopNow();
    StopThread();
    m_loop = loop;
    if (m_reader) m_reader->Close();
    m_reader.reset();
    std::unique_ptr<CSoundFile> reader;
    if (m_kind == 1) reader = std::make_unique<COggFile>();
    else reader = std::make_unique<CWaveFile>();
    if (!reader->Open(name)) return false;
    m_reader = std::move(reader);
    DestroyVoice();
    return Prepare();
}

bool CAudioStream::Prepare() {
    CAudioEngine* engine = GetXAudio2();
    if (!engine || !m_reader || !m_reader->GetFormat()) {
        SOUND_ERROR(kSoundErrNotInitialised);
        return false;
    }
    const WaveFormat& f = *m_reader->GetFormat();
    uint64_t size = static_cast<uint64_t>(f.blockAlign) * f.samplesPerSec * 4;
    if (size == 0 || size > 64u * 1024 * 1024) {
        SOUND_ERROR(kSoundErrFail);
        return false;
    }
    m_bufferSize = static_cast<uint32_t>(size);
    m_chunkSize = m_bufferSize / 2;
    m_chunkSize -= m_chunkSize % f.blockAlign;
    m_playedBytes = 0;
    m_lastSamples = 0;
    m_nextBuffer = 1;
    m_format = f;
    m_bufferA.reset(new uint8_t[m_bufferSize]());
    m_bufferB.reset(new uint8_t[m_bufferSize]());
    DestroyVoice();
    m_voice = engine->CreateSourceVoice(m_format, 2.0f, nullptr);
    if (!m_voice) {
        SOUND_ERROR(kSoundErrFail);
        return false;
    }
    ApplyVolume(m_playVolume);
    return true;
}

bool CAudioStream::Start() {
    if (!m_voice || !m_reader) {
        SOUND_ERROR(kSoundErrNotInitialised);
        return false;
    }
    if (!Prime()) return false;
    m_voice->Start();
    StartThread();
    return true;
}

bool CAudioStream::Prime() {
    m_playedBytes = 0;
    m_lastSamples = 0;
    m_nextBuffer = 1;
    m_voice->FlushSourceBuffers();
    m_submittedBytes = 0;
    if (!m_reader->Reset()) return false;
    if (!FillAndSubmit()) return false;
    if (!m_loop && m_submittedBytes >= m_reader->GetSize()) return true;  // one chunk holds it all
    return FillAndSubmit();
}

bool CAudioStream::Resume() {
    if (!m_voice || !m_reader) {
        SOUND_ERROR(kSoundErrNotInitialised);
        return false;
    }
    m_voice->Start();
    StartThread();
    return true;
}

void CAudioStream::Pause() {
    if (!IsPlaying()) return;
    m_paused = true;
    m_voice->Stop();
    StopThread();
}

void CAudioStream::Stop(bool fade) {
    if (fade) FadeOut();
    else StopNow();
}

void CAudioStream::StopNow() {
    if (IsPlaying()) {
        m_voice->Stop();
        m_voice->FlushSourceBuffers();
    }
    StopThread();
}

void CAudioStream::FadeOut() {
    if (!IsPlaying()) return;
    m_fadeFlags = 1;
    m_fadeCounter = m_fadeTotal = m_fadeLength;
}

void CAudioStream::FadeIn() {
    if (!IsPlaying()) return;
    m_fadeFlags = 2;
    m_fadeTotal = m_fadeLength;
    m_fadeCounter = 0;
}

void CAudioStream::ApplyVolume(int playVolume) {
    if (m_voice) m_voice->SetVolume(MillibelsToAmplitude(SoundVolumeToMillibels(m_channelVolume, playVolume)));
}

void CAudioStream::SetChannelVolume(int v) {
    m_channelVolume = std::clamp(v, 0, 100);
    ApplyVolume(m_playVolume);
}

void CAudioStream::SetPlayVolume(int v) {
    m_playVolume = std::clamp(v, 0, 100);
    ApplyVolume(m_playVolume);
}

bool CAudioStream::IsPlaying() const { return m_voice && m_voice->GetState().buffersQueued > 0; }

void CAudioStream::FadeStep() {
    if (m_fadeFlags & 1) {
        if (m_fadeCounter == 0) return;
        --m_fadeCounter;
        ApplyVolume(m_fadeTotal ? m_fadeCounter * m_playVolume / m_fadeTotal : 0);
        if (m_fadeCounter == 0) {
            bool doSwitch = (m_fadeFlags & 2) != 0;
            m_fadeFlags &= ~1;
            if (doSwitch) m_fadeFlags = 0;
            if (doSwitch && Open(m_switchName.c_str(), m_switchLoop)) {
                m_paused = false;
                SetPlayVolume(m_switchVolume);
                Start();
            } else {
                StopNow();
            }
        }
    } else if (m_fadeFlags & 2) {
        if (m_fadeCounter < m_fadeTotal) {
            ++m_fadeCounter;
            ApplyVolume(m_fadeCounter * m_playVolume / m_fadeTotal);
        }
        if (m_fadeCounter >= m_fadeTotal) m_fadeFlags &= ~2;
    }
}

void CAudioStream::StartThread() {
    StopThread();
    m_run.store(1);
    m_thread = std::thread(ThreadMain, this);
}

void CAudioStream::StopThread() {
    m_run.exchange(0);
    if (m_thread.joinable()) m_thread.join();
}

void CAudioStream::ThreadMain(CAudioStream* s) {
    if (s->m_run.load() == 0) return;
    SignalStackScope signalStack;
    for (;;) {
        for (int i = 0; i < 5; ++i) {
            ClockSleep(10);
            if (s->m_run.load() == 0) return;
        }
        if (!s->Refill()) return;
        if (s->m_run.load() == 0) return;
    }
}

bool CAudioStream::Refill() {
    if (!m_voice || !m_reader) return false;
    AudioVoiceState st = m_voice->GetState();
    m_playedBytes += static_cast<uint32_t>((st.samplesPlayed - m_lastSamples) * m_format.blockAlign);
    m_lastSamples = st.samplesPlayed;
    // Without a loop only the chunks that still hold sound are submitted; counting what was
    // submitted rather than what was played keeps a silent chunk from trailing the end.
    if (m_loop || m_submittedBytes < m_reader->GetSize()) {
        if (st.buffersQueued < 2) return FillAndSubmit();
        return true;
    }
    if (st.buffersQueued == 0) m_run.exchange(0);
    return true;
}

bool CAudioStream::FillAndSubmit() {
    uint8_t* buf = m_nextBuffer ? m_bufferA.get() : m_bufferB.get();
    m_nextBuffer ^= 1;
    uint8_t silence = m_format.bitsPerSample == 8 ? 0x80 : 0;
    uint32_t got = 0;
    bool ok = m_reader->Read(buf, m_chunkSize, &got);
    if (!ok) {
        std::memset(buf, silence, m_chunkSize);
    } else if (got < m_chunkSize) {
        uint32_t more = 0;
        if (m_loop && m_reader->Reset() && m_reader->Read(buf + got, m_chunkSize - got, &more)) got += more;
        if (got < m_chunkSize) std::memset(buf + got, silence, m_chunkSize - got);
    }
    AudioBuffer b;
    b.audioBytes = m_chunkSize;
    b.audioData = buf;
    if (!m_loop && static_cast<uint64_t>(m_submittedBytes) + m_chunkSize >= m_reader->GetSize())
        b.flags = kAudioEndOfStream;
    m_submittedBytes = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(m_submittedBytes) + m_chunkSize, 0xFFFFFFFFu));
    if (!m_voice->SubmitSourceBuffer(b)) {
        SOUND_ERROR(kSoundErrFail);
        return false;
    }
    return ok;
}

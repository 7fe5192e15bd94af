// Streams: chunking, silence padding, gapless loops, pause and resume, and start, stop and
// change-over with real refill threads against a real (dummy-driver) output device.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sound/AudioStream.h"
#include "platform/sound/dxsound.h"
#include "sound_test_util.h"

using namespace sound_test;

namespace {

// Plays wave files from disk through CAudioStream and checks the mixed samples against the file's
// data. A stream cuts its file into two-second chunks, keeps at most two queued on its voice and
// tops them up through Refill, normally on a thread of its own. Most tests stop that thread right
// after Play and alternate Mix and Refill by hand, so every sample is predictable. The last test
// leaves the threads and a dummy output device running to exercise starting, stopping and
// switching at the same time.
class AudioStreamTest : public SoundSystemFixture {
protected:
    void SetUp() override { StartSound(false); }
    std::vector<int16_t> Mix(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        GetXAudio2()->Render(out.data(), frames);
        return out;
    }
};

TEST_F(AudioStreamTest, ShortFileIsOneBufferPaddedWithSilence) {
    std::vector<int16_t> data = Ramp(22050);  // half a second
    WriteWave("short.wav", data);
    CAudioStream s;
    ASSERT_TRUE(s.Play("short.wav", 100, false, false, 0));
    // From here on nothing refills behind the test's back, so the queue count is stable.
    s.StopThread();
    EXPECT_EQ(s.ChunkSize(), 176400u);  // two seconds of 16-bit mono at 44.1 kHz
    EXPECT_EQ(s.Voice()->GetState().buffersQueued, 1u);
    // One whole chunk of 88200 frames, then ten frames past it.
    auto out = Mix(88200 + 10);
    for (int i = 0; i < 88200 + 10; ++i) {
        int16_t want = i < 22050 ? data[i] : 0;
        ASSERT_EQ(out[2 * i], want) << i;
    }
    // Refill reports success at the end of the file too; it is this call that notices the end and
    // stops the stream.
    EXPECT_TRUE(s.Refill());
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioStreamTest, LoopContinuesAcrossTheEndWithoutAGap) {
    std::vector<int16_t> data = Ramp(66150);  // 1.5 s: the first chunk wraps into the start
    WriteWave("loop.wav", data);
    CAudioStream s;
    ASSERT_TRUE(s.Play("loop.wav", 100, true, false, 0));
    // A chunk holds 88200 frames, so the first one is the whole file plus its first 22050 frames
    // again.
    s.StopThread();  // refilled by hand below
    size_t frame = 0;
    // Twelve half seconds are 264600 frames: exactly four passes of the file and three chunks, so
    // both kinds of boundary are crossed.
    for (int piece = 0; piece < 12; ++piece) {
        auto out = Mix(22050);
        for (int i = 0; i < 22050; ++i, ++frame)
            ASSERT_EQ(out[2 * i], data[frame % data.size()]) << "frame " << frame;
        ASSERT_TRUE(s.Refill());
        EXPECT_LE(s.Voice()->GetState().buffersQueued, 2u);
    }
    // Counts the bytes played over all passes, not the position within the file.
    EXPECT_EQ(s.PlayedBytes(), 12u * 22050 * 2);
}

TEST_F(AudioStreamTest, LongFileEndsAfterItsLastChunk) {
    std::vector<int16_t> data = Ramp(100000);  // 2.27 s: two chunks, the second padded
    WriteWave("long.wav", data);
    CAudioStream s;
    ASSERT_TRUE(s.Play("long.wav", 100, false, false, 0));
    s.StopThread();
    // 100000 frames fill one chunk of 88200 and leave 11800 for the second.
    EXPECT_EQ(s.Voice()->GetState().buffersQueued, 2u);
    size_t frame = 0;
    // Eight pieces of 22050 frames are exactly the two chunks; a third chunk would keep the stream
    // playing.
    for (int piece = 0; piece < 8; ++piece) {
        auto out = Mix(22050);
        for (int i = 0; i < 22050; ++i, ++frame)
            ASSERT_EQ(out[2 * i], frame < data.size() ? data[frame] : 0) << "frame " << frame;
        ASSERT_TRUE(s.Refill());
    }
    EXPECT_FALSE(s.IsPlaying());  // no silent chunk trails the end
}

TEST_F(AudioStreamTest, PauseAndResumeContinueFromTheQueuedBuffers) {
    std::vector<int16_t> data = Ramp(44100);
    WriteWave("v.wav", data);
    CAudioStream s;
    ASSERT_TRUE(s.Play("v.wav", 100, false, false, 0));
    Mix(1000);
    s.Pause();
    EXPECT_TRUE(s.IsPaused());
    EXPECT_FALSE(s.ThreadRunning());
    // Ten frames of silence while paused; they must not use up the voice's samples.
    EXPECT_EQ(Mix(10), std::vector<int16_t>(20, 0));
    ASSERT_TRUE(s.Resume());
    // Resume starts the refill thread again, so it has to be stopped a second time.
    s.StopThread();
    auto out = Mix(1);
    EXPECT_EQ(out[0], data[1000]);
}

TEST_F(AudioStreamTest, OpenFailureLeavesTheStreamStopped) {
    CAudioStream s;
    EXPECT_FALSE(s.Play("missing.wav", 100, false, false, 0));
    EXPECT_FALSE(s.IsPlaying());
    // With no file open there is nothing to start.
    EXPECT_FALSE(s.Start());
    // The file has the right first four letters but no valid stream after them, so opening gets
    // further than for a missing file.
    testing_support::WriteFile("bad.ogg", "OggS but not really");
    EXPECT_FALSE(s.Play("bad.ogg", 100, true, false, 1));
    EXPECT_FALSE(s.ThreadRunning());
}

TEST_F(AudioStreamTest, FadeInRisesOverSixtyTicks) {
    WriteWave("m.wav", Ramp(44100));
    CAudioStream s;
    ASSERT_TRUE(s.Play("m.wav", 60, true, false, 0));
    s.StopThread();
    s.FadeIn();
    // Flag 2 marks a fade in; it is cleared by the sixtieth step.
    EXPECT_EQ(s.FadeFlags(), 2);
    for (int t = 1; t <= 60; ++t) {
        s.FadeStep();
        // Step t gives play volume t * 60 / 60, so step 30 is volume 30: 70 * 25 = 1750 millibels
        // down.
        float want = MillibelsToAmplitude(SoundVolumeToMillibels(100, t * 60 / 60));
        ASSERT_NEAR(s.Voice()->GetVolume(), want, 1e-6) << t;
    }
    EXPECT_EQ(s.FadeFlags(), 0);
}

// Start, stop and change-over with the refill threads running and the output device's own
// thread mixing: the run for ThreadSanitizer.
TEST(AudioStreamThreads, StartStopAndSwitchWithRunningThreads) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing_support::TempDir dir;
    // Declared after dir and so destroyed before it; the file names below are relative to this
    // folder.
    testing_support::ScopedChdir cd(dir.path());
    WaveSpec w;
    w.rate = 22050;
    w.data = Pcm16(Ramp(22050));
    testing_support::WriteFile("a.wav", MakeWave(w));
    w.data = Pcm16(Ramp(11025, 5));
    testing_support::WriteFile("b.wav", MakeWave(w));
    // Without sox there is no Ogg file, and the rounds below leave that track out.
    if (testing_support::HaveTool("sox")) {
        ASSERT_TRUE(Sox({"-n", "-r", "22050", "-c", "2", "c.ogg", "synth", "0.5", "sine", "440"}));
    }

    SoundEngineUseDevice(true);
    ASSERT_TRUE(SoundInit(nullptr, false, 32));
    // Gives the refill and device threads time to run between the calls.
    auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(70)); };
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(SoundPlayMusic("a.wav", 100, true, false, 0));
        ASSERT_TRUE(SoundPlayVoice("b.wav", 100, 0));
        wait();
        ASSERT_TRUE(SoundPlayMusic("b.wav", 90, false, false, 0));  // switch at once
        wait();
        if (testing_support::HaveTool("sox")) {
            ASSERT_TRUE(SoundPlayMusic("c.ogg", 80, true, true, 1));
        }
        // Sixty ticks are the length of a fade.
        for (int t = 0; t < 60; ++t) SoundUpdate();  // fading change-over
        wait();
        SoundPauseMusic();
        SoundResumeMusic();
        SoundSetMusicVolume(50 + round);
        wait();
        // Round 0 asks for a fade out, and round 1 starts its music before another tick has run,
        // so a start during a fade is covered too.
        SoundStopMusic(round == 0);
        SoundStopVoice();
    }
    SoundShutdown();
    SoundEngineUseDevice(false);
}

}  // namespace

// The mixer, voices and 3D positioning, mixed directly (no output device).
#include <cmath>
#include <cstdlib>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/sound/audio_mixer.h"
#include "platform/sound/dxsound.h"
#include "platform/sound/soundvoice.h"
#include "sound_test_util.h"

using namespace sound_test;

namespace {

// Checks the mixer by rendering straight into a buffer and comparing exact samples, so results do
// not depend on a device's timing. The first tests build a CAudioEngine of their own, submit
// 16-bit or 8-bit buffers to voices and read interleaved left and right output. The
// SoundEngineTest cases start the shared engine without a device and look at the output matrix
// that 3D positions give a voice, which changes only when an update or a listener tick
// recalculates it. The last test lets SDL's dummy driver pull the samples on its own thread.
std::vector<int16_t> Render(CAudioEngine& e, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    e.Render(out.data(), frames);
    return out;
}

// Keeps each finished buffer's context pointer, so a test can tell which buffer ended as well as
// how many did.
class CountingCallback : public IAudioVoiceCallback {
public:
    void OnBufferEnd(void* context) override { ends.push_back(context); }
    void OnStreamEnd() override { ++streamEnds; }
    std::vector<void*> ends;
    int streamEnds = 0;
};

TEST(AudioMixer, LoopsAreSampleExactOnTheMixedOutput) {
    CAudioEngine engine;
    CountingCallback cb;
    CAudioVoice* v = engine.CreateSourceVoice(MakePcmFormat(1, 44100, 16), 2.0f, &cb);
    ASSERT_NE(v, nullptr);
    std::vector<int16_t> data = Ramp(100);
    AudioBuffer b;
    b.audioData = reinterpret_cast<const uint8_t*>(data.data());
    // 100 samples of two bytes each.
    b.audioBytes = 200;
    b.loopCount = 2;  // three passes
    b.flags = kAudioEndOfStream;
    b.context = &data;
    ASSERT_TRUE(v->SubmitSourceBuffer(b));
    v->Start();
    // Render in odd pieces so that pass boundaries fall inside callbacks.
    std::vector<int16_t> out;
    // The pieces end at frames 37, 137, 138, 300 and 350. The second crosses the first loop
    // boundary, the fourth crosses the next one and stops exactly at the end of the sound, and the
    // last is all silence.
    for (int piece : {37, 100, 1, 162, 50}) {
        auto part = Render(engine, piece);
        out.insert(out.end(), part.begin(), part.end());
    }
    ASSERT_EQ(out.size(), 700u);
    for (int i = 0; i < 350; ++i) {
        // The mono sample goes to both sides. Frame 250 is in the third pass and wants data[50];
        // from frame 300 on there is silence.
        int16_t want = i < 300 ? data[i % 100] : 0;
        ASSERT_EQ(out[2 * i], want) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], want) << "frame " << i;
    }
    // One end call for the whole buffer, not one for each pass.
    EXPECT_EQ(cb.ends.size(), 1u);
    EXPECT_EQ(cb.ends[0], &data);
    EXPECT_EQ(cb.streamEnds, 1);
    EXPECT_EQ(v->GetState().buffersQueued, 0u);
    // Counts frames over all three passes, but not the 50 silent frames after them.
    EXPECT_EQ(v->GetState().samplesPlayed, 300u);
}

TEST(AudioMixer, EndlessLoopAndQueuedBuffersFollowEachOther) {
    CAudioEngine engine;
    CAudioVoice* v = engine.CreateSourceVoice(MakePcmFormat(2, 44100, 16), 2.0f, nullptr);
    std::vector<int16_t> a = {1, -1, 2, -2, 3, -3};
    std::vector<int16_t> c = {10, 20, 30, 40};
    AudioBuffer ba;
    ba.audioData = reinterpret_cast<const uint8_t*>(a.data());
    // Three stereo frames of four bytes; the second buffer holds two such frames, hence its 8
    // bytes.
    ba.audioBytes = 12;
    AudioBuffer bc = ba;
    bc.audioData = reinterpret_cast<const uint8_t*>(c.data());
    bc.audioBytes = 8;
    bc.loopCount = kAudioLoopInfinite;
    ASSERT_TRUE(v->SubmitSourceBuffer(ba));
    ASSERT_TRUE(v->SubmitSourceBuffer(bc));
    v->Start();
    auto out = Render(engine, 9);
    // Three frames of the first buffer, then the two-frame loop three times: 3 + 3 * 2 = 9 frames,
    // with no gap at the change.
    std::vector<int16_t> want = {1, -1, 2, -2, 3, -3, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40};
    EXPECT_EQ(out, want);
    // The finished buffer has left the queue; the endless one never does by itself.
    EXPECT_EQ(v->GetState().buffersQueued, 1u);
}

TEST(AudioMixer, VolumeMatrixRatioAndFormats) {
    CAudioEngine engine;
    std::vector<int16_t> data = {1000, 2000, 3000, 4000, 5000, 6000};
    AudioBuffer b;
    b.audioData = reinterpret_cast<const uint8_t*>(data.data());
    b.audioBytes = 12;

    CAudioVoice* half = engine.CreateSourceVoice(MakePcmFormat(1, 44100, 16), 2.0f, nullptr);
    half->SetVolume(0.5f);
    // One gain for each output side: everything to the left, nothing to the right.
    float pan[2] = {1.0f, 0.0f};
    ASSERT_TRUE(half->SetOutputMatrix(1, pan));
    half->SubmitSourceBuffer(b);
    half->Start();
    auto out = Render(engine, 3);
    // Volume and matrix multiply: 1000 * 0.5 * 1.0 = 500 on the left and 0 on the right.
    EXPECT_EQ(out, (std::vector<int16_t>{500, 0, 1000, 0, 1500, 0}));
    half->DestroyVoice();

    // Twice the rate: every second sample.
    CAudioVoice* fast = engine.CreateSourceVoice(MakePcmFormat(1, 44100, 16), 2.0f, nullptr);
    fast->SetFrequencyRatio(4.0f);  // clamped to the maximum 2.0
    EXPECT_FLOAT_EQ(fast->GetFrequencyRatio(), 2.0f);
    fast->SubmitSourceBuffer(b);
    fast->Start();
    out = Render(engine, 4);
    // The read position moves by 2, so frames 0, 1 and 2 take samples 0, 2 and 4. The fourth frame
    // lies past the end and is silent.
    EXPECT_EQ(out, (std::vector<int16_t>{1000, 1000, 3000, 3000, 5000, 5000, 0, 0}));
    fast->DestroyVoice();

    // 22050 Hz: each source sample lasts two output frames, interpolated halfway between.
    CAudioVoice* slow = engine.CreateSourceVoice(MakePcmFormat(1, 22050, 16), 2.0f, nullptr);
    slow->SubmitSourceBuffer(b);
    slow->Start();
    out = Render(engine, 4);
    // The position moves by 22050 / 44100 = 0.5, so frame 1 falls between 1000 and 2000 and gives
    // 1500.
    EXPECT_EQ(out, (std::vector<int16_t>{1000, 1000, 1500, 1500, 2000, 2000, 2500, 2500}));
    slow->DestroyVoice();

    // 8-bit unsigned: 0x80 is silence, 0xC0 is half scale.
    uint8_t bytes8[2] = {0xC0, 0x40};
    CAudioVoice* v8 = engine.CreateSourceVoice(MakePcmFormat(1, 44100, 8), 2.0f, nullptr);
    AudioBuffer b8;
    b8.audioData = bytes8;
    b8.audioBytes = 2;
    v8->SubmitSourceBuffer(b8);
    v8->Start();
    out = Render(engine, 2);
    // 0xC0 is 64 above the middle value 0x80, and 64 * 256 = 16384; 0x40 is 64 below it.
    EXPECT_EQ(out, (std::vector<int16_t>{16384, 16384, -16384, -16384}));
    v8->DestroyVoice();

    WaveFormat bad = MakePcmFormat(2, 44100, 24);
    // 24-bit samples and, below, six channels are refused with a null voice.
    EXPECT_EQ(engine.CreateSourceVoice(bad, 2.0f, nullptr), nullptr);
    bad = MakePcmFormat(6, 44100, 16);
    EXPECT_EQ(engine.CreateSourceVoice(bad, 2.0f, nullptr), nullptr);
    // Refused formats leave no voice behind, and the four real ones were destroyed above.
    EXPECT_EQ(engine.VoiceCount(), 0u);
}

TEST(AudioMixer, StoppedEngineIsSilentAndHoldsItsPlace) {
    CAudioEngine engine;
    std::vector<int16_t> data = Ramp(10);
    CAudioVoice* v = engine.CreateSourceVoice(MakePcmFormat(1, 44100, 16), 2.0f, nullptr);
    AudioBuffer b;
    b.audioData = reinterpret_cast<const uint8_t*>(data.data());
    b.audioBytes = 20;
    v->SubmitSourceBuffer(b);
    v->Start();
    // Uses up samples 0 to 2, so the next one due is data[3].
    Render(engine, 3);
    engine.StopEngine();
    auto silent = Render(engine, 3);
    // Three stereo frames are six samples.
    EXPECT_EQ(silent, std::vector<int16_t>(6, 0));
    engine.StartEngine();
    auto out = Render(engine, 1);
    // The three silent frames did not move the voice on.
    EXPECT_EQ(out[0], data[3]);
    // Sums clip instead of wrapping.
    std::vector<int16_t> loud(4, 30000);
    AudioBuffer lb;
    lb.audioData = reinterpret_cast<const uint8_t*>(loud.data());
    lb.audioBytes = 8;
    // Both voices play the same samples: 30000 + 30000 = 60000, which is above the 16-bit maximum
    // of 32767.
    for (int i = 0; i < 2; ++i) {
        CAudioVoice* x = engine.CreateSourceVoice(MakePcmFormat(1, 44100, 16), 2.0f, nullptr);
        x->SubmitSourceBuffer(lb);
        x->Start();
    }
    // The ramp voice still has samples left and would otherwise add to the sum.
    v->Stop();
    out = Render(engine, 1);
    EXPECT_EQ(out[0], 32767);
}

class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the start. With no device thread pulling samples, the only frames mixed are
        // those the tests ask for.
        SoundEngineUseDevice(false);
        ASSERT_TRUE(SoundEngineStart(nullptr, true));
    }
    void TearDown() override { SoundEngineShutdown(); }
};

TEST(SoundVolume, DistanceGainsAndTheVolumeLaw) {
    struct Gain {
        float distance, min, max, want;
    } gains[] = {{30, 60, 2000, 1.0f}, {120, 60, 2000, 0.5f}, {4000, 60, 2000, 0.03f},
                 {60, 60, 2000, 1.0f}, {500, 0, 2000, 1.0f},  {1e6f, 60, 30, 6e-5f}};
    // The expected gain is min / distance, with the distance first held between min and max: 60 /
    // 120 = 0.5, and 4000 counts as 2000, giving 60 / 2000 = 0.03. A min of 0 gives full gain. A
    // max below min does not limit the distance: 60 / 1e6 = 6e-5.
    for (auto& g : gains) EXPECT_NEAR(AttenuationGain(g.distance, g.min, g.max), g.want, 1e-6) << g.distance;

    struct Law {
        int channel, play, millibels;
        float amplitude;
    } laws[] = {{100, 100, 0, 1.0f},       {100, 50, -1250, 0.2371f}, {80, 80, -900, 0.3548f},
                {1, 1, -2499, 0.0563f},    {0, 100, -10000, 0.0f},    {100, 0, -10000, 0.0f},
                {150, 120, 0, 1.0f},       {-5, 50, -10000, 0.0f}};
    for (auto& l : laws) {
        // The two volumes multiply as percentages, and each percent below 100 costs 25 millibels:
        // 80 and 80 give 64, so -36 * 25 = -900. Inputs are clamped to 0 to 100, and a product of
        // zero jumps to -10000.
        int c = SoundVolumeToMillibels(l.channel, l.play);
        EXPECT_EQ(c, l.millibels) << l.channel << "/" << l.play;
        EXPECT_NEAR(MillibelsToAmplitude(c), l.amplitude, 1e-4);
    }
    // The bottom value means true silence, not the 1e-5 that the power formula would give; one
    // step above it, the formula holds again.
    EXPECT_EQ(MillibelsToAmplitude(-10000), 0.0f);
    EXPECT_NEAR(MillibelsToAmplitude(-9999), std::pow(10.0, -9999 / 2000.0), 1e-9);
}

TEST_F(SoundEngineTest, PositionedVoiceIsPannedAndAttenuatedByDistance) {
    std::vector<int16_t> data(1000, 10000);
    WaveFormat f = MakePcmFormat(1, 44100, 16);
    CSoundVoice right, left, centre;
    for (CSoundVoice* v : {&right, &left, &centre}) {
        ASSERT_TRUE(v->Create(&f, reinterpret_cast<const uint8_t*>(data.data()), 2000, 0, true));
        v->SetDistances(60, 2000);
    }
    EXPECT_EQ(PositionedVoiceCount(), 3u);
    right.SetPosition(120, 0, 0);   // to the right at twice the minimum distance
    left.SetPosition(-4000, 0, 0);  // far to the left
    centre.SetPosition(0, 0, 30);   // straight ahead, inside the minimum distance
    // Positions reach the output matrix through this update, so it must run before the matrices
    // are read.
    Update3DVoices();
    float m[2];
    right.voice->GetOutputMatrix(m);
    // Matrix entry 0 is the left side and entry 1 the right. At 120 units with a minimum of 60 the
    // gain is 0.5, all of it on the right.
    EXPECT_NEAR(m[0], 0.0f, 1e-6);
    EXPECT_NEAR(m[1], 0.5f, 1e-6);
    left.voice->GetOutputMatrix(m);
    // The distance of 4000 is cut to the maximum of 2000: 60 / 2000 = 0.03.
    EXPECT_NEAR(m[0], 0.03f, 1e-6);
    EXPECT_NEAR(m[1], 0.0f, 1e-6);
    centre.voice->GetOutputMatrix(m);
    // Straight ahead, full gain is split by equal power: the squares of the two sides add up to 1.
    EXPECT_NEAR(m[0], std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(m[1], std::sqrt(0.5f), 1e-6);
    EXPECT_FLOAT_EQ(centre.voice->GetFrequencyRatio(), 1.0f);

    // Turning the listener round swaps the sides.
    SetListenerOrientation3D(0, 0, -5, 0, 3, 0);
    // Facing along -z puts the voice at +x on the left. The direction vectors have lengths 5 and
    // 3, yet the gain stays 0.5, so only their directions count.
    Update3DVoice(&right);
    right.voice->GetOutputMatrix(m);
    EXPECT_NEAR(m[0], 0.5f, 1e-6);
    EXPECT_NEAR(m[1], 0.0f, 1e-6);

    // The mixed level follows the matrix.
    right.Play(false);
    std::vector<int16_t> out(8);
    GetXAudio2()->Render(out.data(), 4);
    // 10000 * 0.5, now on the left since the listener was turned.
    EXPECT_EQ(out[0], 5000);
    EXPECT_EQ(out[1], 0);
    right.Release();
    EXPECT_EQ(PositionedVoiceCount(), 2u);
}

TEST_F(SoundEngineTest, ListenerRecalculatesEveryTenthTick) {
    std::vector<int16_t> data(100, 1000);
    WaveFormat f = MakePcmFormat(1, 44100, 16);
    CSoundVoice v;
    ASSERT_TRUE(v.Create(&f, reinterpret_cast<const uint8_t*>(data.data()), 200, 0, true));
    v.SetDistances(60, 2000);
    CSoundListener listener;
    listener.SetPosition(0, 0, 0);
    v.SetPosition(0, 0, 120);
    listener.Tick();  // tick 0 recalculates
    float m[2];
    v.voice->GetOutputMatrix(m);
    // Gain 60 / 120 = 0.5, shared equally between the sides.
    EXPECT_NEAR(m[0], 0.5f * std::sqrt(0.5f), 1e-6);
    v.SetPosition(0, 0, 240);
    // Ticks 1 to 9 keep the old matrix although the voice has moved.
    for (int i = 1; i < 10; ++i) listener.Tick();
    v.voice->GetOutputMatrix(m);
    EXPECT_NEAR(m[0], 0.5f * std::sqrt(0.5f), 1e-6);  // not yet
    listener.Tick();
    v.voice->GetOutputMatrix(m);
    // Tick 10 sees the new distance: 60 / 240 = 0.25.
    EXPECT_NEAR(m[0], 0.25f * std::sqrt(0.5f), 1e-6);
}

TEST_F(SoundEngineTest, StopFlushesSoPlayStartsFromTheBeginning) {
    std::vector<int16_t> data = Ramp(50);
    WaveFormat f = MakePcmFormat(1, 44100, 16);
    CSoundVoice v;
    ASSERT_TRUE(v.Create(&f, reinterpret_cast<const uint8_t*>(data.data()), 100, 0, false));
    v.Play(false);
    std::vector<int16_t> out(20);
    GetXAudio2()->Render(out.data(), 10);
    v.Stop();
    EXPECT_FALSE(v.IsPlaying());
    v.Play(false);
    GetXAudio2()->Render(out.data(), 1);
    // Ten frames were played before the stop; continuing would have given data[10].
    EXPECT_EQ(out[0], data[0]);
}

TEST_F(SoundEngineTest, ShortSoundsGetAHalfSecondReserveTail) {
    struct Case {
        double seconds;
        // The tail is 22050 bytes: half of one second at 22050 Hz with two bytes a sample. Only
        // the short sound that does not loop gets it.
        bool loop;
        uint32_t tail;
    } cases[] = {{0.8, false, 22050 * 2 / 2}, {1.2, false, 0}, {0.8, true, 0}};
    for (const Case& c : cases) {
        CSoundBuffer b;
        b.format = MakePcmFormat(1, 22050, 16);
        b.size = static_cast<uint32_t>(c.seconds * 22050) * 2;
        // The trailing parentheses zero the samples.
        b.data.reset(new uint8_t[b.size]());
        b.index = 3;
        int key = b.CreateInstance(c.loop, false);
        // The low half is 1 for the first instance and the high half carries the buffer's index 3:
        // 3 * 65536 + 1 = 196609.
        EXPECT_EQ(key, 1 | (3 << 16));
        ASSERT_NE(b.voices[0], nullptr);
        EXPECT_EQ(b.voices[0]->silenceSize, c.tail) << c.seconds;
        // The same call also fills the second voice slot, and that voice never gets a tail.
        EXPECT_EQ(b.voices[1]->silenceSize, 0u);
    }
}

TEST(SoundEngineDevice, RunsUnderTheDummyDriver) {
    // The last argument 0 keeps a driver already set in the environment. The variable must be set
    // before the engine opens its device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SoundEngineUseDevice(true);
    ASSERT_TRUE(SoundEngineStart(nullptr, false));
    CAudioEngine* e = GetXAudio2();
    ASSERT_NE(e, nullptr);
    std::vector<int16_t> data(44100, 100);
    CAudioVoice* v = e->CreateSourceVoice(MakePcmFormat(1, 44100, 16), 2.0f, nullptr);
    AudioBuffer b;
    b.audioData = reinterpret_cast<const uint8_t*>(data.data());
    b.audioBytes = 88200;
    v->SubmitSourceBuffer(b);
    v->Start();
    // The device's thread consumes the voice in real time.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return v->GetState().samplesPlayed > 0; }));
    // The voice goes before the engine that made it is shut down.
    v->DestroyVoice();
    SoundEngineShutdown();
    EXPECT_EQ(GetXAudio2(), nullptr);
    SoundEngineUseDevice(false);
}

}  // namespace

// The sound system's front end: names, the effect cache, source slots and ids, volumes, the
// per-tick release of finished effects, and music requested in the background.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sound/dxsound.h"
#include "sound_test_util.h"

using namespace sound_test;

namespace {

// Exercises the layer that game code calls: a name becomes an upper-case path, the path finds a
// cached buffer, and a play takes one of the buffer's eight instances and returns an id for its
// source. Sources that have finished are released by the tick, not at the moment they end, so the
// tests step time with Tick before looking an id up again. Folder, volumes and the foreground
// query are shared state that later calls depend on. Music goes through one stream, whose fades
// also advance by ticks.
TEST(SoundFileNames, FolderExtensionKindAndCase) {
    struct Case {
        const char* folder;
        const char* name;
        const char* full;
        int kind;
    } cases[] = {
        {nullptr, "hit", "HIT", kSoundFileWave},
        {"sound\\", "hit", "SOUND\\HIT.WAV", kSoundFileWave},
        {"sound", "hit", "SOUND\\HIT.WAV", kSoundFileWave},
        {"sound\\", "bgm\\town.OGG", "SOUND\\BGM\\TOWN.OGG", kSoundFileOgg},
        {nullptr, "bgm/town.Ogg", "BGM/TOWN.OGG", kSoundFileOgg},
        {"sound\\", "fx\\boom.mp3", "SOUND\\FX\\BOOM.MP3", kSoundFileWave},
        {"sound\\", "v1.2\\step", "SOUND\\V1.2\\STEP.WAV", kSoundFileWave},
        // The second byte of a double-byte character is neither a separator nor a letter.
        {"s\\", "\xA4\x5C" "a", "S\\\xA4\x5C" "A.WAV", kSoundFileWave},
        {"s\\", "\xA4" "a.wav", "S\\\xA4" "a.WAV", kSoundFileWave},
    };
    for (const Case& c : cases) {
        // Without a folder the name is only put in upper case; with one, a name that has no
        // extension also gets .WAV.
        SoundSetFolder(c.folder);
        std::string full;
        // Starts at a value that no case expects, so a kind that was never written shows up.
        int kind = -1;
        ASSERT_TRUE(SoundMakeFileName(c.name, &full, &kind)) << c.name;
        EXPECT_EQ(full, c.full) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    SoundSetFolder("");
    std::string full;
    int kind;
    // Names are refused when they climb out of the folder, start at the root or a drive, are empty
    // or hold a control character.
    for (const char* bad : {"..\\data\\x", "/etc/passwd", "a\\..\\..\\b", "c:\\x.wav", "", "x\ty"})
        EXPECT_FALSE(SoundMakeFileName(bad, &full, &kind)) << bad;
    // 254 characters is the longest folder accepted.
    EXPECT_FALSE(SoundSetFolder(std::string(255, 'f').c_str()));
    EXPECT_TRUE(SoundSetFolder(std::string(254, 'f').c_str()));
    // The folder outlives this test, so it is put back.
    SoundSetFolder(nullptr);
}

class SoundSystemTest : public SoundSystemFixture {};

TEST_F(SoundSystemTest, PositionedAndPlainPlaysAreCachedApart) {
    StartSound(true);
    // Written in lower case with a slash, but found through an upper-case name with a backslash.
    WriteWave("sound/hit.wav", Ramp(4410));
    SoundSetFolder("sound");
    CSoundBuffer* plain = SoundLoadBuffer("hit", false);
    CSoundBuffer* placed = SoundLoadBuffer("HIT", true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(placed, nullptr);
    EXPECT_NE(plain, placed);
    // The exclamation marks keep the plain entry apart from the positioned one of the same file.
    EXPECT_EQ(plain->key, "!SOUND\\HIT.WAV!");
    EXPECT_EQ(placed->key, "SOUND\\HIT.WAV");
    // The same pointer means a cache hit whatever the case of the name.
    EXPECT_EQ(SoundLoadBuffer("Hit", false), plain);
    EXPECT_EQ(SoundLoadBuffer("missing", false), nullptr);
    // Refused although the path would lead back to a file that exists.
    EXPECT_EQ(SoundLoadBuffer("..\\sound\\hit", false), nullptr);
}

TEST_F(SoundSystemTest, NinthPlayOfOneEffectFailsAndModesPickTheRunningOne) {
    StartSound(false);
    // One second long, so all eight plays are still running when the ninth is tried.
    WriteWave("hit.wav", Ramp(44100));
    std::vector<int> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(SoundPlayEffect("hit.wav", 100, 0));
    for (int id : ids) EXPECT_NE(id, 0);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 8u);
    EXPECT_EQ(SoundPlayEffect("hit.wav", 100, 0), 0);
    // Mode 2 returns the source of the lowest instance without playing.
    EXPECT_EQ(SoundPlayEffect("hit.wav", 100, 2), ids[0]);
    // Mode 1 stops it; the instance stays taken until the tick releases it.
    EXPECT_EQ(SoundPlayEffect("hit.wav", 100, 1), 0);
    // The source still exists but is stopped. Its instance is not free yet, which is why the play
    // above returned 0.
    EXPECT_EQ(SoundGetSource(ids[0])->state, 1);
    Tick();
    EXPECT_EQ(SoundGetSource(ids[0]), nullptr);
    // The tick freed one instance, so this play has room; it also stops the lowest one still
    // running, now ids[1].
    int again = SoundPlayEffect("hit.wav", 100, 1);
    EXPECT_NE(again, 0);
    EXPECT_EQ(SoundGetSource(ids[1])->state, 1);  // the running lowest instance was stopped
    // The stopped source is not counted: ids[2] to ids[7] and the new one make seven.
    EXPECT_EQ(SoundGetSourceCount(), 7);
}

TEST_F(SoundSystemTest, EffectVolumeRefusesAtZeroAndClamps) {
    StartSound(false);
    WriteWave("a.wav", Ramp(1000));
    SoundSetEffectVolume(0);
    EXPECT_EQ(SoundPlayEffect("a.wav", 100, 0), 0);
    SoundSetEffectVolume(150);
    EXPECT_EQ(SoundGetEffectVolume(), 100);
    SoundSetEffectVolume(50);
    int id = SoundPlayEffect("a.wav", 80, 0);
    ASSERT_NE(id, 0);
    // 80 percent of 50 is 40, and 60 percent below full costs 60 * 25 = 1500 millibels.
    EXPECT_NEAR(SoundGetSource(id)->Voice()->voice->GetVolume(), MillibelsToAmplitude(-1500), 1e-6);
    SoundSetEffectVolume(100);
    // The new channel volume reaches an effect that is already playing, combined with its own 80:
    // 20 * 25 = 500.
    EXPECT_NEAR(SoundGetSource(id)->Voice()->voice->GetVolume(), MillibelsToAmplitude(-500), 1e-6);
    SoundSetMusicVolume(-3);
    EXPECT_EQ(SoundGetMusicVolume(), 0);
}

TEST_F(SoundSystemTest, OneShotIsReleasedAtTheFirstFourthTickAfterItsLength) {
    StartSound(false);
    WriteWave("blip.wav", Ramp(4410));  // 100 ms: 6 ticks expected
    int id = SoundPlayEffect("blip.wav", 100, 0);
    ASSERT_NE(id, 0);
    EXPECT_EQ(SoundGetSource(id)->expectedTicks, 6);
    // Passes tick 4, which is a multiple of four but not yet beyond the expected 6.
    Tick(7);
    EXPECT_NE(SoundGetSource(id), nullptr);
    Tick(1);  // tick 8: a multiple of 4 beyond 6, and the voice has finished
    EXPECT_EQ(SoundGetSource(id), nullptr);
    // Instances count from 1, so 0 means that none is in use.
    EXPECT_EQ(SoundGetCachedBuffer(0)->FirstUsedInstance(), 0);
}

TEST_F(SoundSystemTest, HundredSpacedOneShotsAllPlayWithoutTheListener) {
    StartSound(false);
    WriteWave("step.wav", Ramp(2205));
    for (int i = 0; i < 100; ++i) {
        ASSERT_NE(SoundPlayEffect("step.wav", 100, 0), 0) << "play " << i;
        // An effect has only eight instances, so without releases between the plays the ninth
        // would already fail.
        Tick(6);
    }
}

TEST_F(SoundSystemTest, PositionedPlayWithoutListenerPlaysUnpositioned) {
    StartSound(false);
    WriteWave("fire.wav", Ramp(2205));
    int id = SoundPlayEffect3D("fire.wav", 100, 500, 0, 0, 0);
    ASSERT_NE(id, 0);
    // The play still works but is treated as an ordinary one.
    EXPECT_FALSE(SoundGetSource(id)->positioned);
    // Returns 0 without a listener and 1 with one.
    EXPECT_EQ(SoundSetMetersPerUnit(0.02125f), 0);
    SoundSetDistances(60, 2000);  // stored and handed on, nothing applied
    EXPECT_FLOAT_EQ(SoundGetSource(id)->minDistance, 60);
    int loop = SoundPlayEffect3DLoop("fire.wav", 100, 1, 2, 3, 0);
    ASSERT_NE(loop, 0);
    EXPECT_TRUE(SoundGetSource(loop)->looping);
    // A loop has no length after which it could be released.
    EXPECT_EQ(SoundGetSource(loop)->expectedTicks, 0);
}

TEST_F(SoundSystemTest, PositionedPlayWithListenerExchangesYAndZ) {
    StartSound(true);
    WriteWave("fire.wav", Ramp(2205));
    EXPECT_EQ(SoundSetMetersPerUnit(0.02125f), 1);
    SoundSetDistances(60, 2000);
    SoundSetFlags(1);
    SoundSetListenerPos(0, 0, 0);
    int id = SoundPlayEffect3D("fire.wav", 100, 0, 120, 7, 0);
    ASSERT_NE(id, 0);
    CSoundSource* src = SoundGetSource(id);
    EXPECT_TRUE(src->positioned);
    // The call passed y = 120 and z = 7; they are stored the other way round.
    EXPECT_FLOAT_EQ(src->y, 7);
    EXPECT_FLOAT_EQ(src->z, 120);
    float m[2];
    src->Voice()->voice->GetOutputMatrix(m);
    // The squares of both sides add up to the square of the distance gain, whatever the direction:
    // 60 / 120.2, about 0.499.
    EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[1] * m[1]), 60.0f / std::sqrt(120.0f * 120.0f + 49.0f), 1e-5);
    // The speed is in world units: 343.5 / 0.02125 is about 16165 units a second.
    EXPECT_NEAR(GetSpeedOfSound(), 343.5f / 0.02125f, 1.0f);
}

TEST_F(SoundSystemTest, IdsCarryGenerationsFromOneToFFFFAndNeverZero) {
    StartSound(false);
    WriteWave("t.wav", Ramp(100));
    std::set<int> generations;
    int last = 0;
    // More plays than a 16-bit generation can number, so the wrap is reached.
    for (int i = 0; i < 65600; ++i) {
        int id = SoundPlayEffect("t.wav", 100, 0);
        ASSERT_NE(id, 0);
        // From generation 0x8000 on the id is negative, and the shift copies its sign bit; the
        // mask takes those bits off.
        int gen = (id >> 16) & 0xFFFF;
        ASSERT_NE(gen, 0);
        // The count starts at 1 for i = 0, so this play has the highest value.
        if (i == 65534) {
            EXPECT_EQ(gen, 65535);
        }
        if (i == 65535) {
            EXPECT_EQ(gen, 1);  // 65535 + 1 wraps to 1 (0 is skipped)
        }
        // Freed at once, so the plays never run out of instances.
        SoundFreeSource(id);
        EXPECT_EQ(SoundGetSource(id), nullptr);
        last = id;
    }
    // An old id must not find a source after its release.
    EXPECT_EQ(SoundGetSource(last), nullptr);
}

TEST_F(SoundSystemTest, FullCacheEvictsTheOldestIdleBuffer) {
    StartSound(false);
    // One file more than the cache can hold.
    for (int i = 0; i <= kSoundCacheSize; ++i) WriteWave("e" + std::to_string(i) + ".wav", Ramp(100, i));
    int busy = SoundPlayEffectLoop("e0.wav", 100, 0);  // oldest, but in use
    ASSERT_NE(busy, 0);
    for (int i = 1; i < kSoundCacheSize; ++i) {
        ASSERT_NE(SoundLoadBuffer(("e" + std::to_string(i) + ".wav").c_str(), false), nullptr);
        SoundUpdate();  // advances the use clock
    }
    // The name stands for the one file beyond the cache, so it must change together with
    // kSoundCacheSize.
    CSoundBuffer* b = SoundLoadBuffer("e64.wav", false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->index, 1);  // e1: the least recently used one without a playing instance
    EXPECT_NE(SoundGetSource(busy), nullptr);
    SoundFlushEffects();
    // A flush also ends effects that are playing and empties their cache slots.
    EXPECT_EQ(SoundGetSource(busy), nullptr);
    EXPECT_EQ(SoundGetCachedBuffer(0), nullptr);
}

TEST_F(SoundSystemTest, NoSoundWhileInTheBackground) {
    StartSound(false);
    WriteWave("a.wav", Ramp(100));
    // Makes the program count as being in the background.
    SoundSetForegroundQuery([] { return false; });
    EXPECT_FALSE(SoundAppIsForeground());
    EXPECT_EQ(SoundPlayEffect("a.wav", 100, 0), 0);
    EXPECT_FALSE(SoundPlayVoice("a.wav", 100, 0));
}

TEST_F(SoundSystemTest, MusicRequestedInTheBackgroundPlaysOnResume) {
    StartSound(false);
    WriteWave("town.wav", Ramp(44100));
    SoundSetForegroundQuery([] { return false; });
    // True means accepted: unlike effects and voice, music asked for in the background is
    // remembered.
    EXPECT_TRUE(SoundPlayMusic("town.wav", 80, true, false, 0));
    EXPECT_TRUE(SoundMusicPending());
    EXPECT_FALSE(SoundGetMusicStream()->IsPlaying());
    // Without a query the program counts as being in front.
    SoundSetForegroundQuery(nullptr);
    SoundResumeMusic();
    EXPECT_FALSE(SoundMusicPending());
    EXPECT_TRUE(SoundGetMusicStream()->IsPlaying());
    // The volume of the remembered request is kept as well.
    EXPECT_EQ(SoundGetMusicStream()->PlayVolume(), 80);
    SoundStopMusic(false);
    EXPECT_FALSE(SoundGetMusicStream()->IsPlaying());
    EXPECT_FALSE(SoundPlayMusic("..\\town.wav", 80, true, false, 0));
}

TEST_F(SoundSystemTest, FadeOutTakesSixtyTicksThenStops) {
    StartSound(false);
    WriteWave("town.wav", Ramp(44100));
    ASSERT_TRUE(SoundPlayMusic("town.wav", 100, true, false, 0));
    CAudioStream* m = SoundGetMusicStream();
    m->StopThread();  // the test refills nothing: two queued chunks last four seconds
    SoundSetMusicVolume(100);
    SoundStopMusic(true);
    for (int t = 1; t < 60; ++t) {
        Tick();
        ASSERT_TRUE(m->IsPlaying()) << t;
        // The volume falls by whole percent steps: after 30 ticks it is 30 * 100 / 60 = 50, or
        // -1250 millibels.
        int want = SoundVolumeToMillibels(100, (60 - t) * 100 / 60);
        ASSERT_NEAR(m->Voice()->GetVolume(), MillibelsToAmplitude(want), 1e-6) << t;
    }
    // The sixtieth tick does not play at volume 0 but stops the stream.
    Tick();
    EXPECT_FALSE(m->IsPlaying());
}

TEST_F(SoundSystemTest, FadingChangeOverStartsTheNewTrackAfterSixtyTicks) {
    StartSound(false);
    WriteWave("old.wav", Ramp(44100));
    WriteWave("new.wav", Ramp(22050));
    ASSERT_TRUE(SoundPlayMusic("old.wav", 100, true, false, 0));
    CAudioStream* m = SoundGetMusicStream();
    m->StopThread();
    ASSERT_TRUE(SoundPlayMusic("new.wav", 70, true, true, 0));
    // Flag value 3 marks a change-over under way; the old track is still the one playing.
    EXPECT_EQ(m->FadeFlags(), 3);
    Tick(59);
    // The size tells which file is open: 44100 samples of two bytes for the old one, 22050 for the
    // new.
    EXPECT_EQ(m->Reader()->GetSize(), 88200u);
    Tick();
    EXPECT_EQ(m->Reader()->GetSize(), 44100u);
    EXPECT_EQ(m->PlayVolume(), 70);
    EXPECT_TRUE(m->IsPlaying());
    // The new track starts at its own volume of 70, with no fade in left to run.
    EXPECT_EQ(m->FadeFlags(), 0);
    // A fading change-over to a name longer than the stored 63 characters is refused.
    std::string longName(64, 'x');
    EXPECT_FALSE(SoundPlayMusic(longName.c_str(), 100, true, true, 0));
}

}  // namespace

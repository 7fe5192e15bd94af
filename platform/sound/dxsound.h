// The sound system the game talks to: effects by name (cached, optionally positioned, up to the
// source count at once), one music stream and one voice stream, the three volumes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/sound/AudioStream.h"
#include "platform/sound/soundvoice.h"
#include "platform/sound/wave_format.h"

constexpr int kSoundCacheSize = 64;
constexpr int kSoundInstances = 8;
constexpr int kSoundFileWave = 0;
constexpr int kSoundFileOgg = 1;

class CSoundBuffer {
public:
    ~CSoundBuffer();
    // Key of a new playable instance (slot | index << 16), 0 when none can be made.
    int CreateInstance(bool loop, bool positioned);
    void DeleteInstance(int key);
    int FirstUsedInstance() const;  // key of the lowest used slot 1..8, 0 when none
    bool HasInstanceInUse() const { return FirstUsedInstance() != 0; }
    CSoundVoice* Instance(int slot) const { return slot >= 0 && slot <= kSoundInstances ? voices[slot].get() : nullptr; }
    uint32_t LengthMs() const;

    int index = 0;
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
    WaveFormat format;
    int lastUse = 0;
    std::string key;
    std::unique_ptr<CSoundVoice> voices[kSoundInstances + 1];  // 0 = reserve, 1..8 playable
};

class CSoundSource {
public:
    // True while the source should keep its slot.
    bool Update();
    CSoundVoice* Voice() const;

    int id = 0;
    int instanceKey = 0;
    int state = 0;  // 0 none, 1 stopped, 2 playing
    int dirty = 0;  // bit 0 position, bit 1 distances
    int volume = 100;
    float x = 0, y = 0, z = 0;
    float minDistance = 1.0f, maxDistance = 1e9f;
    int tickCounter = 0;
    int expectedTicks = 0;
    bool positioned = false;
    bool looping = false;
};

// Start, stop and tick.
bool SoundInit(void* window, bool use3D, int sourceCount);
void SoundShutdown();
void SoundUpdate();
bool SoundAppIsForeground();
// The main window tells the sound system how to ask whether the application is in the
// foreground; without it the application counts as in the foreground.
void SoundSetForegroundQuery(bool (*query)());
void SoundPauseMusic();
void SoundPauseVoice();
void SoundResumeMusic();
void SoundResumeVoice();
void SoundApplyVolumes();
CAudioEngine* SoundGetEngine();

// Effects.
int SoundPlayEffect(const char* name, int volume, int mode);
int SoundPlayEffectLoop(const char* name, int volume, int mode);
int SoundPlayEffect3D(const char* name, int volume, float x, float y, float z, int mode);
int SoundPlayEffect3DLoop(const char* name, int volume, float x, float y, float z, int mode);
void SoundStopSource(int id);
void SoundStopAllEffects();
void SoundSetSourcePos(int id, float x, float y, float z);
CSoundSource* SoundGetSource(int id);
CSoundSource* SoundFindSourceByKey(int instanceKey);
void SoundFreeSource(int id);
void SoundFreeSourcesOfBuffer(int bufferIndex);
void SoundFlushEffects();
CSoundBuffer* SoundLoadBuffer(const char* name, bool positioned);
int SoundGetSourceCount();

// Music and voice.
bool SoundPlayMusic(const char* name, int volume, bool loop, bool fade, int fileKind);
void SoundStopMusic(bool fade);
void SoundFadeOutMusic();
void SoundFadeInMusic();
bool SoundPlayVoice(const char* name, int volume, int fileKind);
void SoundStopVoice();

// Settings.
void SoundSetEffectVolume(int v);
void SoundSetMusicVolume(int v);
void SoundSetVoiceVolume(int v);
int SoundGetEffectVolume();
int SoundGetMusicVolume();
int SoundGetVoiceVolume();
bool SoundSetFolder(const char* path);
void SoundSetFlags(int flags);
void SoundSetDistances(float minDistance, float maxDistance);
void SoundSetListenerPos(float x, float y, float z);
void SoundSetListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz);
int SoundSetMetersPerUnit(float scale);

// The full file name of a sound name and its kind (kSoundFileWave or kSoundFileOgg); false
// when the name is not a safe relative path or the result does not fit.
bool SoundMakeFileName(const char* name, std::string* fullName, int* kind);

// Inspection (tests and the debug console).
// The last effect plays asked for (up to 64, oldest first), whether or not a sound could be played.
struct SoundEffectPlay {
    std::string name;
    int volume = 0;
    bool positioned = false;
    float x = 0, y = 0, z = 0;
};
const std::deque<SoundEffectPlay>& SoundRecentEffectPlays();
void SoundClearEffectPlays();
CAudioStream* SoundGetMusicStream();
CAudioStream* SoundGetVoiceStream();
CSoundBuffer* SoundGetCachedBuffer(int index);
bool SoundHasListener();
bool SoundMusicPending();
int SoundCacheClock();

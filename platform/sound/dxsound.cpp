// Effects are decoded whole into cached buffers; each play takes a source slot and one of eight
// voice instances of its buffer. Everything here runs on the window thread.
#include "platform/sound/dxsound.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "engine/core/path.h"
#include "platform/sound/oggfile.h"
#include "platform/sound/sound_error.h"

namespace {
struct PendingMusic {
    bool pending = false;
    std::string name;
    int volume = 100;
    bool loop = false;
    bool fade = false;
    int kind = 0;
};

struct SoundState {
    std::vector<std::unique_ptr<CSoundSource>> sources;  // count + 1 entries, 0 unused
    int count = 0;
    uint16_t cursor = 1;
    uint16_t generation = 1;
    int playing = 0;
    std::unique_ptr<CSoundBuffer> cache[kSoundCacheSize];
    std::map<std::string, int> keys;
    int clock = 0;
    int effectVolume = 100;
    int musicVolume = 100;
    int voiceVolume = 100;
    float minDistance = 1.0f;
    float maxDistance = 1e9f;
    int flags = 0;
    std::string folder;
    std::unique_ptr<CSoundListener> listener;
    std::unique_ptr<CAudioStream> music;
    std::unique_ptr<CAudioStream> voice;
    PendingMusic pendingMusic;
    bool (*foreground)() = nullptr;
};
SoundState s;

constexpr size_t kMaxFolder = 254;
constexpr size_t kMaxFileName = 259;

void ExchangeYZ(float& y, float& z) {
    if (s.flags & 1) std::swap(y, z);
}

CSoundSource* AllocateSource() {
    if (s.count <= 0) return nullptr;
    int found = 0;
    for (int i = s.cursor; i <= s.count && !found; ++i)
        if (!s.sources[i]) found = i;
    for (int i = 1; i < s.cursor && !found; ++i)
        if (!s.sources[i]) found = i;
    if (!found) return nullptr;
    auto src = std::make_unique<CSoundSource>();
    src->id = found | (static_cast<int>(s.generation) << 16);
    s.cursor = static_cast<uint16_t>(s.cursor + 1 > s.count ? 1 : s.cursor + 1);
    s.generation = static_cast<uint16_t>(s.generation + 1);
    if (s.generation <= 1) s.generation = 1;
    CSoundSource* raw = src.get();
    s.sources[found] = std::move(src);
    return raw;
}

void ApplySourceVolume(CSoundSource* src) {
    SoundVoiceSetVolume(src->Voice(), SoundVolumeToMillibels(s.effectVolume, src->volume));
}

void ApplyPositioned(CSoundSource* src, bool recalc) {
    CSoundVoice* v = src->Voice();
    if (!v) return;
    if (src->dirty & 1) v->SetPosition(src->x, src->y, src->z);
    if (src->dirty & 2) v->SetDistances(src->minDistance, src->maxDistance);
    src->dirty = 0;
    if (recalc) Update3DVoice(v);
}

bool IsAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

std::deque<SoundEffectPlay>& EffectPlays() {
    static std::deque<SoundEffectPlay> plays;
    return plays;
}

int PlayCommon(const char* name, int volume, bool loop, bool positioned, float x, float y, float z, int mode) {
    auto& plays = EffectPlays();
    plays.push_back({name ? name : "", volume, positioned, x, y, z});
    if (plays.size() > 64) plays.pop_front();
    if (!GetXAudio2() || !SoundAppIsForeground() || s.effectVolume == 0) return 0;
    // Without the listener a positioned play is played unpositioned.
    if (!s.listener) positioned = false;
    CSoundBuffer* buf = SoundLoadBuffer(name, positioned);
    if (!buf) return 0;
    int first = buf->FirstUsedInstance();
    if (first) {
        CSoundSource* playing = SoundFindSourceByKey(first);
        if (playing) {
            if (mode == 1) SoundStopSource(playing->id);
            else if (mode == 2) return playing->id;
        }
    }
    int key = buf->CreateInstance(loop, positioned);
    if (!key) return 0;
    CSoundSource* src = AllocateSource();
    if (!src) {
        buf->DeleteInstance(key);
        return 0;
    }
    src->instanceKey = key;
    src->volume = std::clamp(volume, 0, 100);
    src->positioned = positioned;
    src->looping = loop;
    ApplySourceVolume(src);
    if (positioned) {
        ExchangeYZ(y, z);
        src->x = x;
        src->y = y;
        src->z = z;
        src->minDistance = s.minDistance;
        src->maxDistance = s.maxDistance;
        src->dirty = 3;
        ApplyPositioned(src, true);
    }
    CSoundVoice* v = src->Voice();
    if (v) v->Play(loop);
    src->state = 2;
    src->tickCounter = 0;
    if (loop) {
        src->expectedTicks = 0;
    } else {
        src->expectedTicks = static_cast<int>(static_cast<uint64_t>(buf->LengthMs()) * 60 / 1000);
    }
    return src->id;
}
}  // namespace

// ---- buffers and sources ----

CSoundBuffer::~CSoundBuffer() {
    for (auto& v : voices) v.reset();
}

uint32_t CSoundBuffer::LengthMs() const {
    if (format.avgBytesPerSec == 0) return 1;
    uint64_t ms = (static_cast<uint64_t>(size) * 1000 + format.avgBytesPerSec - 1) / format.avgBytesPerSec;
    return static_cast<uint32_t>(std::clamp<uint64_t>(ms, 1, 0x7FFFFFFF));
}

int CSoundBuffer::CreateInstance(bool loop, bool positioned) {
    if (!data || size == 0) return 0;
    if (!voices[0]) {
        uint32_t tail = 0;
        if (!loop && LengthMs() <= 1000) tail = static_cast<uint32_t>(static_cast<uint64_t>(format.avgBytesPerSec) * 500 / 1000);
        if (format.blockAlign) tail -= tail % format.blockAlign;
        auto reserve = std::make_unique<CSoundVoice>();
        if (!reserve->Create(&format, data.get(), size, tail, positioned)) return 0;
        voices[0] = std::move(reserve);
    }
    for (int slot = 1; slot <= kSoundInstances; ++slot) {
        if (voices[slot]) continue;
        auto v = std::make_unique<CSoundVoice>();
        if (!v->Create(&format, data.get(), size, 0, positioned)) return 0;
        voices[slot] = std::move(v);
        return slot | (index << 16);
    }
    return 0;
}

void CSoundBuffer::DeleteInstance(int key) {
    int slot = key & 0xFFFF;
    if (slot >= 1 && slot <= kSoundInstances) voices[slot].reset();
}

int CSoundBuffer::FirstUsedInstance() const {
    for (int slot = 1; slot <= kSoundInstances; ++slot)
        if (voices[slot]) return slot | (index << 16);
    return 0;
}

CSoundVoice* CSoundSource::Voice() const {
    int index = (instanceKey >> 16) & 0xFFFF;
    if (index < 0 || index >= kSoundCacheSize || !s.cache[index]) return nullptr;
    return s.cache[index]->Instance(instanceKey & 0xFFFF);
}

bool CSoundSource::Update() {
    if (positioned) {
        if (looping) dirty |= 1;
        if (dirty) ApplyPositioned(this, false);
    }
    if (expectedTicks == 0) return state == 2;
    ++tickCounter;
    if (tickCounter % 4 != 0 || tickCounter <= expectedTicks) return state == 2;
    state = 0;
    CSoundVoice* v = Voice();
    return v && v->IsPlaying();
}

// ---- start, stop, tick ----

bool SoundInit(void* window, bool use3D, int sourceCount) {
    for (auto& b : s.cache) b.reset();
    s.keys.clear();
    s.count = std::clamp(sourceCount, 0, 0xFFFF);
    s.sources.clear();
    s.sources.resize(static_cast<size_t>(s.count) + 1);
    s.cursor = 1;
    s.generation = 1;
    s.pendingMusic = PendingMusic();
    if (!GetXAudio2()) {
        if (!SoundEngineStart(window, use3D)) {
            SoundShutdown();
            return false;
        }
        if (use3D) s.listener = std::make_unique<CSoundListener>();
        s.folder.clear();
        s.music = std::make_unique<CAudioStream>();
        s.voice = std::make_unique<CAudioStream>();
    }
    if (!SoundAppIsForeground() && GetXAudio2()) GetXAudio2()->StopEngine();
    return true;
}

void SoundShutdown() {
    s.voice.reset();
    s.music.reset();
    s.pendingMusic = PendingMusic();
    s.sources.clear();
    s.count = 0;
    for (auto& b : s.cache) b.reset();
    s.keys.clear();
    s.listener.reset();
    SoundEngineShutdown();
}

void SoundUpdate() {
    ++s.clock;
    s.playing = 0;
    // Finished sources are released whether or not the listener exists; otherwise every slot
    // would stay taken for good in a game started without it.
    for (int i = 1; i <= s.count; ++i) {
        CSoundSource* src = s.sources[i].get();
        if (!src) continue;
        if (src->Update()) ++s.playing;
        else SoundFreeSource(src->id);
    }
    if (s.listener) s.listener->Tick();
    if (s.music) s.music->FadeStep();
    if (s.voice) s.voice->FadeStep();
}

void SoundSetForegroundQuery(bool (*query)()) { s.foreground = query; }

bool SoundAppIsForeground() { return s.foreground ? s.foreground() : true; }

void SoundPauseMusic() {
    if (s.music && s.music->IsPlaying()) s.music->Pause();
}

void SoundPauseVoice() {
    if (s.voice && s.voice->IsPlaying()) s.voice->Pause();
}

void SoundResumeMusic() {
    if (s.pendingMusic.pending) {
        PendingMusic p = s.pendingMusic;
        s.pendingMusic = PendingMusic();
        SoundPlayMusic(p.name.c_str(), p.volume, p.loop, p.fade, p.kind);
    } else if (s.music && s.music->IsPaused()) {
        s.music->Resume();
        s.music->SetPaused(false);
    }
}

void SoundResumeVoice() {
    if (s.voice && s.voice->IsPaused()) {
        s.voice->Resume();
        s.voice->SetPaused(false);
    }
}

void SoundApplyVolumes() {
    SoundSetEffectVolume(s.effectVolume);
    SoundSetMusicVolume(s.musicVolume);
    SoundSetVoiceVolume(s.voiceVolume);
}

CAudioEngine* SoundGetEngine() { return GetXAudio2(); }

// ---- effects ----

int SoundPlayEffect(const char* name, int volume, int mode) { return PlayCommon(name, volume, false, false, 0, 0, 0, mode); }
int SoundPlayEffectLoop(const char* name, int volume, int mode) { return PlayCommon(name, volume, true, false, 0, 0, 0, mode); }
int SoundPlayEffect3D(const char* name, int volume, float x, float y, float z, int mode) {
    return PlayCommon(name, volume, false, true, x, y, z, mode);
}
int SoundPlayEffect3DLoop(const char* name, int volume, float x, float y, float z, int mode) {
    return PlayCommon(name, volume, true, true, x, y, z, mode);
}

const std::deque<SoundEffectPlay>& SoundRecentEffectPlays() { return EffectPlays(); }
void SoundClearEffectPlays() { EffectPlays().clear(); }

CSoundSource* SoundGetSource(int id) {
    int slot = id & 0xFFFF;
    if (slot < 1 || slot > s.count) return nullptr;
    CSoundSource* src = s.sources[slot].get();
    return src && src->id == id ? src : nullptr;
}

void SoundStopSource(int id) {
    CSoundSource* src = SoundGetSource(id);
    if (!src) return;
    if (CSoundVoice* v = src->Voice()) v->Stop();
    src->state = 1;
}

void SoundStopAllEffects() {
    for (int i = 1; i <= s.count; ++i)
        if (s.sources[i]) SoundStopSource(s.sources[i]->id);
}

void SoundSetSourcePos(int id, float x, float y, float z) {
    CSoundSource* src = SoundGetSource(id);
    if (!src) return;
    src->x = x;
    src->y = y;
    src->z = z;
    src->dirty |= 1;
}

CSoundSource* SoundFindSourceByKey(int key) {
    for (int i = 1; i <= s.count; ++i)
        if (s.sources[i] && s.sources[i]->instanceKey == key) return s.sources[i].get();
    return nullptr;
}

void SoundFreeSource(int id) {
    CSoundSource* src = SoundGetSource(id);
    if (!src) return;
    int key = src->instanceKey;
    int index = (key >> 16) & 0xFFFF;
    s.sources[id & 0xFFFF].reset();
    if (index < kSoundCacheSize && s.cache[index]) s.cache[index]->DeleteInstance(key);
}

void SoundFreeSourcesOfBuffer(int bufferIndex) {
    for (int i = 1; i <= s.count; ++i) {
        CSoundSource* src = s.sources[i].get();
        if (src && ((src->instanceKey >> 16) & 0xFFFF) == bufferIndex) SoundFreeSource(src->id);
    }
}

void SoundFlushEffects() {
    SoundStopAllEffects();
    // The sources go with their buffers, so that none is left naming a reused cache entry.
    for (int i = 0; i < kSoundCacheSize; ++i) {
        if (!s.cache[i]) continue;
        SoundFreeSourcesOfBuffer(i);
        s.cache[i].reset();
    }
    s.keys.clear();
}

bool SoundMakeFileName(const char* name, std::string* fullName, int* kind) {
    if (!name || !IsSafePathName(name, PathNameKind::RelativePath)) return false;
    std::string_view n(name);
    // Folder: up to the last separator (not the second byte of a double-byte character).
    size_t split = 0;
    for (size_t i = 0; i < n.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(n[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < n.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/') split = i + 1;
    }
    std::string_view folder = n.substr(0, split);
    std::string_view file = n.substr(split);
    size_t dot = file.rfind('.');
    std::string_view base = dot == std::string_view::npos ? file : file.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
    std::string out;
    int k = kSoundFileWave;
    if (ext.empty()) {
        if (!s.folder.empty()) out = s.folder + std::string(folder) + std::string(base) + ".wav";
        else out = name;
    } else {
        if (!s.folder.empty()) out = s.folder + std::string(folder) + std::string(base) + std::string(ext);
        else out = name;
        std::string_view e = ext.substr(1);
        if (e.size() == 3 && (e[0] | 0x20) == 'o' && (e[1] | 0x20) == 'g' && (e[2] | 0x20) == 'g') k = kSoundFileOgg;
    }
    if (out.size() > kMaxFileName) return false;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (IsAsciiLower(c)) out[i] = static_cast<char>(c - 32);
    }
    *fullName = std::move(out);
    *kind = k;
    return true;
}

CSoundBuffer* SoundLoadBuffer(const char* name, bool positioned) {
    std::string full;
    int kind = 0;
    if (!SoundMakeFileName(name, &full, &kind)) {
        SOUND_ERROR(kSoundErrInvalidArg);
        return nullptr;
    }
    std::string key = positioned ? full : "!" + full + "!";
    auto hit = s.keys.find(key);
    if (hit != s.keys.end() && s.cache[hit->second]) {
        s.cache[hit->second]->lastUse = s.clock;
        return s.cache[hit->second].get();
    }
    std::unique_ptr<CSoundFile> reader;
    if (kind == kSoundFileOgg) reader = std::make_unique<COggFile>();
    else reader = std::make_unique<CWaveFile>();
    if (!reader->Open(full.c_str())) return nullptr;
    uint32_t size = reader->GetSize();
    if (size == 0) {
        SOUND_ERROR(kSoundErrFail);
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size]);
    if (!data) {
        SOUND_ERROR(kSoundErrOutOfMemory);
        return nullptr;
    }
    uint32_t got = 0;
    // An ADPCM file decodes to a little less than its announced size (block headers), so what
    // was really decoded is kept; nothing at all is a failure.
    if (!reader->Read(data.get(), size, &got) || got == 0) {
        SOUND_ERROR(kSoundErrFail);
        return nullptr;
    }
    const WaveFormat fmt = *reader->GetFormat();
    reader->Close();

    int slot = -1;
    for (int i = 0; i < kSoundCacheSize && slot < 0; ++i)
        if (!s.cache[i]) slot = i;
    if (slot < 0) {
        int best = -1;
        for (int i = 0; i < kSoundCacheSize; ++i)
            if (!s.cache[i]->HasInstanceInUse() && (best < 0 || s.cache[i]->lastUse < s.cache[best]->lastUse)) best = i;
        if (best < 0) {
            best = 0;
            for (int i = 1; i < kSoundCacheSize; ++i)
                if (s.cache[i]->lastUse < s.cache[best]->lastUse) best = i;
        }
        SoundFreeSourcesOfBuffer(best);
        s.keys.erase(s.cache[best]->key);
        s.cache[best].reset();
        slot = best;
    }
    auto buf = std::make_unique<CSoundBuffer>();
    buf->index = slot;
    buf->lastUse = s.clock;
    buf->key = key;
    buf->data = std::move(data);
    buf->size = got - got % std::max<uint32_t>(fmt.blockAlign, 1);
    buf->format = fmt;
    if (buf->size == 0) {
        SOUND_ERROR(kSoundErrFail);
        return nullptr;
    }
    s.keys[key] = slot;
    s.cache[slot] = std::move(buf);
    return s.cache[slot].get();
}

int SoundGetSourceCount() { return s.playing; }

// ---- music and voice ----

bool SoundPlayMusic(const char* name, int volume, bool loop, bool fade, int fileKind) {
    if (!name || !IsSafePathName(name, PathNameKind::RelativePath) || std::strlen(name) > 255) {
        SOUND_ERROR(kSoundErrInvalidArg);
        return false;
    }
    if (!SoundAppIsForeground()) {
        s.pendingMusic.pending = true;
        s.pendingMusic.name = name;
        s.pendingMusic.volume = volume;
        s.pendingMusic.loop = loop;
        s.pendingMusic.fade = fade;
        s.pendingMusic.kind = fileKind;
        return true;
    }
    if (!s.music) return false;
    return s.music->Play(name, volume, loop, fade, fileKind);
}

void SoundStopMusic(bool fade) {
    s.pendingMusic = PendingMusic();
    if (s.music) s.music->Stop(fade);
}

void SoundFadeOutMusic() {
    if (s.music) s.music->FadeOut();
}

void SoundFadeInMusic() {
    if (s.music) s.music->FadeIn();
}

bool SoundPlayVoice(const char* name, int volume, int fileKind) {
    if (!name || !IsSafePathName(name, PathNameKind::RelativePath)) {
        SOUND_ERROR(kSoundErrInvalidArg);
        return false;
    }
    if (!SoundAppIsForeground() || !s.voice) return false;
    return s.voice->Play(name, volume, false, false, fileKind);
}

void SoundStopVoice() {
    if (s.voice) s.voice->StopNow();
}

// ---- settings ----

void SoundSetEffectVolume(int v) {
    s.effectVolume = std::clamp(v, 0, 100);
    for (int i = 1; i <= s.count; ++i)
        if (s.sources[i]) ApplySourceVolume(s.sources[i].get());
}

void SoundSetMusicVolume(int v) {
    s.musicVolume = std::clamp(v, 0, 100);
    if (s.music) s.music->SetChannelVolume(s.musicVolume);
}

void SoundSetVoiceVolume(int v) {
    s.voiceVolume = std::clamp(v, 0, 100);
    if (s.voice) s.voice->SetChannelVolume(s.voiceVolume);
}

int SoundGetEffectVolume() { return s.effectVolume; }
int SoundGetMusicVolume() { return s.musicVolume; }
int SoundGetVoiceVolume() { return s.voiceVolume; }

bool SoundSetFolder(const char* path) {
    if (!path || !*path) {
        s.folder.clear();
        return true;
    }
    std::string f(path);
    if (f.back() != '\\') f += '\\';
    if (f.size() > kMaxFolder + 1) {
        SOUND_ERROR(kSoundErrInvalidArg);
        return false;
    }
    s.folder = std::move(f);
    return true;
}

void SoundSetFlags(int flags) { s.flags = flags; }

void SoundSetDistances(float minDistance, float maxDistance) {
    s.minDistance = minDistance;
    s.maxDistance = maxDistance;
    for (int i = 1; i <= s.count; ++i) {
        CSoundSource* src = s.sources[i].get();
        if (!src) continue;
        src->minDistance = minDistance;
        src->maxDistance = maxDistance;
        src->dirty |= 2;
        if (s.listener && src->positioned) ApplyPositioned(src, true);
    }
}

void SoundSetListenerPos(float x, float y, float z) {
    if (!s.listener) return;
    ExchangeYZ(y, z);
    s.listener->SetPosition(x, y, z);
}

void SoundSetListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz) {
    if (!s.listener) return;
    SetListenerOrientation3D(fx, fy, fz, tx, ty, tz);
}

int SoundSetMetersPerUnit(float scale) {
    if (!s.listener) return 0;
    if (scale > 0.0f) SetSpeedOfSoundScale(scale);
    return 1;
}

CAudioStream* SoundGetMusicStream() { return s.music.get(); }
CAudioStream* SoundGetVoiceStream() { return s.voice.get(); }
CSoundBuffer* SoundGetCachedBuffer(int index) {
    return index >= 0 && index < kSoundCacheSize ? s.cache[index].get() : nullptr;
}
bool SoundHasListener() { return s.listener != nullptr; }
bool SoundMusicPending() { return s.pendingMusic.pending; }
int SoundCacheClock() { return s.clock; }

// The pak file layer and the "PAKS" archive format: routing of the one handle space, mounting,
// lookup in mount order, and in-place entry rewriting through per-user temporary files.
#include "engine/pak/pak.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/core/lock_file.h"

namespace {

constexpr size_t kHeaderSize = 24;
constexpr size_t kDirEntrySize = 64;
constexpr size_t kNameOffset = 24;
constexpr size_t kNameWidth = 40;

struct PaksArchive {
    bool mounted = false;
    int fd = -1;
    std::vector<uint8_t> dir;  // count x 64 bytes
    uint32_t count = 0;
    uint32_t flags = 0;  // bit 0: directory changed
};

struct PaksOpenFile {
    uint32_t handle = 0;  // slot | generation << 16; generation 0 = free
    int mode = 0;
    uint32_t pos = 0, dataOffset = 0, size = 0;
    int archive = -1;
    uint32_t entry = 0;
    int tempFd = -1;
    uint32_t tempNumber = 0;
};

struct PaksState {
    std::array<PaksArchive, kPaksMaxArchives> archives;
    std::vector<int> order;  // mounted records in mount order
    std::array<PaksOpenFile, kPaksMaxOpen> open;
    uint32_t generation = 1;
    uint32_t tempCounter = 1;
    std::string tempFolder;
    // search
    int searchKind = 0;  // 0 none, 1 PAKS, 2 zip
    std::string searchPrefix;
    size_t searchArchive = 0;
    uint32_t searchEntry = 0;
    int foundArchive = 0;
    uint32_t foundOffset = 0, foundSize = 0;
};

PaksState& P() {
    static PaksState state;
    return state;
}

char FoldName(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    if (c == '/') return '\\';
    return c;
}

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldName(a[i]) != FoldName(b[i])) return false;
    return true;
}

std::string_view EntryName(const PaksArchive& a, uint32_t i) {
    ByteReader r(a.dir.data(), a.dir.size());
    return r.fixedText(i * kDirEntrySize + kNameOffset, kNameWidth);
}
uint32_t EntrySize(const PaksArchive& a, uint32_t i) {
    return ByteReader(a.dir.data(), a.dir.size()).u32(i * kDirEntrySize);
}
uint32_t EntryOffset(const PaksArchive& a, uint32_t i) {
    return ByteReader(a.dir.data(), a.dir.size()).u32(i * kDirEntrySize + 4);
}
void SetEntry(PaksArchive& a, uint32_t i, uint32_t size, uint32_t offset) {
    ByteWriter w(a.dir.data() + i * kDirEntrySize, kDirEntrySize, false);
    w.put32(0, size);
    w.put32(4, offset);
}

int ArchiveIndex(int handle) {
    if ((static_cast<uint32_t>(handle) & 0xFFFF0000u) != static_cast<uint32_t>(kPaksArchiveTag)) return -1;
    int i = (handle & 0xFFFF) - 1;
    if (i < 0 || i >= kPaksMaxArchives || !P().archives[i].mounted) return -1;
    return i;
}

PaksOpenFile* PaksFromHandle(int handle) {
    uint32_t h = static_cast<uint32_t>(handle);
    if (h <= 0xFFFF || (h & 0xFFFF) >= kPaksMaxOpen) return nullptr;
    PaksOpenFile& f = P().open[h & 0xFFFF];
    return f.handle == h && (f.handle >> 16) != 0 ? &f : nullptr;
}

// Lookup in mount order; true with archive and entry index.
bool FindPaks(std::string_view name, int& archive, uint32_t& entry) {
    for (int idx : P().order) {
        const PaksArchive& a = P().archives[idx];
        for (uint32_t i = 0; i < a.count; ++i)
            if (NamesEqual(EntryName(a, i), name)) {
                archive = idx;
                entry = i;
                return true;
            }
    }
    return false;
}

std::string TempName(uint32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "PAK%05lu.TMP", static_cast<unsigned long>(number));
    return P().tempFolder + name;
}

int CreateTemp(uint32_t& number) {
    PaksState& ps = P();
    if (ps.tempFolder.empty()) ps.tempFolder = GetPrivateRuntimeFolder();
    if (ps.tempFolder.empty()) return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        number = ps.tempCounter++;
        std::string path = TempName(number);
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

uint32_t PaksRead(PaksOpenFile& f, void* buffer, uint32_t n) {
    n = std::min(n, f.size - std::min(f.pos, f.size));
    if (n == 0) return 0;
    const PaksArchive& a = P().archives[f.archive];
    int fd = f.tempFd >= 0 ? f.tempFd : a.fd;
    uint32_t at = f.tempFd >= 0 ? f.pos : f.dataOffset + f.pos;
    if (FileSeek(fd, at, 0) != at) return 0;
    uint32_t got = FileRead(fd, buffer, n);
    f.pos += got;
    return got;
}

int PaksWrite(PaksOpenFile& f, const void* buffer, uint32_t n) {
    if (f.mode != 1 && f.mode != 2) return -1;
    if (f.tempFd < 0) {
        uint32_t number = 0;
        int fd = CreateTemp(number);
        if (fd < 0) return -1;
        // The entry's current bytes first, so that partial rewrites keep the rest.
        std::vector<uint8_t> copy(f.size);
        const PaksArchive& a = P().archives[f.archive];
        if (f.size && (FileSeek(a.fd, f.dataOffset, 0) != f.dataOffset || FileRead(a.fd, copy.data(), f.size) != f.size ||
                       FileWrite(fd, copy.data(), f.size) != f.size)) {
            close(fd);
            unlink(TempName(number).c_str());
            return -1;
        }
        f.tempFd = fd;
        f.tempNumber = number;
    }
    if (FileSeek(f.tempFd, f.pos, 0) != f.pos) return -1;
    uint32_t wrote = FileWrite(f.tempFd, buffer, n);
    f.pos += wrote;
    if (f.pos > f.size) f.size = f.pos;
    P().archives[f.archive].flags |= 1;
    return static_cast<int>(wrote);
}

// Closes a "PAKS" entry, writing a rewritten entry back. 1, or -1 when memory is short.
// Writes a rewritten entry back into its archive. A write-back that fails (memory short, or the
// archive refuses the seek or the write) changes no directory entry, keeps the temporary file with
// the new bytes and reports -1; the entry stays open so that a later close can try again, unless
// its archive is being unmounted (the record is then freed and the temporary file stays).
int PaksClose(PaksOpenFile& f, bool unmounting = false) {
    if (f.tempFd >= 0) {
        PaksArchive& a = P().archives[f.archive];
        std::vector<uint8_t> bytes;
        bool written = false;
        try {
            bytes.resize(f.size);
            written = !f.size || (FileSeek(f.tempFd, 0, 0) == 0 && FileRead(f.tempFd, bytes.data(), f.size) == f.size);
        } catch (const std::bad_alloc&) {
        }
        uint32_t offset = 0;
        if (written) {
            uint32_t oldSize = EntrySize(a, f.entry);
            if (f.size > oldSize) {
                int64_t end = FileSeek(a.fd, 0, 2);
                written = end >= 0 && end <= 0xFFFFFFFF && FileWrite(a.fd, bytes.data(), f.size) == f.size;
                offset = static_cast<uint32_t>(end);
            } else {
                offset = EntryOffset(a, f.entry);
                written = FileSeek(a.fd, offset, 0) == offset && FileWrite(a.fd, bytes.data(), f.size) == f.size;
            }
        }
        if (!written) {
            if (!unmounting) return -1;
            close(f.tempFd);
            f = PaksOpenFile();
            return -1;
        }
        SetEntry(a, f.entry, f.size, offset);
        a.flags |= 1;
        close(f.tempFd);
        unlink(TempName(f.tempNumber).c_str());
    }
    f = PaksOpenFile();
    return 1;
}

int MountPaks(const char* fileName, int mode) {
    PaksState& ps = P();
    int probe = FileOpen(fileName, 0);
    if (probe == -1) return -1;
    uint8_t head[kHeaderSize] = {};
    uint32_t got = FileRead(probe, head, kHeaderSize);
    FileClose(probe);
    if (got < 4 || std::memcmp(head, "PAKS", 4) != 0) return -1;  // not this format
    int idx = -1;
    for (int i = 0; i < kPaksMaxArchives; ++i)
        if (!ps.archives[i].mounted) {
            idx = i;
            break;
        }
    if (idx < 0) return 0;  // all eight records in use
    int fd = FileOpen(fileName, mode);
    if (fd == -1) return 0;
    PaksArchive a;
    a.fd = fd;
    uint32_t fileSize = FileGetSize(fd);
    bool ok = FileRead(fd, head, kHeaderSize) == kHeaderSize;
    ByteReader h(head, kHeaderSize);
    a.count = h.u32(4);
    uint32_t dirOffset = h.u32(8);
    ok = ok && static_cast<uint64_t>(a.count) * kDirEntrySize + dirOffset <= fileSize;
    if (ok) {
        a.dir.resize(static_cast<size_t>(a.count) * kDirEntrySize);
        ok = a.dir.empty() || (FileSeek(fd, dirOffset, 0) == dirOffset &&
                               FileRead(fd, a.dir.data(), static_cast<uint32_t>(a.dir.size())) == a.dir.size());
    }
    // Directory records that point outside the file are refused.
    for (uint32_t i = 0; ok && i < a.count; ++i)
        if (static_cast<uint64_t>(EntryOffset(a, i)) + EntrySize(a, i) > fileSize) ok = false;
    if (!ok) {
        FileClose(fd);
        return 0;
    }
    a.mounted = true;
    ps.archives[idx] = std::move(a);
    ps.order.push_back(idx);
    return kPaksArchiveTag | (idx + 1);
}

void UnmountPaks(int idx) {
    PaksState& ps = P();
    PaksArchive& a = ps.archives[idx];
    for (PaksOpenFile& f : ps.open)
        if ((f.handle >> 16) && f.archive == idx) PaksClose(f, true);
    if (a.flags & 1) {
        uint8_t head[kHeaderSize];
        if (FileSeek(a.fd, 0, 0) == 0 && FileRead(a.fd, head, kHeaderSize) == kHeaderSize) {
            uint32_t dirOffset = ByteReader(head, kHeaderSize).u32(8);
            if (FileSeek(a.fd, dirOffset, 0) == dirOffset && !a.dir.empty())
                FileWrite(a.fd, a.dir.data(), static_cast<uint32_t>(a.dir.size()));
        }
    }
    FileClose(a.fd);
    a = PaksArchive();
    ps.order.erase(std::remove(ps.order.begin(), ps.order.end(), idx), ps.order.end());
}

bool NextPaksMatch(char* nameOut) {
    PaksState& ps = P();
    while (ps.searchArchive < ps.order.size()) {
        const PaksArchive& a = ps.archives[ps.order[ps.searchArchive]];
        while (ps.searchEntry < a.count) {
            uint32_t i = ps.searchEntry++;
            std::string_view name = EntryName(a, i);
            if (name.size() < ps.searchPrefix.size() ||
                !NamesEqual(name.substr(0, ps.searchPrefix.size()), ps.searchPrefix))
                continue;
            if (nameOut) {
                std::memcpy(nameOut, name.data(), name.size());
                nameOut[name.size()] = '\0';
            }
            ps.foundArchive = kPaksArchiveTag | (ps.order[ps.searchArchive] + 1);
            ps.foundOffset = EntryOffset(a, i);
            ps.foundSize = EntrySize(a, i);
            return true;
        }
        ++ps.searchArchive;
        ps.searchEntry = 0;
    }
    return false;
}

}  // namespace

void PakInit() {
    PaksState& ps = P();
    for (PaksOpenFile& f : ps.open) f = PaksOpenFile();
    for (int i = 0; i < kPaksMaxOpen; ++i) ps.open[i].handle = static_cast<uint32_t>(i);
    ps.generation = 1;
    ps.tempCounter = 1;
    ps.tempFolder = GetPrivateRuntimeFolder();
}

int PakMount(const char* fileName, int mode) {
    if (!fileName) return 0;
    if (mode == -1) mode = 0;
    int r = MountPaks(fileName, mode);
    if (r != -1) return r;
    return PakArchiveMount(fileName, static_cast<uint32_t>(mode));
}

int PakUnmount(int archive) {
    int idx = ArchiveIndex(archive);
    if (idx >= 0) {
        UnmountPaks(idx);
        return 1;
    }
    return PakArchiveUnmount(archive);
}

void PakUnmountAllPaks() {
    while (!P().order.empty()) UnmountPaks(P().order.back());
}

void PakShutdown() {
    PakUnmountAllPaks();
    PakArchiveUnmountAll();
}

bool PakIsPaksArchive(int archive) { return ArchiveIndex(archive) >= 0; }

int PakOpen(const char* name, int mode) {
    if (!name || !*name) return -1;
    const char* base = GetBaseFolder();
    std::string path = (base[0] && name[1] != ':') ? std::string(base) + name : std::string(name);
    int fd = FileOpen(path.c_str(), mode);
    if (fd != -1) return fd;
    int archive = -1;
    uint32_t entry = 0;
    PaksState& ps = P();
    if (FindPaks(name, archive, entry)) {
        for (int i = 0; i < kPaksMaxOpen; ++i) {
            PaksOpenFile& f = ps.open[i];
            if (f.handle >> 16) continue;
            f = PaksOpenFile();
            f.handle = static_cast<uint32_t>(i) | (ps.generation << 16);
            ps.generation = ps.generation >= 0xFFFF ? 1 : ps.generation + 1;
            f.mode = mode & 15;
            f.archive = archive;
            f.entry = entry;
            f.dataOffset = EntryOffset(ps.archives[archive], entry);
            f.size = EntrySize(ps.archives[archive], entry);
            return static_cast<int>(f.handle);
        }
        return -1;  // all 32 records busy: fail rather than open another archive's file
    }
    return PakOpenEntry(name, mode);
}

uint32_t PakRead(int handle, void* buffer, uint32_t n) {
    if (PakIsEntryHandle(handle)) return PakReadEntry(handle, buffer, n);
    if (PaksOpenFile* f = PaksFromHandle(handle)) return buffer ? PaksRead(*f, buffer, n) : 0;
    return FileRead(handle, buffer, n);
}

int64_t PakSeek(int handle, int64_t distance, int method) {
    if (PakIsEntryHandle(handle)) return PakSeekEntry(handle, distance, method);
    if (PaksOpenFile* f = PaksFromHandle(handle)) {
        int64_t p;
        switch (method) {
            case 0: p = distance; break;
            case 1: p = static_cast<int64_t>(f->pos) + distance; break;
            case 2: p = static_cast<int64_t>(f->size) + distance; break;
            default: return -1;
        }
        p = std::clamp<int64_t>(p, 0, f->size);
        f->pos = static_cast<uint32_t>(p);
        return p;
    }
    return FileSeek(handle, distance, method);
}

uint32_t PakGetSize(int handle) {
    if (PakIsEntryHandle(handle)) return PakEntrySize(handle);
    if (PaksOpenFile* f = PaksFromHandle(handle)) return f->size;
    return FileGetSize(handle);
}

int PakWrite(int handle, const void* buffer, uint32_t n) {
    if (PakIsEntryHandle(handle)) return static_cast<int>(PakWriteEntry(handle, buffer, n));
    if (PaksOpenFile* f = PaksFromHandle(handle)) return buffer ? PaksWrite(*f, buffer, n) : -1;
    return static_cast<int>(FileWrite(handle, buffer, n));
}

int PakClose(int handle) {
    if (PakIsEntryHandle(handle)) return PakCloseEntry(handle);
    if (PaksOpenFile* f = PaksFromHandle(handle)) return PaksClose(*f);
    return FileClose(handle);
}

int PakCreateInArchive(int archive, const char* name, uint32_t flags) {
    if (ArchiveIndex(archive) >= 0) return 0;
    return archive ? PakCreateEntryIn(archive, name, flags) : PakCreateEntry(name, flags);
}

int PakCreateFile(int archive, const char* name, uint32_t flags) {
    if (ArchiveIndex(archive) >= 0) return 0;
    int h = PakCreateInArchive(archive, name, flags);
    return h != -1 ? h : FileCreate(name, flags);
}

int PakFindFirst(const char* pattern, uint32_t filter, char* nameOut) {
    PaksState& ps = P();
    ps.searchKind = 0;
    if (!pattern || (filter & kFileAttrDirectory)) return 0;
    std::string_view pat(pattern);
    int archive = -1;
    uint32_t entry = 0;
    if (pat.empty() || pat.back() != '*') {
        if (FindPaks(pat, archive, entry)) {
            std::string_view name = EntryName(ps.archives[archive], entry);
            if (nameOut) {
                std::memcpy(nameOut, name.data(), name.size());
                nameOut[name.size()] = '\0';
            }
            ps.foundArchive = kPaksArchiveTag | (archive + 1);
            ps.foundOffset = EntryOffset(ps.archives[archive], entry);
            ps.foundSize = EntrySize(ps.archives[archive], entry);
            ps.searchKind = 1;
            ps.searchArchive = ps.order.size();  // an exact lookup has no next match
            return 1;
        }
    } else if (pat.size() - 1 <= 127) {
        ps.searchPrefix = std::string(pat.substr(0, pat.size() - 1));
        ps.searchArchive = 0;
        ps.searchEntry = 0;
        if (NextPaksMatch(nameOut)) {
            ps.searchKind = 1;
            return 1;
        }
    }
    if (PakFindFirstEntry(pattern, filter, nameOut) == 1) {
        ps.searchKind = 2;
        return 1;
    }
    return 0;
}

int PakFindNext(char* nameOut) {
    PaksState& ps = P();
    if (ps.searchKind == 1) return NextPaksMatch(nameOut) ? 1 : 0;
    if (ps.searchKind == 2) return PakFindNextEntry(nameOut) == 1 ? 1 : 0;
    return 0;
}

int PakFindArchive() { return P().searchKind == 1 ? P().foundArchive : P().searchKind == 2 ? PakFindEntryArchive() : 0; }
uint32_t PakFindOffset() { return P().searchKind == 1 ? P().foundOffset : PakFindEntryOffset(); }
uint32_t PakFindSize() { return P().searchKind == 1 ? P().foundSize : PakFindEntrySize(); }

int PakFindFirstIn(int archive, const char* pattern, uint32_t filter, char* nameOut) {
    P().searchKind = 0;
    if (PakFindFirstEntryIn(archive, pattern, filter, nameOut) != 1) return 0;
    P().searchKind = 2;
    return 1;
}

int PakFindNextIn(int archive, char* nameOut) { return PakFindNextEntryIn(archive, nameOut) == 1 ? 1 : 0; }

bool PakFileExists(const char* name) {
    int h = PakOpen(name, 0);
    if (h == -1) return false;
    PakClose(h);
    return true;
}

namespace {

template <class Bytes>
void AppendBytes(void* context, const uint8_t* data, uint32_t n) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), data, data + n);
}

// Reads up to want bytes from the handle's position in pieces, so that memory follows the bytes
// that really arrive; false when fewer arrive.
template <class Bytes>
bool ReadPieces(int handle, uint32_t want, Bytes& out) {
    out.reserve(out.size() + std::min<uint32_t>(want, 1u << 20));
    uint8_t piece[65536];
    while (want > 0) {
        uint32_t got = PakRead(handle, piece, std::min<uint32_t>(want, sizeof piece));
        if (got == 0) return false;
        out.insert(out.end(), piece, piece + got);
        want -= got;
    }
    return true;
}

template <class Bytes>
bool ReadWholeInto(int handle, Bytes& out) {
    out.clear();
    bool ok = PakIsEntryHandle(handle) ? PakReadEntryWhole(handle, AppendBytes<Bytes>, &out)
                                       : PakSeek(handle, 0, 0) == 0 && ReadPieces(handle, PakGetSize(handle), out);
    if (!ok) out.clear();
    return ok;
}

}  // namespace

bool PakReadWhole(int handle, std::vector<uint8_t>& out) { return ReadWholeInto(handle, out); }
bool PakReadWhole(int handle, std::string& out) { return ReadWholeInto(handle, out); }

uint32_t LoadFilePart(const char* name, uint32_t offset, int64_t n, uint8_t** bufferOut) {
    if (!bufferOut) return 0;
    *bufferOut = nullptr;
    int h = PakOpen(name, 0);
    if (h == -1) return 0;
    std::vector<uint8_t> bytes;
    bool ok;
    if (offset == 0 && n < 0) {
        ok = PakReadWhole(h, bytes);
    } else {
        uint32_t size = PakGetSize(h);
        uint32_t want = offset >= size ? 0 : size - offset;
        if (n >= 0 && static_cast<uint64_t>(n) < want) want = static_cast<uint32_t>(n);
        ok = (!offset || PakSeek(h, offset, 0) == offset) && want > 0;
        // A short read keeps what arrived, as a read of the layer does.
        if (ok) ReadPieces(h, want, bytes);
    }
    PakClose(h);
    if (!ok || bytes.empty()) return 0;
    auto* buf = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(bytes.size())));
    if (!buf) return 0;
    std::memcpy(buf, bytes.data(), bytes.size());
    *bufferOut = buf;
    return static_cast<uint32_t>(bytes.size());
}

uint32_t LoadWholeFile(const char* name, uint8_t** bufferOut) { return LoadFilePart(name, 0, -1, bufferOut); }

const char* PakTempFolder() {
    if (P().tempFolder.empty()) P().tempFolder = GetPrivateRuntimeFolder();
    return P().tempFolder.c_str();
}

uint32_t PakNextGeneration() { return P().generation; }
void PakSetNextGeneration(uint32_t generation) { P().generation = generation ? std::min<uint32_t>(generation, 0xFFFF) : 1; }

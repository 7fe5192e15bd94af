// Zip-format archives, reading half: mounting, the name index, lookup, entry search and reading
// of stored, deflated and traditionally encrypted entries.
#include "engine/pak/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/core/path.h"
#include "engine/pak/zip_internal.h"

namespace pakzip {

State& S() {
    static State state;
    return state;
}

namespace {
std::recursive_mutex& FallbackLock() {
    static std::recursive_mutex m;
    return m;
}
thread_local int t_fallbackDepth = 0;
thread_local int t_engineDepth = 0;
thread_local EngineLock* t_engineLock = nullptr;
}  // namespace

PakLockGuard::PakLockGuard() {
    // The engine's lock when it exists; a private one otherwise (tools that skip EngineInit).
    if (t_engineDepth > 0) {
        Lock(t_engineLock);
        ++t_engineDepth;
    } else if (t_fallbackDepth > 0) {
        FallbackLock().lock();
        ++t_fallbackDepth;
    } else if (EngineLock* l = GetPakLock()) {
        Lock(l);
        t_engineLock = l;
        t_engineDepth = 1;
    } else {
        FallbackLock().lock();
        t_fallbackDepth = 1;
    }
}

PakLockGuard::~PakLockGuard() {
    if (t_engineDepth > 0) {
        EngineLock* l = t_engineLock;
        if (--t_engineDepth == 0) t_engineLock = nullptr;
        Unlock(l);
    } else {
        --t_fallbackDepth;
        FallbackLock().unlock();
    }
}

uint32_t EntryList::AddName(std::string_view name) {
    uint32_t off = static_cast<uint32_t>(pool.size());
    pool.insert(pool.end(), name.begin(), name.end());
    pool.push_back('\0');
    while (pool.size() > poolCapacity) poolCapacity += kPoolStep;
    return off;
}

void EntryList::AddItem(const Item& item) {
    items.push_back(item);
    while (items.size() > itemCapacity) itemCapacity += kItemStep;
    if (!hasIndex) return;
    if (firstUncovered < 0) firstUncovered = static_cast<int64_t>(items.size()) - 1;
    if (items.size() - covered >= kItemStep) Sort(sortKind);
}

void EntryList::Sort(int kind) {
    sortKind = kind;
    index.resize(items.size());
    for (uint32_t i = 0; i < index.size(); ++i) index[i] = i;
    if (kind == 1) {
        std::stable_sort(index.begin(), index.end(),
                         [&](uint32_t a, uint32_t b) { return items[a].dataOffset < items[b].dataOffset; });
    } else {
        std::stable_sort(index.begin(), index.end(), [&](uint32_t a, uint32_t b) {
            return std::strcmp(Name(items[a]), Name(items[b])) < 0;
        });
    }
    hasIndex = true;
    covered = static_cast<uint32_t>(items.size());
    firstUncovered = -1;
}

void EntryList::DropIndex() {
    hasIndex = false;
    index.clear();
    covered = 0;
    firstUncovered = -1;
}

int64_t EntryList::Find(std::string_view upper) const {
    if (upper.empty()) return -1;
    auto matches = [&](const Item& it) {
        if (it.nameOffset == 0) return false;
        const char* n = Name(it);
        return std::strlen(n) == upper.size() && std::memcmp(n, upper.data(), upper.size()) == 0;
    };
    if (hasIndex) {
        if (sortKind == 0) {
            std::string key(upper);
            size_t lo = 0, hi = covered;
            while (lo < hi) {
                size_t mid = (lo + hi) / 2;
                int c = std::strcmp(Name(items[index[mid]]), key.c_str());
                if (c == 0 && items[index[mid]].nameOffset) return index[mid];
                if (c < 0) lo = mid + 1;
                else hi = mid;
            }
        } else {
            for (uint32_t i = 0; i < covered; ++i)
                if (matches(items[index[i]])) return index[i];
        }
        if (firstUncovered >= 0)
            for (size_t i = static_cast<size_t>(firstUncovered); i < items.size(); ++i)
                if (matches(items[i])) return static_cast<int64_t>(i);
        return -1;
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (matches(items[i])) return static_cast<int64_t>(i);
    return -1;
}

size_t EntryList::Memory() const {
    return poolCapacity + 28 * itemCapacity + 44 + (hasIndex ? 4 * index.size() : 0);
}

Archive* ArchiveFromHandle(int handle) {
    if ((static_cast<uint32_t>(handle) & 0xFFFF0000u) != static_cast<uint32_t>(kPakArchiveTag)) return nullptr;
    int slot = handle & 0xFFFF;
    if (slot < 1 || slot > kPakArchiveSlots) return nullptr;
    Archive& a = S().archives[slot];
    return a.list ? &a : nullptr;
}

int SlotFromEntryHandle(int handle) {
    if (!(handle & 0x8000) || handle < 0) return -1;
    int v = handle & ~0x8000;
    if (v < kPakEntryBase || v >= kPakEntryBase + kPakEntrySlots) return -1;
    int slot = v - kPakEntryBase;
    return (S().open[slot].state & kOpenInUse) ? slot : -1;
}

std::string UpperName(std::string_view name, char separator) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        else if (c == '/' || c == '\\') c = separator;
    }
    return out;
}

void CryptUpdate(uint32_t keys[3], uint8_t plain) {
    static const z_crc_t* table = get_crc_table();
    keys[0] = table[(keys[0] ^ plain) & 0xFF] ^ (keys[0] >> 8);
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
    keys[2] = table[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8);
}

uint8_t CryptByte(const uint32_t keys[3]) {
    uint32_t t = (keys[2] | 2) & 0xFFFF;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

void MakeKeys(uint32_t keys[3], std::string_view password) {
    keys[0] = 0x12345678;
    keys[1] = 0x23456789;
    keys[2] = 0x34567890;
    for (char c : password) CryptUpdate(keys, static_cast<uint8_t>(c));
}

void Decrypt(uint32_t keys[3], uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        data[i] ^= CryptByte(keys);
        CryptUpdate(keys, data[i]);
    }
}

void Encrypt(uint32_t keys[3], uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint8_t t = CryptByte(keys);
        CryptUpdate(keys, data[i]);
        data[i] ^= t;
    }
}

bool ReadAt(int fd, uint32_t offset, void* buffer, uint32_t n) {
    if (FileSeek(fd, offset, 0) != offset) return false;
    return FileRead(fd, buffer, n) == n;
}

bool WriteAt(int fd, uint32_t offset, const void* buffer, uint32_t n) {
    if (FileSeek(fd, offset, 0) != offset) return false;
    return FileWrite(fd, buffer, n) == n;
}

void ReleaseSlot(int slot) {
    OpenFile& f = S().open[slot];
    if (f.deflate) deflateEnd(f.deflate.get());
    if (f.state & kOpenInUse) --S().openCount;
    f = OpenFile();
}

}  // namespace pakzip

using namespace pakzip;

namespace {

}  // namespace

bool pakzip::ReadDirectoryBytes(Archive& a, int fd, uint32_t regionEnd, std::vector<uint8_t>& dir) {
    dir.clear();
    if (a.dirSize == 0) return true;
    if (a.flags & kArchOwn) {
        uint32_t compressed = static_cast<uint32_t>(a.endRecord[4]) | (a.endRecord[5] << 8) |
                              (a.endRecord[6] << 16) | (static_cast<uint32_t>(a.endRecord[7]) << 24);
        if (static_cast<uint64_t>(a.dirOffset) + 4 + compressed > regionEnd) return false;
        uint8_t tag[4];
        if (!ReadAt(fd, a.dirOffset, tag, 4) || ByteReader(tag, 4).u32(0) != kSigOwnEnd) return false;
        // A deflate stream cannot expand by more than about 1032:1.
        if (a.dirSize > static_cast<uint64_t>(compressed) * 1032 + 1024) return false;
        std::vector<uint8_t> packed(compressed);
        if (compressed && !ReadAt(fd, a.dirOffset + 4, packed.data(), compressed)) return false;
        dir.resize(a.dirSize);
        return ZlibUncompress(dir.data(), packed.data(), compressed, a.dirSize) == a.dirSize;
    }
    if (static_cast<uint64_t>(a.dirOffset) + a.dirSize > regionEnd) return false;
    dir.resize(a.dirSize);
    return ReadAt(fd, a.dirOffset, dir.data(), a.dirSize);
}

namespace {

bool WalkDirectory(Archive& a, const std::vector<uint8_t>& dir, uint32_t regionEnd) {
    EntryList& list = *a.list;
    bool own = a.flags & kArchOwn;
    size_t p = 0;
    while (dir.size() - p >= kCentralSize) {
        ByteReader r(dir.data() + p, dir.size() - p);
        uint32_t sig = r.u32(0);
        uint16_t gpFlags = r.u16(8), method = r.u16(10);
        uint32_t time = r.u32(12), crc = r.u32(16), packed = r.u32(20), size = r.u32(24);
        uint16_t nameLen = r.u16(28), extra = r.u16(30), comment = r.u16(32);
        uint32_t external = r.u32(38), offset = r.u32(42);
        size_t total = kCentralSize + nameLen + extra + comment;
        if (total > dir.size() - p) return false;
        if (sig != kSigZipCentral && sig != kSigOwnCentral) return false;
        if (method != 0 && method != 8) return false;
        if (nameLen < 1 || nameLen > kMaxNameLength) return false;
        if (!(external & kFileAttrDirectory)) {
            if (comment != 0) return false;
            uint64_t data = static_cast<uint64_t>(a.base) + offset + (own ? 0 : kLocalSize + nameLen);
            // Records that point outside the archive are refused.
            if (data + packed > regionEnd) return false;
            std::string_view raw(reinterpret_cast<const char*>(dir.data() + p + kCentralSize), nameLen);
            Item it;
            it.crc = crc;
            it.method = method;
            // The slash mode in force at the mount decides how a written-back directory spells
            // the name, as for names added later.
            it.flags = static_cast<uint16_t>(((gpFlags & 1) ? kItemEncrypted : 0) |
                                             (S().slashMode ? kItemSlashNames : 0));
            it.packed = packed;
            it.size = size;
            it.dataOffset = static_cast<uint32_t>(data);
            it.dosTime = time;
            it.nameOffset = list.AddName(UpperName(raw, '\\'));
            list.AddItem(it);
        }
        p += total;
    }
    return true;
}

// The end record's position (relative to the region start) or -1.
int64_t FindEndRecord(int fd, uint32_t regionStart, uint32_t regionEnd, uint8_t* record) {
    uint32_t len = regionEnd - regionStart;
    if (len < kEndRecordSize) return -1;
    uint32_t span = std::min<uint32_t>(len, kEndSearchSpan);
    std::vector<uint8_t> tail(span);
    if (!ReadAt(fd, regionEnd - span, tail.data(), span)) return -1;
    // Scan backwards; a hit closer than 22 bytes to the end could not hold a whole record.
    for (int64_t pos = static_cast<int64_t>(span) - static_cast<int64_t>(kEndRecordSize); pos >= 0; --pos) {
        uint32_t v = ByteReader(tail.data() + pos, 4).u32(0);
        if (v == kSigZipEnd || v == kSigOwnEnd) {
            std::memcpy(record, tail.data() + pos, kEndRecordSize);
            return static_cast<int64_t>(regionEnd - span - regionStart) + pos;
        }
    }
    return -1;
}

}  // namespace

namespace pakzip {
// Reads the end record of an archive file: region, variant and record. Shared with the rebuild.
bool ReadArchiveHead(int fd, bool allowExe, uint32_t& base, uint32_t& regionEnd, bool& own, uint8_t* record,
                     uint32_t& recordPos) {
    uint32_t fileSize = FileGetSize(fd);
    uint8_t head[64] = {};
    uint32_t got = std::min<uint32_t>(fileSize, 64);
    if (got && !ReadAt(fd, 0, head, got)) return false;
    base = 0;
    regionEnd = fileSize;
    ByteReader h(head, got);
    if (got >= 64 && head[0] == 'M' && head[1] == 'Z') {
        uint32_t pe = h.u32(60);
        uint8_t sig[2];
        if (static_cast<uint64_t>(pe) + 2 <= fileSize && ReadAt(fd, pe, sig, 2) && sig[0] == 'P' && sig[1] == 'E') {
            if (!allowExe || fileSize < 4) return false;
            uint8_t b[4];
            if (!ReadAt(fd, fileSize - 4, b, 4)) return false;
            base = ByteReader(b, 4).u32(0);
            regionEnd = fileSize - 4;
            if (base > regionEnd) return false;
        }
    }
    int64_t pos = FindEndRecord(fd, base, regionEnd, record);
    if (pos < 0) return false;
    recordPos = static_cast<uint32_t>(pos);
    uint32_t sig = ByteReader(record, 4).u32(0);
    own = sig == kSigOwnEnd && (record[4] | record[5]) != 0;
    if (own) {
        ScrambleEndRecord(record);
    } else {
        ByteReader r(record, kEndRecordSize);
        if (r.u16(4) != 0 || r.u16(6) != 0 || r.u16(8) != r.u16(10)) return false;
    }
    return true;
}
}  // namespace pakzip

int PakArchiveMount(const char* fileName, uint32_t mode) {
    State& st = S();
    PakLockGuard guard;
    int slot = 0;
    for (int i = 1; i <= kPakArchiveSlots; ++i)
        if (!st.archives[i].list) {
            slot = i;
            break;
        }
    if (!slot) return 0;
    int access = static_cast<int>(mode & 15);
    if (access != 1 && access != 2) access = 0;
    int fd = FileOpen(fileName, access);
    if (fd == -1) return 0;
    Archive a;
    uint32_t regionEnd = 0, recordPos = 0;
    bool own = false;
    if (!ReadArchiveHead(fd, access == 0, a.base, regionEnd, own, a.endRecord, recordPos) ||
        ((mode & kPakMountOwnOnly) && !own)) {
        FileClose(fd);
        return 0;
    }
    ByteReader rec(a.endRecord, kEndRecordSize);
    a.flags = own ? kArchOwn : 0;
    uint64_t dirOffset = static_cast<uint64_t>(a.base) + rec.u32(16);
    a.dirSize = rec.u32(12);
    a.counts = rec.u32(8);
    if (dirOffset > regionEnd) {
        FileClose(fd);
        return 0;
    }
    a.dirOffset = static_cast<uint32_t>(dirOffset);
    a.writePos = a.dirOffset;
    a.fd = fd;
    a.writable = access != 0;
    a.regionEnd = regionEnd;
    a.list = std::make_unique<EntryList>();
    std::vector<uint8_t> dir;
    if (!ReadDirectoryBytes(a, fd, regionEnd, dir) || !WalkDirectory(a, dir, regionEnd)) {
        FileClose(fd);
        return 0;
    }
    if (a.writable) {
        a.keepsDirectory = true;
        a.dirWasEmpty = a.dirSize == 0;
        a.dirCopy = std::move(dir);
    }
    a.list->Sort(0);
    st.archives[slot] = std::move(a);
    return kPakArchiveTag | slot;
}

int PakArchiveUnmount(int archive) {
    PakLockGuard guard;
    Archive* a = ArchiveFromHandle(archive);
    if (!a) return 1;
    int slot = archive & 0xFFFF;
    // Entries still open on this archive are closed (read) or completed (written) first.
    for (int i = 0; i < kPakEntrySlots; ++i) {
        OpenFile& f = S().open[i];
        if (!(f.state & kOpenInUse) || f.archive != slot) continue;
        if (f.state & kOpenWriting) CompleteWrittenEntry(i);
        else ReleaseSlot(i);
    }
    bool ok = true;
    if (a->writable && (a->flags & (kArchChanged | kArchThrowAway))) ok = WriteDirectory(*a);
    FileClose(a->fd);
    *a = Archive();
    return ok ? 1 : 0;
}

int PakArchiveUnmountAll() {
    int ok = 1;
    for (int i = kPakArchiveSlots; i >= 1; --i)
        if (S().archives[i].list && !PakArchiveUnmount(kPakArchiveTag | i)) ok = 0;
    return ok;
}

int PakArchiveEntryCount(int archive) {
    PakLockGuard guard;
    Archive* a = ArchiveFromHandle(archive);
    return a ? static_cast<int>(a->list->items.size()) : 0;
}

size_t PakIndexMemory(int archive) {
    PakLockGuard guard;
    if (archive == 0) {
        size_t total = 0;
        for (int i = 1; i <= kPakArchiveSlots; ++i)
            if (S().archives[i].list) total += S().archives[i].list->Memory();
        return total;
    }
    Archive* a = ArchiveFromHandle(archive);
    return a ? a->list->Memory() : 0;
}

void PakArchiveSort(int archive, int kind) {
    PakLockGuard guard;
    if (Archive* a = ArchiveFromHandle(archive)) a->list->Sort(kind == 1 ? 1 : 0);
}

void PakSetPassword(int archive, const char* text) {
    PakLockGuard guard;
    Archive* a = ArchiveFromHandle(archive);
    if (!a || !text || std::strlen(text) > 23) return;
    a->password = text;
}

char PakSetSlashMode(bool on) {
    S().slashMode = on;
    return on ? '/' : '\\';
}

void PakSetCrcCheck(bool on) { S().crcCheck = on; }

bool PakIsEntryHandle(int handle) {
    if (!(handle & 0x8000) || handle < 0) return false;
    int v = handle & ~0x8000;
    return v >= kPakEntryBase && v < kPakEntryBase + kPakEntrySlots;
}

bool PakArchiveIsOwnVariant(int archive) {
    PakLockGuard guard;
    Archive* a = ArchiveFromHandle(archive);
    return a && (a->flags & kArchOwn);
}

// ---- opening and reading entries ----

namespace {

int OpenEntry(int onlyArchive, const char* name, int flag) {
    if (flag != 0 || !name) return -1;
    State& st = S();
    PakLockGuard guard;
    std::string upper = UpperName(name, '\\');
    int archSlot = 0;
    int64_t item = -1;
    if (onlyArchive) {
        Archive* a = ArchiveFromHandle(onlyArchive);
        if (!a) return -1;
        archSlot = onlyArchive & 0xFFFF;
        item = a->list->Find(upper);
    } else {
        for (int i = kPakArchiveSlots; i >= 1 && item < 0; --i) {
            if (!st.archives[i].list) continue;
            item = st.archives[i].list->Find(upper);
            if (item >= 0) archSlot = i;
        }
    }
    if (item < 0) return -1;
    int slot = -1;
    for (int i = 0; i < kPakEntrySlots; ++i)
        if (!(st.open[i].state & kOpenInUse)) {
            slot = i;
            break;
        }
    if (slot < 0) return -1;
    Archive& a = st.archives[archSlot];
    const Item& it = a.list->items[static_cast<size_t>(item)];
    uint32_t data = it.dataOffset;
    if (!(a.flags & kArchOwn)) {
        // Ordinary zip tools put extra fields into local headers: take the real lengths from it.
        uint32_t nameLen = static_cast<uint32_t>(std::strlen(a.list->Name(it)));
        uint32_t header = it.dataOffset - kLocalSize - nameLen;
        uint8_t local[kLocalSize];
        if (!ReadAt(a.fd, header, local, kLocalSize)) return -1;
        ByteReader r(local, kLocalSize);
        if (r.u32(0) != kSigZipLocal) return -1;
        uint64_t real = static_cast<uint64_t>(header) + kLocalSize + r.u16(26) + r.u16(28);
        if (real + it.packed > a.regionEnd) return -1;
        data = static_cast<uint32_t>(real);
    }
    OpenFile& f = st.open[slot];
    f = OpenFile();
    f.size = it.size;
    f.packed = it.packed;
    f.dataOffset = data;
    f.method = it.method;
    f.crc = it.crc;
    f.dosTime = it.dosTime;
    f.archive = archSlot;
    f.item = item;
    f.nameOffset = it.nameOffset;
    f.state = kOpenInUse | ((it.flags & kItemEncrypted) ? kOpenEncrypted : 0);
    ++st.openCount;
    return EntryHandle(slot);
}

// Inflates (or, for a stored entry, copies) the entry from its start into out; returns the bytes
// produced, 0 on failure. Holds the pak lock.
uint32_t DecodeInto(OpenFile& f, uint8_t* out, uint32_t cap) {
    State& st = S();
    PakLockGuard guard;
    Archive& a = st.archives[f.archive];
    if (!a.list || cap == 0) return 0;
    uint32_t offset = f.dataOffset, remaining = f.packed;
    uint32_t keys[3];
    bool enc = f.state & kOpenEncrypted;
    if (enc) {
        if (remaining < kCryptHeaderSize) return 0;
        MakeKeys(keys, a.password);
        uint8_t header[kCryptHeaderSize];
        if (!ReadAt(a.fd, offset, header, kCryptHeaderSize)) return 0;
        Decrypt(keys, header, kCryptHeaderSize);
        offset += kCryptHeaderSize;
        remaining -= kCryptHeaderSize;
    }
    if (f.method == 0) {
        uint32_t n = std::min(cap, remaining);
        if (!ReadAt(a.fd, offset, out, n)) return 0;
        if (enc) Decrypt(keys, out, n);
        return n;
    }
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return 0;
    zs.next_out = out;
    zs.avail_out = cap;
    bool failed = false;
    if (FileSeek(a.fd, offset, 0) != offset) failed = true;
    while (!failed && remaining > 0 && zs.avail_out > 0) {
        uint32_t chunk = std::min<uint32_t>(remaining, kSharedBufferSize);
        if (FileRead(a.fd, st.shared.data(), chunk) != chunk) {
            failed = true;
            break;
        }
        if (enc) Decrypt(keys, st.shared.data(), chunk);
        remaining -= chunk;
        zs.next_in = st.shared.data();
        zs.avail_in = chunk;
        int r = inflate(&zs, Z_SYNC_FLUSH);
        if (r == Z_STREAM_END) break;
        if (r != Z_OK && r != Z_BUF_ERROR) failed = true;
    }
    uint32_t produced = cap - zs.avail_out;
    inflateEnd(&zs);
    return failed ? 0 : produced;
}

bool CrcMatches(const OpenFile& f, const uint8_t* data, uint32_t n) {
    return static_cast<uint32_t>(crc32(0L, data, n)) == f.crc;
}

// True when the entry's packed bytes can decode to its declared size: a stored entry holds its
// bytes as they are, and no real deflate stream expands beyond about 1032:1. Checked before
// anything is allocated for a whole entry, so a lying directory costs nothing.
bool DeclaredSizeFits(const OpenFile& f) {
    const uint32_t header = (f.state & kOpenEncrypted) ? kCryptHeaderSize : 0;
    if (f.packed < header) return false;
    const uint64_t data = f.packed - header;
    return f.method == 8 ? f.size <= data * 1032 + 1024 : f.size <= data;
}

// Decodes the whole entry from its start and hands the bytes to sink in pieces of at most 32 KB,
// as they arrive. Fails on a read or inflate error, at the first byte beyond the declared size,
// when fewer bytes arrive, and (with the CRC check on) on a CRC-32 mismatch. Holds the pak lock.
bool DecodeStream(OpenFile& f, PakByteSink sink, void* context) {
    State& st = S();
    PakLockGuard guard;
    Archive& a = st.archives[f.archive];
    if (!a.list || !DeclaredSizeFits(f)) return false;
    uint32_t offset = f.dataOffset, remaining = f.packed;
    uint32_t keys[3];
    const bool enc = f.state & kOpenEncrypted;
    if (enc) {
        MakeKeys(keys, a.password);
        uint8_t header[kCryptHeaderSize];
        if (!ReadAt(a.fd, offset, header, kCryptHeaderSize)) return false;
        Decrypt(keys, header, kCryptHeaderSize);
        offset += kCryptHeaderSize;
        remaining -= kCryptHeaderSize;
    }
    if (FileSeek(a.fd, offset, 0) != offset) return false;
    uint32_t produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    auto deliver = [&](const uint8_t* data, uint32_t n) {
        if (n > f.size - produced) return false;  // beyond the declared size
        crc = crc32(crc, data, n);
        produced += n;
        sink(context, data, n);
        return true;
    };
    // Reads the next piece of packed bytes into the shared buffer; 0 at their end or on failure.
    bool readFailed = false;
    auto next = [&]() -> uint32_t {
        uint32_t chunk = std::min<uint32_t>(remaining, kSharedBufferSize);
        if (chunk == 0) return 0;
        if (FileRead(a.fd, st.shared.data(), chunk) != chunk) {
            readFailed = true;
            return 0;
        }
        if (enc) Decrypt(keys, st.shared.data(), chunk);
        remaining -= chunk;
        return chunk;
    };
    bool ok = true;
    if (f.method == 0) {
        remaining = f.size;  // a stored entry holds exactly its declared size (checked above)
        while (ok && produced < f.size) {
            uint32_t n = next();
            ok = n > 0 && deliver(st.shared.data(), n);
        }
    } else {
        z_stream zs{};
        if (inflateInit2(&zs, -15) != Z_OK) return false;
        std::vector<uint8_t> out(kSharedBufferSize);
        while (ok) {
            if (zs.avail_in == 0) {
                zs.avail_in = next();
                zs.next_in = st.shared.data();
                if (zs.avail_in == 0) {
                    // The packed bytes ended without the stream's end: complete only when the
                    // declared size has arrived.
                    ok = !readFailed && produced == f.size;
                    break;
                }
            }
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            int r = inflate(&zs, Z_NO_FLUSH);
            uint32_t n = static_cast<uint32_t>(out.size() - zs.avail_out);
            if (n && !deliver(out.data(), n)) ok = false;
            if (r == Z_STREAM_END) break;
            if (r != Z_OK && r != Z_BUF_ERROR) ok = false;
        }
        inflateEnd(&zs);
    }
    if (!ok || produced != f.size) return false;
    return !st.crcCheck || static_cast<uint32_t>(crc) == f.crc;
}

void AppendToVector(void* context, const uint8_t* data, uint32_t n) {
    static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(), data, data + n);
}

// Whole-entry buffer for partial reads of deflated (or encrypted) entries.
bool LoadWhole(OpenFile& f) {
    if (f.hasWhole) return true;
    std::vector<uint8_t> buf;
    buf.reserve(std::min<uint32_t>(f.size, 1u << 20));
    if (!DecodeStream(f, AppendToVector, &buf)) return false;
    f.whole = std::move(buf);
    f.hasWhole = true;
    return true;
}

}  // namespace

int PakOpenEntry(const char* name, int flag) { return OpenEntry(0, name, flag); }

int PakOpenEntryIn(int archive, const char* name, int flag) {
    if (!ArchiveFromHandle(archive)) return -1;
    return OpenEntry(archive, name, flag);
}

uint32_t PakReadEntry(int handle, void* buffer, uint32_t n) {
    int slot = SlotFromEntryHandle(handle);
    if (slot < 0 || !buffer) return 0;
    OpenFile& f = S().open[slot];
    if (f.state & kOpenWriting) return 0;
    n = std::min(n, f.size - std::min(f.pos, f.size));
    if (n == 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    bool enc = f.state & kOpenEncrypted;
    if (!f.hasWhole && n == f.size) {
        if (f.method == 0 && f.size > f.packed - (enc ? std::min<uint32_t>(f.packed, kCryptHeaderSize) : 0)) return 0;
        uint32_t got = DecodeInto(f, out, n);
        if (got == 0) return 0;
        if (S().crcCheck && (got != f.size || !CrcMatches(f, out, got))) {
            f.pos = 0;
            return 0;
        }
        f.pos = got;
        return got;
    }
    if (f.method == 8 || enc) {
        // The traditional cipher is a stream: encrypted stored entries are served from memory too.
        if (!LoadWhole(f)) return 0;
        std::memcpy(out, f.whole.data() + f.pos, n);
        f.pos += n;
        return n;
    }
    PakLockGuard guard;
    Archive& a = S().archives[f.archive];
    if (static_cast<uint64_t>(f.pos) + n > f.packed) return 0;
    if (S().crcCheck && !(f.state & kOpenCrcVerified)) {
        uint32_t crc = 0, done = 0;
        while (done < f.size) {
            uint32_t chunk = std::min<uint32_t>(f.size - done, kSharedBufferSize);
            if (!ReadAt(a.fd, f.dataOffset + done, S().shared.data(), chunk)) return 0;
            crc = static_cast<uint32_t>(crc32(crc, S().shared.data(), chunk));
            done += chunk;
        }
        if (crc != f.crc) return 0;
        f.state |= kOpenCrcVerified;
    }
    if (!ReadAt(a.fd, f.dataOffset + f.pos, out, n)) return 0;
    f.pos += n;
    return n;
}

bool PakReadEntryWhole(int handle, PakByteSink sink, void* context) {
    int slot = SlotFromEntryHandle(handle);
    if (slot < 0 || !sink) return false;
    OpenFile& f = S().open[slot];
    if (f.state & kOpenWriting) return false;
    return DecodeStream(f, sink, context);
}

int64_t PakSeekEntry(int handle, int64_t distance, int method) {
    int slot = SlotFromEntryHandle(handle);
    if (slot < 0) return -1;
    OpenFile& f = S().open[slot];
    if (f.state & kOpenWriting) return -1;
    int64_t p;
    switch (method) {
        case 0: p = distance; break;
        case 1: p = static_cast<int64_t>(f.pos) + distance; break;
        case 2: p = static_cast<int64_t>(f.size) + distance; break;
        default: return -1;
    }
    p = std::clamp<int64_t>(p, 0, f.size);
    f.pos = static_cast<uint32_t>(p);
    return p;
}

uint32_t PakEntrySize(int handle) {
    int slot = SlotFromEntryHandle(handle);
    return slot < 0 ? 0 : S().open[slot].size;
}

uint32_t PakEntryPackedSize(int handle) {
    int slot = SlotFromEntryHandle(handle);
    return slot < 0 ? 0 : S().open[slot].packed;
}

bool PakEntryCrcIs(int handle, uint32_t crc) {
    int slot = SlotFromEntryHandle(handle);
    return slot >= 0 && S().open[slot].crc == crc;
}

int PakOpenCount() { return S().openCount; }

int PakCloseEntry(int handle) {
    PakLockGuard guard;
    int slot = SlotFromEntryHandle(handle);
    if (slot < 0) return -1;
    if (S().open[slot].state & kOpenWriting) return CompleteWrittenEntry(slot);
    ReleaseSlot(slot);
    return -1;
}

// ---- entry search ----

namespace {

struct SearchContext {
    bool active = false;
    bool exact = false;
    bool oneArchive = false;
    std::string pattern, prefix;
    size_t relativeStart = 0;
    int slot = 0;      // archive being searched
    size_t pos = 0;    // next candidate position in that archive
    bool started = false;
    // last match
    int lastSlot = 0;
    Item last;
};
SearchContext g_search;

void CopyName(char* out, std::string_view name) {
    if (!out) return;
    size_t n = std::min<size_t>(name.size(), kMaxPath - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

void Deliver(char* nameOut, const Archive& a, const Item& it, int slot) {
    g_search.lastSlot = slot;
    g_search.last = it;
    std::string_view full = a.list->Name(it);
    if (!g_search.oneArchive) {
        CopyName(nameOut, full);
        return;
    }
    std::string rel(full.substr(std::min(g_search.relativeStart, full.size())));
    if (S().slashMode) std::replace(rel.begin(), rel.end(), '\\', '/');
    CopyName(nameOut, rel);
}

bool HasPrefix(const char* name, const std::string& prefix) {
    return std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
}

// Next match in one archive from g_search.pos on.
bool NextInArchive(int slot, char* nameOut) {
    Archive& a = S().archives[slot];
    if (!a.list) return false;
    EntryList& list = *a.list;
    if (!g_search.started) {
        g_search.started = true;
        if (list.hasIndex && list.covered < list.items.size()) list.Sort(list.sortKind);
        g_search.pos = 0;
        if (list.hasIndex && list.sortKind == 0) {
            // First index position whose name is not below the prefix.
            size_t lo = 0, hi = list.index.size();
            while (lo < hi) {
                size_t mid = (lo + hi) / 2;
                if (std::strncmp(list.Name(list.items[list.index[mid]]), g_search.prefix.c_str(),
                                 g_search.prefix.size()) < 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            g_search.pos = lo;
        }
    }
    bool byIndex = list.hasIndex;
    size_t count = byIndex ? list.index.size() : list.items.size();
    while (g_search.pos < count) {
        size_t i = byIndex ? list.index[g_search.pos] : g_search.pos;
        ++g_search.pos;
        const Item& it = list.items[i];
        const char* name = list.Name(it);
        if (!HasPrefix(name, g_search.prefix)) {
            if (byIndex && list.sortKind == 0) return false;  // past the prefix range
            continue;
        }
        if (it.nameOffset == 0) continue;
        if (!WildcardMatch(g_search.pattern, name)) continue;
        Deliver(nameOut, a, it, slot);
        return true;
    }
    return false;
}

int SearchOn(char* nameOut) {
    if (!g_search.active || g_search.exact) return -1;
    while (g_search.slot >= 1) {
        if (NextInArchive(g_search.slot, nameOut)) return 1;
        if (g_search.oneArchive) break;
        --g_search.slot;
        g_search.started = false;
    }
    g_search.active = false;
    return -1;
}

int FindFirst(int archive, const char* pattern, uint32_t filter, char* nameOut) {
    PakLockGuard guard;
    g_search = SearchContext();
    if (!pattern || (filter & kFileAttrDirectory)) return -1;
    if (archive && !ArchiveFromHandle(archive)) return -1;
    g_search.pattern = UpperName(pattern, '\\');
    g_search.oneArchive = archive != 0;
    size_t sep = g_search.pattern.find_last_of('\\');
    g_search.relativeStart = sep == std::string::npos ? 0 : sep + 1;
    size_t star = g_search.pattern.find('*');
    g_search.active = true;
    if (star == std::string::npos) {
        g_search.exact = true;
        for (int i = archive ? (archive & 0xFFFF) : kPakArchiveSlots; i >= 1; --i) {
            Archive& a = S().archives[i];
            if (a.list) {
                int64_t item = a.list->Find(g_search.pattern);
                if (item >= 0) {
                    Deliver(nameOut, a, a.list->items[static_cast<size_t>(item)], i);
                    return 1;
                }
            }
            if (archive) break;
        }
        return -1;
    }
    g_search.prefix = g_search.pattern.substr(0, star);
    g_search.slot = archive ? (archive & 0xFFFF) : kPakArchiveSlots;
    return SearchOn(nameOut);
}

}  // namespace

int PakFindFirstEntry(const char* pattern, uint32_t filter, char* nameOut) {
    return FindFirst(0, pattern, filter, nameOut);
}

int PakFindNextEntry(char* nameOut) {
    PakLockGuard guard;
    if (g_search.oneArchive) return -1;
    return SearchOn(nameOut);
}

int PakFindFirstEntryIn(int archive, const char* pattern, uint32_t filter, char* nameOut) {
    if (!archive) return -1;
    return FindFirst(archive, pattern, filter, nameOut);
}

int PakFindNextEntryIn(int archive, char* nameOut) {
    PakLockGuard guard;
    if (!g_search.oneArchive || (archive & 0xFFFF) != g_search.slot) return -1;
    return SearchOn(nameOut);
}

int PakFindEntryArchive() { return g_search.lastSlot ? (kPakArchiveTag | g_search.lastSlot) : 0; }
uint32_t PakFindEntryOffset() { return g_search.last.dataOffset; }
uint32_t PakFindEntrySize() { return g_search.last.size; }
uint32_t PakFindEntryPackedSize() { return g_search.last.packed; }
uint32_t PakFindEntryCrc() { return g_search.last.crc; }
uint16_t PakFindEntryMethod() { return g_search.last.method; }

// ---- zlib buffers ----

void ZlibSetFirstByteXor(uint8_t value) { S().firstByteXor = value; }

uint32_t ZlibCompressBound(uint32_t n) { return static_cast<uint32_t>(compressBound(n)); }

uint32_t ZlibCompressLevel(void* destination, const void* source, uint32_t n, uint32_t capacity, int level) {
    if (!destination || (!source && n)) return 0;
    uLongf out = capacity ? capacity : compressBound(n);
    if (compress2(static_cast<Bytef*>(destination), &out, static_cast<const Bytef*>(source), n, level) != Z_OK)
        return 0;
    if (out) static_cast<uint8_t*>(destination)[0] ^= S().firstByteXor;
    return static_cast<uint32_t>(out);
}

uint32_t ZlibCompress(void* destination, const void* source, uint32_t n, uint32_t capacity) {
    return ZlibCompressLevel(destination, source, n, capacity, Z_DEFAULT_COMPRESSION);
}

uint32_t ZlibUncompress(void* destination, const void* source, uint32_t n, uint32_t capacity) {
    if (!destination || !source || n == 0 || capacity == 0) return 0;
    // The first byte is unmasked in a copy; the caller's bytes stay as they are.
    uint8_t first = static_cast<const uint8_t*>(source)[0] ^ S().firstByteXor;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return 0;
    zs.next_out = static_cast<Bytef*>(destination);
    zs.avail_out = capacity;
    zs.next_in = &first;
    zs.avail_in = 1;
    int r = inflate(&zs, Z_NO_FLUSH);
    if (r == Z_OK && zs.avail_in == 0 && n > 1) {
        zs.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(source) + 1);
        zs.avail_in = n - 1;
        r = inflate(&zs, Z_FINISH);
    }
    uint32_t produced = static_cast<uint32_t>(zs.total_out);
    inflateEnd(&zs);
    return r == Z_STREAM_END ? produced : 0;
}

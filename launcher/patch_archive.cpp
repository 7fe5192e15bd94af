// Patch archives over the engine's zip-format pak archives.
#include "launcher/patch_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "engine/pak/pak.h"
#include "launcher/patch_paths.h"

namespace {
constexpr uint32_t kChunk = 1u << 20;
}  // namespace

bool EntryNamesEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == '/') x = '\\';
        if (y == '/') y = '\\';
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::unique_ptr<PatchArchive> PatchArchive::Open(const std::string& path, bool write) {
    auto a = std::unique_ptr<PatchArchive>(new PatchArchive());
    a->path_ = ToNativePath(path);
    a->write_ = write;
    a->handle_ = PakArchiveMount(a->path_.c_str(), write ? 2u : 0u);
    if (!a->handle_) return nullptr;
    char name[260];
    for (int rc = PakFindFirstEntryIn(a->handle_, "*", 0, name); rc == 1; rc = PakFindNextEntryIn(a->handle_, name))
        a->names_.emplace_back(name);
    return a;
}

bool PatchArchive::CreateEmpty(const std::string& path, bool ownVariant) {
    return PakArchiveCreate(ToNativePath(path).c_str(), ownVariant);
}

bool PatchArchive::IsOwnVariant() const { return handle_ && PakArchiveIsOwnVariant(handle_); }

int PatchArchive::Find(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (EntryNamesEqual(names_[i], name)) return static_cast<int>(i);
    return -1;
}

bool PatchArchive::ReadEntry(const std::string& name, std::string& out) const {
    if (!handle_ || name.empty()) return false;
    int h = PakOpenEntryIn(handle_, name.c_str(), 0);
    if (h == -1 || h == 0) return false;
    bool ok = PakReadWhole(h, out);
    if (ok) {
        const auto size = static_cast<uint32_t>(out.size());
        uLong crc = crc32(0, nullptr, 0);
        for (uint32_t done = 0; done < size; done += kChunk)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data()) + done, std::min(kChunk, size - done));
        ok = PakEntryCrcIs(h, static_cast<uint32_t>(crc));
    }
    PakCloseEntry(h);
    if (!ok) out.clear();
    return ok;
}

bool PatchArchive::WriteEntry(const std::string& name, const std::string& bytes) {
    if (!write_ || !handle_ || name.empty() || bytes.size() > 0xFFFFFFF0ull) return false;
    int h = PakCreateEntryIn(handle_, name.c_str(), 0);
    if (h == -1 || h == 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(kChunk, bytes.size() - done));
        ok = PakWriteEntry(h, bytes.data() + done, n) == n;
        done += n;
    }
    ok = PakCloseEntry(h) == 0 && ok;
    if (ok && Find(name) < 0) {
        char stored[260];
        names_.emplace_back(PakFindFirstEntryIn(handle_, name.c_str(), 0, stored) == 1 ? stored : name.c_str());
    }
    return ok;
}

bool PatchArchive::Close() {
    if (!handle_) return true;
    bool ok = PakArchiveUnmount(handle_) == 1;
    handle_ = 0;
    if (ok && rewrite_) ok = PakArchiveRebuild(path_.c_str()) == 1;
    rewrite_ = false;
    return ok;
}

PatchArchive::~PatchArchive() {
    if (handle_) PakArchiveUnmount(handle_);
}

bool IsZipFile(const std::string& path) {
    FILE* f = fopen(ToNativePath(path).c_str(), "rb");
    if (!f) return false;
    unsigned char b[2] = {0, 0};
    size_t n = fread(b, 1, 2, f);
    fclose(f);
    return n == 2 && (b[0] | 0x20) == 'p' && (b[1] | 0x20) == 'k';
}

bool RebuildArchive(const std::string& path) { return PakArchiveRebuild(ToNativePath(path).c_str()) == 1; }

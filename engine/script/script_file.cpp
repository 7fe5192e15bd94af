// Loading of compiled Kibra files: header, function table, string table, globals and the
// function-name index. Every offset and table is checked against the image before use.
#include "engine/script/script_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/byte_reader.h"
#include "engine/core/path.h"
#include "engine/pak/pak.h"

// ---- CStringHashTable ----

CStringHashTable::CStringHashTable(int bucketCount) : bucketCount_(bucketCount > 0 ? bucketCount : 0) {
    if (bucketCount_ > 0) {
        m_pHashTable = std::make_unique<uint32_t[]>(static_cast<size_t>(bucketCount_));
        tails_ = std::make_unique<uint32_t[]>(static_cast<size_t>(bucketCount_));
    }
}

int CStringHashTable::Hash(const char* key) const {
    if (!key) return -1;
    if (!*key || bucketCount_ <= 0) return 0;
    static constexpr int64_t kWeights[4] = {1, 10, 100, 1000};
    // 64-bit sum: no overflow for any key shorter than many gigabytes.
    int64_t sum = 0;
    for (size_t i = 0; key[i]; ++i) sum += static_cast<int64_t>(static_cast<int8_t>(key[i])) * kWeights[i & 3];
    uint64_t magnitude = sum < 0 ? static_cast<uint64_t>(-(sum + 1)) + 1 : static_cast<uint64_t>(sum);
    return static_cast<int>(magnitude % static_cast<uint64_t>(bucketCount_));
}

bool CStringHashTable::InsertData(const char* key, const void* data) {
    if (!m_pHashTable) {
        std::fputs("ERROR CStringHashTable::InsertData() m_pHashTable is NULL!\n", stdout);
        return false;
    }
    int bucket = Hash(key);
    if (bucket < 0) return false;
    entries_.push_back({key, data, 0});
    uint32_t id = static_cast<uint32_t>(entries_.size());
    size_t b = static_cast<size_t>(bucket);
    if (tails_[b]) entries_[tails_[b] - 1].next = id;
    else m_pHashTable[b] = id;
    tails_[b] = id;
    return true;
}

const void* CStringHashTable::GetAllEqualStringTable(const char* key) const {
    if (!m_pHashTable) {
        std::fputs("ERROR CStringHashTable::GetAllEqualStringTable() m_pHashTable is NULL!\n", stdout);
        return nullptr;
    }
    int bucket = Hash(key);
    if (bucket < 0) return nullptr;
    for (uint32_t id = m_pHashTable[static_cast<size_t>(bucket)]; id; id = entries_[id - 1].next)
        if (entries_[id - 1].key == key) return entries_[id - 1].data;
    return nullptr;
}

// ---- Reading the file ----

bool ReadScriptFileBytes(const char* fileName, std::vector<uint8_t>& out) {
    out.clear();
    if (!fileName || !IsSafePathName(fileName, PathNameKind::RelativePath)) return false;
    int handle = PakOpen(fileName, 0);
    if (handle == -1) return false;
    bool ok = PakReadWhole(handle, out);
    PakClose(handle);
    return ok;
}

// ---- CScriptFile ----

void CScriptFile::FreeCells::operator()(ScriptCell* p) const { std::free(p); }

CScriptFile::CScriptFile() = default;

CScriptFile::~CScriptFile() { Clear(); }

void CScriptFile::Clear() {
    if (globals_)
        for (int32_t i = 0; i < globalCount_; ++i) ScriptCellClear(globals_[static_cast<size_t>(i)]);
    globals_.reset();
    globalCount_ = 0;
    image_.reset();
    imageSize_ = 0;
    functions_.clear();
    strings_.clear();
    index_.reset();
    code_.reset();
}

int CScriptFile::Load(const char* fileName) {
    std::vector<uint8_t> bytes;
    if (!ReadScriptFileBytes(fileName, bytes)) return 0;
    if (!LoadFromMemory(bytes.data(), bytes.size())) return 0;
    name_ = fileName;
    return 1;
}

int CScriptFile::LoadFromMemory(const void* buffer, size_t size) {
    Clear();
    if (!buffer || size < kHeaderSize || size > 0x7FFFFFF0u) return 0;
    std::unique_ptr<uint8_t[]> image(new uint8_t[size + kImagePadding]());
    std::memcpy(image.get(), buffer, size);
    if (!Parse(std::move(image), static_cast<uint32_t>(size))) {
        Clear();
        return 0;
    }
    name_.clear();
    return 1;
}

namespace {
// True when a NUL-terminated text starts at off and ends inside the image.
bool TextInside(const uint8_t* image, uint32_t size, uint32_t off) {
    if (off >= size) return false;
    return std::memchr(image + off, 0, size - off) != nullptr;
}
}  // namespace

int CScriptFile::Parse(std::unique_ptr<uint8_t[]> image, uint32_t size) {
    ByteReader r(image.get(), size);
    uint32_t functionTable = r.u32(24);
    uint32_t functionCount = r.u32(28);
    uint32_t stringTable = r.u32(32);
    uint32_t stringCount = r.u32(36);
    uint32_t globalsDeclared = r.u32(40);
    if (!r.ok()) return 0;
    if (!r.hasRecords(functionTable, functionCount, kFunctionEntrySize)) return 0;
    if (!r.hasRecords(stringTable, stringCount, 4)) return 0;
    if (globalsDeclared >= kMaxGlobals) return 0;

    std::vector<ScriptFunction> functions;
    functions.reserve(functionCount);
    for (uint32_t i = 0; i < functionCount; ++i) {
        size_t at = functionTable + static_cast<size_t>(i) * kFunctionEntrySize;
        ScriptFunction f;
        f.codeOffset = r.u32(at);
        f.argCount = r.s32(at + 4);
        f.nameOffset = r.u32(at + 8);
        f.id = r.s32(at + 12);
        if (!r.ok()) return 0;
        if (f.codeOffset > size - 4) return 0;
        if (!TextInside(image.get(), size, f.nameOffset)) return 0;
        f.name = reinterpret_cast<const char*>(image.get() + f.nameOffset);
        functions.push_back(f);
    }
    std::vector<const char*> strings;
    strings.reserve(stringCount);
    for (uint32_t i = 0; i < stringCount; ++i) {
        uint32_t off = r.u32(stringTable + static_cast<size_t>(i) * 4);
        if (!r.ok() || !TextInside(image.get(), size, off)) return 0;
        strings.push_back(reinterpret_cast<const char*>(image.get() + off));
    }

    uint32_t cells = globalsDeclared + 1;
    auto* g = static_cast<ScriptCell*>(std::calloc(cells, sizeof(ScriptCell)));
    if (!g) return 0;

    image_ = std::move(image);
    imageSize_ = size;
    functions_ = std::move(functions);
    strings_ = std::move(strings);
    globals_.reset(g);
    globalCount_ = static_cast<int32_t>(cells);
    index_ = std::make_unique<CStringHashTable>(10000);
    for (const ScriptFunction& f : functions_) index_->InsertData(f.name, &f);
    code_ = std::make_unique<ScriptCode>(image_.get(), imageSize_, strings_);
    return 1;
}

const ScriptFunction* CScriptFile::FindFunction(const char* name) const {
    if (!index_ || !name) return nullptr;
    return static_cast<const ScriptFunction*>(index_->GetAllEqualStringTable(name));
}

const ScriptFunction* CScriptFile::FindFunctionById(int32_t id) const {
    for (const ScriptFunction& f : functions_)
        if (f.id == id) return &f;
    return nullptr;
}

const ScriptFunction* CScriptFile::GetFunction(int32_t index) const {
    if (index < 0 || index >= GetFunctionCount()) return nullptr;
    return &functions_[static_cast<size_t>(index)];
}

const char* CScriptFile::GetString(int32_t index) const {
    if (index < 0 || index >= GetStringCount()) return nullptr;
    return strings_[static_cast<size_t>(index)];
}

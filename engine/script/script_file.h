// Compiled Kibra script files: the loaded image, its function table, string constants, file-level
// variables and the function-name index.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/script_cell.h"
#include "engine/script/script_code.h"

// Function-name index: a fixed number of buckets, each a list of {owned key, data} in insertion order.
class CStringHashTable {
public:
    explicit CStringHashTable(int bucketCount);
    CStringHashTable(const CStringHashTable&) = delete;
    CStringHashTable& operator=(const CStringHashTable&) = delete;

    bool InsertData(const char* key, const void* data);
    const void* GetAllEqualStringTable(const char* key) const;
    // Bucket of a key: -1 for null, 0 for the empty text.
    int Hash(const char* key) const;
    int BucketCount() const { return bucketCount_; }

private:
    struct Entry {
        std::string key;
        const void* data;
        uint32_t next;  // 1 + index of the next entry of the bucket, 0 = last
    };
    int bucketCount_;
    // Per bucket: 1 + index of its first and last entry (0 = empty bucket).
    std::unique_ptr<uint32_t[]> m_pHashTable;
    std::unique_ptr<uint32_t[]> tails_;
    std::vector<Entry> entries_;
};

// One entry of the function table, read from the image at load.
struct ScriptFunction {
    uint32_t codeOffset;
    int32_t argCount;
    uint32_t nameOffset;
    int32_t id;
    const char* name;  // inside the image, NUL-terminated
};

class CScriptFile {
public:
    // Fixed header layout.
    static constexpr uint32_t kHeaderSize = 44;
    static constexpr uint32_t kFunctionEntrySize = 16;
    // Bytes of zeros kept after the image so that operand words can be read before their bound check.
    static constexpr uint32_t kImagePadding = 16;
    // Most file-level variables a file may declare.
    static constexpr uint32_t kMaxGlobals = 1u << 20;

    CScriptFile();
    ~CScriptFile();
    CScriptFile(const CScriptFile&) = delete;
    CScriptFile& operator=(const CScriptFile&) = delete;

    // Reads the file through the archive layer. 0 when it cannot be opened or is not a sound image.
    int Load(const char* fileName);
    int LoadFromMemory(const void* buffer, size_t size);

    const ScriptFunction* FindFunction(const char* name) const;
    const ScriptFunction* FindFunctionById(int32_t id) const;
    const char* GetString(int32_t index) const;
    const char* GetName() const { return name_.c_str(); }
    void SetName(const char* name) { name_ = name ? name : ""; }
    int32_t GetGlobalCount() const { return globalCount_; }

    int32_t GetFunctionCount() const { return static_cast<int32_t>(functions_.size()); }
    const ScriptFunction* GetFunction(int32_t index) const;
    int32_t GetStringCount() const { return static_cast<int32_t>(strings_.size()); }
    const uint8_t* Image() const { return image_.get(); }
    uint32_t ImageSize() const { return imageSize_; }
    // The code decoded for execution (built with the file).
    ScriptCode* Code() const { return code_.get(); }
    ScriptCell* Globals() { return globals_.get(); }
    const ScriptCell* Globals() const { return globals_.get(); }

    // Instances in the run list that were started in this file.
    int32_t instanceCount = 0;
    // Instance objects (alive or waiting for their step to end) that point at this file.
    int32_t references = 0;

private:
    int Parse(std::unique_ptr<uint8_t[]> image, uint32_t size);
    void Clear();

    std::unique_ptr<uint8_t[]> image_;
    uint32_t imageSize_ = 0;
    std::vector<ScriptFunction> functions_;
    std::vector<const char*> strings_;
    struct FreeCells {
        void operator()(ScriptCell* p) const;
    };
    std::unique_ptr<ScriptCell[], FreeCells> globals_;
    int32_t globalCount_ = 0;
    std::string name_;
    std::unique_ptr<CStringHashTable> index_;
    std::unique_ptr<ScriptCode> code_;
};

// Reads a whole file into bytes (the archive layer's open, size, read and close). False when it
// cannot be opened or read.
bool ReadScriptFileBytes(const char* fileName, std::vector<uint8_t>& out);

// Shape packs ("EWSP"): the pack record a shape cache keeps per opened pack with its shared
// palette, and the pack builder that makes, reads and writes pack files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PaletteRecord;

constexpr uint32_t kPackMagic = 0x50535745;  // "EWSP"
constexpr size_t kPackHeaderSize = 80;
constexpr size_t kPackEntrySize = 12;
constexpr size_t kPackPaletteSize = 512;

// One opened pack of a shape cache.
struct PackRecord {
    int32_t state = 0;  // 4 once registered
    std::string path;   // as the opening built it
    std::vector<uint16_t> palette;     // the pack palette (RGB565, 256 colours), empty when none
    PaletteRecord* shared = nullptr;   // made from `palette` while member frames use it
    int32_t references = 0;
};

// Makes the shared palette record on first use (in the display format) and counts a reference;
// false when it cannot be made.
bool AcquirePackPalette(PackRecord* pack, int colourCount);
// Drops one reference; the shared record and its variants go at zero.
void ReleasePackPalette(PackRecord* pack);

// One member of a parsed pack directory.
struct PackDirectoryEntry {
    std::string name;  // as stored (one leading backslash removed)
    uint32_t offset = 0, size = 0;
};
struct PackDirectory {
    int32_t type = 0;
    std::vector<uint16_t> palette;  // type 0x300 with a palette inside the file
    std::vector<PackDirectoryEntry> entries;  // in table order; bad entries left out
};
// Reads a pack's header, member table, names and palette, each checked against the bytes; false
// for a wrong magic or a table outside the bytes. Bad members are skipped (traced).
bool ParsePackDirectory(const uint8_t* bytes, size_t size, PackDirectory* out);

// Makes, reads and writes pack files (tools; the client never calls it).
class ShapePackBuilder {
public:
    struct Entry {
        std::string name;
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        bool ownsData = false;
    };

    ShapePackBuilder() = default;
    ~ShapePackBuilder();
    ShapePackBuilder(const ShapePackBuilder&) = delete;
    ShapePackBuilder& operator=(const ShapePackBuilder&) = delete;

    // False for a name already present (the caller keeps the data then). Owned data were
    // allocated with MemAlloc and are freed with the builder.
    bool AddEntry(const char* name, const uint8_t* data, uint32_t size, bool ownsData);
    void SetPalette(const uint8_t* colours512);
    // Reads a pack from memory; null (and nothing changed) for a wrong magic or bad ranges.
    // With copyData every member gets a copy; without it the entries point into a copy of the
    // bytes that the builder keeps.
    ShapePackBuilder* LoadFromMemory(const uint8_t* bytes, size_t size, bool copyData);
    ShapePackBuilder* LoadFromFile(const char* fileName, bool copyData);
    // Writes the pack through a temporary file renamed into place; false on any failure.
    bool Save(const char* fileName) const;
    // The bytes Save writes.
    std::vector<uint8_t> Serialise() const;

    const Entry* First();
    const Entry* Next();
    int Count() const { return static_cast<int>(entries_.size()); }
    int32_t GetType() const;
    const uint8_t* GetPalette() const { return palette_.empty() ? nullptr : palette_.data(); }
    bool IsPack() const;

private:
    uint8_t header_[kPackHeaderSize] = {};
    std::vector<uint8_t> palette_;  // 512 bytes when set
    std::vector<Entry> entries_;
    uint32_t nameBytes_ = 0;
    size_t iterator_ = 0;
    std::vector<std::unique_ptr<uint8_t[]>> loaded_;  // bytes that unowned entries point into
};

// Colour remap tables from "setting\stables.dat": blocks of 65536 little-endian 16-bit entries,
// entry c of a block being the replacement of colour c. Effects pick a block by index.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

class ShapeTable {
public:
    static constexpr int kMaxBlocks = 256;
    static constexpr int kEntries = 65536;
    static constexpr uint32_t kBlockBytes = kEntries * 2;

    ShapeTable() = default;
    ShapeTable(const ShapeTable&) = delete;
    ShapeTable& operator=(const ShapeTable&) = delete;
    virtual ~ShapeTable() = default;

    // Loads the file through the pak layer: the number of whole blocks kept (at most 256), or -1
    // when the file cannot be opened (the blocks held before are then kept).
    int ReadStablesFile(const char* fileName);
    // Block `index` as 65536 colours in host order, or null unless 0 <= index < count.
    const uint16_t* GetBlock(int index) const;
    int GetCount() const { return count_; }

private:
    using Block = std::array<uint16_t, kEntries>;
    int32_t count_ = 0;
    std::array<std::unique_ptr<Block>, kMaxBlocks> blocks_;
};

// Colour remap tables: reading the stables file block by block.
#include "client/world/remap/shape_table.h"

#include <vector>

#include "engine/core/byte_reader.h"
#include "engine/pak/pak.h"

// Decodes whole blocks of little-endian colours into owned arrays, packed from slot 0 in file
// order, so that GetBlock needs only count_ to tell which slots are filled.
int ShapeTable::ReadStablesFile(const char* fileName) {
    if (!fileName) return -1;
    const int handle = PakOpen(fileName, 0);
    if (handle == -1) return -1;
    // Pointers handed out earlier by GetBlock end here; a failed open has already returned and
    // leaves them valid.
    for (auto& b : blocks_) b.reset();
    count_ = 0;
    std::vector<uint8_t> bytes(kBlockBytes);
    while (count_ < kMaxBlocks) {
        if (PakRead(handle, bytes.data(), kBlockBytes) != kBlockBytes) break;  // a short block is dropped
        auto block = std::make_unique<Block>();
        ByteReader r(bytes.data(), bytes.size());
        for (int c = 0; c < kEntries; ++c) (*block)[static_cast<size_t>(c)] = r.u16(static_cast<size_t>(c) * 2);
        blocks_[static_cast<size_t>(count_++)] = std::move(block);
    }
    PakClose(handle);
    return count_;
}

const uint16_t* ShapeTable::GetBlock(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    return blocks_[static_cast<size_t>(index)]->data();
}

// The second password's ten keypad pictures (message 100): each a shape frame chain checked and
// expanded by the bounded frame loader into memory of its own, held as a ready shape handle of
// record kind 4 until the proc ends. The ten load together or not at all.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gfx/shape/shape_frame.h"

class KeypadPictures {
public:
    static constexpr int kCount = 10;
    // The record kind of a keypad picture.
    static constexpr int kPictureKind = 4;
    // The most memory one expanded picture may take.
    static constexpr uint64_t kMaxPictureMemory = 4u << 20;

    KeypadPictures() = default;
    ~KeypadPictures() { Clear(); }
    KeypadPictures(const KeypadPictures&) = delete;
    KeypadPictures& operator=(const KeypadPictures&) = delete;

    // Loads the ten frames; false (the pictures held before are kept, the ready flag as it was)
    // when one does not load. Pictures loaded again replace the earlier ones behind the same
    // handles (Picture keeps its addresses until Clear).
    bool Load(const std::array<std::span<const uint8_t>, kCount>& frames);
    void Clear();
    bool Ready() const { return ready_; }
    // The picture of an index 0 to 9, null outside or before the pictures arrived.
    ShapeHandle* Picture(int index);

private:
    struct Loaded {
        std::vector<uint64_t> memory;  // 8-aligned, as the expanded frames need
        ShapeHandle handle;
        ~Loaded() { ReleaseShapePalettes(&handle); }
    };
    std::array<std::unique_ptr<Loaded>, kCount> pictures_;
    bool ready_ = false;
};

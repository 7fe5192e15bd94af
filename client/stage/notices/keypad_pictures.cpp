// The keypad pictures: every frame chain goes through the shape code's checks before it is
// expanded, so a damaged picture from the server is refused, never drawn.
#include "client/stage/notices/keypad_pictures.h"

bool KeypadPictures::Load(const std::array<std::span<const uint8_t>, kCount>& frames) {
    std::array<std::unique_ptr<Loaded>, kCount> loaded;
    for (int k = 0; k < kCount; ++k) {
        const std::span<const uint8_t> bytes = frames[size_t(k)];
        if (bytes.empty()) return false;
        const uint64_t size = FrameMemorySize(bytes.data(), bytes.size());
        if (size == 0 || size > kMaxPictureMemory) return false;
        auto picture = std::make_unique<Loaded>();
        picture->memory.resize(size_t((size + 7) / 8));
        ShapeFrame* first = ExpandShapeFrame(bytes.data(), bytes.size(), reinterpret_cast<uint8_t*>(picture->memory.data()),
                                             picture->memory.size() * 8, nullptr);
        if (!first) return false;
        picture->handle.frame = first;
        picture->handle.state = kShapeReady;
        picture->handle.memorySize = uint32_t(size);
        loaded[size_t(k)] = std::move(picture);
    }
    // Pictures arriving again replace the earlier ones in place: the keypad's buttons hold the
    // handles' addresses while the keypad is open.
    for (int k = 0; k < kCount; ++k) {
        std::unique_ptr<Loaded>& kept = pictures_[size_t(k)];
        std::unique_ptr<Loaded>& fresh = loaded[size_t(k)];
        if (!kept) {
            kept = std::move(fresh);
            continue;
        }
        ReleaseShapePalettes(&kept->handle);  // while the old frames are still there
        kept->memory.swap(fresh->memory);
        kept->handle = fresh->handle;
        fresh->handle.frame = nullptr;  // its frames are the kept picture's now
    }
    ready_ = true;
    return true;
}

void KeypadPictures::Clear() {
    for (auto& picture : pictures_) picture.reset();
    ready_ = false;
}

ShapeHandle* KeypadPictures::Picture(int index) {
    if (!ready_ || index < 0 || index >= kCount || !pictures_[size_t(index)]) return nullptr;
    return &pictures_[size_t(index)]->handle;
}

// The coarse light map of the screen (one byte per 16 x 16 pixel cell): filled with the ambient
// level each frame, brightened by elliptical light stamps, then handed to the renderer's
// darkening pass.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class CLight {
public:
    static constexpr int kCellSize = 16;
    static constexpr int kMinStride = 122;  // bytes per light-map row at least
    static constexpr int kMinRows = 80;
    static constexpr int kBuiltInStamps = 22;
    static constexpr int kIndexedStamps = 256;
    static constexpr int kMaxView = 4096;  // pixels each way

    struct Stamp {
        int32_t id = 0;
        int32_t width = 0, height = 0;
        std::vector<uint8_t> bytes;  // row by row
    };

    CLight();
    CLight(const CLight&) = delete;
    CLight& operator=(const CLight&) = delete;
    virtual ~CLight() = default;

    // The view in pixels: grid = size / 16 + 2 cells each way. The map grows to hold the grid
    // plus one corner row and column; call only between frames (a recorded pass reads the map
    // when the list is flushed).
    void SetViewSize(int width, int height);
    void Clear();
    void AddLight(int x, int y, int id, int intensity) {
        if (disabled || id <= 0 || id > static_cast<int>(stamps_.size())) return;
        const HeldLight light{x, y, id, intensity, gridWidth, gridHeight};
        if (holding_) held_.push_back(light);
        else StampOne(light);
    }
    // While held, lights are kept in order and stamped when released (or when the map is read):
    // the same map, added while the stamps and the map are in the cache (a frame's object pass).
    void HoldLights(bool hold);
    // Records the darkening pass for the screen position (x, y); nothing while not lit.
    void Apply(int x, int y);
    void AddStamp(int id, int width, int height, const uint8_t* bytes);
    void InitStamps();

    uint8_t ambientLevel = 50;
    uint8_t disabled = 0;
    int32_t drawLayer = 0;
    int32_t gridWidth = 52, gridHeight = 40;

    const uint8_t* LightMap() const {
        StampHeld();
        return map_.data();
    }
    int Stride() const { return stride_; }
    int Rows() const { return rows_; }
    uint8_t Cell(int column, int row) const {
        StampHeld();
        return map_[static_cast<size_t>(row) * stride_ + column];
    }
    const std::map<int32_t, Stamp>& Stamps() const { return stamps_; }

private:
    // A light as AddLight was given it, with the grid of that moment.
    struct HeldLight {
        int32_t x, y, id, intensity, gridWidth, gridHeight;
    };
    void StampOne(const HeldLight& light) const;
    void StampHeld() const;

    mutable std::vector<uint8_t> map_;
    mutable std::vector<HeldLight> held_;
    bool holding_ = false;
    int stride_ = kMinStride, rows_ = kMinRows;
    std::map<int32_t, Stamp> stamps_;
    // The stamps of small ids by id (size and bytes of the map's nodes, which stay put), so a
    // light finds its stamp in one flat table without walking the map.
    struct StampView {
        int32_t width = 0, height = 0;
        const uint8_t* bytes = nullptr;
    };
    std::vector<StampView> stampById_;
};

// The built-in stamp n (1 to 22): 4n - 3 by 2n - 1 values, row by row.
std::vector<uint8_t> BuiltInLightStamp(int n);

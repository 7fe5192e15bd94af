// The light map, its stamps and the darkening pass.
#include "client/world/light/light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/render/draw_list.h"

namespace {

// The stamp bytes known exactly: stamp 2 whole, and stamp 3's top and middle rows (its bottom
// row repeats the top row, as stamp 2's does).
constexpr uint8_t kStamp2[15] = {58, 94, 128, 94, 58, 116, 187, 255, 187, 116, 58, 94, 128, 94, 58};
constexpr uint8_t kStamp3Top[9] = {8, 21, 47, 69, 76, 69, 47, 22, 5};
constexpr uint8_t kStamp3Middle[9] = {76, 106, 164, 229, 255, 229, 164, 106, 66};

// Every other value: 255 * exp(-(r / 0.52)^1.8) with r the elliptical distance from the centre
// cell, semi-axes 2n + 0.25 and n + 0.25 cells; fitted by least squares to the known bytes of
// stamps 2 and 3 (it gives 255 at the centre and falls to near 0 at the rim).
uint8_t Falloff(int n, int dx, int dy) {
    const double a = (2.0 * n + 0.25), b = (n + 0.25);
    const double r = std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
    const double v = 255.0 * std::exp(-std::pow(r / 0.52, 1.8));
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

int64_t Div(int64_t a, int64_t b) { return a / b; }  // truncating, as the engine divides

}  // namespace

std::vector<uint8_t> BuiltInLightStamp(int n) {
    if (n < 1 || n > CLight::kBuiltInStamps) return {};
    const int w = 4 * n - 3, h = 2 * n - 1;
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h);
    if (n == 2) return std::vector<uint8_t>(std::begin(kStamp2), std::end(kStamp2));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bytes[static_cast<size_t>(y) * w + x] = Falloff(n, x - w / 2, y - h / 2);
    bytes[static_cast<size_t>(h / 2) * w + w / 2] = 255;
    if (n == 3) {
        std::memcpy(&bytes[0], kStamp3Top, 9);
        std::memcpy(&bytes[2 * 9], kStamp3Middle, 9);
        std::memcpy(&bytes[4 * 9], kStamp3Top, 9);
    }
    return bytes;
}

CLight::CLight() {
    map_.assign(static_cast<size_t>(stride_) * rows_, 0);
    InitStamps();
}

void CLight::InitStamps() {
    for (int n = 1; n <= kBuiltInStamps; ++n) {
        const std::vector<uint8_t> bytes = BuiltInLightStamp(n);
        AddStamp(n, 4 * n - 3, 2 * n - 1, bytes.data());
    }
}

void CLight::AddStamp(int id, int width, int height, const uint8_t* bytes) {
    if (width <= 0 || height <= 0 || !bytes) return;
    StampHeld();
    Stamp& s = stamps_[id];
    s.id = id, s.width = width, s.height = height;
    s.bytes.assign(bytes, bytes + static_cast<size_t>(width) * height);
    if (id >= 0 && id < kIndexedStamps) {
        if (stampById_.size() <= static_cast<size_t>(id)) stampById_.resize(static_cast<size_t>(id) + 1);
        stampById_[static_cast<size_t>(id)] = {s.width, s.height, s.bytes.data()};
    }
}

void CLight::SetViewSize(int width, int height) {
    StampHeld();
    // Views beyond the renderer's largest screen are taken as that screen.
    gridWidth = static_cast<int32_t>(Div(std::clamp(width, 0, kMaxView), kCellSize) + 2);
    gridHeight = static_cast<int32_t>(Div(std::clamp(height, 0, kMaxView), kCellSize) + 2);
    const int stride = std::max(kMinStride, gridWidth + 1), rows = std::max(kMinRows, gridHeight + 1);
    if (stride != stride_ || rows != rows_) {
        stride_ = stride, rows_ = rows;
        map_.assign(static_cast<size_t>(stride_) * rows_, ambientLevel);
    }
}

void CLight::Clear() {
    held_.clear();  // lights of the frame before are gone with its map
    std::memset(map_.data(), ambientLevel, map_.size());
    disabled = ambientLevel == 255;
}

void CLight::HoldLights(bool hold) {
    if (!hold) StampHeld();
    holding_ = hold;
}

void CLight::StampHeld() const {
    for (const HeldLight& light : held_) StampOne(light);
    held_.clear();
}

void CLight::StampOne(const HeldLight& light) const {
    const int x = light.x, y = light.y, id = light.id, intensity = light.intensity;
    const int64_t gridWidth = light.gridWidth, gridHeight = light.gridHeight;
    StampView s;
    if (static_cast<size_t>(id) < stampById_.size() && stampById_[static_cast<size_t>(id)].bytes) {
        s = stampById_[static_cast<size_t>(id)];
    } else {
        const auto found = stamps_.find(id);
        if (found == stamps_.end()) return;
        s = {found->second.width, found->second.height, found->second.bytes.data()};
    }
    const int64_t w = s.width, h = s.height;
    const int64_t left = Div(x, kCellSize) - w / 2, top = Div(y, kCellSize) - h / 2;
    if (left >= gridWidth || top >= gridHeight || left + w < 0 || top + h < 0) return;
    const int64_t sx = std::max<int64_t>(-left, 0), sy = std::max<int64_t>(-top, 0);
    const int64_t cx = std::max<int64_t>(left, 0), cy = std::max<int64_t>(top, 0);
    const int64_t cw = std::min<int64_t>(w - sx, gridWidth - cx), ch = std::min<int64_t>(h - sy, gridHeight - cy);
    const bool small = intensity >= 0 && intensity <= 0xFFFF;  // no sum leaves 32 bits or goes below 0
    for (int64_t j = 0; j < ch; ++j) {
        uint8_t* cell = &map_[static_cast<size_t>((cy + j) * stride_ + cx)];
        const uint8_t* src = s.bytes + static_cast<size_t>((sy + j) * w + sx);
        if (small) {
            for (int64_t i = 0; i < cw; ++i)
                cell[i] = static_cast<uint8_t>(std::min<uint32_t>(cell[i] + ((uint32_t{src[i]} * static_cast<uint32_t>(intensity)) >> 5), 255));
            continue;
        }
        for (int64_t i = 0; i < cw; ++i) {
            const int64_t v = cell[i] + ((int64_t{src[i]} * intensity) >> 5);
            cell[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
        }
    }
}

void CLight::Apply(int x, int y) {
    StampHeld();
    if (ambientLevel == 255) return;
    RecordLightMap(x % kCellSize - kCellSize, y % kCellSize - kCellSize, gridWidth, gridHeight, stride_, rows_,
                   map_.data(), drawLayer);
}

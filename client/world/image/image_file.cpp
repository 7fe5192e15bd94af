// Picture object: setting, resampling and saving.
#include "client/world/image/image_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/image/jpeg_picture.h"
#include "gfx/image/output_file.h"
#include "gfx/image/png_picture.h"

namespace {

// The three 5/6-bit or 8-bit planes of one pixel, and back.
void Split(const uint8_t* p, int kind, int out[3]) {
    if (kind == kResize24) {
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
        return;
    }
    uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    if (kind == kResize555) out[0] = (v >> 10) & 0x1F, out[1] = (v >> 5) & 0x1F, out[2] = v & 0x1F;
    else out[0] = (v >> 11) & 0x1F, out[1] = (v >> 5) & 0x3F, out[2] = v & 0x1F;
}

void Join(const int in[3], int kind, uint8_t* p) {
    if (kind == kResize24) {
        p[2] = static_cast<uint8_t>(in[0]), p[1] = static_cast<uint8_t>(in[1]), p[0] = static_cast<uint8_t>(in[2]);
        return;
    }
    uint16_t v = kind == kResize555 ? static_cast<uint16_t>((in[0] << 10) | (in[1] << 5) | in[2])
                                    : static_cast<uint16_t>((in[0] << 11) | (in[1] << 5) | in[2]);
    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void ResizePixels(int sw, int sh, const void* source, int tw, int th, std::vector<uint8_t>& target, int kind) {
    const int bpp = kind == kResize24 ? 3 : 2;
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0 || !source) {
        target.clear();
        return;
    }
    target.assign(static_cast<size_t>(tw) * th * bpp, 0);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    if (sw == tw && sh == th) {
        std::memcpy(target.data(), src, target.size());
        return;
    }
    auto at = [&](int x, int y) { return src + (static_cast<size_t>(y) * sw + x) * bpp; };
    const float ry = th > 1 ? static_cast<float>(sh - 1) / static_cast<float>(th - 1) : 0.0f;
    const float rx = tw > 1 ? static_cast<float>(sw - 1) / static_cast<float>(tw - 1) : 0.0f;
    for (int i = 0; i < th; ++i) {
        float sy = ry * static_cast<float>(i);
        int y0 = std::min(static_cast<int>(sy), std::max(sh - 2, 0));
        float fy = sy - static_cast<float>(y0);
        int y1 = std::min(y0 + 1, sh - 1);
        for (int j = 0; j < tw; ++j) {
            float sx = rx * static_cast<float>(j);
            int x0 = std::min(static_cast<int>(sx), sw - 1);
            float fx = sx - static_cast<float>(x0);
            int x1 = x0 + 1;
            if (x1 >= sw) x1 = x0, fx = 0.0f;  // the last column: the right neighbour has weight 0
            int a[3], b[3], c[3], d[3], out[3];
            Split(at(x0, y0), kind, a);
            Split(at(x1, y0), kind, b);
            Split(at(x0, y1), kind, c);
            Split(at(x1, y1), kind, d);
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<int>((a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy);
            Join(out, kind, target.data() + (static_cast<size_t>(i) * tw + j) * bpp);
        }
    }
}

bool CImageFile::SetPixels(const uint16_t* source, int w, int h, int wantedWidth, int wantedHeight) {
    if (!source || w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    depth = 16;
    bytesPerPixel = 2;
    pixels.resize(static_cast<size_t>(w) * h * 2);
    std::memcpy(pixels.data(), source, pixels.size());
    if (wantedWidth != w || wantedHeight != h) return Resize(wantedWidth, wantedHeight);
    return true;
}

bool CImageFile::Resize(int w, int h) {
    if (bytesPerPixel != 2 || w <= 0 || h <= 0 || pixels.empty()) return false;
    std::vector<uint8_t> out;
    ResizePixels(width, height, pixels.data(), w, h, out, depth == 16 ? kResize565 : kResize555);
    pixels.swap(out);
    width = w;
    height = h;
    return true;
}

size_t CImageFile::EncodeTgaRle() {
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    const size_t raw = static_cast<size_t>(width) * height * bpp;
    scratch.assign(raw + (raw + 127) / 128, 0);
    size_t out = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * width * bpp;
        auto px = [&](int x) { return row + static_cast<size_t>(x) * bpp; };
        auto same = [&](int a, int b) { return std::memcmp(px(a), px(b), bpp) == 0; };
        int x = 0;
        while (x < width) {
            int left = width - x;
            int n = 1;
            if (left >= 2)
                while (n < left && n < 128 && same(x, x + n)) ++n;
            if (n >= 2) {
                scratch[out++] = static_cast<uint8_t>(0x80 | (n - 1));
                std::memcpy(&scratch[out], px(x), bpp);
                out += bpp;
            } else {
                n = 1;
                while (n < left && n < 128 && !same(x, x + n)) ++n;
                scratch[out++] = static_cast<uint8_t>(n - 1);
                std::memcpy(&scratch[out], px(x), bpp * static_cast<size_t>(n));
                out += bpp * static_cast<size_t>(n);
            }
            x += n;
        }
    }
    return out;
}

bool CImageFile::SaveTga(const char* path, bool rle) {
    if (pixels.empty() || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
    uint8_t header[18] = {};
    header[2] = rle ? 10 : 2;
    PutLe16(header + 12, width);
    PutLe16(header + 14, height);
    header[16] = static_cast<uint8_t>(depth);
    PictureOutputFile out(path);
    if (!out.file()) return false;
    const uint8_t* data = pixels.data();
    size_t size = static_cast<size_t>(width) * height * bytesPerPixel;
    if (rle) {
        size = EncodeTgaRle();
        data = scratch.data();
    }
    if (std::fwrite(header, 1, sizeof header, out.file()) != sizeof header) return false;
    if (std::fwrite(data, 1, size, out.file()) != size) return false;
    return out.Commit();
}

bool CImageFile::SaveJpegFile(const char* path, int quality) {
    if (depth == 0 || pixels.empty() || bytesPerPixel != 2) return false;
    SetJpegQuality(quality);
    return JpegWriteFile(path, width, height, pixels.data()) == 1;
}

bool CImageFile::SavePngFile(const char* path) {
    if (pixels.empty() || bytesPerPixel != 2) return false;
    return ::SavePngFile(path, pixels.data(), width, height) == 1;
}

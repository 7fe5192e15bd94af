// Picture object: loading, converting, resampling, packing and saving.
#include "client/world/image/image_file.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/core/byte_reader.h"
#include "engine/core/file_api.h"
#include "engine/pak/pak.h"
#include "engine/util/client_utils.h"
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
    // The word is built from its low byte first, so the result depends neither on the host's byte
    // order nor on the alignment of p.
    uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    // 555 ignores the top bit and gives each plane five bits, while 565 gives the middle plane
    // six. 0xF800 splits into 31, 0, 0 as 565 but into 30, 0, 0 as 555, so the kind must match the
    // pixels.
    if (kind == kResize555) out[0] = (v >> 10) & 0x1F, out[1] = (v >> 5) & 0x1F, out[2] = v & 0x1F;
    else out[0] = (v >> 11) & 0x1F, out[1] = (v >> 5) & 0x3F, out[2] = v & 0x1F;
}

void Join(const int in[3], int kind, uint8_t* p) {
    if (kind == kResize24) {
        p[2] = static_cast<uint8_t>(in[0]), p[1] = static_cast<uint8_t>(in[1]), p[0] = static_cast<uint8_t>(in[2]);
        return;
    }
    // The planes are not masked here: each must already fit its field (0..31, or 0..63 for the
    // middle plane of 565), or it spills into its neighbour. Blends of values from Split stay in
    // range.
    uint16_t v = kind == kResize555 ? static_cast<uint16_t>((in[0] << 10) | (in[1] << 5) | in[2])
                                    : static_cast<uint16_t>((in[0] << 11) | (in[1] << 5) | in[2]);
    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
}

// Keeps the low 16 bits only, so callers check the range first: SaveTga refuses sides above
// 0xFFFF, and Pack refuses sides above 0x7FFF and lengths above 0xFFFF.
void PutLe16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Negative sides matter for BMP, whose header fields are signed: a top-down BMP states a negative
// height and is refused here.
bool SideOk(int64_t side) { return side > 0 && side <= kImageFileMaxSide; }

// Bytes of a picture of the size; the sides are capped, so the product cannot overflow.
size_t PictureBytes(int w, int h, int bpp) { return static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(bpp); }

// A whole disk file (false when missing, unreadable or larger than the loaders read).
bool ReadDiskFile(const char* path, std::vector<uint8_t>& out) {
    out.clear();
    const int handle = FileOpen(path, 0);
    if (handle < 0) return false;
    const uint32_t size = FileGetSize(handle);
    // The size is tested before the buffer grows, so an oversized file costs no allocation.
    bool ok = size <= kImageFileMaxBytes;
    if (ok) {
        out.resize(size);
        // An empty file counts as read and leaves out empty; refusing it is left to the decoders.
        // A short read is a failure.
        ok = size == 0 || FileRead(handle, out.data(), size) == size;
    }
    FileClose(handle);
    if (!ok) out.clear();
    return ok;
}

// Turns a picture upside down, row by row.
void FlipRows(std::vector<uint8_t>& pixels, int w, int h, int bpp) {
    const size_t row = static_cast<size_t>(w) * static_cast<size_t>(bpp);
    // Swapping the first half with the second is enough, and the middle row of an odd height stays
    // put: with h = 5, rows 0 and 4 and rows 1 and 3 change places.
    for (int i = 0; i < h / 2; ++i)
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(i)),
                         pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(i + 1)),
                         pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(h - 1 - i)));
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Corners map onto corners: the first and last target samples fall on the first and last source
// samples, and each target pixel blends its four source neighbours plane by plane. The source rows
// must be tightly packed, without padding.
void ResizePixels(int sw, int sh, const void* source, int tw, int th, std::vector<uint8_t>& target, int kind) {
    const int bpp = kind == kResize24 ? 3 : 2;
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0 || !source) {
        target.clear();
        return;
    }
    // The target is overwritten before the source is read, so source must not point into it.
    // Resize therefore passes a separate vector and swaps afterwards.
    target.assign(static_cast<size_t>(tw) * th * bpp, 0);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    if (sw == tw && sh == th) {
        std::memcpy(target.data(), src, target.size());
        return;
    }
    auto at = [&](int x, int y) { return src + (static_cast<size_t>(y) * sw + x) * bpp; };
    // The step is (source - 1) / (target - 1), and a target of one row would divide by zero, hence
    // the 0 step. Going from 3 rows to 5 gives 0.5, so target row 3 samples source row 1.5.
    const float ry = th > 1 ? static_cast<float>(sh - 1) / static_cast<float>(th - 1) : 0.0f;
    const float rx = tw > 1 ? static_cast<float>(sw - 1) / static_cast<float>(tw - 1) : 0.0f;
    for (int i = 0; i < th; ++i) {
        float sy = ry * static_cast<float>(i);
        // The upper row stops at the last but one, so the bottom target row takes its full weight
        // from y1: with 3 source and 5 target rows, i = 4 gives sy = 2, y0 = 1, fy = 1, y1 = 2. A
        // one-row source gives y0 = y1 = 0.
        int y0 = std::min(static_cast<int>(sy), std::max(sh - 2, 0));
        float fy = sy - static_cast<float>(y0);
        int y1 = std::min(y0 + 1, sh - 1);
        for (int j = 0; j < tw; ++j) {
            float sx = rx * static_cast<float>(j);
            // Unlike y0, x0 may be the last column itself, which is why its missing right
            // neighbour is handled below.
            int x0 = std::min(static_cast<int>(sx), sw - 1);
            float fx = sx - static_cast<float>(x0);
            int x1 = x0 + 1;
            if (x1 >= sw) x1 = x0, fx = 0.0f;  // the last column: the right neighbour has weight 0
            int a[3], b[3], c[3], d[3], out[3];
            Split(at(x0, y0), kind, a);
            Split(at(x1, y0), kind, b);
            Split(at(x0, y1), kind, c);
            Split(at(x1, y1), kind, d);
            // The planes are blended separately, since blending whole 16-bit words would carry
            // from one plane into the next. The cast truncates: 10 and 13 at equal weights give
            // 11.5, stored as 11.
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
    // The copy is already in place here, so when Resize refuses a wanted size below 1, the result
    // is false but the picture stays loaded at w x h.
    if (wantedWidth != w || wantedHeight != h) return Resize(wantedWidth, wantedHeight);
    return true;
}

bool CImageFile::Resize(int w, int h) {
    // Only 16-bit pictures can be resampled; 24- and 32-bit ones have to go through ConvertTo16
    // first.
    if (bytesPerPixel != 2 || w <= 0 || h <= 0 || pixels.empty()) return false;
    std::vector<uint8_t> out;
    // The depth picks the plane layout, and width and height must still hold the old size here
    // because they describe the source buffer.
    ResizePixels(width, height, pixels.data(), w, h, out, depth == 16 ? kResize565 : kResize555);
    pixels.swap(out);
    width = w;
    height = h;
    return true;
}

// Each row becomes a series of packets of 1 to 128 pixels: a run is a head byte of 0x80 + n - 1
// and one pixel, a raw packet a head byte of n - 1 and n pixels. Returns 0 when the buffer is
// smaller than the stated size.
size_t CImageFile::EncodeTgaRle() {
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    const size_t raw = static_cast<size_t>(width) * height * bpp;
    if (pixels.size() < raw) return 0;
    // Packets never cross a row end, so a narrow picture needs up to one packet byte a pixel:
    // 1/128 of the pixel bytes is not enough there.
    scratch.assign(raw + std::max((raw + 127) / 128, static_cast<size_t>(width) * static_cast<size_t>(height)), 0);
    size_t out = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * width * bpp;
        auto px = [&](int x) { return row + static_cast<size_t>(x) * bpp; };
        auto same = [&](int a, int b) { return std::memcmp(px(a), px(b), bpp) == 0; };
        int x = 0;
        while (x < width) {
            int left = width - x;
            // Counts how many pixels from x on equal the one at x; two are enough for a run
            // packet.
            int n = 1;
            if (left >= 2)
                while (n < left && n < 128 && same(x, x + n)) ++n;
            if (n >= 2) {
                // The count is stored less one, so the longest run of 128 fits the low seven bits:
                // 0x80 | 127 is 0xFF.
                scratch[out++] = static_cast<uint8_t>(0x80 | (n - 1));
                std::memcpy(&scratch[out], px(x), bpp);
                out += bpp;
            } else {
                // A raw packet ends before the next pixel equal to its first one, and repeats
                // among the later pixels are copied along. The row A B B C becomes one raw packet
                // with head byte 3.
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
    // The TGA header has 16-bit fields for both sides, so larger pictures cannot be described.
    if (pixels.empty() || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
    uint8_t header[18] = {};
    // Type 2 is plain true colour and type 10 its run-length form, the same two types that
    // LoadTgaMemory accepts.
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
        // The pointer is taken after EncodeTgaRle has run, because that call reallocates scratch.
        data = scratch.data();
    }
    if (std::fwrite(header, 1, sizeof header, out.file()) != sizeof header) return false;
    if (std::fwrite(data, 1, size, out.file()) != size) return false;
    // Commit comes last, after every byte is written; the returns above leave without it, so a
    // partial file is not put in place under the path.
    return out.Commit();
}

bool CImageFile::SaveJpegFile(const char* path, int quality) {
    if (depth == 0 || pixels.empty() || bytesPerPixel != 2) return false;
    // The quality is not an argument of JpegWriteFile, so it has to be set before the call.
    SetJpegQuality(quality);
    return JpegWriteFile(path, width, height, pixels.data()) == 1;
}

bool CImageFile::SavePngFile(const char* path) {
    if (pixels.empty() || bytesPerPixel != 2) return false;
    // The leading :: selects the free function; without it the name would find this member, which
    // takes different arguments.
    return ::SavePngFile(path, pixels.data(), width, height) == 1;
}

bool CImageFile::LoadTgaMemory(std::span<const uint8_t> bytes) {
    ByteReader in(bytes);
    const uint8_t type = in.u8(2);
    int d = in.u8(16);
    const int w = in.u16(12), h = in.u16(14);
    const uint8_t descriptor = in.u8(17);
    // The header reads above are unchecked one by one; this single test covers them all before any
    // value is used.
    if (!in.ok() || (type != 2 && type != 10)) return false;
    // 16-bit TGA pixels are laid out as 555 with a spare top bit, so they are labelled 15.
    // Otherwise ConvertTo16 and Resize would treat them as 565.
    if (d == 16) d = 15;
    if (d != 15 && d != 24 && d != 32) return false;
    if (!SideOk(w) || !SideOk(h)) return false;
    // Rounds up to whole bytes, so depth 15 gives 22 / 8 = 2, 24 gives 3 and 32 gives 4.
    const int bpp = (d + 7) / 8;
    const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(bpp);
    // Bit 0x20 of the descriptor marks the top row as stored first. Without it the file starts at
    // the bottom row, and the rows are reversed, as pixels is kept top row first.
    const bool bottomUp = (descriptor & 0x20) == 0;
    // The input must be able to hold the picture before it is allocated: every row for type 2,
    // and for type 10 at least one packet of 1 + bpp bytes per 128 pixels.
    const size_t total = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t rest = bytes.size() > 18 ? bytes.size() - 18 : 0;
    // For example, 256 x 1 pixels at 24 bits in type 10 need at least (256 + 127) / 128 = 2
    // packets of 4 bytes, so fewer than 8 bytes after the header are refused.
    if (type == 2 ? rest / rowBytes < static_cast<size_t>(h) : rest / static_cast<size_t>(1 + bpp) < (total + 127) / 128)
        return false;
    std::vector<uint8_t> out(PictureBytes(w, h, bpp));
    if (type == 2) {
        for (int r = 0; r < h; ++r) {
            std::span<const uint8_t> row = in.bytes(18 + rowBytes * static_cast<size_t>(r), rowBytes);
            if (!in.ok()) return false;
            const int target = bottomUp ? h - 1 - r : r;
            std::memcpy(out.data() + rowBytes * static_cast<size_t>(target), row.data(), rowBytes);
        }
    } else {
        // produced counts pixels while at is a byte offset from the start of the file, beginning
        // right after the 18-byte header.
        size_t produced = 0, at = 18;
        while (produced < total) {
            const uint8_t packet = in.u8(at++);
            if (!in.ok()) return false;
            // A packet that runs past the picture stops at its end.
            const size_t n = std::min<size_t>((packet & 0x7F) + 1, total - produced);
            uint8_t* dst = out.data() + produced * static_cast<size_t>(bpp);
            if (packet & 0x80) {
                std::span<const uint8_t> value = in.bytes(at, static_cast<size_t>(bpp));
                if (!in.ok()) return false;
                for (size_t i = 0; i < n; ++i) std::memcpy(dst + i * static_cast<size_t>(bpp), value.data(), value.size());
                at += static_cast<size_t>(bpp);
            } else {
                const size_t stated = static_cast<size_t>((packet & 0x7F) + 1) * static_cast<size_t>(bpp);
                std::span<const uint8_t> values = in.bytes(at, n * static_cast<size_t>(bpp));
                if (!in.ok()) return false;
                std::memcpy(dst, values.data(), values.size());
                at += stated;
            }
            produced += n;
        }
        // Turned only once everything is unpacked, because a packet in a file may run across a row
        // end and so cannot be placed row by row.
        if (bottomUp) FlipRows(out, w, h, bpp);
    }
    return Adopt(out, w, h, d);
}

bool CImageFile::Load(const char* path) {
    const int handle = PakOpen(path, 0);
    if (handle < 0) return false;
    std::vector<uint8_t> data;
    // The size is checked before the read, and the handle is closed below whether or not the read
    // succeeds.
    const bool read = PakGetSize(handle) <= kImageFileMaxBytes && PakReadWhole(handle, data);
    PakClose(handle);
    return read && LoadTgaMemory(data);
}

bool CImageFile::LoadBmpMemory(std::span<const uint8_t> bytes) {
    ByteReader in(bytes);
    const uint32_t dataOffset = in.u32(10);
    const int32_t w = in.s32(18), h = in.s32(22);
    const uint16_t planes = in.u16(26), bits = in.u16(28);
    const uint32_t compression = in.u32(30);
    if (!in.ok() || planes != 1 || bits != 24 || compression != 0) return false;
    if (!SideOk(w) || !SideOk(h)) return false;
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    // BMP rows are padded to a multiple of four bytes: a width of 2 gives 6 pixel bytes and a
    // stride of (6 + 3) & ~3 = 8.
    const size_t stride = (rowBytes + 3) & ~static_cast<size_t>(3);
    // Checks the last stored row before the picture is allocated. Its padding is not demanded, so
    // a file that ends right after the last pixel still loads.
    if (!in.has(dataOffset + stride * static_cast<size_t>(h - 1), rowBytes)) return false;
    std::vector<uint8_t> out(PictureBytes(w, h, 3));
    for (int r = 0; r < h; ++r) {
        std::span<const uint8_t> row = in.bytes(dataOffset + stride * static_cast<size_t>(r), rowBytes);
        if (!in.ok()) return false;
        // With a positive height the BMP stores its bottom row first, so stored row 0 goes to row
        // h - 1.
        std::memcpy(out.data() + rowBytes * static_cast<size_t>(h - 1 - r), row.data(), rowBytes);
    }
    return Adopt(out, w, h, 24);
}

// The decoders call this last, after every check, so a failed load leaves the former picture
// whole. After the swap the old pixels sit in the caller's vector and are freed with it.
bool CImageFile::Adopt(std::vector<uint8_t>& decoded, int w, int h, int bits) {
    pixels.swap(decoded);
    width = w;
    height = h;
    depth = bits;
    bytesPerPixel = (bits + 7) / 8;
    return true;
}

bool CImageFile::LoadBmp(const char* path) {
    std::vector<uint8_t> data;
    return ReadDiskFile(path, data) && LoadBmpMemory(data);
}

bool CImageFile::DecodeJpegMemory(const void* bytes, size_t length) {
    int w = 0, h = 0;
    // JpegReadInfo must come first: JpegDecodePixels is given no input bytes and works on the
    // picture opened here, so no other JPEG may be opened between the two calls.
    if (!bytes || length == 0 || !JpegReadInfo(bytes, length, &w, &h)) return false;
    if (!SideOk(w) || !SideOk(h)) return false;
    std::vector<uint8_t> out(PictureBytes(w, h, 2));
    if (!JpegDecodePixels(out.data(), w, kJpegRgb565)) return false;
    return Adopt(out, w, h, 16);
}

bool CImageFile::LoadFromFile(const char* path) {
    std::vector<uint8_t> data;
    return ReadDiskFile(path, data) && DecodeJpegMemory(data.data(), data.size());
}

bool CImageFile::DecodePngMemoryData(std::span<const uint8_t> bytes) {
    int w = 0, h = 0;
    if (bytes.empty() || !GetPngInfo(bytes.data(), bytes.size(), &w, &h)) return false;
    if (!SideOk(w) || !SideOk(h)) return false;
    std::vector<uint8_t> out(PictureBytes(w, h, 2));
    // This call receives the length but not the bytes, so it relies on the GetPngInfo call just
    // before it for the same data.
    if (!DecodePngMemory(out.data(), bytes.size(), 0)) return false;
    return Adopt(out, w, h, 16);
}

bool CImageFile::LoadPngFile(const char* path) {
    std::vector<uint8_t> data;
    return ReadDiskFile(path, data) && DecodePngMemoryData(data);
}

bool CImageFile::ConvertTo16(int d) {
    if (d != 15 && d != 16) return false;
    if (pixels.empty() || width <= 0 || height <= 0) return false;
    if (d == depth) return true;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (bytesPerPixel == 2) {
        // Pictures that already have two bytes a pixel are converted in place; the converters are
        // given the length in bytes, not in pixels.
        auto* words = reinterpret_cast<uint16_t*>(pixels.data());  // the buffer comes from operator new
        if (d == 16) Convert555To565(words, count * 2);
        else Convert565To555(words, count * 2);
    } else if (bytesPerPixel == 3 || bytesPerPixel == 4) {
        if (pixels.size() < count * static_cast<size_t>(bytesPerPixel)) return false;
        std::vector<uint8_t> out(count * 2);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = pixels.data() + i * static_cast<size_t>(bytesPerPixel);
            // The 24- and 32-bit buffers hold blue, green, red in that order; a fourth byte is
            // dropped.
            const int blue = p[0], green = p[1], red = p[2];
            // Low bits are cut off, not rounded. Red 255, green 128, blue 8 become 0xFC01 as 565
            // and 0x7E01 as 555.
            const uint16_t v = d == 16 ? static_cast<uint16_t>(((green >> 2) << 5) | (blue >> 3) | ((red >> 3) << 11))
                                       : static_cast<uint16_t>(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3));
            Put16(out.data() + i * 2, v);
        }
        pixels.swap(out);
    } else {
        return false;
    }
    depth = d;
    bytesPerPixel = 2;
    return true;
}

size_t CImageFile::Pack() {
    // Cleared before the checks, so after a failure packed is empty and does not still hold an
    // earlier record.
    packed.clear();
    if (bytesPerPixel != 2 || pixels.empty() || width > 0x7FFF || height > 0x7FFF) return 0;
    const size_t raw = static_cast<size_t>(width) * static_cast<size_t>(height) * 2;
    // compressBound gives the worst-case room; compress2 then replaces n with the length really
    // used, which must fit the 16-bit length field.
    uLongf n = compressBound(static_cast<uLong>(raw));
    std::vector<uint8_t> out(8 + n);
    if (compress2(out.data() + 8, &n, pixels.data(), static_cast<uLong>(raw), 9) != Z_OK || n == 0 || n > 0xFFFF)
        return 0;
    PutLe16(out.data(), width);
    PutLe16(out.data() + 2, height);
    PutLe16(out.data() + 4, depth);
    PutLe16(out.data() + 6, static_cast<int>(n));
    out.resize(8 + n);
    packed.swap(out);
    return packed.size();
}

bool CImageFile::Unpack(const void* record, size_t size) {
    ByteReader in(record, size);
    const int w = in.s16(0), h = in.s16(2), d = in.s16(4);
    const size_t n = in.u16(6);
    // The record must be exactly its 8-byte head plus n bytes, so trailing bytes are refused as
    // well as missing ones.
    if (!in.ok() || size != n + 8 || !SideOk(w) || !SideOk(h) || (d != 15 && d != 16)) return false;
    std::vector<uint8_t> out(PictureBytes(w, h, 2));
    uLongf produced = static_cast<uLongf>(out.size());
    // The data must unpack to exactly the picture's size: too much makes uncompress fail, and too
    // little is caught by comparing produced.
    if (uncompress(out.data(), &produced, in.data() + 8, static_cast<uLong>(n)) != Z_OK || produced != out.size())
        return false;
    return Adopt(out, w, h, d);
}

bool LoadImageByExtension(CImageFile& image, const char* path) {
    if (!path) return false;
    const std::string_view p(path);
    // Takes the last dot of the whole path. A dot in a folder name of a file without extension
    // yields something like ".d/pic", which matches nothing below.
    const size_t dot = p.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext(p.substr(dot));
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only TGA goes through the archive layer; the other three kinds are read as disk files.
    if (ext == ".tga") return image.Load(path);
    if (ext == ".jpg") return image.LoadFromFile(path);
    if (ext == ".bmp") return image.LoadBmp(path);
    if (ext == ".png") return image.LoadPngFile(path);
    return false;
}

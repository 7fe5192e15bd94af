// PNG reading and writing for shapetool over libpng's classic interface.
#include "tools/shapetool/png_io.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/core/file_api.h"

namespace {
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
}  // namespace

namespace {

// libpng's part of reading, into the caller's picture, pixel rows and row pointers. Nothing with a
// destructor lives in this frame, so libpng's longjmp on a damaged file skips no destructor; the
// vectors it fills belong to the caller, who frees them on either answer.
bool ReadPngPixels(std::FILE* file, Picture* p, std::vector<uint8_t>* pixels, std::vector<png_bytep>* rows,
                   size_t* rowBytesOut) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    p->width = static_cast<int>(png_get_image_width(png, info));
    p->height = static_cast<int>(png_get_image_height(png, info));
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    p->paletted = type == PNG_COLOR_TYPE_PALETTE;
    if (p->paletted) {
        png_colorp plte = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &plte, &count);
        for (int i = 0; i < count; ++i) p->colours.push_back({plte[i].red, plte[i].green, plte[i].blue});
        png_bytep trns = nullptr;
        int trnsCount = 0;
        png_color_16p trnsColour = nullptr;
        p->alphas.assign(256, 255);
        if (png_get_tRNS(png, info, &trns, &trnsCount, &trnsColour) && trns)
            for (int i = 0; i < trnsCount && i < 256; ++i) p->alphas[static_cast<size_t>(i)] = trns[i];
        if (depth < 8) png_set_packing(png);
    } else {
        if (depth == 16) png_set_strip_16(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (!(type & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    pixels->resize(rowBytes * static_cast<size_t>(p->height));
    rows->resize(static_cast<size_t>(p->height));
    for (int y = 0; y < p->height; ++y)
        (*rows)[static_cast<size_t>(y)] = pixels->data() + rowBytes * static_cast<size_t>(y);
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    *rowBytesOut = rowBytes;
    return true;
}

}  // namespace

bool ReadPicture(const std::string& path, Picture* out, std::string* error) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *error = "cannot open " + path;
        return false;
    }
    Picture p;
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    size_t rowBytes = 0;
    if (!ReadPngPixels(file.get(), &p, &pixels, &rows, &rowBytes)) {
        *error = "not a readable PNG: " + path;
        return false;
    }

    const size_t area = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    p.rgba.resize(area * 4);
    if (p.paletted) {
        p.index.resize(area);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t i = pixels[rowBytes * static_cast<size_t>(y) + static_cast<size_t>(x)];
                const size_t at = static_cast<size_t>(y) * p.width + x;
                p.index[at] = i;
                const auto c = i < p.colours.size() ? p.colours[i] : std::array<uint8_t, 3>{0, 0, 0};
                p.rgba[4 * at] = c[0], p.rgba[4 * at + 1] = c[1], p.rgba[4 * at + 2] = c[2];
                p.rgba[4 * at + 3] = p.alphas[i];
            }
    } else {
        for (int y = 0; y < p.height; ++y)
            std::copy_n(pixels.data() + rowBytes * static_cast<size_t>(y), 4 * static_cast<size_t>(p.width),
                        p.rgba.data() + 4 * static_cast<size_t>(y) * p.width);
    }
    *out = std::move(p);
    return true;
}

bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    const std::string temp = path + ".tmp";
    bool ok = false;
    {
        FilePtr file(std::fopen(temp.c_str(), "wb"));
        if (!file) return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            return false;
        }
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            std::remove(temp.c_str());
            return false;
        }
        png_init_io(png, file.get());
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(rgba.data() + 4 * static_cast<size_t>(y) * width));
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        ok = std::fflush(file.get()) == 0;
        ok = std::fclose(file.release()) == 0 && ok;
    }
    if (!ok || !FileMoveReplace(temp.c_str(), path.c_str())) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

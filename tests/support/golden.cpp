// RGB565 frames as 8-bit RGB PNG pictures and their exact comparison.
#include "tests/support/golden.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/test_support.h"

namespace testing_support {

namespace {
// Turns frames of 16-bit RGB565 pixels into PNG files and back with libpng, and checks a frame
// against a stored picture. The check decodes the stored picture and compares pixel values, so a
// palette file and an RGB file of the same frame count as equal. In update mode the frame is
// written and nothing is read. Both PNG functions hold their stream in a small owner that closes
// it on return, and both handle libpng's errors in one setjmp branch that frees its structures and
// returns false.
struct File {
    FILE* fp;
    // A failed fopen leaves fp null and this destructor still runs; fclose must not be given null.
    ~File() {
        if (fp) std::fclose(fp);
    }
};
}  // namespace

// Frames of at most 256 colours (the usual case: a few colours through the light levels) are
// written with a palette, which keeps the expected pictures small; ReadRgb565Png expands either kind.
bool WriteRgb565Png(const std::string& path, const std::vector<uint16_t>& pixels, int width, int height) {
    // Distinct values in order of first appearance, with index giving each value's place or -1
    // while unseen: pixels 5, 9, 5 give colours {5, 9}, index[5] = 0 and index[9] = 1.
    std::vector<uint16_t> colours;
    std::vector<int> index(65536, -1);
    for (uint16_t p : pixels)
        if (index[p] < 0) {
            index[p] = static_cast<int>(colours.size());
            colours.push_back(p);
            // The 257th colour rules a palette out. index is incomplete from here on, but only the
            // palette branch reads it.
            if (colours.size() > 256) break;
        }
    const bool palette = colours.size() <= 256;
    File f{std::fopen(path.c_str(), "wb")};
    if (!f.fp) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in any later call jumps back to this setjmp with a nonzero value, so png and
    // info are set before it and not reassigned after it.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f.fp);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The top bits of each channel fill its empty low bits, so 31 becomes 255 and not 248. For
    // 0x8C31 the channels are 17, 33, 17 and the bytes 140, 134, 140.
    auto expand = [](unsigned p, png_byte* out) {
        const unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        out[0] = static_cast<png_byte>(r << 3 | r >> 2);
        out[1] = static_cast<png_byte>(g << 2 | g >> 4);
        out[2] = static_cast<png_byte>(b << 3 | b >> 2);
    };
    std::vector<png_color> entries(colours.size());
    if (palette) {
        for (size_t i = 0; i < colours.size(); ++i) {
            png_byte c[3];
            expand(colours[i], c);
            entries[i] = {c[0], c[1], c[2]};
        }
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    }
    png_write_info(png, info);
    // Sized for RGB; a palette row uses only the first width bytes, one index per pixel, as the
    // bit depth is 8 even for few colours.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The caller must pass at least width * height pixels, row by row from the top without
            // padding.
            const uint16_t p = pixels[static_cast<size_t>(y) * width + x];
            if (palette)
                row[x] = static_cast<png_byte>(index[p]);
            else
                expand(p, &row[x * 3]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Refuses files that do not decode to three channels. When libpng fails among the rows, the result
// is false but the size and some pixels have already been stored.
bool ReadRgb565Png(const std::string& path, std::vector<uint16_t>* pixels, int* width, int* height) {
    File f{std::fopen(path.c_str(), "rb")};
    if (!f.fp) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f.fp);
    png_read_info(png, info);
    // These requests bring palette, alpha and 16-bit files to 8-bit RGB; they take effect in
    // png_read_update_info, so the channel count and row layout hold only after it.
    png_set_palette_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    // Grey pictures are not expanded to RGB by the requests above and stop here, before rows are
    // read as three bytes per pixel.
    if (png_get_channels(png, info) != 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    *width = static_cast<int>(png_get_image_width(png, info));
    *height = static_cast<int>(png_get_image_height(png, info));
    pixels->assign(static_cast<size_t>(*width) * *height, 0);
    std::vector<png_byte> row(static_cast<size_t>(*width) * 3);
    for (int y = 0; y < *height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < *width; ++x) {
            // Dropping the low bits undoes the replication: 140 >> 3 is 17 and 134 >> 2 is 33
            // again.
            const png_byte* p = &row[x * 3];
            (*pixels)[static_cast<size_t>(y) * *width + x] =
                static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

::testing::AssertionResult MatchesGoldenPng(const std::string& folder, const std::string& name,
                                            const std::vector<uint16_t>& pixels, int width, int height) {
    const std::string base = SourceDir() + "/tests/data/" + folder + "/" + name;
    const char* update = std::getenv("VEYRUN_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        if (!WriteRgb565Png(base + ".png", pixels, width, height))
            return ::testing::AssertionFailure() << "cannot write " << base << ".png";
        return ::testing::AssertionSuccess();
    }
    std::vector<uint16_t> expected;
    int w = 0, h = 0;
    const bool read = ReadRgb565Png(base + ".png", &expected, &w, &h);
    // The size is compared too, since a 2x6 and a 3x4 frame can hold the same twelve values in the
    // same order.
    if (read && w == width && h == height && expected == pixels) return ::testing::AssertionSuccess();
    WriteRgb565Png(base + "-actual.png", pixels, width, height);
    if (!read) return ::testing::AssertionFailure() << "no golden picture " << base << ".png (wrote -actual.png)";
    size_t diff = 0;
    // Counts over the shorter of the two frames, so with different sizes the number covers only
    // their common length.
    for (size_t i = 0; i < expected.size() && i < pixels.size(); ++i) diff += expected[i] != pixels[i];
    return ::testing::AssertionFailure() << name << ": " << diff << " pixels differ (wrote " << base << "-actual.png)";
}

}  // namespace testing_support

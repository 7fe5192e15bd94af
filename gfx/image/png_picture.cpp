// PNG pictures from memory into RGB565 and RGB565 pictures into PNG files, over libpng 1.6.
#include "gfx/image/png_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "gfx/image/output_file.h"

namespace {

// Converts between PNG data and RGB565 pixels through libpng. GetPngInfo parses the header and
// remembers the caller's pointer; DecodePngMemory parses the same bytes again from the start, so
// it has to follow a successful GetPngInfo while that buffer is still alive. SavePngFile does not
// touch the remembered picture. libpng errors jump out of Fail into the Guarded functions, whose
// callers own the buffers and libpng structures, so the normal destructors still release them.
constexpr size_t kSignatureSize = 8;
constexpr size_t kPrefixSize = 128;

// The picture remembered by GetPngInfo.
struct RememberedPng {
    const uint8_t* data = nullptr;
    size_t consumed = 0;  // bytes the header read took
};

RememberedPng& Remembered() {
    static RememberedPng png;
    return png;
}

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // pos starts behind a signature that lies within size, so the subtraction cannot wrap.
    // png_error does not return, so the copy below is not reached when too few bytes are left.
    if (n > r->size - r->pos) png_error(png, "Read Error!");
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
}

void Silent(png_structp, png_const_charp) {}
// libpng requires that an error handler does not return; while a Guarded function runs, the jump
// lands in its setjmp.
void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Offset of the signature: 0 or 128, or SIZE_MAX when neither holds it.
size_t SignatureOffset(const uint8_t* data, size_t size) {
    if (size >= kSignatureSize && png_sig_cmp(data, 0, kSignatureSize) == 0) return 0;
    if (size >= kPrefixSize + kSignatureSize && png_sig_cmp(data + kPrefixSize, 0, kSignatureSize) == 0)
        return kPrefixSize;
    return SIZE_MAX;
}

// libpng read structures over memory, released when the object goes away.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemoryReader source{};
    // Also covers a Create that stopped half way: libpng ignores a null png, and info is passed
    // only when it exists.
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    bool Create(const uint8_t* data, size_t size) {
        size_t offset = SignatureOffset(data, size);
        if (offset == SIZE_MAX) return false;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Silent);
        if (!png) return false;
        info = png_create_info_struct(png);
        if (!info) return false;
        source = MemoryReader{data, size, offset + kSignatureSize};
        // libpng keeps the address of source, so a PngReader must not be moved or copied once
        // Create has succeeded.
        png_set_read_fn(png, &source, ReadFromMemory);
        // source starts after the 8 signature bytes, so libpng has to be told not to expect them.
        png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
        return true;
    }
};

// The header read; libpng's errors jump back here (no C++ objects with destructors inside).
int ReadInfoGuarded(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png))) return 0;
    png_read_info(r.png, r.info);
    return 1;
}

struct Decoded {
    int width = 0, height = 0;
    int channels = 0;
    bool palette = false;
    uint8_t colours[256][3];
};

// Sets the transformations, checks the depth and reads every row into rows.
int ReadImageGuarded(PngReader& r, Decoded& d, std::unique_ptr<uint8_t[]>& pixels, std::unique_ptr<png_bytep[]>& rows) {
    if (setjmp(png_jmpbuf(r.png))) return 0;
    png_read_info(r.png, r.info);
    int colourType = png_get_color_type(r.png, r.info);
    if (colourType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(r.png);
    // Only true-colour rows are swapped to blue, green, red; DecodePngMemory relies on that order
    // and takes red from the third byte.
    if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(r.png);
    png_set_strip_16(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    int depth = png_get_bit_depth(r.png, r.info);
    d.channels = png_get_channels(r.png, r.info);
    // Grey and palette pictures of 1, 2 or 4 bits are refused here, because nothing above unpacks
    // them to one byte a pixel. What passes has one channel, an index or a grey, or three.
    if (d.channels * depth < 8 || depth != 8 || (d.channels != 1 && d.channels != 3)) return 0;
    d.width = static_cast<int>(png_get_image_width(r.png, r.info));
    d.height = static_cast<int>(png_get_image_height(r.png, r.info));
    std::memset(d.colours, 0, sizeof(d.colours));
    d.palette = png_get_color_type(r.png, r.info) == PNG_COLOR_TYPE_PALETTE;
    if (d.palette) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(r.png, r.info, &entries, &count) && entries) {
            for (int i = 0; i < count && i < 256; ++i) {
                d.colours[i][0] = entries[i].red;
                d.colours[i][1] = entries[i].green;
                d.colours[i][2] = entries[i].blue;
            }
        }
    } else if (d.channels == 1) {
        // A grey ramp lets DecodePngMemory look up greys and palette indices in the same way.
        for (int i = 0; i < 256; ++i) d.colours[i][0] = d.colours[i][1] = d.colours[i][2] = static_cast<uint8_t>(i);
    }
    size_t rowBytes = png_get_rowbytes(r.png, r.info);
    uint64_t total = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(d.height);
    // The product is taken in 64 bits and may reach 2 GiB; the row test makes sure that width
    // pixels can be read from each row.
    if (rowBytes < static_cast<size_t>(d.width) * d.channels || total > (uint64_t{1} << 31)) return 0;
    pixels.reset(new (std::nothrow) uint8_t[total ? total : 1]);
    rows.reset(new (std::nothrow) png_bytep[d.height ? d.height : 1]);
    if (!pixels || !rows) return 0;
    for (int y = 0; y < d.height; ++y) rows[y] = pixels.get() + static_cast<size_t>(y) * rowBytes;
    png_read_image(r.png, rows.get());
    png_read_end(r.png, nullptr);
    return 1;
}

inline uint16_t To565(int r, int g, int b) {
    // Keeps the top 5, 6 and 5 bits: (255, 128, 64) gives 0xF800 | 0x0400 | 0x0008 = 0xFC08.
    return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

int WriteGuarded(PngWriter& w, FILE* file, int width, int height, png_bytep* rows) {
    if (setjmp(png_jmpbuf(w.png))) return 0;
    png_init_io(w.png, file);
    png_set_compression_level(w.png, 6);
    png_set_compression_mem_level(w.png, 9);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows);
    png_write_end(w.png, nullptr);
    return 1;
}

}  // namespace

int GetPngInfo(const void* data, size_t size, int* width, int* height) {
    RememberedPng& remembered = Remembered();
    // Forgotten first, so that a failed call leaves nothing for DecodePngMemory to decode.
    remembered = RememberedPng();
    if (!data) return 0;
    PngReader reader;
    if (!reader.Create(static_cast<const uint8_t*>(data), size)) return 0;
    if (!ReadInfoGuarded(reader)) return 0;
    if (width) *width = static_cast<int>(png_get_image_width(reader.png, reader.info));
    if (height) *height = static_cast<int>(png_get_image_height(reader.png, reader.info));
    remembered.data = static_cast<const uint8_t*>(data);
    // Counted from data itself, so it covers any prefix, the signature and the chunks up to the
    // start of the image data.
    remembered.consumed = reader.source.pos;
    return 1;
}

int DecodePngMemory(void* destination, size_t size, int mode) {
    const RememberedPng& remembered = Remembered();
    // size also counts from the remembered pointer, prefix included, so less than the header took
    // cannot be right.
    if (!destination || mode != 0 || !remembered.data || size < remembered.consumed) return 0;
    PngReader reader;
    if (!reader.Create(remembered.data, size)) return 0;
    auto decoded = std::make_unique<Decoded>();
    std::unique_ptr<uint8_t[]> pixels;
    std::unique_ptr<png_bytep[]> rows;
    if (!ReadImageGuarded(reader, *decoded, pixels, rows)) return 0;
    const Decoded& d = *decoded;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Rows are written without padding, so destination needs width * height * 2 bytes for the size
    // GetPngInfo reported.
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* in = rows[y];
        for (int x = 0; x < d.width; ++x, out += 2) {
            uint16_t v;
            if (d.channels == 1) {
                const uint8_t* c = d.colours[in[x]];
                v = To565(c[0], c[1], c[2]);
            } else {
                v = To565(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
            }
            // Stored low byte first whatever the byte order of the host or the alignment of
            // destination.
            out[0] = static_cast<uint8_t>(v);
            out[1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return 1;
}

int SavePngFile(const char* fileName, const void* pixels, int width, int height) {
    // The bounds keep the sizes below in range: at most 3,000,000 * 1,000,000 bytes, which fits a
    // 64-bit size_t.
    if (!pixels || width <= 0 || height <= 0 || width > 1000000 || height > 1000000) return 0;
    size_t rowBytes = static_cast<size_t>(width) * 3;
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[rowBytes * static_cast<size_t>(height)]);
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[static_cast<size_t>(height)]);
    if (!image || !rows) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.get() + static_cast<size_t>(y) * rowBytes;
        rows[y] = row;
        for (int x = 0; x < width; ++x, in += 2) {
            unsigned v = in[0] | in[1] << 8;
            // The low bits stay zero, so 0xFFFF is written as (248, 252, 248), which To565 turns
            // back into 0xFFFF.
            row[3 * x] = static_cast<uint8_t>((v >> 11) << 3);
            row[3 * x + 1] = static_cast<uint8_t>(((v >> 5) & 63) << 2);
            row[3 * x + 2] = static_cast<uint8_t>((v & 31) << 3);
        }
    }
    // Declared before writer, so the libpng structures are destroyed before the stream they use is
    // closed. A return without Commit deletes the temporary.
    PictureOutputFile out(fileName);
    if (!out.file()) return 0;
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Silent);
    if (!writer.png) return 0;
    writer.info = png_create_info_struct(writer.png);
    if (!writer.info) return 0;
    if (!WriteGuarded(writer, out.file(), width, height, rows.get())) return 0;
    return out.Commit() ? 1 : 0;
}

// shapetool: shape files from PNG pictures, shape packs, listings, pictures of loaded shapes and
// unpacking, over the client's own shape code.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>
#include <unistd.h>

#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/core/path.h"
#include "engine/pak/pak.h"
#include "engine/timing/engine_math.h"
#include "gfx/blit/row_routines.h"
#include "gfx/depth/zbuffer.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"
#include "tools/shapetool/png_io.h"

namespace {

// Goes to stderr with exit status 2 when no command or an unknown one is given. A command that
// starts and then fails goes through Fail and gives status 1, so a script can tell the two apart.
const char* kUsage =
    "usage: shapetool <command> ...\n"
    "  encode [--format 0|0x200|0x300] [--hotspot X,Y] [--chain-stop N] [--mask-colours N] OUT.SHP FRAME.png...\n"
    "         [\\; <the same for another shape>]...   (several shapes in one run, each with its own options)\n"
    "  pack OUT.pak NAME=FILE.SHP...\n"
    "  list FILE\n"
    "  decode [--member NAME] [--background RRGGBB] IN OUT.png\n"
    "  unpack PACK FOLDER\n"
    "  things FILE [--json] [--root GAMEFOLDER]   (shapes are looked up in GAMEFOLDER\\shape, default .)\n"
    "  depth [--per-column] NAME [OUT.png]   (in a game folder: builds and saves the shape's depth data)\n";

// Prints one message and hands back the exit status, so a command can report and leave in a single
// return statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "shapetool: %s\n", message.c_str());
    return 1;
}

// Replaces the contents of out with the whole file. False means that the file could not be opened
// or that a read failed partway; in the second case out keeps the bytes read so far, so callers
// must not use it after a false result. An empty file is a success with no bytes.
bool ReadBytes(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    // fread returns 0 both at the end of the file and on an error, so the stream's error flag has
    // to be asked before the file is closed.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Writes through a temporary file beside the target, renamed into place.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    // An empty vector skips fwrite and still produces an empty file.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands on the left of && so that it runs even after a failed write. It also flushes
    // the buffer, so a full disk may show up only here.
    ok = std::fclose(f) == 0 && ok;
    // The target is replaced only once the temporary file is complete and closed. On a failure the
    // temporary file is removed and an older target keeps its contents.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Accepts the text only if the number reaches to its end. Base 0 lets the prefix choose the
// notation, so 0x200 and 512 are the same value, while 010 is read as octal 8. Range checks are
// left to the caller.
bool ParseInt(const std::string& text, long long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    // strtoll stops at the first character it cannot use, so "12x" leaves end at the x and is
    // refused.
    if (*end) return false;
    *out = v;
    return true;
}

// Stores the low 16 bits, lowest byte first, whatever the byte order of the machine. The vector
// must already reach past at + 1, since nothing is grown here.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The 32-bit partner of Put16, under the same rule about size. Negative numbers cast to uint32_t
// keep their two's complement bits, which is how List can read hot-spots back as signed.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Drops the low bits of each channel without rounding: 5 bits of red, 6 of green, 5 of blue. For
// example 255, 128, 64 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08. The arguments must lie in 0 to
// 255.
uint16_t To565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

// Settings for one output file. They apply to all its frames except chainStop, which picks a
// single frame.
struct EncodeOptions {
    int format = -1;  // -1: by the picture
    int hotX = 0, hotY = 0;
    // Zero-based number of the frame that gets the chain-stop mark. The default -1 matches no
    // frame, and so does a number past the last picture.
    int chainStop = -1;
    // Stored in a single byte of 0x300 frames, hence the limit of 255 in Encode. The other formats
    // do not write it.
    int maskColours = 0;
};

// A stretch of neighbouring stored pixels within one row; column is counted from the picture's
// left edge.
struct Run {
    int row, column, count;
};

// Runs of stored pixels (alpha above 0), at most 65535 pixels each.
std::vector<Run> FindRuns(const Picture& p) {
    // The runs come out by row and, within a row, from left to right. Both encoders depend on that
    // order, because they go through the list once with a single cursor. Alphas of 0, 255, 255, 0,
    // 9 in a row give two runs: column 1 with count 2, and column 4 with count 1.
    std::vector<Run> runs;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width;) {
            const size_t at = static_cast<size_t>(y) * p.width + x;
            if (p.rgba[4 * at + 3] == 0) {
                ++x;
                continue;
            }
            int e = x;
            while (e < p.width && p.rgba[4 * (static_cast<size_t>(y) * p.width + e) + 3] != 0 && e - x < 65535) ++e;
            runs.push_back({y, x, e - x});
            x = e;
        }
    return runs;
}

// Tells whether some pixel is neither fully clear nor fully solid. Clear pixels are left out of
// the runs, so when this is false the stored pixels need no alpha of their own.
bool PartialAlpha(const Picture& p) {
    for (size_t i = 3; i < p.rgba.size(); i += 4)
        if (p.rgba[i] != 0 && p.rgba[i] != 255) return true;
    return false;
}

// One frame in format 0x200 or 0x300 (run records); `next` is set later.
std::vector<uint8_t> EncodeRecords(const Picture& p, int format, const EncodeOptions& o, bool chainStop) {
    // The frame is laid out as an 80-byte header, a table with one offset per row, the run
    // records, the palette (0x300 only) and then the pixels. All sizes are worked out first, so
    // the buffer is allocated once and filled by position.
    const bool indexed = format == 0x300;
    const bool alpha = PartialAlpha(p);
    const std::vector<Run> runs = FindRuns(p);
    // Each row closes with an end record, also a row without pixels, so the height is added to the
    // number of runs.
    const size_t runTotal = runs.size() + static_cast<size_t>(p.height);  // end records included
    size_t pixelTotal = 0;
    for (const Run& r : runs) pixelTotal += static_cast<size_t>(r.count);
    // Bytes per stored pixel: an index, or index and alpha, for 0x300; a 565 colour, or blue,
    // green, red and alpha, for 0x200. The writing loop below must advance by exactly this amount,
    // or it runs past the buffer.
    const int bpp = indexed ? (alpha ? 2 : 1) : (alpha ? 4 : 2);
    const size_t records = 80 + 4 * static_cast<size_t>(p.height);
    // With height 2 and one run, runTotal is 3: the records start at 80 + 8 = 88 and the palette
    // at 88 + 24 = 112, which equals (2 + 20 + 6) x 4. FramePalette finds the palette by this
    // formula, so the two must change together.
    const size_t palette = records + 8 * runTotal;  // (height + 20 + 2 runs) x 4
    const size_t pixels = palette + (indexed ? 512 : 0);
    // The zero fill is relied on: end records, unused palette entries and the link at 0x34 are
    // correct without being written.
    std::vector<uint8_t> b(pixels + pixelTotal * static_cast<size_t>(bpp), 0);
    Put32(b, 0x00, 0x53484C54);
    Put32(b, 0x04, 1);
    // Doubles as the mark for alpha: 4 for frames with partial alpha, 2 for the rest.
    Put32(b, 0x08, alpha ? 4 : 2);
    Put32(b, 0x0C, static_cast<uint32_t>(format));
    Put32(b, 0x14, static_cast<uint32_t>(p.width));
    Put32(b, 0x18, static_cast<uint32_t>(p.height));
    Put32(b, 0x1C, static_cast<uint32_t>(o.hotX));
    Put32(b, 0x20, static_cast<uint32_t>(o.hotY));
    // This count includes the end records. The palette position is computed from it, so it cannot
    // be changed to the bare number of runs.
    Put32(b, 0x24, static_cast<uint32_t>(runTotal));
    Put32(b, 0x28, static_cast<uint32_t>(pixelTotal));
    Put32(b, 0x3C, chainStop ? 1 : 0);
    if (indexed) {
        // Says that a palette follows the run records; FramePalette and List test this field.
        Put32(b, 0x40, 1);
        b[0x44] = static_cast<uint8_t>(o.maskColours);
        // Stops at 256 entries, the room kept for the palette. Entries beyond a shorter picture
        // palette stay 0.
        for (size_t i = 0; i < p.colours.size() && i < 256; ++i)
            Put16(b, palette + 2 * i, To565(p.colours[i][0], p.colours[i][1], p.colours[i][2]));
    }
    // Three cursors move forward together: record for the next run record, pixel for the next
    // pixel byte, next for the next entry in runs. None of them is reset between rows.
    size_t record = records, pixel = pixels, next = 0;
    for (int y = 0; y < p.height; ++y) {
        // Offsets here and in the run records count from the start of this frame, not of the file,
        // so frames can be joined without rewriting them.
        Put32(b, 80 + 4 * static_cast<size_t>(y), static_cast<uint32_t>(record));
        for (; next < runs.size() && runs[next].row == y; ++next) {
            const Run& r = runs[next];
            // A run record holds the count, the column and the offset of its first pixel.
            // EncodeInline writes the column before the count.
            Put16(b, record, static_cast<uint32_t>(r.count));
            Put16(b, record + 2, static_cast<uint32_t>(r.column));
            Put32(b, record + 4, static_cast<uint32_t>(pixel));
            record += 8;
            for (int i = 0; i < r.count; ++i) {
                const size_t at = static_cast<size_t>(y) * p.width + r.column + i;
                const uint8_t* c = &p.rgba[4 * at];
                if (indexed) {
                    b[pixel++] = p.index[at];
                    if (alpha) b[pixel++] = c[3];
                } else if (alpha) {
                    b[pixel++] = c[2], b[pixel++] = c[1], b[pixel++] = c[0], b[pixel++] = c[3];
                } else {
                    Put16(b, pixel, To565(c[0], c[1], c[2]));
                    pixel += 2;
                }
            }
        }
        // A count of 0 ends the row, and this step leaves 8 zero bytes in place. Leaving it out
        // would let a reader carry on into the next row's runs.
        record += 8;  // the row's end record (zeros)
    }
    return b;
}

// One frame in format 0, where the pixels follow directly after their run's column and count. The
// header has just 36 bytes, without a link to a next frame, and the format field stays 0 from the
// zero fill. Colours are stored as 565 without alpha, so the caller must refuse partial alpha
// first.
std::vector<uint8_t> EncodeInline(const Picture& p, const EncodeOptions& o) {
    const std::vector<Run> runs = FindRuns(p);
    // Header, row table, and 4 bytes for each run and each row's end mark; the pixels are added
    // below. One row with a single run of 3 pixels takes 36 + 4 + 8 + 6 = 54 bytes.
    size_t size = 36 + 4 * static_cast<size_t>(p.height) + 4 * (runs.size() + static_cast<size_t>(p.height));
    for (const Run& r : runs) size += 2 * static_cast<size_t>(r.count);
    std::vector<uint8_t> b(size, 0);
    Put32(b, 0x00, 0x53484C54);
    Put32(b, 0x08, 2);
    Put32(b, 0x14, static_cast<uint32_t>(p.width));
    Put32(b, 0x18, static_cast<uint32_t>(p.height));
    Put32(b, 0x1C, static_cast<uint32_t>(o.hotX));
    Put32(b, 0x20, static_cast<uint32_t>(o.hotY));
    size_t at = 36 + 4 * static_cast<size_t>(p.height), next = 0;
    for (int y = 0; y < p.height; ++y) {
        Put32(b, 36 + 4 * static_cast<size_t>(y), static_cast<uint32_t>(at));
        for (; next < runs.size() && runs[next].row == y; ++next) {
            const Run& r = runs[next];
            Put16(b, at, static_cast<uint32_t>(r.column));
            Put16(b, at + 2, static_cast<uint32_t>(r.count));
            at += 4;
            for (int i = 0; i < r.count; ++i) {
                const uint8_t* c = &p.rgba[4 * (static_cast<size_t>(y) * p.width + r.column + i)];
                Put16(b, at, To565(c[0], c[1], c[2]));
                at += 2;
            }
        }
        // The end mark sits where a column would be, so no real run may start at column 0xFFFF;
        // the picture size limit in Encode sees to that. The two bytes after it stay 0.
        Put16(b, at, 0xFFFF);
        at += 4;
    }
    return b;
}

// Turns one group of arguments into one shape file. Options come first, each with a value, then
// the output name, then one picture per frame in order. All frames are built in memory before
// anything is written, so a bad picture leaves an existing output file untouched.
int Encode(const std::vector<std::string>& args) {
    EncodeOptions o;
    size_t i = 0;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) return Fail("missing value for " + a);
        // Takes the value and steps over it, so a value that itself starts with -- is not mistaken
        // for an option.
        const std::string& v = args[++i];
        long long n = 0;
        if (a == "--format") {
            if (!ParseInt(v, &n) || (n != 0 && n != 0x200 && n != 0x300)) return Fail("bad format " + v);
            o.format = static_cast<int>(n);
        } else if (a == "--hotspot") {
            const size_t comma = v.find(',');
            long long x, y;
            if (comma == std::string::npos || !ParseInt(v.substr(0, comma), &x) || !ParseInt(v.substr(comma + 1), &y) ||
                x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX)
                return Fail("bad hot-spot " + v);
            o.hotX = static_cast<int>(x), o.hotY = static_cast<int>(y);
        } else if (a == "--chain-stop") {
            if (!ParseInt(v, &n) || n < 0) return Fail("bad chain-stop frame " + v);
            o.chainStop = static_cast<int>(n);
        } else if (a == "--mask-colours") {
            if (!ParseInt(v, &n) || n < 0 || n > 255) return Fail("bad mask colour count " + v);
            o.maskColours = static_cast<int>(n);
        } else {
            return Fail("unknown option " + a);
        }
    }
    // i never passes args.size(), so the unsigned subtraction cannot wrap.
    if (args.size() - i < 2) return Fail("encode needs OUT.SHP and at least one picture");
    const std::string out = args[i++];
    std::vector<std::vector<uint8_t>> frames;
    for (; i < args.size(); ++i) {
        Picture p;
        std::string error;
        if (!ReadPicture(args[i], &p, &error)) return Fail(error);
        // This limit keeps columns and counts within their 16-bit fields and below the 0xFFFF end
        // mark of format 0.
        if (p.width > 16384 || p.height > 16384) return Fail(args[i] + ": larger than 16384 pixels");
        // Without --format each picture decides for itself, so a file may mix 0x300 and 0x200
        // frames. Format 0 is used only when asked for.
        int format = o.format >= 0 ? o.format : (p.paletted ? 0x300 : 0x200);
        if (format == 0x300 && !p.paletted) return Fail(args[i] + ": format 0x300 needs a palette picture");
        if (format == 0) {
            if (PartialAlpha(p)) return Fail(args[i] + ": format 0 cannot hold partial alpha");
            frames.push_back(EncodeInline(p, o));
        } else {
            // frames.size() is the number of the frame about to be added, which makes the
            // chain-stop number zero-based.
            frames.push_back(EncodeRecords(p, format, o, o.chainStop == static_cast<int>(frames.size())));
        }
    }
    // Testing the option is enough, since no picture is given format 0 by default.
    if (o.format == 0 && frames.size() > 1) return Fail("format 0 holds one frame");
    std::vector<uint8_t> file;
    for (size_t f = 0; f < frames.size(); ++f) {
        // The link is the distance from this frame's start to the next one, which is simply its
        // own size. The last frame keeps 0 and so ends the chain.
        if (f + 1 < frames.size()) Put32(frames[f], 0x34, static_cast<uint32_t>(frames[f].size()));
        file.insert(file.end(), frames[f].begin(), frames[f].end());
    }
    if (!WriteBytes(out, file)) return Fail("cannot write " + out);
    return 0;
}

// The palette a 0x300 shape file carries in its first frame, or empty.
std::vector<uint8_t> FramePalette(const std::vector<uint8_t>& shape) {
    ByteReader r(shape.data(), shape.size());
    // The 80-byte header must be there before its fields are read. Another format, or a frame
    // without the palette mark, gives an empty result.
    if (!r.has(0, 80) || r.u32(0) != 0x53484C54 || r.u32(0x0C) != 0x300 || r.u32(0x40) == 0) return {};
    // The same position as in EncodeRecords, computed in 64 bits so that large height or run
    // fields cannot wrap round to a small offset.
    const uint64_t at = (uint64_t{r.u32(0x18)} + 20 + 2ull * r.u32(0x24)) * 4;
    if (!r.has(at, 512)) return {};
    const auto b = r.bytes(at, 512);
    return {b.begin(), b.end()};
}

// Collects the members in a ShapePackBuilder and saves them together at the end. A failure on one
// member ends the command before the pack is written.
int Pack(const std::vector<std::string>& args) {
    if (args.size() < 2) return Fail("pack needs OUT.pak and at least one NAME=FILE.SHP");
    ShapePackBuilder builder;
    std::vector<uint8_t> palette;
    for (size_t i = 1; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        // Splits at the first = sign, so a file path may contain further ones but a member name
        // cannot.
        if (eq == std::string::npos || eq == 0) return Fail("bad member " + args[i] + " (NAME=FILE.SHP)");
        const std::string name = args[i].substr(0, eq), path = args[i].substr(eq + 1);
        std::vector<uint8_t> bytes;
        if (!ReadBytes(path, &bytes)) return Fail("cannot read " + path);
        if (bytes.size() > 0x7FFFFFFF) return Fail(path + " is too large");
        // The builder gets its own block, since bytes ends with this pass of the loop. An empty
        // file asks for 1 byte, so a null result can be read as lack of memory.
        auto* copy = static_cast<uint8_t*>(MemAlloc(bytes.empty() ? 1 : bytes.size()));
        if (!copy) return Fail("no memory");
        std::copy(bytes.begin(), bytes.end(), copy);
        if (!builder.AddEntry(name.c_str(), copy, static_cast<uint32_t>(bytes.size()), true)) {
            // After a refusal the block is still owned here and must be freed; after a success
            // this function does not touch it again.
            MemFree(copy);
            return Fail("duplicate member name " + name);
        }
        const std::vector<uint8_t> own = FramePalette(bytes);
        // The first member supplies the palette for the whole pack. In a 0x300 pack a later member
        // with another palette, or with none, gets a warning but is still added.
        if (i == 1) palette = own;
        else if (builder.GetType() == 0x300 && own != palette)
            std::fprintf(stderr, "shapetool: %s: its palette differs from the pack palette\n", name.c_str());
    }
    if (builder.GetType() == 0x300) {
        // 512 bytes are 256 colours of 2 bytes. FramePalette returns either that many or none.
        if (palette.size() != 512) return Fail("the first member of a 0x300 pack has no palette");
        builder.SetPalette(palette.data());
    }
    if (!builder.Save(args[0].c_str())) return Fail("cannot write " + args[0]);
    return 0;
}

// Tells packs from shapes by the first four bytes. A pack is listed from its directory, and a
// shape frame by frame along its links.
int List(const std::vector<std::string>& args) {
    if (args.size() != 1) return Fail("list needs one file");
    std::vector<uint8_t> bytes;
    if (!ReadBytes(args[0], &bytes)) return Fail("cannot read " + args[0]);
    ByteReader r(bytes.data(), bytes.size());
    if (r.has(0, 4) && r.u32(0) == kPackMagic) {
        PackDirectory dir;
        if (!ParsePackDirectory(bytes.data(), bytes.size(), &dir)) return Fail("damaged pack " + args[0]);
        std::printf("pack type 0x%X, %u members\n", static_cast<unsigned>(dir.type), r.u32(8));
        for (const PackDirectoryEntry& e : dir.entries) std::printf("%s %u %u\n", e.name.c_str(), e.offset, e.size);
        return 0;
    }
    // The walk below reads header fields and follows links without bounds checks of its own, so
    // this test has to come first.
    if (!FrameMemorySize(bytes.data(), bytes.size())) return Fail("not a well-formed shape: " + args[0]);
    size_t at = 0;
    for (int n = 0;; ++n) {
        const uint32_t format = r.u32(at + 0x0C);
        std::printf("frame %d: format 0x%X kind %u size %dx%d hot-spot %d,%d", n, format, r.u32(at + 8), r.s32(at + 0x14),
                    r.s32(at + 0x18), r.s32(at + 0x1C), r.s32(at + 0x20));
        // A format 0 header ends at byte 36, so the fields printed below, and the link at 0x34, do
        // not exist there.
        if (format == 0) {
            std::printf(" inline runs\n");
            break;
        }
        std::printf(" runs %u pixels %u chain-stop %d palette %s\n", r.u32(at + 0x24), r.u32(at + 0x28),
                    r.u32(at + 0x3C) != 0, format == 0x300 && r.u32(at + 0x40) ? "yes" : "no");
        const uint32_t next = r.u32(at + 0x34);
        if (!next) break;
        // Links are relative, so they add up: frames of 700 and 500 bytes put the third frame at
        // 1200.
        at += next;
    }
    return 0;
}

// Draws all frames of a shape with the client's renderer and saves the result as PNG. The drawing
// gives the colours, and a second pass over the stored runs gives the alpha, because the 565
// canvas has no room for it.
int Decode(const std::vector<std::string>& args) {
    std::string member;
    uint32_t background = 0;
    size_t i = 0;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (i + 1 >= args.size()) return Fail("missing value for " + args[i]);
        if (args[i] == "--member") {
            member = args[++i];
        } else if (args[i] == "--background") {
            const std::string v = args[++i];
            char* end = nullptr;
            background = static_cast<uint32_t>(std::strtoul(v.c_str(), &end, 16));
            if (v.size() != 6 || *end) return Fail("bad background " + v);
        } else {
            return Fail("unknown option " + args[i]);
        }
    }
    if (args.size() - i != 2) return Fail("decode needs IN and OUT.png");
    const std::string in = args[i], out = args[i + 1];

    CShapeManager cache("shapetool");
    cache.SetCacheSize(0x4000, 0x7FFFFFF8);
    ShapeHandle* h;
    if (!member.empty()) {
        if (!cache.OpenShapePack("", in.c_str()) || cache.packCount() == 0) return Fail("cannot open pack " + in);
        std::string name;
        // The member is looked up under its normalised name, so the text from the command line has
        // to pass through NormaliseName first.
        if (!cache.NormaliseName(member.c_str(), &name) || !(h = cache.FindShape(name.c_str())))
            return Fail("no member " + member + " in " + in);
    } else {
        h = cache.GetShape(in.c_str());
        if (!h) return Fail("name too long: " + in);
    }
    // Both branches end with a handle; the frames are loaded here for either one.
    const int result = cache.LoadFrames(h);
    if (result != kShapeLoaded) return Fail("cannot load " + in + " (result " + std::to_string(result) + ")");

    // The smallest box round all frames. Frames at x -5 with width 10 and at x 3 with width 12
    // give left -5, right 15 and a picture 20 wide.
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const ShapeFrame* f = h->frame; f; f = f->next) {
        left = std::min(left, f->xOffset), top = std::min(top, f->yOffset);
        right = std::max(right, f->xOffset + f->width), bottom = std::max(bottom, f->yOffset + f->height);
    }
    const int w = right - left, hgt = bottom - top;
    if (w <= 0 || hgt <= 0) return Fail("the shape is empty");
    if (w > 2048 || hgt > 1600) return Fail("the shape is larger than 2048 x 1600");
    if (!StartRenderer()) return Fail("cannot start the renderer");
    SetScreenSize(w, hgt);
    SetClipRect(0, 0, w, hgt);
    const uint16_t fill = To565(background >> 16 & 0xFF, background >> 8 & 0xFF, background & 0xFF);
    std::vector<uint16_t> canvas(static_cast<size_t>(w) * hgt, fill);
    // Moving by -left and -top brings the box's corner to 0,0: with left at -5 the shape is drawn
    // 5 pixels to the right. This call records the frames, and RenderToBuffer then fills the
    // canvas.
    RecordFramesAlpha(-left, -top, h->frame, 0);
    // The canvas pitch is given in bytes, two for each pixel.
    RenderToBuffer(canvas.data(), w * 2);

    // Colour alone cannot show which pixels were drawn, since a shape pixel may equal the
    // background. The runs are therefore walked again to mark the stored ones.
    std::vector<uint8_t> covered(canvas.size(), 0);
    for (const ShapeFrame* f = h->frame; f; f = f->next) {
        // Run records and inline runs have different headers; ReadRun is told which kind to
        // expect.
        const bool records = f->runLayout == kRunRecords;
        for (int row = 0; row < f->height; ++row) {
            uint32_t off = blit::Load32(f->data + f->rowTable + 4u * static_cast<uint32_t>(row));
            for (;;) {
                const blit::RunHeader run = blit::ReadRun(f->data, off, records, f->xOffset);
                // A count of 0 is the end of the row in both layouts.
                if (run.count == 0) break;
                off = run.next;
                for (int c = run.c0; c < run.c0 + run.count; ++c)
                    covered[static_cast<size_t>(f->yOffset - top + row) * w + (f->xOffset - left + c)] = 1;
            }
        }
    }
    std::vector<uint8_t> rgba(canvas.size() * 4);
    for (size_t p = 0; p < canvas.size(); ++p) {
        const uint32_t c = canvas[p];
        const uint32_t r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
        // Repeats the high bits in the low ones so that the full range is reached: 31 becomes 248
        // + 7 = 255, 16 becomes 128 + 4 = 132, and 0 stays 0.
        rgba[4 * p] = static_cast<uint8_t>(r5 << 3 | r5 >> 2);
        rgba[4 * p + 1] = static_cast<uint8_t>(g6 << 2 | g6 >> 4);
        rgba[4 * p + 2] = static_cast<uint8_t>(b5 << 3 | b5 >> 2);
        // Partly transparent pixels also get 255, as they are already blended with the background.
        // Pixels outside the runs get 0 but keep the background colour.
        rgba[4 * p + 3] = covered[p] ? 255 : 0;
    }
    ShutdownRenderer();
    if (!WriteRgbaPng(out, w, hgt, rgba)) return Fail("cannot write " + out);
    return 0;
}

// Writes each member to its own file below the folder. A member that cannot be written does not
// stop the rest, but the exit status becomes 1.
int Unpack(const std::vector<std::string>& args) {
    if (args.size() != 2) return Fail("unpack needs PACK and FOLDER");
    std::vector<uint8_t> bytes;
    if (!ReadBytes(args[0], &bytes)) return Fail("cannot read " + args[0]);
    PackDirectory dir;
    if (!ParsePackDirectory(bytes.data(), bytes.size(), &dir)) return Fail("not a shape pack: " + args[0]);
    int status = 0;
    for (const PackDirectoryEntry& e : dir.entries) {
        // Member names come from the file and become part of an output path, so the check must
        // stay ahead of MakePath and WriteBytes. A name that fails is reported and left out
        // without changing the exit status.
        if (!IsSafePathName(e.name, PathNameKind::RelativePath)) {
            std::fprintf(stderr, "shapetool: unsafe member name skipped: %s\n", e.name.c_str());
            continue;
        }
        std::string path = args[1] + "/" + e.name;
        // Packs may use backslashes between folders. The replacement covers the whole path, so
        // backslashes in FOLDER turn into slashes too.
        std::replace(path.begin(), path.end(), '\\', '/');
        MakePath(path.c_str());
        const std::vector<uint8_t> data(bytes.begin() + e.offset, bytes.begin() + e.offset + e.size);
        if (!WriteBytes(path, data)) {
            std::fprintf(stderr, "shapetool: cannot write %s\n", path.c_str());
            status = 1;
        }
    }
    return status;
}

// True when the handle shows the null shape (or is the store's blank handle).
bool ShowsNull(CThingsManager* store, ShapeHandle* h) {
    ShapeHandle* null = GetNullShape();
    // Compares frame pointers rather than names, so a handle that was given the null shape's
    // frames is recognised under its own name. A handle without frames counts as null as well.
    return !h || h == store->blank() || !h->frame || (null && h->frame == null->frame);
}

// Builds the listing as a JSON tree, which is either printed as it is or turned into text by
// PrintThings. It walks the live objects, so it must run before FreeAllThings.
Json::Value ThingsJson(CThingsManager* store) {
    Json::Value objects(Json::arrayValue);
    for (const auto& [id, stored] : store->objects()) {
        // The object is fetched by its id; an id without an object is left out of the listing.
        ThingObject* o = FindThingObject(id);
        if (!o) continue;
        Json::Value j(Json::objectValue);
        j["id"] = Json::UInt(o->id);
        j["class"] = Json::UInt(o->classCode);
        j["flags"] = Json::UInt(o->flags);
        j["life"] = Json::Int(o->life);
        // Appending to a member that does not exist yet makes it an array, so these need no setup.
        // The lists that may stay empty are created explicitly, to show up as [] and not as null.
        j["space"].append(Json::Int(o->spaceX)), j["space"].append(Json::Int(o->spaceY)),
            j["space"].append(Json::Int(o->spaceZ));
        j["zoom"].append(Json::Int(o->zoomX)), j["zoom"].append(Json::Int(o->zoomY));
        j["color"] = Json::UInt(o->color);
        j["level"] = Json::Int(o->level);
        j["misc"] = Json::Int(o->misc);
        j["child"] = Json::Int(o->child);
        j["baseBias"].append(Json::UInt(o->baseBias32)), j["baseBias"].append(Json::UInt(o->baseBias16)),
            j["baseBias"].append(Json::UInt(o->baseBias8));
        j["maskBias"].append(Json::UInt(o->maskBias32)), j["maskBias"].append(Json::UInt(o->maskBias16)),
            j["maskBias"].append(Json::UInt(o->maskBias8));
        j["directory"] = o->directory;
        j["animations"] = Json::Value(Json::arrayValue);
        for (ThingAnimation* a = o->animations; a; a = a->next) {
            Json::Value ja(Json::objectValue);
            ja["name"] = a->name;
            ja["packs"] = Json::Value(Json::arrayValue);
            for (const ThingPackName* p = a->packs; p; p = p->next) ja["packs"].append(p->name);
            std::vector<ThingFrameEntry*> entries;
            // The entries form either a chain ending in null or a ring back to the first one.
            // Stopping at the first entry again handles the ring; a link back to some later entry
            // would keep this loop running.
            for (ThingFrameEntry* e = a->first; e && (entries.empty() || e != a->first); e = e->next) entries.push_back(e);
            ja["entries"] = Json::Value(Json::arrayValue);
            for (size_t i = 0; i < entries.size(); ++i) {
                ThingFrameEntry* e = entries[i];
                Json::Value je(Json::objectValue);
                je["name"] = e->name;
                je["frames"] = Json::Int(e->frameCount);
                je["duration"] = Json::Int(e->duration);
                je["command"] = Json::Int(e->command);
                je["sound"] = e->sound;
                je["script"] = e->script;
                // Links become positions in the list. Three entries in a ring give 1, 2, 0; in an
                // open chain the last one gives null.
                if (e->next) je["next"] = Json::UInt(e->next == a->first ? 0 : i + 1);
                else je["next"] = Json::Value(Json::nullValue);
                je["shapes"] = Json::Value(Json::arrayValue);
                // An entry with a frame count of 0 or less is still listed with one shape.
                const int frames = e->frameCount > 0 ? e->frameCount : 1;
                for (int f = 0; f < frames; ++f) {
                    ShapeHandle* h = GetThingFrameShape(e, f, true);
                    Json::Value js(Json::objectValue);
                    js["index"] = f;
                    // The blank handle is given an empty name, which PrintThings shows as (blank).
                    js["name"] = h && h != store->blank() ? h->name : "";
                    js["state"] = h ? h->state : 0;
                    js["null"] = ShowsNull(store, h);
                    je["shapes"].append(js);
                }
                ja["entries"].append(je);
            }
            j["animations"].append(ja);
        }
        objects.append(j);
    }
    Json::Value root(Json::objectValue);
    root["objects"] = objects;
    return root;
}

// The same listing as text, one line per object, animation, entry and frame.
void PrintThings(const Json::Value& root) {
    int frames = 0, nulls = 0;
    for (const Json::Value& o : root["objects"]) {
        std::printf("object %u class %u flags 0x%X life %d space %d,%d,%d zoom %d,%d color 0x%04X level %d misc %d child %d "
                    "directory \"%s\"\n",
                    o["id"].asUInt(), o["class"].asUInt(), o["flags"].asUInt(), o["life"].asInt(), o["space"][0].asInt(),
                    o["space"][1].asInt(), o["space"][2].asInt(), o["zoom"][0].asInt(), o["zoom"][1].asInt(),
                    o["color"].asUInt(), o["level"].asInt(), o["misc"].asInt(), o["child"].asInt(),
                    o["directory"].asString().c_str());
        for (const Json::Value& a : o["animations"]) {
            std::printf("  animation %s", a["name"].asString().c_str());
            for (const Json::Value& p : a["packs"]) std::printf(" [%s]", p.asString().c_str());
            std::printf("\n");
            for (const Json::Value& e : a["entries"]) {
                std::printf("    entry %s frames %d duration %d command %d sound \"%s\" script \"%s\" next %s\n",
                            e["name"].asString().c_str(), e["frames"].asInt(), e["duration"].asInt(), e["command"].asInt(),
                            e["sound"].asString().c_str(), e["script"].asString().c_str(),
                            e["next"].isNull() ? "none" : std::to_string(e["next"].asUInt()).c_str());
                for (const Json::Value& s : e["shapes"]) {
                    ++frames;
                    nulls += s["null"].asBool();
                    std::printf("      %d %s state %d%s\n", s["index"].asInt(),
                                s["name"].asString().empty() ? "(blank)" : s["name"].asString().c_str(), s["state"].asInt(),
                                s["null"].asBool() ? " NULL SHAPE" : "");
                }
            }
        }
    }
    std::printf("%d objects, %d frames, %d showing the null shape\n", static_cast<int>(root["objects"].size()), frames,
                nulls);
}

// Loads a definition file through the client's code and lists what came of it, including frames
// that fell back to the null shape.
int Things(const std::vector<std::string>& args) {
    bool json = false;
    std::string root;
    std::vector<std::string> files;
    // Options may stand before or after the file name, as in the project's other tools.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--root" && i + 1 < args.size()) {
            root = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return Fail("unknown option " + args[i]);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 1) return Fail("things needs one definition file");
    std::string file = files[0];
    // A relative file name refers to the folder the tool was started in, so it is made absolute
    // before chdir changes what it would mean.
    if (!root.empty() && !file.empty() && file[0] != '/') {
        char here[4096];
        if (!getcwd(here, sizeof here)) return Fail("cannot read the current folder");
        file = std::string(here) + "/" + file;
    }
    if (!root.empty() && chdir(root.c_str()) != 0) return Fail("cannot enter " + root);
    // The shape folder name is relative, so this has to follow the chdir for shapes to be found
    // under the game folder.
    InitShapeSystem("shape");
    SetNullShapeName("nullshp.shp");
    const int slot = LoadThingsFile(file.c_str());
    if (slot < 0) return Fail("cannot open " + file);
    const Json::Value listing = ThingsJson(GetThingsStore(slot));
    if (json) {
        Json::StreamWriterBuilder writer;
        writer["indentation"] = " ";
        std::printf("%s\n", Json::writeString(writer, listing).c_str());
    } else {
        PrintThings(listing);
    }
    FreeAllThings();
    ShutdownShapes();
    return 0;
}

// Builds a shape's depth data as the client does (its zdata file is written under the current
// folder) and writes a picture of the depths: 0x7FFF black, the other values as grey levels.
int Depth(const std::vector<std::string>& args) {
    bool perColumn = false;
    size_t i = 0;
    // The option is accepted only in first place; anywhere else it would be taken for a name.
    if (i < args.size() && args[i] == "--per-column") perColumn = true, ++i;
    if (args.size() - i < 1 || args.size() - i > 2) return Fail("depth needs NAME and optionally OUT.png");
    const std::string name = args[i], out = args.size() - i == 2 ? args[i + 1] : "";
    InitShapeSystem("shape");
    ShapeHandle* h = LoadLocalShape(name.c_str());
    if (!h || h->state != kShapeReady) {
        ShutdownShapes();
        return Fail("cannot load shape " + name);
    }
    CZBuffer depth;
    const ZShapeData* d = depth.GetDepthData(1, h, perColumn);
    std::vector<int16_t> grid;
    // The grid is decoded and the size copied before ShutdownShapes, so the code after it no
    // longer needs d or h.
    const bool ok = d && DecodeDepthRuns(*d, &grid);
    const int w = ok ? d->width : 0, hgt = ok ? d->height : 0;
    ShutdownShapes();
    if (!ok) return Fail("the shape " + name + " gives no depth data");
    // Without an output name the command ends here, with the depth data built but no picture made.
    if (out.empty()) return 0;
    if (w <= 0 || hgt <= 0) return Fail("the shape " + name + " is empty");
    // The range is taken from the filled pixels alone; counting the empty value would squeeze the
    // real depths into a few greys.
    int lo = INT32_MAX, hi = INT32_MIN;
    for (int16_t v : grid)
        if (v != kDepthEmpty) lo = std::min(lo, int{v}), hi = std::max(hi, int{v});
    std::vector<uint8_t> rgba(grid.size() * 4, 255);
    for (size_t p = 0; p < grid.size(); ++p) {
        uint8_t grey = 0;
        // Spreads the depths over 64 to 255, so the nearest to black still stands out from empty
        // pixels. With lo 100 and hi 300, a depth of 200 gives 64 + 191 x 100 / 200 = 159. A
        // single depth gives 255, which also avoids dividing by zero.
        if (grid[p] != kDepthEmpty) grey = static_cast<uint8_t>(hi == lo ? 255 : 64 + 191 * (grid[p] - lo) / (hi - lo));
        rgba[4 * p] = rgba[4 * p + 1] = rgba[4 * p + 2] = grey;
    }
    if (!WriteRgbaPng(out, w, hgt, rgba)) return Fail("cannot write " + out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "encode") {
        // "encode A ; B ; C": one encode for each group of arguments, stopping at the first failure.
        std::vector<std::string> group;
        // Runs one step past the last argument so that the final group is encoded without a
        // closing ";". A ";" at the very end therefore leaves an empty group, which Encode
        // refuses.
        for (size_t i = 0; i <= args.size(); ++i) {
            if (i < args.size() && args[i] != ";") {
                group.push_back(args[i]);
                continue;
            }
            // Shapes written by earlier groups stay on disk when a later group fails.
            if (int rc = Encode(group)) return rc;
            group.clear();
        }
        return 0;
    }
    if (command == "pack") return Pack(args);
    if (command == "list") return List(args);
    if (command == "decode") return Decode(args);
    if (command == "unpack") return Unpack(args);
    if (command == "things") return Things(args);
    if (command == "depth") return Depth(args);
    std::fputs(kUsage, stderr);
    return 2;
}

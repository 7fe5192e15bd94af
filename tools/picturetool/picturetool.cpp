// picturetool: sizes, decodes and writes JPEG and PNG pictures, builds JPEG map tile indexes
// and decodes map tiles through them, all through the game's own picture code.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/image/jpeg_picture.h"
#include "gfx/image/png_picture.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: picturetool info FILE\n"
                 "       picturetool decode FILE KIND OUT\n"
                 "       picturetool save RAW WIDTH HEIGHT OUT [--quality Q]\n"
                 "       picturetool index MAP.jpg OUT.idx\n"
                 "       picturetool tile MAP.jpg INDEX X Y COUNT KIND OUT\n");
    return 2;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "picturetool: %s\n", what.c_str());
    return 1;
}

bool ReadAll(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out->insert(out->end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Writes bytes to a temporary file beside path and renames it into place.
bool WriteAll(const std::string& path, const void* data, size_t size) {
    std::string temp = path + ".tmpXXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    fchmod(fd, 0644);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

bool ParseInt(const char* text, long lo, long hi, int* out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

bool EndsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

bool IsPng(const std::vector<uint8_t>& d) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (d.size() >= 8 && std::memcmp(d.data(), sig, 8) == 0) return true;
    return d.size() >= 136 && std::memcmp(d.data() + 128, sig, 8) == 0;
}

int Info(const std::string& file) {
    std::vector<uint8_t> data;
    if (!ReadAll(file, &data)) return Fail("cannot read " + file);
    int w = 0, h = 0;
    int ok = IsPng(data) ? GetPngInfo(data.data(), data.size(), &w, &h) : JpegReadInfo(data.data(), data.size(), &w, &h);
    if (!ok) return Fail("not a readable picture: " + file);
    std::printf("%d %d\n", w, h);
    return 0;
}

int Decode(const std::string& file, const char* kindText, const std::string& out) {
    int kind = 0;
    if (!ParseInt(kindText, 0, 5, &kind)) return Fail("bad kind");
    std::vector<uint8_t> data;
    if (!ReadAll(file, &data)) return Fail("cannot read " + file);
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    bool png = IsPng(data);
    if (png) {
        if (kind != 0) return Fail("PNG pictures decode in kind 0 only");
        if (!GetPngInfo(data.data(), data.size(), &w, &h)) return Fail("not a readable PNG: " + file);
        pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 2);
        if (!DecodePngMemory(pixels.data(), data.size(), 0)) return Fail("PNG decode failed");
    } else {
        if (!JpegReadInfo(data.data(), data.size(), &w, &h)) return Fail("not a readable JPEG: " + file);
        size_t bpp = kind <= 3 ? 2 : kind == 4 ? 3 : 4;
        pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * bpp);
        if (!JpegDecodePixels(pixels.data(), w, kind)) return Fail("JPEG decode failed");
    }
    if (EndsWith(out, ".png")) {
        if (kind != 0) return Fail("PNG output takes kind 0");
        if (!SavePngFile(out.c_str(), pixels.data(), w, h)) return Fail("cannot write " + out);
        return 0;
    }
    if (!WriteAll(out, pixels.data(), pixels.size())) return Fail("cannot write " + out);
    return 0;
}

int Save(int argc, char** argv) {
    // RAW WIDTH HEIGHT OUT [--quality Q]
    if (argc != 4 && argc != 6) return Usage();
    int w = 0, h = 0, quality = 95;
    if (!ParseInt(argv[1], 1, 65500, &w) || !ParseInt(argv[2], 1, 65500, &h)) return Fail("bad size");
    if (argc == 6) {
        if (std::strcmp(argv[4], "--quality") != 0 || !ParseInt(argv[5], -1, 100, &quality)) return Usage();
    }
    std::vector<uint8_t> raw;
    if (!ReadAll(argv[0], &raw)) return Fail(std::string("cannot read ") + argv[0]);
    if (raw.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 2) return Fail("RAW size is not WIDTH x HEIGHT x 2");
    std::string out = argv[3];
    int ok;
    if (EndsWith(out, ".jpg") || EndsWith(out, ".jpeg")) {
        SetJpegQuality(quality);
        ok = JpegWriteFile(out.c_str(), w, h, raw.data());
    } else if (EndsWith(out, ".png")) {
        ok = SavePngFile(out.c_str(), raw.data(), w, h);
    } else {
        return Fail("OUT must end in .jpg, .jpeg or .png");
    }
    return ok ? 0 : Fail("cannot write " + out);
}

int Index(const std::string& map, const std::string& out) {
    std::vector<uint8_t> data, index;
    if (!ReadAll(map, &data)) return Fail("cannot read " + map);
    if (!JpegBuildTileIndex(data.data(), data.size(), &index)) return Fail("not a usable map picture: " + map);
    if (!WriteAll(out, index.data(), index.size())) return Fail("cannot write " + out);
    return 0;
}

int Tile(char** argv) {
    // MAP INDEX X Y COUNT KIND OUT
    int x = 0, y = 0, count = 0, kind = 0;
    if (!ParseInt(argv[2], 0, 1 << 20, &x) || !ParseInt(argv[3], 0, 1 << 20, &y) ||
        !ParseInt(argv[4], 1, 1 << 20, &count) || !ParseInt(argv[5], 0, 3, &kind))
        return Fail("bad tile position, count or kind");
    std::vector<uint8_t> data, index;
    if (!ReadAll(argv[0], &data)) return Fail(std::string("cannot read ") + argv[0]);
    if (!ReadAll(argv[1], &index)) return Fail(std::string("cannot read ") + argv[1]);
    int w = 0, h = 0, tw = 0, th = 0;
    if (!JpegTileOpen(data.data(), data.size(), index.data(), index.size(), &w, &h)) return Fail("not a usable map picture");
    JpegTileGeometry(&tw, &th, nullptr, nullptr);
    size_t rowLength = static_cast<size_t>(count) * static_cast<size_t>(tw);
    std::vector<uint8_t> pixels(rowLength * static_cast<size_t>(th) * 2);
    int ok = JpegDecodeTile(x, y, count, pixels.data(), static_cast<int>(rowLength), kind);
    JpegTileClose();
    if (!ok) return Fail("tile decode failed");
    if (!WriteAll(argv[6], pixels.data(), pixels.size())) return Fail(std::string("cannot write ") + argv[6]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string cmd = argv[1];
    if (cmd == "info" && argc == 3) return Info(argv[2]);
    if (cmd == "decode" && argc == 5) return Decode(argv[2], argv[3], argv[4]);
    if (cmd == "save") return Save(argc - 2, argv + 2);
    if (cmd == "index" && argc == 4) return Index(argv[2], argv[3]);
    if (cmd == "tile" && argc == 9) return Tile(argv + 2);
    return Usage();
}

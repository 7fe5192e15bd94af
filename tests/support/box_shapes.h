// Solid boxes as shape files for tests that need pictures of chosen sizes: each box is written as
// a PNG by Python's zlib (no PIL needed) and encoded by the built shapetool with its hot spot
// (the encoded files come through the fixture cache).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixture_cache.h"
#include "tests/support/test_support.h"

namespace testing_support {

struct ShapeBox {
    const char* name;  // the files are <folder>/<name>.shp and <name>.shp.png
    int width, height;
    int hotX = 0, hotY = 0;
};

inline bool MakeBoxShapes(const std::string& folder, const std::vector<ShapeBox>& boxes) {
    static const char* kWritePng = R"PY(
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
for spec in sys.argv[1:]:
    path, w, h = spec.split('|')
    w, h = int(w), int(h)
    raw = b''.join(b'\0' + b'\x80\x40\x20\xff' * w for _ in range(h))
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
                           + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
)PY";
    std::filesystem::create_directories(folder);
    std::vector<std::string> args = {"python3", "-c", kWritePng};
    for (const ShapeBox& b : boxes)
        args.push_back(folder + "/" + b.name + ".shp.png|" + std::to_string(b.width) + "|" + std::to_string(b.height));
    if (RunTool(args) != 0) return false;
    for (const ShapeBox& b : boxes) {
        const std::string shp = folder + "/" + b.name + ".shp";
        const std::string hot = std::to_string(b.hotX) + "," + std::to_string(b.hotY);
        if (RunToolCached({BuiltTool("shapetool"), "encode", "--hotspot", hot, shp, shp + ".png"}, shp, {shp + ".png"}) != 0)
            return false;
    }
    return true;
}

}  // namespace testing_support

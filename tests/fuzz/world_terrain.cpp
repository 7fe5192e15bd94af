// Fuzz target: random tile set, pen and brush files and a random map header with its used-terrain
// list, loaded into a terrain over a small grid, then one view drawn and flushed.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/world/map/map_data.h"
#include "client/world/terrain/icon_map.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {
// The input is split into four parts by 16-bit lengths: tile set, pen, brush, map header.
std::vector<std::string> Split(const uint8_t* data, size_t size) {
    std::vector<std::string> parts;
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        size_t n = 0;
        if (i < 3 && pos + 2 <= size) {
            n = data[pos] | (data[pos + 1] << 8);
            pos += 2;
        } else if (i == 3) {
            n = size - pos;
        }
        n = std::min(n, size - std::min(pos, size));
        parts.emplace_back(reinterpret_cast<const char*>(data) + pos, n);
        pos += n;
    }
    return parts;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = StartRenderer() == 1;
    if (!started) return 0;
    auto parts = Split(data, size);
    std::string set = WriteFuzzInputFile("t.icn", reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
    WriteFuzzInputFile("t.p00", reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size());
    // The same brush bytes serve the ids 0..3 the map header may name.
    for (const char* name : {"t.b00", "t.b01", "t.b02", "t.b03"})
        WriteFuzzInputFile(name, reinterpret_cast<const uint8_t*>(parts[2].data()), parts[2].size());
    std::string map = WriteFuzzInputFile("m.mpc", reinterpret_cast<const uint8_t*>(parts[3].data()), parts[3].size());
    if (set.empty() || map.empty()) return 0;

    // An 8 x 6 grid of the ids 0..3.
    std::vector<MapCell> cells(48);
    for (size_t i = 0; i < cells.size(); ++i) cells[i].tile = static_cast<uint16_t>((i * 7 + i / 8) % 4);
    std::vector<const MapCell*> rows;
    for (int r = 0; r < 6; ++r) rows.push_back(cells.data() + r * 8);
    CIconMap terrain(128, 96, false, 256, 192);
    terrain.update(256, 192, rows.data(), 8, 6);
    if (!terrain.Load(set.c_str(), map.c_str())) return 0;
    terrain.Prepare();
    SetScreenSize(160, 120);
    SetClipRect(0, 0, 160, 120);
    terrain.SetView(13, 7);
    terrain.DrawTerrain(0, 0, 160, 120, 1);
    static std::vector<uint16_t> frame(160 * 120);
    RenderToBuffer(frame.data(), 160 * 2);
    return 0;
}

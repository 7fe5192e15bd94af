// Fuzz target: random bytes as a map file through every map-file reader: the whole load, the
// header size, both calls of the entry reader, a spawn point, the jump points and the XML blocks.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/world/map/map_data.h"
#include "engine/core/engine.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = WriteFuzzInputFile("fuzz.mpc", data, size);
    if (path.empty()) return 0;
    const char* name = path.c_str();
    CMapData map;
    if (map.Load(name)) {
        // Every cell, entry and path node the load announced must be there.
        for (int r = 0; r < map.Rows(); ++r)
            for (int c = 0; c < map.Columns(); ++c)
                if (!map.CellAt(c, r)) __builtin_trap();
        for (int id = 0; id < kMapPathSlots; ++id)
            for (const MapPathNode* n = map.GetPath(id); n && n->next != map.GetPath(id); n = n->next) (void)n->column;
    }
    int w = 0, h = 0;
    GetMapFileSize(name, &w, &h);
    int n = ReadMapEntries(name, nullptr, 0);
    if (n > 0) {
        std::vector<MapEntry> entries(static_cast<size_t>(n));
        if (ReadMapEntries(name, entries.data(), entries.size()) != n) __builtin_trap();
        // A buffer one short, as after a count that changed between the calls.
        ReadMapEntries(name, entries.data(), entries.size() - 1);
    }
    CrtRandSeed(static_cast<uint32_t>(size));
    int x = 0, y = 0;
    for (int group : {0, 1, 2, 7}) GetMapSpawnPoint(name, group, &x, &y);
    std::vector<MapJumpPoint> jumps;
    CMapData::LoadJumpPoints(1, name, jumps);
    CMsgEvent blocks;
    LoadMapEventBlocks(name, blocks);
    return 0;
}

// Loading a large map file (500 x 500 cells of 7 bytes, 10,000 entries, 200 paths, a 1 MB event
// block) beside reading the same file whole through the pak layer and beside zlib's crc32 over
// its bytes. All three report bytes per second over the file's size.
// bench-link: client_world
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/world/map/map_data.h"
#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"

namespace {

// Builds a synthetic map file in memory, writes it to a temporary path once, and times loading it
// against two references over the same file. The layout is a 96-byte header, the cells, the
// entries, the length-prefixed event text and the paths, with the block offsets stored in the
// header. MapPath creates the file on its first call, and FileSize reads it once to learn its
// length. Bytes not written explicitly stay zero, since the buffer starts zeroed.
std::vector<uint8_t> BuildMap() {
    const int cols = 500, rows = 500, entries = 10000, paths = 200, points = 20;
    std::string events = "<e><head version=\"1.0\"/>";
    // Stops at the first event that brings the text to 1,048,576 bytes or more, so its exact
    // length is known only afterwards; the path offset and file size are derived from it.
    for (int id = 1; events.size() < (1u << 20); ++id)
        events += "<event id=\"" + std::to_string(id) + "\" trigger=\"1\"><trigger id=\"1\" contact=\"3\" act=\"1\">"
                  "<act id=\"3\"><param value=\"" + std::to_string(id % 50) + "\"/></act></trigger></event>\n";
    events += "</e>";
    // Cells end at 96 + 250,000 x 7 = 1,750,096, where the entries start; 10,000 entries of 74
    // bytes put the event block at 2,490,096.
    const size_t cells = 96 + size_t{cols} * rows * 7;
    const size_t entryOff = cells, eventOff = entryOff + size_t{entries} * 74;
    const size_t pathOff = eventOff + 4 + events.size();
    const size_t size = pathOff + 4 + size_t{paths} * (16 + points * 24);
    std::vector<uint8_t> file(size);
    ByteWriter w(file.data(), file.size());
    // Four bytes, so the string's terminating zero is written too.
    w.putBytes(0, "MAP", 4);
    w.put32(4, cols);
    w.put32(8, rows);
    w.put32(12, 0x10006);
    w.put32(16, 32);
    w.put32(20, 32);
    w.put32(24, static_cast<uint32_t>(entryOff));
    w.put32(28, entries);
    w.put32(32, static_cast<uint32_t>(eventOff));
    // This length includes the 4-byte prefix, while the prefix itself, written at eventOff, counts
    // the text alone.
    w.put32(36, static_cast<uint32_t>(4 + events.size()));
    w.put32(68, static_cast<uint32_t>(pathOff));
    for (size_t i = 0; i < size_t{cols} * rows; ++i) {
        w.put16(96 + i * 7, static_cast<uint16_t>(i % 6));
        // Cell 14 gets 2 in its first word and 1 here; the last three of its 7 bytes stay zero.
        w.put16(96 + i * 7 + 2, static_cast<uint16_t>(i % 7 == 0));
    }
    for (int i = 0; i < entries; ++i) {
        size_t o = entryOff + size_t(i) * 74;
        w.put32(o, 1000 + i % 30);
        // The modulo wraps the value below 16,000: entry 433 gives 16,021, stored as 21.
        w.put32(o + 4, (i * 37) % 16000);
        w.put32(o + 8, (i * 91) % 16000);
        w.put32(o + 24, i % 400);
    }
    w.put32(eventOff, static_cast<uint32_t>(events.size()));
    w.putBytes(eventOff + 4, events.data(), events.size());
    w.put32(pathOff, paths);
    size_t o = pathOff + 4;
    for (int p = 0; p < paths; ++p) {
        w.put32(o, p);
        w.put32(o + 8, points);
        // A path takes 16 + 20 x 24 = 496 bytes; the inner loop moves o past the points, leaving
        // it at the next path.
        o += 16;
        for (int i = 0; i < points; ++i, o += 24) {
            w.put32(o, (p * 50 + i * 13) % 16000);
            w.put32(o + 4, (p * 70 + i * 17) % 16000);
        }
    }
    // An empty vector reports a failed write; MapPath would then write an empty file.
    return w.ok() ? file : std::vector<uint8_t>();
}

const std::string& MapPath() {
    static const std::string path = [] {
        // The process id keeps runs going on at the same time from sharing a file.
        std::string p = "/tmp/veyrun-bench-map-" + std::to_string(getpid()) + ".mpc";
        auto bytes = BuildMap();
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        std::atexit([] { std::remove(MapPath().c_str()); });
        return p;
    }();
    return path;
}

int64_t FileSize() {
    static const int64_t size = [] {
        uint8_t* buf = nullptr;
        uint32_t n = LoadWholeFile(MapPath().c_str(), &buf);
        MemFree(buf);
        return static_cast<int64_t>(n);
    }();
    return size;
}

void BM_MapLoad(benchmark::State& state) {
    // One object serves all iterations, so from the second on, Load runs on a map that was already
    // loaded.
    CMapData map;
    for (auto _ : state) {
        if (!map.Load(MapPath().c_str())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(map.Rows());
    }
    state.SetBytesProcessed(state.iterations() * FileSize());
}
BENCHMARK(BM_MapLoad)->Unit(benchmark::kMillisecond);

void BM_LoadWholeFileReference(benchmark::State& state) {
    for (auto _ : state) {
        uint8_t* buf = nullptr;
        uint32_t n = LoadWholeFile(MapPath().c_str(), &buf);
        benchmark::DoNotOptimize(buf);
        if (!n) state.SkipWithError("read failed");
        MemFree(buf);
    }
    state.SetBytesProcessed(state.iterations() * FileSize());
}
BENCHMARK(BM_LoadWholeFileReference)->Unit(benchmark::kMillisecond);

void BM_Crc32Reference(benchmark::State& state) {
    uint8_t* buf = nullptr;
    // Read once ahead of the loop, so only the checksum over memory is timed, not the file access.
    uint32_t n = LoadWholeFile(MapPath().c_str(), &buf);
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, buf, n));
    MemFree(buf);
    state.SetBytesProcessed(state.iterations() * FileSize());
}
BENCHMARK(BM_Crc32Reference)->Unit(benchmark::kMillisecond);

}  // namespace

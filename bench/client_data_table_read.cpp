// Reading a generated table of 90,000 records with 80 number fields each through the generic
// record reader, beside pugixml's own parse of the same bytes (the reference). The paired case
// times both in turn within each iteration and reports read / parse.
// bench-link: client_data
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "client/data/loader/table_description.h"
#include "client/data/table/table_file.h"

namespace {

#define VR_BENCH_FIELDS(X, R) X(R, Int, f, "f%d", 80, 1, 0, 0)
struct BenchRecord {
    VR_BENCH_FIELDS(VR_FIELD_MEMBER, BenchRecord)
};
constexpr FieldDesc kBenchFields[] = {VR_BENCH_FIELDS(VR_FIELD_DESC, BenchRecord)};
RecordStore<BenchRecord> g_store;
const TableSpec kBenchTable{.name = "Bench", .tag = "rec", .max = 90001, .lowest = 1, .sheetBase = 0,
                            .fields = kBenchFields, .store = &g_store};

const std::string& TableBytes() {
    static const std::string bytes = [] {
        std::string s = "<root>\n";
        s.reserve(90000u * 800u);
        for (int id = 1; id <= 90000; ++id) {
            s += "<rec id=\"" + std::to_string(id) + "\"";
            for (int f = 1; f <= 80; ++f) s += " f" + std::to_string(f) + "=\"" + std::to_string((id * 31 + f * 7) % 100000) + "\"";
            s += "/>\n";
        }
        return s + "</root>\n";
    }();
    return bytes;
}

void ReadAll(CTableFile& file) {
    g_store.Allocate(static_cast<size_t>(kBenchTable.max));
    for (pugi::xml_node node : file.Root().children("rec")) ReadTableRecord(kBenchTable, node, file);
}

void BM_PugixmlParse(benchmark::State& state) {
    const std::string& bytes = TableBytes();  // made before the timed loop
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

void BM_GenericRecordRead(benchmark::State& state) {
    const std::string& bytes = TableBytes();
    CTableFile file;
    file.OpenBuffer(bytes.data(), bytes.size(), 0, 0);
    for (auto _ : state) ReadAll(file);
    state.SetItemsProcessed(state.iterations() * 90000);
    g_store.Release();
}
BENCHMARK(BM_GenericRecordRead)->Unit(benchmark::kMillisecond);

void BM_ReadBesideParsePaired(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& bytes = TableBytes();
    double parse = 0, read = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        CTableFile file;
        file.OpenBuffer(bytes.data(), bytes.size(), 0, 0);
        auto t1 = Clock::now();
        ReadAll(file);
        auto t2 = Clock::now();
        parse += std::chrono::duration<double>(t1 - t0).count();
        read += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["read_per_parse"] = read / parse;
    state.counters["parse_ms"] = parse * 1000.0 / static_cast<double>(state.iterations());
    state.counters["read_ms"] = read * 1000.0 / static_cast<double>(state.iterations());
    g_store.Release();
}
BENCHMARK(BM_ReadBesideParsePaired)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

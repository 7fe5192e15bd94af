// The auto-play settings store's file on the window thread: Save (every ten seconds while the
// store is dirty, through a temporary file renamed into place) and Load of a store of 40
// variables holding six 1,999-entry lists (two of them of 32-byte texts), beside writing the same
// bytes with one write and reading them with one read.
// bench-link: client_progression
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bench/bench_paired.h"
#include "bench/bench_temp_folder.h"
#include "client/progression/robot/robot_data.h"

namespace {

void FillStore(CRobotData& store) {
    const std::string text(32, 't');
    for (uint32_t id = 1; id <= 34; ++id) {
        if (id % 3 == 0) store.SetBool(id, 1);
        else if (id % 3 == 1) store.SetInt(id, int32_t(id * 1000));
        else store.SetString(id, "a setting text", 14);
    }
    for (int i = 0; i < 1999; ++i) {
        store.AddIntListItem(100, i);
        store.AddIntListItem(101, -i);
        store.AddInt2ListItem(102, i, i * 2);
        store.AddInt2ListItem(103, i * 3, i);
        store.AddStringListItem(104, text);
        store.AddStringListItem(105, text);
    }
}

// The same bytes with one write of a new file (truncating) and one read.
void WriteWhole(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
    close(fd);
}
size_t ReadWhole(const std::string& path, std::string& buffer) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    close(fd);
    return got > 0 ? size_t(got) : 0;
}

void BM_RobotDataSaveVsOneWrite(benchmark::State& state) {
    const std::string folder = BenchTempFolder();
    CRobotData store;
    FillStore(store);
    const std::string saved = folder + "/RobotData.data", plain = folder + "/plain.data";
    const std::string bytes = store.Serialize();
    Paired(
        state, [&] { store.Save(saved.c_str()); }, [&] { WriteWhole(plain, bytes); }, "save", "one_write");
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_RobotDataSaveVsOneWrite)->UseManualTime()->Iterations(300);

void BM_RobotDataLoadVsOneRead(benchmark::State& state) {
    const std::string folder = BenchTempFolder();
    const std::string saved = folder + "/RobotData.data";
    {
        CRobotData store;
        FillStore(store);
        store.Save(saved.c_str());
    }
    CRobotData loaded;
    std::string buffer(1 << 20, '\0');
    Paired(
        state, [&] { loaded.Load(saved.c_str()); }, [&] { benchmark::DoNotOptimize(ReadWhole(saved, buffer)); }, "load",
        "one_read");
    state.counters["variables"] = double(loaded.VarCount());
}
BENCHMARK(BM_RobotDataLoadVsOneRead)->UseManualTime()->Iterations(300);

}  // namespace

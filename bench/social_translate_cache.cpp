// The translation cache at 10,000 entries of 200-byte Big5 keys: a new entry (its Put writes the
// whole file again, on the window thread: aim under 20 ms) beside one write of the file's bytes,
// and the lookup of every key beside a std::unordered_map<std::string, std::string> holding the
// same entries (aim at most 3x). Ratios are cache / reference.
// bench-link: client_social
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_temp_folder.h"
#include "bench/bench_thread_clock.h"
#include "client/social/translate/translate_cache.h"

namespace {

constexpr int kEntries = 10000, kKeyBytes = 200;

// 100 Big5 characters from the common range (first bytes A4 to C5; second bytes 40-7E, A1-FE,
// 0x5C among them).
std::string Big5Text(std::mt19937& rng) {
    std::string text;
    while (text.size() < kKeyBytes) {
        const int t = static_cast<int>(rng() % 157);
        text += static_cast<char>(0xA4 + rng() % (0xC6 - 0xA4));
        text += static_cast<char>(t < 63 ? 0x40 + t : 0xA1 + t - 63);
    }
    return text;
}

struct TranslateScene {
    std::vector<std::string> keys, values, newKeys;
    std::unique_ptr<TranslateCacheManager> cache;
    std::unordered_map<std::string, std::string> map;
    std::string folder;
    size_t nextNew = 0;  // the next of newKeys to put (each run puts keys not put before)

    TranslateScene() {
        std::mt19937 rng(169);
        for (int i = 0; i < kEntries; ++i) {
            keys.push_back(Big5Text(rng));
            values.push_back(Big5Text(rng));
        }
        for (int i = 0; i < 1000; ++i) newKeys.push_back(Big5Text(rng));
        // Filled without saving (a file stands where the folder would be), then saving allowed.
        folder = BenchTempFolder();
        std::filesystem::current_path(folder);
        std::ofstream("save") << "x";
        cache = std::make_unique<TranslateCacheManager>(1, 1 << 30, false);
        for (int i = 0; i < kEntries; ++i) {
            cache->Put(keys[size_t(i)], values[size_t(i)]);
            map.emplace(keys[size_t(i)], values[size_t(i)]);
        }
        std::filesystem::remove(folder + "/save");
        if (!cache->Save()) std::abort();
    }
};

TranslateScene& TheTranslateScene() {
    static TranslateScene scene;
    return scene;
}

// A new entry at 10,000 (its Put rewrites the file whole, atomically: a temporary file, fsync,
// rename) beside one plain write of the bytes of a file of that many entries; in wall time (the
// disk's wait for fsync included) and in the thread's CPU time.
template <typename Clock>
void PutNewEntryAt10000BesideFileWrite(benchmark::State& state) {
    TranslateScene& scene = TheTranslateScene();
    const std::string bytes = scene.cache->ComposeFile();
    const std::string plain = scene.folder + "/plain.json";
    Paired<Clock>(
        state,
        [&] { scene.cache->Put(scene.newKeys[scene.nextNew++ % scene.newKeys.size()], "T"); },
        [&] {
            const int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
            close(fd);
        },
        "put", "write");
    state.counters["entries"] = scene.cache->count();
}
void BM_PutNewEntryAt10000BesideFileWrite(benchmark::State& state) {
    PutNewEntryAt10000BesideFileWrite<std::chrono::steady_clock>(state);
}
BENCHMARK(BM_PutNewEntryAt10000BesideFileWrite)->UseManualTime()->Iterations(200);
void BM_PutNewEntryAt10000BesideFileWriteCpu(benchmark::State& state) {
    PutNewEntryAt10000BesideFileWrite<ThreadCpuClock>(state);
}
BENCHMARK(BM_PutNewEntryAt10000BesideFileWriteCpu)->UseManualTime()->Iterations(200);

// Every key looked up, beside the same lookups in an unordered map.
void BM_GetEveryKeyBesideUnorderedMap(benchmark::State& state) {
    TranslateScene& scene = TheTranslateScene();
    Paired(
        state,
        [&] {
            size_t total = 0;
            for (const std::string& key : scene.keys) total += scene.cache->Get(key).size();
            benchmark::DoNotOptimize(total);
        },
        [&] {
            size_t total = 0;
            for (const std::string& key : scene.keys) {
                auto it = scene.map.find(key);
                total += it == scene.map.end() ? 0 : std::string(it->second).size();
            }
            benchmark::DoNotOptimize(total);
        },
        "cache", "map");
}
BENCHMARK(BM_GetEveryKeyBesideUnorderedMap)->UseManualTime();

}  // namespace

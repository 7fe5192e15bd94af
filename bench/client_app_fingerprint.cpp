// The login requests' device data as the window thread builds it at every login: the
// fingerprint (every fact read afresh, then SHA-256) and the adapter records (size query and
// write), beside one getifaddrs call (the reference), with SDL's video running as in the game.
// The paired case times both in turn and reports device data / getifaddrs.
// bench-link: client_app
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <ifaddrs.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "client/app/net/device_fingerprint.h"
#include "client/app/net/login_messages.h"

namespace {

struct VideoUp {
    VideoUp() {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    ~VideoUp() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

// What a login request gathers (one reading of the adapters for both).
void DeviceData() {
    LoginCommon common;
    GatherLoginDeviceData(common);
    benchmark::DoNotOptimize(common.fingerprint[0]);
}

// The two calls separately, as the login makes them (each reads the adapters).
void BM_FingerprintAndRecordsSeparately(benchmark::State& state) {
    static VideoUp video;
    for (auto _ : state) {
        char fingerprint[65];
        BuildDeviceFingerprint(fingerprint, sizeof fingerprint);
        int n = CollectAdapterRecords(nullptr, 0);
        std::vector<uint8_t> records(size_t(n > 0 ? n : 16));
        benchmark::DoNotOptimize(CollectAdapterRecords(records.data(), records.size()));
        benchmark::DoNotOptimize(fingerprint[0]);
    }
}
BENCHMARK(BM_FingerprintAndRecordsSeparately)->Unit(benchmark::kMicrosecond);

void OneGetifaddrs() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) freeifaddrs(list);
    benchmark::DoNotOptimize(list);
}

void BM_LoginDeviceData(benchmark::State& state) {
    static VideoUp video;
    for (auto _ : state) DeviceData();
}
BENCHMARK(BM_LoginDeviceData)->Unit(benchmark::kMicrosecond);

void BM_GetifaddrsReference(benchmark::State& state) {
    for (auto _ : state) OneGetifaddrs();
}
BENCHMARK(BM_GetifaddrsReference)->Unit(benchmark::kMicrosecond);

void BM_DeviceDataBesideGetifaddrs(benchmark::State& state) {
    static VideoUp video;
    double data = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        DeviceData();
        auto t1 = std::chrono::steady_clock::now();
        OneGetifaddrs();
        auto t2 = std::chrono::steady_clock::now();
        data += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = reference > 0 ? data / reference : 0;
    state.counters["device_data_ms"] = state.iterations() ? 1000 * data / double(state.iterations()) : 0;
}
BENCHMARK(BM_DeviceDataBesideGetifaddrs)->Unit(benchmark::kMicrosecond);

}  // namespace

// Install throughput of a 200 MB version step (40 plain files of 5 MB, each replacing an older
// copy) beside copying the same downloaded files with cp.
// bench-link: launcher
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "launcher/net_view.h"
#include "launcher/online_update.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
constexpr int kFiles = 40;
constexpr size_t kFileSize = 5u << 20;

struct Tree {
    std::string root, game, work;
    Tree() {
        root = fs::temp_directory_path() / ("launcher_bench_" + std::to_string(getpid()));
        game = root + "/game";
        work = game + "/update/";
        fs::create_directories(work + "files");
        fs::create_directories(game + "/files");
        std::mt19937 rng(7);
        std::string bytes(kFileSize, '\0');
        for (int i = 0; i < kFiles; ++i) {
            for (auto& c : bytes) c = static_cast<char>(rng());
            std::ofstream(work + "files/f" + std::to_string(i) + ".dat", std::ios::binary) << bytes;
            std::ofstream(game + "/files/f" + std::to_string(i) + ".dat", std::ios::binary) << "old";
        }
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_InstallStep(benchmark::State& state) {
    Tree t;
    fs::current_path(t.game);
    GameProfile profile{"g", "", "1", t.game, "0", ""};
    CNetView view;
    for (auto _ : state) {
        COnlineUpdate u(profile, nullptr, &view);
        u.Plan = std::make_unique<PatchVersion>();
        for (int i = 0; i < kFiles; ++i) {
            PatchFile f;
            f.Name = "f" + std::to_string(i) + ".dat";
            f.Subfolder = "files";
            f.Size = kFileSize;
            u.Plan->Files.push_back(f);
        }
        int code = 0;
        if (!u.Install(code)) state.SkipWithError("install failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFiles * kFileSize));
}
BENCHMARK(BM_InstallStep)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: cp -r of the downloaded files into a fresh folder, made durable with sync when
// `durable` (as the install makes its files before it drops the backups).
void ReferenceCopy(benchmark::State& state, bool durable) {
    Tree t;
    for (auto _ : state) {
        fs::remove_all(t.root + "/copy");
        fs::create_directories(t.root + "/copy");
        std::string src = t.work + "files/.", dst = t.root + "/copy";
        char* argv[] = {const_cast<char*>("cp"), const_cast<char*>("-r"), src.data(), dst.data(), nullptr};
        pid_t pid;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("no cp");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (durable) sync();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFiles * kFileSize));
}

void BM_ReferenceCp(benchmark::State& state) { ReferenceCopy(state, false); }
BENCHMARK(BM_ReferenceCp)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReferenceCpSync(benchmark::State& state) { ReferenceCopy(state, true); }
BENCHMARK(BM_ReferenceCpSync)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

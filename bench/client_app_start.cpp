// Start-up to the first picture: the game client started as its own process on a copy of the
// demo game folder, on a private Xvfb screen, until its debug output says when the first proc
// frame was presented ("first frame of proc N after M ms"), beside this program started again to
// open an SDL window and present one frame the same way. The summary gives both figures and the
// goal (the client's first frame within 1,000 ms of its start). Build the demo folder and the
// client first (the default build does).
// bench-link: client_app test_support
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gfx_blit_summary.h"
#include "tests/client/app/app_test_support.h"
#include "tests/support/xvfb_screen.h"

extern char** environ;

namespace {

const std::chrono::steady_clock::time_point g_loaded = std::chrono::steady_clock::now();
constexpr const char* kWindowOnly = "--present-one-sdl-frame";

// This program's reference run: an SDL window with a renderer, one cleared frame presented.
int PresentOneSdlFrame() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                                          SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    const auto waited = std::chrono::steady_clock::now() - g_loaded;
    std::fprintf(stderr, "first frame of proc 0 after %lld ms\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
    std::fflush(stderr);
    // Stays until the bench ends it (SDL turns SIGTERM into its quit event), as the client does.
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

struct Started {
    double reportedMs = -1;  // the program's own figure
    double spawnedMs = -1;   // from the spawn to the line
};

// Starts the program in the folder with the display, reads its standard error until the first
// frame line, then ends it (SIGTERM, then SIGKILL after its wait) and reaps it.
Started StartUntilFirstFrame(const std::vector<std::string>& argv, const std::string& folder,
                             const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) == 0 || std::strncmp(*e, "SDL_VIDEODRIVER=", 16) == 0 ||
            std::strncmp(*e, "VEYRUN_", 7) == 0)
            continue;
        env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("VEYRUN_DEBUG=1");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp, args;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const auto spawned = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    Started result;
    if (rc != 0) {
        close(pipeFds[0]);
        return result;
    }
    FILE* err = fdopen(pipeFds[0], "r");
    char line[512];
    while (err && std::fgets(line, sizeof line, err)) {
        long long ms = 0;
        int proc = 0;
        if (std::sscanf(line, "first frame of proc %d after %lld ms", &proc, &ms) == 2) {
            result.spawnedMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - spawned).count();
            result.reportedMs = static_cast<double>(ms);
            break;
        }
    }
    kill(pid, SIGTERM);
    // The client saves its settings on the way out; what it prints meanwhile is drained.
    while (err && std::fgets(line, sizeof line, err)) {
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (err) std::fclose(err);
    return result;
}

XvfbScreen* Screen() {
    static XvfbScreen* screen = [] {
        auto* s = new XvfbScreen;
        if (!s->Start(1280, 800)) {
            delete s;
            return static_cast<XvfbScreen*>(nullptr);
        }
        return s;
    }();
    return screen;
}

void Run(benchmark::State& state, const std::vector<std::string>& argv, const std::string& folder) {
    XvfbScreen* screen = Screen();
    if (!screen) {
        state.SkipWithError("no Xvfb");
        return;
    }
    double reported = 0;
    for (auto _ : state) {
        Started s = StartUntilFirstFrame(argv, folder, screen->display());
        if (s.reportedMs < 0) {
            state.SkipWithError("the program ended before its first frame");
            return;
        }
        state.SetIterationTime(s.spawnedMs / 1000.0);
        reported += s.reportedMs;
    }
    state.counters["first_frame_ms"] = reported / static_cast<double>(state.iterations());
}

void BM_ClientFirstFrame(benchmark::State& state) {
    app_test::DemoCopy game;
    Run(state, {std::string(VEYRUN_BINARY_DIR) + "/veyrun"}, game.path());
}
BENCHMARK(BM_ClientFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SdlWindowFirstFrame(benchmark::State& state) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("no path of this program");
        return;
    }
    self[n] = 0;
    Run(state, {self, kWindowOnly}, "/tmp");
}
BENCHMARK(BM_SdlWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void PrintSummary(const summary::Results& r, FILE* out) {
    const double client = summary::Counter(r, "BM_ClientFirstFrame/iterations:5/manual_time", "first_frame_ms");
    const double window = summary::Counter(r, "BM_SdlWindowFirstFrame/iterations:5/manual_time", "first_frame_ms");
    std::fprintf(out, "\nFirst frame after the program's start (its own figure, mean of 5 starts)\n");
    if (window > 0) std::fprintf(out, "  %-36s %8.0f ms\n", "an SDL window with one frame", window);
    if (client > 0) {
        std::fprintf(out, "  %-36s %8.0f ms", "the client on the demo", client);
        if (window > 0) std::fprintf(out, "  (%.1f x the SDL window)", client / window);
        std::fprintf(out, "\nGoals\n  %-36s %8.0f ms  (goal <= 1000 ms: %s)\n", "the client's first frame", client,
                     client <= 1000 ? "met" : "not met");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kWindowOnly) == 0) return PresentOneSdlFrame();
    return summary::Main(argc, argv, PrintSummary);
}

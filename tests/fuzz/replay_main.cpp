// Replays a fuzz target's corpus without libFuzzer: fuzz_replay <target> <folders or files>...
// feeds every file below the given folders (and the given files) to the target once, so crashes
// found by fuzzing stay fixed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/fuzz/replay_targets.h"

namespace {
void runOne(const FuzzReplayTarget& target, const std::filesystem::path& file, size_t& count) {
    // Read in one block into an exact-size heap block, so that AddressSanitizer sees reads past
    // the end.
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    std::vector<uint8_t> exact(ec ? 0 : static_cast<size_t>(size));
    if (!exact.empty() && !in.read(reinterpret_cast<char*>(exact.data()), static_cast<std::streamsize>(exact.size())))
        exact = std::vector<uint8_t>(exact.begin(), exact.begin() + in.gcount());  // a file cut short
    target.testOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    ++count;
}
}  // namespace

int main(int argc, char** argv) {
    const FuzzReplayTarget* target = nullptr;
    for (size_t i = 0; argc > 1 && i < kFuzzReplayTargetCount; ++i)
        if (std::strcmp(kFuzzReplayTargets[i].name, argv[1]) == 0) target = &kFuzzReplayTargets[i];
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <folders or files>...; the targets:\n");
        for (size_t i = 0; i < kFuzzReplayTargetCount; ++i) std::fprintf(stderr, "  %s\n", kFuzzReplayTargets[i].name);
        return 2;
    }
    // The target sees its own name as the program's: argv[1] is dropped.
    std::vector<char*> args(argv, argv + argc + 1);  // with the closing null
    args.erase(args.begin() + 1);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    if (target->initialize) target->initialize(&argc, &argv);
    size_t count = 0;
    target->testOneInput(nullptr, 0);
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            std::vector<std::filesystem::path> files;
            for (auto& e : std::filesystem::recursive_directory_iterator(p, ec))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (auto& f : files) runOne(*target, f, count);
        } else if (std::filesystem::is_regular_file(p, ec)) {
            runOne(*target, p, count);
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}

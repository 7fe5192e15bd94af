// Fuzz target: arbitrary bytes as a "Kibra Save" image. A small script file is written to a
// temporary folder at start so that file records naming it load, instances of its functions
// are recreated with the image's stacks, positions and waits, and then run a few ticks.
// fuzz-link: engine
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/script.h"
#include "engine/script/script_save.h"

namespace {

void QuietSaveLog(const char*) {}

// "game.so": main(2 args) waits and concatenates texts; loop() spins.
const uint32_t kCode[] = {
    3, 1,           // 44 LOCALS 1
    7, 0,           // 52 PUSHS 0
    11, 1,          // 60 POPL 1
    8, 1,           // 68 PUSHL 1
    8, 0xFFFFFFFD,  // 76 PUSHL -3
    17,             // 84 SCAT
    11, 1,          // 88 POPL 1
    6, 2,           // 96 PUSHI 2
    66,             // 104 WAIT
    59, 68,         // 108 JMP 68
    59, 116,        // 116 JMP 116 (loop)
};

std::vector<uint8_t> GameFile() {
    std::vector<uint8_t> out(44, 0);
    size_t codeWords = sizeof kCode / 4;
    for (size_t i = 0; i < codeWords; ++i)
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(kCode[i] >> (8 * b)));
    size_t ftab = out.size();
    size_t stab = ftab + 32;
    size_t texts = stab + 4;
    auto put = [&](size_t at, uint32_t v) {
        if (out.size() < at + 4) out.resize(at + 4);
        for (int b = 0; b < 4; ++b) out[at + b] = static_cast<uint8_t>(v >> (8 * b));
    };
    const char blob[] = "main\0loop\0ab";
    out.resize(texts);
    out.insert(out.end(), blob, blob + sizeof blob);
    put(24, static_cast<uint32_t>(ftab));
    put(28, 2);
    put(32, static_cast<uint32_t>(stab));
    put(36, 1);
    put(40, 3);
    put(ftab, 44);
    put(ftab + 4, 2);
    put(ftab + 8, static_cast<uint32_t>(texts));
    put(ftab + 16, 116);
    put(ftab + 24, static_cast<uint32_t>(texts + 5));
    put(ftab + 28, 1);
    put(stab, static_cast<uint32_t>(texts + 10));
    return out;
}

}  // namespace

char g_folder[] = "/tmp/kibra-save-fuzz-XXXXXX";

void RemoveFolder() {
    std::remove((std::string(g_folder) + "/game.so").c_str());
    rmdir(g_folder);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Corpus paths given relative to the starting folder are not found after this change.
    if (!mkdtemp(g_folder) || chdir(g_folder) != 0) std::abort();
    std::atexit(&RemoveFolder);
    std::vector<uint8_t> file = GameFile();
    FILE* f = std::fopen("game.so", "wb");
    if (!f) std::abort();
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptInit();
    ScriptSetLogSink(&QuietSaveLog);
    if (ScriptRestoreState(data, size)) {
        ScriptSetOpBudget(2000);
        for (int t = 0; t < 4; ++t) ScriptTickAll();
        ScriptSetOpBudget(-1);
        // What was restored saves and restores again.
        ScriptSaveState([](const void* image, uint32_t n, void*) {
            std::vector<uint8_t> copy(static_cast<const uint8_t*>(image), static_cast<const uint8_t*>(image) + n);
            if (!ScriptRestoreState(copy.data(), copy.size())) __builtin_trap();
        });
    }
    ScriptShutdown();
    if (ScriptStringLiveCount() != 0) __builtin_trap();
    return 0;
}

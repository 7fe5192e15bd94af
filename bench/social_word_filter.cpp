// The word filter masking a 1,024-byte Big5 chat line against 3,000 banned words, beside a plain
// memmem loop over the same words and line (every word searched through the whole line, as a
// filter that asks each word in turn would); the ratio is filter / memmem loop. Every chat line
// passes through the masking on the window thread: aim under 100 us a line and under 1.5x.
// bench-link: client_social
#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_thread_clock.h"
#include "client/social/words/word_filter.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"
#include "engine/util/text_convert.h"

namespace {

constexpr int kWords = 3000, kLineBytes = 1024;

// A Big5 character from the common range (first bytes A4 to C5), whole and defined in CP950.
std::string Big5Char(std::mt19937& rng) {
    for (;;) {
        const int lead = 0xA4 + static_cast<int>(rng() % (0xC6 - 0xA4));
        const int t = static_cast<int>(rng() % 157);
        std::string c{static_cast<char>(lead), static_cast<char>(t < 63 ? 0x40 + t : 0xA1 + t - 63)};
        std::string utf8;
        if (ConvertCodePage(c, 950, 65001, utf8)) return c;
    }
}

struct Scene {
    std::vector<std::string> words;  // Big5 bytes, lower case, as the filter holds them
    std::string line;
    static inline std::string file;

    Scene() {
        CharSetSelect(kCharSetBig5);
        SetTextCodePageKind(kCharSetBig5);
        std::mt19937 rng(1024);
        file = "<root>";
        while (static_cast<int>(words.size()) < kWords) {
            std::string w;
            const int chars = 1 + static_cast<int>(rng() % 3);
            for (int i = 0; i < chars; ++i) w += rng() % 3 == 0 ? std::string(1, static_cast<char>('a' + rng() % 26)) : Big5Char(rng);
            if (w.size() < 2) w += static_cast<char>('a' + rng() % 26);
            std::string utf8;
            ConvertCodePage(w, 950, 65001, utf8);
            file += "<filter text=\"" + utf8 + "\"/>";
            words.push_back(w);
        }
        file += "</root>";
        XmlGetParser()->SetFileLoader([](const char*, std::string& out) {
            out = file;
            return true;
        });
        FreeWordFilter();
        if (!LoadWordFilterFile("filter.xml", false)) std::abort();
        // Chat text: mostly Big5, some words and spaces, and a banned word now and then.
        while (line.size() < kLineBytes - 8) {
            const unsigned r = rng() % 40;
            if (r == 0) line += words[rng() % words.size()];
            else if (r < 8) line += static_cast<char>(r == 1 ? ' ' : 'a' + rng() % 26);
            else line += Big5Char(rng);
        }
        while (line.size() < kLineBytes) line += 'x';
        words.insert(words.begin(), {"/c#", "/c$"});
    }
};


Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_MaskChatLineBeside3000Memmem(benchmark::State& state) {
    Scene& scene = TheScene();
    std::string work;
    Paired<ThreadCpuClock>(
        state,
        [&] {
            work = scene.line;
            benchmark::DoNotOptimize(FilterBannedWords(work.data(), true, false));
        },
        [&] {
            size_t hits = 0;
            const char* text = scene.line.data();
            const size_t n = scene.line.size();
            for (const std::string& w : scene.words)
                for (size_t from = 0; from < n;) {
                    const void* h = memmem(text + from, n - from, w.data(), w.size());
                    if (!h) break;
                    ++hits;
                    from = static_cast<size_t>(static_cast<const char*>(h) - text) + 1;
                }
            benchmark::DoNotOptimize(hits);
        },
        "filter", "memmem");
}
BENCHMARK(BM_MaskChatLineBeside3000Memmem)->UseManualTime();

// The name check of character creation (a 13-byte name) beside the same
// memmem loop over the name.
void BM_CheckNameBeside3000Memmem(benchmark::State& state) {
    Scene& scene = TheScene();
    std::string name = "Sunnyvale1abc";
    Paired<ThreadCpuClock>(
        state, [&] { benchmark::DoNotOptimize(FilterBannedWords(name.data(), false, false)); },
        [&] {
            bool hit = false;
            for (const std::string& w : scene.words) hit |= memmem(name.data(), name.size(), w.data(), w.size()) != nullptr;
            benchmark::DoNotOptimize(hit);
        },
        "filter", "memmem");
}
BENCHMARK(BM_CheckNameBeside3000Memmem)->UseManualTime();

}  // namespace

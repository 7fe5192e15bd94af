// Texts of the string tables formatted by MsgStringF's checked formatter beside glibc's snprintf
// on the same valid formats and arguments (aim: at most 2x), timed in turn within every
// iteration and reported as `ratio`; and chat and system lines into four chat windows, the chat
// lines through a loaded word filter of 200 words, reported as `lines_per_second`.
// bench-link: client_social client_ui_logic
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_paired.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/social/words/word_filter.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "engine/charset/charset.h"

namespace {

// Each side makes 2000 rounds of six format calls, 12,000 in all, so the ratio compares equal
// numbers of calls.
constexpr int kRounds = 2000;
// The formats, as texts 1 to 6 of the string tables and as snprintf's formats.
constexpr const char* kFormats[] = {
    "%s gains %d experience.",
    "[%-12s] %5.2f%% of %u",
    "Item %s x%d costs %lld gold",
    "%08x %+d %s",
    "Whisper from %s: %s",
    "%3d/%3d %s %.1f",
};

// mkdtemp overwrites the six X's of its argument, so the path has to be a writable array and not a
// literal. The returned string is copied out before the array goes away. On failure the files go
// straight into /tmp.
std::string TempFolder() {
    char dir[] = "/tmp/veyrunbenchXXXXXX";
    return mkdtemp(dir) ? dir : "/tmp";
}

// When the open fails nothing is written and the caller is not told; a later load then finds no
// file.
void WriteText(const std::string& path, const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// Loads the string table once, with the character set chosen first and the arena created before
// LoadStringFile. The folder member's initialiser runs before the constructor body, so the path is
// ready when the body uses it.
struct Texts {
    Texts() {
        CharSetSelect(kCharSetBig5);
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
        // Text ids start at 1, so kFormats[0] becomes text 1 and kFormats[5] text 6. The formats
        // go into a quoted attribute unescaped, so none may hold a double quote, an ampersand or a
        // less-than sign.
        for (int i = 0; i < 6; ++i) xml += "<string id=\"" + std::to_string(i + 1) + "\" text=\"" + kFormats[i] + "\"/>\n";
        xml += "<string id=\"195\" text=\"[System] %s\"/>\n</root>\n";
        WriteText(folder + "/msg.xml", xml);
        CreateStringArena();
        LoadStringFile((folder + "/msg.xml").c_str(), 2);
    }
    std::string folder = TempFolder();
};

// Built on the first call and shared afterwards, so either benchmark can run first or alone and
// the table is still loaded once.
Texts& T() {
    static Texts t;
    return t;
}

// Both sides write into this one buffer, each call over the last, and add the returned lengths to
// sink so that the results are used.
char out[512];
long long sink = 0;

// Text id k must get the arguments kFormats[k - 1] asks for, in type as well as order: 7u for %u,
// the LL literal for %lld. With r = 0, text 1 gives "Hero gains 0 experience.", 24 characters.
void Ours() {
    for (int r = 0; r < kRounds; ++r) {
        sink += FormatMsgString(out, sizeof out, 1, "Hero", r);
        sink += FormatMsgString(out, sizeof out, 2, "Apple", 12.5, 7u);
        sink += FormatMsgString(out, sizeof out, 3, "Sword", 2, 1234567890123LL);
        sink += FormatMsgString(out, sizeof out, 4, 0xBEEFu, r, "ok");
        sink += FormatMsgString(out, sizeof out, 5, "Mia", "see you at the well");
        sink += FormatMsgString(out, sizeof out, 6, r, 100, "done", 99.5);
    }
}

// Keep these calls in step with Ours, argument for argument; a change on one side alone makes the
// ratio compare different work.
void Snprintf() {
    for (int r = 0; r < kRounds; ++r) {
        sink += std::snprintf(out, sizeof out, kFormats[0], "Hero", r);
        sink += std::snprintf(out, sizeof out, kFormats[1], "Apple", 12.5, 7u);
        sink += std::snprintf(out, sizeof out, kFormats[2], "Sword", 2, 1234567890123LL);
        sink += std::snprintf(out, sizeof out, kFormats[3], 0xBEEFu, r, "ok");
        sink += std::snprintf(out, sizeof out, kFormats[4], "Mia", "see you at the well");
        sink += std::snprintf(out, sizeof out, kFormats[5], r, 100, "done", 99.5);
    }
}

void BM_MsgStringOverSnprintfPaired(benchmark::State& state) {
    // Called for its side effect: the table is loaded here, before timing starts.
    T();
    Paired(state, Ours, Snprintf, "msg_string", "snprintf");
    benchmark::DoNotOptimize(sink);
}

// Four chat windows made from a definition, their globals set, and a filter of 200 words.
void BM_SystemLinesToFourWindowsWithTheWordFilter(benchmark::State& state) {
    Texts& texts = T();
    std::string filter = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
    // The words run from badword0 to badword199. The chat line below holds badword17, which is in
    // the list and also starts with the listed badword1, so the filter has a real match to deal
    // with.
    for (int i = 0; i < 200; ++i) filter += "  <filter text=\"badword" + std::to_string(i) + "\"/>\n";
    WriteText(texts.folder + "/filter.xml", filter + "</root>\n");
    LoadWordFilterFile((texts.folder + "/filter.xml").c_str(), false);
    RegisterSocialLinks();

    // The library may call this function several times while it settles the iteration count. The
    // manager lasts across those calls, while InitWindowLua and DestroyWindowLua bracket each one,
    // so the globals have to be set again every time.
    static CWndManagerEx wnd;
    InitWindowLua(&wnd);
    WriteText(texts.folder + "/chat.xml",
              "<root><color id=\"1\" normal=\"255,255,255,255\"/>"
              "<window id=\"40\" class=\"0x104\" style=\"1\" range=\"0,0,400,200\" fcolor=\"1\" lines=\"64\" words=\"0\"/>"
              "</root>");
    wnd.LoadWindowResource((texts.folder + "/chat.xml").c_str(), false);
    for (int i = 0; i < 4; ++i)
        if (CWndBase* chat = wnd.CreateWnd(40, 0, 0, nullptr))
            GetLuaObj()->SetGlobalInt(("WND_CHAT_CONTENT_" + std::to_string(i)).c_str(), int(chat->handle));
    StageWindowUi& ui = GetStageWindowUi();
    ui.AttachWndHandler();
    int64_t lines = 0;
    for (auto _ : state) {
        // A batch is 100 chat lines and 100 system lines, which is the 200 added below; change
        // both together.
        for (int r = 0; r < 100; ++r) {
            ui.chat().AddChatLine("a plain line with a badword17 in it", 0, "Mia", false, "Hero");
            ui.AddSystemMessage("You have found an apple.", 7);
        }
        lines += 200;
    }
    // kIsRate divides the total by the elapsed time: 2000 lines in 0.01 s would show as 200,000
    // per second.
    state.counters["lines_per_second"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    DestroyWindowLua();
}

}  // namespace

// UseManualTime takes each iteration's time from what the benchmark body reports, so it belongs
// with Paired; the chat case below is timed by the library's own clock.
BENCHMARK(BM_MsgStringOverSnprintfPaired)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemLinesToFourWindowsWithTheWordFilter)->Unit(benchmark::kMillisecond);

// The translating chat history beside the plain multi-line static, in the same process: a
// history of capacity 500 receiving 10,000 chat lines of 60 bytes with a translation inserted
// under every tenth paragraph, beside the same lines added to a CWndMultiStatic (aim: within
// 1.5x); and the Draw of 20 visible lines with their translate buttons, beside the plain
// static's Draw of the same lines.
// bench-link: client_ui
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_ui_screen.h"
#include "client/ui/game_controls/chat_translate.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/draw_list.h"

namespace {

constexpr int kW = 1280, kH = 720, kLines = 10000, kCapacity = 500;

bool ChatBenchLoader(const char* name, std::string& out) {
    if (std::strcmp(name, "bench.xml") != 0) return false;
    out = R"(<root>
      <color id="1" normal="255,255,255,255"/><color id="2" normal="40,120,220,255"/>
      <window id="1" class="0x304" style="1" range="0,0,600,400" fcolor="1" lines="20" words="60"/>
      <window id="2" class="4" style="1" range="0,0,600,400" fcolor="1" lines="20" words="60"/>
      <window id="25231" class="0x305" style="1" range="0,0,16,10" bcolor="2"/>
    </root>)";
    return true;
}

// 60-byte chat lines with a colour code now and then.
std::vector<std::string> ChatTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < kLines; ++i) {
        std::string t = (i % 7 == 0 ? "/c#FFC000" : "") + std::string("Player") + std::to_string(i % 97) +
                        ": meet me at the north gate after the raid";
        t.resize(60, '.');
        texts.push_back(t);
    }
    return texts;
}

struct ChatScene {
    CWndManagerEx m;
    std::vector<std::string> texts = ChatTexts();
    CWndChatStaticTranslate* shown = nullptr;
    CWndMultiStatic* shownPlain = nullptr;

    ChatScene() {
        StartBenchScreen(m, kW, kH, &ChatBenchLoader);
        shown = dynamic_cast<CWndChatStaticTranslate*>(m.CreateWnd(1, 0, 0, nullptr, 0));
        shownPlain = dynamic_cast<CWndMultiStatic*>(m.CreateWnd(2, 0, 0, nullptr, 0));
        for (int i = 0; i < 40; ++i) {
            shown->AddLine(texts[static_cast<size_t>(i)].c_str(), 0, {}, 1);
            shownPlain->AddText(texts[static_cast<size_t>(i)].c_str(), 0);
        }
    }

    void FillTranslating() {
        auto* s = dynamic_cast<CWndChatStaticTranslate*>(m.CreateWnd(1, 0, 0, nullptr, 0));
        s->lineCapacity = kCapacity;
        for (int i = 0; i < kLines; ++i) {
            s->AddLine(texts[static_cast<size_t>(i)].c_str(), 0, {}, 1);
            if (i % 10 == 9) s->InsertTranslation("la traduction de la ligne", texts[static_cast<size_t>(i)].c_str(), s->ChatLineCount());
        }
        benchmark::DoNotOptimize(s->ChatLineCount());
        m.DestroyWnd(s->handle);
    }

    void FillPlain() {
        auto* s = dynamic_cast<CWndMultiStatic*>(m.CreateWnd(2, 0, 0, nullptr, 0));
        s->lineCapacity = kCapacity;
        for (int i = 0; i < kLines; ++i) s->AddText(texts[static_cast<size_t>(i)].c_str(), 0);
        benchmark::DoNotOptimize(s->LineCount());
        m.DestroyWnd(s->handle);
    }
};

ChatScene& Scene() {
    static ChatScene scene;
    return scene;
}

void BM_TranslatingHistoryBesidePlainStatic(benchmark::State& state) {
    ChatScene& s = Scene();
    Paired(state, [&] { s.FillTranslating(); }, [&] { s.FillPlain(); }, "translating", "plain");
}
BENCHMARK(BM_TranslatingHistoryBesidePlainStatic)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TranslatingDrawBesidePlainDraw(benchmark::State& state) {
    ChatScene& s = Scene();
    Paired(
        state,
        [&] {
            s.shown->Draw();
            ResetDrawList();
        },
        [&] {
            s.shownPlain->Draw();
            ResetDrawList();
        },
        "translating", "plain");
}
BENCHMARK(BM_TranslatingDrawBesidePlainDraw)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

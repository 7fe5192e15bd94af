// Fuzz target: the multi-line statics' line building. The input picks a character set, then runs
// operations on two multi-line statics (one with a scroll bar child) and a typewriter: AddLine,
// AddText, CopyFrom, SetText with random bytes, and random words per line, capacity (0 among
// them), visible lines, growth and break-at-newlines, with draws, wheel steps and typewriter
// frames between them. After every operation no line reaches the 2,048-byte working buffer; the
// lines of every AddText equal those of the plain character-by-character building.
// fuzz-link: client_ui
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_bytes.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "tests/client/ui/wnd/line_wrap_reference.h"
#include "engine/charset/charset.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

struct TextLinesBytes : FuzzBytes {
    // A zero-terminated text of up to `max` bytes from the input (zero bytes end it early).
    std::string Text(size_t max) {
        size_t length = U8();
        if (length == 255) length = static_cast<size_t>(U8()) * 16;  // long texts pass the buffer
        length = std::min({length, max, n});
        std::string out(reinterpret_cast<const char*>(p), length);
        p += length;
        n -= length;
        return std::string(out.c_str());
    }
};

const char kTextLinesXml[] = R"(<root>
  <window id="1" class="4" style="1" range="0,0,120,60" fcolor="1" lines="3" words="10"><child>3</child></window>
  <window id="2" class="4" style="0x10001" range="0,60,120,60" fcolor="1" lines="2" words="6"/>
  <window id="3" class="6" style="1" range="110,0,10,60" uicon="0" trange="0,10,10,40"/>
  <window id="4" class="13" style="1" range="0,0,120,60" fcolor="1" lines="2" words="8"/>
  <color id="1" normal="255,255,255,255"/>
</root>)";

bool TextLinesLoader(const char* name, std::string& out) {
    if (std::string(name ? name : "") != "text.xml") return false;
    out = kTextLinesXml;
    return true;
}

// A fresh window that only grows builds the lines of the reference.
void CheckAgainstReference(const std::string& text, int words, bool breaks) {
    CWndMultiStatic m;
    m.wordsPerLine = words;
    m.breakAtNewlines = breaks ? 1 : 0;
    m.AddText(text.c_str(), 1);
    std::vector<ReferenceLine> got;
    for (const MultiStaticLine& line : m.lines) got.push_back({line.text, line.paragraphStart != 0});
    if (got != ReferenceWrapLines(text.c_str(), words, breaks)) std::abort();
}

void CheckLines(const CWndMultiStatic& m) {
    for (const MultiStaticLine& line : m.lines)
        if (line.text.size() >= CWndMultiStatic::kLineBufferSize) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(160, 120);
        return true;
    }();
    (void)started;
    if (size > 16384) return 0;
    TextLinesBytes in{{data, size}};
    CharSetSelect(in.U8() % 6);  // the byte character sets (UTF-16 texts are not byte strings)
    {
        CWndManagerEx m;
        m.SetScreenSize(160, 120);
        m.SetXmlFileLoader(&TextLinesLoader);
        m.Init();
        if (m.LoadWindowResource("text.xml", false)) {
            CWndMultiStatic* wnd[3] = {dynamic_cast<CWndMultiStatic*>(m.CreateWnd(1, 0, 0, nullptr, 0)),
                                       dynamic_cast<CWndMultiStatic*>(m.CreateWnd(2, 0, 0, nullptr, 0)),
                                       dynamic_cast<CWndMultiStatic*>(m.CreateWnd(4, 0, 0, nullptr, 0))};
            if (!wnd[0] || !wnd[1] || !wnd[2]) std::abort();
            auto* typewriter = static_cast<CWndMultiStaticEx*>(wnd[2]);
            for (int step = 0; step < 64 && in.n > 0; ++step) {
                const uint8_t op = in.U8();
                CWndMultiStatic& w = *wnd[(op >> 4) % 3];
                const uint8_t arg = in.U8();
                switch (op & 0x0F) {
                    case 0: w.AddLine(in.Text(4000).c_str(), arg & 1, WndLineData::Number(arg), arg); break;
                    case 1: {
                        const std::string text = in.Text(4000);
                        w.AddText(text.c_str(), arg & 1);
                        CheckAgainstReference(text, w.wordsPerLine, w.breakAtNewlines != 0);
                        break;
                    }
                    case 2: w.AddTextWidth(in.Text(4000).c_str(), arg % 24, arg >> 7); break;
                    case 3: w.SetText(in.Text(4000).c_str()); break;
                    case 4: w.CopyFrom(wnd[arg % 3]->handle); break;
                    case 5: w.wordsPerLine = arg % 40; break;
                    case 6: w.lineCapacity = arg % 20; break;  // 0 as a script could set it
                    case 7: w.SetLines(arg % 8); break;
                    case 8: w.breakAtNewlines = arg & 1; break;
                    case 9: w.AddLineInside(in.Text(200).c_str(), arg & 1, (arg >> 1) & 1, {}, 0); break;
                    case 10: w.HitTest(arg, arg, (arg & 1) ? 1 : -1, 0); break;
                    case 11: w.SetScrollPos(arg - 8); break;
                    case 12: typewriter->SetDelay(arg % 5 - 1); break;
                    case 13: typewriter->SetTextDelay(arg % 5 - 1); break;
                    case 14: w.centredLines = arg % 6; break;
                    default:
                        for (int i = 0; i < arg % 8; ++i) typewriter->Process();
                        m.DrawAll();
                        ResetDrawList();
                        break;
                }
                for (CWndMultiStatic* each : wnd) CheckLines(*each);
            }
            m.DrawAll();
            ResetDrawList();
        }
    }
    EndScriptTick();
    return 0;
}
